// Brenvik.dll as its hosts use it: bound by ordinal, fed through DATA_CALLBACK
// records over generated stream files, showing pictures in the host's window.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "media/brenvik/brenvik.h"
#include "media/common/bytes.h"
#include "media/common/frame.h"
#include "tests/brenvik/testhost.h"
#include "tests/support/pacelog.h"
#include "tests/support/stackcall.h"
#include "tests/support/wait.h"

using namespace brenviktest;

namespace {

// The size of one video window. The host window is made 2 * W wide: slot 0 is shown in its left
// half (columns 0 to 351), slot 1 in its right half (352 to 703). The x0 values and resize
// rectangles below depend on this split.
constexpr int W = 352, H = 288;
// --start 2026-01-01T12:00:00 of the stream tool.
constexpr uint32_t kStart = 820584000;

std::wstring DataFile(const wchar_t* name) {
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring dir(exe);
    dir.resize(dir.find_last_of(L"\\/") + 1);
    return dir + L"brenvik-data\\" + name;
}

// A frame's header together with the byte offset at which that header starts. The tests compare
// this offset with seek positions and with the place where a clip begins.
struct FrameAt {
    size_t pos;
    media::FRAME_HEADER h;
};

// Walks a stream from frame to frame until no header can be decoded. Length counts the data after
// the 16-byte header, so a frame at 0 with length 100 puts the next one at 116.
std::vector<FrameAt> Frames(const std::vector<uint8_t>& bytes) {
    std::vector<FrameAt> out;
    size_t p = 0;
    media::FRAME_HEADER h;
    while (media::DecodeFrameHeader(bytes.data() + p, bytes.size() - p, &h)) {
        out.push_back({p, h});
        p += 16 + h.length;
    }
    return out;
}

// The eight bars fill the upper two thirds of the test picture, here w x h
// from column x0 on.
bool ShowsBarsIn(const std::vector<uint32_t>& px, int stride, int x0, int w, int h, int tolerance) {
    // Samples the middle column of each bar at three heights, away from the edges where scaling
    // blends colours. With w = 352 a bar is 44 wide, so the columns are 22, 66 and so on to 330.
    // With h = 288 the rows are 36, 96 and 144, all above row 192 where the bars end. The stride
    // is in pixels, not bytes.
    for (int bar = 0; bar < 8; ++bar) {
        int x = x0 + bar * w / 8 + w / 16;
        for (int y : {h / 8, h / 3, h / 2}) {
            if (ColourDistance(px[size_t(y) * size_t(stride) + size_t(x)], kBars[bar]) > tolerance) return false;
        }
    }
    return true;
}

// The check for a picture shown at W x H. Pass x0 = 0 for slot 0's half of a host capture or for a
// snapshot, and x0 = W for slot 1's half.
bool ShowsBars(const std::vector<uint32_t>& px, int stride, int x0, int tolerance) {
    return ShowsBarsIn(px, stride, x0, W, H, tolerance);
}

// A snapshot (command 120) of the player in slot index, as the host's file holds it.
std::vector<uint8_t> SnapshotFile(int index) {
    wchar_t dir[MAX_PATH], path[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    // With 0 as its number, GetTempFileNameW picks an unused name and creates the file, so the
    // CREATE_ALWAYS below reopens that empty file.
    GetTempFileNameW(dir, L"bmp", 0, path);
    HANDLE f = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_EQ(0, BrenvikerSendCommand(index, BRENVIK_CMD_SNAPSHOT, INT_PTR(f)));
    // The handle was opened with share mode 0, so it has to be closed before ReadWholeFile can
    // open the same path.
    CloseHandle(f);
    std::vector<uint8_t> bmp = ReadWholeFile(path);
    DeleteFileW(path);
    return bmp;
}

// A w x h 32-bit BMP's pixels as 0x00RRGGBB, top row first (the file's rows are bottom-up).
std::vector<uint32_t> BmpPixels(const std::vector<uint8_t>& bmp, int w = W, int h = H) {
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    // 54 is the 14-byte file header plus the 40-byte info header. A file too short for the pixels
    // gives an empty vector.
    if (bmp.size() < 54 + px.size() * 4) return {};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Turns the row order round: for h = 288, picture row 0 is read from file row 287. A
            // pixel is stored blue, green, red, and its fourth byte is dropped so that it cannot
            // upset a colour comparison.
            const uint8_t* p = &bmp[54 + (size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4];
            px[size_t(y) * size_t(w) + size_t(x)] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
        }
    return px;
}

// Starts the engine before a test and cleans it up after. Slot 0 is the USB player fed from
// g_host[0], slot 1 the file player fed from g_host[1]; both draw into the one shared host window.
class Host : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(1, BrenvikerStartup());
        host = &SharedHost(2 * W, H);
    }
    void TearDown() override {
        // Cleanup has to come before the resets: it ends players a test left open, and until then
        // their callbacks may still be reading from g_host.
        BrenvikerCleanup();
        g_host[0].Reset({});
        g_host[1].Reset({});
    }
    // Opens slot 1 on a data file and moves its picture to the right half of the host window.
    // Returns -2 if the file could not be loaded, which keeps that case apart from the engine's
    // own refusal, -1.
    int OpenFile(const wchar_t* name, int standard = 0, int resolution = 0) {
        if (!UseFile(1, DataFile(name).c_str())) return -2;
        DATA_CALLBACK cb = CallbacksFor(1);
        int index = FileOpenPlayer(&cb, host->hwnd(), host->hwnd(), 0, standard, resolution);
        RECT r = {W, 0, 2 * W, H};
        if (index == 1) {
            EXPECT_EQ(1, BrenvikerResizeWindow(1, &r));
        }
        return index;
    }
    // Opens slot 0 on bytes held in memory, so a test can alter a stream before playing it. Its
    // picture goes to the left half of the host window.
    int OpenUsb(const std::vector<uint8_t>& bytes) {
        g_host[0].Reset(bytes);
        DATA_CALLBACK cb = CallbacksFor(0);
        int index = UsbOpenPlayer(&cb, host->hwnd(), host->hwnd(), 0, 0, 0);
        RECT r = {0, 0, W, H};
        if (index == 0) {
            EXPECT_EQ(1, BrenvikerResizeWindow(0, &r));
        }
        return index;
    }
    // Counts the end-of-play messages the host window has received for one slot: lparam carries
    // the slot and wparam must be 1. The list grows until it is cleared, so a test with several
    // runs has to clear it in between.
    size_t EndsFor(int index) {
        size_t n = 0;
        for (const PlayEnd& e : host->ends) n += (e.lparam == index && e.wparam == 1);
        return n;
    }
    HostWindow* host = nullptr;
};

