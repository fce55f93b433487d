// A recording stand-in for the player engine and the platform under the
// playback core: every call is kept as a line of text.
#pragma once
#include <fcntl.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "control/core/playback.h"
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif
#include "media/common/frame.h"
#include "media/common/longtime.h"

namespace quillon_test {

#ifdef O_BINARY
// Ored into the open flags of CreateOutputFile. In text mode the Windows C library would turn each
// \n byte written into \r\n and spoil binary files.
constexpr int kBinary = O_BINARY;
#else
// Where the flag doesn't exist there is no text mode to switch off, and zero leaves the ored flags
// as they are.
constexpr int kBinary = 0;
#endif

// File handles passed through this port are FILE pointers cast to intptr_t, so a handle given to
// its methods must come from CreateOutputFile and still be open. Unlike the player, the files are
// real, which lets tests look at what ends up on disk.
class FakePort : public quillon::PlaybackPort {
public:
    std::vector<std::string> calls;
    // Copied from OpenPlayer, even when that call then answers with a refusal. Tests call them in
    // the engine's place, also after the player was closed.
    quillon::StreamCallbacks callbacks{};
    int next_player = 1;     // what OpenPlayer answers
    // Anything but 0 also keeps SendCommand from writing the picture's bytes.
    int snapshot_result = 0; // what command 120 answers
    uint32_t play_time = 0;  // what command 140 answers
    int ends_posted = 0;
    quillon::InfoDate clock_date{2026, 12, 13};
    quillon::InfoTime clock_time{21, 5, 9};
    // Raised by a successful create and lowered by a close or a drop, so a test finding 0 at the
    // end knows that no handle was left open.
    int open_files = 0;
    // Keyed by handle, and holds just files that did not exist before they were opened here.
    // DropOutputFile relies on this to tell which files it may delete.
    std::map<intptr_t, std::string> made_paths;
    bool folder_full = false; // clips' writes take no byte, as in a full folder

    int OpenPlayer(const quillon::StreamCallbacks& cb, int rate, int standard, int resolution) override {
        callbacks = cb;
        calls.push_back("open " + std::to_string(rate) + " " + std::to_string(standard) + " " +
                        std::to_string(resolution));
        return next_player;
    }
    void ClosePlayer(int index) override { calls.push_back("close " + std::to_string(index)); }
    int SendCommand(int index, int code, intptr_t argument) override {
        // A snapshot's argument is a pointer that changes from run to run, so the word "file"
        // stands in its place and the line can be compared.
        calls.push_back("cmd " + std::to_string(index) + " " + std::to_string(code) + " " +
                        (code == quillon::kCmdSnapshot ? std::string("file") : std::to_string(argument)));
        if (code == quillon::kCmdTime) return int(play_time);
        if (code == quillon::kCmdSnapshot) {
            if (snapshot_result == 0) std::fputs("BMpicture", reinterpret_cast<std::FILE*>(argument));
            return snapshot_result;
        }
        return 0;
    }
    int SendText(int index, int code, const char* text) override {
        calls.push_back("text " + std::to_string(index) + " " + std::to_string(code) + " " + text);
        return 0;
    }
    // Writes the clip's first frame itself, then answers 0 even if folder_full kept the bytes out.
    // A caller can notice that failure only by looking at the file, for instance through
    // OutputFileSize, which then gives 0.
    int StartRecord(int index, const char (&host)[quillon::kTextSize], const char (&name)[quillon::kTextSize],
                    intptr_t file) override {
        calls.push_back("record " + std::to_string(index) + " " + host + "|" + name);
        // As the engine does: the clip's file-header frame first.
        media::FRAME_HEADER h;
        h.type = media::kFrameFileHeader;
        h.length = media::kFileHeaderPayloadSize;
        uint8_t bytes[media::kFrameHeaderSize + media::kFileHeaderPayloadSize];
        media::EncodeFrameHeader(h, bytes);
        media::EncodeFileHeaderFrame(host, name, bytes + media::kFrameHeaderSize);
        if (!folder_full) std::fwrite(bytes, 1, sizeof bytes, reinterpret_cast<std::FILE*>(file));
        return 0;
    }
    int ResizeVideo(int index) override {
        calls.push_back("resize " + std::to_string(index));
        return 1;
    }
    int FullScreen(int index, int on) override {
        calls.push_back("full " + std::to_string(index) + " " + std::to_string(on));
        return 0;
    }
    int SeekToTime(int index, uint32_t time) override {
        calls.push_back("seek " + std::to_string(index) + " " + std::to_string(time));
        return 0;
    }
    // Uses the real conversion of the media code instead of a canned answer, so that tests can
    // check true dates.
    void LongToTime(uint32_t time, quillon::InfoDate* date, quillon::InfoTime* clock) override {
        media::LOCAL_DATE d;
        media::LOCAL_TIME t;
        media::LongToTime(time, &d, &t);
        *date = {d.year, d.month, d.day};
        *clock = {t.hour, t.minute, t.second};
    }
    uint32_t TimeToLong(const quillon::InfoDate& date, const quillon::InfoTime& clock) override {
        return media::TimeToLong({date.year, date.month, date.day}, {clock.hour, clock.minute, clock.second});
    }
    void PostEndOfData() override { ++ends_posted; }
    intptr_t CreateOutputFile(const std::string& path, Output mode) override {
        // The C library of Windows knows no "x" mode: a new file only is an
        // exclusive open, then a stream over it.
        std::FILE* f = nullptr;
        // Existence has to be probed before the open below, since that open creates the file and
        // would hide whether it was there.
        std::FILE* old = std::fopen(path.c_str(), "rb");
        const bool existed = old != nullptr;
        if (old) std::fclose(old);
        if (mode == Output::kNewOnly) {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | kBinary, 0644);
            // If no stream can be put over the descriptor, it is closed here, or it would leak
            // with nobody holding it. The stream stays null and the method answers kNoFile.
            if (fd >= 0 && (f = ::fdopen(fd, "wb")) == nullptr) ::close(fd);
        } else {
            f = std::fopen(path.c_str(), "wb");
        }
        if (f == nullptr) return quillon::kNoFile;
        ++open_files;
        // A file made here goes when dropped; an old one the fake emptied stays.
        if (!existed) made_paths[reinterpret_cast<intptr_t>(f)] = path;
        return reinterpret_cast<intptr_t>(f);
    }
    bool CloseOutputFile(intptr_t file) override {
        --open_files;
        // Forgotten before the stream is closed, because a later fopen may return the same address
        // for another file.
        made_paths.erase(file);
        return std::fclose(reinterpret_cast<std::FILE*>(file)) == 0;
    }
    void DropOutputFile(intptr_t file) override {
        const auto made = made_paths.find(file);
        // The path is copied first, as CloseOutputFile erases the entry it comes from. Closing
        // comes before removing, since Windows doesn't delete a file the C library still holds
        // open.
        const std::string path = made == made_paths.end() ? std::string() : made->second;
        CloseOutputFile(file);
        if (!path.empty()) std::remove(path.c_str());
    }
    int64_t OutputFileSize(intptr_t file) override {
        std::FILE* f = reinterpret_cast<std::FILE*>(file);
        // Flushes what is buffered, then takes the write position as the size. The two agree
        // because files are opened empty and written from front to back.
        std::fflush(f);
        return int64_t(std::ftell(f));
    }
    void LocalClock(quillon::InfoDate* date, quillon::InfoTime* clock) override {
        *date = clock_date;
        *clock = clock_time;
    }

    // Calls since the last look, then forgotten.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }
};

}  // namespace quillon_test
