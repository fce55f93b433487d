// A plain libxvidcore decoder for the benchmarks: every frame straight to
// the colour space asked for, stream headers stepped over.
#pragma once
#include <xvid.h>

#include <cstdint>
#include <cstring>

namespace bench {

class PlainXvid {
public:
    PlainXvid(const PlainXvid&) = delete;
    PlainXvid& operator=(const PlainXvid&) = delete;
    PlainXvid() {
        xvid_dec_create_t c;
        std::memset(&c, 0, sizeof c);
        c.version = XVID_VERSION;
        xvid_decore(nullptr, XVID_DEC_CREATE, &c, nullptr);
        handle_ = c.handle;
    }
    ~PlainXvid() {
        if (handle_) xvid_decore(handle_, XVID_DEC_DESTROY, nullptr, nullptr);
    }
    // Decodes one frame into out in colour space csp; the picture size once known.
    bool Decode(const uint8_t* data, int size, int csp, uint8_t* out, int stride, int* w, int* h) {
        for (;;) {
            xvid_dec_frame_t f;
            std::memset(&f, 0, sizeof f);
            f.version = XVID_VERSION;
            f.general = XVID_LOWDELAY;
            f.bitstream = const_cast<uint8_t*>(data);
            f.length = size;
            f.output.csp = csp;
            f.output.plane[0] = out;
            f.output.stride[0] = stride;
            xvid_dec_stats_t s;
            std::memset(&s, 0, sizeof s);
            s.version = XVID_VERSION;
            int used = xvid_decore(handle_, XVID_DEC_DECODE, &f, &s);
            if (used < 0) return false;
            if (s.type == XVID_TYPE_VOL) {
                *w = s.data.vol.width;
                *h = s.data.vol.height;
                if (used == 0 || used >= size) return false;
                data += used;
                size -= used;
                continue;
            }
            return s.type > 0;
        }
    }
    bool ok() const { return handle_ != nullptr; }

private:
    void* handle_ = nullptr;
};

}  // namespace bench
