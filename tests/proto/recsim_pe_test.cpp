// The protocol records over Winsock against the native simulator, from a PE
// binary under wine: login, a UDP stream, a multicast stream, keep-alive and
// close, as the client will use them.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/pesocket.h"
#include "tests/support/recsim.h"
#include "tests/support/wait.h"
#include "media/common/framereader.h"
#include "recorder/proto/login.h"
#include "recorder/proto/stream.h"

namespace {

using pesocket::Loopback;
using pesocket::RecvAll;
using pesocket::SetTimeout;
using pesocket::Socket;

// Datagrams for the frame reader; a receive time-out ends it.
class DatagramSource : public media::ByteSource {
public:
    explicit DatagramSource(SOCKET s) : s_(s) {}
    size_t Read(uint8_t* dst, size_t n) override {
        if (pos_ == data_.size()) {
            data_.resize(65536);
            int r = recv(s_, reinterpret_cast<char*>(data_.data()), int(data_.size()), 0);
            if (r <= 0) {
                data_.clear();
                pos_ = 0;
                return 0;
            }
            data_.resize(size_t(r));
            pos_ = 0;
        }
        size_t take = std::min(n, data_.size() - pos_);
        std::memcpy(dst, data_.data() + pos_, take);
        pos_ += take;
        return take;
    }

private:
    SOCKET s_;
    std::vector<uint8_t> data_;
    size_t pos_ = 0;
};

int CountFrames(SOCKET s, int wanted, int channel) {
    DatagramSource source(s);
    media::FrameReader reader(source);
    std::vector<uint8_t> payload(media::kFrameBufferSize);
    int n = 0;
    media::FRAME_HEADER h;
    while (n < wanted && reader.Next(&h, nullptr, payload.data(), payload.size()) == media::FrameReader::kFrame) {
        if (h.channel != channel) return -1;
        ++n;
    }
    return n;
}

class RecsimFromWine : public ::testing::Test {
protected:
    void SetUp() override {
        WSADATA wsa;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
        if (!testsupport::Recsim::Present()) GTEST_SKIP() << "no native simulator at " << testsupport::Recsim::Program();
        std::string error;
        ASSERT_TRUE(sim_.StartArgs({"--transport", "udp", "--group-port",
                                std::to_string(31000 + GetCurrentProcessId() % 1000 * 16)},
                               &error))
            << error;
        port_ = uint16_t(sim_.port());
    }

    void TearDown() override {
        sim_.Quit();
        WSACleanup();
    }

    // Sends one control command and returns its answer line.
    std::string Control(const std::string& line) { return sim_.Control(line); }

    // Logs in a live session on *tcp; the session byte.
    uint8_t LoginLive(Socket* tcp) {
        SetTimeout(tcp->get(), 3000);
        sockaddr_in sim = Loopback(port_);
        if (connect(tcp->get(), reinterpret_cast<sockaddr*>(&sim), sizeof sim) != 0) return 0;
        uint8_t req[proto::kLoginRequestSize];
        proto::EncodeLoginRequest(proto::MakeLoginRequest(proto::kLoginLive, "123456"), req);
        if (send(tcp->get(), reinterpret_cast<const char*>(req), sizeof req, 0) != int(sizeof req)) return 0;
        uint8_t in[proto::kLoginReplySize];
        proto::LOGINREPLY login;
        if (!RecvAll(tcp->get(), in, sizeof in) || !proto::DecodeLoginReply(in, sizeof in, &login) ||
            !proto::LoginAccepted(login))
            return 0;
        return login.session;
    }

    // Sends a stream request from the window's datagram socket.
    void SendRequest(SOCKET udp, const proto::STREAMREQUEST& r) {
        uint8_t out[proto::kStreamRequestSize];
        proto::EncodeStreamRequest(r, out);
        sockaddr_in sim = Loopback(port_);
        sendto(udp, reinterpret_cast<const char*>(out), sizeof out, 0, reinterpret_cast<sockaddr*>(&sim), sizeof sim);
    }

    // Opens a stream; false when no 16-byte 0x105A reply came.
    bool Open(SOCKET udp, uint8_t session, uint32_t channel, proto::STREAMREPLY* reply) {
        SendRequest(udp, proto::MakeStreamOpen(session, channel));
        uint8_t in[proto::kStreamReplySize] = {};
        if (recv(udp, reinterpret_cast<char*>(in), sizeof in, 0) != int(sizeof in)) return false;
        return proto::DecodeStreamReply(in, sizeof in, reply) &&
               reply->header.command == proto::ExpectedReply(proto::kCmdStreamOpen);
    }

