#include <gtest/gtest.h>

#include "media/common/adpcm.h"
#include "media/common/frame.h"
#include "tests/sim/simfixture.h"

namespace simtest {
namespace {

std::vector<uint8_t> TalkFrame(uint8_t channel) {
    std::vector<uint8_t> f(media::kFrameHeaderSize + media::kAdpcmBlockSize, 0);
    media::FRAME_HEADER h;
    h.channel = channel;
    h.type = media::kFrameAudio;
    h.length = uint16_t(media::kAdpcmBlockSize);
    media::EncodeFrameHeader(h, f.data());
    return f;
}

TEST_F(SimTest, TalkSessionSpeaksAndListens) {
    StartSim();
    proto::LOGINREPLY login;
    simnet::Fd tcp = LoginSession(port(), proto::kLoginTalk, "x", &login);
    ASSERT_TRUE(tcp.valid());
    ASSERT_TRUE(proto::LoginAccepted(login));

    SocketSource source(tcp.get(), false, kWaitMs);
    media::FrameReader reader(source);
    auto frames = ReadFrames(reader, 10);
    ASSERT_EQ(frames.size(), 10u);
    int16_t pcm[media::kAdpcmBlockSamples];
    for (const auto& f : frames) {
        EXPECT_EQ(f.header.type, media::kFrameAudio);
        ASSERT_EQ(f.header.length, media::kAdpcmBlockSize);
        EXPECT_EQ(media::AdpcmDecodeBlock(f.payload.data(), f.payload.size(), pcm, media::kAdpcmBlockSamples),
                  media::kAdpcmBlockSamples);
    }

    const std::string s = std::to_string(login.session);
    for (uint8_t channel : {uint8_t(16), uint8_t(255)}) {
        auto f = TalkFrame(channel);
        ASSERT_EQ(simnet::SendAll(tcp.get(), f.data(), f.size(), kWaitMs), simnet::Io::kOk);
    }
    EXPECT_NE(control().Wait("talk-frame session=" + s + " n=1 ch=16 type=3 len=164 head=55aaaa5500000000000000001003*"), "");
    EXPECT_NE(control().Wait("talk-frame session=" + s + " n=2 ch=255"), "");
    EXPECT_EQ(Count("violation"), 0u);

    auto bad = TalkFrame(3);
    ASSERT_EQ(simnet::SendAll(tcp.get(), bad.data(), bad.size(), kWaitMs), simnet::Io::kOk);
    EXPECT_NE(control().Wait("violation session=" + s + " what=talk-channel"), "");

    tcp.reset();
    EXPECT_NE(control().Wait("stream-stop session=" + s + " talk reason=client-closed"), "");
}

}  // namespace
}  // namespace simtest
