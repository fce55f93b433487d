#include "outside/yarrow/socketsource.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace yarrow {
namespace {

constexpr uint32_t kTickMs = 100;
// The largest datagram IPv4 can carry fits.
constexpr size_t kDatagramBuffer = 65536;

}  // namespace

SocketSource::SocketSource(SOCKET s, bool datagram, const std::atomic<bool>& stop, uint32_t stall_ms)
    : s_(s), datagram_(datagram), stop_(stop), stall_ms_(stall_ms), last_data_tick_(GetTickCount()) {
    (datagram_ ? datagram_buf_ : buffer_).resize(kDatagramBuffer);
    // A receive waits one tick at most, so reads need no select before them.
    DWORD tick = kTickMs;
    timed_ = setsockopt(s_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&tick), sizeof tick) == 0;
}

int SocketSource::Receive(uint8_t* dst, size_t n) {
    if (!timed_ && !Readable(kTickMs)) return kNothing;
    for (int attempt = 0;; ++attempt) {
        int r = recv(s_, reinterpret_cast<char*>(dst), int(std::min<size_t>(n, INT_MAX)), 0);
        if (r >= 0) return r;
        int e = WSAGetLastError();
        if (e == WSAETIMEDOUT || e == WSAEINTR) return kNothing;
        // A socket the client left non-blocking: wait for it here.
        if (e == WSAEWOULDBLOCK && attempt == 0 && Readable(kTickMs)) continue;
        if (e == WSAEWOULDBLOCK) return kNothing;
        last_error_ = e;
        return kFailed;
    }
}

bool SocketSource::Readable(uint32_t wait_ms) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s_, &set);
    timeval tv;
    tv.tv_sec = long(wait_ms / 1000);
    tv.tv_usec = long((wait_ms % 1000) * 1000);
    int r = select(0, &set, nullptr, nullptr, &tv);
    if (r == SOCKET_ERROR) {
        ended_ = kEndError;
        return false;
    }
    return r > 0;
}

bool SocketSource::CheckStall() {
    if (stall_ms_ != 0 && GetTickCount() - last_data_tick_ >= stall_ms_) {
        ended_ = kEndStalled;
        return true;
    }
    return false;
}

size_t SocketSource::Read(uint8_t* dst, size_t n) {
    while (ended_ == kNotEnded && n > 0) {
        if (stop_.load()) {
            ended_ = kEndStopped;
            break;
        }
        size_t got = datagram_ ? ReadDatagram(dst, n) : ReadStream(dst, n);
        if (got > 0) {
            last_data_tick_ = GetTickCount();
            received_ += got;
            return got;
        }
        if (ended_ == kNotEnded) CheckStall();
    }
    return 0;
}

size_t SocketSource::ReadStream(uint8_t* dst, size_t n) {
    // Each receive is a round trip through the platform's socket layer: take
    // what has arrived in one go and hand it out from here.
    if (buffer_pos_ < buffer_len_) {
        size_t take = std::min(n, buffer_len_ - buffer_pos_);
        std::memcpy(dst, buffer_.data() + buffer_pos_, take);
        buffer_pos_ += take;
        return take;
    }
    buffer_pos_ = buffer_len_ = 0;
    int r = Receive(buffer_.data(), buffer_.size());
    if (r == kNothing) return 0;
    if (r == 0) {
        ended_ = kEndClosed;
        return 0;
    }
    if (r < 0) {
        int e = last_error_;
        ended_ = e == WSAECONNRESET || e == WSAECONNABORTED || e == WSAESHUTDOWN ? kEndClosed : kEndError;
        return 0;
    }
    buffer_len_ = std::min(size_t(r), buffer_.size());
    return ReadStream(dst, n);
}

size_t SocketSource::ReadDatagram(uint8_t* dst, size_t n) {
    if (datagram_pos_ == datagram_len_) {
        datagram_pos_ = datagram_len_ = 0;
        int r = Receive(datagram_buf_.data(), datagram_buf_.size());
        if (r == kNothing) return 0;
        if (r < 0) {
            int e = last_error_;
            // A port-unreachable answer to one of the client's own datagrams and
            // an oversized datagram are no reason to end the stream.
            if (e == WSAECONNRESET || e == WSAEMSGSIZE) return 0;
            ended_ = kEndError;
            return 0;
        }
        datagram_len_ = std::min(size_t(r), datagram_buf_.size());
        if (datagram_len_ == 0) return 0;
    }
    size_t take = std::min(n, datagram_len_ - datagram_pos_);
    std::memcpy(dst, datagram_buf_.data() + datagram_pos_, take);
    datagram_pos_ += take;
    return take;
}

}  // namespace yarrow
