/*
 * Copies a file to a connected socket that belongs to the caller, ending with a short text that
 * says why it stopped. SendFileBytes reads a chunk, cuts it to the nearer byte limit and passes it
 * to SendChunk; an empty text from there means go on. FileSender runs the same loop on its own
 * thread and logs the result. Its Stop raises the shared stop flag, which the loops poll between
 * short waits, and then joins the thread.
 */
#include "sim/filesender.h"

#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <sys/socket.h>

#include "sim/net/socket.h"

namespace sim {
namespace {

// Longest single wait in poll, and so roughly the delay before a stop request is noticed.
constexpr int kSliceMs = 100;
constexpr size_t kChunk = 16384;

// One chunk out, in slices so that a stop request is seen while the client
// does not read.
std::string SendChunk(int fd, const uint8_t* data, size_t n, int timeout_ms, const std::atomic<bool>& stop,
                      uint64_t* sent) {
    int waited = 0;
    while (n > 0) {
        if (stop) return "stop";
        pollfd p{fd, POLLOUT, 0};
        int r = ::poll(&p, 1, kSliceMs);
        if (r < 0 && errno != EINTR) return "send-error";
        // A time-out and an interrupted poll both count as a full slice. With timeout_ms 250 the
        // waits add up to 100, 200, 300, so it gives up at the third.
        if (r <= 0) {
            waited += kSliceMs;
            if (timeout_ms >= 0 && waited >= timeout_ms) return "send-timeout";
            continue;
        }
        // POLLOUT promises some room, not room for n bytes. Without MSG_DONTWAIT a blocking socket
        // could sleep here, out of reach of the stop check.
        ssize_t w = ::send(fd, data, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return (errno == EPIPE || errno == ECONNRESET) ? "client-closed" : "send-error";
        }
        // Progress restarts the clock, so the limit bounds a stall and not the whole chunk.
        waited = 0;
        data += w;
        n -= size_t(w);
        *sent += uint64_t(w);
    }
    return "";
}

// Sends nothing more and waits, in slices, for a stop or the client's close.
std::string Hold(int fd, const std::atomic<bool>& stop) {
    for (;;) {
        if (stop) return "stop";
        // POLLIN is not requested, so unread commands from the client do not wake this poll.
        pollfd p{fd, POLLRDHUP, 0};
        const int r = ::poll(&p, 1, kSliceMs);
        if (r < 0 && errno != EINTR) return "send-error";
        if (r > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) return "client-closed";
    }
}

}  // namespace

std::string SendFileBytes(const FileSend& job, const std::atomic<bool>& stop, uint64_t* sent, EventLog* held) {
    *sent = 0;
    std::FILE* f = std::fopen(job.path.c_str(), "rb");
    if (!f) return "read-error";
    uint8_t buf[kChunk];
    std::string end;
    for (;;) {
        size_t want = sizeof buf;
        if (job.close_after >= 0) {
            // With close_after 20000 the first chunk is 16384 bytes, the second is cut to 3616,
            // and the third pass finds nothing left and shuts down. A limit of 0 closes before any
            // byte is sent.
            const uint64_t left = uint64_t(job.close_after) > *sent ? uint64_t(job.close_after) - *sent : 0;
            if (left == 0) {
                simnet::ShutdownBoth(job.fd);
                end = "fault-close";
                break;
            }
            if (left < want) want = size_t(left);
        }
        // Tested after close_after, so when both limits are equal the close wins.
        if (job.hold_after >= 0) {
            const uint64_t left = uint64_t(job.hold_after) > *sent ? uint64_t(job.hold_after) - *sent : 0;
            if (left == 0) {
                if (held) held->Add("file-hold " + job.tag + " bytes=" + std::to_string(*sent));
                end = Hold(job.fd, stop);
                break;
            }
            if (left < want) want = size_t(left);
        }
        const size_t n = std::fread(buf, 1, want, f);
        if (n == 0) {
            end = std::ferror(f) ? "read-error" : "done";
            break;
        }
        end = SendChunk(job.fd, buf, n, job.timeout_ms, stop, sent);
        if (!end.empty()) break;
    }
    std::fclose(f);
    return end;
}

FileSender::FileSender(FileSend job, EventLog* log) : job_(std::move(job)), log_(log) {}

FileSender::~FileSender() { Stop("shutdown"); }

void FileSender::Start() {
    thread_ = std::thread([this] {
        uint64_t sent = 0;
        std::string why = SendFileBytes(job_, stop_, &sent, log_);
        // A transfer that ended by itself keeps its own reason, even if Stop is called later.
        if (why == "stop") why = stop_reason_;
        log_->Add("file-end " + job_.tag + " reason=" + why + " bytes=" + std::to_string(sent));
    });
}

void FileSender::Stop(const std::string& reason) {
    // Makes a second Stop, or one without Start, return at once; the destructor relies on this.
    if (!thread_.joinable()) return;
    if (!stop_) {
        // Must be written before stop_ is set: the thread reads it without a lock once it has seen
        // the flag.
        stop_reason_ = reason;
        stop_ = true;
    }
    thread_.join();
}

}  // namespace sim
