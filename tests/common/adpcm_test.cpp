/*
 * Checks the ADPCM block codec: sample counts, decoding against values worked out by hand, output
 * limits, and encoding with a state carried from block to block. A block is a 4-byte header,
 * holding the predictor and step index at its start, followed by two 4-bit codes per byte.
 * Decoding needs nothing but the block, while the encoder reads and updates an AdpcmState, so
 * consecutive blocks must be encoded in order with the same state. The round-trip test ties the
 * two together by comparing decoded samples with that state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "media/common/adpcm.h"
#include "media/common/bytes.h"

namespace {

// Builds a block by hand: little-endian predictor in bytes 0 and 1, step index in byte 2, a zero
// in byte 3, then the code bytes.
std::vector<uint8_t> Block(int16_t predictor, uint8_t index, std::vector<uint8_t> codes) {
    std::vector<uint8_t> b(4);
    media::PutI16LE(b.data(), predictor);
    b[2] = index;
    b.insert(b.end(), codes.begin(), codes.end());
    return b;
}

TEST(Adpcm, SampleCount) {
    EXPECT_EQ(media::AdpcmSampleCount(0), 0u);
    EXPECT_EQ(media::AdpcmSampleCount(3), 0u);
    EXPECT_EQ(media::AdpcmSampleCount(4), 0u);
    EXPECT_EQ(media::AdpcmSampleCount(5), 2u);
    // Two samples for each byte after the header: (164 - 4) * 2 = 320. A block of 4 bytes or fewer
    // holds none.
    EXPECT_EQ(media::AdpcmSampleCount(164), 320u);
}

TEST(Adpcm, AllZeroBlockIsSilence) {
    std::vector<uint8_t> block(media::kAdpcmBlockSize, 0);
    // Filled with 123 so that a sample the decoder failed to write cannot pass for silence.
    std::vector<int16_t> out(320, 123);
    ASSERT_EQ(media::AdpcmDecodeBlock(block.data(), block.size(), out.data(), out.size()), 320u);
    for (int16_t s : out) ASSERT_EQ(s, 0);
}

TEST(Adpcm, DecodesKnownCodes) {
    // The high nibble is decoded first, so 0x70 is code 7 and then code 0: 11, then 11 + (16 >> 3)
    // = 13. At index 88 code 0 adds 32767 >> 3 = 4095 and lowers the index by one, so the next
    // code 0 adds 3724. In 0x80 only the sign bit of the first code is set, which turns that 4095
    // negative.
    const struct {
        const char* what;
        int16_t predictor;
        uint8_t index;
        uint8_t code_byte;
        int16_t first, second;
    } cases[] = {
        // 7 at step 7 adds 0 + 7 + 3 + 1 and moves the index up by 8 (step 16,
        // so the following code 0 adds 16 >> 3).
        {"code 7 at step 7", 0, 0, 0x70, 11, 13},
        {"code 15 subtracts", 0, 0, 0xF0, -11, -9},
        {"predictor from the header (little-endian)", 1000, 0, 0x00, 1000, 1000},
        {"clamped at the top", 32767, 88, 0x77, 32767, 32767},
        {"clamped at the bottom", -32768, 88, 0xFF, -32768, -32768},
        {"code 4 at the largest step", 0, 88, 0x40, 32767, 32767},  // 4095 + 32767, clamped
        // A step index past the table is clamped to its last entry.
        {"index 89 clamped", 0, 89, 0x00, 4095, 4095 + 3724},
        {"index 255 clamped", 0, 255, 0x80, -4095, -4095 + 3724},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto block = Block(c.predictor, c.index, {c.code_byte});
        int16_t out[2] = {};
        ASSERT_EQ(media::AdpcmDecodeBlock(block.data(), block.size(), out, 2), 2u);
        EXPECT_EQ(out[0], c.first);
        EXPECT_EQ(out[1], c.second);
    }
}

TEST(Adpcm, NeverWritesPastTheOutput) {
    std::vector<uint8_t> block(4100, 0x77);
    // The eight samples past the stated capacity are guards that must keep their value.
    std::vector<int16_t> out(100 + 8, 0x5A5A);
    EXPECT_EQ(media::AdpcmDecodeBlock(block.data(), block.size(), out.data(), 100), 100u);
    for (size_t i = 100; i < out.size(); ++i) EXPECT_EQ(out[i], 0x5A5A);
    EXPECT_EQ(media::AdpcmDecodeBlock(block.data(), 3, out.data(), 100), 0u);
    // 101 bytes hold 97 * 2 = 194 samples, yet the capacity of 7 decides.
    EXPECT_EQ(media::AdpcmDecodeBlock(block.data(), 101, out.data(), 7), 7u);
}

TEST(Adpcm, SilenceEncodesToZeroCodesAndKeepsTheState) {
    std::vector<int16_t> pcm(320, 0);
    media::AdpcmState state;
    // The 0xEE filling shows that every byte gets written, the fourth header byte included.
    std::vector<uint8_t> block(media::kAdpcmBlockSize, 0xEE);
    ASSERT_EQ(media::AdpcmEncodeBlock(pcm.data(), pcm.size(), &state, block.data()), media::kAdpcmBlockSize);
    for (uint8_t b : block) ASSERT_EQ(b, 0);
    EXPECT_EQ(state.predictor, 0);
    EXPECT_EQ(state.index, 0);
}

TEST(Adpcm, EncoderHeaderCarriesTheStateAtTheBlockStart) {
    media::AdpcmState state;
    state.predictor = -1234;
    state.index = 40;
    std::vector<int16_t> pcm(4, 500);
    uint8_t block[6];
    ASSERT_EQ(media::AdpcmEncodeBlock(pcm.data(), pcm.size(), &state, block), 6u);
    // The header must hold the state from before the first sample, although encoding moves the
    // state on. A decoder starting from the later state would be wrong from its first code.
    EXPECT_EQ(media::GetI16LE(block), -1234);
    EXPECT_EQ(block[2], 40);
    EXPECT_EQ(block[3], 0);
}

TEST(Adpcm, SineSurvivesARoundTrip) {
    const double kPi = 3.14159265358979323846;
    media::AdpcmState state;
    double err2 = 0, sig2 = 0;
    int16_t last_decoded = 0;
    for (int blk = 0; blk < 25; ++blk) {  // one second
        std::vector<int16_t> pcm(media::kAdpcmBlockSamples);
        for (size_t i = 0; i < pcm.size(); ++i) {
            double t = double(blk * 320 + int(i)) / 8000.0;
            // The two amplitudes add up to at most 15000, so the input never clips and the error
            // measured is the codec's own.
            pcm[i] = int16_t(std::lround(12000 * std::sin(2 * kPi * 440 * t) + 3000 * std::sin(2 * kPi * 1250 * t)));
        }
        uint8_t block[media::kAdpcmBlockSize];
        ASSERT_EQ(media::AdpcmEncodeBlock(pcm.data(), pcm.size(), &state, block), sizeof block);
        std::vector<int16_t> out(pcm.size());
        ASSERT_EQ(media::AdpcmDecodeBlock(block, sizeof block, out.data(), out.size()), out.size());
        // Each block decodes on its own from its header, ending where the encoder is.
        EXPECT_EQ(out.back(), state.predictor);
        // Block 0 has no earlier block to compare its header with, and its samples stay out of the
        // error sums.
        if (blk > 0) {
            EXPECT_EQ(media::GetI16LE(block), last_decoded);
            for (size_t i = 0; i < pcm.size(); ++i) {
                double e = double(out[i]) - pcm[i];
                err2 += e * e;
                sig2 += double(pcm[i]) * pcm[i];
            }
        }
        last_decoded = out.back();
    }
    const double snr_db = 10 * std::log10(sig2 / err2);
    // 20 dB means that the signal's energy is more than 100 times that of the error.
    EXPECT_GT(snr_db, 20.0);
}

TEST(Adpcm, OddSampleCountLeavesTheLastNibbleZero) {
    media::AdpcmState state;
    int16_t pcm[3] = {3000, 3000, 3000};
    // Three samples need two code bytes, 6 in all. The 0xFF filling shows that the unused low
    // nibble is cleared, not left over.
    uint8_t block[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(media::AdpcmEncodeBlock(pcm, 3, &state, block), 6u);
    EXPECT_EQ(block[5] & 0x0F, 0);
}

}  // namespace
