// The administrator session's exchanges of the client's portable code
// against the simulator: the clock halves, the system record of any length
// the recorder announces, and the faults the administrator commands play.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "recorder/config/clock_exchange.h"
#include "recorder/config/config_exchange.h"
#include "recorder/proto/dvrtime.h"
#include "tests/sim/simfixture.h"
#include "tests/support/hex.h"

namespace simtest {
namespace {

// Runs the exchanges over one administrator connection to the simulator. LogIn has to come first
// in a test: it starts the simulator and opens admin_, which the send and receive helpers use.
// Replies form a plain run of bytes, so a test takes the header with ReplyCode and then reads the
// body that belongs to it; bytes left behind would be taken for the next reply.
class AdminExchange : public SimTest {
protected:
    void LogIn() {
        StartSim();
        proto::LOGINREPLY reply;
        admin_ = LoginSession(port(), proto::kLoginAdmin, "x", &reply);
        ASSERT_TRUE(admin_.valid());
        ASSERT_TRUE(proto::LoginAccepted(reply));
    }
    bool Send(const uint8_t* p, size_t n) { return simnet::SendAll(admin_.get(), p, n, kWaitMs) == simnet::Io::kOk; }
    bool SendCommand(uint16_t code) {
        uint8_t h[korvex::kConfigHeaderSize];
        korvex::EncodeConfigRequest(code, h);
        return Send(h, sizeof h);
    }
    // Nothing is read until the returned function is called, and it succeeds only when all n bytes
    // have arrived in time. It holds this, so it must not outlive the fixture.
    korvex::RecvExact Recv(int ms = kWaitMs) {
        return [this, ms](uint8_t* buf, size_t n) {
            size_t got = 0;
            return simnet::RecvExact(admin_.get(), buf, n, ms, &got) == simnet::Io::kOk;
        };
    }
    // Takes the header off the stream and leaves the body to the caller. A failed read gives 0,
    // which matches none of the codes the tests expect.
    uint16_t ReplyCode() {
        uint8_t h[korvex::kConfigHeaderSize];
        return Recv()(h, sizeof h) ? korvex::ConfigReplyCode(h) : 0;
    }
    // The clock read still works: the stream of replies is in step.
    void ExpectInStep() {
        // Leftover or missing bytes from an earlier reply would shift this one, and its header
        // would no longer read as a time reply.
        uint32_t date = 0, time = 0;
        ASSERT_TRUE(SendCommand(korvex::kCmdGetTime));
        EXPECT_TRUE(korvex::ReadTimeReply(Recv(), &date, &time)) << "session out of step";
    }

    static std::string Hex(const uint8_t* p, size_t n) { return testsupport::Hex(p, n, ""); }

