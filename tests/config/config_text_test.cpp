/*
 * Checks the helpers that turn configuration text into numbers or two-digit form and snap mask
 * coordinates to their grid.
 */
#include "recorder/config/config_text.h"

#include <gtest/gtest.h>

namespace {

TEST(ConfigText, Numbers) {
    const struct {
        const char* text;
        int def;
        int want;
    } cases[] = {
        {"12", 7, 12},   {" 0042 ", 7, 42}, {"", 30, 30},     {"  ", 2000, 2000}, {"1a", 4, 4},
        {"-3", 0, -3},   {"+5", 0, 5},      {"-", 8, 8},      {"99999999999", 1, 1},
        {"2147483647", 0, 2147483647},      {"1 2", 40, 40},
    };
    // Spaces around a number and a leading sign are accepted; empty text, stray characters and
    // values beyond int give the default.
    for (const auto& tc : cases) EXPECT_EQ(korvex::TextToIntDef(tc.text, tc.def), tc.want) << tc.text;

    // Unlike TextToIntDef, this stops at the first non-digit, gives 0 when no digit leads, and
    // holds an overflow at the largest int.
    EXPECT_EQ(korvex::LeadingInt("123"), 123);
    EXPECT_EQ(korvex::LeadingInt("12 "), 12);
    EXPECT_EQ(korvex::LeadingInt(" 12"), 0);
    EXPECT_EQ(korvex::LeadingInt(""), 0);
    EXPECT_EQ(korvex::LeadingInt("99999999999"), 2147483647);

    EXPECT_TRUE(korvex::AllDigits("0288"));
    EXPECT_FALSE(korvex::AllDigits(""));
    EXPECT_FALSE(korvex::AllDigits("1 2"));
    EXPECT_FALSE(korvex::AllDigits("-1"));
}

TEST(ConfigText, TwoDigitBoxes) {
    EXPECT_EQ(korvex::NormaliseTwoDigits("", "50"), "50");
    EXPECT_EQ(korvex::NormaliseTwoDigits("5", "60"), "05");
    EXPECT_EQ(korvex::NormaliseTwoDigits("5 ", "60"), "05");
    EXPECT_EQ(korvex::NormaliseTwoDigits("07", "60"), "07");
    // The second argument only replaces an empty box; it is no upper limit, so 99 stays.
    EXPECT_EQ(korvex::NormaliseTwoDigits("99", "60"), "99");
}

TEST(ConfigText, MaskGrid) {
    // Halves round up: 8 lies midway between 0 and 16 and goes to 16, and 344 goes to 352.
    const int snap16[][2] = {{0, 0}, {7, 0}, {8, 16}, {15, 16}, {23, 16}, {24, 32}, {344, 352}, {336, 336}};
    for (const auto& c : snap16) EXPECT_EQ(korvex::Snap16(c[0]), c[1]) << c[0];
    const int snap4[][2] = {{0, 0}, {1, 0}, {2, 4}, {6, 8}, {287, 288}, {285, 284}};
    for (const auto& c : snap4) EXPECT_EQ(korvex::Snap4(c[0]), c[1]) << c[0];
}

}  // namespace