TEST_F(Host, TimeConversions) {
    BRENVIK_LOCAL_DATE d = {2004, 2, 29};
    BRENVIK_LOCAL_TIME t = {12, 0, 0};
    unsigned long v = LocalTimeToLong(&d, &t);
    // Seconds are counted from the start of 2000. 2000 to 2003 have 366 + 3 * 365 = 1461 days, and
    // 31 + 28 = 59 more lie before 29 February 2004. Noon adds 12 hours.
    EXPECT_EQ((1461u + 59u) * 86400u + 12u * 3600u, v);  // 2000-2003 hold one leap year
    BRENVIK_LOCAL_DATE d2 = {};
    BRENVIK_LOCAL_TIME t2 = {};
    LocalLongToTime(v, &d2, &t2);
    EXPECT_EQ(2004, d2.year);
    EXPECT_EQ(2, d2.month);
    EXPECT_EQ(29, d2.day);
    EXPECT_EQ(12, t2.hour);
    // 366 * 86400 seconds, the whole of leap year 2000, so the result is the first day of 2001. A
    // conversion that gave 2000 only 365 days would answer 2 January.
    LocalLongToTime(31622400, &d2, &t2);
    EXPECT_EQ(2001, d2.year);
    EXPECT_EQ(1, d2.month);
    EXPECT_EQ(1, d2.day);
    // A null pointer yields 0 in one direction. In the other there is nothing to return, so the
    // call below passes if it comes back at all.
    EXPECT_EQ(0u, LocalTimeToLong(nullptr, &t));
    LocalLongToTime(5, nullptr, nullptr);
}

TEST_F(Host, SlotRules) {
    std::vector<uint8_t> bytes = ReadWholeFile(DataFile(L"play.mp4").c_str());
    ASSERT_FALSE(bytes.empty());
    // With no player open, BrenvikerSendCommand answers -1 while the window and seek functions
    // answer 0. The difference matters, since 0 from BrenvikerSendCommand is also a valid answer
    // of an open player.
    EXPECT_EQ(-1, BrenvikerSendCommand(0, BRENVIK_CMD_TIME, 0));
    EXPECT_EQ(-1, BrenvikerSendCommand(1, BRENVIK_CMD_TIME, 0));
    EXPECT_EQ(0, BrenvikerResizeWindow(0, nullptr));
    EXPECT_EQ(0, BrenvikerHideWindow(1, 1));
    EXPECT_EQ(0, BrenvikerFullScreen(1, 0));
    EXPECT_EQ(0, BrenvikerSeekToTime(1, kStart));
    EXPECT_EQ(-1, UsbOpenPlayer(nullptr, host->hwnd(), host->hwnd(), 0, 0, 0));

    ASSERT_EQ(0, OpenUsb(bytes));
    DATA_CALLBACK cb = CallbacksFor(1);
    // A slot holds one player: a second open is refused with -1, and the first player keeps
    // running, as the commands further down show.
    EXPECT_EQ(-1, UsbOpenPlayer(&cb, host->hwnd(), host->hwnd(), 0, 0, 0));
    ASSERT_EQ(1, OpenFile(L"play.mp4"));
    EXPECT_EQ(-1, FileOpenPlayer(&cb, host->hwnd(), host->hwnd(), 0, 0, 0));
    // Indexes on either side of the two slots, 2 and -1, are refused like a closed slot.
    EXPECT_EQ(-1, BrenvikerSendCommand(2, 0, 0));
    EXPECT_EQ(-1, BrenvikerSendCommand(-1, 0, 0));
    EXPECT_EQ(0, BrenvikerSendCommand(0, BRENVIK_CMD_TIME, 0)) << "no frame read yet";
    EXPECT_EQ(0, BrenvikerSendCommand(0, 77, 0)) << "unknown code";
    // A close function acts on its own slot only.
    UsbClosePlayer(1);
    FileClosePlayer(0);
    EXPECT_EQ(0, BrenvikerSendCommand(0, BRENVIK_CMD_TIME, 0));
    EXPECT_EQ(0, BrenvikerSendCommand(1, BRENVIK_CMD_TIME, 0));
    UsbClosePlayer(0);
    EXPECT_EQ(-1, BrenvikerSendCommand(0, BRENVIK_CMD_TIME, 0));
    EXPECT_EQ(0, BrenvikerSendCommand(1, BRENVIK_CMD_TIME, 0));
    EXPECT_EQ(0, OpenUsb(bytes)) << "the slot is free again";
    FileClosePlayer(1);
    EXPECT_EQ(-1, BrenvikerSendCommand(1, BRENVIK_CMD_TIME, 0));
}

