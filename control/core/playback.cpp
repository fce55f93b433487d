#include "control/core/playback.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <thread>
#include <vector>

#include "recorder/records/streamfilename.h"

namespace quillon {
namespace {

#ifdef _WIN32
constexpr const char* kSeparators = "\\";
constexpr char kFolderSeparator = '\\';
#else
// Tests on a POSIX host name files with the native separator as well.
constexpr const char* kSeparators = "\\/";
constexpr char kFolderSeparator = '/';
#endif

constexpr size_t kWindow = 1024;
constexpr size_t kWindowStep = 1021;
constexpr size_t kHostTextOffset = 16;
constexpr size_t kNameTextOffset = 80;
constexpr size_t kTimeOffset = 8;
constexpr uint8_t kMarker[4] = {0x55, 0xAA, 0xAA, 0x55};
// A clip's file-header frame: the frame header and the two texts.
constexpr uint64_t kClipHeadBytes = kNameTextOffset + kTextSize;

// One stream file per process: the engine has one file player, and its
// callbacks carry no context.
struct ProcessStream {
    std::FILE* file = nullptr;
    QuillonPlayback* owner = nullptr;
    PlaybackPort* port = nullptr;
    std::atomic<bool> end_posted{false};
};
ProcessStream g_stream;

// Stream files pass 2 GB; long is 32 bits on Windows.
int SeekFile(std::FILE* file, int64_t offset, int whence) {
#ifdef _WIN32
    return _fseeki64(file, offset, whence);
#else
    return fseeko(file, off_t(offset), whence);
#endif
}

int64_t TellFile(std::FILE* file) {
#ifdef _WIN32
    return _ftelli64(file);
#else
    return int64_t(ftello(file));
#endif
}

int64_t SizeOfOpenFile(std::FILE* file) {
    if (SeekFile(file, 0, SEEK_END) != 0) return -1;
    return TellFile(file);
}

// A file read in large blocks: the scans look at it 1024 bytes at a time,
// and a read per window made a long file slow to open.
class FileBlocks {
public:
    // A file smaller than a block takes a buffer of its own size (a window at least).
    FileBlocks(std::FILE* file, uint64_t size)
        : file_(file), size_(size), block_(size_t(std::min<uint64_t>(std::max<uint64_t>(size, kWindow), kBlock))) {}

    // Up to 1024 bytes from start, for a scan that goes forward.
    const uint8_t* WindowFrom(uint64_t start, size_t* got) { return Window(start, start, got); }
    // The same for a scan that goes backward: the block read ends with it.
    const uint8_t* WindowEndingAt(uint64_t start, size_t* got) {
        const uint64_t end = start + kWindow;
        return Window(start, end > block_.size() ? end - block_.size() : 0, got);
    }
    // Bytes at an offset, up to length; false when the file could not be read there.
    bool Copy(uint64_t offset, void* to, size_t length, size_t* got) {
        const uint8_t* from = Window(offset, offset, got, length);
        if (from == nullptr) return *got == 0 && offset <= size_;
        std::memcpy(to, from, *got);
        return true;
    }
    uint64_t size() const { return size_; }

private:
    static constexpr size_t kBlock = 1 << 20;

    const uint8_t* Window(uint64_t start, uint64_t fill_from, size_t* got, size_t length = kWindow) {
        *got = 0;
        if (start < first_ || start + length > first_ + count_) {
            if (!Fill(fill_from)) return nullptr;
            if (start < first_ || start >= first_ + count_) return nullptr;
        }
        const uint64_t left = first_ + count_ - start;
        *got = size_t(left < length ? left : length);
        return block_.data() + (start - first_);
    }
    bool Fill(uint64_t from) {
        count_ = 0;
        first_ = from;
        if (from > uint64_t(INT64_MAX) || SeekFile(file_, int64_t(from), SEEK_SET) != 0) return false;
        count_ = std::fread(block_.data(), 1, block_.size(), file_);
        return true;
    }

