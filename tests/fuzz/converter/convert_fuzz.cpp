// A stream file of arbitrary bytes, under a name with parameters from the
// input, converted to an AVI file in a folder of the run's own (in memory
// where the machine has /dev/shm), with size limits and a short disk the
// input may choose. Whatever the result, no file is left under the partial
// name; a file under the final name is a whole RIFF file of the size its
// header states.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "converter/convert.h"
#include "tests/fuzz/pieces.h"

namespace {

using fuzz::Check;

std::string Folder() {
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    std::string pattern = std::string(base) + "/fuzz_convert.XXXXXX";
    Check(mkdtemp(&pattern[0]) != nullptr);
    return pattern;
}

struct Place {
    Place() : folder(Folder()), out(folder + "/out.avi") {}
    ~Place() {
        std::remove(source.c_str());
        std::remove(out.c_str());
        rmdir(folder.c_str());
    }
    std::string folder, out, source;
};

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    uint8_t buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Place place;
    FuzzedDataProvider fdp(data, size);
    char name[64];
    std::snprintf(name, sizeof name, "/20260101-120000-%02u%02u%02u%02u.mp4", fdp.ConsumeIntegralInRange<unsigned>(0, 99),
                  fdp.ConsumeIntegralInRange<unsigned>(0, 99), fdp.ConsumeIntegralInRange<unsigned>(0, 99),
                  fdp.ConsumeIntegralInRange<unsigned>(0, 99));
    converter::ConvertHooks hooks;
    const uint8_t limits = fdp.ConsumeIntegral<uint8_t>();
    // A size limit below the headers' own is no limit a file can keep.
    if (limits & 1) hooks.max_file_size = fdp.ConsumeIntegralInRange<uint64_t>(2048, 20000);
    if (limits & 2) hooks.write_limit = fdp.ConsumeIntegralInRange<uint64_t>(0, 8192);
    const std::vector<uint8_t> stream = fdp.ConsumeRemainingBytes<uint8_t>();

    const std::string source = place.folder + name;
    if (source != place.source) {
        std::remove(place.source.c_str());
        place.source = source;
    }
    std::FILE* f = std::fopen(source.c_str(), "wb");
    Check(f != nullptr);
    Check(stream.empty() || std::fwrite(stream.data(), 1, stream.size(), f) == stream.size());
    Check(std::fclose(f) == 0);

    const converter::StreamParams params = converter::ParseStreamFileName(source.c_str());
    Check(params.divisor == 1 || params.divisor == 2 || params.divisor == 4);
    const int64_t room = converter::ConversionSpaceNeeded(source.c_str());
    Check(room >= int64_t(stream.size()));

    std::remove(place.out.c_str());
    const int result = converter::ConvertStreamFile(source.c_str(), place.out.c_str(), hooks);
    Check(result <= 0 && result >= converter::kNothingWritten);
    Check(!Exists(converter::PartialNameOf(place.out)));
    const bool made = Exists(place.out);
    if (!made) {
        Check(result != converter::kConverted && result != converter::kTooLarge && result != converter::kWriteFailed);
        return 0;
    }
    const std::vector<uint8_t> avi = ReadAll(place.out);
    Check(avi.size() >= 12 && std::memcmp(avi.data(), "RIFF", 4) == 0 && std::memcmp(avi.data() + 8, "AVI ", 4) == 0);
    const uint32_t riff = uint32_t(avi[4]) | uint32_t(avi[5]) << 8 | uint32_t(avi[6]) << 16 | uint32_t(avi[7]) << 24;
    Check(uint64_t(riff) + 8 == avi.size());
    Check(avi.size() <= hooks.max_file_size && avi.size() <= hooks.write_limit);
    return 0;
}
