// The frame player on an arbitrary live stream: the recorder's bytes in
// pieces through the receiving ring, pictures read normally or while catching
// up, each placed in the mosaic of a mask the input chooses. Every read must
// end, stay inside its buffers, name a shown channel or none, and keep the
// sound ring under its cap.
#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

#include "media/common/frame.h"
#include "media/zentha/livestream.h"
#include "media/zentha/receivering.h"
#include "media/zentha/tiling.h"
#include "tests/fuzz/pieces.h"

namespace {

using fuzz::Check;

class Ends : public zentha::LiveStream::Events {
public:
    void OnEndOfData() override { ++count; }
    int count = 0;
};

// The reader's and the receiver's buffers, made once: a run only ever has
// them filled.
uint8_t g_buf[media::kFrameBufferSize];
uint8_t g_piece[zentha::ReceiveRing::kCapacity];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider fdp(data, size);
    const uint32_t mask = fdp.ConsumeIntegral<uint16_t>();
    std::vector<uint16_t> pieces;
    for (uint8_t b : fdp.ConsumeBytes<uint8_t>(fdp.ConsumeIntegralInRange<size_t>(0, 8)))
        pieces.push_back(uint16_t(b * 16 + 1));
    const std::vector<uint8_t> modes = fdp.ConsumeBytes<uint8_t>(fdp.ConsumeIntegralInRange<size_t>(1, 32));
    const std::vector<uint8_t> stream = fdp.ConsumeRemainingBytes<uint8_t>();

    zentha::ReceiveRing ring(0, 0);  // the reader never waits: what is there is all there is
    fuzz::Pieces source(stream, pieces);
    Ends ends;
    zentha::LiveStream live(ring, mask, ends);
    zentha::TileMosaic mosaic(mask, 8, 4);
    std::vector<uint8_t> picture(mosaic.tile_bytes(), 0x40);
    std::vector<uint8_t> screen(mosaic.mosaic_bytes());

    for (size_t i = 0; i < modes.size() * 4 && ends.count < 3; ++i) {
        // Feed a piece as the receiver would, when it fits.
        const size_t n = source.Read(g_piece, sizeof g_piece - ring.count());
        if (n > 0) Check(ring.Append(g_piece, n));
        Check(ring.count() <= zentha::ReceiveRing::kCapacity);

        media::FRAME_HEADER h;
        const bool catch_up = modes[i % modes.size()] & 1;
        const size_t got = live.NextVideoFrame(g_buf, sizeof g_buf, catch_up, &h);
        Check(got <= sizeof g_buf);
        const int current = live.current_channel();
        Check(current == zentha::kNoChannel || (current < 16 && (mask >> current & 1)));
        if (got > 0) {
            Check(media::IsVideoFrame(h.type));
            Check(got == h.length);
            if (catch_up) Check(h.type == media::kFrameKey);
            const bool placed = mosaic.Place(current, picture.data(), picture.size(), screen.data(), screen.size());
            Check(placed == (current != zentha::kNoChannel));
        }
        Check(live.ring().count() <= zentha::LiveStream::kPcmCap);
    }
    return 0;
}