    std::FILE* file_;
    uint64_t size_;
    std::vector<uint8_t> block_;
    uint64_t first_ = 0;
    size_t count_ = 0;
};

// A text of a file-header frame, read from the file and ended within its 64
// bytes; bytes past the file's end count as zero.
void ReadText(FileBlocks& file, uint64_t offset, char (&text)[kTextSize]) {
    std::memset(text, 0, sizeof text);
    size_t got = 0;
    file.Copy(offset, text, kTextSize - 1, &got);
}

bool ReadTime(FileBlocks& file, uint64_t marker, uint32_t* time) {
    if (marker + kTimeOffset + 4 > file.size()) return false;
    uint8_t b[4];
    size_t got = 0;
    if (!file.Copy(marker + kTimeOffset, b, 4, &got) || got != 4) return false;
    *time = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    return true;
}

// The forward scan, which can stop at a window and go on from there later.
struct ForwardScan {
    enum class State { kRunning, kFound, kEnded };
    // Windows from `next` on until the first time, the file's end, the window
    // at `stop` or a cancel; every time-0 frame on the way replaces *texts.
    void Run(FileBlocks& blocks, HeaderTexts* texts, uint64_t stop, const std::atomic<bool>* cancel) {
        const uint64_t size = blocks.size();
        while (state == State::kRunning) {
            if (next >= size) {
                state = State::kEnded;
                break;
            }
            if (next >= stop || (cancel != nullptr && *cancel)) break;
            const uint64_t start = next;
            size_t got = 0;
            const uint8_t* window = blocks.WindowFrom(start, &got);
            if (window == nullptr || got == 0) {
                state = State::kEnded;
                break;
            }
            const long at = FindSyncMarker(window, got);
            if (at >= 0) {
                const uint64_t marker = start + uint64_t(at);
                uint32_t time = 0;
                if (ReadTime(blocks, marker, &time)) {
                    if (time != 0) {
                        result.found = true;
                        result.time = time;
                        state = State::kFound;
                        break;
                    }
                    ReadText(blocks, marker + kHostTextOffset, texts->host);
                    ReadText(blocks, marker + kNameTextOffset, texts->name);
                }
            }
            if (start + kWindow >= size) {
                state = State::kEnded;
                break;
            }
            next = start + kWindowStep;
        }
    }
    uint64_t next = 0;
    State state = State::kRunning;
    ScanResult result;
};

std::string BaseName(const std::string& path) {
    std::string p = path.substr(0, kMaxPath);
    const size_t sep = p.find_last_of(kSeparators);
    if (sep != std::string::npos) p = p.substr(sep + 1);
    const size_t dot = p.find('.');
    if (dot != std::string::npos) p.resize(dot);
    return p;
}

bool PathExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The path ends in the lower-case suffix, in any case.
bool EndsWithNoCase(const std::string& path, const char* suffix) {
    const size_t n = std::strlen(suffix);
    if (path.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(path[path.size() - n + i])) != suffix[i]) return false;
    return true;
}

// The engine's length argument: pointer-sized and unsigned.
intptr_t LengthArgument(uint64_t length) {
    return intptr_t(uintptr_t(length > uint64_t(UINTPTR_MAX) ? UINTPTR_MAX : length));
}

void CutText(char (&to)[kTextSize], const char* from) {
    std::memset(to, 0, sizeof to);
    std::memcpy(to, from, strnlen(from, kTextSize - 1));
}

}  // namespace

void ParseStreamFileName(const std::string& path, STREAM_FILE_INFO* info) {
    int f[korvex::kStreamFileNameFields];
    korvex::ScanStreamFileName(BaseName(path), f);
    info->start_date.year = uint16_t(f[0]);
    info->start_date.month = uint8_t(f[1]);
    info->start_date.day = uint8_t(f[2]);
    info->start_time.hour = uint8_t(f[3]);
    info->start_time.minute = uint8_t(f[4]);
    info->start_time.second = uint8_t(f[5]);
    info->channel = f[6] - 1;
    info->record_type = f[7] & 15;
    info->video_standard = (f[7] >> 4) & 15;
    info->quality = f[8] & 15;
    info->resolution = (f[8] >> 4) & 15;
    info->audio = f[9] & 1;
    info->frame_rate = (f[9] >> 1) & 127;
}

std::string FormatClipName(const InfoDate& date, const InfoTime& clock, const STREAM_FILE_INFO& info) {
    char name[128];
    std::snprintf(name, sizeof name, "%4d%02d%02d-%02d%02d%02d-%02d%02d%02d%02d.mp4", date.year, date.month,
                  date.day, clock.hour, clock.minute, clock.second, info.channel + 1, info.video_standard * 16,
                  info.quality + 16 * info.resolution, info.audio + 2 * info.frame_rate);
    return name;
}

