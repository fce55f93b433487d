/*
 * Checks how a recording's start time, channel and settings turn into a 28-character file name and
 * back. The eight digits after the second hyphen hold the channel and three packed numbers in
 * decimal, each made from two settings. Formatting and parsing are tested as a pair, then the scan
 * into ten numbers and the unpacking of those numbers on their own.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "recorder/records/streamfilename.h"

namespace {

using korvex::StreamFileInfo;

// The arguments after the time are all plain ints, so the compiler does not notice two that are
// swapped.
StreamFileInfo Info(proto::DVRTIME t, int ch, int type, int standard, int quality, int resolution, int audio,
                    int rate) {
    StreamFileInfo i;
    i.start = t;
    i.channel_number = ch;
    i.record_type = type;
    i.video_standard = standard;
    i.quality = quality;
    i.resolution = resolution;
    i.audio = audio;
    i.frame_rate = rate;
    return i;
}

void ExpectSame(const StreamFileInfo& a, const StreamFileInfo& b, const std::string& what) {
    EXPECT_EQ(a.start, b.start) << what;
    EXPECT_EQ(a.channel_number, b.channel_number) << what;
    EXPECT_EQ(a.record_type, b.record_type) << what;
    EXPECT_EQ(a.video_standard, b.video_standard) << what;
    EXPECT_EQ(a.quality, b.quality) << what;
    EXPECT_EQ(a.resolution, b.resolution) << what;
    EXPECT_EQ(a.audio, b.audio) << what;
    EXPECT_EQ(a.frame_rate, b.frame_rate) << what;
}

TEST(StreamFileName, BothWays) {
    // In the first name 17 is standard 1 * 16 + type 1, 18 is resolution 1 * 16 + quality 2, and
    // 03 is rate 1 * 2 + audio 1.
    const struct {
        StreamFileInfo info;
        const char* name;
    } cases[] = {
        {Info({2006, 12, 24, 23, 59, 59}, 3, 1, 1, 2, 1, 1, 1), "20061224-235959-03171803.mp4"},
        {Info({2007, 3, 3, 9, 5, 7}, 1, 0, 0, 0, 0, 0, 0), "20070303-090507-01000000.mp4"},
        {Info({2100, 12, 31, 0, 0, 0}, 16, 2, 1, 4, 1, 1, 4), "21001231-000000-16182009.mp4"},
        {Info({2000, 1, 1, 0, 0, 0}, 9, 2, 0, 3, 0, 0, 3), "20000101-000000-09020306.mp4"},
    };
    for (const auto& tc : cases) {
        const std::string name = korvex::FormatStreamFileName(tc.info);
        EXPECT_EQ(name, tc.name);
        EXPECT_EQ(name.size(), 28u);
        StreamFileInfo back;
        EXPECT_TRUE(korvex::ParseStreamFileName(std::string("C:\\Program\\Mpeg\\") + tc.name, &back));
        ExpectSame(back, tc.info, tc.name);
        EXPECT_TRUE(korvex::ParseStreamFileName(std::string("/srv/") + tc.name, &back));
        ExpectSame(back, tc.info, tc.name);
    }
}

// Codes beyond their ranges, as a backup disk's 32-bit fields may hold them,
// are named as they are: the packed fields do not wrap.
TEST(StreamFileName, CodesBeyondTheirRangesAreNamedAsTheyAre) {
    // The two parts are added in more than 32 bits, not ORed: the last case gives 2147483647 * 16
    // + 2147483647 = 36507221999. The first gives -2147483648 * 2 + 1 = -4294967295, sign
    // included.
    const struct {
        StreamFileInfo info;
        const char* name;
    } cases[] = {
        {Info({2026, 1, 2, 3, 4, 5}, 2, 0, 0, 0, 0, 1, INT32_MIN), "20260102-030405-020000-4294967295.mp4"},
        {Info({2026, 1, 2, 3, 4, 5}, 2, 15, INT32_MAX, 0, 0, 0, 0), "20260102-030405-02343597383670000.mp4"},
        {Info({2026, 1, 2, 3, 4, 5}, 2, 0, 0, INT32_MAX, INT32_MAX, 0, 0), "20260102-030405-02003650722199900.mp4"},
    };
    for (const auto& tc : cases) EXPECT_EQ(korvex::FormatStreamFileName(tc.info), tc.name);
}

// Reading stops at the first field that does not match; the fields read so far
// keep their values and the others are 0.
TEST(StreamFileName, ScanStopsWhereTheNameDiffers) {
    const struct {
        const char* name;
        int read;
        int fields[10];
    } cases[] = {
        {"", 0, {}},
        {"clip.mp4", 0, {}},
        {"2006", 1, {2006}},
        {"20061224-2359", 5, {2006, 12, 24, 23, 59}},
        {"20061224_235959-03171803.mp4", 3, {2006, 12, 24}},
        {"20061224-235959--3171803.mp4", 6, {2006, 12, 24, 23, 59, 59}},  // no signs
        {"20061224-235959-0317180.mp4", 10, {2006, 12, 24, 23, 59, 59, 3, 17, 18, 0}},
        {"20061224-235959-03171803.avi", 10, {2006, 12, 24, 23, 59, 59, 3, 17, 18, 3}},
        {"2006 1224-235959-03171803.mp4", 10, {2006, 12, 24, 23, 59, 59, 3, 17, 18, 3}},  // blanks before a number
    };
    for (const auto& tc : cases) {
        // The array starts uninitialised, so the zeros expected past the stop have to be written
        // by the scan itself.
        int fields[10];
        // A name one digit short still gives ten fields, because the last field accepts a single
        // digit, and another extension does not change the count.
        EXPECT_EQ(korvex::ScanStreamFileName(tc.name, fields), tc.read) << tc.name;
        for (int f = 0; f < 10; ++f) EXPECT_EQ(fields[f], tc.fields[f]) << tc.name << " field " << f + 1;
    }
}

TEST(StreamFileName, UnpacksWithTheReadersMasks) {
    // 0x21 splits into standard 2 and type 1, 0x35 into resolution 3 and quality 5, and 99 into
    // rate 49 and audio 1.
    int fields[10] = {2006, 12, 24, 23, 59, 59, 3, 0x21, 0x35, 99};
    const StreamFileInfo i = korvex::UnpackStreamFileName(fields);
    EXPECT_EQ(i.channel_number, 3);
    EXPECT_EQ(i.record_type, 1);
    EXPECT_EQ(i.video_standard, 2);
    EXPECT_EQ(i.quality, 5);
    EXPECT_EQ(i.resolution, 3);
    EXPECT_EQ(i.audio, 1);
    EXPECT_EQ(i.frame_rate, 49);
}

TEST(StreamFileName, DownloadNameFromTheListedRecord) {
    korvex::RECORDINFO r;
    r.channel = 3;
    r.audio = 1;
    r.record_type = 2;
    r.quality = 4;
    r.start = {2005, 3, 7, 12, 34, 56};
    EXPECT_EQ(korvex::FormatStreamFileName(korvex::StreamFileInfoFromRecord(r)), "20050307-123456-03020401.mp4");
    // Type 7 and rate 9 are outside their tables and are named as 0, which leaves just the audio
    // bit in the final 01.
    r.record_type = 7;
    r.frame_rate = 9;
    EXPECT_EQ(korvex::FormatStreamFileName(korvex::StreamFileInfoFromRecord(r)), "20050307-123456-03000401.mp4");
    EXPECT_EQ(korvex::PathBaseName("D:\\down\\a.mp4"), "a.mp4");
    EXPECT_EQ(korvex::PathBaseName("a.mp4"), "a.mp4");
}

}  // namespace
