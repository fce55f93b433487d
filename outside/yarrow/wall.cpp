/*
 * Keeps the video windows inside the panel, lays them out by split mode, lets one at a time cover
 * a screen, and paints them. Window messages reach WindowProc, which finds the window's index and
 * calls the wall's methods. New pictures take another path: MarkFresh sets a bit from any thread
 * and posts a message to the first window, and PaintFresh then draws the marked windows on the
 * window thread. size_ doubles as the started flag and as the bound for window indexes.
 */
#include "outside/yarrow/wall.h"

#include "outside/yarrow/players.h"
#include "outside/yarrow/yarrow.h"

#include <windowsx.h>

#include <string>

namespace yarrow {
namespace {

constexpr wchar_t kWindowClass[] = L"YarrowVideoWindow";
constexpr COLORREF kFocusColour = RGB(0, 200, 0);
constexpr COLORREF kFrameColour = RGB(64, 64, 64);
constexpr COLORREF kNumberColour = RGB(96, 96, 96);
// Posted to the first wall window: paint the windows marked fresh.
constexpr UINT kPaintFreshMessage = YARROW_WM_QUERY + 1;

// Draws nested one-pixel rectangles, each a pixel further in, and stops early once a small window
// has no room left. At thickness 2 a window 100 wide gets lines at columns 0 and 99, then 1 and
// 98.
void DrawFrame(HDC dc, RECT r, int thickness, HBRUSH brush) {
    for (int i = 0; i < thickness && r.right - r.left > 0 && r.bottom - r.top > 0; ++i) {
        FrameRect(dc, &r, brush);
        InflateRect(&r, -1, -1);
    }
}

// Made once: a frame is drawn with every picture.
HBRUSH FocusBrush() {
    static const HBRUSH brush = CreateSolidBrush(kFocusColour);
    return brush;
}

HBRUSH FrameBrush() {
    static const HBRUSH brush = CreateSolidBrush(kFrameColour);
    return brush;
}

}  // namespace

Wall& TheWall() {
    static Wall wall;
    return wall;
}

bool Wall::Start(HINSTANCE instance, HWND panel, int size) {
    if (Started() || size < 1 || size > wall::kMaxWindows) return false;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // Without CS_DBLCLKS no double-click messages would arrive. The redraw styles repaint the
    // whole window on a size change, so no old frame line is left inside it.
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kWindowClass;
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;

    instance_ = instance;
    panel_ = panel;
    size_ = size;
    focus_ = 0;
    single_ = 0;
    fullScreen_ = -1;
    mode_ = wall::FullModeForSize(size);
    for (int i = 0; i < size; ++i) {
        // Created hidden and without a size; ApplyLayout places and shows the windows once all of
        // them exist.
        windows_[i] = CreateWindowExW(0, kWindowClass, L"", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0,
                                      panel, nullptr, instance, nullptr);
        if (!windows_[i]) {
            Stop();
            return false;
        }
        // Messages sent during creation come before windows_[i] is set, so WindowProc does not
        // take them as ours and leaves them to the default handling.
        SetWindowLongPtrW(windows_[i], GWLP_USERDATA, i);
    }
    // A bit left from an earlier run would make MarkFresh believe a wake is pending, and it would
    // post none. wake_ is set after this.
    fresh_ = 0;
    wake_ = windows_[0];
    ApplyLayout();
    return true;
}

void Wall::Stop() {
    // Cleared first so that later marks post nothing to a window being destroyed. The class goes
    // last, because it cannot be unregistered while a window of it exists.
    wake_ = nullptr;
    for (HWND& w : windows_) {
        if (w && IsWindow(w)) DestroyWindow(w);
        w = nullptr;
    }
    if (instance_) UnregisterClassW(kWindowClass, instance_);
    instance_ = nullptr;
    panel_ = nullptr;
    size_ = 0;
    fullScreen_ = -1;
}

HWND Wall::Window(int index) const { return index >= 0 && index < size_ ? windows_[index] : nullptr; }

bool Wall::SetSplitMode(int window, int mode) {
    if (!Started()) return false;
    wall::Rect rects[wall::kMaxWindows];
    bool visible[wall::kMaxWindows];
    // Run on an empty area only to test the mode and window; a refusal leaves the current layout
    // untouched.
    if (!wall::ComputeLayout(mode, window, size_, 0, 0, rects, visible)) return false;
    mode_ = mode;
    if (mode == wall::kSplit1) {
        single_ = window;
        SetFocusWindow(window);
    }
    ApplyLayout();
    return true;
}

void Wall::SetFocusWindow(int window) {
    if (window < 0 || window >= size_ || window == focus_) return;
    HWND old = windows_[focus_];
    focus_ = window;
    // Both windows repaint because their frames change colour and thickness.
    if (old) InvalidateRect(old, nullptr, FALSE);
    if (windows_[window]) InvalidateRect(windows_[window], nullptr, FALSE);
}

void Wall::ApplyLayout() {
    RECT client{0, 0, 0, 0};
    GetClientRect(panel_, &client);
    wall::Rect rects[wall::kMaxWindows];
    bool visible[wall::kMaxWindows];
    if (!wall::ComputeLayout(mode_, single_, size_, client.right, client.bottom, rects, visible)) return;
    for (int i = 0; i < size_; ++i) {
        // The window covering the screen keeps its place there while the rest are laid out.
        if (!windows_[i] || i == fullScreen_) continue;
        if (visible[i])
            SetWindowPos(windows_[i], nullptr, rects[i].left, rects[i].top, rects[i].Width(), rects[i].Height(),
                         SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        else
            ShowWindow(windows_[i], SW_HIDE);
    }
}

bool Wall::FullScreen(int window, bool on) {
    if (!Started() || window < 0 || window >= size_ || !windows_[window]) return false;
    if (!on) {
        LeaveFullScreen();
        return true;
    }
    if (fullScreen_ == window) return true;
    // Only one window covers a screen at a time, so any other goes back into the panel first.
    LeaveFullScreen();

    HWND h = windows_[window];
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    // Asked before the window is changed, so a failure here leaves it a normal child of the panel.
    if (!GetMonitorInfoW(MonitorFromWindow(panel_, MONITOR_DEFAULTTONEAREST), &mi)) return false;
    // A child turned into an owned popup: it stays above the client's window
    // and goes with it, and comes back into the panel unchanged.
    SetParent(h, nullptr);
    // SetParent does not touch WS_CHILD or WS_POPUP, so they are swapped by hand. The order
    // matters: on a window that is no longer a child, GWLP_HWNDPARENT sets the owner.
    LONG_PTR style = GetWindowLongPtrW(h, GWL_STYLE);
    SetWindowLongPtrW(h, GWL_STYLE, (style & ~LONG_PTR(WS_CHILD)) | WS_POPUP);
    SetWindowLongPtrW(h, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(GetAncestor(panel_, GA_ROOT)));
    const RECT& r = mi.rcMonitor;
    SetWindowPos(h, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_SHOWWINDOW | SWP_FRAMECHANGED);
    fullScreen_ = window;
    InvalidateRect(h, nullptr, FALSE);
    return true;
}

void Wall::LeaveFullScreen() {
    if (fullScreen_ < 0) return;
    HWND h = windows_[fullScreen_];
    // Reset before ApplyLayout runs, which would otherwise skip this window.
    fullScreen_ = -1;
    if (!h) return;
    // Hidden while it changes from popup to child; ApplyLayout shows it again only if the current
    // split mode includes it. WS_CHILD has to be back before SetParent puts it into the panel.
    ShowWindow(h, SW_HIDE);
    LONG_PTR style = GetWindowLongPtrW(h, GWL_STYLE);
    SetWindowLongPtrW(h, GWL_STYLE, (style & ~LONG_PTR(WS_POPUP)) | WS_CHILD);
    SetParent(h, panel_);
    SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    ApplyLayout();
}

void Wall::PaintIdle(HDC dc, const RECT& r, int index) const {
    RECT box = r;
    FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    std::wstring number = std::to_wstring(index + 1);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kNumberColour);
    DrawTextW(dc, number.c_str(), int(number.size()), &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void Wall::DrawDecoration(HDC dc, const RECT& r, int index) const {
    if (index == focus_)
        DrawFrame(dc, r, 2, FocusBrush());
    else
        DrawFrame(dc, r, 1, FrameBrush());
}

void Wall::Paint(HWND hwnd, int index) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    if (painter_) {
        // A painter is responsible for the whole client area, frame included: DrawDecoration is
        // added only to the idle look, after the black fill that would cover it.
        painter_(hwnd, index, dc, r);
    } else {
        PaintIdle(dc, r, index);
        DrawDecoration(dc, r, index);
    }
    EndPaint(hwnd, &ps);
}

// Straight into each window's own device context, outside WM_PAINT: a
// picture costs no invalidation, update region or paint message.
void Wall::PaintFresh() {
    // Takes all marks at once and zeroes them before painting, so a picture arriving meanwhile
    // posts a new wake instead of being lost. A value of 5 means windows 0 and 2.
    unsigned fresh = fresh_.exchange(0);
    for (int k = 0; fresh && k < size_; ++k) {
        if (!(fresh & (1u << k))) continue;
        fresh &= ~(1u << k);
        HWND w = windows_[k];
        if (!w || !painter_ || !IsWindowVisible(w)) continue;
        HDC dc = GetDC(w);
        if (!dc) continue;
        // Nothing of it on the screen (its window minimised): the paint that
        // shows it again draws the newest picture.
        RECT r;
        // Only the result counts here; r is then overwritten with the full client area for the
        // painter.
        if (GetClipBox(dc, &r) != NULLREGION) {
            GetClientRect(w, &r);
            painter_(w, k, dc, r);
        }
        ReleaseDC(w, dc);
    }
}

void Wall::MarkFresh(int index) {
    if (index < 0 || index >= wall::kMaxWindows) return;
    if (fresh_.fetch_or(1u << index) != 0) return;  // a wake is already on its way
    HWND wake = wake_;
    // If no message could be sent the marks are dropped; left set, they would keep every later
    // call from posting.
    if (!wake || !PostMessageW(wake, kPaintFreshMessage, 0, 0)) fresh_ = 0;
}

// The client handles presses and double clicks on its panel; the video
// windows cover the panel, so they hand those messages on in the panel's
// coordinates, after the focus has moved to the window clicked.
void Wall::PassToPanel(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (!panel_ || !IsWindow(panel_)) return;
    // The coordinates are read as signed. A click at (10, 5) in a window placed at (320, 240)
    // reaches the panel as (330, 245).
    POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    MapWindowPoints(hwnd, panel_, &pt, 1);
    SendMessageW(panel_, msg, wp, MAKELPARAM(pt.x, pt.y));
}

LRESULT CALLBACK Wall::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Wall& wall = TheWall();
    int index = int(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // The stored index is 0 until Start sets it, so the handle is compared as well before the
    // index is trusted.
    bool ours = index >= 0 && index < wall.size_ && wall.windows_[index] == hwnd;
    switch (msg) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDBLCLK:
            if (ours) {
                wall.SetFocusWindow(index);
                wall.PassToPanel(hwnd, msg, wp, lp);
            }
            return 0;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            if (ours) wall.PassToPanel(hwnd, msg, wp, lp);
            return 0;
        case WM_ERASEBKGND:
            // Claims the erase as done: painting fills the window itself, and a background erased
            // first would flicker.
            return 1;
        case WM_PAINT:
            if (ours) {
                wall.Paint(hwnd, index);
                return 0;
            }
            break;
        case kPaintFreshMessage:
            if (ours) wall.PaintFresh();
            return 0;
        case WM_NCDESTROY:
            // Clears the entry when a window dies by any route, such as with its panel, so that
            // other methods skip it.
            if (ours) wall.windows_[index] = nullptr;
            break;
        case YARROW_WM_QUERY:
            // Lets through only the queries from 140 to 147, whose argument is at most an index.
            // Commands taking an address must stay out, since a sender in another process has its
            // own address space.
            if (!ours || wp < kCmdPlayTime || wp > kCmdChannelTextAt) return -1;
            return SendPlayerCommand(index, int(wp), INT_PTR(lp));
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace yarrow
