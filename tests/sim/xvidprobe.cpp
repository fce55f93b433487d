/*
 * Uses the Xvid decoder to tell whether a buffer starts with a decodable key picture, and reports
 * the size given by its stream header. Each round decodes from where the last one stopped, until
 * an intra picture appears, the data ends or four rounds have passed.
 */
#include "tests/sim/xvidprobe.h"

#include <xvid.h>

#include <cstring>
#include <vector>

namespace simtest {

bool ProbeKeyPicture(const uint8_t* data, size_t n, int* width, int* height) {
    xvid_gbl_init_t init;
    std::memset(&init, 0, sizeof init);
    init.version = XVID_VERSION;
    xvid_global(nullptr, XVID_GBL_INIT, &init, nullptr);
    xvid_dec_create_t create;
    std::memset(&create, 0, sizeof create);
    create.version = XVID_VERSION;
    // *width and *height are still unwritten on this return.
    if (xvid_decore(nullptr, XVID_DEC_CREATE, &create, nullptr) < 0) return false;
    std::vector<uint8_t> buf(data, data + n);
    buf.resize(n + 64, 0);  // the decoder may read a little past the end
    bool picture = false;
    *width = *height = 0;
    size_t pos = 0;
    for (int rounds = 0; rounds < 4 && pos < n && !picture; ++rounds) {
        xvid_dec_frame_t frame;
        std::memset(&frame, 0, sizeof frame);
        frame.version = XVID_VERSION;
        frame.bitstream = buf.data() + pos;
        frame.length = int(n - pos);
        // No pixels are wanted, so no output buffer is needed.
        frame.output.csp = XVID_CSP_NULL;
        xvid_dec_stats_t stats;
        std::memset(&stats, 0, sizeof stats);
        stats.version = XVID_VERSION;
        // Returns the bytes consumed; stopping at 0 or an error keeps pos moving forward.
        int used = xvid_decore(create.handle, XVID_DEC_DECODE, &frame, &stats);
        if (used <= 0) break;
        pos += size_t(used);
        if (stats.type == XVID_TYPE_VOL) {
            *width = stats.data.vol.width;
            *height = stats.data.vol.height;
        } else if (stats.type == XVID_TYPE_IVOP) {
            picture = true;
        }
    }
    xvid_decore(create.handle, XVID_DEC_DESTROY, nullptr, nullptr);
    // A picture without a header before it leaves the width at 0 and fails.
    return picture && *width > 0;
}

}  // namespace simtest
