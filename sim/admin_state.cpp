// The recorder's version text, its run and alarm logs, its four switch
// outputs and its manual recording per channel: answered from state that the
// control interface seeds, and changed by the client's set commands.
#include "media/common/bytes.h"
#include "recorder/proto/cmdheader.h"
#include "recorder/proto/commands.h"
#include "recorder/proto/recorderlog.h"
#include "recorder/proto/switches.h"
#include "sim/eventlog.h"
#include "sim/server.h"
#include "sim/server_internal.h"

namespace sim {

namespace {

// Turns pairs of hex digits of either case into bytes; an empty text succeeds with no bytes. On a
// wrong digit *out is already resized and partly filled, so the callers pass a local vector and
// store it only on success.
bool ParseHex(const std::string& hex, std::vector<uint8_t>* out, std::string* error) {
    auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (hex.size() % 2 != 0) {
        *error = "odd hex";
        return false;
    }
    out->assign(hex.size() / 2, 0);
    for (size_t i = 0; i < out->size(); ++i) {
        const int hi = digit(hex[2 * i]), lo = digit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            *error = "not hex";
            return false;
        }
        (*out)[i] = uint8_t(hi << 4 | lo);
    }
    return true;
}

}  // namespace

// The text is made while the lock is held, so it cannot mix old and new contents if SetInfoHex
// runs at the same time.
std::string Server::InfoHex() {
    std::lock_guard<std::mutex> lock(mutex_);
    return HexText(info_.data(), info_.size());
}

// Parsing and the size check come before the lock, so a refused text leaves info_ as it was and
// the mutex is held just for the move.
bool Server::SetInfoHex(const std::string& hex, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!ParseHex(hex, &bytes, error)) return false;
    // The message counts hex digits, two per byte, to match what the caller typed.
    if (bytes.size() != proto::kDvrInfoSize) {
        *error = "size want=" + std::to_string(proto::kDvrInfoSize * 2) + " got=" + std::to_string(hex.size());
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    info_ = std::move(bytes);
    return true;
}

bool Server::LogRecordsHex(const std::string& which, std::string* hex) {
    std::lock_guard<std::mutex> lock(mutex_);
    // An unknown name yields a null pointer, and the function returns false without touching *hex.
    const std::vector<uint8_t>* log = which == "run" ? &run_log_ : which == "alarm" ? &alarm_log_ : nullptr;
    if (!log) return false;
    *hex = HexText(log->data(), log->size());
    return true;
}

