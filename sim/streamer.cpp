/*
 * Sends the frames of several sources in real time from one worker thread, merged by due time,
 * into one sink. Start launches Run, which keeps one pending frame per source, sleeps until the
 * earliest is due, rewrites its back-link and sends it. The stop flag and its reason are guarded
 * by mutex_ and wake that sleep, so another thread can end the stream through RequestStop, or
 * through Stop when it must also wait for the thread. Run finishes in End, which logs the reason
 * with the number of frames sent whole.
 */
#include "sim/streamer.h"

#include <chrono>

#include "media/common/bytes.h"
#include "media/common/frame.h"

namespace sim {

// Each step of the code halves the full rate, rounding down: from 25 the codes 0 to 4 give 25, 12,
// 6, 3 and 1. Larger codes count as 4.
int VideoRate(uint8_t standard, uint8_t frame_rate_code) {
    int full = standard == 1 ? 30 : 25;
    int rate = full >> (frame_rate_code > 4 ? 4 : frame_rate_code);
    return rate < 1 ? 1 : rate;
}

simnet::Io TcpSink::Send(const uint8_t* data, size_t n) {
    return simnet::SendAll(fd_, data, n, timeout_ms_);
}

// Shuts down without closing, because the descriptor belongs to the connection's own thread. The
// send's result does not matter, as the stream ends here either way.
void TcpSink::Break(const uint8_t* data, size_t n) {
    simnet::SendAll(fd_, data, n, timeout_ms_);
    simnet::ShutdownBoth(fd_);
}

simnet::Io DatagramSink::Send(const uint8_t* data, size_t n) {
    // 65507 is the largest UDP payload over IPv4: 65535 less 20 bytes of IP header and 8 of UDP
    // header. With a chunk of 1400, a frame of 3000 bytes goes out as 1400, 1400 and 200.
    size_t chunk = chunk_ == 0 ? 65507 : chunk_;
    while (n > 0) {
        size_t part = n < chunk ? n : chunk;
        if (!simnet::SendTo(fd_, data, part, to_)) return simnet::Io::kError;
        data += part;
        n -= part;
    }
    return simnet::Io::kOk;
}

// There is no connection to shut down: the receiver gets the partial frame and then silence.
void DatagramSink::Break(const uint8_t* data, size_t n) { Send(data, n); }

Streamer::Streamer(Config config, EventLog* log) : config_(std::move(config)), log_(log) {}

// A std::thread destroyed while joinable terminates the program, so the worker is joined first.
Streamer::~Streamer() { Stop("shutdown"); }

void Streamer::Start() {
    log_->Add("stream-start " + config_.tag);
    thread_ = std::thread([this] { Run(); });
}

void Streamer::RequestStop(const std::string& reason) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The first reason wins; a later stop, such as the destructor's, does not replace it.
        if (!stop_) {
            stop_ = true;
            stop_reason_ = reason;
        }
    }
    wake_.notify_all();
}

// Must not be called from the stream's own thread, which would join itself. A send in progress is
// not interrupted, so the join can last until that send returns. A second caller waits on
// join_mutex_ and then finds nothing left to join.
void Streamer::Stop(const std::string& reason) {
    RequestStop(reason);
    std::lock_guard<std::mutex> lock(join_mutex_);
    if (thread_.joinable()) thread_.join();
}

void Streamer::End(const std::string& reason) {
    if (ended_.exchange(true)) return;
    log_->Add("stream-stop " + config_.tag + " reason=" + reason + " frames=" + std::to_string(frames_));
}

std::string Streamer::Trickle(const std::vector<uint8_t>& f) {
    // The stream is not silent, yet no frame comes whole: a reader that waits
    // for whole frames gets nothing more.
    size_t sent = f.size() / 2;
    simnet::Io r = config_.sink->Send(f.data(), sent);
    log_->Add("stream-trickle " + config_.tag.substr(0, config_.tag.find(' ')) + " after=" + std::to_string(frames_) +
              " held=" + std::to_string(f.size() - sent));
    // A frame of 1000 bytes goes out as 500 at once and 499 single bytes after that, and the last
    // byte is withheld.
    while (r == simnet::Io::kOk && sent + 1 < f.size()) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (wake_.wait_for(lock, std::chrono::milliseconds(kTrickleGapMs), [this] { return stop_; }))
                return stop_reason_;
        }
        r = config_.sink->Send(f.data() + sent, 1);
        if (r == simnet::Io::kOk) ++sent;
    }
    if (r != simnet::Io::kOk) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) return stop_reason_;
        return r == simnet::Io::kClosed ? "client-closed" : std::string("send-") + simnet::IoText(r);
    }
    // Only the last byte is left: the stream breaks off as a cut one does.
    config_.sink->Break(f.data() + sent, 0);
    return "fault-trickle";
}

