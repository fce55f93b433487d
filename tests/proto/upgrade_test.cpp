// The upload of a firmware image or an upgrade package: packets byte for
// byte, block sizes, checksum, bars and the image check.
#include <gtest/gtest.h>

#include <vector>

#include "recorder/proto/upgrade.h"
#include "tests/support/hex.h"

using namespace proto;
using testsupport::Hex;

namespace {

// A family is laid out from its base: block at +3, checksum at +6, progress at +9, and each reply
// one above its request. For 0x10C8 this gives 0x10CB, 0x10CE and 0x10D1.
TEST(Upgrade, CommandFamilies) {
    struct Case {
        uint16_t base;
        UpgradeCommands want;
    };
    const Case cases[] = {
        {kFirmwareBase, {0x10C8, 0x10C9, 0x10CB, 0x10CC, 0x10CE, 0x10CF, 0x10D1}},
        {kPackageBase, {0x10FA, 0x10FB, 0x10FD, 0x10FE, 0x1100, 0x1101, 0x1103}},
    };
    for (const Case& c : cases) {
        const UpgradeCommands got = UpgradeCommandsOf(c.base);
        EXPECT_EQ(got.start, c.want.start);
        EXPECT_EQ(got.start_reply, c.want.start_reply);
        EXPECT_EQ(got.block, c.want.block);
        EXPECT_EQ(got.block_reply, c.want.block_reply);
        EXPECT_EQ(got.checksum, c.want.checksum);
        EXPECT_EQ(got.checksum_reply, c.want.checksum_reply);
        EXPECT_EQ(got.progress, c.want.progress);
        // The start command is itself the base, so the lookup returns its own argument. A block
        // code such as 0x10CB does not identify a family and gives 0.
        EXPECT_EQ(UpgradeBaseOfStart(c.base), c.base);
    }
    EXPECT_EQ(UpgradeBaseOfStart(0x10CB), 0);
}

// The command sits big-endian in bytes 2 and 3 and the value in bytes 4 to 7: 2500 is 0x9C4, hence
// 09 c4 at the end.
TEST(Upgrade, PacketsAndBlocks) {
    uint8_t p[kUpgradePacketSize];
    EncodeUpgradePacket(0x10C8, 2500, p);
    EXPECT_EQ(Hex(p, sizeof p), "00 00 10 c8 00 00 09 c4");
    uint16_t command = 0;
    uint32_t value = 0;
    DecodeUpgradePacket(p, &command, &value);
    EXPECT_EQ(command, 0x10C8);
    EXPECT_EQ(value, 2500u);

    const uint8_t data[3] = {0x61, 0x62, 0x63};
    uint8_t block[4 + kUpgradeBlockData];
    // The result is the number of bytes written, here 4 of header plus 3 of data.
    ASSERT_EQ(EncodeUpgradeBlock(0x10FD, data, 3, block), 7u);
    EXPECT_EQ(Hex(block, 7), "00 00 10 fd 61 62 63");
    const std::vector<uint8_t> big(2000, 1);
    // Data beyond one block is cut off: of 2000 bytes 1024 fit, which makes 1028 with the header
    // and exactly fills the buffer.
    EXPECT_EQ(EncodeUpgradeBlock(0x10CB, big.data(), big.size(), block), 1028u);
}

TEST(Upgrade, BlocksChecksumAndBarsOfAFile) {
    // 2,500 bytes go out as 1024, 1024 and 452, the bar at 40, 81, 100.
    uint64_t due = 2500, sent = 0;
    std::vector<size_t> sizes;
    std::vector<int> bars;
    // A size of 0 ends the loop. Percentages round down: 2048 of 2500 is 81.92 and shows as 81.
    while (size_t n = NextBlockSize(due)) {
        sizes.push_back(n);
        due -= n;
        sent += n;
        bars.push_back(UpgradePercent(sent, 2500));
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{1024, 1024, 452}));
    EXPECT_EQ(bars, (std::vector<int>{40, 81, 100}));
    EXPECT_EQ(NextBlockSize(0), 0u);

    const uint8_t abc[3] = {0x61, 0x62, 0x63};
    // The checksum is a plain sum of bytes, 0x61 + 0x62 + 0x63 = 0x126. The first argument carries
    // the sum so far, so a file can be added up block by block.
    EXPECT_EQ(AddToChecksum(0, abc, 3), 0x126u);
    EXPECT_EQ(AddToChecksum(0xFFFFFFFFu, abc, 1), 0x60u);  // wraps modulo 2^32

    struct Bar {
        uint64_t done, size;
        int percent;
    };
    // More sent than the size stays at 100, and an empty file counts as done instead of dividing
    // by zero.
    const Bar cases[] = {
        {1000, 2500, 40},  {2500, 2500, 100}, {3000, 2500, 100}, {0, 0, 100},
        // sent x 100 does not fit 32 bits for a large file
        {0xF0000000ull, 0xFFFFFFFFull, 93},
    };
    for (const Bar& b : cases) EXPECT_EQ(UpgradePercent(b.done, b.size), b.percent) << b.done << "/" << b.size;
}

// All four bytes must match one of two markers; a single different last byte is enough to reject
// the image.
TEST(Upgrade, FirmwareImageMarkers) {
    struct Case {
        uint8_t first[4];
        bool image;
    };
    const Case cases[] = {
        {{0x55, 0xAA, 0xAA, 0x55}, true},
        {{0x55, 0xBB, 0xBB, 0x55}, true},
        {{0x55, 0xAA, 0xAA, 0x56}, false},
        {{0x00, 0x00, 0x00, 0x00}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsFirmwareImage(c.first), c.image) << Hex(c.first, 4);
}

}  // namespace
