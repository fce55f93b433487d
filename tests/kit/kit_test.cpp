// The engine kit: slot ranges, the export guard and the host-callback call.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "media/kit/guard.h"
#include "media/kit/hostcall.h"
#include "media/kit/slots.h"

namespace {

struct FakePlayer {
    explicit FakePlayer(int i) : index(i) {}
    int index;
    // A negative code throws, and other codes return a sum that depends on the slot, so an answer
    // shows which player gave it.
    int Command(int code) {
        if (code < 0) throw std::bad_alloc();
        return code + index;
    }
};

using Table = kit::SlotTable<FakePlayer, 6>;
// Slots 0..3 opened by one function (first free), 4 and 5 by one each.
constexpr kit::SlotRange kNet{0, 3};
constexpr kit::SlotRange kUsb = kit::OneSlot(4);
constexpr kit::SlotRange kFile = kit::OneSlot(5);

// The table passes the slot number to the maker, and the player keeps it for the tests to compare.
std::unique_ptr<FakePlayer> Make(int i) { return std::make_unique<FakePlayer>(i); }

TEST(KitSlots, OpenTakesTheFirstFreeSlotOfItsRange) {
    Table t;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(i, t.Open(kNet, Make));
    // The range is full although slots 4 and 5 are still free: Open does not look outside the
    // range it was given.
    EXPECT_EQ(-1, t.Open(kNet, Make));
    EXPECT_EQ(4, t.Open(kUsb, Make));
    EXPECT_EQ(-1, t.Open(kUsb, Make));
    EXPECT_EQ(5, t.Open(kFile, Make));
    // A closed slot in the middle is the next one given.
    EXPECT_NE(nullptr, t.Close(kNet, 2));
    EXPECT_EQ(nullptr, t.Get(2));
    EXPECT_EQ(2, t.Open(kNet, Make));
    // The new player was made with the number of the slot it fills.
    EXPECT_EQ(2, t.Get(2)->index);
}

// The rows share one table, and those that close come last, so the tries with a wrong range meet
// slots that are still open. The range {-5, 100} covers -1 and 6, yet the table's own bounds still
// refuse them.
TEST(KitSlots, CloseActsOnlyInsideItsRange) {
    Table t;
    t.Open(kNet, Make);
    t.Open(kUsb, Make);
    t.Open(kFile, Make);
    struct Case {
        kit::SlotRange range;
        int index;
        bool closes;
    } cases[] = {
        {kNet, 4, false}, {kNet, 5, false}, {kUsb, 0, false}, {kUsb, 5, false}, {kFile, 4, false},
        {kNet, -1, false}, {kNet, 6, false}, {{-5, 100}, 6, false}, {{-5, 100}, -1, false},
        {kNet, 1, false},  // in range but empty
        {kUsb, 4, true},  {kFile, 5, true}, {kNet, 0, true},
    };
    for (const Case& c : cases) {
        bool open_before = t.Get(c.index) != nullptr;
        // Close hands the player over to the caller, so a non-null result is the proof that it
        // left the table.
        std::unique_ptr<FakePlayer> p = t.Close(c.range, c.index);
        EXPECT_EQ(c.closes, p != nullptr) << c.index;
        if (c.closes) {
            EXPECT_EQ(c.index, p->index);
        } else {
            EXPECT_EQ(open_before, t.Get(c.index) != nullptr) << c.index;
        }
    }
    for (int i = 0; i < Table::kCount; ++i) EXPECT_EQ(nullptr, t.Get(i)) << i;
}

TEST(KitSlots, BadIndexFindsNoPlayer) {
    Table t;
    t.Open(kNet, Make);
    // Index 1 is valid but empty, and gets the same null as the indexes outside the table.
    for (int i : {-1, 6, 1000, -1000, 1}) EXPECT_EQ(nullptr, t.Get(i)) << i;
    EXPECT_FALSE(Table::IsValidIndex(6));
    EXPECT_TRUE(Table::IsValidIndex(5));
}

TEST(KitSlots, FailedMakeLeavesTheSlotFree) {
    Table t;
    // A maker that returns null makes Open answer -1, and the slot can be filled by a later call.
    EXPECT_EQ(-1, t.Open(kUsb, [](int) { return std::unique_ptr<FakePlayer>(); }));
    EXPECT_EQ(nullptr, t.Get(4));
    EXPECT_EQ(4, t.Open(kUsb, Make));
    // A range reaching past the table stops at its end.
    EXPECT_EQ(5, t.Open({4, 9}, Make));
    // Slots 4 and 5 are now taken; the rest of the range, 6 to 9, does not exist.
    EXPECT_EQ(-1, t.Open({4, 9}, Make));
}

TEST(KitSlots, CloseAllEmptiesEverySlot) {
    Table t;
    t.Open(kNet, Make);
    t.Open(kNet, Make);
    t.Open(kFile, Make);
    t.CloseAll();
    for (int i = 0; i < Table::kCount; ++i) EXPECT_EQ(nullptr, t.Get(i)) << i;
}

TEST(KitGuard, NoExceptionLeavesAnExport) {
    EXPECT_EQ(7, kit::Guarded(-1, [] { return 7; }));
    EXPECT_EQ(-1, kit::Guarded(-1, []() -> int { throw std::bad_alloc(); }));
    EXPECT_EQ(-1, kit::Guarded(-1, []() -> int { throw std::runtime_error("x"); }));
    // An int is not derived from std::exception, so a guard that caught just that family would let
    // it out.
    EXPECT_EQ(-1, kit::Guarded(-1, []() -> int { throw 3; }));
    bool ran = false;
    // Without a failure value there is no result to check; `ran` shows that the body was entered
    // before it threw.
    kit::Guarded([&] {
        ran = true;
        throw std::bad_alloc();
    });
    EXPECT_TRUE(ran);
}

TEST(KitGuard, WithPlayerAnswersBadSlotsAndThrowingCalls) {
    Table t;
    t.Open(kUsb, Make);
    struct Case {
        // WithPlayer is given two separate values, -1 for no player and 0 for a call that threw.
        // Slot 4 with code 3 answers 3 + 4 = 7.
        int index, code, result;
    } cases[] = {
        {4, 3, 7},     // the player's answer
        {4, -1, 0},    // the call threw: the failure value
        {0, 3, -1},    // empty slot
        {-1, 3, -1},   // bad index
        {6, 3, -1},    // bad index
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, kit::WithPlayer(t, c.index, -1, 0, [&](FakePlayer& p) { return p.Command(c.code); }))
            << c.index << " " << c.code;
}

// CallHost is given plain functions, which cannot capture, so the arguments they receive are left
// in globals.
int g_last_a, g_last_b;
int Record(char* a, int b) {
    g_last_a = a[0];
    g_last_b = b;
    return b * 2;
}
// Covers a callback with no result and with unsigned long arguments.
void RecordSeek(unsigned long position, unsigned long high) {
    g_last_a = int(position);
    g_last_b = int(high);
}

TEST(KitHostCall, PassesArgumentsAndResult) {
    char buf[] = "q";
    // The result is -42 x 2 = -84, so the sign survives both on the way in and on the way back.
    EXPECT_EQ(-84, kit::CallHost(&Record, buf, -42));
    EXPECT_EQ('q', g_last_a);
    EXPECT_EQ(-42, g_last_b);
    kit::CallHost(&RecordSeek, 123456ul, 0ul);
    EXPECT_EQ(123456, g_last_a);
    EXPECT_EQ(0, g_last_b);
}

}  // namespace
