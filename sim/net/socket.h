// Small POSIX socket layer for the simulator and its tests: RAII descriptors,
// IPv4 endpoints, and every blocking call bounded by a time-out.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct sockaddr_in;

namespace simnet {

constexpr uint32_t kLoopback = 0x7F000001;  // 127.0.0.1
constexpr uint32_t kAnyAddress = 0;

// Owns one descriptor; closes it when destroyed or reset.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& o) noexcept : fd_(o.release()) {}
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) reset(o.release());
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

struct Endpoint {
    uint32_t ip = 0;  // host order
    uint16_t port = 0;

    std::string Text() const;  // "127.0.0.1:19000"
    std::string IpText() const;
    bool operator==(const Endpoint& o) const { return ip == o.ip && port == o.port; }
    bool operator!=(const Endpoint& o) const { return !(*this == o); }
};

void ToSockaddr(const Endpoint& e, sockaddr_in* sa);
Endpoint FromSockaddr(const sockaddr_in& sa);
// Dotted text to host-order address; false when malformed.
bool ParseIpv4(const std::string& text, uint32_t* ip);
// "ip:port" or ":port"/"port" (address then kLoopback).
bool ParseEndpoint(const std::string& text, Endpoint* e);

enum class Io { kOk, kClosed, kTimeout, kError };
const char* IoText(Io r);

// Listening TCP socket with address reuse; port 0 picks a free one.
Fd TcpListen(const Endpoint& at, std::string* error);
Endpoint LocalEndpoint(int fd);
// Waits up to timeout_ms for a connection; an invalid Fd on time-out or error.
Fd Accept(int listen_fd, int timeout_ms, Endpoint* peer);
// Non-blocking connect bounded by timeout_ms; the socket returned blocks.
Fd TcpConnect(const Endpoint& to, int timeout_ms, std::string* error);

// True when fd becomes readable (data, end or error) within timeout_ms.
bool WaitReadable(int fd, int timeout_ms);
// Sends all n bytes; each wait for buffer room is bounded by timeout_ms.
Io SendAll(int fd, const uint8_t* data, size_t n, int timeout_ms);
// Receives exactly n bytes unless the peer closes, an error occurs or
// timeout_ms passes without progress; *got holds what arrived.
Io RecvExact(int fd, uint8_t* data, size_t n, int timeout_ms, size_t* got);
// One read of at most n bytes after waiting up to timeout_ms.
Io RecvSome(int fd, uint8_t* data, size_t n, int timeout_ms, size_t* got);

// Datagram socket bound to `at` (port 0 picks one). Address reuse only when
// `shared` (a multicast group's members); *in_use tells a taken address.
Fd UdpBind(const Endpoint& at, std::string* error, bool shared = false, bool* in_use = nullptr);
bool SendTo(int fd, const uint8_t* data, size_t n, const Endpoint& to);
// One datagram of at most cap bytes within timeout_ms; bytes or -1.
long RecvFrom(int fd, uint8_t* data, size_t cap, Endpoint* from, int timeout_ms);

// Multicast sending through the interface with address `iface` (0: the one
// the route to the group names) with loopback delivery on.
bool SetMulticastSender(int fd, uint32_t iface, int ttl);
bool JoinGroup(int fd, uint32_t group, uint32_t iface);
bool LeaveGroup(int fd, uint32_t group, uint32_t iface);

// Ends both directions so that blocked calls on fd return.
void ShutdownBoth(int fd);

// Whether the peer of the TCP connection fd has closed its side: its FIN has
// come, whatever data before it is still unread.
bool PeerClosed(int fd);

}  // namespace simnet
