// The stream-scan benchmark's program (scripts/bench-streamscan.sh): how long
// Quillon's Play takes on a long damaged file (texts at its start, zeros, its
// frames at the end), and how long Brenvik's current-time answer takes while
// its streaming thread searches a long zeroed tail for the next frame.
//   streamscanbench FOLDER [PLAY_MB [TAIL_MB]]
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "control/core/playback.h"
#include "media/brenvik/streamcore.h"
#include "media/common/frame.h"
#include "tools/bench/figure.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The header's length field is filled through a 16-bit cast, so a payload must stay below 65536
// bytes or the header would disagree with the bytes appended after it.
Bytes Frame(uint8_t type, uint32_t time, const Bytes& payload) {
    media::FRAME_HEADER h;
    h.type = type;
    h.time = time;
    h.length = uint16_t(payload.size());
    Bytes out(media::kFrameHeaderSize);
    media::EncodeFrameHeader(h, out.data());
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes HeaderFrame(const std::string& host, const std::string& name) {
    Bytes p(media::kFileHeaderPayloadSize);
    media::EncodeFileHeaderFrame(host, name, p.data());
    return Frame(media::kFrameFileHeader, 0, p);
}

// Frame times rise by one from `first`: TimedFrames(441763200, 3) carries 441763200, 441763201 and
// 441763202. Each payload is 1500 bytes of 0x11, so the frames differ from the zeros around them
// in the file.
Bytes TimedFrames(uint32_t first, int count) {
    Bytes out;
    for (int i = 0; i < count; ++i) {
        Bytes f = Frame(media::kFrameKey, first + uint32_t(i), Bytes(1500, 0x11));
        out.insert(out.end(), f.begin(), f.end());
    }
    return out;
}

// A file of `size` bytes with holes where nothing is written.
bool WriteSparse(const std::string& path, uint64_t size, const std::vector<std::pair<uint64_t, Bytes>>& pieces) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD done = 0;
    // The result is not looked at: where the file system has no sparse files the file still gets
    // its full size, but the holes then take real disk space and the setup takes longer.
    DeviceIoControl(f, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &done, nullptr);
    bool ok = true;
    for (const auto& p : pieces) {
        LARGE_INTEGER at;
        at.QuadPart = LONGLONG(p.first);
        // Once a step fails, `ok` stops all later seeks and writes, yet the handle is still closed
        // below. A write that comes up short counts as a failure too.
        ok = ok && SetFilePointerEx(f, at, nullptr, FILE_BEGIN) &&
             WriteFile(f, p.second.data(), DWORD(p.second.size()), &done, nullptr) && done == p.second.size();
    }
    LARGE_INTEGER end;
    // Moving the end out to `size` is what makes a zeroed tail behind the last piece. Where the
    // last piece already ends at `size`, as in the Play file, this changes nothing.
    end.QuadPart = LONGLONG(size);
    ok = ok && SetFilePointerEx(f, end, nullptr, FILE_BEGIN) && SetEndOfFile(f);
    CloseHandle(f);
    return ok;
}

// A port whose calls return constants or do nothing, so the time measured for Play holds no player
// work. OpenPlayer answers 1 as the player's number; the calls with output pointers leave them
// unwritten.
class NoPort : public quillon::PlaybackPort {
public:
    int OpenPlayer(const quillon::StreamCallbacks&, int, int, int) override { return 1; }
    void ClosePlayer(int) override {}
    int SendCommand(int, int, intptr_t) override { return 0; }
    int SendText(int, int, const char*) override { return 0; }
    int StartRecord(int, const char (&)[quillon::kTextSize], const char (&)[quillon::kTextSize], intptr_t) override {
        return 0;
    }
    int ResizeVideo(int) override { return 0; }
    int FullScreen(int, int) override { return 0; }
    int SeekToTime(int, uint32_t) override { return 0; }
    void LongToTime(uint32_t, quillon::InfoDate*, quillon::InfoTime*) override {}
    uint32_t TimeToLong(const quillon::InfoDate&, const quillon::InfoTime&) override { return 0; }
    void PostEndOfData() override {}
    intptr_t CreateOutputFile(const std::string&, Output) override { return quillon::kNoFile; }
    bool CloseOutputFile(intptr_t) override { return false; }
    void DropOutputFile(intptr_t) override {}
    int64_t OutputFileSize(intptr_t) override { return -1; }
    void LocalClock(quillon::InfoDate*, quillon::InfoTime*) override {}
};

