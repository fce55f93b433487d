// Talk's portable parts: the 180-byte talk frame from 320 samples with the
// encoder state running on, and the send table's rules (every session gets
// the same frame, a removed one none, one notice per failing stretch).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "media/common/adpcm.h"
#include "media/talk/sendtable.h"
#include "media/talk/talkframe.h"

using namespace talk;

namespace {

// The 0xEE filler makes a byte that BuildTalkFrame leaves unwritten show up in a comparison with
// the expected frame. The caller's st is passed through, so consecutive calls continue one encoder
// state.
std::vector<uint8_t> Frame(const std::vector<int16_t>& pcm, bool stopped, media::AdpcmState* st) {
    std::vector<uint8_t> out(kTalkFrameSize, 0xEE);
    BuildTalkFrame(pcm.data(), stopped, st, out.data());
    return out;
}

// first is the position of the block's first sample in the whole tone, so blocks made with first =
// 0, 320, 640 join without a jump in phase. At 8000 samples a second, 1000 Hz repeats every 8
// samples.
std::vector<int16_t> Tone(double hz, size_t first) {
    std::vector<int16_t> pcm(kBufferSamples);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = int16_t(9000.0 * std::sin(2.0 * 3.14159265358979323846 * hz * double(first + i) / 8000.0));
    return pcm;
}

}  // namespace

TEST(TalkFrame, SilenceAtTheStartingStateGivesZeroCodesAndKeepsTheState) {
    media::AdpcmState st;
    std::vector<uint8_t> want = {0x55, 0xAA, 0xAA, 0x55, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x03, 0x00, 0xA4};
    want.resize(kTalkFrameSize, 0);  // block header (0, 0, 0) and 160 code bytes of 0
    // The same st serves all three rounds: silence must leave it at zero, or the second frame
    // would already differ from the first.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(want, Frame(std::vector<int16_t>(320, 0), false, &st)) << i;
        EXPECT_EQ(0, st.predictor);
        EXPECT_EQ(0, st.index);
    }
    std::vector<uint8_t> stopped = want;
    // Stopping may change byte 12 alone; the sound is still encoded as before.
    stopped[12] = 0xFF;
    EXPECT_EQ(stopped, Frame(std::vector<int16_t>(320, 0), true, &st));
}

TEST(TalkFrame, TheEncoderStateRunsOnFromFrameToFrameAndFromBytesAsFromSamples) {
    // Two encoders get the same tone, one through the talk frame and one directly. Both states
    // must stay equal after every block, or later blocks would drift apart.
    media::AdpcmState talk_state, plain_state;
    for (size_t block = 0; block < 4; ++block) {
        const std::vector<int16_t> pcm = Tone(1000, block * kBufferSamples);
        std::vector<uint8_t> bytes(kBufferBytes);
        for (size_t i = 0; i < pcm.size(); ++i) {
            // Low byte first. The cast to uint16_t makes the shift work on the plain bit pattern:
            // -2 is 0xFFFE and gives 0xFE, 0xFF.
            bytes[2 * i] = uint8_t(uint16_t(pcm[i]));
            bytes[2 * i + 1] = uint8_t(uint16_t(pcm[i]) >> 8);
        }
        // Copied now because building the frame advances talk_state, while the block header is
        // checked against the state before it.
        const media::AdpcmState before = talk_state;
        std::vector<uint8_t> frame(kTalkFrameSize);
        BuildTalkFrameFromBytes(bytes.data(), false, &talk_state, frame.data());
        std::vector<uint8_t> block_bytes(media::kAdpcmBlockSize);
        ASSERT_EQ(media::kAdpcmBlockSize, media::AdpcmEncodeBlock(pcm.data(), pcm.size(), &plain_state, block_bytes.data()));
        EXPECT_EQ(block_bytes, std::vector<uint8_t>(frame.begin() + 16, frame.end())) << block;
        // The block header carries the state the block started from.
        EXPECT_EQ(uint16_t(before.predictor), uint16_t(frame[16] | (frame[17] << 8)));
        EXPECT_EQ(before.index, frame[18]);
        EXPECT_EQ(0, frame[19]);
        EXPECT_EQ(plain_state.predictor, talk_state.predictor);
        EXPECT_EQ(plain_state.index, talk_state.index);
    }
    // Shows that the tone really moved the state; had it stayed at 0, the comparisons above would
    // prove little about carrying it over.
    EXPECT_NE(0, talk_state.index);
}

