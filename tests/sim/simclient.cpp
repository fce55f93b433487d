/*
 * Lets a test act as a client of the simulator over loopback sockets. A session begins with a
 * login on a TCP connection, and the session number from its reply goes into the datagrams that a
 * UdpClient sends to the same port number. Frames come back through a SocketSource, which turns
 * socket reads into a byte stream for media::FrameReader, and ReadFrames collects them. Control is
 * a separate connection of text lines that queries the simulator's log; SentFrames and PacingFault
 * then judge log lines without reading a clock themselves.
 */
#include "tests/sim/simclient.h"

#include <algorithm>
#include <chrono>

#include "media/common/frame.h"
#include "recorder/proto/cmdheader.h"
#include "tests/support/recsim.h"

namespace simtest {

// The error text is dropped, so a caller learns of a failure only from valid() on the returned
// descriptor.
simnet::Fd Connect(uint16_t port) {
    std::string error;
    return simnet::TcpConnect(simnet::Endpoint{simnet::kLoopback, port}, kWaitMs, &error);
}

// Sending and receiving get a full kWaitMs each, so a call can take about twice that before it
// gives up. *reply is left alone when the socket fails, because only the decoder gets it.
bool Login(int fd, uint16_t type, const char* password, proto::LOGINREPLY* reply) {
    uint8_t req[proto::kLoginRequestSize];
    proto::EncodeLoginRequest(proto::MakeLoginRequest(type, password), req);
    if (simnet::SendAll(fd, req, sizeof req, kWaitMs) != simnet::Io::kOk) return false;
    uint8_t in[proto::kLoginReplySize];
    size_t got = 0;
    if (simnet::RecvExact(fd, in, sizeof in, kWaitMs, &got) != simnet::Io::kOk) return false;
    return proto::DecodeLoginReply(in, got, reply);
}

simnet::Fd LoginSession(uint16_t port, uint16_t type, const char* password, proto::LOGINREPLY* reply) {
    simnet::Fd fd = Connect(port);
    // One empty Fd stands for a failed connect and for a failed login alike, so callers need a
    // single valid() test.
    if (!fd.valid() || !Login(fd.get(), type, password, reply)) return simnet::Fd();
    return fd;
}

UdpClient::UdpClient(uint16_t sim_port) : sim_{simnet::kLoopback, sim_port} {
    std::string error;
    // Port 0 lets the system pick a free port, so one test can hold several clients at once;
    // local() tells which port it was.
    fd_ = simnet::UdpBind(simnet::Endpoint{simnet::kLoopback, 0}, &error);
}

bool UdpClient::Send(const proto::STREAMREQUEST& r) {
    uint8_t out[proto::kStreamRequestSize];
    proto::EncodeStreamRequest(r, out);
    return SendRaw(out, sizeof out);
}

bool UdpClient::SendRaw(const uint8_t* data, size_t n) { return simnet::SendTo(fd_.get(), data, n, sim_); }

bool UdpClient::Receive(std::vector<uint8_t>* out, int timeout_ms) {
    // Only our simulator's datagrams count: a simulator of another test may
    // still be streaming to this port number, just given up by its client.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // The time left is worked out anew on each pass, so datagrams from other senders cannot
        // stretch the wait beyond timeout_ms.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count();
        // No UDP datagram is larger than this, so none is cut short. The vector is trimmed to the
        // real size once a datagram is accepted.
        out->resize(65536);
        simnet::Endpoint from;
        // The cast above rounds down to whole milliseconds, so with 0.9 ms left the wait already
        // counts as over and the socket is not asked again.
        long n = left > 0 ? simnet::RecvFrom(fd_.get(), out->data(), out->size(), &from, int(left)) : -1;
        if (n < 0) {
            out->clear();
            return false;
        }
        if (from != sim_) continue;
        out->resize(size_t(n));
        return true;
    }
}

bool UdpClient::Open(uint8_t session, uint32_t channel, proto::STREAMREPLY* reply) {
    if (!Send(proto::MakeStreamOpen(session, channel))) return false;
    std::vector<uint8_t> in;
    // The reply must be the next datagram from the simulator: frames arrive on this same socket,
    // and one of them in front of the reply fails the size check.
    if (!Receive(&in, kWaitMs) || in.size() != proto::kStreamReplySize) return false;
    return proto::DecodeStreamReply(in.data(), in.size(), reply);
}

simnet::Endpoint UdpClient::local() const { return simnet::LocalEndpoint(fd_.get()); }

// Serves bytes from pending_ and goes to the socket only when that is empty, so a reader may take
// a datagram in small pieces. After a 1000-byte datagram, a Read of 16 returns 16 and leaves 984
// for later calls. A result below n is normal; 0 for a non-zero n means that nothing came in time
// or the socket failed.
size_t SocketSource::Read(uint8_t* dst, size_t n) {
    if (pending_.empty()) {
        std::vector<uint8_t> buf(65536);
        size_t got = 0;
        if (datagrams_) {
            long r = simnet::RecvFrom(fd_, buf.data(), buf.size(), nullptr, timeout_ms_);
            if (r <= 0) return 0;
            got = size_t(r);
        } else if (simnet::RecvSome(fd_, buf.data(), buf.size(), timeout_ms_, &got) != simnet::Io::kOk) {
            return 0;
        }
        pending_.insert(pending_.end(), buf.begin(), buf.begin() + long(got));
        // Counts what was taken off the socket, including bytes that still wait in pending_.
        bytes_ += got;
    }
    size_t take = std::min(n, pending_.size());
    std::copy(pending_.begin(), pending_.begin() + long(take), dst);
    pending_.erase(pending_.begin(), pending_.begin() + long(take));
    return take;
}

