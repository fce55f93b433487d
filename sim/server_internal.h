// Pieces of the server shared by its source files.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "sim/filesender.h"
#include "sim/server.h"
#include "recorder/proto/stream.h"

namespace sim {
namespace detail {

inline constexpr int kPollSliceMs = 100;
// How long after a stream ended unasked the client's close and keep-alive
// for it are taken as sent before the client could know.
inline constexpr int kStreamGoneMs = 5000;
inline constexpr uint16_t kRefusedReply = 0x11F6;
inline constexpr uint16_t kDefaultWrongStreamReply = 0x105B;
inline constexpr size_t kMaxDatagram = 65536;

inline std::string Hex16(uint16_t v) {
    char t[8];
    std::snprintf(t, sizeof t, "0x%04x", v);
    return t;
}

inline const char* TransportName(uint8_t t) {
    switch (t) {
    case proto::kTransportTcp: return "tcp";
    case proto::kTransportUdp: return "udp";
    case proto::kTransportMulticast: return "multicast";
    default: return "unknown";
    }
}

inline long ParseNumber(const std::string& s, long fallback) {
    if (s.empty()) return fallback;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 0);
    return (end && *end == '\0') ? v : fallback;
}

}  // namespace detail

struct Server::Session {
    uint8_t id = 0;
    uint16_t type = 0;
    uint16_t level = 0;
    simnet::Endpoint peer;
    uint32_t login_time = 0;  // LONG_TIME
    int tcp_fd = -1;          // while the TCP connection lives
    bool reports_on = false;
    std::shared_ptr<Streamer> stream;  // this session's own TCP or UDP stream
    uint8_t transport = 0xFF;          // of the open stream; 0xFF none
    uint32_t channel = 0;              // as the open request named it
    simnet::Endpoint udp_peer;         // the client's datagram socket
    int group_channel = -1;            // multicast subscription
    Clock::time_point last_keepalive{};
    // When the stream ended other than by the client's own close request: the
    // client's disconnect (its datagram close, sent just before, may be read
    // after it on another thread), a kick, or the stream's own end or cut.
    // Until it knows, the client's close and keep-alive may still come.
    Clock::time_point stream_gone{};
    // An open came and started no stream (unanswered, refused, cut): the
    // client, which cannot tell a lost request from a lost reply, may close it.
    bool open_without_stream = false;
    uint32_t playing_tag = 0;
    std::unique_ptr<FileSender> playback;  // a recorded file going out on the TCP connection

    bool HasStream() const { return stream != nullptr || group_channel >= 0; }
};

struct Server::GroupStream {
    std::shared_ptr<Streamer> stream;
    int subscribers = 0;
};

}  // namespace sim
