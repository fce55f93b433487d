/*
 * Pins how an address is cut out of a caption, and that a built caption gives its address back.
 */
#include <gtest/gtest.h>

#include "alarmcentre/core/recorder_caption.h"

namespace {

// The rows expect a missing ')' to run to the end, and a ')' ahead of the first '(' to yield
// nothing.
TEST(RecorderCaption, AddressOfACaption) {
    const struct {
        const char* caption;
        const char* address;
    } cases[] = {
        {"127.0.0.1", "127.0.0.1"},
        {"Gate(10.0.0.2)", "10.0.0.2"},
        {"Gate (west)(10.0.0.3)", "west"},  // a name with parentheses misleads it: rows keep their address
        {"x(1.2.3.4", "1.2.3.4"},
        {"a)b(c)", ""},
        {"()", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(sentova::FiltrateIp(c.caption), c.address) << c.caption;
    EXPECT_EQ(sentova::RecorderCaption("Gate", "10.0.0.2"), "Gate(10.0.0.2)");
    EXPECT_EQ(sentova::FiltrateIp(sentova::RecorderCaption("Lobby", "192.168.1.9")), "192.168.1.9");
}

}  // namespace
