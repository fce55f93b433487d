// The frame reader on arbitrary bytes, split into reads, gaps and repositioning
// by the input itself.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "media/common/framereader.h"
#include "tests/fuzz/pieces.h"

namespace {

#define CHECK(c) \
    do {         \
        if (!(c)) std::abort(); \
    } while (0)

// Hands out the stream in chunks whose sizes come from the input; a chunk of
// size 0 is a gap ("nothing for now").
class ChunkedSource : public media::ByteSource {
public:
    ChunkedSource(const std::vector<uint8_t>& data, std::vector<uint16_t> chunks) : pieces_(data, std::move(chunks)) {}
    size_t Read(uint8_t* dst, size_t n) override { return pieces_.Read(dst, n); }
    bool done() const { return pieces_.done(); }
    void Seek(size_t p) { pieces_.Seek(p); }

private:
    fuzz::Pieces pieces_;
};

class CountingTap : public media::FrameTap {
public:
    void OnFrameBytes(const uint8_t* data, size_t n) override {
        CHECK(data != nullptr && n > 0);
        last.insert(last.end(), data, data + n);
        total += n;
    }
    std::vector<uint8_t> last;
    size_t total = 0;
};

// The caller's buffer for the largest capacity, and guard bytes behind the
// capacity a run gives: only those are set again per run.
constexpr size_t kGuard = 16;
uint8_t g_payload[media::kFrameBufferSize + kGuard];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const size_t capacity = in.ConsumeIntegralInRange<size_t>(0, media::kFrameBufferSize);
    std::vector<uint16_t> chunks(in.ConsumeIntegralInRange<size_t>(0, 16));
    for (auto& c : chunks) c = in.ConsumeIntegralInRange<uint16_t>(0, 5000);
    std::vector<uint8_t> ops = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 32));
    const std::vector<uint8_t> stream = in.ConsumeRemainingBytes<uint8_t>();

    ChunkedSource src(stream, chunks);
    media::FrameReader reader(src);
    CountingTap tap;
    reader.SetTap(&tap);
    // Guard bytes behind the caller's capacity show any write past it.
    uint8_t* const payload = g_payload;
    std::memset(payload + capacity, 0xA5, kGuard);
    size_t op = 0;
    int ends_after_done = 0, ends = 0;
    for (int step = 0; step < 3000 && ends_after_done < 2 && ends < 16; ++step) {
        const uint8_t o = ops.empty() ? 0 : ops[op++ % ops.size()];
        switch (o % 8) {
        case 5: {
            uint64_t skipped = 0;
            if (reader.Resynchronise(&skipped)) CHECK(media::HasFrameMagic(reader.buffer()));
            continue;
        }
        case 6:
            reader.Discard(o);
            continue;
        case 7:
            if (o & 0x80) {  // a jump: reposition, then keep 16 bytes as the buffer
                src.Seek(size_t(o) * 37 % (stream.size() + 1));
                uint8_t first[16];
                size_t got = src.Read(first, sizeof first);
                reader.Preload(first, got);
                CHECK(reader.buffered() == got);
            } else {
                reader.Clear();
                CHECK(reader.buffered() == 0);
            }
            continue;
        default:
            break;
        }
        media::FRAME_HEADER h;
        uint8_t raw[media::kFrameHeaderSize];
        tap.last.clear();
        const size_t tapped_before = tap.total;
        if (reader.Next(&h, raw, payload, capacity) == media::FrameReader::kFrame) {
            CHECK(h.length > 0 && h.length <= capacity);
            CHECK(media::HasFrameMagic(raw));
            media::FRAME_HEADER again;
            CHECK(media::DecodeFrameHeader(raw, sizeof raw, &again));
            CHECK(again.length == h.length && again.type == h.type && again.time == h.time);
            // The delivered frame is the last thing the tap saw, byte for byte.
            CHECK(tap.last.size() >= media::kFrameHeaderSize + h.length);
            const uint8_t* tail = tap.last.data() + tap.last.size() - h.length;
            CHECK(std::memcmp(tail, payload, h.length) == 0);
            CHECK(std::memcmp(tail - media::kFrameHeaderSize, raw, media::kFrameHeaderSize) == 0);
        } else {
            ++ends;
            if (src.done()) ++ends_after_done;
        }
        CHECK(tap.total >= tapped_before);
        CHECK(reader.buffered() <= media::FrameReader::kBufferSize);
        for (size_t i = capacity; i < capacity + kGuard; ++i) CHECK(payload[i] == 0xA5);
    }
    return 0;
}
