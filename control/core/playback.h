// The playback core behind the Quillon control: one stream file per process,
// handed to the player engine through read and seek callbacks, and the
// commands, snapshots and clips a host asks for. Everything but the two
// callbacks runs in the host's user-interface thread.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "control/core/streamfileinfo.h"

namespace quillon {

// Engine command codes.
enum : int {
    kCmdRun = 0,
    kCmdStop = 1,
    kCmdPause = 2,
    kCmdJump = 3,
    kCmdSpeed = 4,
    kCmdVolume = 10,
    kCmdDisplay = 12,
    kCmdStep = 13,
    kCmdRecord = 100,
    kCmdRecordStop = 101,
    kCmdSnapshot = 120,
    kCmdTextA = 130,
    kCmdTextB = 131,
    kCmdTime = 140,
};

// The message the read callback posts when the data ran out.
constexpr unsigned kMsgEndOfData = 0x8064;
// The message the control posts itself after closing the file.
constexpr unsigned kMsgPlayOver = 0x8065;

constexpr int kTextSize = 64;         // host and name texts, NUL included
constexpr size_t kEngineTextMax = 63;  // what commands 130 and 131 keep
constexpr size_t kMaxPath = 260;
constexpr intptr_t kNoFile = -1;
// 1970-01-01 to 2000-01-01 00:00:00 at UTC+8.
constexpr uint32_t kLongTimeBase = 946656000u;

// The engine's callback pair, with the engine's own signatures.
using StreamRead = int (*)(char* buffer, int length);
using StreamSeek = int (*)(unsigned long position, unsigned long high);
struct StreamCallbacks {
    StreamRead read;
    StreamSeek seek;
};

// What the core needs of the engine and of the platform. The control gives the
// engine's exports and its own window; the tests give a recording fake.
class PlaybackPort {
public:
    virtual ~PlaybackPort() = default;
    // The player for the callbacks, shown in the control window; index or -1.
    virtual int OpenPlayer(const StreamCallbacks& callbacks, int frame_rate, int standard, int resolution) = 0;
    virtual void ClosePlayer(int index) = 0;
    virtual int SendCommand(int index, int code, intptr_t argument) = 0;
    // Commands 130 and 131 with a text.
    virtual int SendText(int index, int code, const char* text) = 0;
    // Command 100: the clip's two texts and the file it goes to.
    virtual int StartRecord(int index, const char (&host)[kTextSize], const char (&name)[kTextSize],
                            intptr_t file) = 0;
    virtual int ResizeVideo(int index) = 0;
    virtual int FullScreen(int index, int on) = 0;
    virtual int SeekToTime(int index, uint32_t time) = 0;
    virtual void LongToTime(uint32_t time, InfoDate* date, InfoTime* clock) = 0;
    virtual uint32_t TimeToLong(const InfoDate& date, const InfoTime& clock) = 0;
    // Called from the engine's thread: post the end of the data to the window.
    virtual void PostEndOfData() = 0;
    // A file created for writing, not shared; kNoFile on failure. kReplace
    // replaces any old file, kNewOnly fails where a file of that name exists.
    // Until it is closed it may stand under a name of its own.
    enum class Output { kReplace, kNewOnly };
    virtual intptr_t CreateOutputFile(const std::string& path, Output mode) = 0;
    // Closes the file and puts it under its name; false when it is not there.
    virtual bool CloseOutputFile(intptr_t file) = 0;
    // Closes the file and removes what was written to it; a file that was
    // under that name before stays as it was.
    virtual void DropOutputFile(intptr_t file) = 0;
    // The bytes written so far to a file CreateOutputFile made; -1 unknown.
    virtual int64_t OutputFileSize(intptr_t file) = 0;
    // The local wall-clock time now.
    virtual void LocalClock(InfoDate* date, InfoTime* clock) = 0;
};

// Name fields of a stream file's base name (the part after the last path
// separator, cut at its first dot); start date and time from the name too.
void ParseStreamFileName(const std::string& path, STREAM_FILE_INFO* info);
// The clip name for a play time and a record: record type always manual.
std::string FormatClipName(const InfoDate& date, const InfoTime& clock, const STREAM_FILE_INFO& info);
// Offset of the first 55 AA AA 55 wholly within the first `length` bytes, or -1.
long FindSyncMarker(const uint8_t* buffer, size_t length);

// Texts met in a file-header frame (time 0) during a forward scan.
struct HeaderTexts {
    char host[kTextSize] = {};
    char name[kTextSize] = {};
};
struct ScanResult {
    bool found = false;
    uint32_t time = 0;
};
// How far the window thread scans a file for its times and texts, from
// either end: a long file without frames there must not hold the window.
constexpr uint64_t kWindowThreadScanBytes = 16u << 20;
// Forward scan of an open file for its first non-zero frame time, over the
// windows that begin within the first `bound` bytes; every time-0 frame on
// the way replaces *texts.
ScanResult ScanFirstTime(std::FILE* file, uint64_t size, HeaderTexts* texts, uint64_t bound = UINT64_MAX);
// Backward scan for the last frame time, over the windows that end within
// the last `bound` bytes.
ScanResult ScanLastTime(std::FILE* file, uint64_t size, uint64_t bound = UINT64_MAX);

class TextScan;

class QuillonPlayback {
public:
    explicit QuillonPlayback(PlaybackPort* port);
    ~QuillonPlayback();
    QuillonPlayback(const QuillonPlayback&) = delete;
    QuillonPlayback& operator=(const QuillonPlayback&) = delete;

