// The recorder's version text, logs, switch outputs and manual recording as
// an administrator session reads and sets them, seeded over the control socket.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recorder/proto/cmdheader.h"
#include "recorder/proto/commands.h"
#include "recorder/proto/recorderlog.h"
#include "recorder/proto/switches.h"
#include "tests/sim/simfixture.h"
#include "tests/support/hex.h"

namespace simtest {
namespace {

std::string Hex(const uint8_t* p, size_t n) { return testsupport::Hex(p, n, ""); }

// Logs in as administrator and keeps that one connection for the whole test. Commands and replies
// share it, so a test has to read every reply in full before it expects the next one.
class RecorderState : public SimTest {
protected:
    // Must come first in a test: it starts the simulator with the given arguments and fills
    // admin_, which the other helpers use.
    void LogIn(std::vector<std::string> args = {}) {
        StartSim(std::move(args));
        proto::LOGINREPLY reply;
        admin_ = LoginSession(port(), proto::kLoginAdmin, "x", &reply);
        ASSERT_TRUE(admin_.valid());
        ASSERT_TRUE(proto::LoginAccepted(reply));
    }
    bool Send(const uint8_t* p, size_t n) { return simnet::SendAll(admin_.get(), p, n, kWaitMs) == simnet::Io::kOk; }
    bool SendBare(uint16_t code) {
        uint8_t h[proto::kCmdHeaderSize];
        proto::EncodeBareCommand(code, h);
        return Send(h, sizeof h);
    }
    // True only when all n bytes came; a part that arrived before the time ran out or the
    // connection closed has been taken and is lost to later reads.
    bool Recv(uint8_t* p, size_t n, int ms = kWaitMs) {
        size_t got = 0;
        return simnet::RecvExact(admin_.get(), p, n, ms, &got) == simnet::Io::kOk;
    }
    // Gives exactly n bytes or an empty vector. Tests check the size before they decode fields
    // from it, or compare the hex text, which an empty vector fails.
    std::vector<uint8_t> Reply(size_t n) {
        std::vector<uint8_t> b(n);
        if (!Recv(b.data(), n)) b.clear();
        return b;
    }