TEST_F(Host, BothSlotsPlayTheTestPicture) {
    ASSERT_EQ(1, OpenFile(L"play.mp4"));
    // Both slots get the same stream, so at the end both must report the time of the same last
    // frame.
    ASSERT_EQ(0, OpenUsb(g_host[1].bytes));
    EXPECT_EQ(0, BrenvikerSendCommand(1, BRENVIK_CMD_RUN, INT_PTR(g_host[1].bytes.size())));
    EXPECT_EQ(0, BrenvikerSendCommand(0, BRENVIK_CMD_RUN, INT_PTR(g_host[0].bytes.size())));
    // One capture has to show the bars in both halves at once. Two separate waits would also pass
    // if the players took turns.
    bool both = PumpUntil(4000, [&] {
        std::vector<uint32_t> px = CaptureWindow(host->hwnd(), 2 * W, H);
        return ShowsBars(px, 2 * W, 0, 40) && ShowsBars(px, 2 * W, W, 40);
    });
    EXPECT_TRUE(both) << "the bars of the test picture are not in both video windows";
    ASSERT_TRUE(PumpUntil(8000, [&] { return EndsFor(0) > 0 && EndsFor(1) > 0; }));
    std::vector<uint32_t> px = CaptureWindow(host->hwnd(), 2 * W, H);
    EXPECT_TRUE(ShowsBars(px, 2 * W, W, 40)) << "the last picture stays";
    std::vector<FrameAt> frames = Frames(g_host[1].bytes);
    // After the end BRENVIK_CMD_TIME still answers with the time of the last frame, so it can be
    // compared with the last header in the file.
    EXPECT_EQ(frames.back().h.time, uint32_t(BrenvikerSendCommand(1, BRENVIK_CMD_TIME, 0)));
    EXPECT_EQ(frames.back().h.time, uint32_t(BrenvikerSendCommand(0, BRENVIK_CMD_TIME, 0)));
    EXPECT_EQ(1, BrenvikerHideWindow(0, 1));
    EXPECT_EQ(1, BrenvikerHideWindow(0, 0));
}

TEST_F(Host, SpeedChangesPlayingTime) {
    // Four seconds of pictures at 25 a second, played to the end at each
    // speed. How each run was paced is read from the engine's pacing log:
    // every picture one interval of its speed after the one before, none
    // before its time; unpaced, no picture waits.
    const struct {
        // The interval is one second / 25 / speed: 40000 us at speed 1 and 10000 us at speed 4.
        // Speed 0 means unpaced, hence interval 0.
        int speed;
        int64_t interval_us;
    } runs[] = {{1, 40000}, {4, 10000}, {0, 0}};
    for (const auto& run : runs) {
        SCOPED_TRACE("speed " + std::to_string(run.speed));
        testsupport::PaceLogFile log;
        host = &SharedHost(2 * W, H);  // no end of an earlier run is counted
        ASSERT_EQ(1, OpenFile(L"play.mp4"));
        BrenvikerSendCommand(1, BRENVIK_CMD_SPEED, run.speed);
        BrenvikerSendCommand(1, BRENVIK_CMD_RUN, INT_PTR(g_host[1].bytes.size()));
        ASSERT_TRUE(PumpUntil(60000, [&] { return EndsFor(1) > 0; })) << "the run never ended";
        // The player is closed before its log is read, so that no picture is added while the log
        // is being judged.
        FileClosePlayer(1);
        const std::vector<testsupport::PacedPicture> pictures = testsupport::ReadPaceLog(log.path(), "brenvik-1");
        ASSERT_GE(pictures.size(), 100u) << "four seconds of pictures";
        // Past the end the engine looks for more data once a frame time
        // whatever the speed: only the file's own pictures are counted.
        size_t off_speed = 0;
        // Starts at 1 because the first picture has none before it to keep an interval to. Four
        // seconds at 25 a second make 100 pictures, so indexes 1 to 99 are the file's own.
        for (size_t k = 1; k < 100; ++k) off_speed += pictures[k].interval_us != run.interval_us;
        EXPECT_EQ(0u, off_speed) << "pictures paced at another interval";
        const testsupport::PaceVerdict verdict = testsupport::JudgePace(pictures);
        EXPECT_TRUE(verdict.faults.empty()) << verdict.Text();
    }
}

