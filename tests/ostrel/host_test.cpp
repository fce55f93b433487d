// Ostrel.dll as its hosts use it: bound by ordinal, fed by a peer over real
// loopback sockets (the recorder's side of a talk session) or by the host's
// DATA_CALLBACK, posting its notices to a host window.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "media/common/bytes.h"

#include "media/ostrel/ostrel.h"
#include "tests/ostrel/peer.h"
#include "tests/ostrel/stream_fixture.h"
#include "tests/support/pesocket.h"
#include "tests/support/smalldisk.h"
#include "tests/support/wait.h"

using namespace ostreltest;
using pesocket::Socket;
using namespace ostrelpeer;

namespace {

class Winsock : public ::testing::Environment {
public:
    void SetUp() override {
        WSADATA wsa;
        ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &wsa));
        // The library is started after Winsock and cleaned up before it, so sockets are available
        // for as long as the library is up.
        ASSERT_EQ(1, OstrelStartup());
    }
    void TearDown() override {
        OstrelCleanup();
        WSACleanup();
    }
};
// The framework takes ownership of the environment and deletes it. The variable exists so that the
// registration runs during static initialisation, before the tests start.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new Winsock);

// n audio frames of a 440 Hz tone with times first, first + 1, ...
std::vector<uint8_t> ToneFrames(uint32_t first, int n) {
    // The coder state and the sample position outlive the call, so frames from successive calls
    // join into one unbroken tone, even when a test puts other frames between them.
    static media::AdpcmState state;
    static size_t sample = 0;
    std::vector<uint8_t> s;
    for (int i = 0; i < n; ++i, sample += 320) AddFrame(&s, media::kFrameAudio, first + uint32_t(i), ToneBlock(440, sample, &state));
    return s;
}

// The host's stream for the callback players.
std::vector<uint8_t> g_stream;
// One read position shared by all the callbacks in these tests. A test sets it back together with
// the stream before it opens a player.
size_t g_pos = 0;
int __cdecl HostRead(char* buffer, int length) {
    // The inner minimum covers a position past the end, which HostSeek accepts: with 100 bytes and
    // g_pos at 150 it gives 100 - 100 = 0, where a plain difference would wrap to a huge size. The
    // read then returns 0, the end of the data.
    size_t n = std::min(size_t(length), g_stream.size() - std::min(g_pos, g_stream.size()));
    if (n) std::memcpy(buffer, g_stream.data() + g_pos, n);
    g_pos += n;
    return int(n);
}
int __cdecl HostSeek(unsigned long position, unsigned long) {
    g_pos = position;
    return 0;
}
const OSTREL_DATA_CALLBACK kHost = {&HostRead, &HostSeek};

// A receiver-mode player on a fresh pair whose recorder already sent `first`.
struct Session {
    Socket recorder, client;
    // Stays -1 if the open fails or is never reached. Destroying a Session closes no player, so a
    // test has to close the slot by its index.
    int index = -1;
};
// The bytes are sent before the open because a receiver player waits inside the open for more than
// 128 of them, on this same thread. The function returns nothing since ASSERT macros need a void
// function; the result is in s->index.
void OpenSession(Session* s, const std::vector<uint8_t>& first, HWND notify) {
    TcpPair(&s->recorder, &s->client);
    ASSERT_TRUE(SendBytes(s->recorder, first));
    s->index = NetOpenOstrel(s->client.get(), 1, nullptr, notify);
}

// A request player's peer on the recorder's end: each request's command and
// argument go to `answer`, and what it gives is sent back.
std::thread RequestPeer(Socket& recorder, std::function<std::vector<uint8_t>(uint16_t, uint32_t)> answer) {
    // The socket is held by reference and must outlive the thread, while answer is copied. What
    // answer itself refers to is used on this thread, so a test reads it after the join.
    return std::thread([&recorder, answer] {
        uint8_t req[12];
        // The loop ends when the player's end of the connection is closed, so a test closes its
        // client before it joins. An empty answer sends nothing and keeps the peer serving.
        while (pesocket::RecvAll(recorder.get(), req, 12)) {
            const std::vector<uint8_t> out = answer(media::GetU16BE(req + 2), media::GetU32BE(req + 8));
            if (!out.empty() && !SendBytes(recorder, out)) break;
        }
    });
}

}  // namespace

