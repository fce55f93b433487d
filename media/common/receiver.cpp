/*
 * Runs one loop on its own thread: hold off while the ring is full enough, poll the socket,
 * receive a block, append it. The ring's status is the stop signal in both directions, since Stop
 * sets it to end the loop and Run sets it on leaving so that readers learn the stream is over. The
 * socket is only read here and is left open for its owner.
 */
#include "media/common/receiver.h"

#include <memory>

#ifndef _WIN32
#include <sys/socket.h>
#endif

namespace media {

Receiver::Receiver(ReceiveRing& ring, SocketHandle s, const ReceiverRules& rules, uint32_t poll_ms)
    : ring_(ring), socket_(s), rules_(rules), poll_ms_(poll_ms) {}

Receiver::~Receiver() { Stop(); }

void Receiver::Start() {
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
}

void Receiver::Stop() {
    // The ring stops before the join because Run leaves only on that status, a socket failure or
    // the stream's end.
    ring_.Stop();
    if (thread_.joinable()) thread_.join();
}

void Receiver::Run() {
    const size_t want = rules_.read_size;
    const size_t capacity = ring_.rules().capacity;
    std::unique_ptr<uint8_t[]> buf(new uint8_t[want]);
    uint32_t idle = 0;
    while (ring_.status() != ReceiveRing::kStopped) {
        if (ring_.count() >= rules_.pause_at) {
            ring_.WaitForRoom(rules_.pause_at, 15);
            continue;
        }
        const int ready = WaitReadable(socket_, poll_ms_);
        if (ready < 0) break;
        long n = 0;
        if (ready > 0) {
            if (rules_.datagram) {
                const int ask = want > 65536 ? 65536 : int(want);
                n = long(recvfrom(socket_, reinterpret_cast<char*>(buf.get()), ask, 0, nullptr, nullptr));
                if (n > ask) n = ask;
            } else {
                n = RecvSome(socket_, buf.get(), want);
            }
            if (n < 0) break;
            // A stream that ends is over; an empty datagram brings nothing.
            if (n == 0 && !rules_.datagram) break;
        }
        if (n == 0) {
            if (rules_.note_quiet) ring_.NoteNothing();
            // Only consecutive quiet polls count: with idle_polls 3 and poll_ms 1000, about three
            // silent seconds end the loop.
            if (rules_.idle_polls != 0 && ++idle >= rules_.idle_polls) break;
            continue;
        }
        idle = 0;
        const size_t got = size_t(n);
        // Append takes the whole block or nothing, so the same block is retried. Room for 30 bytes
        // in a ring of 100 means a count below 71, hence the + 1.
        while (!ring_.Append(buf.get(), got)) {
            if (ring_.status() == ReceiveRing::kStopped) return;
            ring_.WaitForRoom(capacity - got + 1, 5);
        }
    }
    ring_.Stop();
}

}  // namespace media
