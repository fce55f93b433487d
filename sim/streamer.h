// Sends one stream in real time: frames of one or more channel sources,
// merged by their due times, to a sink (TCP connection, UDP peer or
// multicast group).
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/eventlog.h"
#include "sim/framesource.h"
#include "sim/net/socket.h"

namespace sim {

class FrameSink {
public:
    virtual ~FrameSink() = default;
    virtual simnet::Io Send(const uint8_t* data, size_t n) = 0;
    // Sends the first n bytes of a frame and then breaks the stream off.
    virtual void Break(const uint8_t* data, size_t n) = 0;
};

// Writes to a TCP connection it does not own; Break shuts the connection down.
class TcpSink : public FrameSink {
public:
    TcpSink(int fd, int timeout_ms) : fd_(fd), timeout_ms_(timeout_ms) {}
    simnet::Io Send(const uint8_t* data, size_t n) override;
    void Break(const uint8_t* data, size_t n) override;

private:
    int fd_;
    int timeout_ms_;
};

// Datagrams from a socket it does not own to one destination; frames larger
// than `chunk` (0: 65507) are split over several datagrams.
class DatagramSink : public FrameSink {
public:
    DatagramSink(int fd, simnet::Endpoint to, size_t chunk) : fd_(fd), to_(to), chunk_(chunk) {}
    simnet::Io Send(const uint8_t* data, size_t n) override;
    void Break(const uint8_t* data, size_t n) override;

private:
    int fd_;
    simnet::Endpoint to_;
    size_t chunk_;
};

// A multicast sender that owns its socket.
class MulticastSink : public DatagramSink {
public:
    MulticastSink(simnet::Fd fd, simnet::Endpoint group, size_t chunk)
        : DatagramSink(fd.get(), group, chunk), fd_(std::move(fd)) {}

private:
    simnet::Fd fd_;
};

// How far apart the bytes of a held-back frame go out: a receiver that
// gives a silent stream up after a few seconds keeps this one.
constexpr int kTrickleGapMs = 500;

class Streamer {
public:
    struct Config {
        std::vector<std::unique_ptr<FrameSource>> sources;
        std::unique_ptr<FrameSink> sink;
        long close_after = -1;  // frames sent before the stream breaks off; -1 never
        // Frames sent whole before the next one is held back: half of it goes
        // out, then the rest a byte at a time (kTrickleGapMs apart), never its
        // last byte; -1 never.
        long trickle_after = -1;
        std::string tag;        // fields naming the stream in log lines
        bool log_frames = false;  // a `frame` line per frame sent
    };

    Streamer(Config config, EventLog* log);
    ~Streamer();
    Streamer(const Streamer&) = delete;
    Streamer& operator=(const Streamer&) = delete;

    void Start();
    // Before Start: the frames of `channel` stop once the stream has sent
    // `after` frames; the other channels go on.
    void DropChannel(int channel, uint64_t after) {
        drop_channel_ = channel;
        drop_after_ = after;
    }
    // Asks the stream to end with `reason` without waiting (idempotent).
    void RequestStop(const std::string& reason);
    // Ends the stream (idempotent) and waits for its thread.
    void Stop(const std::string& reason);
    bool ended() const { return ended_; }
    uint64_t frames() const { return frames_; }
    const std::string& tag() const { return config_.tag; }

private:
    void Run();
    void End(const std::string& reason);
    // Sends frame f held back as trickle_after says; the stream's end reason.
    std::string Trickle(const std::vector<uint8_t>& f);

    Config config_;
    EventLog* log_;
    std::thread thread_;
    std::mutex mutex_;
    // A session's own thread and the server's shutdown may both stop one
    // stream: only one of them may join it.
    std::mutex join_mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::string stop_reason_;
    std::atomic<bool> ended_{false};
    std::atomic<uint64_t> frames_{0};
    int drop_channel_ = -1;
    uint64_t drop_after_ = 0;
};

}  // namespace sim