    int OpenStreamFile(const std::string& path, STREAM_FILE_INFO* info);
    int CloseStreamFile();
    bool HoldsStreamFile() const;
    int ApplyOsd(uint16_t mask);
    int ApplyOsdText(const std::string& text);
    int ApplyMute(bool mute);
    int ApplyVolume(int32_t volume);
    int ApplySpeed(int16_t index);
    int PausePlayer();
    int StopPlayer();
    int StepPlayer();
    int ResumePlayer();
    uint32_t QueryPlayTime();
    std::string FormatPlayTime();
    int SeekToTimeText(const std::string& text);
    int SeekToLongTime(uint32_t time);
    int JumpToPosition(int64_t position);
    // A caller that may be untrusted (a page script) gets a new ".bmp" file
    // only: nothing existing is replaced or removed.
    int TakeSnapshot(const std::string& path, bool untrusted = false);
    int StartClipRecord(const std::string& folder, const STREAM_FILE_INFO& info);
    // Also when the clip's disk took no more: the clip keeps what it took.
    int FinishClipRecord();
    int ApplyFullScreen(bool on);
    int ResizeVideo();
    int32_t ComputeTimeLength(const std::string& path);
    int ReadFileTimeRange(const std::string& path, STREAM_FILE_INFO* info);

    int player_index() const { return player_index_; }
    // The texts as the scans left them; a scan still going on in the
    // background for an open file shows its texts once it has ended.
    const HeaderTexts& texts();
    // True while the texts of the opened file are still being looked for.
    bool ScanningTexts();
    uint64_t total_length() const { return total_length_; }
    bool clip_open() const { return clip_file_ != kNoFile; }

    // The process's stream file position (what the engine has read so far).
    static int64_t StreamPosition();

private:
    // The first and last frame times the window thread's bounded scans find.
    struct TimeSpan {
        ScanResult first, last;
        bool opened = false;
    };
    TimeSpan ScanTimeSpan(const std::string& path);
    // Takes the background scan's texts once it has ended; with wait, waits for it.
    void SettleScan(bool wait);
    void ScanTexts(const std::string& path);
    void CancelScan();

    PlaybackPort* port_;
    int player_index_ = -1;
    StreamCallbacks callbacks_{};
    HeaderTexts texts_;
    intptr_t clip_file_ = kNoFile;
    uint64_t total_length_ = 0;
    std::unique_ptr<TextScan> scan_;
};

// The engine's callbacks over the process's stream file.
int StreamReadCallback(char* buffer, int length);
int StreamSeekCallback(unsigned long position, unsigned long high);

// Size of a file in bytes, -1 when it cannot be opened for reading.
int64_t StreamFileSize(const std::string& path);
// A file a page may ask about: named ".mp4" and with a frame marker in its
// first scan window. Any other file is answered as a missing one.
bool IsStreamFile(const std::string& path);

}  // namespace quillon