TEST(OstrelOpen, MoreThan128BytesWithinTheWaitOpenASlotAndTheSocketStaysTheCallers) {
    Session s;
    OpenSession(&s, std::vector<uint8_t>(129, 0x11), nullptr);
    ASSERT_EQ(0, s.index);
    NetCloseOstrel(s.index);
    // The command doubles as a probe here and in later tests: a slot without a player answers -1.
    EXPECT_EQ(-1, OstrelSendCommand(0, OSTREL_CMD_TIME, 0));
    // Closing the player left the socket open: it still carries bytes both ways.
    ASSERT_TRUE(SendBytes(s.client, {1, 2, 3}));
    uint8_t got[3] = {};
    // Bounds the receive, so that a socket closed by mistake fails the test and does not hang it.
    pesocket::SetTimeout(s.recorder.get(), 10000);
    ASSERT_TRUE(pesocket::RecvAll(s.recorder.get(), got, 3));
    EXPECT_EQ(3, got[2]);
}

TEST(OstrelOpen, SilenceOrOnly128BytesFailAfterTheWait) {
    for (size_t bytes : {size_t(0), size_t(128)}) {
        Session s;
        const DWORD start = GetTickCount();
        OpenSession(&s, std::vector<uint8_t>(bytes, 0x22), nullptr);
        EXPECT_EQ(-1, s.index) << bytes;
        // Checked only from below, since a loaded machine may take longer. The unsigned difference
        // stays right even if the tick count wraps in between.
        EXPECT_GE(GetTickCount() - start, 2900u) << bytes;
        // The slot stayed free.
        EXPECT_EQ(-1, OstrelSendCommand(0, OSTREL_CMD_TIME, 0));
    }
}

TEST(OstrelSlots, TheSeventeenthNetworkOpenFailsWhileTheUsbAndFilePlayersStillOpen) {
    // Held by pointer so that each Session keeps its address while the vector grows, and kept to
    // the end so that the sockets stay open under the players.
    std::vector<std::unique_ptr<Session>> sessions;
    for (int i = 0; i < 17; ++i) {
        sessions.push_back(std::make_unique<Session>());
        OpenSession(sessions.back().get(), ToneFrames(1, 2), nullptr);
        // Network players fill slots 0 to 15 in order. The seventeenth open must not spill into 16
        // or 17, which belong to the USB and the file player.
        EXPECT_EQ(i < 16 ? i : -1, sessions.back()->index) << i;
    }
    g_stream = ToneFrames(1, 4);
    g_pos = 0;
    EXPECT_EQ(OSTREL_USB_PLAYER, UsbOpenPlayer(&kHost, nullptr, nullptr));
    // The USB player has a single slot, so a second open fails while the first one is held; the
    // file player below behaves alike.
    EXPECT_EQ(-1, UsbOpenPlayer(&kHost, nullptr, nullptr));
    EXPECT_EQ(OSTREL_FILE_PLAYER, FileOpenPlayer(&kHost, nullptr, nullptr));
    EXPECT_EQ(-1, FileOpenPlayer(&kHost, nullptr, nullptr));
    EXPECT_EQ(-1, UsbOpenPlayer(nullptr, nullptr, nullptr));

    // Each close acts on its own slots only.
    struct Close {
        void(OSTREL_CALL* fn)(int);
        int index;
        int closed;  // the slot that is empty afterwards, or -1
    } closes[] = {{&NetCloseOstrel, 16, -1}, {&NetCloseOstrel, 17, -1}, {&UsbClosePlayer, 5, -1},
                  {&FileClosePlayer, 16, -1}, {&UsbClosePlayer, 17, -1}, {&NetCloseOstrel, 5, 5},
                  {&UsbClosePlayer, 16, 16},  {&FileClosePlayer, 17, 17}, {&NetCloseOstrel, -1, -1},
                  {&NetCloseOstrel, 18, -1}};
    // Adds up the slots emptied so far. After each row all 18 slots are probed against it, so a
    // close that hit the wrong slot shows at once, and so does one that did nothing.
    bool closed[18] = {};
    for (const Close& c : closes) {
        c.fn(c.index);
        if (c.closed >= 0) closed[c.closed] = true;
        for (int i = 0; i < 18; ++i) {
            const bool open = OstrelSendCommand(i, OSTREL_CMD_TIME, 0) != -1;
            EXPECT_EQ(!closed[i], open) << "slot " << i << " after closing " << c.index;
        }
    }
    // The freed network slot is the first one taken again.
    Session again;
    OpenSession(&again, ToneFrames(1, 2), nullptr);
    EXPECT_EQ(5, again.index);
    // Goes over all the network slots, including 5, which was taken again; 16 and 17 were emptied
    // by the rows above.
    for (int i = 0; i < 16; ++i) NetCloseOstrel(i);
    for (int i = 0; i < 18; ++i) EXPECT_EQ(-1, OstrelSendCommand(i, OSTREL_CMD_TIME, 0)) << i;
}

