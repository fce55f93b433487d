/*
 * Wraps IPv4 TCP and UDP calls so that waits go through one poll helper with a time-out. Addresses
 * and ports stay in host order in Endpoint and are swapped only on the way to and from the system
 * structures. Functions that open a socket return an owning Fd, invalid on failure, so an early
 * return closes what was opened. The transfer functions take plain descriptors, which the caller
 * must keep open during the call, and report how they ended as an Io value, a bool or a byte
 * count.
 */
#include "sim/net/socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace simnet {
namespace {

std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// True means any event, including POLLERR and POLLHUP, so the caller learns of an error from its
// next call on fd. False covers a failed poll as well as a time-out, so callers report both alike.
// A negative timeout_ms waits without limit.
bool PollFor(int fd, short events, int timeout_ms) {
    pollfd p{fd, events, 0};
    for (;;) {
        int r = ::poll(&p, 1, timeout_ms);
        if (r > 0) return true;
        if (r == 0) return false;
        if (errno != EINTR) return false;
    }
}

// For a listening TCP socket this allows a restart on the same port while old connections are
// still in TIME_WAIT.
void SetReuse(int fd) {
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
}

}  // namespace

void Fd::reset(int fd) {
    // The old descriptor is closed before the new one is stored, so passing the one already held
    // would leave a closed number behind.
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

std::string Endpoint::IpText() const {
    char text[20];
    // The highest byte comes first: 0x7F000001 gives 127.0.0.1. The longest text has 15
    // characters, which fits.
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF,
                  ip & 0xFF);
    return text;
}

std::string Endpoint::Text() const { return IpText() + ":" + std::to_string(port); }

void ToSockaddr(const Endpoint& e, sockaddr_in* sa) {
    std::memset(sa, 0, sizeof *sa);
    sa->sin_family = AF_INET;
    sa->sin_addr.s_addr = htonl(e.ip);
    sa->sin_port = htons(e.port);
}

Endpoint FromSockaddr(const sockaddr_in& sa) {
    return Endpoint{ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)};
}

bool ParseIpv4(const std::string& text, uint32_t* ip) {
    in_addr a;
    if (::inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
    *ip = ntohl(a.s_addr);
    return true;
}

bool ParseEndpoint(const std::string& text, Endpoint* e) {
    size_t colon = text.rfind(':');
    std::string host = colon == std::string::npos ? "" : text.substr(0, colon);
    std::string port = colon == std::string::npos ? text : text.substr(colon + 1);
    // std::stoul throws on text without a number and accepts signs and spaces, so only one to five
    // digits get through. Five digits can still be 99999, hence the range test that follows.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
        return false;
    unsigned long p = std::stoul(port);
    if (p > 65535) return false;
    uint32_t ip = kLoopback;
    if (!host.empty() && !ParseIpv4(host, &ip)) return false;
    // Written only after all checks, so *e is unchanged on failure.
    e->ip = ip;
    e->port = uint16_t(p);
    return true;
}

const char* IoText(Io r) {
    switch (r) {
    case Io::kOk: return "ok";
    case Io::kClosed: return "closed";
    case Io::kTimeout: return "timeout";
    case Io::kError: return "error";
    }
    return "?";
}

Fd TcpListen(const Endpoint& at, std::string* error) {
    Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) {
        if (error) *error = ErrnoText("socket");
        return Fd();
    }
    SetReuse(fd.get());
    sockaddr_in sa;
    ToSockaddr(at, &sa);
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        // The text is built from errno before the return closes the socket, since close may change
        // errno.
        if (error) *error = ErrnoText("bind");
        return Fd();
    }
    if (::listen(fd.get(), 64) != 0) {
        if (error) *error = ErrnoText("listen");
        return Fd();
    }
    return fd;
}

Endpoint LocalEndpoint(int fd) {
    sockaddr_in sa;
    socklen_t len = sizeof sa;
    std::memset(&sa, 0, sizeof sa);
    // After a bind to port 0 this is how the port the system picked is found. A failure gives
    // address 0 and port 0.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return Endpoint{};
    return FromSockaddr(sa);
}

Fd Accept(int listen_fd, int timeout_ms, Endpoint* peer) {
    if (!PollFor(listen_fd, POLLIN, timeout_ms)) return Fd();
    sockaddr_in sa;
    socklen_t len = sizeof sa;
    Fd fd(::accept4(listen_fd, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_CLOEXEC));
    if (fd.valid() && peer) *peer = FromSockaddr(sa);
    return fd;
}

Fd TcpConnect(const Endpoint& to, int timeout_ms, std::string* error) {
    Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.valid()) {
        if (error) *error = ErrnoText("socket");
        return Fd();
    }
    sockaddr_in sa;
    ToSockaddr(to, &sa);
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        // EINPROGRESS is the normal answer of a non-blocking connect; other errors are final.
        if (errno != EINPROGRESS) {
            if (error) *error = ErrnoText("connect");
            return Fd();
        }
        if (!PollFor(fd.get(), POLLOUT, timeout_ms)) {
            if (error) *error = "connect: time-out";
            return Fd();
        }
        // The socket turns writable when the attempt ends, whether it succeeded or not; SO_ERROR
        // holds the outcome.
        int err = 0;
        socklen_t len = sizeof err;
        ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &len);
        if (err != 0) {
            // ErrnoText reads errno, while SO_ERROR delivers the code in a variable.
            errno = err;
            if (error) *error = ErrnoText("connect");
            return Fd();
        }
    }
    // Clears just the one flag and keeps the others, so callers get an ordinary blocking socket.
    int flags = ::fcntl(fd.get(), F_GETFL);
    ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

bool WaitReadable(int fd, int timeout_ms) { return PollFor(fd, POLLIN, timeout_ms); }

