/*
 * Runs a download from source to sink in bounded chunks, works out its percentage and finds the
 * drive to ask for free space. ReceiveFile loops on NextChunkSize until nothing is missing, so the
 * count of written bytes alone decides when the file is complete. FreeSpaceRoot stands apart from
 * the loop and only handles text.
 */
#include "recorder/records/download.h"

namespace korvex {

size_t NextChunkSize(uint64_t received, uint32_t size) {
    if (received >= size) return 0;
    const uint64_t missing = size - received;
    return missing < kDownloadChunkSize ? static_cast<size_t>(missing) : kDownloadChunkSize;
}

int DownloadPercent(uint64_t received, uint32_t size) {
    if (size == 0 || received >= size) return 100;
    const uint64_t percent = size >= 100 ? received / (size / 100u) : received * 100u / size;
    // The step is rounded down, so the quotient can pass 100: with size 199 the step is 1, and 150
    // received bytes would give 150.
    return percent > 100 ? 100 : static_cast<int>(percent);
}

DownloadResult ReceiveFile(DownloadSource& source, DownloadSink& sink, uint32_t size,
                           const std::function<bool()>& stopRequested,
                           const std::function<void(int percent)>& progress, uint64_t* received) {
    uint64_t count = 0;
    if (received) *received = 0;
    uint8_t buf[kDownloadChunkSize];
    for (;;) {
        const size_t want = NextChunkSize(count, size);
        // Tested before the stop request, so a stop asked for after the last byte still yields
        // Complete, and size 0 completes without a receive.
        if (want == 0) return DownloadResult::Complete;
        if (stopRequested && stopRequested()) return DownloadResult::Stopped;
        const int got = source.Receive(buf, want);
        if (got == 0) return DownloadResult::PeerClosed;
        if (got < 0) return DownloadResult::ReceiveFailed;
        // A source that hands back more than asked for is cut to what was asked.
        const size_t n = static_cast<size_t>(got) > want ? want : static_cast<size_t>(got);
        if (!sink.Write(buf, n)) return DownloadResult::WriteFailed;
        count += n;
        // Set after a successful write and before progress runs, so a failed chunk is not counted
        // and the callback sees the new count.
        if (received) *received = count;
        if (count < size && progress) progress(DownloadPercent(count, size));
    }
}

namespace {
bool IsTrimmed(unsigned char c) { return c <= ' '; }
}  // namespace

bool FreeSpaceRoot(const std::string& path, std::string* root) {
    size_t b = 0, e = path.size();
    while (b < e && IsTrimmed(static_cast<unsigned char>(path[b]))) ++b;
    while (e > b && IsTrimmed(static_cast<unsigned char>(path[e - 1]))) --e;
    const std::string p = path.substr(b, e - b);
    root->clear();
    if (p.size() >= 2 && p[1] == ':') {
        char letter = p[0];
        if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
        if (letter < 'a' || letter > 'z') return false;
        *root = std::string(1, static_cast<char>(letter - 'a' + 'A')) + ":\\";
        return true;
    }
    // Shares fail here; other text, the empty path included, succeeds with an empty root.
    if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') return false;
    return true;
}

}  // namespace korvex
