// The client's status listener without its socket: assembles DVRNOTIFY
// reports from a header datagram and its follow-ups, each follow-up awaited
// at most kNotifyFollowUpMs. The caller feeds every received datagram with
// its sender and the time, and calls Expire when its wait runs out with
// nothing received: a follow-up read late, with nothing between, is taken.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "recorder/proto/notify.h"

namespace proto {

constexpr int kNotifyFollowUpMs = 1000;
// Records kept of one report; a longer report is received and the rest
// dropped, so that a count of 65535 costs no memory.
constexpr size_t kNotifyRecordsKept = 256;

struct NotifyReport {
    uint16_t type = 0;        // 0x1078..0x107C
    uint32_t sender = 0;      // IPv4, host order
    uint16_t count = 0;       // announced records (0x1078, 0x107B)
    uint32_t received = 0;    // records that came, kept or not
    bool complete = false;    // every announced record came
    std::vector<NOTIFY_CHANNEL> channels;  // in arrival order: record i is channels[i]
    uint16_t mask = 0;                     // 0x1079
    NOTIFY_RUNLOG runlog;                  // 0x107A
    std::vector<NOTIFY_USER> users;        // 0x107B
    NOTIFY_DISK disk;                      // 0x107C
};

// The newest rows a reader of the reports keeps of the alarm and run-log reports.
constexpr size_t kNotifyRowsKept = 1000;

// The reports a slower reader has not taken yet, in a form that stays small
// however many come: a later users or disk report replaces an earlier one,
// channel records are kept as the latest of each channel and place, and only
// the newest kNotifyRowsKept alarm and run-log reports are kept (the others
// are counted, as their rows are numbered).
struct NotifyBacklog {
    // The oldest channel report as it came: it may build the channel list.
    bool hasChannels = false;
    NotifyReport firstChannels;
    // The later channel reports' records, by the time they last came; `place`
    // is the record's place in its report. Channels past 15 count as one.
    struct ChannelRecord {
        NOTIFY_CHANNEL record;
        size_t place;
    };
    std::vector<ChannelRecord> laterChannels;
    // Alarm reports that changed the mask, with the mask before each.
    struct AlarmReport {
        uint16_t mask, previous;
    };
    std::deque<AlarmReport> alarms;
    // Of the alarm reports dropped: how many changed each input (bit k - 1 for input k).
    uint32_t droppedAlarmChanges[16] = {};
    std::deque<NOTIFY_RUNLOG> runLogs;
    uint32_t droppedRunLogs = 0;
    bool hasUsers = false;
    std::vector<NOTIFY_USER> users;
    bool hasDisk = false;
    NOTIFY_DISK disk;

    // previousMask: the alarm inputs before this report.
    void Add(NotifyReport&& r, uint16_t previousMask);
};

class NotifyAssembler {
public:
    // Decides whether a header datagram from this sender is heard.
    using Accept = std::function<bool(uint32_t sender)>;
    explicit NotifyAssembler(Accept accept) : accept_(std::move(accept)) {}

    // One received datagram; finished reports are appended to `out` in the
    // order they ended. Follow-ups from another sender are not payload.
    void Feed(uint32_t sender, const uint8_t* data, size_t n, uint64_t now_ms, std::vector<NotifyReport>* out);
    // Ends a report whose follow-up is overdue at now_ms.
    void Expire(uint64_t now_ms, std::vector<NotifyReport>* out);
    // Milliseconds the caller may wait for the next datagram before calling
    // Expire; -1 while no report is open.
    int WaitMs(uint64_t now_ms) const;
    bool open() const { return stage_ != Stage::kIdle; }

private:
    enum class Stage { kIdle, kCount, kWord, kRecords, kDisk };
    void Header(uint32_t sender, const uint8_t* data, size_t n, uint64_t now_ms, std::vector<NotifyReport>* out);
    void Finish(std::vector<NotifyReport>* out);

    Accept accept_;
    Stage stage_ = Stage::kIdle;
    NotifyReport report_;
    uint64_t deadline_ = 0;
};

// Texts of the report's codes as string-library ids; "" for a code outside
// its table, nullptr never.
const char* NotifySignalTextId(uint16_t signal);
const char* NotifyStateTextId(uint16_t state);
// The event shown: its table's text when the state is 1, else "IDS_UDP_S20".
const char* NotifyEventTextId(uint16_t state, uint16_t event);
// nullptr: the user is not listed.
const char* NotifyPrivilegeTextId(uint16_t privilege);
const char* NotifyUserTypeTextId(uint16_t type);

// "%d: %d-%02d-%02d %02d:%02d:%02d %s" of the run-log row numbered `row`.
std::string NotifyRunLogRow(int row, const NOTIFY_RUNLOG& r);
// "%3d.%3d.%3d.%3d" of a user's address.
std::string NotifyUserAddress(const NOTIFY_USER& u);
// "%2d%%" and "%dM" of a disk report.
std::string NotifyDiskUsedText(const NOTIFY_DISK& d);
std::string NotifyDiskCapacityText(const NOTIFY_DISK& d);

}  // namespace proto