TEST_F(Host, SeekToTimeOnADamagedIndexFails) {
    std::vector<uint8_t> bytes = ReadWholeFile(DataFile(L"seek.mp4").c_str());
    ASSERT_FALSE(bytes.empty());
    // Index frames pointing at themselves or far before the start.
    bool zero = true;
    for (const FrameAt& f : Frames(bytes)) {
        if (f.h.type != media::kFrameIndex) continue;
        // Overwrites the first seven big-endian words after the 16-byte frame header. Index frames
        // get 0 and 0xfffffff0 in turn, so a walk along the index meets both kinds of damage.
        for (int i = 0; i < 7; ++i) media::PutU32BE(&bytes[f.pos + 16 + size_t(i) * 4], zero ? 0u : 0xfffffff0u);
        zero = !zero;
    }
    ASSERT_EQ(0, OpenUsb(bytes));
    BrenvikerSendCommand(0, BRENVIK_CMD_RUN, INT_PTR(bytes.size()));
    // Paused, not stopped: a stopped player accepts a seek with 1 and leaves the work to the next
    // run, so the damaged index would not be read here.
    BrenvikerSendCommand(0, BRENVIK_CMD_PAUSE, 0);
    for (uint32_t offset : {1u, 10u, 25u}) {
        // Starts at -1, a value the check below rejects, so a seek that never returned cannot pass
        // for one that answered 0.
        int found = -1;
        EXPECT_TRUE(testsupport::EndsWithinHangBound([&] { found = BrenvikerSeekToTime(0, kStart + offset); }))
            << "the seek walked the damaged index without end";
        EXPECT_EQ(0, found);
    }
}

TEST_F(Host, ClipIsHeaderAndFramesByteForByte) {
    ASSERT_EQ(1, OpenFile(L"play.mp4"));
    wchar_t dir[MAX_PATH], path[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    GetTempFileNameW(dir, L"clp", 0, path);
    HANDLE f = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, f);
    BrenvikerSendCommand(1, BRENVIK_CMD_SPEED, 2);
    BrenvikerSendCommand(1, BRENVIK_CMD_RUN, INT_PTR(g_host[1].bytes.size()));
    // Waits until a frame has been read, so that recording begins in the middle of play and the
    // clip has to start at a frame of its own choosing.
    ASSERT_TRUE(PumpUntil(3000, [&] { return BrenvikerSendCommand(1, BRENVIK_CMD_TIME, 0) > 0; }));
    RECORD_PARAM rp = {};
    std::strcpy(rp.host, "192.168.1.20");
    std::strcpy(rp.name, "Lobby");
    rp.file = f;
    EXPECT_EQ(0, BrenvikerSendCommand(1, BRENVIK_CMD_RECORD, INT_PTR(&rp)));
    ASSERT_TRUE(PumpUntil(8000, [&] { return EndsFor(1) > 0; }));
    EXPECT_EQ(0, BrenvikerSendCommand(1, BRENVIK_CMD_RECORD_STOP, 0));
    FileClosePlayer(1);
    DWORD size = GetFileSize(f, nullptr);
    std::vector<uint8_t> clip(size);
    // The engine's writes leave the file pointer at the end of the clip, so it is moved back
    // before reading through the same handle.
    SetFilePointer(f, 0, nullptr, FILE_BEGIN);
    DWORD got = 0;
    ReadFile(f, clip.data(), size, &got, nullptr);
    CloseHandle(f);
    DeleteFileW(path);

    // The clip header takes 144 bytes: 16 for the frame header, then two 64-byte text fields at 16
    // and 80. The further 1000 bytes make sure that frames follow it.
    ASSERT_GT(clip.size(), 144u + 1000u);
    const uint8_t head[16] = {0x55, 0xAA, 0xAA, 0x55, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 128};
    EXPECT_EQ(0, std::memcmp(clip.data(), head, 16));
    EXPECT_STREQ("192.168.1.20", reinterpret_cast<const char*>(&clip[16]));
    EXPECT_STREQ("Lobby", reinterpret_cast<const char*>(&clip[80]));
    // The host text has 12 characters and a terminator, 13 bytes in all. The rest of its field,
    // bytes 29 to 79, must be zero and not hold leftover memory.
    for (size_t i = 16 + 13; i < 80; ++i) EXPECT_EQ(0, clip[i]) << i;
    // The rest is the file from some frame on, to its end.
    const std::vector<uint8_t>& file = g_host[1].bytes;
    size_t rest = clip.size() - 144;
    ASSERT_LE(rest, file.size());
    // Recording ran to the end of the stream, so the clip's frames must be the tail of the file.
    // With a file of 50000 bytes and a clip of 20144, the rest is 20000 and must begin at offset
    // 30000, which has to be the start of a frame.
    size_t from = file.size() - rest;
    bool at_frame = false;
    for (const FrameAt& fr : Frames(file)) at_frame |= fr.pos == from;
    EXPECT_TRUE(at_frame);
    EXPECT_EQ(0, std::memcmp(clip.data() + 144, file.data() + from, rest));
}