TEST(OstrelCommands, PauseAndJumpDoNothingOnAReceiverAndBadIndexesFindNoPlayer) {
    std::vector<uint8_t> bytes;
    // The key frame stands at the very start and only tone frames follow. On the callback player a
    // jump to 0 therefore finds it, while a jump to 1 begins inside it and finds no other.
    AddFrame(&bytes, media::kFrameKey, 7, std::vector<uint8_t>(100, 1));
    std::vector<uint8_t> tone = ToneFrames(8, 3);
    bytes.insert(bytes.end(), tone.begin(), tone.end());
    Session s;
    OpenSession(&s, bytes, nullptr);
    ASSERT_EQ(0, s.index);
    g_stream = bytes;
    g_pos = 0;
    ASSERT_EQ(OSTREL_USB_PLAYER, UsbOpenPlayer(&kHost, nullptr, nullptr));
    // A result of 0 means that the player exists but had nothing to do or did not succeed; -1
    // means that there is no player. Codes 4 and 77 are unknown, so an open player answers them
    // with 0.
    struct Case {
        int index;
        int code;
        INT_PTR argument;
        int result;
    } cases[] = {
        {0, OSTREL_CMD_PAUSE, 0, 0},   {0, OSTREL_CMD_JUMP, 0, 0},      {16, OSTREL_CMD_JUMP, 0, 1},
        {16, OSTREL_CMD_JUMP, 1, 0},   {16, OSTREL_CMD_PAUSE, 0, 0},    {0, 4, 5, 0},
        {0, OSTREL_CMD_VOLUME, -500, 0}, {0, OSTREL_CMD_BALANCE, 100, 0}, {0, 77, 0, 0},
        {-1, OSTREL_CMD_RUN, 0, -1},   {18, OSTREL_CMD_RUN, 0, -1},     {3, OSTREL_CMD_RUN, 0, -1},
        {17, OSTREL_CMD_TIME, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, OstrelSendCommand(c.index, c.code, c.argument)) << c.index << " " << c.code;
    // A receiver player cannot seek; helpers of bad or empty slots answer 0.
    EXPECT_EQ(0, PlayerSeekToTime(0, 0));
    RECT r = {0, 0, 10, 10};
    // One index below the range, one slot inside it that was never opened, and the first index
    // above it.
    for (int index : {-1, 3, 18}) {
        EXPECT_EQ(0, PlayerSeekToTime(index, 0));
        EXPECT_EQ(0, PlayerResizeWindow(index, &r));
        EXPECT_EQ(0, PlayerFullScreen(index, 1));
        EXPECT_EQ(0, PlayerHideWindow(index, 1));
    }
    // An audio graph has no video window to act on.
    EXPECT_EQ(0, PlayerResizeWindow(0, &r));
    UsbClosePlayer(16);
    NetCloseOstrel(0);
}

TEST(OstrelSeek, SeekToTimeOnCallbacksStopsAtTheFirstKeyFrameAtOrAfterTheTarget) {
    // Key frames at 100, 103, 106, 109 with tone frames between; damage before 106.
    std::vector<uint8_t> bytes;
    for (uint32_t t = 100; t < 112; ++t) {
        // The damage starts with the first two bytes of a frame's magic, so a search for 104 has
        // to get past a false start before it finds the key frame at 106.
        if (t == 106) bytes.insert(bytes.end(), {0x55, 0xAA, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17});
        if (t % 3 == 1)
            AddFrame(&bytes, media::kFrameKey, t, std::vector<uint8_t>(300, uint8_t(t)));
        else {
            std::vector<uint8_t> f = ToneFrames(t, 1);
            bytes.insert(bytes.end(), f.begin(), f.end());
        }
    }
    struct Case {
        unsigned long target;
        int result;
        // Used only where the search succeeds; the rows that fail are compared with the time read
        // before the call.
        int time;
    } cases[] = {{0, 1, 100}, {100, 1, 100}, {101, 1, 103}, {103, 1, 103}, {104, 1, 106},
                 {108, 1, 109}, {109, 1, 109}, {110, 0, -1}, {0xFFFFFFFFul, 0, -1}};
    // The same rows run through the USB and the file player. Both read by the same callbacks, so
    // they must give the same answers.
    for (bool file : {false, true}) {
        g_stream = bytes;
        g_pos = 0;
        const int index = file ? FileOpenPlayer(&kHost, nullptr, nullptr) : UsbOpenPlayer(&kHost, nullptr, nullptr);
        ASSERT_EQ(file ? OSTREL_FILE_PLAYER : OSTREL_USB_PLAYER, index);
        for (const Case& c : cases) {
            // Read before every search, because a failed one has to leave the player where it was:
            // after the search for 109 has succeeded, the one for 110 fails and the time must
            // still be 109.
            const int before = OstrelSendCommand(index, OSTREL_CMD_TIME, 0);
            EXPECT_EQ(c.result, PlayerSeekToTime(index, c.target)) << c.target;
            // Positioned: the key frame found is the current frame; not: nothing changed.
            EXPECT_EQ(c.result ? c.time : before, OstrelSendCommand(index, OSTREL_CMD_TIME, 0)) << c.target;
        }
        (file ? FileClosePlayer : UsbClosePlayer)(index);
    }
}

TEST(OstrelPlay, AnOversizeFrameIsSkippedAndTheSoundGoesOnWhileEveryFrameIsRecorded) {
    std::vector<uint8_t> before = ToneFrames(1, 10), after = ToneFrames(12, 10), oversize;
    AddFrame(&oversize, media::kFrameAudio, 11, std::vector<uint8_t>(60000, 0x5A));
    Session s;
    OpenSession(&s, before, nullptr);
    ASSERT_EQ(0, s.index);
    wchar_t dir[MAX_PATH], path[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    // With 0 as the number, the system picks a free name and creates an empty file of that name,
    // which is why the open below uses CREATE_ALWAYS.
    GetTempFileNameW(dir, L"ost", 0, path);
    HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, f);
    // Recording starts before the player runs, so the frames already received are in the file from
    // the first one on. The handle stays the test's, which closes it after the player is gone.
    EXPECT_EQ(0, OstrelSendCommand(0, OSTREL_CMD_RECORD, INT_PTR(f)));
    EXPECT_EQ(0, OstrelSendCommand(0, OSTREL_CMD_RUN, 0));
    // Sent once the player runs, so that it drains what arrives: the frame's 60000 bytes and the
    // ten frames behind it pass through the receiver while it plays.
    ASSERT_TRUE(SendBytes(s.recorder, oversize));
    ASSERT_TRUE(SendBytes(s.recorder, after));
    // 21 is the time of the last frame, 12 + 9. Reaching it shows that the sound went on behind
    // the frame that was too large. This is an EXPECT, so the player and the file are still
    // cleaned up after a failure.
    EXPECT_TRUE(testsupport::WaitUntil([] { return OstrelSendCommand(0, OSTREL_CMD_TIME, 0) == 21; }, 30000))
        << OstrelSendCommand(0, OSTREL_CMD_TIME, 0);
    EXPECT_EQ(0, OstrelSendCommand(0, OSTREL_CMD_RECORD_STOP, 0));
    EXPECT_EQ(0, OstrelSendCommand(0, OSTREL_CMD_STOP, 0));
    NetCloseOstrel(0);
    CloseHandle(f);
    std::vector<uint8_t> want = before;
    want.insert(want.end(), oversize.begin(), oversize.end());
    want.insert(want.end(), after.begin(), after.end());
    HANDLE r = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // 100 bytes more than expected, so that anything written behind the last frame is read too and
    // makes the comparison fail.
    std::vector<uint8_t> got(want.size() + 100);
    DWORD n = 0;
    ReadFile(r, got.data(), DWORD(got.size()), &n, nullptr);
    CloseHandle(r);
    DeleteFileW(path);
    got.resize(n);
    EXPECT_TRUE(got == want) << got.size() << " of " << want.size();
}

TEST(OstrelPlay, ARecordingOntoAFullDiskEndsWithItsLastWholeFrameAndTheHostIsToldOnceWhileTheSoundGoesOn) {
    // One 4 KiB page of a real tmpfs: the recording fills it part-way into the stream.
    testsupport::SmallDisk disk(4000);
    if (!disk.Ok()) GTEST_SKIP() << "no tmpfs could be mounted (the test mounts one and must run as root)";
    const std::vector<uint8_t> frames = ToneFrames(1, 60);
    // More than two pages of frames, so the recording is sure to outgrow the disk and has frames
    // left to drop.
    ASSERT_GT(frames.size(), 2 * 4096u);
    // The end position of every frame, found by stepping from header to header with the length
    // each one gives. The file's size is looked up in this list later.
    std::vector<size_t> ends;
    for (size_t at = 0; at < frames.size();) {
        media::FRAME_HEADER h;
        ASSERT_TRUE(media::DecodeFrameHeader(frames.data() + at, frames.size() - at, &h));
        at += media::kFrameHeaderSize + h.length;
        ends.push_back(at);
    }
    const std::string path = disk.Path() + "talk.rec";
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, f);
    NotifyWindow w;
    Session s;
    OpenSession(&s, frames, w.hwnd());
    ASSERT_EQ(0, s.index);
    EXPECT_EQ(0, OstrelSendCommand(0, OSTREL_CMD_RECORD, INT_PTR(f)));
    EXPECT_EQ(0, OstrelSendCommand(0, OSTREL_CMD_RUN, 0));
    // Notices are posted as window messages, so the test has to pump its queue within the wait or
    // it would never see one.
    EXPECT_TRUE(testsupport::WaitUntil([&] { w.Pump(); return !w.With(OSTREL_NOTICE_RECORD_CUT, 0).empty(); }, 30000))
        << "the full disk was not told";
    // 60 is the last frame, far behind the point where the page was full, so playing did not stop
    // with the recording.
    EXPECT_TRUE(testsupport::WaitUntil([] { return OstrelSendCommand(0, OSTREL_CMD_TIME, 0) == 60; }, 30000))
        << OstrelSendCommand(0, OSTREL_CMD_TIME, 0);
    EXPECT_EQ(0, OstrelSendCommand(0, OSTREL_CMD_RECORD_STOP, 0));
    EXPECT_EQ(0, OstrelSendCommand(0, OSTREL_CMD_STOP, 0));
    NetCloseOstrel(0);
    // Fetches what was posted up to the close, so that the count of exactly one also covers a
    // second notice still in the queue.
    w.Pump();
    EXPECT_EQ(1u, w.With(OSTREL_NOTICE_RECORD_CUT, 0).size());
    CloseHandle(f);
    std::vector<uint8_t> got(frames.size() + 100);
    HANDLE r = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, r);
    DWORD n = 0;
    ReadFile(r, got.data(), DWORD(got.size()), &n, nullptr);
    CloseHandle(r);
    got.resize(n);
    // Whole frames, as many as the page held, and nothing of the next.
    EXPECT_GT(got.size(), 0u);
    EXPECT_LE(got.size(), 4096u);
    // The size must be one of the frame ends. A tone frame takes 180 bytes, 16 of header and 164
    // of sound, so 22 frames or 3960 bytes fit into the page, and a file of 4096 bytes would end
    // within the 23rd.
    const auto end = std::find(ends.begin(), ends.end(), got.size());
    ASSERT_NE(end, ends.end()) << got.size() << " bytes end no frame";
    // The file must not end with the last frame of the stream, as then nothing would have been
    // cut; this also makes the look at the next entry valid.
    ASSERT_NE(end + 1, ends.end());
    EXPECT_GT(*(end + 1), 4096u) << "the next frame would have fitted";
    EXPECT_TRUE(std::equal(got.begin(), got.end(), frames.begin()));
    DeleteFileA(path.c_str());
}

