// The client side of the simulator tests: logins, stream requests, frame
// reading from sockets and the control connection, every wait bounded.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "media/common/framereader.h"
#include "recorder/proto/login.h"
#include "sim/net/socket.h"
#include "recorder/proto/stream.h"
#include "tests/support/wait.h"

namespace simtest {

// A wait for what must come is bounded for a hang only: a machine busy with
// other work answers late, not never. A wait that expects nothing names its
// own short time.
constexpr int kWaitMs = testsupport::kHangBoundMs;

simnet::Fd Connect(uint16_t port);
// Sends a login request; false when the 7-byte reply did not come whole.
bool Login(int fd, uint16_t type, const char* password, proto::LOGINREPLY* reply);
// A connection logged in with `type`; the reply in *reply.
simnet::Fd LoginSession(uint16_t port, uint16_t type, const char* password, proto::LOGINREPLY* reply);

// A window's datagram socket on 127.0.0.1 aimed at the simulator's port.
class UdpClient {
public:
    explicit UdpClient(uint16_t sim_port);
    bool Send(const proto::STREAMREQUEST& r);
    bool SendRaw(const uint8_t* data, size_t n);
    // One datagram into *out within timeout_ms; false on time-out.
    bool Receive(std::vector<uint8_t>* out, int timeout_ms);
    // Opens a stream and reads the reply; false when no 16-byte reply came.
    bool Open(uint8_t session, uint32_t channel, proto::STREAMREPLY* reply);
    int fd() const { return fd_.get(); }
    simnet::Endpoint local() const;

private:
    simnet::Fd fd_;
    simnet::Endpoint sim_;
};

// Bytes from a socket for media::FrameReader: each read waits up to
// timeout_ms, so a stopped stream ends the reader.
class SocketSource : public media::ByteSource {
public:
    SocketSource(int fd, bool datagrams, int timeout_ms) : fd_(fd), datagrams_(datagrams), timeout_ms_(timeout_ms) {}
    size_t Read(uint8_t* dst, size_t n) override;
    uint64_t bytes() const { return bytes_; }

private:
    int fd_;
    bool datagrams_;
    int timeout_ms_;
    std::deque<uint8_t> pending_;
    uint64_t bytes_ = 0;
};

struct ReadFrame {
    media::FRAME_HEADER header;
    std::vector<uint8_t> payload;
};
// Reads frames until `count` arrived or the source ends.
std::vector<ReadFrame> ReadFrames(media::FrameReader& reader, size_t count);

// A stream frame as the simulator logged it going out (`--log-frames`).
struct SentFrame {
    uint64_t n = 0;
    int channel = 0;
    int type = 0;
    uint64_t due_us = 0, sent_us = 0;
};
// The `frame` lines of one stream (`stream` its first field: "session=3",
// "group=1") among log lines, in the order they were logged.
std::vector<SentFrame> SentFrames(const std::vector<std::string>& lines, const std::string& stream);
// An empty text when the simulator's own schedule paced `pictures` of these
// frames' pictures at `rate` a second and sent no frame before it was due;
// otherwise what was wrong. Its clock, not the test's, is read: a busy
// machine makes sends late, never early, and leaves the schedule alone.
std::string PacingFault(const std::vector<SentFrame>& frames, int rate, int pictures);

class Control {
public:
    explicit Control(uint16_t port);
    bool connected() const { return fd_.valid(); }
    // Sends one command; returns the first reply line (without newline).
    std::string Command(const std::string& line);
    // For commands answering "ok N" and N lines.
    std::vector<std::string> Lines(const std::string& line);
    // "wait" for a log line (from sequence number `from` on) holding all
    // tokens; the line or "" on time-out.
    std::string Wait(const std::string& tokens, int timeout_ms = kWaitMs, size_t from = 0);
    // The sequence number the next log line will get.
    size_t Mark();
    size_t Count(const std::string& tokens);

private:
    std::string ReadLine(int timeout_ms);
    simnet::Fd fd_;
    std::string buffer_;
};

}  // namespace simtest
