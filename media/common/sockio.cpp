/*
 * Gives select, send and recv the same results on Windows and POSIX. Single transfers are capped
 * at 65536 bytes so that a size_t length fits the int Winsock takes; SendAll and RecvExact loop
 * over such pieces.
 */
#include "media/common/sockio.h"

#ifndef _WIN32
#include <sys/select.h>
#include <sys/time.h>
#endif

namespace media {

int WaitReadable(SocketHandle s, uint32_t ms) {
#ifndef _WIN32
    // A POSIX fd_set is a bitmap of FD_SETSIZE entries, and FD_SET on a descriptor outside it
    // would write out of bounds.
    if (s < 0 || s >= FD_SETSIZE) return -1;
#endif
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval tv;
    tv.tv_sec = long(ms / 1000);
    // 1500 ms becomes 1 s and 500000 us.
    tv.tv_usec = long(ms % 1000) * 1000;
#ifdef _WIN32
    const int r = select(0, &set, nullptr, nullptr, &tv);
#else
    const int r = select(s + 1, &set, nullptr, nullptr, &tv);
#endif
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

bool SendAll(SocketHandle s, const uint8_t* p, size_t n) {
    while (n > 0) {
        const int chunk = n > 65536 ? 65536 : int(n);
#ifdef _WIN32
        const int r = send(s, reinterpret_cast<const char*>(p), chunk, 0);
#else
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE.
        const long r = long(send(s, p, size_t(chunk), MSG_NOSIGNAL));
#endif
        if (r <= 0) return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}

long RecvSome(SocketHandle s, uint8_t* p, size_t n) {
    const int ask = n > 65536 ? 65536 : int(n);
#ifdef _WIN32
    const long r = recv(s, reinterpret_cast<char*>(p), ask, 0);
#else
    const long r = long(recv(s, p, size_t(ask), 0));
#endif
    if (r < 0) return -1;
    return r > ask ? ask : r;
}

bool RecvExact(SocketHandle s, uint8_t* p, size_t n, uint32_t ms) {
    while (n > 0) {
        // The limit starts again for each piece, so three pieces may take up to three times ms.
        if (WaitReadable(s, ms) != 1) return false;
        const long r = RecvSome(s, p, n);
        if (r <= 0) return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}

}  // namespace media
