// Uploads of a firmware image and of an upgrade package to the simulator:
// blocks read without a length, the checksum checked, the file kept, the
// progress steps, and every fault of the exchange.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "recorder/proto/cmdheader.h"
#include "recorder/proto/upgrade.h"
#include "tests/sim/simfixture.h"

namespace simtest {
namespace {

// Byte i is i * 31 + 7 modulo 256, so byte 4 is 131 and byte 9 is 30. The content is the same on
// each run, and files can be compared exactly. The four start bytes are written only when they
// fit, which keeps an empty or tiny image within bounds.
std::vector<uint8_t> Image(size_t n) {
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 31 + 7);
    if (n >= 4) {
        b[0] = 0x55;
        b[1] = 0xBB;
        b[2] = 0xBB;
        b[3] = 0x55;
    }
    return b;
}

// Holds one administrator connection, on which the whole exchange runs in order: start, blocks,
// checksum, progress reports. Replies carry no link to their request beyond that order, so each
// one has to be read before the next request is sent; one left unread would be taken for the
// answer to the next.
class Upload : public SimTest {
protected:
    void LogIn() {
        StartSim();
        proto::LOGINREPLY reply;
        admin_ = LoginSession(port(), proto::kLoginAdmin, "x", &reply);
        ASSERT_TRUE(admin_.valid());
        ASSERT_TRUE(proto::LoginAccepted(reply));
    }
    bool Send(const uint8_t* p, size_t n) { return simnet::SendAll(admin_.get(), p, n, kWaitMs) == simnet::Io::kOk; }
    // Serves both the start, whose value is the file size, and the checksum.
    bool SendPacket(uint16_t command, uint32_t value) {
        uint8_t p[proto::kUpgradePacketSize];
        proto::EncodeUpgradePacket(command, value, p);
        return Send(p, sizeof p);
    }
    // The next reply header's command; 0 when none came within ms.
    uint16_t Reply(int ms = kWaitMs) {
        uint8_t h[proto::kCmdHeaderSize];
        size_t got = 0;
        // A timeout, a close and a header cut short all give 0. Bytes that did arrive are dropped,
        // so the connection may be out of step afterwards.
        if (simnet::RecvExact(admin_.get(), h, sizeof h, ms, &got) != simnet::Io::kOk) return 0;
        return proto::CommandCodeOf(h);
    }
    // On failure *command and *value keep what the caller put there.
    bool Progress(uint16_t* command, uint32_t* value, int ms = kWaitMs) {
        uint8_t p[proto::kUpgradePacketSize];
        size_t got = 0;
        if (simnet::RecvExact(admin_.get(), p, sizeof p, ms, &got) != simnet::Io::kOk) return false;
        proto::DecodeUpgradePacket(p, command, value);
        return true;
    }
    // Sends every block; the reply code of each, 0 for none.
    std::vector<uint16_t> SendBlocks(uint16_t base, const std::vector<uint8_t>& file) {
        const proto::UpgradeCommands c = proto::UpgradeCommandsOf(base);
        std::vector<uint16_t> replies;
        // An empty file sends no block and gives an empty list.
        for (size_t at = 0; at < file.size();) {
            // 2500 bytes go out as 1024, 1024 and 452.
            const size_t n = proto::NextBlockSize(file.size() - at);
            uint8_t packet[4 + proto::kUpgradeBlockData];
            const size_t size = proto::EncodeUpgradeBlock(c.block, file.data() + at, n, packet);
            // A block that could not be sent adds no entry, unlike one that was sent and got no
            // reply, which adds 0.
            if (!Send(packet, size)) break;
            at += n;
            replies.push_back(Reply());
            // The unexpected reply stays as the last entry, so the list shows at which block the
            // upload stopped.
            if (replies.back() != c.block_reply) break;
        }
        return replies;
    }
    std::string KeptFile() {
        const std::string line = control().Wait("upgrade-file");
        const size_t at = line.find(" path=");
        if (at == std::string::npos) return "";
        // Skips the six characters of " path=" and takes the rest of the line, so the path must be
        // its last field. A file that cannot be opened gives "", just like an empty one.
        std::ifstream in(line.substr(at + 6), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    simnet::Fd admin_;
};

TEST_F(Upload, FirmwareGoesOutInBlocksAndIsKept) {
    LogIn();
    const std::vector<uint8_t> file = Image(2500);
    const proto::UpgradeCommands c = proto::UpgradeCommandsOf(proto::kFirmwareBase);
    ASSERT_TRUE(SendPacket(c.start, 2500));
    EXPECT_EQ(Reply(), c.start_reply);
    EXPECT_EQ(SendBlocks(proto::kFirmwareBase, file), (std::vector<uint16_t>{0x10CC, 0x10CC, 0x10CC}));
    ASSERT_TRUE(SendPacket(c.checksum, proto::AddToChecksum(0, file.data(), file.size())));
    EXPECT_EQ(Reply(), c.checksum_reply);
    // The default steps: half the size, then the size.
    for (uint32_t want : {1250u, 2500u}) {
        uint16_t command = 0;
        uint32_t value = 0;
        ASSERT_TRUE(Progress(&command, &value));
        EXPECT_EQ(command, c.progress);
        EXPECT_EQ(value, want);
    }
    EXPECT_EQ(KeptFile(), std::string(file.begin(), file.end()));
    // The logged length includes the 4-byte command header: 1024 + 4 for the two full blocks and
    // 452 + 4 for the last.
    EXPECT_EQ(Count("rx cmd=0x10cb len=1028"), 2u);
    EXPECT_EQ(Count("rx cmd=0x10cb len=456"), 1u);
    EXPECT_EQ(Count("violation"), 0u);
}

TEST_F(Upload, EmptyPackageAndSetSteps) {
    LogIn();
    const proto::UpgradeCommands c = proto::UpgradeCommandsOf(proto::kPackageBase);
    // A fatal check inside the lambda leaves only the lambda. It is called twice on one login, so
    // the simulator must take a second upload on the same connection.
    auto upload = [&](std::vector<uint32_t> reports) {
        ASSERT_TRUE(SendPacket(c.start, 0));
        EXPECT_EQ(Reply(), 0x10FB);
        ASSERT_TRUE(SendPacket(c.checksum, 0));
        EXPECT_EQ(Reply(), 0x1101);
        for (uint32_t want : reports) {
            uint16_t command = 0;
            // Starts at 99 so that an expected 0 has to come from the packet.
            uint32_t value = 99;
            ASSERT_TRUE(Progress(&command, &value));
            EXPECT_EQ(command, 0x1103);
            EXPECT_EQ(value, want);
        }
        uint16_t command = 0;
        uint32_t value = 0;
        // Silence is the expected result, so this waits 300 ms rather than the full kWaitMs.
        EXPECT_FALSE(Progress(&command, &value, 300)) << "a report too many";
    };
    // An empty file: one report of 0, nothing to keep but an empty file.
    upload({0});
    EXPECT_EQ(KeptFile(), "");
    EXPECT_NE(control().Wait("upgrade-end family=package"), "");
    // Steps set over the control socket.
    ASSERT_EQ(control().Command("upgrade-steps 7 9"), "ok");
    upload({7, 9});
    EXPECT_EQ(Count("violation"), 0u);
}

TEST_F(Upload, AWrongChecksumIsAViolation) {
    LogIn();
    const std::vector<uint8_t> file = Image(10);
    const proto::UpgradeCommands c = proto::UpgradeCommandsOf(proto::kFirmwareBase);
    ASSERT_TRUE(SendPacket(c.start, 10));
    EXPECT_EQ(Reply(), c.start_reply);
    EXPECT_EQ(SendBlocks(proto::kFirmwareBase, file).size(), 1u);
    ASSERT_TRUE(SendPacket(c.checksum, 12345));
    // The mismatch shows in the log alone; the client gets the same reply as for a right checksum.
    EXPECT_EQ(Reply(), c.checksum_reply);
    EXPECT_NE(control().Wait("violation what=checksum got=12345"), "");
}

TEST_F(Upload, FaultsOfEveryStep) {
    // A row lists what the client sees up to the step its fault breaks; later steps stay 0, empty
    // or false.
    struct Case {
        const char* fault;
        std::vector<uint16_t> blockReplies;  // what the blocks got
        uint16_t startReply, checksumReply;  // 0: none (or not reached)
        bool progress;
    };
    // A wrong reply returns the command's own code, such as 0x10C8 in place of 0x10C9. Refusing
    // block 2 does the same with 0x10CB. Closing after 1500 bytes falls within the second block,
    // so the first is accepted and the second gets no reply.
    const std::vector<Case> cases = {
        {"upgrade.wrong-reply cmd=0x10c8", {}, 0x10C8, 0, false},
        {"upgrade.silent cmd=0x10c8", {}, 0, 0, false},
        {"upload.refuse-block=2", {0x10CC, 0x10CB}, 0x10C9, 0, false},
        {"upgrade.wrong-reply cmd=0x10ce", {0x10CC, 0x10CC, 0x10CC}, 0x10C9, 0x10CE, false},
        {"upgrade.silent cmd=0x10d1", {0x10CC, 0x10CC, 0x10CC}, 0x10C9, 0x10CF, false},
        {"upload.close-after=1500", {0x10CC, 0}, 0x10C9, 0, false},
    };
    LogIn();
    const std::vector<uint8_t> file = Image(2500);
    const proto::UpgradeCommands c = proto::UpgradeCommandsOf(proto::kFirmwareBase);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.fault);
        // LogIn() would start the simulator again, so later cases only open a new connection.
        if (!admin_.valid()) {
            proto::LOGINREPLY reply;
            admin_ = LoginSession(port(), proto::kLoginAdmin, "x", &reply);
            ASSERT_TRUE(admin_.valid());
        }
        ASSERT_EQ(control().Command(std::string("fault ") + k.fault), "ok");
        ASSERT_TRUE(SendPacket(c.start, 2500));
        EXPECT_EQ(Reply(k.startReply ? kWaitMs : 300), k.startReply);
        if (k.startReply == c.start_reply) {
            EXPECT_EQ(SendBlocks(proto::kFirmwareBase, file), k.blockReplies);
            // Three replies mean all 2500 bytes went out; the refused and the cut-off upload end
            // with two and must not go on to the checksum.
            if (k.blockReplies.size() == 3) {
                ASSERT_TRUE(SendPacket(c.checksum, proto::AddToChecksum(0, file.data(), file.size())));
                EXPECT_EQ(Reply(), k.checksumReply);
            }
        }
        uint16_t command = 0;
        uint32_t value = 0;
        // False in every row, since each fault stops the exchange before the first report.
        EXPECT_EQ(Progress(&command, &value, 300), k.progress);
        // Shows that the named fault acted, and that the result did not come from something else.
        EXPECT_NE(control().Wait(std::string("fault ") + k.fault), "");
        // A new connection for the next case: this one may be out of step or closed.
        admin_ = simnet::Fd();
    }
    EXPECT_NE(control().Wait("upgrade-closed bytes=1500"), "");
}

}  // namespace
}  // namespace simtest