namespace {

// Sends succeed unless the socket is in `failing`; every delivery is logged.
class FakePort : public SendTable::Port {
public:
    std::map<SocketHandle, bool> failing;
    std::map<SocketHandle, std::vector<std::vector<uint8_t>>> delivered;
    std::vector<uintptr_t> notices;
    bool Send(SocketHandle s, const uint8_t* data, size_t n) override {
        // A handle not yet in the map is inserted as false, so sockets work by default.
        if (failing[s]) return false;
        delivered[s].emplace_back(data, data + n);
        return true;
    }
    void NotifyFailure(uintptr_t notify) override { notices.push_back(notify); }
};

}  // namespace

TEST(TalkSendTable, EverySessionGetsTheSameFrameAndARemovedOneNone) {
    SendTable t;
    FakePort port;
    // Each row gives one call, its expected result and the active count after it. Entry 1 refuses
    // a second socket and keeps 41, indexes 16 and -1 are out of range, and entry 5 was never
    // filled; none of these may change the count.
    struct Op {
        bool add;
        int index;
        SocketHandle s;
        bool ok;
        int active;
    } ops[] = {{true, 0, 40, true, 1},   {true, 1, 41, true, 2},   {true, 1, 42, false, 2},
               {true, 16, 43, false, 2}, {true, -1, 44, false, 2}, {false, 5, 0, false, 2},
               {false, 16, 0, false, 2}, {false, -1, 0, false, 2}};
    for (const Op& op : ops) {
        EXPECT_EQ(op.ok, op.add ? t.Add(op.index, op.s, 7) : t.Remove(op.index)) << op.index;
        EXPECT_EQ(op.active, t.active());
    }
    const uint8_t a[3] = {1, 2, 3}, b[3] = {4, 5, 6};
    EXPECT_EQ(2, t.SendToAll(a, 3, port));
    ASSERT_TRUE(t.Remove(0));
    EXPECT_EQ(1, t.active());
    EXPECT_EQ(1, t.SendToAll(b, 3, port));
    const std::vector<std::vector<uint8_t>> one = {{1, 2, 3}}, both = {{1, 2, 3}, {4, 5, 6}};
    // 40 was removed between the two sends, so it holds only the first frame.
    EXPECT_EQ(one, port.delivered[40]);
    EXPECT_EQ(both, port.delivered[41]);
    EXPECT_TRUE(port.notices.empty());
    // The emptied entry is taken again.
    EXPECT_TRUE(t.Add(0, 45, 7));
}

TEST(TalkSendTable, AFailingSocketGetsOneNoticeUntilASendSucceedsAgain) {
    SendTable t;
    FakePort port;
    t.Add(0, 50, 100);
    t.Add(3, 53, 103);
    const uint8_t f[1] = {9};
    // Socket 53 fails for three frames, works for one, fails again.
    const bool fails[] = {true, true, true, false, true, true};
    int sent = 0;
    for (bool fail : fails) {
        port.failing[53] = fail;
        sent += t.SendToAll(f, 1, port);
    }
    // SendToAll counts successful sends: socket 50 takes all 6 frames and 53 only the fourth.
    EXPECT_EQ(6 + 1, sent);
    // Frames 1 to 3 give one notice, the success at frame 4 arms it again, and frames 5 and 6 give
    // the second. Both carry 103, the value given to Add with socket 53.
    EXPECT_EQ(std::vector<uintptr_t>({103, 103}), port.notices);
    EXPECT_EQ(6u, port.delivered[50].size());
}
