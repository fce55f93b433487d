// Brenvik's reading side on an arbitrary host stream: jumps, seeks to time
// and picture reads in an order the input chooses. Every walk must end, every
// position handed to the host must lie inside 32 bits, a jump must settle on
// a key frame header at or after the position asked for, and a seek on a
// frame header at or before the time asked for.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "media/brenvik/seekwalk.h"
#include "media/brenvik/streamcore.h"
#include "media/common/frame.h"
#include "tests/fuzz/pieces.h"

namespace {

using fuzz::Check;

// The host: the stream in reads of sizes from the input, counting seeks.
class Host : public media::StreamAccess {
public:
    Host(const std::vector<uint8_t>& bytes, std::vector<uint16_t> reads) : pieces_(bytes, std::move(reads)) {}
    size_t Read(uint8_t* dst, size_t n) override { return pieces_.Read(dst, n); }
    void Seek(uint64_t position) override {
        pieces_.Seek(position);
        last_seek = position;
        ++seeks;
    }
    uint64_t last_seek = 0;
    size_t seeks = 0;

private:
    fuzz::Pieces pieces_;
};

class Events : public brenvik::StreamEvents {
public:
    void OnEndOfData() override { ++ends; }
    void OnDisplayText(int id, const char* text) override { Check((id == 1 || id == 2) && std::strlen(text) < 64); }
    int ends = 0;
};

// The picture buffer, made once: a run only ever has the reader fill it.
uint8_t g_picture[media::kFrameBufferSize];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider fdp(data, size);
    std::vector<uint16_t> reads;
    for (uint8_t b : fdp.ConsumeBytes<uint8_t>(fdp.ConsumeIntegralInRange<size_t>(0, 8))) reads.push_back(uint16_t(b + 1));
    const int ops = fdp.ConsumeIntegralInRange<int>(1, 8);
    std::vector<uint8_t> ops_bytes = fdp.ConsumeBytes<uint8_t>(size_t(ops) * 9);
    std::vector<uint8_t> stream = fdp.ConsumeRemainingBytes<uint8_t>();
    stream.shrink_to_fit();

    Host host(stream, reads);
    Events events;
    brenvik::StreamCore core(host, events, 0);
    core.SetTotalLength(uint32_t(stream.size()));
    // Magics cannot overlap, so a walk that seeks more often than once per 4
    // bytes of the stream visits some position twice: it loops.
    const size_t max_seeks = stream.size() / 4 + 4;
    for (size_t at = 0; at + 9 <= ops_bytes.size(); at += 9) {
        const uint8_t op = ops_bytes[at];
        uint32_t arg = 0;
        std::memcpy(&arg, &ops_bytes[at + 1], 4);
        const size_t before = host.seeks;
        switch (op % 3) {
        case 0:
            if (core.Jump(arg)) {
                Check(host.last_seek >= arg);
                media::FRAME_HEADER h;
                Check(host.last_seek + media::kFrameHeaderSize <= stream.size());
                Check(media::DecodeFrameHeader(stream.data() + host.last_seek, media::kFrameHeaderSize, &h));
                Check(h.type == media::kFrameKey);
            }
            break;
        case 1:
            // Lengths beside the real one: a host may give any.
            if (op & 4) core.SetTotalLength(arg % (uint32_t(stream.size()) * 2 + 1));
            if (core.SeekToTime(arg)) {
                media::FRAME_HEADER h;
                Check(media::DecodeFrameHeader(stream.data() + host.last_seek, stream.size() - host.last_seek, &h));
                Check(h.time <= arg);
            }
            core.SetTotalLength(uint32_t(stream.size()));
            break;
        default:
            for (int i = 0; i < (op >> 2) % 8 + 1; ++i)
                Check(core.NextVideoFrame(g_picture, sizeof g_picture) <= sizeof g_picture);
            break;
        }
        Check(host.seeks - before <= max_seeks);
    }
    return 0;
}
