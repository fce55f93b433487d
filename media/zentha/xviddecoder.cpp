/*
 * Wraps one Xvid decoder handle per channel and feeds it a frame at a time. Decode looks for a
 * stream header before each call into Xvid and lets data through only while the last header seen
 * matches the fixed size. Since that verdict and Xvid's reference pictures last between calls, a
 * channel's frames must come in order.
 */
#include "media/zentha/xviddecoder.h"

#include <xvid.h>

#include <cstring>

#include "media/common/streamheader.h"
#include "media/common/xvid_layout.h"

namespace zentha {

#if defined(_WIN64) || (!defined(_WIN32) && defined(__LP64__))
XVID_LAYOUT_CHECK_64();
#else
XVID_LAYOUT_CHECK_32();
#endif

namespace {

constexpr int kRecordVersion = 0x10085;
// Xvid reads its input a word at a time, a word or two past the end.
constexpr size_t kReadSlack = 16;

}  // namespace

bool XvidGlobalInit(const media::XvidLibrary& xvid) {
    if (xvid.global == nullptr) return false;
    xvid_gbl_init_t init;
    std::memset(&init, 0, sizeof init);
    init.version = kRecordVersion;
    return xvid.global(nullptr, XVID_GBL_INIT, &init, nullptr) >= 0;
}

std::unique_ptr<XvidChannelDecoder> XvidChannelDecoder::Create(const media::XvidLibrary& xvid, int width,
                                                               int height) {
    // I420 holds U and V at half the width and height, so odd sizes are refused.
    if (xvid.decore == nullptr || width <= 0 || height <= 0 || width % 2 || height % 2) return nullptr;
    xvid_dec_create_t create;
    // Width and height stay 0 in the record, which leaves the size to the stream headers; this is
    // why Decode checks them.
    std::memset(&create, 0, sizeof create);
    create.version = kRecordVersion;
    if (xvid.decore(nullptr, XVID_DEC_CREATE, &create, nullptr) < 0 || create.handle == nullptr) return nullptr;
    return std::unique_ptr<XvidChannelDecoder>(new XvidChannelDecoder(xvid, create.handle, width, height));
}

XvidChannelDecoder::XvidChannelDecoder(const media::XvidLibrary& xvid, void* handle, int width, int height)
    : xvid_(xvid), handle_(handle), width_(width), height_(height) {}

// Create builds an object only around a valid handle, so no null test is needed, and the deleted
// copy operations keep the handle from being destroyed twice.
XvidChannelDecoder::~XvidChannelDecoder() { xvid_.decore(handle_, XVID_DEC_DESTROY, nullptr, nullptr); }

bool XvidChannelDecoder::Decode(const uint8_t* frame, size_t length, uint8_t* i420) {
    if (frame == nullptr || length == 0 || length > 65535) return false;
    // The copy gives Xvid zeroed bytes to read past the end, which the caller's buffer need not
    // have.
    bitstream_.assign(length + kReadSlack, 0);
    std::memcpy(bitstream_.data(), frame, length);
    size_t done = 0;
    for (;;) {
        const uint8_t* data = bitstream_.data() + done;
        const size_t left = length - done;
        size_t at = 0;
        if (media::FindFirstStart(data, left, &at) == media::StartCode::kStreamHeader) {
            media::StreamHeader header;
            // A frame without a header keeps the earlier verdict, so pictures between headers
            // still decode; a header of another size blocks them until a matching one comes.
            sized_ = media::ReadStreamHeader(data + at, left - at, &header) && header.width == width_ &&
                     header.height == height_;
        }
        if (!sized_) return false;

        xvid_dec_frame_t f;
        std::memset(&f, 0, sizeof f);
        f.version = kRecordVersion;
        f.general = 1;
        f.bitstream = const_cast<uint8_t*>(data);
        f.length = int(left);
        f.output.csp = XVID_CSP_I420;
        // For I420 Xvid takes one base pointer and one stride and lays U and V right after Y.
        f.output.plane[0] = i420;
        f.output.stride[0] = width_;
        xvid_dec_stats_t s;
        std::memset(&s, 0, sizeof s);
        s.version = kRecordVersion;
        const int used = xvid_.decore(handle_, XVID_DEC_DECODE, &f, &s);
        if (used < 0) return false;
        // Types above 0 are pictures; 0 means that nothing was decoded.
        if (s.type != XVID_TYPE_VOL) return s.type > 0;
        // A stream header alone: the picture follows in the same frame.
        if (used == 0 || size_t(used) >= left) return false;
        // If a header uses 30 of 500 bytes, the next pass starts at byte 30 with 470 left. Each
        // pass moves at least one byte on, so the loop ends.
        done += size_t(used);
    }
}

DecoderFactory XvidDecoders(const media::XvidLibrary& xvid) {
    // Captured by value, so the factory does not depend on the caller's reference staying alive.
    return [xvid](int width, int height) -> std::unique_ptr<ChannelDecoder> {
        return XvidChannelDecoder::Create(xvid, width, height);
    };
}

}  // namespace zentha
