// Sends a recorded file's bytes on a TCP connection it does not own: at once
// for a download, or on a thread of its own for a playback, while the
// connection's commands go on being read.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "sim/eventlog.h"

namespace sim {

struct FileSend {
    int fd = -1;
    std::string path;
    long long close_after = -1;  // bytes sent before the connection is shut down; -1 never
    long long hold_after = -1;   // bytes sent before the rest is held back until a stop or the client's close
    int timeout_ms = -1;         // how long one send may wait; -1 as long as it takes
    std::string tag;             // fields naming the transfer in log lines
};

// Sends the file; returns why it ended: done, stop, fault-close, send-timeout,
// send-error, client-closed, read-error. A held file logs "file-hold" through
// `held` when its bytes are out. *sent counts the bytes that went out.
std::string SendFileBytes(const FileSend& job, const std::atomic<bool>& stop, uint64_t* sent,
                          EventLog* held = nullptr);

class FileSender {
public:
    FileSender(FileSend job, EventLog* log);
    ~FileSender();
    FileSender(const FileSender&) = delete;
    FileSender& operator=(const FileSender&) = delete;

    void Start();
    // Ends the transfer (idempotent) and waits for its thread.
    void Stop(const std::string& reason);

private:
    FileSend job_;
    EventLog* log_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::string stop_reason_;
};

}  // namespace sim
