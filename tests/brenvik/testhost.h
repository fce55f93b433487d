// What a host program does around the engine, for the PE tests: a window
// that collects WM_PLAY_END, a DATA_CALLBACK over bytes in memory, message
// pumping and reading pixels back.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "media/brenvik/brenvik.h"
#include "tests/support/wait.h"

namespace brenviktest {

// The host's stream for one slot. The callbacks flag any call made after the
// host marked the player closed.
struct HostData {
    // Read from file when it is open, else from bytes.
    HANDLE file = INVALID_HANDLE_VALUE;
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> seek_log;
    std::atomic<size_t> pos{0};
    std::atomic<int> reads{0};
    std::atomic<int> seeks{0};
    std::atomic<bool> closed{false};
    std::atomic<int> calls_after_close{0};
    DWORD owner_thread = 0;
    void Reset(std::vector<uint8_t> data) {
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
        seek_log.clear();
        bytes = std::move(data);
        pos = 0;
        reads = 0;
        seeks = 0;
        closed = false;
        calls_after_close = 0;
    }
};

extern HostData g_host[2];
// Reads a whole file; empty when it cannot be read.
std::vector<uint8_t> ReadWholeFile(const wchar_t* path);
// g_host[slot] reading the file itself (bytes keeps a copy for the checks).
bool UseFile(int slot, const wchar_t* path);
// DATA_CALLBACK over g_host[slot].
DATA_CALLBACK CallbacksFor(int slot);

struct PlayEnd {
    WPARAM wparam;
    LPARAM lparam;
    DWORD posted;  // the message's own time: when the player posted it
};

class HostWindow {
public:
    HostWindow(int width, int height);
    ~HostWindow();
    HWND hwnd() const { return hwnd_; }
    std::vector<PlayEnd> ends;

private:
    static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp);
    HWND hwnd_;
};

// One host window for a whole test program (without a window manager,
// destroying a shown top-level window stalls for seconds); its list of
// WM_PLAY_END messages starts empty on every call.
HostWindow& SharedHost(int width, int height);

// Pumps messages for ms exactly, or until done() holds.
template <class F>
bool PumpFor(DWORD ms, F done) {
    DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (done()) return true;
        if (GetTickCount() - start >= ms) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}
// Pumps messages until done() holds, for up to ms stretched as every wait
// for a state is (tests/support/wait.h).
template <class F>
bool PumpUntil(DWORD ms, F done) {
    return PumpFor(DWORD(testsupport::Stretched(int(ms))), done);
}
inline void Pump(DWORD ms) {
    PumpFor(ms, [] { return false; });
}

// The window's client pixels as 0x00RRGGBB, top row first.
std::vector<uint32_t> CaptureWindow(HWND w, int width, int height);

// Channel-wise distance of two 0x00RRGGBB colours.
int ColourDistance(uint32_t a, uint32_t b);

// The eight bars of the stream tool's test picture, left to right.
extern const uint32_t kBars[8];

}  // namespace brenviktest
