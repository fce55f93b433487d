/*
 * Passes reads and seeks to the host's callbacks unless the stream is aborted or the callback is
 * null.
 */
#include "media/brenvik/hoststream.h"

#include <climits>
#include <cstdint>

#include "media/kit/hostcall.h"

namespace brenvik {

size_t HostStream::Read(uint8_t* dst, size_t n) {
    if (aborted_ || !callbacks_.read || n == 0) return 0;
    int ask = n > size_t(INT_MAX) ? INT_MAX : int(n);
    int got = kit::CallHost(callbacks_.read, reinterpret_cast<char*>(dst), ask);
    if (got <= 0) return 0;
    // A host that reports more than was asked is held to the request, so callers can trust the
    // count as a buffer length.
    return size_t(got) < size_t(ask) ? size_t(got) : size_t(ask);
}

void HostStream::Seek(uint64_t position) {
    if (aborted_ || !callbacks_.seek) return;
    kit::CallHost(callbacks_.seek, static_cast<unsigned long>(position & 0xffffffffu),
                  static_cast<unsigned long>(position >> 32));
}

}  // namespace brenvik
