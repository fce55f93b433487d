// The wall side of Yarrow.dll inside a test form with a panel, as the client
// places it; clicks arrive as mouse messages.
#include <gtest/gtest.h>

#include <windowsx.h>

#include <vector>

#include "outside/yarrow/yarrow.h"

namespace {

// The panel's 720 by 576 divides evenly by two and by three: nine windows get cells of 240 by 192,
// four get 360 by 288. The literal rectangles and cell offsets in the tests below rest on these
// sizes, so change them together.
constexpr int kFormX = 20, kFormY = 20, kPanelX = 40, kPanelY = 30, kPanelW = 720, kPanelH = 576;

struct PanelMessage {
    UINT msg;
    int x, y;
    int focus;  // the engine's focus when the panel got the message
};
// PanelProc appends here while Pump dispatches. SetUp empties the list for each test, so an index
// counts the button messages since that test began.
std::vector<PanelMessage> g_panelMessages;

LRESULT CALLBACK PanelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN: case WM_MBUTTONUP:
            // The macros read signed 16-bit values, which matters for a point left of or above the
            // panel, as in the full-screen test. The focus is asked for here, inside the handler,
            // because by the time the test looks it could not tell whether focus moved before or
            // after the message.
            g_panelMessages.push_back({msg, GET_X_LPARAM(lp), GET_Y_LPARAM(lp), YarrowerGetFocus(0)});
            return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// Handles what is in this thread's queue and returns as soon as it is empty, without waiting.
// Posted clicks and pending paints take effect only here, so tests pump before they check.
void Pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

RECT InPanel(HWND w, HWND panel) {
    RECT r;
    GetWindowRect(w, &r);
    // The rectangle is mapped as two points, its top left and bottom right corner, from screen to
    // panel coordinates.
    MapWindowPoints(HWND_DESKTOP, panel, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Show(const RECT& r) {
    return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + "}";
}

class YarrowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Window classes stay registered for the whole process, while the fixture is built anew
        // for each test, so only the first SetUp registers them.
        static bool registered = false;
        if (!registered) {
            WNDCLASSW wc{};
            wc.lpfnWndProc = DefWindowProcW;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
            wc.lpszClassName = L"KxTestForm";
            RegisterClassW(&wc);
            wc.lpfnWndProc = PanelProc;
            wc.style = CS_DBLCLKS;
            wc.lpszClassName = L"KxTestPanel";
            RegisterClassW(&wc);
            registered = true;
        }
        // A popup without a border or caption has its client area at its window origin. The
        // panel's screen position is therefore exactly kFormX + kPanelX, kFormY + kPanelY, that is
        // 60, 50.
        form_ = CreateWindowExW(0, L"KxTestForm", L"form", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, kFormX, kFormY,
                                800, 640, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        panel_ = CreateWindowExW(0, L"KxTestPanel", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, kPanelX, kPanelY,
                                 kPanelW, kPanelH, form_, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(panel_, nullptr);
        g_panelMessages.clear();
        Pump();
    }

    void TearDown() override {
        // The engine's state outlives the fixture: a wall left running would make the next test's
        // YarrowerStartup return 0. The wall goes first, while its panel still exists; destroying
        // the form then takes the panel along as its child.
        YarrowerCleanup();
        // TearDown also runs when an assertion in SetUp failed, so the form may be missing.
        if (form_) DestroyWindow(form_);
        Pump();
    }

    // Lists the panel's direct children from the top of the z-order down, which need not be index
    // order. A window that is full screen has another parent and drops out of the list.
    std::vector<HWND> Children() const {
        std::vector<HWND> out;
        for (HWND c = GetWindow(panel_, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
        return out;
    }

    // The nine windows in index order: in the nine-window layout window i sits
    // in row i / 3, column i % 3.
    void StartNine() {
        // Assertions in a helper leave only the helper, so callers wrap this in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_EQ(YarrowerStartup(panel_, 0, 0, 3), 3);
        Pump();
        std::vector<HWND> kids = Children();
        ASSERT_EQ(kids.size(), 9u);
        windows_.assign(9, nullptr);
        for (HWND k : kids) {
            RECT r = InPanel(k, panel_);
            // The cell gives the index. A window at left 480, top 192 is in row 192 / 192 = 1,
            // column 480 / 240 = 2, so it is window 1 * 3 + 2 = 5.
            int index = (r.top / (kPanelH / 3)) * 3 + r.left / (kPanelW / 3);
            ASSERT_TRUE(index >= 0 && index < 9) << Show(r);
            // Nine windows with no cell used twice also means that no cell stays empty, so every
            // entry of windows_ is set when the loop ends.
            ASSERT_EQ(windows_[index], nullptr) << "two windows in one cell";
            windows_[index] = k;
        }
    }

    // Posts a single message with x and y in the window's own client coordinates. The system does
    // no hit testing and makes no double click out of posted messages, so a test has to post each
    // step itself.
    void Click(HWND w, UINT msg, int x, int y) {
        PostMessageW(w, msg, msg == WM_RBUTTONDOWN ? MK_RBUTTON : MK_LBUTTON, MAKELPARAM(x, y));
        Pump();
    }

    HWND form_ = nullptr;
    HWND panel_ = nullptr;
    // Handles by engine index, as StartNine found them. They stay usable when a window later
    // moves, hides or leaves the panel.
    std::vector<HWND> windows_;
};

TEST_F(YarrowTest, StartupReportsTheWallSize) {
    struct Case { int largestMode, result; size_t windows; };
    // The result is the number of windows along one side of the wall: 3 for nine, 2 for four, 1
    // for one. Mode 2 shows six windows but still gets the wall of nine.
    const Case cases[] = {{3, 3, 9}, {2, 3, 9}, {1, 2, 4}, {0, 1, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(YarrowerStartup(panel_, 0, 0, c.largestMode), c.result) << c.largestMode;
        Pump();
        std::vector<HWND> kids = Children();
        EXPECT_EQ(kids.size(), c.windows) << c.largestMode;
        for (HWND k : kids) EXPECT_TRUE(IsWindowVisible(k)) << "all windows show at start";
        EXPECT_EQ(YarrowerGetFocus(0), 0);
        // Without this the next round's startup would be refused, since only one wall can run at a
        // time.
        YarrowerCleanup();
        EXPECT_TRUE(Children().empty());
    }
}

TEST_F(YarrowTest, StartupRefusals) {
    EXPECT_EQ(YarrowerStartup(nullptr, 0, 0, 3), 0);
    EXPECT_EQ(YarrowerStartup(reinterpret_cast<HWND>(static_cast<INT_PTR>(0x7ff0)), 0, 0, 3), 0);
    EXPECT_EQ(YarrowerStartup(panel_, 0, 0, 4), 0);
    EXPECT_EQ(YarrowerStartup(panel_, 0, 0, -1), 0);
    // A refused start leaves nothing behind: no child windows, and the calls below answer -1 as
    // they do before any start.
    EXPECT_TRUE(Children().empty());
    EXPECT_EQ(YarrowerGetFocus(0), -1) << "no wall yet";
    EXPECT_EQ(YarrowerSetSplitMode(0, 3), -1);
    EXPECT_EQ(YarrowerFullScreen(0, 1), -1);

    EXPECT_EQ(YarrowerStartup(panel_, 1, 0, 3), 3) << "NTSC";
    EXPECT_EQ(YarrowerStartup(panel_, 0, 0, 3), 0) << "already running";
    // The refused second start leaves the first wall as it was, neither doubled nor removed.
    EXPECT_EQ(Children().size(), 9u);
}

// The rectangle is in panel coordinates, with right and bottom just outside the window, as Windows
// counts them.
struct Placement { int window; RECT rect; };

TEST_F(YarrowTest, SplitModesPlaceTheWindows) {
    ASSERT_NO_FATAL_FAILURE(StartNine());
    struct Case { int window, mode; std::vector<Placement> shown; };
    // The cases run in order on one wall, so each also tests the change from the layout before it;
    // the last brings back all nine after one was shown alone. In mode 2 window 0 covers two by
    // two cells, 480 by 384, and the other five take one cell each. In mode 0 the window argument
    // picks the one shown.
    const Case cases[] = {
        {0, 2, {{0, {0, 0, 480, 384}}, {1, {480, 0, 720, 192}}, {2, {480, 192, 720, 384}},
                {3, {0, 384, 240, 576}}, {4, {240, 384, 480, 576}}, {5, {480, 384, 720, 576}}}},
        {0, 1, {{0, {0, 0, 360, 288}}, {1, {360, 0, 720, 288}}, {2, {0, 288, 360, 576}}, {3, {360, 288, 720, 576}}}},
        {5, 0, {{5, {0, 0, 720, 576}}}},
        {0, 3, {{0, {0, 0, 240, 192}}, {1, {240, 0, 480, 192}}, {2, {480, 0, 720, 192}},
                {3, {0, 192, 240, 384}}, {4, {240, 192, 480, 384}}, {5, {480, 192, 720, 384}},
                {6, {0, 384, 240, 576}}, {7, {240, 384, 480, 576}}, {8, {480, 384, 720, 576}}}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(YarrowerSetSplitMode(c.window, c.mode), 0) << c.mode;
        Pump();
        // Windows a case does not list must be hidden, so the check below covers the whole wall
        // and not just the listed ones.
        std::vector<bool> shown(9, false);
        for (const Placement& p : c.shown) {
            shown[p.window] = true;
            EXPECT_TRUE(IsWindowVisible(windows_[p.window])) << "mode " << c.mode << " window " << p.window;
            RECT r = InPanel(windows_[p.window], panel_);
            EXPECT_TRUE(SameRect(r, p.rect)) << "mode " << c.mode << " window " << p.window << ": " << Show(r);
        }
        for (int i = 0; i < 9; ++i) {
            if (!shown[i]) {
                EXPECT_FALSE(IsWindowVisible(windows_[i])) << "mode " << c.mode << " window " << i;
            }
        }
    }
}

TEST_F(YarrowTest, SplitModeRefusalsOnASmallWall) {
    // Largest mode 1 makes a wall of four, so 0 to 3 are the window numbers it accepts and modes 2
    // and 3 ask for too many windows.
    ASSERT_EQ(YarrowerStartup(panel_, 0, 0, 1), 2);
    EXPECT_EQ(YarrowerSetSplitMode(0, 2), -1) << "six windows on a wall of four";
    EXPECT_EQ(YarrowerSetSplitMode(0, 3), -1);
    EXPECT_EQ(YarrowerSetSplitMode(4, 0), -1) << "window beyond the wall";
    EXPECT_EQ(YarrowerSetSplitMode(-1, 0), -1);
    EXPECT_EQ(YarrowerSetSplitMode(0, 7), -1);
    EXPECT_EQ(YarrowerSetSplitMode(3, 0), 0);
    EXPECT_EQ(YarrowerGetFocus(0), 3) << "the window shown alone has the focus";
    EXPECT_EQ(YarrowerSetSplitMode(0, 1), 0);
    EXPECT_EQ(YarrowerGetFocus(0), 3) << "the other modes keep it";
}

TEST_F(YarrowTest, ClickFocusesTheWindowAndReachesThePanel) {
    ASSERT_NO_FATAL_FAILURE(StartNine());
    Click(windows_[4], WM_LBUTTONDOWN, 10, 12);
    EXPECT_EQ(YarrowerGetFocus(0), 4);
    Click(windows_[7], WM_RBUTTONDOWN, 3, 4);
    EXPECT_EQ(YarrowerGetFocus(0), 7);
    Click(windows_[7], WM_RBUTTONUP, 3, 4);

    ASSERT_EQ(g_panelMessages.size(), 3u);
    // Panel coordinates: the window's cell plus the point in the window; the
    // engine already names the clicked window when the panel hears of it.
    EXPECT_EQ(g_panelMessages[0].msg, UINT(WM_LBUTTONDOWN));
    EXPECT_EQ(g_panelMessages[0].x, 240 + 10);
    EXPECT_EQ(g_panelMessages[0].y, 192 + 12);
    EXPECT_EQ(g_panelMessages[0].focus, 4);
    EXPECT_EQ(g_panelMessages[1].msg, UINT(WM_RBUTTONDOWN));
    EXPECT_EQ(g_panelMessages[1].x, 240 + 3);
    EXPECT_EQ(g_panelMessages[1].y, 384 + 4);
    EXPECT_EQ(g_panelMessages[1].focus, 7);
    EXPECT_EQ(g_panelMessages[2].msg, UINT(WM_RBUTTONUP));
}

TEST_F(YarrowTest, DoubleClickReachesThePanel) {
    ASSERT_NO_FATAL_FAILURE(StartNine());
    const UINT sequence[] = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP};
    // The order a real double click arrives in: the second press comes as WM_LBUTTONDBLCLK in
    // place of another button down. Window 2 is in the top row, third column, so only x gets an
    // offset, 2 * 240 = 480.
    for (UINT m : sequence) Click(windows_[2], m, 50, 60);
    ASSERT_EQ(g_panelMessages.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(g_panelMessages[i].msg, sequence[i]) << i;
        EXPECT_EQ(g_panelMessages[i].x, 480 + 50) << i;
        EXPECT_EQ(g_panelMessages[i].y, 60) << i;
    }
    EXPECT_EQ(g_panelMessages[2].focus, 2);
}

TEST_F(YarrowTest, FocusedWindowCarriesAFrame) {
    ASSERT_NO_FATAL_FAILURE(StartNine());
    Click(windows_[4], WM_LBUTTONDOWN, 5, 5);
    // UpdateWindow paints at once whatever part of the window is invalid, so the pixels read below
    // show the new focus.
    for (HWND w : windows_) UpdateWindow(w);
    Pump();
    auto pixel = [](HWND w, int x, int y) {
        HDC dc = GetDC(w);
        COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(w, dc);
        return c;
    };
    COLORREF focused = pixel(windows_[4], 0, 0);
    COLORREF other = pixel(windows_[0], 0, 0);
    // The test does not fix the frame's colour; it only needs the focused window's corner to
    // differ from an unfocused one. Both values are kept to compare with after the focus moves.
    EXPECT_NE(focused, other);
    EXPECT_EQ(pixel(windows_[4], 1, 1), focused) << "two pixels wide";
    EXPECT_EQ(pixel(windows_[4], 20, 20), RGB(0, 0, 0)) << "black inside";
    EXPECT_EQ(pixel(windows_[0], 20, 20), RGB(0, 0, 0));

    Click(windows_[0], WM_LBUTTONDOWN, 5, 5);
    for (HWND w : windows_) UpdateWindow(w);
    EXPECT_EQ(pixel(windows_[0], 0, 0), focused) << "the frame moves with the focus";
    EXPECT_EQ(pixel(windows_[4], 0, 0), other);
}

TEST_F(YarrowTest, FullScreenAndBack) {
    ASSERT_NO_FATAL_FAILURE(StartNine());
    HWND w = windows_[4];
    ASSERT_EQ(YarrowerFullScreen(4, 1), 0);
    Pump();
    // GetAncestor with GA_PARENT gives the true parent; GetParent would give the owner for a popup
    // window.
    EXPECT_EQ(GetAncestor(w, GA_PARENT), GetDesktopWindow());
    EXPECT_TRUE(IsWindowVisible(w));
    RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_TRUE(SameRect(r, screen)) << Show(r);
    EXPECT_EQ(Children().size(), 8u);

    // Clicks on the full-screen window still reach the panel.
    Click(w, WM_RBUTTONDOWN, 10, 12);
    ASSERT_EQ(g_panelMessages.size(), 1u);
    // The panel gets the point in its own coordinates even from a window outside it. Screen point
    // 10, 12 lies left of and above the panel at 60, 50, so it arrives as -50, -38.
    EXPECT_EQ(g_panelMessages[0].x, 10 - (kFormX + kPanelX));
    EXPECT_EQ(g_panelMessages[0].y, 12 - (kFormY + kPanelY));
    EXPECT_EQ(g_panelMessages[0].focus, 4);

    // Another window takes the screen; the first goes back.
    ASSERT_EQ(YarrowerFullScreen(2, 1), 0);
    // No call to leave full screen came in between: taking the screen with window 2 is what sends
    // window 4 back.
    EXPECT_EQ(GetParent(w), panel_);
    EXPECT_EQ(GetAncestor(windows_[2], GA_PARENT), GetDesktopWindow());

    ASSERT_EQ(YarrowerFullScreen(2, 0), 0);
    Pump();
    EXPECT_EQ(Children().size(), 9u);
    EXPECT_EQ(GetParent(windows_[2]), panel_);
    EXPECT_TRUE(SameRect(InPanel(windows_[2], panel_), RECT{480, 0, 720, 192})) << Show(InPanel(windows_[2], panel_));
    EXPECT_TRUE(SameRect(InPanel(w, panel_), RECT{240, 192, 480, 384})) << Show(InPanel(w, panel_));
    EXPECT_TRUE(IsWindowVisible(windows_[2]));
    // SetParent alone does not change the window style, so the child style is checked apart from
    // the parent.
    EXPECT_EQ(GetWindowLongPtrW(windows_[2], GWL_STYLE) & WS_CHILD, LONG_PTR(WS_CHILD));

    EXPECT_EQ(YarrowerFullScreen(9, 1), -1);
    EXPECT_EQ(YarrowerFullScreen(-1, 0), -1);
    EXPECT_EQ(YarrowerFullScreen(3, 0), 0) << "leaving when nothing is full screen is harmless";
}

TEST_F(YarrowTest, CleanupDestroysTheWall) {
    ASSERT_NO_FATAL_FAILURE(StartNine());
    // Window 6 is no longer a child of the panel now, so cleanup has to destroy it too and not
    // just the panel's children.
    ASSERT_EQ(YarrowerFullScreen(6, 1), 0);
    YarrowerCleanup();
    for (HWND w : windows_) EXPECT_FALSE(IsWindow(w));
    EXPECT_TRUE(Children().empty());
    EXPECT_EQ(YarrowerGetFocus(0), -1);
    EXPECT_EQ(YarrowerSetSplitMode(0, 3), -1);
    YarrowerCleanup();  // twice is harmless
    EXPECT_EQ(YarrowerStartup(panel_, 0, 0, 3), 3) << "the engine starts again";
}

TEST_F(YarrowTest, PlayersAreNotThereYet) {
    ASSERT_NO_FATAL_FAILURE(StartNine());
    EXPECT_LT(NetOpenPlayer(0, 0, 1, panel_, 0), 0);
    EXPECT_EQ(YarrowerSendCommand(0, 140, 0), -1);
    EXPECT_EQ(YarrowerSendCommand(-1, 10, -10000), -1);
    // There is no player to close, and -1 is no valid number; these calls only have to return.
    NetClosePlayer(0);
    NetClosePlayer(-1);
}

TEST(YarrowTime, ConvertsBothWays) {
    struct Case { uint16_t y; uint8_t mo, d, h, mi, s; uint32_t value; };
    // Values are seconds since the start of 2000. That year is a leap year, so 2001 begins at 366
    // * 86400 = 31622400; the last two cases are one second apart across the end of leap year
    // 2004.
    const Case cases[] = {
        {2000, 1, 1, 0, 0, 0, 0u},
        {2001, 1, 1, 0, 0, 0, 31622400u},
        {2004, 12, 31, 23, 59, 59, 157852799u},
        {2005, 1, 1, 0, 0, 0, 157852800u},
    };
    for (const Case& c : cases) {
        media::LOCAL_DATE d{c.y, c.mo, c.d};
        media::LOCAL_TIME t{c.h, c.mi, c.s};
        EXPECT_EQ(NetTimeToLong(&d, &t), c.value);
        // Filled with values that no real date or time has, so a field NetLongToTime leaves
        // unwritten fails the checks below.
        media::LOCAL_DATE d2{0xdead, 0xee, 0xee};
        media::LOCAL_TIME t2{0xee, 0xee, 0xee};
        NetLongToTime(c.value, &d2, &t2);
        EXPECT_EQ(d2.year, c.y);
        EXPECT_EQ(d2.month, c.mo);
        EXPECT_EQ(d2.day, c.d);
        EXPECT_EQ(t2.hour, c.h);
        EXPECT_EQ(t2.minute, c.mi);
        EXPECT_EQ(t2.second, c.s);
    }
    media::LOCAL_DATE d{2004, 2, 29};
    // Without both a date and a time the result is 0, even though this date is a valid one.
    EXPECT_EQ(NetTimeToLong(&d, nullptr), 0u);
    EXPECT_EQ(NetTimeToLong(nullptr, nullptr), 0u);
    NetLongToTime(5, nullptr, nullptr);
    media::LOCAL_TIME t{};
    // Either output may be left out. 3661 is 3600 + 60 + 1, so each time field must come out as 1.
    NetLongToTime(3661, nullptr, &t);
    EXPECT_EQ(t.hour, 1);
    EXPECT_EQ(t.minute, 1);
    EXPECT_EQ(t.second, 1);
}

}  // namespace