bool Server::SetLogRecordsHex(const std::string& which, const std::string& hex, std::string* error) {
    if (which != "run" && which != "alarm") {
        *error = "log-records run|alarm [HEX|-]";
        return false;
    }
    std::vector<uint8_t> bytes;
    // "-" skips the parser and leaves `bytes` empty, which passes the size check below and so
    // clears the log.
    if (hex != "-" && !ParseHex(hex, &bytes, error)) return false;
    // The upper limit lets the record count fit the 16-bit number that HandleRecorderState sends
    // in front of the log.
    if (bytes.size() % proto::kLogRecordSize != 0 || bytes.size() / proto::kLogRecordSize > 0xFFFF) {
        *error = "size: whole records of " + std::to_string(proto::kLogRecordSize) + " bytes, at most 65535";
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    (which == "run" ? run_log_ : alarm_log_) = std::move(bytes);
    return true;
}

uint32_t Server::SwitchBits() {
    std::lock_guard<std::mutex> lock(mutex_);
    return switch_bits_;
}

// Replaces all bits at once, without the number and state checks that a client's set command goes
// through. Bit n-1 stands for switch n.
void Server::SetSwitchBits(uint32_t bits) {
    std::lock_guard<std::mutex> lock(mutex_);
    switch_bits_ = bits;
}

uint16_t Server::RecordMask() {
    std::lock_guard<std::mutex> lock(mutex_);
    return record_mask_;
}

// Bit k stands for channel k counted from 0. The mask is stored as given, without comparing it
// with the configured number of channels.
void Server::SetRecordMask(uint16_t mask) {
    std::lock_guard<std::mutex> lock(mutex_);
    record_mask_ = mask;
}

// Answers or applies one command. The mutex is held throughout, so a change and the log line
// showing its result belong together. Code called from here must not lock mutex_ again, because
// std::mutex is not recursive.
void Server::HandleRecorderState(const std::shared_ptr<Session>& s, uint16_t command,
                                 const std::vector<uint8_t>& request, std::vector<uint8_t>* reply) {
    const std::string session = "session=" + std::to_string(s->id);
    std::lock_guard<std::mutex> lock(mutex_);
    switch (command) {
    case proto::kCmdReadInfo:
        // Appended, so bytes already in the reply stay in front; the log answers work the same
        // way.
        reply->insert(reply->end(), info_.begin(), info_.end());
        break;
    case proto::kCmdReadRunLog:
    case proto::kCmdReadAlarmLog: {
        const std::vector<uint8_t>& log = command == proto::kCmdReadRunLog ? run_log_ : alarm_log_;
        uint8_t count[proto::kLogCountBlockSize];
        // The count is derived from the stored bytes, so it cannot disagree with the records
        // appended after it.
        proto::EncodeLogCount(uint16_t(log.size() / proto::kLogRecordSize), count);
        reply->insert(reply->end(), count, count + sizeof count);
        reply->insert(reply->end(), log.begin(), log.end());
        break;
    }
    case proto::kCmdReadSwitches:
        // resize keeps the existing first bytes of the reply; the value is then written just
        // behind the command header.
        reply->resize(proto::kSwitchStateSize);
        media::PutU32BE(reply->data() + proto::kCmdHeaderSize, switch_bits_);
        break;
    case proto::kCmdSetSwitch: {
        proto::SWITCHSET set;
        // The decoder gets no length, so the request must already be known to hold the whole
        // command.
        proto::DecodeSwitchSet(request.data(), &set);
        const bool number_ok = set.number >= 1 && set.number <= proto::kSwitchCount;
        if (!number_ok) Violation("tcp", s->peer, s->id, command, "switch got=" + std::to_string(set.number));
        if (set.state > 1) Violation("tcp", s->peer, s->id, command, "state got=" + std::to_string(set.state));
        // A wrong number and a wrong state are reported separately, and either one leaves the bits
        // alone. The number check also keeps the shift in range. With bits 1, switching number 3
        // on gives 1 | 4 = 5, and switching it off again gives 1.
        if (number_ok && set.state <= 1) {
            const uint32_t bit = 1u << (set.number - 1);
            switch_bits_ = set.state ? switch_bits_ | bit : switch_bits_ & ~bit;
        }
        // Written for refused commands too; `bits` then shows the unchanged value.
        log_->Add("switch " + session + " switch=" + std::to_string(set.number) +
                  " state=" + std::to_string(set.state) + " bits=" + std::to_string(switch_bits_));
        break;
    }
    case proto::kCmdRecordMask:
        reply->resize(proto::kRecordMaskReplySize);
        media::PutU16BE(reply->data() + proto::kCmdHeaderSize, record_mask_);
        break;
    case proto::kCmdRecordStart:
    case proto::kCmdRecordStop: {
        bool start = false;
        uint32_t channel = 0;
        proto::DecodeChannelRecord(request.data(), &start, &channel);
        // Channels count from 0 here, unlike switch numbers, so the first valid value is 0 and the
        // last is channels - 1. Starting channel 2 with mask 1 gives 1 | 4 = 5.
        if (channel >= uint32_t(options_.channels)) {
            Violation("tcp", s->peer, s->id, command, "channel got=" + std::to_string(channel));
        } else {
            const uint16_t bit = uint16_t(1u << channel);
            record_mask_ = start ? uint16_t(record_mask_ | bit) : uint16_t(record_mask_ & ~bit);
        }
        log_->Add("record " + session + " ch=" + std::to_string(channel) + (start ? " start" : " stop") +
                  " mask=" + std::to_string(record_mask_));
        break;
    }
    // Other commands leave the reply and the state untouched and log nothing.
    default:
        break;
    }
}

}  // namespace sim