long FindSyncMarker(const uint8_t* buffer, size_t length) {
    if (length < sizeof kMarker) return -1;
    const uint8_t* p = buffer;
    const uint8_t* const last = buffer + length - sizeof kMarker;
    while (p <= last) {
        p = static_cast<const uint8_t*>(std::memchr(p, kMarker[0], size_t(last - p) + 1));
        if (p == nullptr) return -1;
        if (std::memcmp(p, kMarker, sizeof kMarker) == 0) return long(p - buffer);
        ++p;
    }
    return -1;
}

ScanResult ScanFirstTime(std::FILE* file, uint64_t size, HeaderTexts* texts, uint64_t bound) {
    FileBlocks blocks(file, size);
    ForwardScan scan;
    scan.Run(blocks, texts, bound, nullptr);
    return scan.result;
}

ScanResult ScanLastTime(std::FILE* file, uint64_t size, uint64_t bound) {
    FileBlocks blocks(file, size);
    ScanResult r;
    const uint64_t floor = size > bound ? size - bound : 0;
    uint64_t start = size > kWindow ? size - kWindow : 0;
    if (start < floor) start = floor;
    for (;;) {
        size_t got = 0;
        const uint8_t* window = blocks.WindowEndingAt(start, &got);
        if (window == nullptr) break;
        const long at = FindSyncMarker(window, got);
        uint32_t time = 0;
        if (at >= 0 && ReadTime(blocks, start + uint64_t(at), &time)) {
            r.found = true;
            r.time = time;
            return r;
        }
        if (start <= floor) break;
        start = start > kWindowStep ? start - kWindowStep : 0;
        if (start < floor) start = floor;
    }
    return r;
}

namespace {
// The first non-zero frame time of the windows from `from` to the file's end;
// the texts met on the way are not kept.
ScanResult ScanFirstTimeFrom(std::FILE* file, uint64_t size, uint64_t from) {
    FileBlocks blocks(file, size);
    ForwardScan scan;
    scan.next = from;
    HeaderTexts passed;
    scan.Run(blocks, &passed, UINT64_MAX, nullptr);
    return scan.result;
}
}  // namespace

// The forward scan of a file opened without a record, once it has passed what
// the window thread reads: it goes on in a thread of its own, over its own
// handle of the file, with a copy of the texts it started from.
class TextScan {
public:
    TextScan(std::FILE* file, uint64_t size, const HeaderTexts& texts, const ForwardScan& from)
        : file_(file), size_(size), texts_(texts), scan_(from) {
        thread_ = std::thread([this] {
            FileBlocks blocks(file_, size_);
            scan_.Run(blocks, &texts_, UINT64_MAX, &cancel_);
            done_ = true;
        });
    }
    ~TextScan() {
        cancel_ = true;
        Wait();
        std::fclose(file_);
    }
    bool done() const { return done_; }
    void Wait() {
        if (thread_.joinable()) thread_.join();
    }
    // The texts once the scan ended without a cancel.
    const HeaderTexts& texts() const { return texts_; }

private:
    std::FILE* file_;
    uint64_t size_;
    HeaderTexts texts_;
    ForwardScan scan_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

QuillonPlayback::QuillonPlayback(PlaybackPort* port) : port_(port) {}

QuillonPlayback::~QuillonPlayback() {
    CloseStreamFile();
    if (clip_open()) FinishClipRecord();
}

void QuillonPlayback::SettleScan(bool wait) {
    if (!scan_ || (!wait && !scan_->done())) return;
    scan_->Wait();
    texts_ = scan_->texts();
    scan_.reset();
}

void QuillonPlayback::CancelScan() { scan_.reset(); }

const HeaderTexts& QuillonPlayback::texts() {
    SettleScan(false);
    return texts_;
}

bool QuillonPlayback::ScanningTexts() {
    SettleScan(false);
    return scan_ != nullptr;
}

bool QuillonPlayback::HoldsStreamFile() const { return g_stream.file != nullptr && g_stream.owner == this; }

int QuillonPlayback::OpenStreamFile(const std::string& path, STREAM_FILE_INFO* info) {
    // Another player reads the process's one stream file: leave it alone.
    if (g_stream.file != nullptr) return -1;
    STREAM_FILE_INFO local{};
    if (info == nullptr) info = &local;
    const std::string name = path.substr(0, kMaxPath);
    ParseStreamFileName(name, info);
    if (info == &local) {
        // Without a record only the texts are wanted: a long file's scan for
        // them must not hold the window.
        ScanTexts(name);
    } else {
        ReadFileTimeRange(name, info);
    }
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) return -1;
    const int64_t size = SizeOfOpenFile(file);
    SeekFile(file, 0, SEEK_SET);
    total_length_ = size > 0 ? uint64_t(size) : 0;
    g_stream.port = port_;
    g_stream.owner = this;
    g_stream.end_posted = false;
    g_stream.file = file;