TEST_F(Host, SnapshotIsABmpOfThePicture) {
    ASSERT_EQ(1, OpenFile(L"play.mp4"));
    BrenvikerSendCommand(1, BRENVIK_CMD_RUN, INT_PTR(g_host[1].bytes.size()));
    ASSERT_TRUE(PumpUntil(3000, [&] { return BrenvikerSendCommand(1, BRENVIK_CMD_TIME, 0) > 0; }));
    std::vector<uint8_t> bmp = SnapshotFile(1);
    // 405504 is 352 * 288 * 4, the pixels of a 32-bit picture. Rows need no padding at four bytes
    // a pixel.
    ASSERT_EQ(54u + 405504u, bmp.size());
    EXPECT_EQ(0, std::memcmp(bmp.data(), "BM", 2));
    // These are the standard BMP header fields: file size at 2, pixel offset at 10, info header
    // size at 14, width at 18, height at 22, planes at 26 and bits per pixel at 28. The height is
    // positive, which marks the rows as bottom-up; BmpPixels relies on that.
    EXPECT_EQ(bmp.size(), media::GetU32LE(&bmp[2]));
    EXPECT_EQ(54u, media::GetU32LE(&bmp[10]));
    EXPECT_EQ(40u, media::GetU32LE(&bmp[14]));
    EXPECT_EQ(uint32_t(W), media::GetU32LE(&bmp[18]));
    EXPECT_EQ(uint32_t(H), media::GetU32LE(&bmp[22]));
    EXPECT_EQ(1, media::GetU16LE(&bmp[26]));
    EXPECT_EQ(32, media::GetU16LE(&bmp[28]));
    EXPECT_TRUE(ShowsBars(BmpPixels(bmp), W, 0, 40));
}

// Recordings of both resolutions and standards, and streams whose pictures
// have another size than the recording's codes say: the player's picture has
// the size of the codes, the stream's picture scaled into it, and the window
// shows it.
TEST_F(Host, PicturesOfEachResolutionAndOfAForeignSizeAreShown) {
    const struct {
        const wchar_t* file;  // written by the stream tool with --size as named
        // Standard 0 gives 288 lines and 1 gives 240; resolution 0 gives a width of 352 and 1
        // gives 704. The file's own size has no say: 2cif.mp4 appears once at 704 and once at 352.
        int standard, resolution;
        int width, height;
    } cases[] = {
        {L"2cif.mp4", 0, 1, 704, 288},      {L"ntsc-2cif.mp4", 1, 1, 704, 240},
        {L"play.mp4", 0, 1, 704, 288},      {L"d1.mp4", 0, 1, 704, 288},
        {L"ntsc-d1.mp4", 1, 1, 704, 240},   {L"2cif.mp4", 0, 0, 352, 288},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.standard << "/" << c.resolution << " "
                                        << std::string(c.file, c.file + wcslen(c.file)));
        ASSERT_EQ(1, OpenFile(c.file, c.standard, c.resolution));
        BrenvikerSendCommand(1, BRENVIK_CMD_RUN, INT_PTR(g_host[1].bytes.size()));
        ASSERT_TRUE(PumpUntil(3000, [&] { return BrenvikerSendCommand(1, BRENVIK_CMD_TIME, 0) > 0; }));
        // The picture in the player's window (W x H beside slot 0's).
        EXPECT_TRUE(PumpUntil(4000, [&] {
            // The window stays W x H whatever size the player's picture has, so the bars are
            // looked for at window size here and at the size of the codes in the snapshot below.
            return ShowsBarsIn(CaptureWindow(host->hwnd(), 2 * W, H), 2 * W, W, W, H, 40);
        })) << "no test picture in the video window";
        std::vector<uint8_t> bmp = SnapshotFile(1);
        // For standard 1 and resolution 1 this is 54 + 704 * 240 * 4 = 675894 bytes.
        ASSERT_EQ(54u + size_t(c.width) * size_t(c.height) * 4u, bmp.size());
        EXPECT_EQ(uint32_t(c.width), media::GetU32LE(&bmp[18]));
        EXPECT_EQ(uint32_t(c.height), media::GetU32LE(&bmp[22]));
        EXPECT_TRUE(ShowsBarsIn(BmpPixels(bmp, c.width, c.height), c.width, 0, c.width, c.height, 40))
            << "the snapshot does not hold the test picture";
        // The slot must be freed before the next case, or its OpenFile would be refused with -1.
        FileClosePlayer(1);
        g_host[1].Reset({});
    }
}

TEST_F(Host, SnapshotOfAPausedPlayerIsThePictureItShows) {
    ASSERT_EQ(1, OpenFile(L"play.mp4"));
    BrenvikerSendCommand(1, BRENVIK_CMD_RUN, INT_PTR(g_host[1].bytes.size()));
    ASSERT_TRUE(PumpUntil(3000, [&] { return BrenvikerSendCommand(1, BRENVIK_CMD_TIME, 0) > 0; }));
    BrenvikerSendCommand(1, BRENVIK_CMD_PAUSE, 0);
    // The paused picture: the window's content once it shows the test
    // picture and has held still for 300 ms (a picture already under way when
    // the pause came may follow; on a loaded machine the first picture may
    // not be on the screen yet when the pause comes).
    std::vector<uint32_t> shown;
    // Shown starts empty, so the first capture always counts as a change and starts the 300 ms
    // afresh. So does any later change, and any capture without the bars, however still the window
    // is.
    DWORD still_since = GetTickCount();
    ASSERT_TRUE(PumpUntil(5000, [&] {
        std::vector<uint32_t> now = CaptureWindow(host->hwnd(), 2 * W, H);
        if (now != shown || !ShowsBarsIn(now, 2 * W, W, W, H, 40)) {
            shown = std::move(now);
            still_since = GetTickCount();
            return false;
        }
        return GetTickCount() - still_since >= 300;
    })) << "the paused window kept changing or showed no picture";
    std::vector<uint8_t> bmp = SnapshotFile(1);
    ASSERT_EQ(54u + 405504u, bmp.size());
    EXPECT_EQ(bmp.size(), media::GetU32LE(&bmp[2]));
    // Pixel for pixel the picture in the video window, running clock
    // included. A paint of the paused picture held up past the 300 ms above
    // may still come: the window is read again until it is the snapshot's
    // picture, for 3 s; a snapshot of any other picture never matches.
    const std::vector<uint32_t> px = BmpPixels(bmp);
    // Counts the pixels that differ. The snapshot is W wide while the capture is 2 * W wide with
    // slot 1 on the right, so snapshot pixel (x, y) is compared with capture pixel (W + x, y). The
    // limit of 4 is far tighter than the 40 used to recognise the bars, because here the exact
    // frame matters.
    int differ = 0;
    PumpUntil(3000, [&] {
        differ = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                differ += ColourDistance(px[size_t(y) * W + size_t(x)], shown[size_t(y) * 2 * W + W + size_t(x)]) > 4;
        if (differ == 0) return true;
        shown = CaptureWindow(host->hwnd(), 2 * W, H);
        return false;
    });
    EXPECT_EQ(0, differ);
}

