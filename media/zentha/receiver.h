// The receiver thread: moves the recorder's stream from a socket the caller
// owns into the ring. It waits for the socket with select, so a stop is seen
// within one poll and the thread is joined rather than killed. A closed TCP
// peer, a receive error or a long silence stops the ring.
#pragma once
#include <cstdint>
#include <thread>

#include "media/zentha/receivering.h"

#ifndef _WIN32
#include <sys/socket.h>
#endif

namespace zentha {

#ifdef _WIN32
using SocketHandle = SOCKET;
#else
using SocketHandle = int;
#endif

class Receiver {
public:
    static constexpr size_t kStreamRead = 1024;     // bytes per TCP receive
    static constexpr size_t kDatagramRead = 65536;  // one UDP datagram

    // datagram: s is a UDP socket, else a connected TCP one. The ring stops
    // after idle_polls polls of poll_ms in a row brought nothing.
    Receiver(ReceiveRing& ring, SocketHandle s, bool datagram, uint32_t poll_ms = 100, uint32_t idle_polls = 601);
    ~Receiver();
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    void Start();
    // Stops the ring and joins the thread (within about one poll).
    void Stop();

private:
    void Run();

    ReceiveRing& ring_;
    SocketHandle socket_;
    bool datagram_;
    uint32_t poll_ms_;
    uint32_t idle_polls_;
    std::thread thread_;
};

}  // namespace zentha
