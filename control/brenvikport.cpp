/*
 * Hands a player's requests to the engine's functions, turning the caller's plain types into the
 * structures, handles and pointer arguments those take. EngineWindowCreated and
 * EngineWindowDestroyed bracket the engine's use. Output files live in outputs_, which owns each
 * WholeFile under its handle's integer value: CreateOutputFile adds an entry, and either
 * CloseOutputFile keeps the file or DropOutputFile lets it go without Keep.
 */
#include "control/brenvikport.h"

#include <cstring>

#include "media/brenvik/brenvik.h"

namespace quillon {
namespace {
int g_engine_windows = 0;  // the user-interface thread's count
}

// The first window starts the engine and the last one to go cleans it up: two windows count 1, 2,
// 1, 0 with one startup and one cleanup. The count has no lock, so both functions belong on the
// same thread.
void EngineWindowCreated() {
    if (g_engine_windows++ == 0) BrenvikerStartup();
}

// A call at count 0 does nothing, so the count cannot turn negative and spoil the next startup.
void EngineWindowDestroyed() {
    if (g_engine_windows > 0 && --g_engine_windows == 0) BrenvikerCleanup();
}

int BrenvikPort::OpenPlayer(const StreamCallbacks& callbacks, int frame_rate, int standard, int resolution) {
    DATA_CALLBACK source;
    source.read = callbacks.read;
    source.seek = callbacks.seek;
    return FileOpenPlayer(&source, window_, window_, frame_rate, standard, resolution);
}

void BrenvikPort::ClosePlayer(int index) { FileClosePlayer(index); }

int BrenvikPort::SendCommand(int index, int code, intptr_t argument) {
    return BrenvikerSendCommand(index, code, INT_PTR(argument));
}

int BrenvikPort::SendText(int index, int code, const char* text) {
    return BrenvikerSendCommand(index, code, reinterpret_cast<INT_PTR>(text));
}

int BrenvikPort::StartRecord(int index, const char (&host)[kTextSize], const char (&name)[kTextSize],
                             intptr_t file) {
    RECORD_PARAM param;
    std::memcpy(param.host, host, sizeof param.host);
    std::memcpy(param.name, name, sizeof param.name);
    param.file = reinterpret_cast<HANDLE>(file);
    return BrenvikerSendCommand(index, BRENVIK_CMD_RECORD, reinterpret_cast<INT_PTR>(&param));
}

int BrenvikPort::ResizeVideo(int index) {
    RECT rect{};
    GetClientRect(window_, &rect);
    return BrenvikerResizeWindow(index, &rect);
}

int BrenvikPort::FullScreen(int index, int on) { return BrenvikerFullScreen(index, on); }

int BrenvikPort::SeekToTime(int index, uint32_t time) { return BrenvikerSeekToTime(index, time); }

void BrenvikPort::LongToTime(uint32_t time, InfoDate* date, InfoTime* clock) {
    BRENVIK_LOCAL_DATE d{};
    BRENVIK_LOCAL_TIME t{};
    LocalLongToTime(time, &d, &t);
    *date = {d.year, d.month, d.day};
    *clock = {t.hour, t.minute, t.second};
}

uint32_t BrenvikPort::TimeToLong(const InfoDate& date, const InfoTime& clock) {
    const BRENVIK_LOCAL_DATE d{date.year, date.month, date.day};
    const BRENVIK_LOCAL_TIME t{clock.hour, clock.minute, clock.second};
    return uint32_t(LocalTimeToLong(&d, &t));
}

// Posted rather than sent, so the caller does not wait for the window to handle it.
void BrenvikPort::PostEndOfData() { PostMessageW(window_, kMsgEndOfData, 0, 0); }

intptr_t BrenvikPort::CreateOutputFile(const std::string& path, Output mode) {
    const bool new_only = mode == Output::kNewOnly;
    // This also refuses a path that names a folder, since a folder has attributes too.
    if (new_only && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return kNoFile;
    auto whole = std::make_unique<base::WholeFile>();
    if (!whole->Create(path, new_only)) return kNoFile;
    // Taken before the move below, which leaves whole empty.
    const intptr_t file = reinterpret_cast<intptr_t>(whole->file().handle());
    outputs_[file] = std::move(whole);
    return file;
}

bool BrenvikPort::CloseOutputFile(intptr_t file) {
    const auto at = outputs_.find(file);
    if (at == outputs_.end()) return false;
    // Keep comes before erase, which destroys the WholeFile. The entry goes even when Keep fails,
    // so a second close of the same file returns false.
    const bool kept = at->second->Keep();
    outputs_.erase(at);
    return kept;
}

void BrenvikPort::DropOutputFile(intptr_t file) { outputs_.erase(file); }

int64_t BrenvikPort::OutputFileSize(intptr_t file) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(reinterpret_cast<HANDLE>(file), &size)) return -1;
    return size.QuadPart;
}

void BrenvikPort::LocalClock(InfoDate* date, InfoTime* clock) {
    SYSTEMTIME now;
    // One reading serves both parts: two could fall on either side of midnight and pair the old
    // date with the new time.
    GetLocalTime(&now);
    *date = {now.wYear, uint8_t(now.wMonth), uint8_t(now.wDay)};
    *clock = {uint8_t(now.wHour), uint8_t(now.wMinute), uint8_t(now.wSecond)};
}

}  // namespace quillon