TEST(OstrelPlay, AClosedPeerGivesTheNoDataNoticeWithTheIndexAtMostEveryHundredMilliseconds) {
    NotifyWindow w;
    Session live, closing;
    // Both players post to the same window. Only the second is run and loses its peer, so its
    // notices must carry index 1, by which the checks pick them out.
    OpenSession(&live, ToneFrames(1, 5), w.hwnd());
    OpenSession(&closing, ToneFrames(1, 5), w.hwnd());
    ASSERT_EQ(0, live.index);
    ASSERT_EQ(1, closing.index);
    EXPECT_EQ(0, OstrelSendCommand(1, OSTREL_CMD_RUN, 0));
    // The player has five frames left to play; after those it runs dry and starts to report that
    // no data comes.
    closing.recorder.reset();
    EXPECT_TRUE(testsupport::WaitUntil([&] { w.Pump(); return w.With(OSTREL_NOTICE_NO_DATA, 1).size() >= 3; }, 20000));
    // The notices keep coming while the graph runs, spaced by the gate.
    EXPECT_TRUE(testsupport::HoldsFor(500, [&] { w.Pump(); return true; }));
    std::vector<Notice> got = w.With(OSTREL_NOTICE_NO_DATA, 1);
    ASSERT_GE(got.size(), 3u);
    // The bound lies 10 ms under the gate's 100 because tick times are coarse and two posts may
    // seem slightly closer together than they were.
    for (size_t i = 1; i < got.size(); ++i) EXPECT_GE(got[i].time - got[i - 1].time, 90) << i;
    // Goes over every notice the window received, not just those picked out for player 1.
    for (const Notice& n : w.notices) EXPECT_EQ(3u, n.wparam);
    NetCloseOstrel(1);
    NetCloseOstrel(0);
    // Nothing comes after the close; what was posted before it is taken first.
    w.Pump();
    // Counted after the pump, so notices posted before the close are included and only later ones
    // could raise the number.
    const size_t after_close = w.With(OSTREL_NOTICE_NO_DATA, 1).size();
    EXPECT_TRUE(testsupport::HoldsFor(300, [&] { w.Pump(); return w.With(OSTREL_NOTICE_NO_DATA, 1).size() == after_close; }));
}