TEST_F(Host, JumpOrSeekAfterStopTakesEffectWhenPlayResumes) {
    ASSERT_EQ(1, OpenFile(L"seek.mp4"));
    std::vector<FrameAt> keys;
    // Picks key frames at least 20 seconds into the recording, far enough from the start that play
    // at normal speed cannot reach them within the waits below.
    for (const FrameAt& f : Frames(g_host[1].bytes))
        if (f.h.type == media::kFrameKey && f.h.time >= kStart + 20) keys.push_back(f);
    ASSERT_FALSE(keys.empty());
    const FrameAt& late = keys.front();
    auto now = [] { return uint32_t(BrenvikerSendCommand(1, BRENVIK_CMD_TIME, 0)); };
    BrenvikerSendCommand(1, BRENVIK_CMD_RUN, INT_PTR(g_host[1].bytes.size()));
    ASSERT_TRUE(PumpUntil(3000, [&] { return now() > 0; }));

    // The operator moves the slider of a stopped player, then plays.
    BrenvikerSendCommand(1, BRENVIK_CMD_STOP, 0);
    // Cleared after the stop, so that the log holds nothing but seeks made from here on.
    g_host[1].seek_log.clear();
    // A jump takes a byte position in the stream. On a stopped player it is accepted with 1 and
    // kept for later; the seek callback must not be called yet.
    EXPECT_EQ(1, BrenvikerSendCommand(1, BRENVIK_CMD_JUMP, INT_PTR(late.pos)));
    EXPECT_TRUE(g_host[1].seek_log.empty()) << "a stopped player read the host's stream";
    BrenvikerSendCommand(1, BRENVIK_CMD_RUN, INT_PTR(g_host[1].bytes.size()));
    // Read straight after the run command without pumping messages, so the kept jump must be
    // carried out before that command returns, and exactly once.
    ASSERT_EQ(1u, g_host[1].seek_log.size());
    EXPECT_EQ(late.pos, g_host[1].seek_log[0]);
    EXPECT_TRUE(PumpUntil(3000, [&] { return now() >= late.h.time; })) << now();

    BrenvikerSendCommand(1, BRENVIK_CMD_STOP, 0);
    g_host[1].seek_log.clear();
    EXPECT_EQ(1, BrenvikerSeekToTime(1, kStart + 5));
    EXPECT_TRUE(g_host[1].seek_log.empty()) << "a stopped player read the host's stream";
    BrenvikerSendCommand(1, BRENVIK_CMD_RUN, INT_PTR(g_host[1].bytes.size()));
    ASSERT_FALSE(g_host[1].seek_log.empty());
    // Play had moved past 20 seconds, so a time between 3 and 7 shows that the player really went
    // back. Two seconds are allowed on either side of the 5 asked for, since a seek lands on a
    // frame near the time.
    EXPECT_TRUE(PumpUntil(3000, [&] { return now() >= kStart + 3 && now() <= kStart + 7; })) << now();
}

TEST_F(Host, FrameStepOnAPausedPlayer) {
    ASSERT_EQ(1, OpenFile(L"play.mp4"));
    BrenvikerSendCommand(1, BRENVIK_CMD_RUN, INT_PTR(g_host[1].bytes.size()));
    ASSERT_TRUE(PumpUntil(3000, [&] { return BrenvikerSendCommand(1, BRENVIK_CMD_TIME, 0) > 0; }));
    BrenvikerSendCommand(1, BRENVIK_CMD_PAUSE, 0);
    // Wine's graph cannot step: the engine says so in a message box, which
    // is read and closed as a user would.
    std::atomic<bool> done{false};
    std::string text;
    // The step command does not return while its message box is open, so another thread has to
    // find and close the box. FindWindowW matches the whole title, so the string must equal the
    // engine's letter for letter.
    std::thread closer([&] {
        while (!done) {
            HWND box = FindWindowW(L"#32770", L"infomation");
            if (box) {
                // 0xffff is the control id of the text label in a standard message box.
                HWND label = GetDlgItem(box, 0xffff);
                char buf[256] = {};
                if (label) SendMessageA(label, WM_GETTEXT, sizeof(buf), LPARAM(buf));
                text = buf;
                PostMessageW(box, WM_COMMAND, IDOK, 0);
                return;
            }
            Sleep(50);
        }
    });
    int result = BrenvikerSendCommand(1, BRENVIK_CMD_STEP, 0);
    // Lets the thread end even if no box ever appeared. Text is read after the join, so the two
    // threads do not touch it at the same time.
    done = true;
    closer.join();
    EXPECT_EQ(0, result);
    EXPECT_EQ("Operating system does not setup DirectX8, so that Playback Step Command fail!", text);
}