    // The window's datagram socket, bound as the client binds it.
    SOCKET WindowSocket(Socket* udp) {
        udp->reset(socket(AF_INET, SOCK_DGRAM, 0));
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(uint16_t(19000 + GetCurrentProcessId() % 900));
        if (bind(udp->get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            local.sin_port = 0;
            bind(udp->get(), reinterpret_cast<sockaddr*>(&local), sizeof local);
        }
        SetTimeout(udp->get(), 3000);
        return udp->get();
    }

    testsupport::Recsim sim_;
    uint16_t port_ = 0;
};

TEST_F(RecsimFromWine, UdpStream) {
    Socket tcp(socket(AF_INET, SOCK_STREAM, 0));
    uint8_t session = LoginLive(&tcp);
    ASSERT_NE(session, 0);
    Socket udp;
    WindowSocket(&udp);
    proto::STREAMREPLY reply;
    ASSERT_TRUE(Open(udp.get(), session, 1, &reply));
    ASSERT_EQ(reply.transport, proto::kTransportUdp);
    EXPECT_EQ(CountFrames(udp.get(), 20, 1), 20);
    SendRequest(udp.get(), proto::MakeKeepAlive(session, 1));
    SendRequest(udp.get(), proto::MakeStreamClose(session, 1));
    EXPECT_EQ(Control("wait stream-stop session=" + std::to_string(session) + " reason=close").rfind("ok", 0), 0u);
    EXPECT_EQ(Control("count keep-alive session=" + std::to_string(session)), "ok 1");
    EXPECT_EQ(Control("count violation"), "ok 0");
}

TEST_F(RecsimFromWine, MulticastStream) {
    ASSERT_EQ(Control("fault open.transport=2"), "ok");
    Socket tcp(socket(AF_INET, SOCK_STREAM, 0));
    uint8_t session = LoginLive(&tcp);
    ASSERT_NE(session, 0);
    Socket udp;
    WindowSocket(&udp);
    proto::STREAMREPLY reply;
    ASSERT_TRUE(Open(udp.get(), session, 2, &reply));
    ASSERT_EQ(reply.transport, proto::kTransportMulticast);

    // The window's multicast socket: address reuse, bound to the group port,
    // membership on the interface the route to the group names.
    Socket member(socket(AF_INET, SOCK_DGRAM, 0));
    BOOL on = TRUE;
    setsockopt(member.get(), SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(reply.port);
    ASSERT_EQ(bind(member.get(), reinterpret_cast<sockaddr*>(&local), sizeof local), 0) << WSAGetLastError();
    ip_mreq m{};
    ASSERT_EQ(inet_pton(AF_INET, proto::GroupText(reply.group).c_str(), &m.imr_multiaddr), 1);
    m.imr_interface.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(setsockopt(member.get(), IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&m), sizeof m), 0)
        << WSAGetLastError();
    SetTimeout(member.get(), 3000);
    char probe[65536];
    if (recv(member.get(), probe, sizeof probe, 0) <= 0) {
        // A test lane has a multicast network of its own: there it must arrive.
        if (std::getenv("KX_LANE")) FAIL() << "no multicast datagram within 3 s";
        GTEST_SKIP() << "no multicast datagram reached wine within 3 s";
    }
    EXPECT_EQ(CountFrames(member.get(), 10, 2), 10);
    SendRequest(udp.get(), proto::MakeStreamClose(session, 2));
    EXPECT_EQ(Control("wait stream-stop group=2 reason=close").rfind("ok", 0), 0u);
    EXPECT_EQ(Control("count violation"), "ok 0");
}

// A fixture may end its own use of Winsock before its simulator goes: the
// simulator still quits then, and does not outlive the test.
TEST_F(RecsimFromWine, QuitsAfterTheTestEndedItsWinsock) {
    const int control = sim_.control_port();
    ASSERT_GT(control, 0);
    WSACleanup();
    sim_.Quit();
    WSADATA wsa;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] {
            Socket s(socket(AF_INET, SOCK_STREAM, 0));
            sockaddr_in a = Loopback(uint16_t(control));
            return connect(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0;
        },
        5000))
        << "the simulator still answers on its control port";
}

}  // namespace
