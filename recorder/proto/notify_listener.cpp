#include "recorder/proto/notify_listener.h"

#include <algorithm>
#include <cstdio>

#include "recorder/proto/commands.h"

namespace proto {

namespace {

const char* Lookup(const char* const* table, size_t size, uint16_t code, const char* outside) {
    return code < size ? table[code] : outside;
}

// A record and a header can be of one size (a run-log entry among channel
// records): a header's first word is 0 and its second a report type, which no
// channel record (channel below 16) has; the other types' headers are 4 bytes.
// A user record of privilege 0 from an address 16.122.x.x starts with a
// run-log entry's four bytes, so the entry must also carry a date and a time
// of the day: a user record's type word puts 0 where the month is.
bool LooksLikeHeader(const uint8_t* data, size_t n) {
    uint16_t type = 0;
    if (!DecodeNotifyType(data, n, &type) || !IsNotifyType(type) || data[0] != 0 || data[1] != 0) return false;
    if (n == kNotifyHeaderSize) return true;
    NOTIFY_RUNLOG r;
    if (type != kCmdReportRunLog || !DecodeNotifyRunLog(data, n, &r)) return false;
    return r.month >= 1 && r.month <= 12 && r.day >= 1 && r.day <= 31 && r.hour < 24 && r.minute < 60 &&
           r.second < 60;
}

}  // namespace

void NotifyAssembler::Feed(uint32_t sender, const uint8_t* data, size_t n, uint64_t now_ms,
                           std::vector<NotifyReport>* out) {
    // The report's own follow-ups are told by their shape, not by when they
    // are read: a reading thread that comes back late still finds the
    // datagrams that came in time. Another sender's datagram ends the report
    // only once it is overdue.
    if (stage_ != Stage::kIdle && sender != report_.sender) Expire(now_ms, out);
    if (stage_ == Stage::kIdle) {
        Header(sender, data, n, now_ms, out);
        return;
    }
    if (sender != report_.sender) return;
    bool taken = false;
    switch (stage_) {
    case Stage::kCount:
        if (DecodeNotifyWord(data, n, &report_.count)) {
            taken = true;
            stage_ = Stage::kRecords;
            if (report_.count == 0) {
                report_.complete = true;
                Finish(out);
                return;
            }
        }
        break;
    case Stage::kWord:
        if (DecodeNotifyWord(data, n, &report_.mask)) {
            report_.complete = true;
            Finish(out);
            return;
        }
        break;
    case Stage::kDisk:
        if (DecodeNotifyDisk(data, n, &report_.disk)) {
            report_.complete = true;
            Finish(out);
            return;
        }
        break;
    case Stage::kRecords: {
        if (LooksLikeHeader(data, n)) break;
        const bool keep = report_.received < kNotifyRecordsKept;
        if (report_.type == kCmdReportChannels) {
            NOTIFY_CHANNEL c;
            if ((taken = DecodeNotifyChannel(data, n, &c)) && keep) report_.channels.push_back(c);
        } else {
            NOTIFY_USER u;
            if ((taken = DecodeNotifyUser(data, n, &u)) && keep) report_.users.push_back(u);
        }
        if (taken && ++report_.received == report_.count) {
            report_.complete = true;
            Finish(out);
            return;
        }
        break;
    }
    case Stage::kIdle:
        break;
    }
    if (taken) {
        deadline_ = now_ms + kNotifyFollowUpMs;
        return;
    }
    // A follow-up of the wrong size ends the report; when it is itself a
    // header, it starts the next.
    if (stage_ == Stage::kRecords) Finish(out);
    else stage_ = Stage::kIdle;
    Header(sender, data, n, now_ms, out);
}

void NotifyAssembler::Expire(uint64_t now_ms, std::vector<NotifyReport>* out) {
    if (stage_ == Stage::kIdle || now_ms < deadline_) return;
    // Records that came are shown; a missing count, mask or disk datagram
    // leaves nothing to show.
    if (stage_ == Stage::kRecords) Finish(out);
    else stage_ = Stage::kIdle;
}

int NotifyAssembler::WaitMs(uint64_t now_ms) const {
    if (stage_ == Stage::kIdle) return -1;
    return now_ms >= deadline_ ? 0 : int(deadline_ - now_ms);
}

void NotifyAssembler::Header(uint32_t sender, const uint8_t* data, size_t n, uint64_t now_ms,
                             std::vector<NotifyReport>* out) {
    uint16_t type = 0;
    if (!DecodeNotifyType(data, n, &type) || !IsNotifyType(type)) return;
    if (!accept_ || !accept_(sender)) return;
    report_ = NotifyReport();
    report_.type = type;
    report_.sender = sender;
    deadline_ = now_ms + kNotifyFollowUpMs;
    switch (type) {
    case kCmdReportChannels:
    case kCmdReportUsers: stage_ = Stage::kCount; break;
    case kCmdReportAlarms: stage_ = Stage::kWord; break;
    case kCmdReportDisk: stage_ = Stage::kDisk; break;
    case kCmdReportRunLog:
        if (DecodeNotifyRunLog(data, n, &report_.runlog)) {
            report_.complete = true;
            Finish(out);
        }
        break;
    default: break;
    }
}

void NotifyAssembler::Finish(std::vector<NotifyReport>* out) {
    out->push_back(std::move(report_));
    report_ = NotifyReport();
    stage_ = Stage::kIdle;
}

const char* NotifySignalTextId(uint16_t signal) {
    static const char* const k[] = {"IDS_UDP_S16", "IDS_UDP_S17"};
    return Lookup(k, sizeof k / sizeof *k, signal, "");
}

const char* NotifyStateTextId(uint16_t state) {
    static const char* const k[] = {"IDS_UDP_S8", "IDS_UDP_S9", "IDS_UDP_S10", "IDS_UDP_S11"};
    return Lookup(k, sizeof k / sizeof *k, state, "");
}

const char* NotifyEventTextId(uint16_t state, uint16_t event) {
    static const char* const k[] = {"IDS_UDP_S12", "IDS_UDP_S13", "IDS_UDP_S14", "IDS_UDP_S15", "IDS_UDP_S20"};
    if (state != 1) return "IDS_UDP_S20";
    return Lookup(k, sizeof k / sizeof *k, event, "");
}

const char* NotifyPrivilegeTextId(uint16_t privilege) {
    static const char* const k[] = {"IDS_UDP_S4", "IDS_UDP_S5", "IDS_UDP_S6", "IDS_UDP_S7"};
    return Lookup(k, sizeof k / sizeof *k, privilege, nullptr);
}

const char* NotifyUserTypeTextId(uint16_t type) {
    static const char* const k[] = {"IDS_UDP_S1", "IDS_UDP_S2", "IDS_UDP_S3", "IDS_UDP_S30", "IDS_UDP_S31", "IDS_UDP_S32"};
    return Lookup(k, sizeof k / sizeof *k, type, nullptr);
}

std::string NotifyRunLogRow(int row, const NOTIFY_RUNLOG& r) {
    char head[64];
    std::snprintf(head, sizeof head, "%d: %d-%02d-%02d %02d:%02d:%02d ", row, r.year, r.month, r.day, r.hour,
                  r.minute, r.second);
    return head + r.text;
}

std::string NotifyUserAddress(const NOTIFY_USER& u) {
    char t[32];
    std::snprintf(t, sizeof t, "%3d.%3d.%3d.%3d", u.address[0], u.address[1], u.address[2], u.address[3]);
    return t;
}

std::string NotifyDiskUsedText(const NOTIFY_DISK& d) {
    char t[24];
    std::snprintf(t, sizeof t, "%2d%%", static_cast<int32_t>(d.used_percent));
    return t;
}

std::string NotifyDiskCapacityText(const NOTIFY_DISK& d) {
    char t[24];
    std::snprintf(t, sizeof t, "%dM", static_cast<int32_t>(d.capacity_mb));
    return t;
}

void NotifyBacklog::Add(NotifyReport&& r, uint16_t previousMask) {
    switch (r.type) {
    case kCmdReportChannels:
        if (!hasChannels) {
            hasChannels = true;
            firstChannels = std::move(r);
            return;
        }
        for (size_t place = 0; place < r.channels.size(); ++place) {
            const NOTIFY_CHANNEL& c = r.channels[place];
            // Channels past 15 all name one row. The latest record of a channel
            // and place goes last, as it came last.
            auto key = [](uint32_t channel) { return std::min<uint32_t>(channel, 16); };
            laterChannels.erase(std::remove_if(laterChannels.begin(), laterChannels.end(),
                                               [&](const ChannelRecord& k) {
                                                   return k.place == place &&
                                                          key(k.record.channel) == key(c.channel);
                                               }),
                                laterChannels.end());
            laterChannels.push_back(ChannelRecord{c, place});
        }
        return;
    case kCmdReportAlarms:
        if (r.mask == previousMask) return;  // no row
        alarms.push_back(AlarmReport{r.mask, previousMask});
        if (alarms.size() > kNotifyRowsKept) {
            const uint16_t changed = static_cast<uint16_t>(alarms.front().mask ^ alarms.front().previous);
            for (int k = 0; k < 16; ++k)
                if (changed & (1u << k)) ++droppedAlarmChanges[k];
            alarms.pop_front();
        }
        return;
    case kCmdReportRunLog:
        runLogs.push_back(std::move(r.runlog));
        if (runLogs.size() > kNotifyRowsKept) {
            runLogs.pop_front();
            ++droppedRunLogs;
        }
        return;
    case kCmdReportUsers:
        hasUsers = true;
        users = std::move(r.users);
        return;
    case kCmdReportDisk:
        hasDisk = true;
        disk = r.disk;
        return;
    default:
        return;
    }
}

}  // namespace proto
