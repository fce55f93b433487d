// The simulator's log: one line per received request, reply, violation and
// stream event, numbered from 0 and stamped with the seconds since start.
// Lines go to an optional file (flushed per line) and stay in memory so the
// control interface can list them and wait for them.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

std::string HexText(const uint8_t* data, size_t n);  // "0000106a05..." (no spaces)
// A login request's bytes with each password character shown as "**": the
// zero padding stays visible, the password does not.
std::string MaskedLoginHex(const uint8_t* data, size_t n);
// A system record message (the 0x1001 reply or the 0x1002 write: header,
// prefix, record) with the three user passwords shown as "**" per byte.
std::string MaskedSysConfigHex(const uint8_t* data, size_t n);
// A message as the log shows it: the hex of its bytes, with the passwords of
// a login and of a system record masked.
std::string LoggedHex(uint16_t command, const uint8_t* data, size_t n);
// "-" for an empty password, else one "*" per character.
std::string MaskedPassword(const std::string& password);

class EventLog {
public:
    EventLog();
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // Appends to `path` (created when missing); false when it cannot be opened.
    bool OpenFile(const std::string& path);
    // Adds "<seq> t=<seconds> <text>"; returns the sequence number.
    size_t Add(const std::string& text);
    size_t size() const;
    std::vector<std::string> Lines(size_t from) const;
    // Lines from `from` on that hold every one of `tokens` as a whole
    // space-separated field ("name=keep-alive"); a token ending in '*'
    // matches any field it begins ("hex=01001064*").
    size_t Count(const std::vector<std::string>& tokens, size_t from) const;
    // Waits up to timeout_ms for a line from `from` on containing every token;
    // true with the line in *line.
    bool Wait(const std::vector<std::string>& tokens, size_t from, int timeout_ms,
              std::string* line) const;
    void Echo(bool on) { echo_ = on; }

private:
    static bool Matches(const std::string& line, const std::vector<std::string>& tokens);

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> lines_;
    std::FILE* file_ = nullptr;
    bool echo_ = false;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace sim