    simnet::Fd admin_;
};

// Encodes one log record as the hex text that log-records takes. Year, second and text differ
// between calls, so records out of order or mixed up do not compare equal.
std::string RecordHex(uint16_t year, uint8_t second, const std::string& text) {
    proto::LOGRECORD r;
    r.time = proto::DVRTIME{year, 1, 2, 3, 4, second, 0};
    r.text = text;
    uint8_t b[proto::kLogRecordSize];
    proto::EncodeLogRecord(r, b);
    return Hex(b, sizeof b);
}

TEST_F(RecorderState, LogsComeWithTheirCountInTheSeededOrder) {
    LogIn();
    const std::string a = RecordHex(2006, 1, "A"), b = RecordHex(2007, 2, "B"), c = RecordHex(2008, 3, "C");
    // Records are joined without a separator, as their fixed size of 32 bytes marks where one
    // ends. The alarm log gets three and the run log one, so an answer from the wrong log shows in
    // the count.
    ASSERT_EQ(control().Command("log-records alarm " + a + b + c), "ok");
    ASSERT_EQ(control().Command("log-records run " + b), "ok");
    struct Case {
        uint16_t request, reply;
        std::string records;
        uint8_t count;
    };
    const Case cases[] = {
        {proto::kCmdReadAlarmLog, 0x1007, a + b + c, 3},
        {proto::kCmdReadRunLog, 0x1005, b, 1},
    };
    for (const Case& k : cases) {
        ASSERT_TRUE(SendBare(k.request));
        // Four bytes of header and four that begin with the count. The count gives the length of
        // what follows: 3 records are 96 bytes.
        const std::vector<uint8_t> head = Reply(8);
        ASSERT_EQ(head.size(), 8u);
        EXPECT_EQ(proto::CommandCodeOf(head.data()), k.reply);
        EXPECT_EQ(proto::DecodeLogCount(head.data() + 4), k.count);
        const std::vector<uint8_t> body = Reply(k.count * proto::kLogRecordSize);
        EXPECT_EQ(Hex(body.data(), body.size()), k.records);
    }
    // Emptied again: a count of 0 and nothing after it.
    ASSERT_EQ(control().Command("log-records alarm -"), "ok");
    EXPECT_EQ(control().Command("log-records alarm"), "ok -");
    ASSERT_TRUE(SendBare(proto::kCmdReadAlarmLog));
    const std::vector<uint8_t> empty = Reply(8);
    EXPECT_EQ(Hex(empty.data(), empty.size()), "0000100700000000");
    // One byte is not a whole record and is refused.
    EXPECT_EQ(control().Command("log-records alarm 00"), "err size: whole records of 32 bytes, at most 65535");
    EXPECT_EQ(Count("violation"), 0u);
}

TEST_F(RecorderState, InformationBlockIsSettable) {
    LogIn();
    ASSERT_TRUE(SendBare(proto::kCmdReadInfo));
    std::vector<uint8_t> reply = Reply(4 + proto::kDvrInfoSize);
    // 4 bytes of header and 64 of text.
    ASSERT_EQ(reply.size(), 68u);
    EXPECT_EQ(proto::CommandCodeOf(reply.data()), 0x1009);
    EXPECT_EQ(proto::DvrInfoText(reply.data() + 4), "recsim 1.0");

    // Fills the 64-byte block to its last byte, leaving no room for a terminating zero. The text
    // has to be limited by the size of the block on the way in and out.
    const std::string full(64, 'Q');
    uint8_t block[proto::kDvrInfoSize];
    proto::EncodeDvrInfo(full, block);
    ASSERT_EQ(control().Command("info " + Hex(block, sizeof block)), "ok");
    EXPECT_EQ(control().Command("info"), "ok " + Hex(block, sizeof block));
    ASSERT_TRUE(SendBare(proto::kCmdReadInfo));
    reply = Reply(4 + proto::kDvrInfoSize);
    ASSERT_EQ(reply.size(), 68u);
    EXPECT_EQ(proto::DvrInfoText(reply.data() + 4), full);
    // A block of one byte is refused, as the size must be that of the whole block.
    EXPECT_NE(control().Command("info 00"), "ok");
}

TEST_F(RecorderState, SwitchesAreReadAndSet) {
    LogIn();
    // Bit n - 1 is switch n: 5 is binary 101, so switches 1 and 3 are on. The query answers with
    // these bits as a 32-bit number after the header.
    ASSERT_EQ(control().Command("switches 5"), "ok");
    ASSERT_TRUE(SendBare(proto::kCmdReadSwitches));
    std::vector<uint8_t> state = Reply(proto::kSwitchStateSize);
    EXPECT_EQ(Hex(state.data(), state.size()), "0000115600000005");

    struct Case {
        uint8_t number, on;
        uint32_t bits;  // afterwards
        const char* violation;
    };
    // Each row builds on the one before. From 5, switch 4 on adds 8 and gives 13, switch 1 off
    // gives 12, switch 4 off gives 4. The last three name a switch outside 1 to 4 or a state other
    // than 0 and 1: they leave the bits at 4 and are logged as violations.
    const Case cases[] = {
        {4, 1, 13, nullptr},
        {1, 0, 12, nullptr},
        {4, 0, 4, nullptr},
        {5, 1, 4, "switch got=5"},
        {0, 0, 4, "switch got=0"},
        {2, 2, 4, "state got=2"},
    };
    for (const Case& c : cases) {
        // Marks the place in the log before the command, so that the wait and the count below
        // leave out what earlier rows logged.
        const size_t mark = control().Mark();
        uint8_t set[proto::kSwitchSetSize];
        proto::EncodeSwitchSet(proto::SWITCHSET{c.number, c.on}, set);
        ASSERT_TRUE(Send(set, sizeof set));
        // A set has no reply to wait for. The log line shows that it has been handled; asking for
        // the bits sooner could still give the old ones.
        EXPECT_NE(control().Wait("switch switch=" + std::to_string(c.number) + " bits=" + std::to_string(c.bits),
                                 kWaitMs, mark), "");
        EXPECT_EQ(control().Command("switches"), "ok " + std::to_string(c.bits));
        const std::string violations = control().Command("count violation from=" + std::to_string(mark));
        EXPECT_EQ(violations, c.violation ? "ok 1" : "ok 0") << int(c.number) << " " << int(c.on);
        if (c.violation) {
            EXPECT_NE(control().Wait(std::string("what=") + c.violation, kWaitMs, mark), "");
        }
    }
    // No reply to a set: the next answer is the query's.
    ASSERT_TRUE(SendBare(proto::kCmdReadSwitches));
    state = Reply(proto::kSwitchStateSize);
    EXPECT_EQ(Hex(state.data(), state.size()), "0000115600000004");
}

TEST_F(RecorderState, ManualRecordingPerChannel) {
    LogIn({"--channels", "4"});
    // The mask 5 has bits 0 and 2 set. Channels in these commands count from 0, and the reply
    // carries the mask in 16 bits after the header.
    ASSERT_EQ(control().Command("recording-mask 5"), "ok");
    ASSERT_TRUE(SendBare(proto::kCmdRecordMask));
    std::vector<uint8_t> reply = Reply(proto::kRecordMaskReplySize);
    EXPECT_EQ(Hex(reply.data(), reply.size()), "0000112f0005");

    // Start 1, stop 0, start 3: the mask follows; channel 4 is not there.
    const std::pair<bool, uint32_t> commands[] = {{true, 1}, {false, 0}, {true, 3}, {true, 4}};
    for (const auto& c : commands) {
        uint8_t b[proto::kChannelRecordSize];
        proto::EncodeChannelRecord(c.first, c.second, b);
        ASSERT_TRUE(Send(b, sizeof b));
    }
    // The wait is for the last command sent. Commands on one connection are handled in order, so
    // the lines of the earlier three are in the log by the time they are counted.
    EXPECT_NE(control().Wait("record ch=4 start"), "");
    EXPECT_EQ(Count("violation what=channel"), 1u);
    // From 5, starting channel 1 adds 2 and gives 7, stopping 0 gives 6 and starting 3 adds 8 and
    // gives 14. The refused channel 4 changes nothing, so the query below reads 0x000e.
    EXPECT_EQ(Count("record ch=1 start mask=7"), 1u);
    EXPECT_EQ(Count("record ch=0 stop mask=6"), 1u);
    EXPECT_EQ(Count("record ch=3 start mask=14"), 1u);
    ASSERT_TRUE(SendBare(proto::kCmdRecordMask));
    reply = Reply(proto::kRecordMaskReplySize);
    EXPECT_EQ(Hex(reply.data(), reply.size()), "0000112f000e");
}

TEST_F(RecorderState, CutAndWrongRepliesOfTheLogs) {
    LogIn();
    ASSERT_EQ(control().Command("log-records run " + RecordHex(2006, 1, "A") + RecordHex(2006, 2, "B")), "ok");
    // cmd= limits the fault to one command, here the reading of the alarm log. The wrong reply
    // carries that request's own code where 0x1007 would be right.
    ASSERT_EQ(control().Command("fault admin.wrong-reply cmd=0x1006"), "ok");
    ASSERT_TRUE(SendBare(proto::kCmdReadAlarmLog));
    // These 8 bytes must be the entire reply, as the next head is read straight after them.
    std::vector<uint8_t> head = Reply(8);
    ASSERT_EQ(head.size(), 8u);
    EXPECT_EQ(proto::CommandCodeOf(head.data()), 0x1006);
    // A list cut short: the count says 2, one record and a half come, then the end.
    ASSERT_EQ(control().Command("fault admin.short-body=52 cmd=0x1004"), "ok");
    ASSERT_TRUE(SendBare(proto::kCmdReadRunLog));
    head = Reply(8);
    ASSERT_EQ(head.size(), 8u);
    EXPECT_EQ(proto::DecodeLogCount(head.data() + 4), 2);
    uint8_t rest[2 * proto::kLogRecordSize];
    // Asks for the 64 bytes the count promises and must fail, since 48 come.
    EXPECT_FALSE(Recv(rest, sizeof rest));
}

}  // namespace
}  // namespace simtest
