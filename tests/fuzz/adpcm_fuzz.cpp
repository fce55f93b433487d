// The ADPCM decoder on arbitrary blocks and output room; what it decodes is
// encoded again and must decode to what the encoder tracked.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <vector>

#include "media/common/adpcm.h"

namespace {

// Room for more samples than the longest block holds; only the guard behind
// the room a run gives is set again.
constexpr size_t kMaxRoom = 4096;
constexpr size_t kGuard = 8;
int16_t g_out[kMaxRoom + kGuard];
int16_t g_back[kMaxRoom];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const size_t room = in.ConsumeIntegralInRange<size_t>(0, kMaxRoom);
    const std::vector<uint8_t> block = in.ConsumeRemainingBytes<uint8_t>();

    int16_t* out = g_out;
    for (size_t i = room; i < room + kGuard; ++i) out[i] = 0x5A5A;
    const size_t n = media::AdpcmDecodeBlock(block.data(), block.size(), out, room);
    if (n > room || n > media::AdpcmSampleCount(block.size())) std::abort();
    for (size_t i = room; i < room + kGuard; ++i)
        if (out[i] != 0x5A5A) std::abort();

    media::AdpcmState state;
    if (block.size() >= 3) state.index = block[2];  // may lie outside 0..88
    std::vector<uint8_t> again(media::kAdpcmHeaderSize + (n + 1) / 2 + 4, 0xEE);
    const size_t len = media::AdpcmEncodeBlock(out, n, &state, again.data());
    if (len != media::kAdpcmHeaderSize + (n + 1) / 2 || again[len] != 0xEE) std::abort();
    if (state.index > 88) std::abort();
    if (n >= 2 && n % 2 == 0) {
        if (media::AdpcmDecodeBlock(again.data(), len, g_back, n) != n) std::abort();
        if (g_back[n - 1] != state.predictor) std::abort();
    }
    return 0;
}
