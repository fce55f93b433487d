/*
 * Checks the simulator's command connection from a client's side: logins and their refusals,
 * malformed first bytes, many clients at once, the administrator's clock commands and the notify
 * datagrams. Each test starts a simulator through the fixture, sends requests to port(), and
 * compares the decoded reply with what the simulator logged, which it reads through control().
 * Tests that start one simulator per case stop it themselves at the end of each round. Tests that
 * share one simulator between cases take a mark in its log first, so that an older line cannot
 * satisfy a later wait.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <set>
#include <sys/socket.h>
#include <thread>

#include "recorder/proto/cmdheader.h"
#include "recorder/proto/commands.h"
#include "recorder/proto/dvrtime.h"
#include "recorder/proto/notify.h"
#include "tests/sim/simfixture.h"

namespace simtest {
namespace {

// Options and values alternate, each value being a password and its level, so a test can append
// further options behind them.
const std::vector<std::string> kPasswords = {"--password", "111111:1", "--password", "222222:2",
                                             "--password", "888888:3"};

// The level comes from the password alone: for every login type the reply's status must equal the
// level configured for the password that was sent.
TEST_F(SimTest, LoginOfEveryTypeGrantsThePasswordsLevel) {
    StartSim(kPasswords);
    struct Pw {
        const char* text;
        uint16_t level;
    } passwords[] = {{"111111", 1}, {"222222", 2}, {"888888", 3}};
    std::set<int> bytes;
    // Holds each connection until the end, so all sessions are live together when their bytes are
    // compared.
    std::vector<simnet::Fd> open;
    for (uint16_t type = 0; type < proto::kLoginTypeCount; ++type) {
        for (const Pw& pw : passwords) {
            proto::LOGINREPLY reply;
            simnet::Fd fd = LoginSession(port(), type, pw.text, &reply);
            ASSERT_TRUE(fd.valid()) << type << " " << pw.text;
            EXPECT_TRUE(proto::LoginAccepted(reply)) << type << " " << pw.text;
            EXPECT_EQ(reply.status, pw.level);
            EXPECT_NE(reply.session, 0);
            bytes.insert(reply.session);
            open.push_back(std::move(fd));
        }
    }
    EXPECT_EQ(bytes.size(), open.size()) << "session bytes must differ while sessions live";
    // Of the three type 1 logins only one used the level 2 password, so exactly one line fits.
    EXPECT_EQ(Count("login type=1 password=****** result=accepted level=2"), 1u);
    EXPECT_EQ(control().Lines("sessions").size(), open.size());
}

// The refusal status is 1 unless --bad-password-status sets another, and the text depends on login
// type and status together: status 1 reads IDM_M5 for type 0 but IDM_M4 for type 1.
TEST_F(SimTest, WrongPasswordIsRefusedWithTheConfiguredStatus) {
    struct Case {
        std::vector<std::string> extra;
        uint16_t type;
        uint16_t status;
        const char* text;
    } cases[] = {
        {{}, 0, 1, "IDM_M5"},
        {{}, 1, 1, "IDM_M4"},
        {{"--bad-password-status", "4"}, 1, 4, "IDM_M2"},
        {{"--bad-password-status", "2"}, 2, 2, "IDM_M6"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each round keeps one case's extra options out of the next.
        std::vector<std::string> args = kPasswords;
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        StartSim(args);
        proto::LOGINREPLY reply;
        simnet::Fd fd = LoginSession(port(), c.type, "123456", &reply);
        ASSERT_TRUE(fd.valid());
        EXPECT_FALSE(proto::LoginAccepted(reply));
        EXPECT_EQ(reply.status, c.status);
        EXPECT_STREQ(proto::LoginRefusalText(c.type, reply.status), c.text);
        // A password sharing the first 8 characters is the same password.
        simnet::Fd fd2 = LoginSession(port(), c.type, "8888889", &reply);
        // Seven characters that begin with the configured 888888 are still refused, so matching a
        // prefix is not enough.
        EXPECT_FALSE(proto::LoginAccepted(reply));
        // The next round needs a simulator with other options. gtest calls TearDown once more
        // after the test body, so it has to bear a second call.
        TearDown();
        server_.reset();
    }
}

TEST_F(SimTest, WithoutPasswordsEveryLoginIsAdministrator) {
    StartSim();
    proto::LOGINREPLY reply;
    simnet::Fd fd = LoginSession(port(), proto::kLoginAdmin, "whatever", &reply);
    ASSERT_TRUE(fd.valid());
    EXPECT_TRUE(proto::LoginAccepted(reply));
    EXPECT_EQ(reply.status, 3);
}

// One simulator serves all cases, so a bad connection must not keep it from judging the next. A
// full login is 14 bytes: two reserved, the command 0x11F4, two for the type and eight for the
// password. The rows break these in turn: a reserved byte set, a character after the password's
// end, type 9, another command, only 6 bytes, nothing at all. The short timeout lets the silent
// case be reported within the wait.
TEST_F(SimTest, MalformedLoginsAreLogged) {
    StartSim({"--login-timeout", "300"});
    struct Case {
        std::vector<uint8_t> bytes;
        bool close_after;
        const char* what;
    } cases[] = {
        {{0x00, 0x01, 0x11, 0xF4, 0, 0, '1', 0, 0, 0, 0, 0, 0, 0}, false, "what=reserved"},
        {{0x00, 0x00, 0x11, 0xF4, 0, 0, '1', 0, '2', 0, 0, 0, 0, 0}, false, "what=password-padding"},
        {{0x00, 0x00, 0x11, 0xF4, 0, 9, '1', 0, 0, 0, 0, 0, 0, 0}, false, "what=login-type"},
        {{0x00, 0x00, 0x10, 0x00}, false, "what=first-not-login"},
        {{0x00, 0x00, 0x11, 0xF4, 0, 0}, true, "what=short-login"},
        {{}, false, "what=no-login"},
    };
    for (const Case& c : cases) {
        size_t mark = control().Mark();
        simnet::Fd fd = Connect(port());
        ASSERT_TRUE(fd.valid());
        if (!c.bytes.empty()) simnet::SendAll(fd.get(), c.bytes.data(), c.bytes.size(), kWaitMs);
        // Closes only the sending side, so the simulator meets the end of input after 6 of the 14
        // bytes instead of running into the login timeout.
        if (c.close_after) ::shutdown(fd.get(), SHUT_WR);
        EXPECT_NE(control().Wait(std::string("violation ") + c.what, kWaitMs, mark), "") << c.what;
        // Wait proves the violation came; the count from the same mark proves it was logged once
        // and not repeated.
        EXPECT_EQ(control().Count(std::string(c.what) + " from=" + std::to_string(mark)), 1u) << c.what;
    }
}

TEST_F(SimTest, ManyClientsAtOnce) {
    StartSim();
    constexpr int kClients = 40;
    std::vector<std::thread> threads;
    // Sized before the threads start, and each thread writes only its own element, so no lock is
    // needed. A slot left at -1 marks a failed login, as a session byte is never negative.
    std::vector<int> session(kClients, -1);
    std::vector<simnet::Fd> fds(kClients);
    for (int i = 0; i < kClients; ++i) {
        // i is captured by value because the loop changes it while the threads run.
        threads.emplace_back([&, i] {
            proto::LOGINREPLY reply;
            fds[i] = LoginSession(port(), uint16_t(i % 5), "x", &reply);
            if (fds[i].valid() && proto::LoginAccepted(reply)) session[i] = reply.session;
        });
    }
    for (auto& t : threads) t.join();
    std::set<int> distinct(session.begin(), session.end());
    EXPECT_EQ(distinct.count(-1), 0u);
    EXPECT_EQ(distinct.size(), size_t(kClients));
}

TEST_F(SimTest, AdministratorClockCommands) {
    StartSim();
    proto::LOGINREPLY reply;
    simnet::Fd fd = LoginSession(port(), proto::kLoginAdmin, "x", &reply);
    ASSERT_TRUE(fd.valid());

    proto::DVRTIME t;
    t.year = 2007;
    t.month = 3;
    t.day = 4;
    t.hour = 5;
    t.minute = 6;
    t.second = 7;
    uint8_t set[proto::kSetTimeRequestSize];
    proto::EncodeSetTimeRequest(t, set);
    ASSERT_EQ(simnet::SendAll(fd.get(), set, sizeof set, kWaitMs), simnet::Io::kOk);
    uint8_t head[4];
    size_t got = 0;
    ASSERT_EQ(simnet::RecvExact(fd.get(), head, 4, kWaitMs, &got), simnet::Io::kOk);
    proto::CMDHEADER h;
    proto::DecodeCmdHeader(head, 4, &h);
    EXPECT_EQ(h.command, proto::ExpectedReply(proto::kCmdSetTime));
    EXPECT_NE(control().Wait("set-time value=2007-03-04T05:06:07"), "");

    uint8_t get[4];
    proto::EncodeBareCommand(proto::kCmdGetTime, get);
    ASSERT_EQ(simnet::SendAll(fd.get(), get, 4, kWaitMs), simnet::Io::kOk);
    uint8_t in[12];
    // The answer is 12 bytes: the 4-byte header, then 8 bytes of time, decoded from in + 4.
    ASSERT_EQ(simnet::RecvExact(fd.get(), in, sizeof in, kWaitMs, &got), simnet::Io::kOk);
    proto::DecodeCmdHeader(in, 4, &h);
    EXPECT_EQ(h.command, 0x100D);
    proto::DVRTIME now;
    ASSERT_TRUE(proto::DecodeDvrTime(in + 4, 8, &now));
    EXPECT_EQ(now.year, 2007);
    EXPECT_EQ(now.month, 3);
    EXPECT_EQ(now.day, 4);
    EXPECT_EQ(now.hour, 5);
    // The clock runs on from the value set, so a few seconds are allowed: 05:06:09 gives 9 - 7 +
    // 60 * 0 = 2.
    EXPECT_LE(now.second - 7 + 60 * (now.minute - 6), 5);
}

TEST_F(SimTest, StatusReportsGoToTheAdministratorsListener) {
    std::string error;
    // Port 0 lets the system pick a free port. The bind comes before StartSim because the number
    // goes on its command line.
    simnet::Fd listener = simnet::UdpBind(simnet::Endpoint{simnet::kLoopback, 0}, &error);
    ASSERT_TRUE(listener.valid()) << error;
    StartSim({"--report-port", std::to_string(simnet::LocalEndpoint(listener.get()).port)});
    EXPECT_EQ(control().Command("report alarms mask=5").rfind("err", 0), 0u) << "nobody asked for reports yet";

    proto::LOGINREPLY reply;
    simnet::Fd fd = LoginSession(port(), proto::kLoginAdmin, "x", &reply);
    ASSERT_TRUE(fd.valid());
    uint8_t on[4];
    proto::EncodeBareCommand(proto::kCmdReportsOn, on);
    ASSERT_EQ(simnet::SendAll(fd.get(), on, 4, kWaitMs), simnet::Io::kOk);
    // The request travels on the login connection and the next command on the control socket, so
    // their order is certain only once the log shows the request was handled.
    ASSERT_NE(control().Wait("reports on"), "");

    ASSERT_EQ(control().Command("report alarms mask=5"), "ok");
    uint8_t d[64];
    // An alarm report is two datagrams, first the type and then the mask, so the order of these
    // receives matters.
    long n = simnet::RecvFrom(listener.get(), d, sizeof d, nullptr, kWaitMs);
    uint16_t type = 0;
    ASSERT_TRUE(proto::DecodeNotifyType(d, size_t(n), &type));
    EXPECT_EQ(type, proto::kCmdReportAlarms);
    n = simnet::RecvFrom(listener.get(), d, sizeof d, nullptr, kWaitMs);
    uint16_t mask = 0;
    ASSERT_TRUE(proto::DecodeNotifyWord(d, size_t(n), &mask));
    EXPECT_EQ(mask, 5);

    ASSERT_EQ(control().Command("report log disk is full"), "ok");
    n = simnet::RecvFrom(listener.get(), d, sizeof d, nullptr, kWaitMs);
    proto::NOTIFY_RUNLOG log;
    ASSERT_TRUE(proto::DecodeNotifyRunLog(d, size_t(n), &log));
    EXPECT_EQ(log.text, "disk is full");

    ASSERT_EQ(control().Command("report users"), "ok");
    // The users report is three datagrams here: the type, the count, then one entry for the single
    // user logged in.
    n = simnet::RecvFrom(listener.get(), d, sizeof d, nullptr, kWaitMs);
    ASSERT_TRUE(proto::DecodeNotifyType(d, size_t(n), &type));
    EXPECT_EQ(type, proto::kCmdReportUsers);
    n = simnet::RecvFrom(listener.get(), d, sizeof d, nullptr, kWaitMs);
    uint16_t count = 0;
    ASSERT_TRUE(proto::DecodeNotifyWord(d, size_t(n), &count));
    ASSERT_EQ(count, 1);
    n = simnet::RecvFrom(listener.get(), d, sizeof d, nullptr, kWaitMs);
    proto::NOTIFY_USER user;
    ASSERT_TRUE(proto::DecodeNotifyUser(d, size_t(n), &user));
    EXPECT_EQ(user.address[0], 127);
    EXPECT_EQ(user.user_type, proto::kLoginAdmin);
    EXPECT_EQ(user.privilege, 2);
}

}  // namespace
}  // namespace simtest
