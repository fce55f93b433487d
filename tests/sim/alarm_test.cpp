/*
 * Has the simulator send alarm datagrams on command and compares them, byte for byte, with what
 * reaches a loopback UDP port held by the test. A test starts the simulator first, then binds an
 * AlarmCentre and pastes its to() into the command, so the port number travels from the socket to
 * the sender. Answers and log lines come over the control channel while the datagrams queue on the
 * socket. Reads must therefore keep step with commands, since a datagram left unread would be
 * taken for the next one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/net/socket.h"
#include "tests/sim/simfixture.h"
#include "tests/support/hex.h"

namespace simtest {
namespace {

using testsupport::Hex;

// An alarm centre's port: what the simulator sends lands here.
class AlarmCentre {
public:
    AlarmCentre() {
        std::string error;
        // Port 0 lets the system pick a free port; to() reads the chosen one back from the socket.
        fd_ = simnet::UdpBind(simnet::Endpoint{simnet::kLoopback, 0}, &error);
        // EXPECT, because a gtest ASSERT returns from its function and cannot be used in a
        // constructor. The object is still built after a failed bind.
        EXPECT_TRUE(fd_.valid()) << error;
    }
    std::string to() const { return "to=" + simnet::LocalEndpoint(fd_.get()).Text(); }
    // One datagram's bytes as hex ("?" when none came), its source in *from.
    std::string Next(simnet::Endpoint* from = nullptr) {
        // Larger than the longest datagram requested here (1500 bytes), so nothing is cut off on
        // receipt.
        uint8_t buf[2048];
        long n = simnet::RecvFrom(fd_.get(), buf, sizeof buf, from, kWaitMs);
        // Zero is a real result: the bare "raw" case sends an empty datagram, which must read as
        // "" and not as "?".
        return n < 0 ? "?" : Hex(buf, size_t(n));
    }
    // With a wait of 0 this sees just what is already queued, and takes a datagram off the queue
    // if it finds one.
    bool Quiet() {
        uint8_t buf[2048];
        return simnet::RecvFrom(fd_.get(), buf, sizeof buf, nullptr, 0) < 0;
    }

private:
    simnet::Fd fd_;
};

class AlarmTest : public SimTest {};

TEST_F(AlarmTest, EachKindGoesOutAtTheRecordersOffsets) {
    StartSim();
    AlarmCentre centre;
    // Fields left out become zero, and numbers go out high byte first: login=31622400 is
    // 0x01E28500, hence 01 e2 85 00. len cuts as well as pads: the 12-byte channel datagram loses
    // its last byte at len=11, while two raw bytes gain three zeros at len=5.
    const struct {
        const char* args;
        const char* hex;
    } cases[] = {
        {"channel ch=2 signal=1 state=1 event=3", "10 78 00 00 00 02 00 01 00 01 00 03"},
        {"channel ch=0xFFFFFFFF state=9 event=0xffff", "10 78 ff ff ff ff 00 00 00 09 ff ff"},
        {"inputs n=4 mask=0x0006", "10 79 04 00 06"},
        {"inputs n=255 mask=65535", "10 79 ff ff ff"},
        {"log time=2026-12-13T22:05:09 hex=b8e6beaf", "10 7a 07 ea 0c 0d 16 05 09 00 b8 e6 be af 00"},
        {"log time=2000-1-2T3:4:5 noterm hex=4142", "10 7a 07 d0 01 02 03 04 05 00 41 42"},
        {"user counter=5 id=7 priv=2 ip=192.168.1.9 client=4 login=31622400",
         "10 7b 00 05 00 07 00 02 c0 a8 01 09 00 04 01 e2 85 00"},
        {"disk used=40 capacity=1000", "10 7c 00 00 00 28 00 00 03 e8"},
        {"disk", "10 7c 00 00 00 00 00 00 00 00"},
        {"raw hex=107700", "10 77 00"},
        {"raw", ""},
        {"raw hex=1079 len=5", "10 79 00 00 00"},
        {"channel ch=1 len=11", "10 78 00 00 00 01 00 00 00 00 00"},
    };
    for (const auto& c : cases) {
        std::string answer = control().Command(std::string("alarm ") + c.args + " " + centre.to());
        // rfind with position 0 can match at the start alone, so this is a prefix test.
        EXPECT_EQ(answer.rfind("ok id=", 0), 0u) << c.args << ": " << answer;
        EXPECT_EQ(centre.Next(), c.hex) << c.args;
    }
    EXPECT_TRUE(centre.Quiet());
}

TEST_F(AlarmTest, TextTakesTheRestOfTheLineAndNumbersEachDatagram) {
    StartSim();
    AlarmCentre centre;
    ASSERT_EQ(control().Command("alarm log time=2026-01-02T03:04:05 count=3 " + centre.to() + " text=disk {n} full").rfind("ok", 0), 0u);
    for (char n : {'0', '1', '2'}) {
        // Hex puts spaces between bytes but none at the ends, so the pieces are joined by hand.
        // {n} counts from 0.
        std::string want = "10 7a 07 ea 01 02 03 04 05 00 " + Hex(reinterpret_cast<const uint8_t*>("disk "), 5) +
                           " " + Hex(reinterpret_cast<const uint8_t*>(&n), 1) + " " +
                           Hex(reinterpret_cast<const uint8_t*>(" full"), 5) + " 00";
        EXPECT_EQ(centre.Next(), want);
    }
    // 60 text bytes and no zero: 70 bytes, as given; len pads up to 1500.
    ASSERT_EQ(control().Command("alarm log noterm " + centre.to() + " text=" + std::string(60, 'x')).rfind("ok", 0), 0u);
    std::string got = centre.Next();
    // Hex text of n bytes takes 3n - 1 characters: ten bytes ahead of the text plus 60 make 70, or
    // 209 characters.
    EXPECT_EQ(got.size(), 70u * 3 - 1);
    ASSERT_EQ(control().Command("alarm raw hex=107a len=1500 " + centre.to()).rfind("ok", 0), 0u);
    std::string padded = "10 7a";
    for (int i = 0; i < 1498; ++i) padded += " 00";
    EXPECT_EQ(centre.Next(), padded);
    // A text with no time given carries this computer's date.
    ASSERT_EQ(control().Command("alarm log " + centre.to() + " text=now").rfind("ok", 0), 0u);
    got = centre.Next();
    EXPECT_EQ(got.substr(0, 5), "10 7a");
    // The date in the middle varies with the day, so just the code and the last four bytes are
    // compared; they print as 11 characters.
    EXPECT_EQ(got.substr(got.size() - 11), "6e 6f 77 00") << got;
}

TEST_F(AlarmTest, SourcesSpreadOverLoopbackAddressesAndEveryDatagramIsLogged) {
    StartSim();
    AlarmCentre centre;
    size_t mark = control().Mark();
    ASSERT_EQ(control().Command("alarm inputs n=2 mask=1 from=127.0.3.250 spread=10 count=25 " + centre.to()),
              "ok id=1 datagrams=25");
    for (int i = 0; i < 25; ++i) {
        simnet::Endpoint from;
        ASSERT_EQ(centre.Next(&from), "10 79 02 00 01") << i;
        EXPECT_EQ(from.IpText(), "127.0." + std::to_string(3 + (250 + i % 10) / 256) + "." +
                                     std::to_string((250 + i % 10) % 256))
            << i;
    }
    ASSERT_FALSE(control().Wait("alarm-done id=1 kind=inputs sent=25 failed=0", kWaitMs, mark).empty());
    EXPECT_EQ(control().Count("alarm id=1 kind=inputs len=5 hex=1079020001"), 25u);
    // The star covers the source port, which the command does not fix.
    EXPECT_EQ(control().Count("alarm id=1 seq=16 src=127.0.4.0:*"), 1u);
}

TEST_F(AlarmTest, FloodsArriveWholeAndInOrder) {
    StartSim();
    AlarmCentre centre;
    // Back to back, then paced; the second plan waits for the first.
    ASSERT_EQ(control().Command("alarm log time=2026-01-01T00:00:00 count=100 " + centre.to() + " text={n}").rfind("ok", 0), 0u);
    ASSERT_EQ(control().Command("alarm log time=2026-01-01T00:00:00 count=50 rate=400 " + centre.to() + " text=p{n}").rfind("ok", 0), 0u);
    std::vector<std::string> want;
    for (int i = 0; i < 100; ++i) want.push_back(std::to_string(i));
    for (int i = 0; i < 50; ++i) want.push_back("p" + std::to_string(i));
    for (const std::string& text : want) {
        std::string got = centre.Next();
        std::string hex = "10 7a 07 ea 01 01 00 00 00 00 " +
                          Hex(reinterpret_cast<const uint8_t*>(text.data()), text.size()) + " 00";
        // ASSERT, because one lost datagram would shift the comparisons after it and bury the
        // first failure.
        ASSERT_EQ(got, hex) << text;
    }
    EXPECT_FALSE(control().Wait("alarm-done id=2 kind=log sent=50 failed=0").empty());
}

TEST_F(AlarmTest, MalformedCommandsAreRefused) {
    StartSim();
    AlarmCentre centre;
    // TO marks where the port goes, as it is not known until run time. Several values sit one past
    // a limit: 256 for a byte, 65536 for 16 bits, 0x100000000 for 32 bits and 1501 for len.
    const char* cases[] = {
        "alarm",
        "alarm siren",
        "alarm channel ch=1",                        // no to=
        "alarm channel bogus=1 TO",
        "alarm inputs n=256 TO",                     // wider than its byte
        "alarm channel signal=65536 TO",
        "alarm channel ch=0x100000000 TO",
        "alarm user ip=1.2.3 TO",
        "alarm log time=2026-13 TO",
        "alarm log time=2026-01-01T00:00:256 TO",
        "alarm raw hex=123 TO",
        "alarm raw len=1501 TO",
        "alarm disk count=0 TO",
        "alarm disk spread=0 TO",
        "alarm disk text=x TO",
        "alarm log hex=41 TO text=x",
        "alarm disk rate=-1 TO",
        "alarm channel ch=-1 TO",
    };
    size_t mark = control().Mark();
    for (std::string c : cases) {
        size_t at = c.find(" TO");
        if (at != std::string::npos) c.replace(at, 3, " " + centre.to());
        EXPECT_EQ(control().Command(c).rfind("err", 0), 0u) << c;
    }
    EXPECT_TRUE(centre.Quiet());
    // Counting from the mark shows that a refused command logs no alarm either.
    EXPECT_EQ(control().Count("alarm from=" + std::to_string(mark)), 0u);
}

}  // namespace
}  // namespace simtest
