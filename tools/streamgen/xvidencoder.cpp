/*
 * Wraps one Xvid encoder handle: the constructor creates it, Encode feeds it one picture at a
 * time, and the destructor releases it. The caller decides which pictures are intra. Encode
 * remembers the bytes in front of the first key picture that has a VOL header and puts them before
 * later key pictures that come without one.
 */
#include "tools/streamgen/xvidencoder.h"

#include <xvid.h>

#include <cstring>
#include <mutex>

namespace streamgen {
namespace {

constexpr uint8_t kVopStartCode = 0xB6;

// Xvid's global setup is shared by the whole process, so call_once keeps encoders built on several
// threads from running it twice.
void InitXvid() {
    static std::once_flag once;
    std::call_once(once, [] {
        xvid_gbl_init_t init;
        std::memset(&init, 0, sizeof init);
        init.version = XVID_VERSION;
        xvid_global(nullptr, XVID_GBL_INIT, &init, nullptr);
    });
}

}  // namespace

size_t FindStartCode(const uint8_t* p, size_t n, uint8_t code, size_t from) {
    // Writing the bound as i + 4 <= n keeps it right for n below 4, where n - 4 would wrap around.
    for (size_t i = from; i + 4 <= n; ++i)
        if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1 && p[i + 3] == code)
            return i;
    return n;
}

bool HasVolHeader(const uint8_t* p, size_t n) {
    // With no VOP this is n, so the whole buffer is searched. Picture data after the VOP start is
    // left out.
    size_t vop = FindStartCode(p, n, kVopStartCode);
    // VOL start codes span 0x20..0x2F, hence the mask on the high four bits.
    for (size_t i = 0; i + 4 <= vop; ++i)
        if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1 && (p[i + 3] & 0xF0) == 0x20)
            return true;
    return false;
}

XvidEncoder::XvidEncoder(int width, int height, int fps, int quant)
    : width_(width), height_(height), quant_(quant) {
    InitXvid();
    xvid_enc_create_t create;
    std::memset(&create, 0, sizeof create);
    create.version = XVID_VERSION;
    create.profile = XVID_PROFILE_AS_L4;
    create.width = width;
    create.height = height;
    create.num_threads = 0;
    // Without B-frames no picture is held back, so each Encode call yields its own frame.
    create.max_bframes = 0;
    // One frame lasts fincr / fbase seconds: 1/25 s at 25 fps.
    create.fincr = 1;
    create.fbase = fps;
    // Key frames are chosen by the caller; keep Xvid from adding its own.
    create.max_key_interval = 1 << 30;
    // On failure handle_ stays null, which makes ok() false and Encode refuse.
    int rc = xvid_encore(nullptr, XVID_ENC_CREATE, &create, nullptr);
    if (rc < 0 || !create.handle) {
        error_ = "Xvid encoder creation failed (" + std::to_string(rc) + ")";
        return;
    }
    handle_ = create.handle;
    // An intra picture is at most a few bits per pixel; this leaves ample room.
    buffer_.resize(size_t(width) * size_t(height) * 4 + 4096);
}

XvidEncoder::~XvidEncoder() {
    if (handle_)
        xvid_encore(handle_, XVID_ENC_DESTROY, nullptr, nullptr);
}

bool XvidEncoder::Encode(const uint8_t* i420, bool key, std::vector<uint8_t>* out, bool* is_key) {
    if (!handle_)
        return false;
    xvid_enc_frame_t frame;
    std::memset(&frame, 0, sizeof frame);
    frame.version = XVID_VERSION;
    frame.vol_flags = 0;
    frame.vop_flags = XVID_VOP_HALFPEL | XVID_VOP_INTER4V;
    frame.motion = XVID_ME_ADVANCEDDIAMOND16 | XVID_ME_HALFPELREFINE16;
    frame.input.csp = XVID_CSP_I420;
    frame.input.plane[0] = const_cast<uint8_t*>(i420);
    frame.input.plane[1] = const_cast<uint8_t*>(i420) + size_t(width_) * size_t(height_);
    // Cr follows Y and a quarter-size Cb: 101376 * 5 / 4 = 126720 for 352x288.
    frame.input.plane[2] = const_cast<uint8_t*>(i420) + size_t(width_) * size_t(height_) * 5 / 4;
    frame.input.stride[0] = width_;
    frame.input.stride[1] = width_ / 2;
    frame.input.stride[2] = width_ / 2;
    frame.type = key ? XVID_TYPE_IVOP : XVID_TYPE_PVOP;
    frame.quant = quant_;
    frame.bitstream = buffer_.data();
    frame.length = int(buffer_.size());

    xvid_enc_stats_t stats;
    std::memset(&stats, 0, sizeof stats);
    stats.version = XVID_VERSION;
    int n = xvid_encore(handle_, XVID_ENC_ENCODE, &frame, &stats);
    // Zero means that no frame came out, which counts as failure here too. *out and *is_key are
    // then left untouched.
    if (n <= 0) {
        error_ = "Xvid encoding failed (" + std::to_string(n) + ")";
        return false;
    }
    *is_key = (frame.out_flags & XVID_KEYFRAME) != 0;
    const uint8_t* data = buffer_.data();
    const size_t size = size_t(n);
    out->clear();
    if (*is_key) {
        if (HasVolHeader(data, size)) {
            if (headers_.empty())
                headers_.assign(data, data + FindStartCode(data, size, kVopStartCode));
        } else if (!headers_.empty()) {
            out->assign(headers_.begin(), headers_.end());
        }
    }
    out->insert(out->end(), data, data + size);
    return true;
}

}  // namespace streamgen