// Owns the file handle from construction to destruction and reads from the handle's own position,
// so Read carries on where the last Read or Seek left it.
class FileAccess : public media::StreamAccess {
public:
    explicit FileAccess(const std::string& path)
        : f_(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)) {}
    ~FileAccess() override {
        if (f_ != INVALID_HANDLE_VALUE) CloseHandle(f_);
    }
    size_t Read(uint8_t* dst, size_t n) override {
        DWORD got = 0;
        // One call reads at most 1 MB (1 << 20 bytes), which also keeps the count within a DWORD;
        // a caller asking for more gets a short count. A failed read and the end of the file both
        // give 0.
        if (!ReadFile(f_, dst, DWORD(std::min<size_t>(n, 1 << 20)), &got, nullptr)) return 0;
        return got;
    }
    void Seek(uint64_t p) override {
        LARGE_INTEGER at;
        at.QuadPart = LONGLONG(p);
        SetFilePointerEx(f_, at, nullptr, FILE_BEGIN);
    }
    bool ok() const { return f_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE f_;
};

struct NoEvents : brenvik::StreamEvents {
    void OnEndOfData() override {}
    void OnDisplayText(int, const char*) override {}
};

}  // namespace

// Exit codes: 0 when the figures kept their bounds, 1 when a file could not be written or Play
// failed, 2 for missing arguments, 3 when benchmark::Missed() says so.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: streamscanbench FOLDER [PLAY_MB [TAIL_MB]]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const uint64_t play_mb = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 2048;
    const uint64_t tail_mb = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 3072;

    // Play on a damaged file.
    {
        // Megabytes to bytes: the default 2048 gives 2147483648.
        const uint64_t size = play_mb << 20;
        Bytes end = HeaderFrame("late-host", "late-name");
        Bytes frames = TimedFrames(441763200, 2);
        end.insert(end.end(), frames.begin(), frames.end());
        const std::string path = folder + "\\20261213-101112-01000000.mp4";
        // The late header and its two frames are placed to end exactly at the file's last byte, so
        // everything between the early header and them is a hole that reads as zeros.
        if (!WriteSparse(path, size, {{0, HeaderFrame("early-host", "early-name")}, {size - end.size(), end}})) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        NoPort port;
        double worst = 0;
        for (int round = 0; round < 3; ++round) {
            // A new playback object each round, so no round starts from state the one before left
            // in it.
            quillon::QuillonPlayback playback(&port);
            const auto t0 = Clock::now();
            if (playback.OpenStreamFile(path, nullptr) < 0) {
                std::fprintf(stderr, "Play failed\n");
                return 1;
            }
            // The clock is read before CloseStreamFile, so closing is not part of the figure.
            worst = std::max(worst, Ms(Clock::now() - t0));
            playback.CloseStreamFile();
        }
        const std::string what = "Play of a " + std::to_string(play_mb) + " MB damaged file, slowest of 3";
        benchmark::Figure(what.c_str(), worst, "ms", benchmark::Bound::kAtMost, 1000, 0);
        DeleteFileA(path.c_str());
    }

    // The current time while the streaming thread searches a zeroed tail.
    {
        const uint64_t size = tail_mb << 20;
        const std::string path = folder + "\\tail.mp4";
        if (!WriteSparse(path, size, {{0, TimedFrames(441763200, 3)}})) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        FileAccess access(path);
        NoEvents events;
        // `access` and `events` are declared before the core, so they are destroyed after it.
        brenvik::StreamCore core(access, events, 0);
        std::vector<uint8_t> buf(65536);
        // Takes the three real frames first, so that the timed call below starts at the zeroed
        // tail.
        for (int i = 0; i < 3; ++i) core.NextVideoFrame(buf.data(), buf.size());
        std::atomic<bool> searching{true};
        const auto t0 = Clock::now();
        // While this thread runs, the buffer is its alone; the core is shared, since the main
        // thread keeps asking it for the current time.
        std::thread reader([&] {
            core.NextVideoFrame(buf.data(), buf.size());
            searching = false;
        });
        double worst = 0;
        int asked = 0;
        while (searching) {
            const auto a = Clock::now();
            core.CurrentTime();
            const double took = Ms(Clock::now() - a);
            worst = std::max(worst, took);
            ++asked;
            // Counted from the start of the question, not its end: an answer that took 30 ms
            // leaves a 70 ms wait, one over 100 ms is followed by the next at once. The wait is
            // cut into 5 ms sleeps to notice the end of the search soon.
            const auto next = a + std::chrono::milliseconds(100);
            while (searching && Clock::now() < next) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        reader.join();
        // Read after the join, so it can include the last question or sleep of the loop above as
        // well as the search.
        std::printf("  search of a %llu MB zeroed tail: %.0f ms\n", (unsigned long long)tail_mb, Ms(Clock::now() - t0));
        const std::string what =
            "current time while the stream thread searches, slowest of " + std::to_string(asked);
        benchmark::Figure(what.c_str(), worst, "ms", benchmark::Bound::kAtMost, 50, 1);
        DeleteFileA(path.c_str());
    }
    return benchmark::Missed() ? 3 : 0;
}