void Streamer::Run() {
    using Clock = std::chrono::steady_clock;
    struct Pending {
        std::vector<uint8_t> frame;
        bool has = false;
        uint64_t due_us = 0;
    };
    const auto start = Clock::now();
    std::vector<Pending> pending(config_.sources.size());

    auto fill = [&](size_t i) {
        Pending& p = pending[i];
        // A source that ends, or gives a frame too short for its header, leaves the merge for
        // good, since fill runs again only after a frame of that source was sent. The length test
        // also keeps the header accesses below in bounds.
        p.has = config_.sources[i]->Next(&p.frame, &p.due_us) && p.frame.size() >= media::kFrameHeaderSize;
    };
    for (size_t i = 0; i < pending.size(); ++i) fill(i);

    uint32_t previous_length = 0;
    std::string reason;
    for (;;) {
        size_t next = pending.size();
        // On equal due times the source with the lower index goes first.
        for (size_t i = 0; i < pending.size(); ++i)
            if (pending[i].has && (next == pending.size() || pending[i].due_us < pending[next].due_us)) next = i;
        if (next == pending.size()) {
            reason = "source-end";
            break;
        }
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // The deadline counts from the common start, not from the previous frame, so a slow
            // send does not shift the later frames; an overdue frame goes out at once.
            wake_.wait_until(lock, start + std::chrono::microseconds(pending[next].due_us), [this] { return stop_; });
            if (stop_) {
                reason = stop_reason_;
                break;
            }
        }
        std::vector<uint8_t>& f = pending[next].frame;
        if (drop_channel_ >= 0 && f[12] == drop_channel_ && frames_ >= drop_after_) {
            log_->Add("stream-drop-channel " + config_.tag.substr(0, config_.tag.find(' ')) +
                      " ch=" + std::to_string(drop_channel_) + " after=" + std::to_string(frames_));
            // Without a refill this source stays out of the merge. Leaving before the back-link is
            // written keeps the chain unbroken for the frames that are sent.
            pending[next].has = false;
            continue;
        }
        // The back-link names the frame before in this stream, whichever channel it was.
        media::PutU32BE(f.data() + 4, previous_length);
        // The length excludes the header: after a payload of 1200 bytes the next frame carries
        // 1200, and the first frame carries 0.
        previous_length = uint32_t(f.size() - media::kFrameHeaderSize);
        if (config_.trickle_after >= 0 && frames_ >= uint64_t(config_.trickle_after)) {
            reason = Trickle(f);
            break;
        }
        // With close_after at 3, three frames go out whole and the fourth is cut at half its size.
        if (config_.close_after >= 0 && frames_ >= uint64_t(config_.close_after)) {
            config_.sink->Break(f.data(), f.size() / 2);
            reason = "fault-close";
            break;
        }
        if (config_.log_frames) {
            // Stamped before the send: a test reads the pacing from the
            // recorder's own schedule and clock, not from when its reader woke.
            const auto sent_us =
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
            log_->Add("frame " + config_.tag.substr(0, config_.tag.find(' ')) + " n=" + std::to_string(frames_) +
                      " ch=" + std::to_string(f[12]) + " type=" + std::to_string(f[13]) +
                      " due=" + std::to_string(pending[next].due_us) + " sent=" + std::to_string(sent_us));
        }
        simnet::Io r = config_.sink->Send(f.data(), f.size());
        if (r != simnet::Io::kOk) {
            std::lock_guard<std::mutex> lock(mutex_);
            // A send broken by our own stop request ends for that request's reason.
            if (stop_) reason = stop_reason_;
            else reason = r == simnet::Io::kClosed ? "client-closed" : std::string("send-") + simnet::IoText(r);
            break;
        }
        ++frames_;
        fill(next);
    }
    End(reason);
}

}  // namespace sim
