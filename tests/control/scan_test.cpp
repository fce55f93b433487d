/*
 * Checks stream file names, the search for sync markers, and the times and header texts that a
 * QuillonPlayback reads out of a file. The name and marker tests run plain functions over tables
 * of cases. The ScanTest cases write a file into a temporary folder and give its path to a
 * playback set on the fixture's port. Long files are written with holes, so frames can sit at
 * exact offsets around read blocks and scan bounds. Opening a file also starts a scan for texts
 * that can go on after the open returns, so a test waits for it or closes the file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "control/core/playback.h"
#include "tests/control/fake_port.h"
#include "tests/control/stream_files.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

using namespace quillon;
using namespace quillon_test;

namespace {

// The fields expected from one path. A number the name does not give is 0, but a missing channel
// is -1, since 0 is a real channel.
struct NameCase {
    const char* path;
    int year, month, day, hour, minute, second;
    int channel, record_type, standard, quality, resolution, audio, rate;
};

TEST(StreamName, FieldsComeFromTheBaseName) {
    // The last eight digits are four decimal pairs: channel plus one, standard times 16 plus
    // record type, resolution times 16 plus quality, and rate times 2 plus audio. So 03 17 19 05
    // gives channel 2, standard 1 and type 1, resolution 1 and quality 3, rate 2 and audio 1. A
    // matching folder name counts for nothing, and a name cut short keeps the fields read before
    // the cut.
    const NameCase cases[] = {
        {"C:\\rec\\20261213-101112-03171905.mp4", 2026, 12, 13, 10, 11, 12, 2, 1, 1, 3, 1, 1, 2},
        {"20070102-030405-16020800.mp4", 2007, 1, 2, 3, 4, 5, 15, 2, 0, 8, 0, 0, 0},
        {"D:\\a.b\\20261213-101112-01000009.x.mp4", 2026, 12, 13, 10, 11, 12, 0, 0, 0, 0, 0, 1, 4},
        {"D:\\20261213-101112-01000009\\clip.mp4", 0, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0},
        {"20261213-1011", 2026, 12, 13, 10, 11, 0, -1, 0, 0, 0, 0, 0, 0},
        {"", 0, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.path);
        STREAM_FILE_INFO info;
        // Filled with a value no field should end with, so a field the parser skips cannot pass as
        // 0, and reserved has to come back untouched.
        std::memset(&info, 0x7E, sizeof info);
        ParseStreamFileName(c.path, &info);
        EXPECT_EQ(info.reserved, 0x7E7E7E7Eu);
        EXPECT_EQ(info.start_date.year, c.year);
        EXPECT_EQ(info.start_date.month, c.month);
        EXPECT_EQ(info.start_date.day, c.day);
        EXPECT_EQ(info.start_time.hour, c.hour);
        EXPECT_EQ(info.start_time.minute, c.minute);
        EXPECT_EQ(info.start_time.second, c.second);
        EXPECT_EQ(info.channel, c.channel);
        EXPECT_EQ(info.record_type, c.record_type);
        EXPECT_EQ(info.video_standard, c.standard);
        EXPECT_EQ(info.quality, c.quality);
        EXPECT_EQ(info.resolution, c.resolution);
        EXPECT_EQ(info.audio, c.audio);
        EXPECT_EQ(info.frame_rate, c.rate);
    }
}

TEST(StreamName, ClipNamesAreManualWithTheStandardTimesSixteen) {
    struct Case {
        int channel, record_type, standard, quality, resolution, audio, rate;
        const char* name;
    };
    // In the second row channel 3 becomes 04, standard 1 becomes 16 without the record type 2,
    // resolution 1 with quality 4 becomes 20, and rate 2 with audio 1 becomes 05.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0, "20261213-210509-01000000.mp4"},
        {3, 2, 1, 4, 1, 1, 2, "20261213-210509-04162005.mp4"},
        {15, 1, 0, 2, 0, 0, 4, "20261213-210509-16000208.mp4"},
        {1, 2, 1, 0, 0, 1, 0, "20261213-210509-02160001.mp4"},
    };
    for (const Case& c : cases) {
        STREAM_FILE_INFO info{};
        info.channel = c.channel;
        info.record_type = c.record_type;
        info.video_standard = c.standard;
        info.quality = c.quality;
        info.resolution = c.resolution;
        info.audio = c.audio;
        info.frame_rate = c.rate;
        EXPECT_EQ(FormatClipName({2026, 12, 13}, {21, 5, 9}, info), c.name);
        // The name reads back as what it was made from, bar the record type.
        STREAM_FILE_INFO back{};
        ParseStreamFileName(c.name, &back);
        EXPECT_EQ(back.channel, c.channel);
        EXPECT_EQ(back.record_type, 0);
        EXPECT_EQ(back.video_standard, c.standard);
        EXPECT_EQ(back.quality, c.quality);
        EXPECT_EQ(back.resolution, c.resolution);
        EXPECT_EQ(back.audio, c.audio);
        EXPECT_EQ(back.frame_rate, c.rate);
    }
}

TEST(SyncMarker, FirstWholeMarkerWithinTheLength) {
    struct Case {
        Bytes bytes;
        size_t length;
        long at;
    };
    // The third row breaks off after 55 AA with another 55, which must itself be tried as a start.
    // The fourth holds a whole marker at 2, but its last byte lies past the length of 5, so it
    // does not count.
    const Case cases[] = {
        {{0x55, 0xAA, 0xAA, 0x55}, 4, 0},
        {{0x55, 0x55, 0xAA, 0xAA, 0x55}, 5, 1},
        {{0x55, 0xAA, 0x55, 0xAA, 0xAA, 0x55}, 6, 2},
        {{0, 0, 0x55, 0xAA, 0xAA, 0x55}, 5, -1},
        {{0x55, 0xAA, 0xAA}, 3, -1},
        {{}, 0, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(FindSyncMarker(c.bytes.data(), c.length), c.at);
}

class ScanTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const Bytes& bytes) {
        const std::string path = dir.File(name);
        EXPECT_TRUE(testsupport::WriteFile(path, std::string(bytes.begin(), bytes.end())));
        return path;
    }
    testsupport::TempFolder dir{"quillon"};
    FakePort port;
};

TEST_F(ScanTest, TimeLengthOfTheFixtures) {
    const uint32_t t0 = 441763200;  // 2014-01-01
    struct Case {
        const char* what;
        Bytes bytes;
        int32_t length;
    };
    // Frames from TimedFrames are one second apart, so eight of them span 7 seconds, from t0 to t0
    // + 7.
    Bytes plain = TimedFrames(t0, 8);
    Bytes header = DownloadHeader();
    Add(&header, TimedFrames(t0 + 100, 5));
    Bytes late;  // first marker in the last 12 bytes of the first window
    // The marker starts at 1014, so ten bytes of its frame are in the 1024-byte window and the
    // rest has to come from beyond it.
    late.assign(1024 - 10, 0);
    Add(&late, TimedFrames(t0, 4));
    Bytes after55 = {0x55};
    Add(&after55, TimedFrames(t0, 3));
    Bytes zeros;
    for (int i = 0; i < 4; ++i) Add(&zeros, Frame(0, 1500));
    Bytes truncated_tail = TimedFrames(t0, 6);
    Add(&truncated_tail, {0x55, 0xAA, 0xAA, 0x55, 0x00, 0x00});
    // The times run from t0 + 7 to t0 + 10, yet 2 is expected, not 3: with a file-header frame in
    // front, the first timed frame is passed over and the start is t0 + 8.
    Bytes header_frame = HeaderFrame("host", "name");
    Add(&header_frame, TimedFrames(t0 + 7, 4));
    const Case cases[] = {
        {"plain frames", plain, 7},
        {"256-byte header", header, 4},
        {"marker in a window's last 12 bytes", late, 3},
        {"marker after 0x55", after55, 2},
        {"no non-zero time", zeros, 0},
        {"a marker cut short at the end", truncated_tail, 5},
        {"file-header frame first: start from the second window", header_frame, 2},
        {"empty file", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QuillonPlayback playback(&port);
        EXPECT_EQ(playback.ComputeTimeLength(Write("f.mp4", c.bytes)), c.length);
    }
    QuillonPlayback playback(&port);
    EXPECT_EQ(playback.ComputeTimeLength(dir.File("missing.mp4")), 0);
}

TEST_F(ScanTest, TimeRangeIsTheEnginesLocalTimeOfFirstAndLast) {
    Bytes bytes = DownloadHeader();
    Add(&bytes, TimedFrames(0, 2));  // a LONG_TIME of 0 is 2000-01-01 00:00:00
    // 86400 is one day and 3661 is 01:01:01, so the third of these frames falls on 2 January at
    // 01:01:03.
    Add(&bytes, TimedFrames(86400 + 3661, 3));
    QuillonPlayback playback(&port);
    STREAM_FILE_INFO info;
    // The fill shows which fields are written: the start and end change, while reserved and
    // channel keep 0xEE in each byte.
    std::memset(&info, 0xEE, sizeof info);
    EXPECT_EQ(playback.ReadFileTimeRange(Write("r.mp4", bytes), &info), 1);
    // The first frame's time is 0, so the scan's first time is the second frame's.
    EXPECT_EQ(info.start_date.year, 2000);
    EXPECT_EQ(info.start_date.month, 1);
    EXPECT_EQ(info.start_date.day, 1);
    EXPECT_EQ(info.start_time.hour, 0);
    EXPECT_EQ(info.start_time.minute, 0);
    EXPECT_EQ(info.start_time.second, 1);
    EXPECT_EQ(info.end_date.day, 2);
    EXPECT_EQ(info.end_time.hour, 1);
    EXPECT_EQ(info.end_time.minute, 1);
    EXPECT_EQ(info.end_time.second, 3);
    EXPECT_EQ(info.reserved, 0xEEEEEEEEu);
    EXPECT_EQ(info.channel, int32_t(0xEEEEEEEE));

    // No non-zero time: start and end stay.
    STREAM_FILE_INFO kept;
    std::memset(&kept, 0xAB, sizeof kept);
    Bytes zeros = HeaderFrame("h", "n");
    Add(&zeros, Frame(0, 1500));
    // The file could be read, so the answer is 1 even though no time was found; the missing file
    // below gives 0.
    EXPECT_EQ(playback.ReadFileTimeRange(Write("z.mp4", zeros), &kept), 1);
    EXPECT_EQ(kept.start_date.year, 0xABAB);
    EXPECT_EQ(kept.end_time.second, 0xAB);
    EXPECT_EQ(playback.ReadFileTimeRange(dir.File("none.mp4"), &kept), 0);
}

TEST_F(ScanTest, HeaderTextsAreReadFromTheFileAndEndedWithin64Bytes) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::string host, name;
    };
    const std::string a64(64, 'A'), b64(64, 'B');
    // Each text fills its 64 bytes without a terminator, so the last character gives way to one
    // and 63 remain.
    Bytes full = HeaderFrame(a64, b64);
    Add(&full, TimedFrames(5, 2));
    Bytes cut = HeaderFrame("", "");
    cut.resize(16);  // the header frame ends the file within its host text
    Add(&cut, Bytes(40, 'h'));
    Bytes late(1024 - 12, 0);  // header at a window's end, texts past it
    Add(&late, HeaderFrame("far host", "far name"));
    Bytes twice = HeaderFrame("first", "one");
    // Pads so that the second header starts at 1021, three bytes before the 1024-byte window ends.
    // The first header must not be longer than that, or the unsigned subtraction wraps.
    Add(&twice, Bytes(1021 - twice.size(), 0));
    Add(&twice, HeaderFrame("second", "two"));
    Add(&twice, TimedFrames(9, 2));
    const Case cases[] = {
        {"64 characters without an end", full, std::string(63, 'A'), std::string(63, 'B')},
        {"texts cut by the file's end", cut, std::string(40, 'h'), ""},
        {"texts past the window", late, "far host", "far name"},
        {"the last header frame met", twice, "second", "two"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QuillonPlayback playback(&port);
        // Called for its side effect: the scan for times also fills in the texts, and the length
        // is not looked at.
        playback.ComputeTimeLength(Write("t.mp4", c.bytes));
        EXPECT_EQ(std::string(playback.texts().host), c.host);
        EXPECT_EQ(std::string(playback.texts().name), c.name);
    }
}

// Plain fseek takes a long, which has 32 bits on Windows, too few for the four-terabyte file
// below.
bool SeekTo(std::FILE* f, uint64_t at) {
#ifdef _WIN32
    return _fseeki64(f, int64_t(at), SEEK_SET) == 0;
#else
    return fseeko(f, off_t(at), SEEK_SET) == 0;
#endif
}

// A file of `size` bytes, holes where nothing is written: the given pieces at
// their offsets, zeros everywhere else.
bool WriteSparse(const std::string& path, uint64_t size, const std::vector<std::pair<uint64_t, Bytes>>& pieces) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = true;
    for (const auto& p : pieces) {
        ok = ok && SeekTo(f, p.first) && std::fwrite(p.second.data(), 1, p.second.size(), f) == p.second.size();
    }
    if (ok && size > 0) {
        const uint8_t zero = 0;
        // One byte at the end gives the file its size and leaves a hole before it. It is written
        // after the pieces, so a piece that reaches the end has its last byte set to zero.
        ok = SeekTo(f, size - 1) && std::fwrite(&zero, 1, 1, f) == 1;
    }
    return std::fclose(f) == 0 && ok;
}

TEST_F(ScanTest, FramesAcrossTheScansReadBlocksAreFoundBothWays) {
    const uint32_t first = 441763200, last = first + 3725;
    const uint64_t mib = 1 << 20;
    struct Case {
        const char* what;
        uint64_t first_at, last_at;
    };
    // The offsets are set around blocks of 1 MiB. A marker at mib - 2 has two bytes on each side
    // of the first block's end. In the third row the last block starts at the file size less 1
    // MiB, 2 MiB + 2000, and the marker begins one byte before it.
    const Case cases[] = {
        {"marker split by the first block's end", mib - 2, 2 * mib + 700},
        {"time split by the first block's end", mib - 9, 3 * mib - 3},
        {"last marker split by a backward block's start", 5000, 3 * mib + 2000 - mib - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.File("blocks.mp4");
        Bytes tail = Frame(last, 200);
        ASSERT_TRUE(WriteSparse(path, 3 * mib + 2000, {{c.first_at, Frame(first, 100)}, {c.last_at, tail}}));
        QuillonPlayback playback(&port);
        EXPECT_EQ(playback.ComputeTimeLength(path), int32_t(last - first));
    }
}

// The window thread's scans look at most 16 MiB in from either end: frames
// deeper in a long file count as none.
TEST_F(ScanTest, TheTimeScansStopAtTheirBoundFromEitherEnd) {
    const uint32_t first = 441763200, last = first + 3725;
    const uint64_t mib = 1 << 20, size = 64 * mib;
    struct Case {
        const char* what;
        uint64_t first_at, last_at;
        int32_t length;
        uint32_t time_at_first = first, time_at_last = last;
    };
    // 16 MiB - 2000 lies just inside the forward bound and size - 16 MiB + 1000 just inside the
    // backward one; 24 and 40 MiB lie outside both. In the third and fourth rows both frames are
    // within reach of one end alone, and the length is still 3725. With the times swapped the span
    // would be negative, so 0 is expected.
    const Case cases[] = {
        {"both within the bound", 16 * mib - 2000, size - 16 * mib + 1000, int32_t(last - first)},
        {"both deeper in", 24 * mib, 40 * mib, 0},
        // Never negative, never the whole clock: the span of the frames found.
        {"both near the start", 1000, 16 * mib - 2000, int32_t(last - first)},
        {"both near the end", size - 16 * mib + 1000, size - 2000, int32_t(last - first)},
        {"the later time first", 1000, size - 2000, 0, last, first},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.File("20261213-101112-01000000.mp4");
        ASSERT_TRUE(WriteSparse(path, size,
                                {{c.first_at, Frame(c.time_at_first, 100)}, {c.last_at, Frame(c.time_at_last, 200)}}));
        QuillonPlayback playback(&port);
        EXPECT_EQ(playback.ComputeTimeLength(path), c.length);
        // Starts zeroed, so a year other than 0 means that the open filled in the end. It must do
        // so exactly when the length is not 0.
        STREAM_FILE_INFO info{};
        ASSERT_EQ(playback.OpenStreamFile(path, &info), 1);
        playback.CloseStreamFile();
        EXPECT_EQ(info.end_date.year != 0, c.length != 0) << "the record's end only from found times";
    }
}

// A damaged file: its first frame carries texts, then zeros, then a second
// file-header frame and timed frames at the very end.
std::string WriteDamaged(const testsupport::TempFolder& dir, const std::string& name, uint64_t size) {
    // The texts at the end differ from the early ones, so the result shows how far the scan got.
    // size must not be smaller than this tail. An empty path tells the caller that the file could
    // not be made.
    Bytes end = HeaderFrame("late-host", "late-name");
    Add(&end, TimedFrames(441763200, 2));
    const std::string path = dir.File(name);
    if (!WriteSparse(path, size, {{0, HeaderFrame("early-host", "early-name")}, {size - end.size(), end}})) return {};
    return path;
}

TEST_F(ScanTest, PlayOfALongDamagedFileAnswersAndItsScanFollows) {
    // A gigabyte: the scan behind the play reaches the texts at its end.
    const std::string path = WriteDamaged(dir, "20261213-101112-01000000.mp4", uint64_t(1) << 30);
    ASSERT_FALSE(path.empty());
    QuillonPlayback playback(&port);
    int opened = 0;
    ASSERT_TRUE(testsupport::EndsWithinHangBound([&] { opened = playback.OpenStreamFile(path, nullptr); }));
    ASSERT_EQ(opened, 1);
    // The texts are compared only after the scan has ended, as until then they may still be the
    // early ones.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !playback.ScanningTexts(); }, 120000)) << "the scan never ended";
    EXPECT_STREQ(playback.texts().host, "late-host");
    EXPECT_STREQ(playback.texts().name, "late-name");
    playback.CloseStreamFile();
    // Removing the file also checks that the close let go of it, since Windows normally refuses to
    // remove a file that is open.
    EXPECT_TRUE(std::remove(path.c_str()) == 0);

    // Four terabytes, which no machine reads within the hang bound: the open
    // answers, the scan goes on behind it, and a close
    // lets go of the file without waiting for the scan.
    const std::string huge = WriteDamaged(dir, "20261213-111112-01000000.mp4", uint64_t(4) << 40);
    if (huge.empty()) GTEST_SKIP() << "this folder's file system holds no sparse file of four terabytes";
    ASSERT_TRUE(testsupport::EndsWithinHangBound([&] { opened = playback.OpenStreamFile(huge, nullptr); }))
        << "the open scanned the whole file";
    ASSERT_EQ(opened, 1);
    EXPECT_TRUE(playback.ScanningTexts());
    EXPECT_TRUE(testsupport::EndsWithinHangBound([&] { playback.CloseStreamFile(); })) << "the close waited for the scan";
    // The scan cannot have reached the end of such a file by now, so false here comes from the
    // close.
    EXPECT_FALSE(playback.ScanningTexts());
    EXPECT_TRUE(std::remove(huge.c_str()) == 0);
}

}  // namespace