TEST(OstrelRequest, ARequestPlayerAsksThePeerForEveryReadAndSeekAndJumpsByWholeFrames) {
    // Key frames at 200 and 203 between tone frames, answered by the peer on request.
    std::vector<uint8_t> bytes;
    std::vector<size_t> at;
    for (uint32_t t = 200; t < 206; ++t) {
        at.push_back(bytes.size());
        if (t % 3 == 2)
            AddFrame(&bytes, media::kFrameKey, t, std::vector<uint8_t>(150, uint8_t(t)));
        else {
            std::vector<uint8_t> f = ToneFrames(t, 1);
            bytes.insert(bytes.end(), f.begin(), f.end());
        }
    }
    Socket recorder, client;
    TcpPair(&recorder, &client);
    std::vector<std::pair<uint16_t, uint32_t>> log;
    // The peer's read position, set by its seeks and moved on by its reads. It is used on the
    // peer's thread alone.
    size_t pos = 0;
    std::thread peer = RequestPeer(recorder, [&](uint16_t cmd, uint32_t arg) {
        log.emplace_back(cmd, arg);
        std::vector<uint8_t> out;
        if (cmd == 0x1071) {
            pos = std::min<size_t>(arg, bytes.size());
            // This peer acknowledges every seek, even one past the end, so a search finds the end
            // only by a read that gets no answer.
            out = {0, 0, 0x10, 0x74};
        } else {
            // Past the end there is nothing to answer with.
            for (uint32_t i = 0; i < arg && pos < bytes.size(); ++i) out.push_back(bytes[pos++]);
        }
        return out;
    });
    // No wait for data: the open asks for nothing.
    const int index = NetOpenOstrel(client.get(), OSTREL_MODE_REQUEST, nullptr, nullptr);
    ASSERT_EQ(0, index);
    EXPECT_TRUE(log.empty());
    // at[1] is the tone frame at 201. The walk goes on over 202 and stops at the key frame at 203.
    EXPECT_EQ(1, OstrelSendCommand(index, OSTREL_CMD_JUMP, INT_PTR(at[1])));
    EXPECT_EQ(203, OstrelSendCommand(index, OSTREL_CMD_TIME, 0));
    EXPECT_EQ(1, PlayerSeekToTime(index, 201));
    EXPECT_EQ(203, OstrelSendCommand(index, OSTREL_CMD_TIME, 0));
    // The last key frame is at 203, so the walk runs to the end of the data, where the peer stays
    // silent, and the search has to fail once the wait is over.
    EXPECT_EQ(0, PlayerSeekToTime(index, 204));
    EXPECT_EQ(0, OstrelSendCommand(index, OSTREL_CMD_PAUSE, 0));
    NetCloseOstrel(index);
    // Closing the client ends the peer's loop. The log is complete and free to read only after the
    // join.
    client.reset();
    peer.join();
    // Jump: the tone frame at at[1] is read and skipped by its length, then the key frame.
    ASSERT_GE(log.size(), 4u);
    using Requests = std::vector<std::pair<uint16_t, uint32_t>>;
    // Two audio frames are skipped, each with a seek to its start and a read of its 16-byte
    // header. The payload is never asked for, which keeps a jump over a slow connection cheap.
    const Requests jump = {
        {0x1071, uint32_t(at[1])}, {0x1070, 16}, {0x1071, uint32_t(at[2])}, {0x1070, 16}};
    EXPECT_EQ(jump, Requests(log.begin(), log.begin() + 4));
    for (const auto& r : log) {
        EXPECT_TRUE(r.first == 0x1070 || r.first == 0x1071) << r.first;
        if (r.first == 0x1070) {
            // However much the player wants, a single read request stays at 128 bytes or less.
            EXPECT_LE(r.second, 128u);
        }
    }
}