    callbacks_.read = StreamReadCallback;
    callbacks_.seek = StreamSeekCallback;
    player_index_ = port_->OpenPlayer(callbacks_, info->frame_rate, info->video_standard, info->resolution);
    if (player_index_ < 0) {
        CancelScan();
        player_index_ = -1;
        g_stream.file = nullptr;
        g_stream.owner = nullptr;
        g_stream.port = nullptr;
        std::fclose(file);
        return -1;
    }
    port_->SendCommand(player_index_, kCmdRun, LengthArgument(total_length_));
    port_->ResizeVideo(player_index_);
    return player_index_;
}

void QuillonPlayback::ScanTexts(const std::string& path) {
    SettleScan(true);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return;
    const int64_t size = SizeOfOpenFile(file);
    ForwardScan scan;
    if (size > 0) {
        FileBlocks blocks(file, uint64_t(size));
        scan.Run(blocks, &texts_, kWindowThreadScanBytes, nullptr);
    }
    if (scan.state != ForwardScan::State::kRunning) {
        std::fclose(file);
        return;
    }
    try {
        scan_.reset(new TextScan(file, uint64_t(size), texts_, scan));
    } catch (const std::exception&) {
        std::fclose(file);
    }
}

int QuillonPlayback::CloseStreamFile() {
    // What a scan of the closed file has not found by now no longer matters.
    SettleScan(false);
    CancelScan();
    if (player_index_ >= 0) {
        port_->SendCommand(player_index_, kCmdStop, 0);
        port_->ClosePlayer(player_index_);
        player_index_ = -1;
    }
    if (HoldsStreamFile()) {
        std::FILE* file = g_stream.file;
        g_stream.file = nullptr;
        g_stream.owner = nullptr;
        g_stream.port = nullptr;
        std::fclose(file);
    }
    return 0;
}

int QuillonPlayback::ApplyOsd(uint16_t mask) {
    char text[129];
    SettleScan(false);
    std::snprintf(text, sizeof text, "%s %s", texts_.host, texts_.name);
    text[kEngineTextMax] = '\0';
    port_->SendText(player_index_, kCmdTextA, text);
    port_->SendCommand(player_index_, kCmdDisplay, mask);
    return 0;
}

int QuillonPlayback::ApplyOsdText(const std::string& text) {
    port_->SendText(player_index_, kCmdTextB, text.substr(0, kEngineTextMax).c_str());
    return 0;
}

int QuillonPlayback::ApplyMute(bool mute) {
    port_->SendCommand(player_index_, kCmdVolume, mute ? -10000 : 0);
    return 0;
}

int QuillonPlayback::ApplyVolume(int32_t volume) {
    port_->SendCommand(player_index_, kCmdVolume, volume);
    return 0;
}

int QuillonPlayback::ApplySpeed(int16_t index) {
    static const int kSpeeds[] = {1, 2, 4, -2, -4};
    if (index < 0 || index > 4) return -1;
    port_->SendCommand(player_index_, kCmdSpeed, kSpeeds[index]);
    return 0;
}

int QuillonPlayback::PausePlayer() {
    port_->SendCommand(player_index_, kCmdPause, 0);
    return 0;
}

int QuillonPlayback::StopPlayer() {
    port_->SendCommand(player_index_, kCmdStop, 0);
    return 0;
}

int QuillonPlayback::StepPlayer() {
    port_->SendCommand(player_index_, kCmdStep, 0);
    return 0;
}

int QuillonPlayback::ResumePlayer() {
    port_->SendCommand(player_index_, kCmdRun, LengthArgument(total_length_));
    return 0;
}

uint32_t QuillonPlayback::QueryPlayTime() { return uint32_t(port_->SendCommand(player_index_, kCmdTime, 0)); }

std::string QuillonPlayback::FormatPlayTime() {
    InfoDate date{};
    InfoTime clock{};
    port_->LongToTime(QueryPlayTime(), &date, &clock);
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", date.year, date.month, date.day, clock.hour,
                  clock.minute, clock.second);
    return text;
}

