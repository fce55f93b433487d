/*
 * Checks that a setting's text replaces the normal value only when it is a plain decimal number
 * from 1 up to that value; unset, zero, signed, spaced, trailing or overflowing text leaves the
 * normal value standing.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "base/seam.h"

namespace {

TEST(Seam, OnlyShortensOrLowers) {
    struct Case {
        const char* text;
        uint64_t normal, value;
    };
    const Case cases[] = {
        {nullptr, 8000, 8000},      {"", 8000, 8000},         {"250", 8000, 250},
        {"1", 8000, 1},             {"8000", 8000, 8000},     {"8001", 8000, 8000},
        {"3600000", 8000, 8000},    {"0", 8000, 8000},        {"-5", 8000, 8000},
        {"+5", 8000, 8000},         {"x", 60100, 60100},      {"12x", 8000, 8000},
        {" 12", 8000, 8000},        {"1.5", 8000, 8000},      {"99999999999999999999999", 8000, 8000},
        {"5000000000", uint64_t(1) << 31, uint64_t(1) << 31}, {"60000", UINT64_MAX, 60000},
        {"18446744073709551615", UINT64_MAX, UINT64_MAX},     {"18446744073709551616", UINT64_MAX, UINT64_MAX},
    };
    // A null text is printed as "(unset)", since streaming a null char pointer is undefined.
    for (const Case& c : cases)
        EXPECT_EQ(base::SeamValueFrom(c.text, c.normal), c.value) << (c.text ? c.text : "(unset)") << " of " << c.normal;
}

}  // namespace
