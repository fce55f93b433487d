/*
 * Checks how the stream tool's argument list becomes an Options value: the defaults, combinations
 * that are accepted, and input that must be refused with a message. Most cases are written as one
 * command line, which Split cuts into the list ParseOptions takes. Arguments that contain a space
 * are passed as a list directly. Each case starts with a fresh Options and error string, so
 * nothing carries over from the case before.
 */
#include <gtest/gtest.h>

#include "media/common/longtime.h"
#include "tools/streamtool/options.h"

namespace {

using streamtool::Options;
using streamtool::ParseOptions;

// Cuts at spaces and drops empty pieces, so runs of spaces do no harm and an empty line gives an
// empty list. There is no quoting.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < line.size()) {
        size_t sp = line.find(' ', at);
        if (sp == std::string::npos)
            sp = line.size();
        if (sp > at)
            out.push_back(line.substr(at, sp - at));
        at = sp + 1;
    }
    return out;
}

TEST(StreamToolOptions, Defaults) {
    Options o;
    std::string error;
    ASSERT_TRUE(ParseOptions({"out.mp4"}, &o, &error)) << error;
    EXPECT_EQ(o.out, "out.mp4");
    EXPECT_EQ(o.stream.width, 352);
    EXPECT_EQ(o.stream.height, 288);
    EXPECT_EQ(o.stream.fps, 25);
    EXPECT_EQ(o.stream.key_interval, 25);
    EXPECT_EQ(o.stream.channel, 0);
    // Ten seconds at the default 25 frames per second.
    EXPECT_EQ(o.stream.frames, 250u);
    EXPECT_EQ(o.stream.start_time, media::TimeToLong({2026, 1, 1}, {12, 0, 0}));
    EXPECT_TRUE(o.stream.audio);
    EXPECT_FALSE(o.stream.index);
    EXPECT_FALSE(o.stream.file_header);
}

struct Good {
    const char* args;
    int width, height, fps, key_interval, channel;
    uint64_t frames;
    bool audio, index;
};

TEST(StreamToolOptions, GoodArguments) {
    // Without --frames the count is rate times seconds, ten seconds by default: 30 * 10 = 300 for
    // ntsc-2cif, 15 * 10 = 150 once --fps overrides the size's own rate. The key interval stays 25
    // even at 30 frames per second. Options may follow the output name and may take their value
    // after a space or an equals sign.
    const Good cases[] = {
        {"--size d1 x", 704, 576, 25, 25, 0, 250, true, false},
        {"--size 2cif x", 704, 288, 25, 25, 0, 250, true, false},
        {"--size ntsc-2cif x", 704, 240, 30, 25, 0, 300, true, false},
        {"--size ntsc-cif --seconds 2 x", 352, 240, 30, 25, 0, 60, true, false},
        {"--size=ntsc-d1 --fps 15 x", 704, 480, 15, 25, 0, 150, true, false},
        {"x --frames 7 --key-interval 3 --channel 15 --no-audio --index", 352, 288, 25, 3, 15, 7,
         false, true},
        {"--fps=10 --seconds=3 -", 352, 288, 10, 25, 0, 30, true, false},
    };
    for (const Good& c : cases) {
        Options o;
        std::string error;
        ASSERT_TRUE(ParseOptions(Split(c.args), &o, &error)) << c.args << ": " << error;
        EXPECT_EQ(o.stream.width, c.width) << c.args;
        EXPECT_EQ(o.stream.height, c.height) << c.args;
        EXPECT_EQ(o.stream.fps, c.fps) << c.args;
        EXPECT_EQ(o.stream.key_interval, c.key_interval) << c.args;
        EXPECT_EQ(o.stream.channel, c.channel) << c.args;
        EXPECT_EQ(o.stream.frames, c.frames) << c.args;
        EXPECT_EQ(o.stream.audio, c.audio) << c.args;
        EXPECT_EQ(o.stream.index, c.index) << c.args;
    }
}

TEST(StreamToolOptions, StartAndFileHeader) {
    Options o;
    std::string error;
    ASSERT_TRUE(ParseOptions({"--start", "2028-02-29T23:59:58", "--file-header", "fe80::1:Gate 2", "o"},
                             &o, &error))
        << error;
    EXPECT_EQ(o.stream.start_time, media::TimeToLong({2028, 2, 29}, {23, 59, 58}));
    EXPECT_TRUE(o.stream.file_header);
    // The text is divided at its last colon, which lets a host name hold colons itself, as an IPv6
    // address does.
    EXPECT_EQ(o.stream.host_name, "fe80::1");
    EXPECT_EQ(o.stream.channel_name, "Gate 2");
    EXPECT_EQ(o.out, "o");
}

TEST(StreamToolOptions, BadArgumentsSayWhy) {
    // Several cases sit just past a limit: channel 16 where 15 is accepted above, 29 February in a
    // year that is not a leap year, hour 24, the last second before 2000. Others clash, such as
    // --seconds with --frames, or lack something, such as the output name or an option's value.
    const char* cases[] = {
        "",
        "--size vga x",
        "--fps 0 x",
        "--fps 61 x",
        "--fps 2x x",
        "--seconds -1 x",
        "--seconds 2 --frames 10 x",
        "--key-interval 0 x",
        "--channel 16 x",
        "--start 2026-02-29T00:00:00 x",
        "--start 1999-12-31T23:59:59 x",
        "--start 2026-01-01 x",
        "--start 2026-01-01T24:00:00 x",
        "--file-header nocolon x",
        "--no-audio=1 x",
        "--no-video --no-audio x",
        "--bogus x",
        "a b",
        "x --seconds",
    };
    for (const char* c : cases) {
        Options o;
        std::string error;
        EXPECT_FALSE(ParseOptions(Split(c), &o, &error)) << c;
        EXPECT_FALSE(error.empty()) << c;
    }
    Options o;
    std::string error;
    // A host name of 64 characters is too long, even with a short channel name.
    EXPECT_FALSE(ParseOptions({"--file-header", std::string(64, 'h') + ":c", "x"}, &o, &error));
}

}  // namespace
