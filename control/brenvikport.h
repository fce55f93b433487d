// The playback core's engine and platform over Brenvik's exports and one
// control window; and the engine's process-wide start and clean-up, which
// follow the first and the last control window of the process.
#pragma once
#include <windows.h>

#include <map>
#include <memory>

#include "base/outfile.h"
#include "control/core/playback.h"

namespace quillon {

class BrenvikPort : public PlaybackPort {
public:
    void set_window(HWND window) { window_ = window; }
    HWND window() const { return window_; }

    int OpenPlayer(const StreamCallbacks& callbacks, int frame_rate, int standard, int resolution) override;
    void ClosePlayer(int index) override;
    int SendCommand(int index, int code, intptr_t argument) override;
    int SendText(int index, int code, const char* text) override;
    int StartRecord(int index, const char (&host)[kTextSize], const char (&name)[kTextSize], intptr_t file) override;
    int ResizeVideo(int index) override;
    int FullScreen(int index, int on) override;
    int SeekToTime(int index, uint32_t time) override;
    void LongToTime(uint32_t time, InfoDate* date, InfoTime* clock) override;
    uint32_t TimeToLong(const InfoDate& date, const InfoTime& clock) override;
    void PostEndOfData() override;
    intptr_t CreateOutputFile(const std::string& path, Output mode) override;
    bool CloseOutputFile(intptr_t file) override;
    void DropOutputFile(intptr_t file) override;
    int64_t OutputFileSize(intptr_t file) override;
    void LocalClock(InfoDate* date, InfoTime* clock) override;

private:
    HWND window_ = nullptr;
    // The files being written, under a name of their own until closed, by
    // the handle the engine writes to.
    std::map<intptr_t, std::unique_ptr<base::WholeFile>> outputs_;
};

// Counted by control windows: the first starts the engine, the last cleans it up.
void EngineWindowCreated();
void EngineWindowDestroyed();

}  // namespace quillon
