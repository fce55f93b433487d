/*
 * Converts between 16-bit PCM and 4-bit ADPCM codes, a block at a time. A code is a sign and three
 * magnitude bits, scaled by the current entry of kStepTable; Apply turns it into the next
 * predictor, which is the output sample, and moves the step index. Encoder and decoder both run
 * Apply, so they follow the same values. The header holds the state before the first code, so a
 * block decodes without the ones before it.
 */
#include "media/common/adpcm.h"

#include "media/common/bytes.h"

namespace media {
namespace {

const int16_t kStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,   253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,   876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749,  3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Indexed by the whole code: magnitudes 0 to 3 lower the step index by one, 4 to 7 raise it by 2
// to 8, and the sign bit makes no difference.
const int8_t kIndexAdjust[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

constexpr int kMaxIndex = 88;

int ClampIndex(int i) { return i < 0 ? 0 : (i > kMaxIndex ? kMaxIndex : i); }
int ClampSample(int v) { return v < -32768 ? -32768 : (v > 32767 ? 32767 : v); }

// One code applied to the running predictor and index.
void Apply(unsigned code, int* predictor, int* index) {
    const int step = kStepTable[*index];
    // The eighth is added for every code, so even code 0 can move the predictor. At step 16, code
    // 5 gives 2 + 16 + 4 = 22.
    int diff = step >> 3;
    if (code & 4) diff += step;
    if (code & 2) diff += step >> 1;
    if (code & 1) diff += step >> 2;
    *predictor = ClampSample((code & 8) ? *predictor - diff : *predictor + diff);
    *index = ClampIndex(*index + kIndexAdjust[code & 15]);
}

unsigned EncodeSample(int sample, int* predictor, int* index) {
    const int step = kStepTable[*index];
    int diff = sample - *predictor;
    unsigned sign = 0;
    if (diff < 0) {
        sign = 8;
        diff = -diff;
    }
    unsigned code = 0;
    // At step 16 a difference of 22 sets bit 4 and leaves 6, which is below 8 but not below 4, so
    // the code is 5. Differences too large for the step end up as magnitude 7.
    if (diff >= step) {
        code = 4;
        diff -= step;
    }
    if (diff >= (step >> 1)) {
        code |= 2;
        diff -= step >> 1;
    }
    if (diff >= (step >> 2)) code |= 1;
    code |= sign;
    // The decoder's reconstruction keeps encoder and decoder in step.
    Apply(code, predictor, index);
    return code;
}

}  // namespace

size_t AdpcmSampleCount(size_t length) {
    return length < kAdpcmHeaderSize ? 0 : 2 * (length - kAdpcmHeaderSize);
}

size_t AdpcmDecodeBlock(const uint8_t* block, size_t length, int16_t* out, size_t max_samples,
                        AdpcmIndexByte index_byte) {
    if (block == nullptr || out == nullptr || length < kAdpcmHeaderSize) return 0;
    int predictor = GetI16LE(block);
    // The clamp keeps a damaged index byte from reading outside kStepTable.
    int index = ClampIndex(index_byte == AdpcmIndexByte::kSigned ? int(int8_t(block[2])) : int(block[2]));
    size_t n = AdpcmSampleCount(length);
    if (n > max_samples) n = max_samples;
    const uint8_t* codes = block + kAdpcmHeaderSize;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t byte = codes[i / 2];
        const unsigned code = (i % 2 == 0) ? (byte >> 4) : (byte & 15);
        // The step of a code is the one left by the code before it.
        Apply(code, &predictor, &index);
        out[i] = int16_t(predictor);
    }
    return n;
}

size_t AdpcmEncodeBlock(const int16_t* pcm, size_t n, AdpcmState* state, uint8_t* out) {
    int predictor = state->predictor;
    int index = ClampIndex(state->index);
    // Written before the loop, since encoding changes both values and the decoder needs the
    // starting ones.
    PutI16LE(out, int16_t(predictor));
    out[2] = uint8_t(index);
    out[3] = 0;
    uint8_t* codes = out + kAdpcmHeaderSize;
    for (size_t i = 0; i < n; ++i) {
        const unsigned code = EncodeSample(pcm[i], &predictor, &index);
        if (i % 2 == 0) {
            // The even sample assigns the whole byte, clearing what out held, so the odd one can
            // be merged in with OR.
            codes[i / 2] = uint8_t(code << 4);
        } else {
            codes[i / 2] = uint8_t(codes[i / 2] | code);
        }
    }
    // Carried into the next block, so its first code continues from this block's last
    // reconstructed sample.
    state->predictor = int16_t(predictor);
    state->index = uint8_t(index);
    return kAdpcmHeaderSize + (n + 1) / 2;
}

}  // namespace media