int QuillonPlayback::SeekToTimeText(const std::string& text) {
    if (text.size() != 14) return -1;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
    }
    auto number = [&](size_t at, size_t n) { return std::stoi(text.substr(at, n)); };
    InfoDate date{uint16_t(number(0, 4)), uint8_t(number(4, 2)), uint8_t(number(6, 2))};
    InfoTime clock{uint8_t(number(8, 2)), uint8_t(number(10, 2)), uint8_t(number(12, 2))};
    port_->SeekToTime(player_index_, port_->TimeToLong(date, clock));
    return 0;
}

int QuillonPlayback::SeekToLongTime(uint32_t time) {
    port_->SeekToTime(player_index_, time);
    return 0;
}

int QuillonPlayback::JumpToPosition(int64_t position) {
    port_->SendCommand(player_index_, kCmdJump, LengthArgument(position < 0 ? 0 : uint64_t(position)));
    return 0;
}

int QuillonPlayback::TakeSnapshot(const std::string& path_in, bool untrusted) {
    const std::string path = path_in.substr(0, kMaxPath);
    std::string target;
    bool existed = false;
    if (untrusted) {
        if (IsFolder(path)) {
            InfoDate date{};
            InfoTime clock{};
            port_->LocalClock(&date, &clock);
            char name[64];
            std::snprintf(name, sizeof name, "%c%d%02d%02d-%02d%02d%02d.bmp", kFolderSeparator, date.year,
                          date.month, date.day, clock.hour, clock.minute, clock.second);
            target = path + name;
        } else if (EndsWithNoCase(path, ".bmp")) {
            target = path;
        } else {
            return -1;
        }
        const intptr_t file = port_->CreateOutputFile(target, PlaybackPort::Output::kNewOnly);
        if (file == kNoFile) return -1;
        const int taken = port_->SendCommand(player_index_, kCmdSnapshot, file);
        if (taken < 0) {
            port_->DropOutputFile(file);
            return -1;
        }
        return port_->CloseOutputFile(file) ? 0 : -1;
    }
    existed = PathExists(path);
    if (std::FILE* probe = std::fopen(path.c_str(), "a+b")) {
        std::fclose(probe);
        target = path;
    } else if (PathExists(path)) {
        InfoDate date{};
        InfoTime clock{};
        port_->LocalClock(&date, &clock);
        char name[64];
        std::snprintf(name, sizeof name, "%c%d%02d%02d-%02d%02d%02d.bmp", kFolderSeparator, date.year, date.month,
                      date.day, clock.hour, clock.minute, clock.second);
        target = path + name;
        existed = PathExists(target);
    } else {
        target = path;
    }
    const intptr_t file = port_->CreateOutputFile(target, PlaybackPort::Output::kReplace);
    if (file == kNoFile) {
        if (!existed) std::remove(target.c_str());
        return -1;
    }
    const int taken = port_->SendCommand(player_index_, kCmdSnapshot, file);
    // No picture came, or the disk did not take it whole: an empty or cut
    // file would pass for a snapshot, but a file that was there before is the
    // caller's, not ours to remove.
    bool kept = false;
    if (taken < 0)
        port_->DropOutputFile(file);
    else
        kept = port_->CloseOutputFile(file);
    if (!kept) {
        if (!existed) std::remove(target.c_str());
        return -1;
    }
    return 0;
}

int QuillonPlayback::StartClipRecord(const std::string& folder, const STREAM_FILE_INFO& info) {
    InfoDate date{};
    InfoTime clock{};
    port_->LongToTime(QueryPlayTime(), &date, &clock);
    const std::string path = folder + FormatClipName(date, clock, info);
    const intptr_t file = port_->CreateOutputFile(path, PlaybackPort::Output::kReplace);
    if (file == kNoFile) return -1;
    if (clip_file_ != kNoFile) port_->CloseOutputFile(clip_file_);
    clip_file_ = file;
    char host[kTextSize];
    char name[kTextSize];
    SettleScan(false);
    CutText(host, texts_.host);
    CutText(name, texts_.name);
    if (port_->StartRecord(player_index_, host, name, file) < 0) return 0;
    // The engine writes the clip's head at once: a folder without room for
    // it takes no clip, and an empty file must not pass for one.
    const int64_t written = port_->OutputFileSize(file);
    if (written >= 0 && uint64_t(written) < kClipHeadBytes) {
        port_->SendCommand(player_index_, kCmdRecordStop, 0);
        port_->DropOutputFile(file);
        clip_file_ = kNoFile;
        return -1;
    }
    return 0;
}

