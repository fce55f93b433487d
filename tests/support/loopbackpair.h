// Loopback socket pairs for the native tests of the engines' receivers: the
// recorder's end and the player's, over real sockets on 127.0.0.1.
#pragma once
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace loopback {

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

inline sockaddr_in Loopback() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A connected TCP pair.
inline void TcpPair(Fd* recorder, Fd* player) {
    Fd listener(socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in a = Loopback();
    ASSERT_EQ(0, bind(listener.get(), reinterpret_cast<sockaddr*>(&a), sizeof a));
    ASSERT_EQ(0, listen(listener.get(), 1));
    socklen_t len = sizeof a;
    ASSERT_EQ(0, getsockname(listener.get(), reinterpret_cast<sockaddr*>(&a), &len));
    player->reset(socket(AF_INET, SOCK_STREAM, 0));
    ASSERT_EQ(0, connect(player->get(), reinterpret_cast<sockaddr*>(&a), sizeof a));
    recorder->reset(accept(listener.get(), nullptr, nullptr));
    ASSERT_GE(recorder->get(), 0);
}

// A UDP socket the player receives on, and one the recorder sends from to it.
inline void UdpPair(Fd* recorder, Fd* player) {
    player->reset(socket(AF_INET, SOCK_DGRAM, 0));
    sockaddr_in a = Loopback();
    ASSERT_EQ(0, bind(player->get(), reinterpret_cast<sockaddr*>(&a), sizeof a));
    socklen_t len = sizeof a;
    ASSERT_EQ(0, getsockname(player->get(), reinterpret_cast<sockaddr*>(&a), &len));
    recorder->reset(socket(AF_INET, SOCK_DGRAM, 0));
    ASSERT_EQ(0, connect(recorder->get(), reinterpret_cast<sockaddr*>(&a), sizeof a));
}

}  // namespace loopback