namespace {

// What a host or peer that answers garbage for ever gives at any position.
std::vector<uint8_t> g_period;
uint8_t GarbageAt(size_t pos) { return g_period[pos % g_period.size()]; }
int __cdecl EndlessRead(char* buffer, int length) {
    // Fills the whole request every time, so the player never meets an end and has to stop by its
    // own limit.
    for (int i = 0; i < length; ++i) buffer[i] = char(GarbageAt(g_pos + size_t(i)));
    g_pos += size_t(length);
    return length;
}
int g_endless_seeks = 0;
int __cdecl EndlessSeek(unsigned long position, unsigned long) {
    g_pos = position;
    ++g_endless_seeks;
    return 0;
}
const OSTREL_DATA_CALLBACK kEndlessHost = {&EndlessRead, &EndlessSeek};

// The walks give up after 4096 frames: one seek each.
constexpr int kMostSeeks = 4096;

}  // namespace

TEST(OstrelSeek, JumpAndSeekToTimeOverAHostsEndlessGarbageFailAndThePlayerStaysUsable) {
    std::vector<uint8_t> empty_frames;
    AddFrame(&empty_frames, media::kFrameAudio, 5, {});
    // The first stream is valid but holds no key frame, only headers without payload. The second
    // never shows the start of a frame, so the search for the magic is what has to give up.
    for (const std::vector<uint8_t>& period : {empty_frames, std::vector<uint8_t>(700, 0x5A)}) {
        g_period = period;
        g_pos = 0;
        g_endless_seeks = 0;
        ASSERT_EQ(OSTREL_USB_PLAYER, UsbOpenPlayer(&kEndlessHost, nullptr, nullptr));
        EXPECT_EQ(0, OstrelSendCommand(OSTREL_USB_PLAYER, OSTREL_CMD_JUMP, 0)) << period.size();
        EXPECT_EQ(0, PlayerSeekToTime(OSTREL_USB_PLAYER, 1000)) << period.size();
        EXPECT_EQ(0, OstrelSendCommand(OSTREL_USB_PLAYER, OSTREL_CMD_TIME, 0)) << period.size();
        // Twice the limit, because the jump and the search by time each make a walk of their own.
        EXPECT_LE(g_endless_seeks, 2 * kMostSeeks) << period.size();
        // The player still finds what the host gives.
        g_period.clear();
        AddFrame(&g_period, media::kFrameKey, 77, std::vector<uint8_t>(20, 7));
        g_pos = 0;
        // Success here shows that the two failed walks left no error or end mark behind in the
        // player.
        EXPECT_EQ(1, OstrelSendCommand(OSTREL_USB_PLAYER, OSTREL_CMD_JUMP, 0)) << period.size();
        EXPECT_EQ(77, OstrelSendCommand(OSTREL_USB_PLAYER, OSTREL_CMD_TIME, 0)) << period.size();
        UsbClosePlayer(OSTREL_USB_PLAYER);
    }
}

