/*
 * Turns simulator events into numbered, time-stamped text lines and lets other threads query or
 * wait for them. Raw messages are first rendered as hex, with password bytes starred out according
 * to the command. Add then builds the line under the mutex, writes it to the file and stderr if
 * enabled, stores it and wakes the waiters. Count and Wait search the stored lines with one shared
 * token matcher. Lines are only ever appended, so a returned sequence number stays a valid
 * starting index for later queries.
 */
#include "sim/eventlog.h"

#include <cinttypes>

#include "recorder/config/config_exchange.h"
#include "recorder/config/sysconfig.h"
#include "recorder/proto/commands.h"

namespace sim {

std::string HexText(const uint8_t* data, size_t n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    s.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        s += kDigits[data[i] >> 4];
        s += kDigits[data[i] & 15];
    }
    return s;
}

std::string MaskedLoginHex(const uint8_t* data, size_t n) {
    // Header (4 bytes) and login type (2 bytes), then the password field.
    constexpr size_t kPasswordAt = 6;
    std::string s = HexText(data, n);
    // Byte i occupies hex characters 2*i and 2*i+1, and "**" has the same width, so later offsets
    // hold. A three-letter password stars bytes 6 to 8 and leaves 9 to 13 as "00". The i < n test
    // covers truncated messages.
    for (size_t i = kPasswordAt; i < n && i < kPasswordAt + 8; ++i)
        if (data[i] != 0) s.replace(2 * i, 2, "**");
    return s;
}

std::string MaskedSysConfigHex(const uint8_t* data, size_t n) {
    constexpr size_t kFrom = korvex::kConfigHeaderSize + korvex::kSysConfigPrefixSize + korvex::kSysPasswords;
    constexpr size_t kTo = kFrom + 3 * 7;
    std::string s = HexText(data, n);
    // Unlike the login mask, zero bytes are starred too, so the password lengths do not show.
    for (size_t i = kFrom; i < n && i < kTo; ++i) s.replace(2 * i, 2, "**");
    return s;
}

std::string LoggedHex(uint16_t command, const uint8_t* data, size_t n) {
    switch (command) {
    case proto::kCmdLogin: return MaskedLoginHex(data, n);
    case korvex::kCmdSysConfigReply:
    case korvex::kCmdSetSysConfig: return MaskedSysConfigHex(data, n);
    default: return HexText(data, n);
    }
}

std::string MaskedPassword(const std::string& password) {
    return password.empty() ? std::string("-") : std::string(password.size(), '*');
}

EventLog::EventLog() : start_(std::chrono::steady_clock::now()) {}

EventLog::~EventLog() {
    if (file_) std::fclose(file_);
}

bool EventLog::OpenFile(const std::string& path) {
    // Opened before the old file is closed, so a failure leaves the current log file in use.
    std::FILE* f = std::fopen(path.c_str(), "a");
    if (!f) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_) std::fclose(file_);
    file_ = f;
    return true;
}

size_t EventLog::Add(const std::string& text) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                   start_)
                  .count();
    std::lock_guard<std::mutex> lock(mutex_);
    // Read under the same lock as the push_back below, which keeps each number equal to its line's
    // index.
    size_t seq = lines_.size();
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%zu t=%" PRId64 ".%03d ", seq, int64_t(ms / 1000), int(ms % 1000));
    std::string line = stamp + text;
    if (file_) {
        std::fprintf(file_, "%s\n", line.c_str());
        std::fflush(file_);
    }
    if (echo_) std::fprintf(stderr, "%s\n", line.c_str());
    lines_.push_back(std::move(line));
    changed_.notify_all();
    return seq;
}

size_t EventLog::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_.size();
}

std::vector<std::string> EventLog::Lines(size_t from) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (from >= lines_.size()) return {};
    return std::vector<std::string>(lines_.begin() + long(from), lines_.end());
}

// Every token must match some field, in any order; an empty list matches every line. "hex=01*"
// gives want = 6 and accepts "hex=0100" but not "hex=0".
bool EventLog::Matches(const std::string& line, const std::vector<std::string>& tokens) {
    for (const std::string& t : tokens) {
        bool prefix = !t.empty() && t.back() == '*';
        size_t want = prefix ? t.size() - 1 : t.size();
        bool found = false;
        size_t pos = 0;
        while (!found && pos <= line.size()) {
            size_t end = line.find(' ', pos);
            if (end == std::string::npos) end = line.size();
            size_t len = end - pos;
            if (prefix ? (len >= want && line.compare(pos, want, t, 0, want) == 0)
                       : (len == want && line.compare(pos, len, t) == 0))
                found = true;
            pos = end + 1;
        }
        if (!found) return false;
    }
    return true;
}

size_t EventLog::Count(const std::vector<std::string>& tokens, size_t from) const {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    for (size_t i = from; i < lines_.size(); ++i)
        if (Matches(lines_[i], tokens)) ++n;
    return n;
}

bool EventLog::Wait(const std::vector<std::string>& tokens, size_t from, int timeout_ms,
                    std::string* line) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::unique_lock<std::mutex> lock(mutex_);
    // Kept across wakeups so that no line is scanned twice.
    size_t next = from;
    for (;;) {
        for (; next < lines_.size(); ++next) {
            if (Matches(lines_[next], tokens)) {
                if (line) *line = lines_[next];
                return true;
            }
        }
        // The wait releases the mutex so Add can append. A line that arrives just as the deadline
        // passes still gets scanned before giving up, and a zero timeout still checks the lines
        // already stored.
        if (changed_.wait_until(lock, deadline) == std::cv_status::timeout && next >= lines_.size())
            return false;
    }
}

}  // namespace sim
