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
        std::string unix_path = RECSIM_UNIX_PATH;
        std::string dos_path = "Z:" + unix_path;
        for (char& c : dos_path)
            if (c == '/') c = '\\';
        if (GetFileAttributesA(dos_path.c_str()) == INVALID_FILE_ATTRIBUTES)
            GTEST_SKIP() << "no native simulator at " << unix_path;
        // Windows process ids repeat across the test lanes' wineservers (KX_LANE).
        const char* lane = getenv("KX_LANE");
        std::string ready = "/tmp/kx-recsim-" + std::string(lane ? lane : "0") + "-" +
                            std::to_string(GetCurrentProcessId()) + ".ready";
        ready_dos_ = "Z:" + ready;
        for (char& c : ready_dos_)
            if (c == '/') c = '\\';
        DeleteFileA(ready_dos_.c_str());
        // Wine starts a Unix program given by its Unix path.
        std::string cmd = unix_path + " --transport udp --exit-after 120 --ready-file " + ready +
                          " --group-port " + std::to_string(31000 + GetCurrentProcessId() % 1000 * 16);
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        ASSERT_TRUE(CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            << GetLastError();
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        for (int i = 0; i < 100 && port_ == 0; ++i) {
            if (FILE* f = std::fopen(ready_dos_.c_str(), "r")) {
                int p = 0, c = 0;
                if (std::fscanf(f, "port=%d control=%d", &p, &c) == 2) {
                    port_ = uint16_t(p);
                    control_ = uint16_t(c);
                }
                std::fclose(f);
            }
            if (port_ == 0) Sleep(50);
        }
        ASSERT_NE(port_, 0) << "the simulator did not get ready";
    }

    void TearDown() override {
        if (control_ != 0) {
            Socket c(socket(AF_INET, SOCK_STREAM, 0));
            sockaddr_in a = Loopback(control_);
            if (connect(c.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
                send(c.get(), "quit\n", 5, 0);
                char buf[16];
                SetTimeout(c.get(), 2000);
                recv(c.get(), buf, sizeof buf, 0);
            }
        }
        DeleteFileA(ready_dos_.c_str());
        WSACleanup();
    }

    // Sends one control command and returns its answer line.
    std::string Control(const std::string& line) {
        Socket c(socket(AF_INET, SOCK_STREAM, 0));
        sockaddr_in a = Loopback(control_);
        if (connect(c.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return "err connect";
        std::string out = line + "\n";
        send(c.get(), out.data(), int(out.size()), 0);
        SetTimeout(c.get(), 5000);
        std::string answer;
        char ch;
        while (recv(c.get(), &ch, 1, 0) == 1 && ch != '\n') answer += ch;
        return answer;
    }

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

    uint16_t port_ = 0;
    uint16_t control_ = 0;
    std::string ready_dos_;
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
    // membership on the loopback interface.
    Socket member(socket(AF_INET, SOCK_DGRAM, 0));
    BOOL on = TRUE;
    setsockopt(member.get(), SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(reply.port);
    ASSERT_EQ(bind(member.get(), reinterpret_cast<sockaddr*>(&local), sizeof local), 0) << WSAGetLastError();
    ip_mreq m{};
    ASSERT_EQ(inet_pton(AF_INET, proto::GroupText(reply.group).c_str(), &m.imr_multiaddr), 1);
    m.imr_interface.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(setsockopt(member.get(), IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&m), sizeof m), 0)
        << WSAGetLastError();
    SetTimeout(member.get(), 3000);
    char probe[65536];
    if (recv(member.get(), probe, sizeof probe, 0) <= 0)
        GTEST_SKIP() << "no multicast datagram reached wine on loopback within 3 s";
    EXPECT_EQ(CountFrames(member.get(), 10, 2), 10);
    SendRequest(udp.get(), proto::MakeStreamClose(session, 2));
    EXPECT_EQ(Control("wait stream-stop group=2 reason=close").rfind("ok", 0), 0u);
    EXPECT_EQ(Control("count violation"), "ok 0");
}

}  // namespace
