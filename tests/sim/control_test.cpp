/*
 * Exercises the simulator's text control channel, from ping and fault lists to log waits,
 * configuration records and shutdown. A test starts its own simulator and sends it commands, whose
 * answers open with "ok" or "err". Where a log line is expected, a real login is made first and
 * the log is then searched from a mark taken before it.
 */
#include <gtest/gtest.h>

#include "tests/sim/simfixture.h"

namespace simtest {
namespace {

TEST_F(SimTest, ControlCommands) {
    StartSim({"--channels", "2"});
    EXPECT_EQ(control().Command("ping"), "ok pong");
    EXPECT_EQ(control().Command("port"), "ok port=" + std::to_string(port()) + " control=" +
                                             std::to_string(server_->control_port()));
    EXPECT_EQ(control().Command("bogus").rfind("err", 0), 0u);
    EXPECT_EQ(control().Command("fault login.explode").rfind("err", 0), 0u);
    ASSERT_EQ(control().Command("fault open.silent times=2 channel=1"), "ok");
    auto faults = control().Lines("faults");
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0], "open.silent times=2");
    EXPECT_EQ(control().Command("clear"), "ok");
    EXPECT_TRUE(control().Lines("faults").empty());

    std::string mark = control().Command("mark");
    ASSERT_EQ(mark.rfind("ok ", 0), 0u);
    proto::LOGINREPLY reply;
    simnet::Fd fd = LoginSession(port(), proto::kLoginTalk, "pw", &reply);
    ASSERT_TRUE(fd.valid());
    std::string line = control().Wait("login type=3 from=" + mark.substr(3));
    EXPECT_NE(line.find("password=**"), std::string::npos) << line;
    // The 14 bytes are a 4-byte header, a 2-byte type and 8 bytes of password. "pw" takes two of
    // those, masked as four stars in hex.
    EXPECT_EQ(control().Count("rx proto=tcp name=login len=14 hex=000011f40003****000000000000"), 1u);
    EXPECT_EQ(control().Command("wait nothing-like-this timeout=100"), "err timeout");
    auto sessions = control().Lines("sessions");
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].rfind("session=" + std::to_string(reply.session) + " type=3 level=3", 0), 0u)
        << sessions[0];
    auto log = control().Lines("log from=" + mark.substr(3));
    EXPECT_GE(log.size(), 3u);
}

TEST_F(SimTest, ConfigRecordsReadAndSeeded) {
    StartSim();
    std::string sys = control().Command("config sys");
    ASSERT_EQ(sys.rfind("ok 55aaaa55", 0), 0u) << sys.substr(0, 40);
    // "ok " is 3 characters, and each of the 4347 bytes takes two hex digits.
    EXPECT_EQ(sys.size(), 3 + 2 * 4347u);
    std::string seeded;
    // Adds two digits per pass, thus 518 bytes, beginning 0f 10. The varied pattern would show
    // shifted or swapped bytes.
    for (int i = 0; i < 518; ++i) seeded += "0123456789abcdef"[i % 16], seeded += "f0e1d2c3b4a59687"[i % 16];
    EXPECT_EQ(control().Command("config rec " + seeded), "ok");
    EXPECT_EQ(control().Command("config rec"), "ok " + seeded);
    EXPECT_EQ(control().Command("config rec " + seeded.substr(2)).rfind("err size", 0), 0u);
    EXPECT_EQ(control().Command("config rec " + std::string(2 * 518, 'g')), "err not hex");
    EXPECT_EQ(control().Command("config other").rfind("err", 0), 0u);
    // Reads the record again to show that the refused writes left it unchanged.
    EXPECT_EQ(control().Command("config rec"), "ok " + seeded);
}

TEST_F(SimTest, QuitEndsTheRun) {
    StartSim();
    // WaitForQuit blocks, so it needs its own thread; join then returns once quit has released it.
    std::thread waiter([this] { server_->WaitForQuit(); });
    EXPECT_EQ(control().Command("quit"), "ok");
    waiter.join();
}

}  // namespace
}  // namespace simtest