std::vector<ReadFrame> ReadFrames(media::FrameReader& reader, size_t count) {
    std::vector<ReadFrame> frames;
    std::vector<uint8_t> payload(media::kFrameBufferSize);
    while (frames.size() < count) {
        ReadFrame f;
        // A time-out of the source and a broken frame end the loop alike, so callers must check
        // how many frames they got.
        if (reader.Next(&f.header, nullptr, payload.data(), payload.size()) != media::FrameReader::kFrame) break;
        f.payload.assign(payload.begin(), payload.begin() + f.header.length);
        frames.push_back(std::move(f));
    }
    return frames;
}

Control::Control(uint16_t port) {
    std::string error;
    fd_ = simnet::TcpConnect(simnet::Endpoint{simnet::kLoopback, port}, kWaitMs, &error);
}

// Whatever arrived behind the newline stays in buffer_ for the next call, since one chunk may hold
// several lines. The buffer is searched before the deadline is checked, so a line that is already
// here is returned even when no time is left.
std::string Control::ReadLine(int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        size_t nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            std::string line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return "err client-timeout";
        uint8_t chunk[4096];
        size_t n = 0;
        if (simnet::RecvSome(fd_.get(), chunk, sizeof chunk, int(left.count()), &n) != simnet::Io::kOk)
            return "err client-closed";
        buffer_.append(reinterpret_cast<char*>(chunk), n);
    }
}

// Replies carry no mark of the command they answer and are matched by order alone, so each reply
// must be read to its end before the next command goes out.
std::string Control::Command(const std::string& line) {
    std::string out = line + "\n";
    if (simnet::SendAll(fd_.get(), reinterpret_cast<const uint8_t*>(out.data()), out.size(), kWaitMs) !=
        simnet::Io::kOk)
        return "err send";
    // The extra 30 seconds let a "wait" command reach its own time-out in the simulator and answer
    // before this side gives up. A timeout_ms given to Wait should therefore stay below this sum.
    return ReadLine(kWaitMs + 30000);
}

std::vector<std::string> Control::Lines(const std::string& line) {
    std::string head = Command(line);
    std::vector<std::string> lines;
    // A reply of "ok 3" leads to three more reads. An error gives the same empty list as "ok 0".
    if (head.rfind("ok ", 0) != 0) return lines;
    size_t n = std::stoul(head.substr(3));
    for (size_t i = 0; i < n; ++i) lines.push_back(ReadLine(kWaitMs));
    return lines;
}

std::string Control::Wait(const std::string& tokens, int timeout_ms, size_t from) {
    std::string r = Command("wait " + tokens + " timeout=" + std::to_string(timeout_ms) + " from=" + std::to_string(from));
    return r.rfind("ok ", 0) == 0 ? r.substr(3) : "";
}

// Take the mark before the action under test and hand it to Wait as `from`; taken afterwards, it
// may already lie behind the line looked for. A failed command gives 0, which stands for the whole
// log.
size_t Control::Mark() {
    std::string r = Command("mark");
    return r.rfind("ok ", 0) == 0 ? std::stoul(r.substr(3)) : 0;
}

size_t Control::Count(const std::string& tokens) {
    std::string r = Command("count " + tokens);
    // A failed command gives the largest size_t, so a test that expects a count of 0 does not pass
    // by accident.
    return r.rfind("ok ", 0) == 0 ? std::stoul(r.substr(3)) : size_t(-1);
}

std::vector<SentFrame> SentFrames(const std::vector<std::string>& lines, const std::string& stream) {
    std::vector<SentFrame> out;
    for (const std::string& line : lines) {
        // The space behind the stream keeps "session=1" from matching "session=12".
        if (line.find(" frame " + stream + " ") == std::string::npos) continue;
        SentFrame f;
        f.n = std::stoull(testsupport::Field(line, "n"));
        f.channel = std::stoi(testsupport::Field(line, "ch"));
        f.type = std::stoi(testsupport::Field(line, "type"));
        f.due_us = std::stoull(testsupport::Field(line, "due"));
        f.sent_us = std::stoull(testsupport::Field(line, "sent"));
        out.push_back(f);
    }
    return out;
}

std::string PacingFault(const std::vector<SentFrame>& frames, int rate, int pictures) {
    std::vector<uint64_t> due;
    // Each frame, audio included, is held against its own due time, but only pictures enter the
    // rate check.
    for (const SentFrame& f : frames) {
        if (f.sent_us < f.due_us)
            return "frame " + std::to_string(f.n) + " sent at " + std::to_string(f.sent_us) + " us, due at " +
                   std::to_string(f.due_us) + " us";
        if (media::IsVideoFrame(uint8_t(f.type))) due.push_back(f.due_us);
    }
    // N gaps need N + 1 pictures, so 25 pictures at 25 a second ask for 26 in the log.
    if (due.size() < size_t(pictures) + 1)
        return "the log names " + std::to_string(due.size()) + " pictures, not " + std::to_string(pictures + 1);
    // Any `rate` consecutive gaps make one second of the schedule (the due
    // times are whole microseconds, so each may be rounded down by one).
    for (size_t k = 0; k + size_t(rate) < due.size() && k < size_t(pictures); ++k) {
        const uint64_t span = due[k + size_t(rate)] - due[k];
        // Spans from 999999 to 1000001 us pass. The 1 is added to span because the values are
        // unsigned; a window that runs backwards wraps to a huge span and fails the upper limit.
        if (due[k + 1] < due[k] || span + 1 < 1000000 || span > 1000001)
            return std::to_string(rate) + " pictures from picture " + std::to_string(k) + " span " +
                   std::to_string(span) + " us of the schedule";
    }
    return "";
}

}  // namespace simtest
