// IMA ADPCM as the recorders use it (ADPCM_BLOCK): 4-byte header with a
// little-endian i16 predictor, the step index and a zero byte, then two 4-bit
// codes per byte, the earlier sample in the high nibble. 8000 Hz mono.
#pragma once
#include <cstddef>
#include <cstdint>

namespace media {

constexpr size_t kAdpcmHeaderSize = 4;
constexpr size_t kAdpcmBlockSize = 164;      // the blocks of this system
constexpr size_t kAdpcmBlockSamples = 320;   // 40 ms

struct AdpcmState {
    int16_t predictor = 0;
    uint8_t index = 0;  // 0..88
};

// Samples a block of `length` bytes carries: 2 * (length - 4), 0 below 4.
size_t AdpcmSampleCount(size_t length);
// Decodes one block into out (room for max_samples). A step index above 88 in
// the header is clamped. Returns the samples written (never above max_samples).
// How a reader takes the header's step index byte before clamping it: the
// players read it unsigned (250 is 88), the AVI converter signed (250 is 0).
enum class AdpcmIndexByte { kUnsigned, kSigned };
size_t AdpcmDecodeBlock(const uint8_t* block, size_t length, int16_t* out, size_t max_samples,
                        AdpcmIndexByte index_byte = AdpcmIndexByte::kUnsigned);
// Encodes n samples (n even) as one block of 4 + n/2 bytes into out, starting
// from and updating *state; returns the block's length. An odd n leaves the
// last low nibble 0.
size_t AdpcmEncodeBlock(const int16_t* pcm, size_t n, AdpcmState* state, uint8_t* out);

}  // namespace media
