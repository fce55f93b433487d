/*
 * Has the simulator send its reports as UDP datagrams to a listener on the loopback address and
 * checks their bytes, number and sender. A test gives a report command over the control channel
 * with the listener's address at its end, then collects the datagrams. The listener is bound
 * before the simulator starts and stays for the whole test, so a datagram left unread would turn
 * up in the next collection.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recorder/proto/notify.h"
#include "tests/sim/simfixture.h"

namespace simtest {
namespace {

using Datagram = std::vector<uint8_t>;

// Takes two digits per byte. An odd digit at the end is dropped, and empty text gives an empty
// datagram.
Datagram Hex(const std::string& hex) {
    Datagram d;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) d.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return d;
}

class ReportTest : public SimTest {
protected:
    void SetUp() override {
        std::string error;
        // Port 0 lets the system choose a free port; the real one is read back below for to_.
        listener_ = simnet::UdpBind(simnet::Endpoint{simnet::kLoopback, 0}, &error);
        ASSERT_TRUE(listener_.valid()) << error;
        StartSim({"--channels", "4"});
        // Begins with a blank so that it can be put straight after any report command.
        to_ = " to=" + simnet::LocalEndpoint(listener_.get()).Text();
    }

    // Every datagram that arrives until the listener has been quiet for a
    // bounded while after the report's last one (the command is answered
    // once all are sent).
    std::vector<Datagram> Receive(size_t expected, std::vector<simnet::Endpoint>* senders = nullptr) {
        // Returns as soon as the expected number is in, or earlier when a wait runs out, so a
        // missing datagram shows as a short result. Further ones stay queued for the next call.
        std::vector<Datagram> out;
        while (out.size() < expected) {
            uint8_t d[2048];
            simnet::Endpoint from;
            long n = simnet::RecvFrom(listener_.get(), d, sizeof d, &from, kWaitMs);
            if (n < 0) break;
            out.emplace_back(d, d + n);
            // Added to what senders already holds, in step with the datagrams; a caller that uses
            // the vector again clears it first.
            if (senders) senders->push_back(from);
        }
        return out;
    }

    simnet::Fd listener_;
    std::string to_;
};

TEST_F(ReportTest, ReportsGoOutByteForByteAsCommanded) {
    // A report goes out as separate datagrams: the code, the count, then one per record. A channel
    // record is a 32-bit index from 0, then signal, state and event in 16 bits each: signal 1,
    // state 0 and event 4 on the first channel make 00000000 0001 0000 0004. A user record is a
    // 16-bit number, the four address bytes, a 16-bit type and a 32-bit value, so 100 ends in
    // 00000064.
    struct Case {
        const char* command;
        std::vector<std::string> datagrams;
    } cases[] = {
        // Per-channel lists, values outside the protocol's tables included.
        {"channels states=0,2,7 events=4,1,9 signals=1,0,3",
         {"00001078", "0003", "00000000000100000004", "00000001000000020001", "00000002000300070009"}},
        // A shorter list falls back to the single value for the rest.
        {"channels states=1 state=3 signals=0,1",
         {"00001078", "0002", "00000000000000010000", "00000001000100030000"}},
        // count= is the count word only: 65535 announced, two records sent.
        {"channels count=65535 states=1,1",
         {"00001078", "ffff", "00000000000100010000", "00000001000100010000"}},
        {"users user=3:0:10.1.2.3:100 user=4:6:192.168.0.9:4294967295",
         {"0000107b", "0002", "00030a01020300000000" "0064", "0004c0a800090006ffff" "ffff"}},
        {"users count=65535 user=0:5:1.2.3.4:0",
         {"0000107b", "ffff", "000001020304000500000000"}},
        {"raw 0000107c 0102 00000000000000000000000000000000",
         {"0000107c", "0102", "00000000000000000000000000000000"}},
        {"raw 00001079 gap=20", {"00001079"}},
        {"alarms mask=5 gap=10", {"00001079", "0005"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_EQ(control().Command(std::string("report ") + c.command + to_), "ok");
        std::vector<Datagram> got = Receive(c.datagrams.size());
        ASSERT_EQ(got.size(), c.datagrams.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], Hex(c.datagrams[i])) << "datagram " << i;
    }
}

TEST_F(ReportTest, LogCountSendsThatManyNumberedRunLogReports) {
    ASSERT_EQ(control().Command("report log door opened count=3" + to_), "ok");
    std::vector<Datagram> got = Receive(3);
    ASSERT_EQ(got.size(), 3u);
    for (size_t i = 0; i < got.size(); ++i) {
        proto::NOTIFY_RUNLOG r;
        ASSERT_TRUE(proto::DecodeNotifyRunLog(got[i].data(), got[i].size(), &r)) << "datagram " << i;
        // The simulator adds the number, counted from 1, to the text: "door opened 1" to "door
        // opened 3".
        EXPECT_EQ(r.text, "door opened " + std::to_string(i + 1));
    }
}

TEST_F(ReportTest, FromSendsOutOfAnotherLoopbackAddress) {
    std::vector<simnet::Endpoint> senders;
    ASSERT_EQ(control().Command("report disk used=40 capacity=1000 from=127.0.0.2" + to_), "ok");
    std::vector<Datagram> got = Receive(2, &senders);
    ASSERT_EQ(got.size(), 2u);
    // The second datagram holds two 32-bit numbers: 40 is 0x28 and 1000 is 0x3e8.
    EXPECT_EQ(got[1], Hex("000000280000" "03e8"));
    for (const auto& s : senders) EXPECT_EQ(s.IpText(), "127.0.0.2");
    EXPECT_EQ(Count("report kind=disk src=127.0.0.2:*"), 1u);

    senders.clear();
    ASSERT_EQ(control().Command("report raw 00001079 0001" + to_), "ok");
    ASSERT_EQ(Receive(2, &senders).size(), 2u);
    for (const auto& s : senders) EXPECT_EQ(s.IpText(), "127.0.0.1");
}

TEST_F(ReportTest, MalformedReportCommandsAreRefusedAndSendNothing) {
    // Covers numbers too large for their field, such as 70000 in 16 bits, empty and negative
    // values, incomplete users, odd or invalid hex digits, senders that are not full loopback
    // addresses, and gaps and counts out of range.
    const char* bad[] = {
        "channels states=1,70000", "channels events=", "channels signals=1,-1", "users user=1:2:3",
        "users user=1:2:10.0.0.300:5", "users user=70000:0:1.2.3.4:0", "raw", "raw 0g", "raw 123",
        "alarms mask=1 from=10.0.0.1", "alarms mask=1 from=127.0.0", "alarms mask=1 gap=-1",
        "alarms mask=1 gap=99999", "log x count=0", "log x count=100001", "log x count=many",
    };
    for (const char* b : bad) {
        SCOPED_TRACE(b);
        EXPECT_EQ(control().Command(std::string("report ") + b + to_).rfind("err", 0), 0u);
    }
    // Nothing went out: the next datagram is the one after the refusals.
    ASSERT_EQ(control().Command("report raw 0000107a" + to_), "ok");
    std::vector<Datagram> got = Receive(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], Hex("0000107a"));
}

}  // namespace
}  // namespace simtest
