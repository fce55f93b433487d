/*
 * Gathers short reads into one block, ending early only when a read gives nothing.
 */
#include "media/common/streamaccess.h"

namespace media {

size_t ReadFully(StreamAccess& s, uint8_t* dst, size_t n) {
    size_t got = 0;
    while (got < n) {
        size_t r = s.Read(dst + got, n - got);
        if (r == 0) break;
        got += r < n - got ? r : n - got;
    }
    return got;
}

}  // namespace media