TEST_F(Host, CloseDuringPlayEndsEveryCallback) {
    ASSERT_EQ(1, OpenFile(L"seek.mp4"));
    ASSERT_EQ(0, OpenUsb(g_host[1].bytes));
    BrenvikerSendCommand(1, BRENVIK_CMD_RUN, INT_PTR(g_host[1].bytes.size()));
    BrenvikerSendCommand(0, BRENVIK_CMD_RUN, INT_PTR(g_host[0].bytes.size()));
    // Both players must be well into their streams before one is closed; otherwise the close might
    // not meet a running read.
    ASSERT_TRUE(PumpUntil(3000, [&] { return g_host[1].reads > 5 && g_host[0].reads > 5; }));
    FileClosePlayer(1);
    // Set once the close has returned: from then on a callback counts as a call after close. The
    // 200 ms of pumping give a late one time to show itself.
    g_host[1].closed = true;
    Pump(200);
    EXPECT_EQ(0, g_host[1].calls_after_close.load());
    EXPECT_GT(g_host[0].reads.load(), 5) << "the other slot plays on";
    // Slot 0 is still playing here, so Cleanup itself has to end its callbacks. TearDown calls
    // Cleanup again, which must therefore be harmless a second time.
    BrenvikerCleanup();
    g_host[0].closed = true;
    Pump(200);
    EXPECT_EQ(0, g_host[0].calls_after_close.load());
    EXPECT_EQ(-1, BrenvikerSendCommand(0, BRENVIK_CMD_TIME, 0));
}

#if defined(__i386__)
// Every export follows the C convention: a host built for either convention
// finds its arguments still on the stack, and removes them itself.
TEST_F(Host, ExportsLeaveTheirArgumentsToTheCaller) {
    using testsupport::Word;
    HMODULE dll = GetModuleHandleW(L"Brenvik.dll");
    ASSERT_NE(dll, nullptr);
    BRENVIK_LOCAL_DATE d = {2004, 2, 29};
    BRENVIK_LOCAL_TIME t = {12, 0, 0};
    BRENVIK_LOCAL_DATE d2 = {};
    BRENVIK_LOCAL_TIME t2 = {};
    const uint32_t kNone = 0xFFFFFFFFu;  // result not checked
    // The rows need no open player: opens get a null callback record, closes get slot 5, and the
    // other calls name empty slots or convert times. Arguments are plain 32-bit words in the order
    // they are declared.
    const struct {
        int ordinal;
        std::vector<uint32_t> args;
        uint32_t result;
    } kCases[] = {
        {3, {0, Word(host->hwnd()), Word(host->hwnd()), 0, 0, 0}, uint32_t(-1)},
        {4, {5}, kNone},
        {5, {0, Word(host->hwnd()), Word(host->hwnd()), 0, 0, 0}, uint32_t(-1)},
        {6, {5}, kNone},
        {7, {2, BRENVIK_CMD_TIME, 0}, uint32_t(-1)},
        {8, {0, 0}, 0},
        {9, {1, 0}, 0},
        {10, {1, 1}, 0},
        {11, {31622400, Word(&d2), Word(&t2)}, kNone},
        {12, {Word(&d), Word(&t)}, (1461u + 59u) * 86400u + 12u * 3600u},
        {13, {1, kStart}, 0},
    };
    for (const auto& c : kCases) {
        // MAKEINTRESOURCEA makes GetProcAddress look the function up by ordinal, the way the hosts
        // bind it.
        const void* fn = reinterpret_cast<const void*>(GetProcAddress(dll, MAKEINTRESOURCEA(c.ordinal)));
        ASSERT_NE(fn, nullptr) << "ordinal " << c.ordinal;
        testsupport::StackCall r = testsupport::CallCountingPops(fn, c.args.data(), int(c.args.size()));
        // A __cdecl function leaves its arguments for the caller, so nothing may be popped. A
        // __stdcall export would remove them itself and show up here.
        EXPECT_EQ(0, r.popped) << "ordinal " << c.ordinal;
        if (c.result != kNone) {
            EXPECT_EQ(c.result, r.result) << "ordinal " << c.ordinal;
        }
    }
    // The call through ordinal 11 filled d2, which shows that its three arguments arrived in the
    // right order.
    EXPECT_EQ(2001, d2.year);
    EXPECT_EQ(1, d2.month);
    EXPECT_EQ(1, d2.day);
}

