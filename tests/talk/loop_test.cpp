// A talk heard both ways through the private null sink: what plays into the
// sink is what Talk's microphone hears and sends to the recorder, and the
// recorder's sound that Ostrel plays comes out of the sink. The recorder is
// the simulator, logged in for talking over a real connection.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "media/talk/talk.h"
#include "recorder/proto/login.h"
#include "tests/ostrel/peer.h"
#include "tests/support/files.h"
#include "tests/support/pesocket.h"
#include "tests/support/recsim.h"
#include "tests/support/soundmonitor.h"
#include "tests/support/tone.h"
#include "tests/support/wait.h"

namespace {

using pesocket::Socket;
using testsupport::SoundMonitor;
constexpr int kWaitMs = 20000;

class TalkLoop : public ::testing::Test {
protected:
    void SetUp() override {
        WSADATA wsa;
        ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &wsa));
        if (!testsupport::Recsim::Present()) GTEST_SKIP() << "no native simulator at " << testsupport::Recsim::Program();
        std::string error;
        ASSERT_TRUE(sim_.Start("", &error)) << error;
        ASSERT_EQ(1, TalkStartup());
    }
    void TearDown() override {
        TalkCleanup();
        sim_.Quit();
        WSACleanup();
    }

    // A type-3 login as the client makes it; the recorder's sound follows on the socket.
    bool LoginTalk(Socket* s) {
        s->reset(socket(AF_INET, SOCK_STREAM, 0));
        pesocket::SetTimeout(s->get(), 5000);
        sockaddr_in a = pesocket::Loopback(uint16_t(sim_.port()));
        if (connect(s->get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
        uint8_t req[proto::kLoginRequestSize];
        proto::EncodeLoginRequest(proto::MakeLoginRequest(proto::kLoginTalk, "123456"), req);
        if (send(s->get(), reinterpret_cast<const char*>(req), sizeof req, 0) != int(sizeof req)) return false;
        uint8_t in[proto::kLoginReplySize];
        proto::LOGINREPLY login;
        return pesocket::RecvAll(s->get(), in, sizeof in) && proto::DecodeLoginReply(in, sizeof in, &login) &&
               proto::LoginAccepted(login);
    }

    // The strength of hz in the last second of sound the talk session sent the recorder.
    double Heard(int hz) {
        const std::string answer = sim_.Control("talk-tone " + std::to_string(hz));
        const std::string strength = testsupport::Field(answer, "strength");
        return strength.empty() ? -1 : std::atof(strength.c_str());
    }

    testsupport::Recsim sim_;
};

TEST_F(TalkLoop, TheRecordersToneIsPlayedIntoTheSinkAndAToneInTheSinkReachesTheRecorder) {
    SoundMonitor monitor;
    std::string error;
    ASSERT_TRUE(monitor.Start(&error)) << error;
    ostrelpeer::NotifyWindow w;
    Socket talk;
    ASSERT_TRUE(LoginTalk(&talk));
    ASSERT_EQ(0, StartTalk(talk.get(), w.hwnd()));

    // The recorder's 440 Hz, played by Ostrel, comes out of the sink.
    EXPECT_TRUE(monitor.WaitForTone(440, 0.5, kWaitMs)) << "share " << monitor.Last(440, 2000).share;
    EXPECT_GT(monitor.Last(440, 2000).amplitude, 500);
    // Talk's microphone is the sink's monitor: the recorder hears its own tone back.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return Heard(440) > 0.3; }, kWaitMs)) << sim_.Control("talk-tone 440");
    EXPECT_LT(Heard(1000), 0.05) << "nothing plays 1 kHz yet";

    // 1 kHz played into the sink by a Unix program reaches the recorder through Talk.
    testsupport::TempFolder folder("kx-talkloop", "Z:\\tmp");
    ASSERT_TRUE(folder.Ok());
    const auto tone = testsupport::Sine(1000, 8000, 8000 * 6, SoundMonitor::kRate);
    ASSERT_TRUE(testsupport::WriteFile(folder.File("tone.raw"),
                                       std::string(reinterpret_cast<const char*>(tone.data()), tone.size() * 2)));
    ASSERT_TRUE(testsupport::StartUnix("/usr/bin/pacat --playback --raw --format=s16le --rate=8000 --channels=1 " +
                          testsupport::UnixPath(folder.File("tone.raw"))));
    EXPECT_TRUE(monitor.WaitForTone(1000, 0.3, kWaitMs)) << "share " << monitor.Last(1000, 2000).share;
    EXPECT_TRUE(testsupport::WaitUntil([&] { return Heard(1000) > 0.3; }, kWaitMs)) << sim_.Control("talk-tone 1000");

    StopTalk(0);
    w.Pump();
    for (const ostrelpeer::Notice& n : w.notices) EXPECT_NE(WPARAM(TALK_NOTICE_SEND_FAILED), n.wparam);
}

}  // namespace