int QuillonPlayback::FinishClipRecord() {
    port_->SendCommand(player_index_, kCmdRecordStop, 0);
    if (clip_file_ != kNoFile) {
        port_->CloseOutputFile(clip_file_);
        clip_file_ = kNoFile;
    }
    return 0;
}

int QuillonPlayback::ApplyFullScreen(bool on) {
    port_->FullScreen(1, on ? 1 : 0);
    return 0;
}

int QuillonPlayback::ResizeVideo() { return port_->ResizeVideo(player_index_); }

// One scan each way, as far as the window thread scans: a long file whose
// frames lie deeper in answers as one without them.
QuillonPlayback::TimeSpan QuillonPlayback::ScanTimeSpan(const std::string& path) {
    SettleScan(true);
    TimeSpan span;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return span;
    span.opened = true;
    const int64_t size = SizeOfOpenFile(file);
    if (size > 0) {
        const uint64_t bound = kWindowThreadScanBytes;
        span.first = ScanFirstTime(file, uint64_t(size), &texts_, bound);
        span.last = ScanLastTime(file, uint64_t(size), bound);
        // A long file whose frames all lie near one end: the scan of that end
        // holds the frames found, and the other end's scan found none.
        if (uint64_t(size) > bound && span.first.found && !span.last.found)
            span.last = ScanLastTime(file, bound, bound);
        if (uint64_t(size) > bound && !span.first.found && span.last.found)
            span.first = ScanFirstTimeFrom(file, uint64_t(size), uint64_t(size) - bound);
    }
    std::fclose(file);
    return span;
}

namespace {
// From the first to the last frame found; 0, as for a file without times,
// when the scans found no such span (a later time first, or more than a
// length holds): a length is never negative.
int32_t LengthOf(const ScanResult& first, const ScanResult& last) {
    if (!first.found || !last.found || last.time < first.time) return 0;
    const uint32_t length = last.time - first.time;
    return length > uint32_t(INT32_MAX) ? 0 : int32_t(length);
}
}  // namespace

int32_t QuillonPlayback::ComputeTimeLength(const std::string& path) {
    const TimeSpan span = ScanTimeSpan(path);
    return LengthOf(span.first, span.last);
}

int QuillonPlayback::ReadFileTimeRange(const std::string& path, STREAM_FILE_INFO* info) {
    const TimeSpan span = ScanTimeSpan(path);
    if (!span.opened) return 0;
    const ScanResult& first = span.first;
    const int32_t length = LengthOf(span.first, span.last);
    if (length == 0) return 1;
    const uint32_t start = first.found ? first.time : 0;
    port_->LongToTime(start, &info->start_date, &info->start_time);
    port_->LongToTime(start + uint32_t(length), &info->end_date, &info->end_time);
    return 1;
}

int64_t QuillonPlayback::StreamPosition() {
    if (g_stream.file == nullptr) return 0;
    return TellFile(g_stream.file);
}

int StreamReadCallback(char* buffer, int length) {
    std::FILE* file = g_stream.file;
    if (file == nullptr || buffer == nullptr || length <= 0) return 0;
    const size_t got = std::fread(buffer, 1, size_t(length), file);
    if (got == 0) {
        if (!g_stream.end_posted.exchange(true) && g_stream.port != nullptr) g_stream.port->PostEndOfData();
        return 0;
    }
    return int(got);
}

int StreamSeekCallback(unsigned long position, unsigned long high) {
    std::FILE* file = g_stream.file;
    if (file == nullptr) return 0;
    const uint64_t at = uint64_t(position) | uint64_t(high) << 32;
    if (at > uint64_t(INT64_MAX)) return -1;
    return SeekFile(file, int64_t(at), SEEK_SET);
}

int64_t StreamFileSize(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return -1;
    const int64_t size = SizeOfOpenFile(file);
    std::fclose(file);
    return size;
}

bool IsStreamFile(const std::string& path) {
    // The whole path: a check of part of it would vouch for another file.
    if (!EndsWithNoCase(path, ".mp4")) return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    uint8_t window[kWindow];
    const size_t got = std::fread(window, 1, sizeof window, file);
    std::fclose(file);
    return FindSyncMarker(window, got) >= 0;
}


}  // namespace quillon
