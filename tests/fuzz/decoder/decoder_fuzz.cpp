// The picture path's outside-data readers: the decoder stand-in's stream
// header reader on arbitrary bytes, and the picture decoder's header loop
// over a decoder that reports headers, byte counts and errors as the input
// says. The loop must only ever hand the decoder bytes of the frame (never
// none), and the picture buffer must hold what the decoder is told it holds.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "media/common/picturedecoder.h"
#include "media/common/streamheader.h"
#include "tests/fuzz/pieces.h"

namespace {

using fuzz::Check;

// One decode call's answer, taken from the bitstream's first bytes:
//   byte 0 % 4: 0 picture, 1 stream header, 2 error, 3 nothing decoded
//   byte 1: the byte count returned, modulo the length + 2 (0 to one more than given)
//   bytes 2, 3: a header's width and height in units of 8, up to 31 (0: odd sizes)
struct Decoder {
    const uint8_t* frame = nullptr;
    size_t frame_length = 0;
    int width = 0, height = 0;
    size_t planes_capacity = 0;
} g;

int DECODER_CALL Entry(void* handle, int op, void* r1, void* r2) {
    static int handle_value;
    switch (op) {
    case media::kDecoderInit:
        return 0;
    case media::kDecoderCreate:
        static_cast<media::DECODER_CREATE*>(r1)->handle = &handle_value;
        g.width = g.height = 0;
        return 0;
    case media::kDecoderDestroy:
        Check(handle == &handle_value);
        return 0;
    case media::kDecoderDecode:
        break;
    default:
        std::abort();
    }
    Check(handle == &handle_value);
    auto* f = static_cast<media::DECODER_FRAME*>(r1);
    auto* st = static_cast<media::DECODER_STATS*>(r2);
    const auto* b = static_cast<const uint8_t*>(f->bitstream);
    Check(f->length > 0);
    Check(b >= g.frame && b + f->length == g.frame + g.frame_length);
    const uint8_t kind = b[0] % 4;
    const int used = f->length > 1 ? b[1] % (f->length + 2) : 1;
    auto* out = static_cast<uint8_t*>(f->output);
    switch (kind) {
    case 0:
        if (g.width == 0) return -1;
        // The decoder writes a whole picture of the size it last announced.
        std::memset(out, 0x80, size_t(g.width) * size_t(g.height) * 3 / 2);
        st->type = 1;
        return used;
    case 1:
        g.width = f->length > 2 ? b[2] % 32 * 8 + (b[2] % 32 == 0 ? 3 : 0) : 16;
        g.height = f->length > 3 ? b[3] % 32 * 8 + (b[3] % 32 == 0 ? 5 : 0) : 8;
        st->type = media::kStatsStreamHeader;
        st->width = g.width;
        st->height = g.height;
        return used;
    case 2:
        return -1;
    default:
        return used;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider fdp(data, size);
    const bool picture_path = fdp.ConsumeBool();
    std::vector<uint8_t> in = fdp.ConsumeRemainingBytes<uint8_t>();
    in.shrink_to_fit();

    if (!picture_path) {
        size_t at = 0;
        const media::StartCode first = media::FindFirstStart(in.data(), in.size(), &at);
        if (first == media::StartCode::kNone) return 0;
        Check(at + 4 <= in.size());
        media::StreamHeader header;
        if (first == media::StartCode::kStreamHeader &&
            media::ReadStreamHeader(in.data() + at, in.size() - at, &header)) {
            Check(header.end <= in.size() - at);
            Check(header.width >= 0 && header.width < 8192 && header.height >= 0 && header.height < 8192);
        }
        return 0;
    }

    // One decoder for every run: its planes take a megabyte, too dear to make
    // and clear per run. A stream header of its own size first leaves it as
    // new for this run's frames.
    static media::PictureDecoder pictures(Entry, 16, 8);
    static std::vector<uint8_t> out(pictures.picture_bytes());
    static const uint8_t kOwnSize[] = {1, 0, 2, 1};
    g.frame = kOwnSize;
    g.frame_length = sizeof kOwnSize;
    pictures.Decode(kOwnSize, sizeof kOwnSize, out.data(), out.size());
    g.width = g.height = 0;
    // The input holds a few frames, each behind a one-byte length.
    size_t pos = 0;
    for (int frames = 0; pos < in.size() && frames < 16; ++frames) {
        const size_t length = std::min<size_t>(in[pos], in.size() - pos - 1);
        ++pos;
        std::vector<uint8_t> frame(in.begin() + long(pos), in.begin() + long(pos + length));
        frame.shrink_to_fit();
        g.frame = frame.data();
        g.frame_length = frame.size();
        pictures.Decode(frame.data(), frame.size(), out.data(), out.size());
        pos += length;
    }
    return 0;
}
