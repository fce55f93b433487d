/*
 * Turns generated stream bytes back into frames, and frames into pictures, for the tests to
 * inspect. ParseAll runs the project's frame reader over a byte buffer and notes where each header
 * was. TestDecoder wraps one Xvid decoder: the constructor creates it, Decode feeds it a payload
 * and fills picture_, and the sample getters read from that buffer. Frames that depend on earlier
 * ones must go to the same decoder in stream order.
 */
#include "tests/streamgen/streamhelpers.h"

#include <xvid.h>

#include <cstring>

#include "media/common/framereader.h"

namespace streamtest {

std::vector<ParsedFrame> ParseAll(const std::vector<uint8_t>& bytes, uint64_t* skipped) {
    std::vector<ParsedFrame> out;
    media::MemorySource source(bytes.data(), bytes.size(), 1000);
    media::FrameReader reader(source);
    std::vector<uint8_t> payload(media::kFrameBufferSize);
    uint64_t position = 0;
    *skipped = 0;
    ParsedFrame f;
    // Reading stops at the first result that is not a frame. Bytes passed over after the last
    // frame are therefore not added to *skipped.
    while (reader.Next(&f.header, nullptr, payload.data(), payload.size()) ==
           media::FrameReader::kFrame) {
        *skipped += reader.skipped();
        // Skipped bytes lie before the header, so they are added before the position is stored;
        // header and payload are added afterwards.
        position += reader.skipped();
        f.position = position;
        f.payload.assign(payload.begin(), payload.begin() + f.header.length);
        out.push_back(f);
        position += media::kFrameHeaderSize + f.header.length;
    }
    return out;
}

TestDecoder::TestDecoder(int width, int height) : width_(width), height_(height) {
    xvid_gbl_init_t init;
    std::memset(&init, 0, sizeof init);
    init.version = XVID_VERSION;
    xvid_global(nullptr, XVID_GBL_INIT, &init, nullptr);
    xvid_dec_create_t create;
    std::memset(&create, 0, sizeof create);
    create.version = XVID_VERSION;
    create.width = width;
    create.height = height;
    // On failure handle_ stays null, which ok() reports and which makes Decode return false.
    if (xvid_decore(nullptr, XVID_DEC_CREATE, &create, nullptr) == 0)
        handle_ = create.handle;
    picture_.assign(size_t(width) * size_t(height) * 3 / 2, 0);
}

TestDecoder::~TestDecoder() {
    if (handle_)
        xvid_decore(handle_, XVID_DEC_DESTROY, nullptr, nullptr);
}

bool TestDecoder::Decode(const std::vector<uint8_t>& payload) {
    size_t used = 0;
    // A call that only reads the stream headers returns without a picture;
    // go on with the rest of the frame.
    while (handle_ && used < payload.size()) {
        xvid_dec_frame_t frame;
        std::memset(&frame, 0, sizeof frame);
        frame.version = XVID_VERSION;
        frame.bitstream = const_cast<uint8_t*>(payload.data()) + used;
        frame.length = int(payload.size() - used);
        frame.output.csp = XVID_CSP_I420;
        frame.output.plane[0] = picture_.data();
        frame.output.stride[0] = width_;
        xvid_dec_stats_t stats;
        std::memset(&stats, 0, sizeof stats);
        stats.version = XVID_VERSION;
        int n = xvid_decore(handle_, XVID_DEC_DECODE, &frame, &stats);
        // Stopping on zero as well as on errors keeps the loop from running forever without
        // progress.
        if (n <= 0)
            return false;
        used += size_t(n);
        if (stats.type > 0)
            return true;
        if (stats.type != XVID_TYPE_VOL)
            return false;
    }
    return false;
}

uint8_t TestDecoder::U(int x, int y) const {
    // The U plane follows the luma, with one sample for each two by two pixels. At 352 by 288 it
    // starts at 101376, so pixel 10, 7 reads 101376 + 3 * 176 + 5 = 101909.
    size_t base = size_t(width_) * size_t(height_);
    return picture_[base + size_t(y / 2) * size_t(width_ / 2) + size_t(x / 2)];
}

uint8_t TestDecoder::V(int x, int y) const {
    // V follows U, a further quarter of the luma size on: 126720 for 352 by 288.
    size_t base = size_t(width_) * size_t(height_) * 5 / 4;
    return picture_[base + size_t(y / 2) * size_t(width_ / 2) + size_t(x / 2)];
}

}  // namespace streamtest