// A host whose callbacks are __stdcall (they remove their own arguments):
// the engine calls them through its thunk, which puts the stack back either
// way, so playing, jumping and seeking work as with __cdecl callbacks.
int __stdcall StdcallRead(char* buffer, int length) {
    HostData& d = g_host[1];
    ++d.reads;
    size_t p = d.pos;
    if (length <= 0 || p >= d.bytes.size()) return 0;
    size_t n = std::min(d.bytes.size() - p, size_t(length));
    std::memcpy(buffer, d.bytes.data() + p, n);
    d.pos = p + n;
    return int(n);
}
// Takes any position and logs it for the test. One past the end does no harm, because the next
// read then returns 0.
int __stdcall StdcallSeek(unsigned long position, unsigned long) {
    HostData& d = g_host[1];
    ++d.seeks;
    d.seek_log.push_back(uint32_t(position));
    d.pos = position;
    return 0;
}

TEST_F(Host, StdcallCallbacksPlayJumpAndSeek) {
    std::vector<uint8_t> bytes = ReadWholeFile(DataFile(L"seek.mp4").c_str());
    ASSERT_FALSE(bytes.empty());
    g_host[1].Reset(bytes);
    DATA_CALLBACK cb;
    // The casts change the pointer types only; the functions still remove their own arguments,
    // which is what the engine's thunk has to cope with.
    cb.read = reinterpret_cast<BRENVIK_READ>(reinterpret_cast<void*>(&StdcallRead));
    cb.seek = reinterpret_cast<BRENVIK_SEEK>(reinterpret_cast<void*>(&StdcallSeek));
    ASSERT_EQ(1, FileOpenPlayer(&cb, host->hwnd(), host->hwnd(), 0, 0, 0));
    RECT r = {W, 0, 2 * W, H};
    EXPECT_EQ(1, BrenvikerResizeWindow(1, &r));
    EXPECT_EQ(0, BrenvikerSendCommand(1, BRENVIK_CMD_SPEED, 0));
    EXPECT_EQ(0, BrenvikerSendCommand(1, BRENVIK_CMD_RUN, INT_PTR(bytes.size())));
    EXPECT_TRUE(PumpUntil(4000, [&] {
        return ShowsBars(CaptureWindow(host->hwnd(), 2 * W, H), 2 * W, W, 40);
    })) << "no test picture through __stdcall callbacks";
    // Jump and seek act at once on a paused player, so the seek log can be checked right after
    // each call.
    BrenvikerSendCommand(1, BRENVIK_CMD_PAUSE, 0);

    std::vector<FrameAt> frames = Frames(bytes);
    std::vector<FrameAt> keys;
    for (const FrameAt& f : frames)
        if (f.h.type == media::kFrameKey) keys.push_back(f);
    ASSERT_GE(keys.size(), 3u);
    g_host[1].seek_log.clear();
    EXPECT_EQ(1, BrenvikerSendCommand(1, BRENVIK_CMD_JUMP, INT_PTR(keys[1].pos)));
    ASSERT_FALSE(g_host[1].seek_log.empty());
    EXPECT_EQ(keys[1].pos, g_host[1].seek_log.back());
    g_host[1].seek_log.clear();
    // Which frame the seek picks is left open, but its last position must be the start of a frame,
    // or decoding could not go on from there.
    EXPECT_EQ(1, BrenvikerSeekToTime(1, kStart + 20));
    ASSERT_FALSE(g_host[1].seek_log.empty());
    bool on_frame = false;
    for (const FrameAt& f : frames) on_frame = on_frame || f.pos == g_host[1].seek_log.back();
    EXPECT_TRUE(on_frame);

    // At speed 0 the first run may already have reached the end, so its message is dropped and the
    // wait below needs an end from this run.
    host->ends.clear();
    BrenvikerSendCommand(1, BRENVIK_CMD_RUN, INT_PTR(bytes.size()));
    EXPECT_TRUE(PumpUntil(15000, [&] { return EndsFor(1) > 0; }));
    EXPECT_EQ(frames.back().h.time, uint32_t(BrenvikerSendCommand(1, BRENVIK_CMD_TIME, 0)));
    FileClosePlayer(1);
}
#endif

// Run by depth16.sh on a 16-bit display.
TEST(Depth, StartupRefusesOtherThan24Or32Bits) {
    char want[8] = {};
    // The variable being set is enough to run the test; its value is not used. Without it the test
    // is skipped, since on a display of another depth no box would appear.
    if (!GetEnvironmentVariableA("KX_EXPECT_DEPTH", want, sizeof(want))) GTEST_SKIP() << "needs a 16-bit display";
    std::atomic<bool> done{false};
    std::string text, caption;
    std::thread closer([&] {
        while (!done) {
            // Searches without a title, so a wrong caption fails the comparison below instead of
            // leaving the box open and the startup call waiting.
            HWND box = FindWindowW(L"#32770", nullptr);
            if (box) {
                char buf[256] = {};
                GetWindowTextA(box, buf, sizeof(buf));
                caption = buf;
                HWND label = GetDlgItem(box, 0xffff);
                if (label) SendMessageA(label, WM_GETTEXT, sizeof(buf), LPARAM(buf));
                text = buf;
                PostMessageW(box, WM_COMMAND, IDOK, 0);
                return;
            }
            Sleep(50);
        }
    });
    int result = BrenvikerStartup();
    done = true;
    closer.join();
    EXPECT_EQ(0, result);
    EXPECT_EQ("Application can't support 16 bit mode !", text);
    EXPECT_EQ("Error", caption);
    // Cleanup is also called after a refused startup, so it has to cope with an engine that never
    // started.
    BrenvikerCleanup();
}

}  // namespace