TEST(OstrelRequest, APeerAnsweringGarbageForEverEndsTheWalkWithItsFailure) {
    std::vector<uint8_t> empty_frames;
    AddFrame(&empty_frames, media::kFrameAudio, 5, {});
    // Over a peer every frame walked costs two round trips: each case walks
    // there once, by jump or by time.
    struct Case {
        const char* what;
        std::vector<uint8_t> period;
        bool by_time;
    } cases[] = {{"empty audio frames", empty_frames, false},
                 {"bytes without a magic", std::vector<uint8_t>(700, 0x5A), true}};
    for (const Case& c : cases) {
        g_period = c.period;
        Socket recorder, client;
        TcpPair(&recorder, &client);
        BOOL on = TRUE;
        // A walk sends thousands of small requests and waits for each reply. Without this option
        // the system may hold small packets back, and the delays would add up over all the round
        // trips; it is set on both ends because both send.
        setsockopt(recorder.get(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
        setsockopt(client.get(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
        // Every seek is acknowledged; every read is answered with garbage.
        int seeks = 0;
        size_t pos = 0;
        std::thread peer = RequestPeer(recorder, [&](uint16_t cmd, uint32_t arg) {
            std::vector<uint8_t> out;
            if (cmd == 0x1071) {
                ++seeks;
                pos = arg;
                out = {0, 0, 0x10, 0x74};
            } else {
                // The second limit caps one reply at 4096 bytes, whatever length the request
                // names.
                for (uint32_t i = 0; i < arg && i < 4096; ++i) out.push_back(GarbageAt(pos++));
            }
            return out;
        });
        const int index = NetOpenOstrel(client.get(), OSTREL_MODE_REQUEST, nullptr, nullptr);
        EXPECT_EQ(0, index);
        // A branch and not an ASSERT: returning early would destroy the peer's thread while it is
        // still joinable, which ends the whole test program. This way the close and the join below
        // are always reached.
        if (index == 0) {
            EXPECT_EQ(0, c.by_time ? PlayerSeekToTime(index, 1000) : OstrelSendCommand(index, OSTREL_CMD_JUMP, 0))
                << c.what;
            EXPECT_EQ(0, OstrelSendCommand(index, OSTREL_CMD_TIME, 0)) << c.what;
            NetCloseOstrel(index);
        }
        client.reset();
        peer.join();
        // At least one seek proves that the walk really went to the peer; a call that failed
        // without asking would satisfy the upper bound too. Both are read after the join, since
        // the peer's thread does the counting.
        EXPECT_GE(seeks, 1) << c.what;
        EXPECT_LE(seeks, kMostSeeks) << c.what;
    }
}
