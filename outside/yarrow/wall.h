// The video wall: up to nine child windows inside the client's panel, laid
// out by split mode, with a focused window and one window that may cover the
// screen. Lives on the thread that owns the panel.
#pragma once

#include <windows.h>

#include <atomic>

#include "outside/portable/walllayout.h"

namespace yarrow {

class Wall {
public:
    // Creates `size` (1, 4 or 9) windows in the panel and shows all of them.
    bool Start(HINSTANCE instance, HWND panel, int size);
    void Stop();
    bool Started() const { return size_ > 0; }
    int Size() const { return size_; }
    HWND Panel() const { return panel_; }
    // The video window of index 0..size-1, or null.
    HWND Window(int index) const;

    bool SetSplitMode(int window, int mode);
    int Focus() const { return focus_; }
    void SetFocusWindow(int window);
    bool FullScreen(int window, bool on);

    // Who paints the windows; without a painter every window looks idle.
    using Painter = void (*)(HWND hwnd, int index, HDC dc, const RECT& client);
    void SetPainter(Painter painter) { painter_ = painter; }
    // The look of a window without a picture: black with its number.
    void PaintIdle(HDC dc, const RECT& r, int index) const;
    // The window's frame, green while it has the focus. Safe from any thread.
    void DrawDecoration(HDC dc, const RECT& r, int index) const;
    // A player has a new picture for window `index` (any thread). The window
    // thread paints every window marked so in one pass, woken by one message
    // for all the pictures that come before it runs, so no window waits its
    // turn behind the others' paints.
    void MarkFresh(int index);

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    void ApplyLayout();
    void LeaveFullScreen();
    void Paint(HWND hwnd, int index);
    void PaintFresh();
    void PassToPanel(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

    HINSTANCE instance_ = nullptr;
    HWND panel_ = nullptr;
    HWND windows_[wall::kMaxWindows] = {};
    int size_ = 0;
    int mode_ = 0;
    int single_ = 0;
    std::atomic<int> focus_{0};  // read by the players' threads when they draw
    int fullScreen_ = -1;
    Painter painter_ = nullptr;
    std::atomic<unsigned> fresh_{0};
    std::atomic<HWND> wake_{nullptr};  // receives the message that paints the marked windows
};

Wall& TheWall();

}  // namespace yarrow
