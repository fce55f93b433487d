// The backup image's tables on arbitrary bytes, read through the stand-in's
// block buffer with a block size the input chooses: a read never goes past
// the bytes there are, every count is bounded by them, and tables that read
// are written again to bytes that read back to the same tables.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "outside/portable/backupimage.h"
#include "tests/fuzz/pieces.h"

namespace {

using fuzz::Check;

backupimage::ReadAt Over(const std::vector<uint8_t>& bytes, size_t* reads) {
    return [&bytes, reads](uint64_t offset, uint8_t* dst, size_t n) -> size_t {
        ++*reads;
        if (offset >= bytes.size()) return 0;
        const size_t k = std::min<size_t>(n, bytes.size() - size_t(offset));
        std::memcpy(dst, bytes.data() + offset, k);
        return k;
    };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte: the buffer's block (0: unbuffered reads).
    const size_t block = size_t(data[0] % 16) * 37;
    const std::vector<uint8_t> bytes(data + 1, data + size);

    size_t reads = 0;
    backupimage::ReadAt read = Over(bytes, &reads);
    if (block > 0) read = backupimage::Buffered(read, block);
    backupimage::Image image;
    std::string error;
    if (!backupimage::DecodeTables(read, &image, &error)) {
        Check(!error.empty());
        return 0;
    }
    size_t files = 0;
    for (const backupimage::Session& s : image.sessions) files += s.files.size();
    const size_t tables = backupimage::kHeaderSize + image.sessions.size() * backupimage::kSessionSize +
                          files * backupimage::kFileSize + image.unreadable.size() * 4;
    Check(tables <= bytes.size() && image.data_offset >= tables);

    backupimage::Image copy = image;
    const std::vector<uint8_t> once = backupimage::EncodeTables(&copy);
    Check(once.size() == tables && copy.data_offset == tables);
    size_t again_reads = 0;
    backupimage::Image again;
    Check(backupimage::DecodeTables(Over(once, &again_reads), &again, &error));
    Check(backupimage::EncodeTables(&again) == once);

    uint8_t header[backupimage::kHeaderSize];
    std::memcpy(header, bytes.data(), sizeof header);
    backupimage::ClearHeader(header);
    Check(std::memcmp(header, bytes.data(), backupimage::kUsedSectorsOffset) == 0);
    return 0;
}