Io SendAll(int fd, const uint8_t* data, size_t n, int timeout_ms) {
    while (n > 0) {
        // The time-out applies to each wait, so a slow but steady reader can make the whole call
        // last longer. Bytes sent before a failure are not reported, so the caller cannot resume
        // the stream at a known place.
        if (!PollFor(fd, POLLOUT, timeout_ms)) return Io::kTimeout;
        ssize_t r = ::send(fd, data, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (r < 0) {
            // The room seen by poll may be gone by now; go back and wait again.
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return (errno == EPIPE || errno == ECONNRESET) ? Io::kClosed : Io::kError;
        }
        data += r;
        n -= size_t(r);
    }
    return Io::kOk;
}

Io RecvExact(int fd, uint8_t* data, size_t n, int timeout_ms, size_t* got) {
    size_t have = 0;
    Io result = Io::kOk;
    while (have < n) {
        size_t part = 0;
        // Each part gets a fresh time-out. If 16 bytes are wanted and the peer closes after 10,
        // *got is 10 and the result is kClosed.
        result = RecvSome(fd, data + have, n - have, timeout_ms, &part);
        if (result != Io::kOk) break;
        have += part;
    }
    if (got) *got = have;
    return have == n ? Io::kOk : result;
}

Io RecvSome(int fd, uint8_t* data, size_t n, int timeout_ms, size_t* got) {
    if (got) *got = 0;
    // A recv of zero bytes returns 0, which would be taken for a close below.
    if (n == 0) return Io::kOk;
    for (;;) {
        if (!PollFor(fd, POLLIN, timeout_ms)) return Io::kTimeout;
        ssize_t r = ::recv(fd, data, n, MSG_DONTWAIT);
        if (r > 0) {
            if (got) *got = size_t(r);
            return Io::kOk;
        }
        // On a stream socket 0 means the peer has finished sending.
        if (r == 0) return Io::kClosed;
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
        return errno == ECONNRESET ? Io::kClosed : Io::kError;
    }
}

Fd UdpBind(const Endpoint& at, std::string* error, bool shared, bool* in_use) {
    if (in_use) *in_use = false;
    Fd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) {
        if (error) *error = ErrnoText("socket");
        return Fd();
    }
    // For datagrams, address reuse lets a second socket take the same
    // address and with it the first one's datagrams: only group members ask.
    if (shared) SetReuse(fd.get());
    sockaddr_in sa;
    ToSockaddr(at, &sa);
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        // Taken from errno before ErrnoText runs, which could alter it.
        if (in_use) *in_use = errno == EADDRINUSE;
        if (error) *error = ErrnoText("bind");
        return Fd();
    }
    return fd;
}

bool SendTo(int fd, const uint8_t* data, size_t n, const Endpoint& to) {
    sockaddr_in sa;
    ToSockaddr(to, &sa);
    for (;;) {
        ssize_t r = ::sendto(fd, data, n, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        // A datagram is sent whole or not at all, so there is no remainder to loop over.
        if (r >= 0) return size_t(r) == n;
        if (errno != EINTR) return false;
    }
}

long RecvFrom(int fd, uint8_t* data, size_t cap, Endpoint* from, int timeout_ms) {
    if (!PollFor(fd, POLLIN, timeout_ms)) return -1;
    sockaddr_in sa;
    socklen_t len = sizeof sa;
    std::memset(&sa, 0, sizeof sa);
    // A datagram longer than cap is cut and its tail lost. An empty one returns 0, which differs
    // from the -1 of a failure. MSG_DONTWAIT matters because Linux can report a datagram as
    // readable and then drop it for a bad checksum.
    ssize_t r = ::recvfrom(fd, data, cap, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sa), &len);
    if (r < 0) return -1;
    if (from) *from = FromSockaddr(sa);
    return long(r);
}

bool SetMulticastSender(int fd, uint32_t iface, int ttl) {
    in_addr a;
    a.s_addr = htonl(iface);
    unsigned char loop = 1, t = static_cast<unsigned char>(ttl);
    // With iface 0 the first option is skipped and the route decides. The && chain stops at the
    // first option that fails, leaving earlier ones set.
    return (iface == 0 || ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &a, sizeof a) == 0) &&
           ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop) == 0 &&
           ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &t, sizeof t) == 0;
}

bool JoinGroup(int fd, uint32_t group, uint32_t iface) {
    ip_mreq m;
    m.imr_multiaddr.s_addr = htonl(group);
    m.imr_interface.s_addr = htonl(iface);
    return ::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m) == 0;
}

// Group and interface must be those given to JoinGroup, or the system finds no membership to drop.
bool LeaveGroup(int fd, uint32_t group, uint32_t iface) {
    ip_mreq m;
    m.imr_multiaddr.s_addr = htonl(group);
    m.imr_interface.s_addr = htonl(iface);
    return ::setsockopt(fd, IPPROTO_IP, IP_DROP_MEMBERSHIP, &m, sizeof m) == 0;
}

void ShutdownBoth(int fd) {
    // The descriptor stays open, so its number cannot be reused while another thread is still
    // blocked on it; closing is left to the owner.
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

// Asks the kernel for the connection state instead of reading, so no pending data is consumed. A
// negative fd counts as closed, but a failed query counts as still open.
bool PeerClosed(int fd) {
    if (fd < 0) return true;
    tcp_info info{};
    socklen_t len = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0) return false;
    // CLOSE_WAIT: the peer's FIN has come. LAST_ACK: this side has closed after it too. CLOSE: the
    // connection is over, for instance after a reset.
    return info.tcpi_state == TCP_CLOSE_WAIT || info.tcpi_state == TCP_LAST_ACK || info.tcpi_state == TCP_CLOSE;
}

}  // namespace simnet
