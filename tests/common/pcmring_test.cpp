/*
 * Exercises a byte ring for PCM sound between one producer and one consumer: Push takes what fits
 * under the cap and returns the bytes it stored, Pop hands them back oldest first, and count tells
 * what is held. A ring built from a rate level answers a read from an empty ring with silence,
 * while a Fixed ring takes its cap and its silence choice from the caller. The last two tests put
 * the producer on a second thread.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "media/common/pcmring.h"

namespace {

TEST(PcmRing, CapsByRateLevel) {
    // Levels outside 0 to 4 get 4096 bytes plus one push, held at 12288: 4096 + 640 = 4736, and
    // 4096 + 8192 = 12288 exactly. With SIZE_MAX the plain sum would wrap round to 4095, so the
    // limit has to hold there too.
    const struct {
        int r;
        size_t push, cap;
    } cases[] = {
        {0, 640, 4608},    {1, 640, 5888},    {2, 640, 6528},       {3, 640, 8320},
        {4, 640, 12288},   {5, 640, 4736},    {-1, 1280, 5376},     {99, 8192, 12288},
        {7, 8193, 12288},  {7, 16384, 12288}, {7, SIZE_MAX, 12288},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(media::PcmRing::CapFor(c.r, c.push), c.cap) << c.r << " " << c.push;
        EXPECT_LE(media::PcmRing::CapFor(c.r, c.push), media::PcmRing::kStorage);
    }
}

TEST(PcmRing, FullRingDropsTheExcess) {
    media::PcmRing ring(0);
    std::vector<uint8_t> block(640);
    for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(i);
    size_t added = 0;
    // Seven blocks make 7 * 640 = 4480 bytes, so the eighth finds 4608 - 4480 = 128 free and is
    // stored only in part.
    for (int i = 0; i < 7; ++i) added += ring.Push(block.data(), block.size());
    EXPECT_EQ(added, 4480u);
    EXPECT_EQ(ring.Push(block.data(), block.size()), 128u);
    EXPECT_EQ(ring.count(), 4608u);
    EXPECT_EQ(ring.Push(block.data(), block.size()), 0u);
    // Oldest first.
    std::vector<uint8_t> out(640);
    EXPECT_EQ(ring.Pop(out.data(), out.size()), 640u);
    EXPECT_EQ(out, block);
    EXPECT_EQ(ring.count(), 4608u - 640);
}

TEST(PcmRing, UnlistedRateLevelNeverOverrunsTheStorage) {
    media::PcmRing ring(9);
    std::vector<uint8_t> big(16384, 0x11);
    EXPECT_EQ(ring.Push(big.data(), big.size()), media::PcmRing::kStorage);
    EXPECT_EQ(ring.Push(big.data(), 640), 0u);
    EXPECT_EQ(ring.count(), media::PcmRing::kStorage);
}

TEST(PcmRing, EmptyRingGivesSilence) {
    media::PcmRing ring(0);
    std::vector<uint8_t> out(640, 0xAB);
    EXPECT_EQ(ring.Pop(out.data(), out.size()), 640u);
    for (uint8_t b : out) ASSERT_EQ(b, 0);
}

TEST(PcmRing, PopTakesWhatIsThereAndClearEmpties) {
    media::PcmRing ring(0);
    uint8_t in[100];
    for (int i = 0; i < 100; ++i) in[i] = uint8_t(i + 1);
    ring.Push(in, 100);
    std::vector<uint8_t> out(640, 0xAB);
    EXPECT_EQ(ring.Pop(out.data(), 60), 60u);
    EXPECT_EQ(out[59], 60);
    // A short read returns the 40 bytes left and adds no padding, so out[60] keeps its 0xAB;
    // silence comes only when the ring is empty at the start of the read.
    EXPECT_EQ(ring.Pop(out.data(), 640), 40u);
    EXPECT_EQ(out[0], 61);
    EXPECT_EQ(out[39], 100);
    EXPECT_EQ(out[60], 0xAB);
    ring.Push(in, 100);
    ring.Clear();
    EXPECT_EQ(ring.count(), 0u);
}

TEST(PcmRing, FixedRingWithoutSilence) {
    media::PcmRing ring(media::PcmRing::Fixed{65536, false});
    std::vector<uint8_t> block(640, 3);
    size_t added = 0;
    // 120 blocks offer 76800 bytes, more than the cap of 65536.
    for (int i = 0; i < 120; ++i) added += ring.Push(block.data(), block.size());
    EXPECT_EQ(added, 65536u);
    std::vector<uint8_t> out(2048);
    while (ring.count() > 0) ring.Pop(out.data(), out.size());
    EXPECT_EQ(ring.Pop(out.data(), out.size()), 0u);
}

TEST(PcmRing, PushAndPopFromTwoThreads) {
    media::PcmRing ring(4);
    std::vector<uint8_t> block(640, 7);
    std::thread producer([&] {
        for (int i = 0; i < 2000; ++i) ring.Push(block.data(), block.size());
    });
    std::vector<uint8_t> out(640);
    for (int i = 0; i < 2000; ++i) {
        size_t n = ring.Pop(out.data(), out.size());
        // A consumer that overtakes the producer gets silence, so each Pop returns bytes and zeros
        // may appear among the sevens.
        ASSERT_GT(n, 0u);
        for (size_t k = 0; k < n; ++k) ASSERT_TRUE(out[k] == 7 || out[k] == 0);
    }
    producer.join();
    EXPECT_LE(ring.count(), 12288u);
}

}  // namespace

namespace {

TEST(PcmRing, WaitForDataWakesOnAPushAndHoldsWhileEmpty) {
    media::PcmRing ring(0);
    EXPECT_FALSE(ring.WaitForData(20));  // nothing comes: holds for 20 ms, then no
    const uint8_t block[64] = {1, 2, 3};
    std::thread pusher([&] { ring.Push(block, sizeof block); });
    EXPECT_TRUE(ring.WaitForData(10000));
    pusher.join();
    EXPECT_TRUE(ring.WaitForData(0));  // samples already there: no wait
}

}  // namespace
