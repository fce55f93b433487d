// mouse.dll, linked as the client links it, against real input from SendInput.
#include <gtest/gtest.h>

#include "outside/mouse/mouse.h"
#include "tests/standins/testutil.h"
#include "tests/support/wait.h"

namespace {

void NudgeMouse(int dx) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = dx;
    in.mi.dwFlags = MOUSEEVENTF_MOVE;
    ASSERT_EQ(SendInput(1, &in, sizeof(in)), 1u);
}

// Moves the mouse and back, so the cursor ends where it was.
void UseMouse() {
    NudgeMouse(7);
    NudgeMouse(-7);
}

// Two looks with no input between them give the same value. Other programs
// on the same desktop may give input between two looks now and then, so one
// quiet pair in a few tries is enough; a value that moves by itself never
// gives one.
bool HoldsStillWithoutInput(int* value) {
    for (int i = 0; i < 10; ++i) {
        int a = GetMouseActivity();
        int b = GetMouseActivity();
        if (a == b) {
            *value = b;
            return true;
        }
        Sleep(50);
    }
    return false;
}

TEST(Mouse, ActivityChangesWithInputAndOnlyThen) {
    ASSERT_TRUE(StartMouseWatch());
    int quiet = 0;
    ASSERT_TRUE(HoldsStillWithoutInput(&quiet));

    UseMouse();
    int used = GetMouseActivity();
    EXPECT_NE(used, quiet);
    ASSERT_TRUE(HoldsStillWithoutInput(&quiet));

    // A cursor that came back to where it was still counts as used. (The
    // input time has a resolution of a millisecond: let one pass, as any two
    // human actions do.)
    const DWORD used_at = GetTickCount();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return GetTickCount() - used_at >= 5; }, 1000));
    UseMouse();
    EXPECT_NE(GetMouseActivity(), quiet);
    EXPECT_TRUE(StopMouseWatch());
}

TEST(Mouse, ValueKeepsWorkingAfterTheWatchStops) {
    ASSERT_TRUE(StartMouseWatch());
    ASSERT_TRUE(StopMouseWatch());
    int quiet = 0;
    ASSERT_TRUE(HoldsStillWithoutInput(&quiet));
    UseMouse();
    EXPECT_NE(GetMouseActivity(), quiet);
    EXPECT_TRUE(StopMouseWatch()) << "a second stop is harmless";
}

TEST(Mouse, OrdinalsAreTheClientsBinding) {
    HMODULE lib = GetModuleHandleW(L"mouse.dll");
    ASSERT_NE(lib, nullptr);
    const char* names[] = {"GetMouseActivity", "StartMouseWatch", "StopMouseWatch"};
    for (int ordinal = 1; ordinal <= 3; ++ordinal) {
        FARPROC byOrdinal = GetProcAddress(lib, reinterpret_cast<LPCSTR>(static_cast<INT_PTR>(ordinal)));
        ASSERT_NE(byOrdinal, nullptr) << ordinal;
        EXPECT_EQ(byOrdinal, GetProcAddress(lib, names[ordinal - 1])) << ordinal;
    }
    auto get = testutil::Export<GetMouseActivityFn>(lib, reinterpret_cast<LPCSTR>(1));
    int before = get();
    UseMouse();
    EXPECT_NE(get(), before);
}

}  // namespace
