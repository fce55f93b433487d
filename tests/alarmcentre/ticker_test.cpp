/*
 * Checks how a TickerRow lays out its labels and scrolls them. A push shifts the texts one slot
 * left and lays the row out again from 0, with widths taken from the measuring function or the
 * constructor; each tick then moves the labels left by one. A label that has left the band comes
 * back on the right, by one rule for narrow rows and another for wide ones.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alarmcentre/core/ticker.h"

namespace {

using sentova::TickerRow;

int Measure(const std::string& s) { return 7 * int(s.size()); }

std::string Lefts(const TickerRow& row) {
    std::string s;
    for (const auto& l : row.labels()) s += (s.empty() ? "" : " ") + std::to_string(l.left);
    return s;
}

// The separator goes by index, so empty slots still show: three of them give "||".
std::string Texts(const TickerRow& row) {
    std::string s;
    for (size_t i = 0; i < row.labels().size(); ++i) s += (i == 0 ? "" : "|") + row.labels()[i].text;
    return s;
}

TEST(Ticker, APushKeepsTheLastLinesWithTheNewestRightmost) {
    TickerRow row(3, 380, 450);
    EXPECT_EQ(Texts(row), "||");
    for (const char* line : {"first line", "second", "third", "fourth"}) row.Push(line, Measure);
    EXPECT_EQ(Texts(row), "second|third|fourth");
    // The step of 480 is the label width of 450 plus a gap of 30.
    EXPECT_EQ(Lefts(row), "0 480 960");
    // A line under two characters takes its own width.
    row.Push("x", Measure);
    EXPECT_EQ(Texts(row), "third|fourth|x");
    EXPECT_EQ(row.labels()[2].width, 7);
    EXPECT_EQ(Lefts(row), "0 480 960");
    row.Push("", Measure);
    // A label's place depends on the width before it: x at 480 is 7 wide, so the empty line starts
    // at 480 + 7 + 30 = 517.
    EXPECT_EQ(Lefts(row), "0 480 517");
}

TEST(Ticker, LineCountIsKeptWithinTheSlots) {
    const int cases[][2] = {{-3, 1}, {0, 1}, {1, 1}, {5, 5}, {20, 20}, {21, 20}, {1000, 20}};
    for (const auto& c : cases) {
        EXPECT_EQ(sentova::ClampTickerLines(c[0]), c[1]) << c[0];
        EXPECT_EQ(TickerRow(c[0], 380, 450).lines(), c[1]) << c[0];
    }
}

TEST(Ticker, ANarrowRowReentersAtTheBandsRightEdge) {
    // After 8 ticks the first label is at -8 and its right edge at -1, past the band, so it
    // restarts at 0 + 380.
    const struct {
        int band_left, band_width, ticks;
        const char* lefts;
    } cases[] = {
        {0, 380, 7, "-7 30"},     // its right edge just at the band's left edge: still in
        {0, 380, 8, "380 29"},
        {5, 380, 3, "385 34"},    // the band's own left counts
        {0, 380, 45, "343 380"},  // the second leaves after 45 ticks
    };
    for (const auto& c : cases) {
        TickerRow row(2, 380, 450);
        row.Push("a", Measure);
        row.Push("b", Measure);
        ASSERT_EQ(Lefts(row), "0 37");
        for (int t = 0; t < c.ticks; ++t) row.Tick(c.band_left, c.band_width);
        EXPECT_EQ(Lefts(row), c.lefts) << c.band_left << " " << c.ticks;
    }
}

TEST(Ticker, AWideRowRunsAsALoop) {
    // At tick 451 the first label goes to 510 + 450 + 30 = 990, measured before the last one moves
    // to 509. That leaves them 481 apart, not 480.
    const struct {
        int ticks;
        const char* lefts;
    } cases[] = {
        {450, "-450 30 510"},
        {451, "990 29 509"},   // behind the last label, which had not moved yet in that tick
        {931, "510 990 29"},   // behind the first, which had
        {1411, "30 510 990"},
    };
    for (const auto& c : cases) {
        TickerRow row(3, 380, 450);
        for (const char* line : {"one", "two", "three"}) row.Push(line, Measure);
        ASSERT_EQ(Lefts(row), "0 480 960");
        for (int t = 0; t < c.ticks; ++t) row.Tick(0, 380);
        EXPECT_EQ(Lefts(row), c.lefts) << c.ticks;
    }
}

TEST(Ticker, APushResetsTheRowWhateverTheScrollingReached) {
    TickerRow row(3, 330, 330);
    for (const char* line : {"one", "two", "three"}) row.Push(line, Measure);
    for (int t = 0; t < 500; ++t) row.Tick(0, 330);
    // Makes sure the ticks did move the row, or the check after the push would prove nothing.
    EXPECT_NE(Lefts(row), "0 360 720");
    row.Push("four", Measure);
    EXPECT_EQ(Lefts(row), "0 360 720");
    EXPECT_EQ(Texts(row), "two|three|four");
}

}  // namespace
