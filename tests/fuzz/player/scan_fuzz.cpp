// A stream file of arbitrary bytes as the player opens it: the scans for its
// first and last frame times (over the whole file and within a bound), the
// sync-marker search, the name's fields and the local player's card number
// at offset 180. Texts stay ended within their fields, a time found is a
// time some marker in the file carries, and the card number is the header's,
// none without one.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "control/core/playback.h"
#include "viewer/core/panelcore.h"
#include "tests/fuzz/pieces.h"

namespace {

using fuzz::Check;

constexpr uint8_t kMarker[4] = {0x55, 0xAA, 0xAA, 0x55};

// The time at offset 8 of a marker at `at`, if the file holds it.
bool TimeAt(const std::vector<uint8_t>& f, size_t at, uint32_t* time) {
    if (at + 12 > f.size()) return false;
    *time = uint32_t(f[at + 8]) << 24 | uint32_t(f[at + 9]) << 16 | uint32_t(f[at + 10]) << 8 | f[at + 11];
    return true;
}

bool SomeMarkerCarries(const std::vector<uint8_t>& f, uint32_t time) {
    for (auto it = f.begin(); (it = std::search(it, f.end(), kMarker, kMarker + 4)) != f.end(); ++it) {
        uint32_t t = 0;
        if (TimeAt(f, size_t(it - f.begin()), &t) && t == time) return true;
    }
    return false;
}

// The file behind a path, for what opens the file by its name: made once,
// its contents replaced per run.
struct MemFile {
    MemFile() : fd(memfd_create("stream", 0)), path("/proc/self/fd/" + std::to_string(fd)) { Check(fd >= 0); }
    void Set(const std::vector<uint8_t>& bytes) const {
        Check(ftruncate(fd, 0) == 0);
        Check(bytes.empty() || pwrite(fd, bytes.data(), bytes.size(), 0) == ssize_t(bytes.size()));
    }
    int fd;
    std::string path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const MemFile memfile;
    FuzzedDataProvider fdp(data, size);
    const std::string name = fdp.ConsumeRandomLengthString(80);
    const uint64_t bound = fdp.ConsumeBool() ? UINT64_MAX : fdp.ConsumeIntegralInRange<uint64_t>(0, 5000);
    std::vector<uint8_t> file = fdp.ConsumeRemainingBytes<uint8_t>();
    file.shrink_to_fit();

    quillon::STREAM_FILE_INFO info;
    std::memset(&info, 0, sizeof info);
    quillon::ParseStreamFileName(name, &info);
    Check(info.record_type >= 0 && info.record_type < 16 && info.quality >= 0 && info.quality < 16);
    Check(info.audio == 0 || info.audio == 1);
    Check(quillon::FormatClipName(info.start_date, info.start_time, info).size() < 128);

    const long at = quillon::FindSyncMarker(file.data(), file.size());
    const auto first = std::search(file.begin(), file.end(), kMarker, kMarker + 4);
    Check(at == (first == file.end() ? -1 : long(first - file.begin())));

    // fmemopen takes no empty buffer; the scans are told the file is empty.
    static uint8_t none = 0;
    std::FILE* f = fmemopen(file.empty() ? &none : file.data(), std::max<size_t>(file.size(), 1), "rb");
    Check(f != nullptr);
    quillon::HeaderTexts texts;
    const quillon::ScanResult head = quillon::ScanFirstTime(f, file.size(), &texts, bound);
    Check(std::memchr(texts.host, 0, sizeof texts.host) != nullptr);
    Check(std::memchr(texts.name, 0, sizeof texts.name) != nullptr);
    if (head.found) Check(head.time != 0 && SomeMarkerCarries(file, head.time));
    const quillon::ScanResult tail = quillon::ScanLastTime(f, file.size(), bound);
    if (tail.found) Check(SomeMarkerCarries(file, tail.time));
    std::fclose(f);

    memfile.Set(file);
    const std::string card = brenviker::ReadCardNumber(memfile.path);
    // Only a file with the whole stream-file header has a card number.
    const bool header = file.size() >= 256 && std::memcmp(file.data(), "VEMAMP4", 7) == 0;
    const size_t have = header ? std::min<size_t>(file.size() - 180, 20) : 0;
    const char* from = have ? reinterpret_cast<const char*>(file.data()) + 180 : "";
    Check(card == std::string(from, strnlen(from, have)));
    Check(brenviker::PlayTimeText(name).size() <= 16);
    return 0;
}
