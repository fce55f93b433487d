/*
 * Runs a thread that polls the socket, reads what has come and appends it to the ring. The ring's
 * status is the shared stop signal: Stop sets it to end the thread, and the thread sets it when
 * the stream ends, fails or stays silent too long.
 */
#include "media/zentha/receiver.h"

#include <memory>

#ifndef _WIN32
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/time.h>
#endif

namespace zentha {

namespace {

// 1: readable, 0: nothing within ms, -1: error.
int WaitReadable(SocketHandle s, uint32_t ms) {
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
    // FD_SET with a descriptor outside this range would write beyond the set.
    if (s < 0 || s >= FD_SETSIZE) return -1;
    const int r = select(s + 1, &set, nullptr, nullptr, &tv);
#endif
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

}  // namespace

Receiver::Receiver(ReceiveRing& ring, SocketHandle s, bool datagram, uint32_t poll_ms, uint32_t idle_polls)
    : ring_(ring), socket_(s), datagram_(datagram), poll_ms_(poll_ms), idle_polls_(idle_polls) {}

Receiver::~Receiver() { Stop(); }

void Receiver::Start() {
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
}

void Receiver::Stop() {
    // The ring stops first because Run leaves its loops on that status; joining first could wait
    // as long as the stream lasts.
    ring_.Stop();
    if (thread_.joinable()) thread_.join();
}

void Receiver::Run() {
    const size_t want = datagram_ ? kDatagramRead : kStreamRead;
    std::unique_ptr<char[]> buf(new char[want]);
    uint32_t idle = 0;
    while (ring_.status() != ReceiveRing::kStopped) {
        if (ring_.count() >= ReceiveRing::kHighWater) {
            // Unread data stay in the socket meanwhile, and the pause does not count as silence.
            ring_.WaitForRoom(ReceiveRing::kHighWater, 15);
            continue;
        }
        const int ready = WaitReadable(socket_, poll_ms_);
        if (ready < 0) break;
        long n = 0;
        if (ready > 0) {
            n = datagram_ ? long(recvfrom(socket_, buf.get(), int(want), 0, nullptr, nullptr))
                          : long(recv(socket_, buf.get(), int(want), 0));
            if (n < 0) break;
            // A stream that ends is over; an empty datagram brings nothing.
            if (n == 0 && !datagram_) break;
        }
        if (n == 0) {
            ring_.NoteNothing();
            // Empty datagrams count as silence too; 601 polls of 100 ms make 60.1 s.
            if (++idle >= idle_polls_) break;
            continue;
        }
        idle = 0;
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(buf.get());
        const size_t got = size_t(n) < want ? size_t(n) : want;
        // Being below the high-water mark does not ensure room: a 65536-byte datagram fits only
        // once the ring holds 65536 bytes or fewer, hence the limit of 65537 below.
        while (!ring_.Append(bytes, got)) {
            if (ring_.status() == ReceiveRing::kStopped) return;
            ring_.WaitForRoom(ReceiveRing::kCapacity - got + 1, 5);
        }
    }
    ring_.Stop();
}

}  // namespace zentha