    simnet::Fd admin_;
};

TEST_F(AdminExchange, ClockSetCarriesTheHalvesAsTheyStand) {
    LogIn();
    proto::DVRTIME t;
    t.year = 2031;
    t.month = 7;
    t.day = 9;
    t.hour = 23;
    t.minute = 58;
    t.second = 30;
    uint8_t bytes[proto::kDvrTimeSize];
    proto::EncodeDvrTime(t, bytes);
    uint32_t date = 0, time = 0;
    korvex::SplitDvrTime(bytes, &date, &time);
    uint8_t request[korvex::kSetTimeMessageSize];
    korvex::BuildSetTimeRequest(date, time, request);
    ASSERT_TRUE(Send(request, sizeof request));
    // Reading the reply first makes sure the simulator has received the request before its log is
    // counted.
    EXPECT_EQ(ReplyCode(), korvex::kCmdSetTimeReply);
    // After the four header bytes come 07ef for 2031, 07 09 for month and day, 17 3a 1e for
    // 23:58:30 and a closing zero.
    EXPECT_EQ(Count("rx cmd=0x100e hex=0000100e07ef0709173a1e00"), 1u);
    EXPECT_EQ(Count("set-time value=2031-07-09T23:58:30"), 1u);
    EXPECT_EQ(Count("violation"), 0u);

    // The recorder's clock now reads that day; the halves come back in order.
    uint32_t readDate = 0, readTime = 0;
    ASSERT_TRUE(SendCommand(korvex::kCmdGetTime));
    ASSERT_TRUE(korvex::ReadTimeReply(Recv(), &readDate, &readTime));
    uint8_t back[proto::kDvrTimeSize];
    korvex::JoinDvrTime(readDate, readTime, back);
    proto::DVRTIME r;
    ASSERT_TRUE(proto::DecodeDvrTime(back, sizeof back, &r));
    // Seconds are not compared, because the clock may have run on; starting at 30 leaves time
    // before the minute changes.
    EXPECT_EQ(readDate, date);
    EXPECT_EQ(r.hour, 23);
    EXPECT_EQ(r.minute, 58);
}

TEST_F(AdminExchange, WrongClockReplyIsAFailure) {
    LogIn();
    ASSERT_EQ(control().Command("fault admin.wrong-reply cmd=0x100c"), "ok");
    // 7 and 8 are marks: a refused reply must leave both outputs as they were.
    uint32_t date = 7, time = 8;
    ASSERT_TRUE(SendCommand(korvex::kCmdGetTime));
    EXPECT_FALSE(korvex::ReadTimeReply(Recv(), &date, &time));
    EXPECT_EQ(date, 7u);
    EXPECT_EQ(time, 8u);
    EXPECT_EQ(Count("fault admin.wrong-reply cmd=0x100c"), 1u);
}

// The length the recorder announces in front of its system record: the
// client keeps at most the record and stays in step whatever follows.
TEST_F(AdminExchange, SystemRecordOfEveryAnnouncedLength) {
    LogIn();
    struct Case {
        const char* fault;
        bool fetched;
    };
    // The empty entry arms no fault. 4348 and 4346 lie one byte either side of 4347, while 65535
    // and 0 are the ends of the 16-bit range.
    const Case cases[] = {
        {"", true},
        {"admin.long-body=4348", true},
        {"admin.long-body=65535", true},
        {"admin.short-body=4346", false},
        {"admin.short-body=0", false},
    };
    for (const Case& c : cases) {
        if (*c.fault) {
            ASSERT_EQ(control().Command(std::string("fault ") + c.fault + " cmd=0x1000"), "ok");
        }
        ASSERT_TRUE(SendCommand(korvex::kCmdGetSysConfig));
        ASSERT_EQ(ReplyCode(), korvex::kCmdSysConfigReply) << c.fault;
        int channels = 0;
        korvex::DVRSYSCONFIG config;
        EXPECT_EQ(korvex::ReadSysConfigReplyBody(Recv(), &channels, &config), c.fetched) << c.fault;
        if (c.fetched) {
            EXPECT_TRUE(korvex::HasConfigMarker(config)) << c.fault;
            EXPECT_EQ(channels, 4) << c.fault;
        } else {
            EXPECT_EQ(channels, 0) << "a failed fetch stores nothing: " << c.fault;
        }
        // This runs after failed fetches too: the bytes of a short body have to be consumed, and
        // the excess of a long one skipped, before the next reply can be read.
        ExpectInStep();
    }
}

// The user passwords of the system record stay out of the log, both in the
// write and in the reply that carries them back.
TEST_F(AdminExchange, SystemRecordPasswordsAreMaskedInTheLog) {
    LogIn();
    korvex::DVRSYSCONFIG config;
    std::memcpy(config.viewer_password, "135791", 6);
    std::memcpy(config.operator_password, "246802", 6);
    std::memcpy(config.admin_password, "9753108", 7);
    uint8_t wire[korvex::kSysConfigMessageSize];
    korvex::BuildSetSysConfigRequest(&config, 4, wire);
    ASSERT_TRUE(Send(wire, sizeof wire));
    ASSERT_EQ(ReplyCode(), korvex::kCmdSetSysConfigReply);
    ASSERT_TRUE(SendCommand(korvex::kCmdGetSysConfig));
    ASSERT_EQ(ReplyCode(), korvex::kCmdSysConfigReply);
    int channels = 0;
    korvex::DVRSYSCONFIG back;
    ASSERT_TRUE(korvex::ReadSysConfigReplyBody(Recv(), &channels, &back));
    EXPECT_EQ(std::memcmp(back.admin_password, "9753108", 7), 0) << "the recorder keeps the passwords";

    const std::string masked = std::string(2 * 21, '*');
    size_t seen = 0;
    for (const std::string& line : log().Lines(0)) {
        // These are the three passwords as hex digits of their characters, the way the log would
        // spell them: 313335373931 is 135791.
        for (const char* secret : {"313335373931", "323436383032", "39373533313038"})
            EXPECT_EQ(line.find(secret), std::string::npos) << line.substr(0, 80);
        if (line.find(" cmd=0x1002 ") != std::string::npos || line.find(" cmd=0x1001 ") != std::string::npos) {
            const size_t hex = line.find(" hex=");
            ASSERT_NE(hex, std::string::npos);
            // The 5 skips the text " hex=", and the 8 bytes before the record and the offset
            // inside it count double, as a byte takes two digits. The mask is 42 asterisks for 21
            // bytes.
            EXPECT_EQ(line.compare(hex + 5 + 2 * (8 + korvex::kSysPasswords), masked.size(), masked), 0);
            ++seen;
        }
    }
    // Without this count the loop would also pass if neither message had been logged.
    EXPECT_EQ(seen, 2u) << "the write and the reply are both logged";
}

TEST_F(AdminExchange, SilentAndCutReplies) {
    LogIn();
    ASSERT_EQ(control().Command("fault admin.silent cmd=0x1018"), "ok");
    ASSERT_TRUE(SendCommand(korvex::kCmdGetRecConfig));
    uint8_t h[korvex::kConfigHeaderSize];
    EXPECT_FALSE(Recv(500)(h, sizeof h));
    EXPECT_NE(control().Wait("fault admin.silent"), "");
    // Status report switches have no reply and leave an armed fault alone.
    ASSERT_EQ(control().Command("fault admin.short-body=10"), "ok");
    // The armed fault names no command, so it waits for the next one it applies to; this command
    // must pass without using it up.
    ASSERT_TRUE(SendCommand(0x1082));
    ASSERT_TRUE(SendCommand(korvex::kCmdGetRecConfig));
    // A delayed answer to the silent request never comes; this one is cut.
    EXPECT_EQ(ReplyCode(), korvex::kCmdRecConfigReply);
    uint8_t body[korvex::kRecConfigSize];
    EXPECT_FALSE(Recv()(body, sizeof body));
    // The logged command shows that the fault was spent on the configuration request and not on
    // 0x1082.
    EXPECT_EQ(Count("fault admin.short-body=10 cmd=0x1018"), 1u);
}

TEST_F(AdminExchange, DelayedReplyComesWholeAfterItsDelay) {
    LogIn();
    ASSERT_EQ(control().Command("fault admin.delay=1500 cmd=0x1018"), "ok");
    ASSERT_TRUE(SendCommand(korvex::kCmdGetRecConfig));
    uint8_t h[korvex::kConfigHeaderSize];
    // The read gives up about a second before the 1500 ms are over and must not have taken any
    // bytes, as the next read expects a complete header.
    EXPECT_FALSE(Recv(500)(h, sizeof h)) << "the reply came before its delay";
    EXPECT_NE(control().Wait("fault admin.delay=1500"), "");
    // Then the whole reply, in step with the requests.
    EXPECT_EQ(ReplyCode(), korvex::kCmdRecConfigReply);
    uint8_t body[korvex::kRecConfigSize];
    EXPECT_TRUE(Recv()(body, sizeof body));
}

TEST_F(AdminExchange, RecordConfigurationWriteReportsTheRecordersAnswer) {
    LogIn();
    korvex::DVRRECCONFIG config;
    config.video_users = 5;
    config.record_masks[0] = 0x0102;
    config.record_masks[15] = 0x8001;
    config.alarm_input_types = 0x00F0;
    // A copy to compare with afterwards: the conversion to network order must not be done in the
    // caller's record.
    const korvex::DVRRECCONFIG before = config;
    const korvex::SendBytes send = [this](const uint8_t* p, size_t n) { return Send(p, n); };

    // Written twice: the same bytes both times, and the record as it was.
    EXPECT_TRUE(korvex::WriteRecConfig(send, send, Recv(), config));
    EXPECT_TRUE(korvex::WriteRecConfig(send, send, Recv(), config));
    EXPECT_EQ(std::memcmp(&before, &config, sizeof config), 0);
    uint8_t wire[korvex::kRecConfigMessageSize];
    korvex::EncodeRecConfigMessage(korvex::kCmdSetRecConfig, config, wire);
    EXPECT_EQ(wire[4 + korvex::kRecRecordMasks], 0x01);  // network order on the wire
    EXPECT_EQ(wire[4 + korvex::kRecRecordMasks + 1], 0x02);
    // Both writes have to be logged with the same bytes; a swap left in the record would have
    // changed the second one.
    EXPECT_EQ(Count("rx cmd=0x101a hex=" + Hex(wire, sizeof wire)), 2u);

    // The recorder keeps what was written.
    ASSERT_TRUE(SendCommand(korvex::kCmdGetRecConfig));
    ASSERT_EQ(ReplyCode(), korvex::kCmdRecConfigReply);
    uint8_t body[korvex::kRecConfigSize];
    ASSERT_TRUE(Recv()(body, sizeof body));
    korvex::DVRRECCONFIG back;
    ASSERT_TRUE(korvex::DecodeRecConfig(body, sizeof body, &back));
    EXPECT_EQ(back.record_masks[15], 0x8001);
    EXPECT_EQ(back.alarm_input_types, 0x00F0);

    // Another answer, or none, is a failed write.
    ASSERT_EQ(control().Command("fault admin.wrong-reply=0x101c cmd=0x101a"), "ok");
    EXPECT_FALSE(korvex::WriteRecConfig(send, send, Recv(), config));
    ASSERT_EQ(control().Command("fault admin.silent cmd=0x101a"), "ok");
    EXPECT_FALSE(korvex::WriteRecConfig(send, send, Recv(500), config));
    // A connection that broke before the write.
    const korvex::SendBytes broken = [](const uint8_t*, size_t) { return false; };
    // The first sender still works; the failure of the second alone is enough to fail the write.
    EXPECT_FALSE(korvex::WriteRecConfig(send, broken, Recv(), config));
}

TEST_F(AdminExchange, RebootAndDefaultsAreAnsweredAndLogged) {
    LogIn();
    ASSERT_TRUE(SendCommand(0x10DC));
    // In both exchanges the answer is the command code plus one, and the connection stays usable
    // after the first for the second.
    EXPECT_EQ(ReplyCode(), 0x10DD);
    ASSERT_TRUE(SendCommand(0x10D2));
    EXPECT_EQ(ReplyCode(), 0x10D3);
    EXPECT_EQ(Count("factory-defaults"), 1u);
    EXPECT_EQ(Count("reboot"), 1u);
    ASSERT_EQ(control().Command("fault admin.wrong-reply=0x10d4 cmd=0x10d2"), "ok");
    ASSERT_TRUE(SendCommand(0x10D2));
    EXPECT_EQ(ReplyCode(), 0x10D4);
}

TEST_F(AdminExchange, KeypadKeysAreLoggedAndAnsweredByNothing) {
    LogIn();
    for (uint16_t code : {0xE090, 0xE020, 0xE02C}) ASSERT_TRUE(SendCommand(code));
    // No reply marks the end of a key's handling, so the test waits for the log line instead.
    EXPECT_NE(control().Wait("keypad code=0xe090"), "");
    EXPECT_NE(control().Wait("keypad code=0xe020"), "");
    EXPECT_NE(control().Wait("keypad code=0xe02c"), "");
    ExpectInStep();
    EXPECT_EQ(Count("violation"), 0u);

    // On a live session the same key is a violation.
    proto::LOGINREPLY reply;
    simnet::Fd live = LoginSession(port(), proto::kLoginLive, "x", &reply);
    ASSERT_TRUE(live.valid());
    uint8_t h[korvex::kConfigHeaderSize];
    // SendCommand writes to admin_, so the header for the live session is built by hand.
    korvex::EncodeConfigRequest(0xE02A, h);
    ASSERT_EQ(simnet::SendAll(live.get(), h, sizeof h, kWaitMs), simnet::Io::kOk);
    // Waiting for the violation first gives the zero count below its meaning: by then the command
    // has been handled.
    EXPECT_NE(control().Wait("violation cmd=0xe02a what=command-on-type=" + std::to_string(proto::kLoginLive)), "");
    EXPECT_EQ(Count("keypad code=0xe02a"), 0u);
}

}  // namespace
}  // namespace simtest
