/*
 * Converts between a status or alarm datagram and an ALARM_REPORT, and prepares the decoded fields
 * for display. The type word at offset 0 picks one of five layouts, and only the matching member
 * is filled or sent. DecodeAlarmReport and EncodeAlarmReport spell out the same offsets
 * separately, so a layout change has to be made in both. The remaining functions work on values
 * already decoded: codes become text ids, input masks become a list of changes, and times become
 * text.
 */
#include "recorder/proto/alarm_report.h"

#include <cstdio>

#include "base/bytes.h"
#include "base/longtime.h"
#include "recorder/proto/commands.h"

namespace proto {
namespace {

// An unknown code gives an empty string rather than null, so the result can be used as text
// without a check.
const char* TextId(const char* const* table, size_t size, uint16_t code) {
    return code < size ? table[code] : "";
}

std::string DateTimeText(int year, int month, int day, int hour, int minute, int second) {
    // Six ints need at most 11 characters each; with five separators and the zero byte that is 72,
    // so 96 bytes never cut the text.
    char text[96];
    std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    return text;
}

}  // namespace

AlarmDecode DecodeAlarmReport(const uint8_t* in, size_t n, ALARM_REPORT* r) {
    // Here the report is left untouched; from the type word on, r->type is written even when the
    // result is kUnknown or kShort, so callers must go by the returned value.
    if (in == nullptr || n == 0 || n > kAlarmReportMax) return AlarmDecode::kNone;
    if (n < 2) return AlarmDecode::kUnknown;
    r->type = base::GetU16BE(in);
    switch (r->type) {
    case kCmdReportChannels:
        // Each size is a minimum: a longer datagram of up to 64 bytes is still accepted and its
        // extra bytes are ignored.
        if (n < kAlarmChannelSize) return AlarmDecode::kShort;
        r->channel.channel = base::GetU32BE(in + 2);
        r->channel.signal = base::GetU16BE(in + 6);
        r->channel.state = base::GetU16BE(in + 8);
        r->channel.event = base::GetU16BE(in + 10);
        return AlarmDecode::kReport;
    case kCmdReportAlarms:
        if (n < kAlarmInputsSize) return AlarmDecode::kShort;
        r->inputs.count = in[2];
        r->inputs.mask = base::GetU16BE(in + 3);
        return AlarmDecode::kReport;
    case kCmdReportRunLog: {
        // Exactly 10 bytes is a valid entry with an empty, unterminated text.
        if (n < kAlarmRunLogTextOffset) return AlarmDecode::kShort;
        ALARM_RUNLOG& l = r->runlog;
        l.year = base::GetU16BE(in + 2);
        l.month = in[4];
        l.day = in[5];
        l.hour = in[6];
        l.minute = in[7];
        l.second = in[8];
        l.spare = in[9];
        // The loop below appends, so a report object used again would otherwise keep the text and
        // flag of its previous entry.
        l.text.clear();
        l.terminated = false;
        // The text ends at a zero byte or at the received length. With n = 13 and the bytes 'a',
        // 'b', 0 from offset 10, the text is "ab" and terminated; with n = 12 it is "ab" and not
        // terminated.
        for (size_t i = kAlarmRunLogTextOffset; i < n; ++i) {
            if (in[i] == 0) {
                l.terminated = true;
                break;
            }
            l.text += char(in[i]);
        }
        return AlarmDecode::kReport;
    }
    case kCmdReportUsers:
        if (n < kAlarmUserSize) return AlarmDecode::kShort;
        r->user.counter = base::GetU16BE(in + 2);
        r->user.id = base::GetU16BE(in + 4);
        r->user.privilege = base::GetU16BE(in + 6);
        for (int i = 0; i < 4; ++i) r->user.address[i] = in[8 + i];
        r->user.client = base::GetU16BE(in + 12);
        r->user.login_time = base::GetU32BE(in + 14);
        return AlarmDecode::kReport;
    case kCmdReportDisk:
        if (n < kAlarmDiskSize) return AlarmDecode::kShort;
        r->disk.used_percent = base::GetU32BE(in + 2);
        r->disk.capacity_mb = base::GetU32BE(in + 6);
        return AlarmDecode::kReport;
    default:
        return AlarmDecode::kUnknown;
    }
}

// The type word is written before the type is checked, so an unknown type changes two bytes of out
// although the size returned is 0.
size_t EncodeAlarmReport(const ALARM_REPORT& r, uint8_t out[kAlarmReportMax]) {
    base::PutU16BE(out, r.type);
    switch (r.type) {
    case kCmdReportChannels:
        base::PutU32BE(out + 2, r.channel.channel);
        base::PutU16BE(out + 6, r.channel.signal);
        base::PutU16BE(out + 8, r.channel.state);
        base::PutU16BE(out + 10, r.channel.event);
        return kAlarmChannelSize;
    case kCmdReportAlarms:
        out[2] = r.inputs.count;
        base::PutU16BE(out + 3, r.inputs.mask);
        return kAlarmInputsSize;
    case kCmdReportRunLog: {
        const ALARM_RUNLOG& l = r.runlog;
        base::PutU16BE(out + 2, l.year);
        out[4] = l.month;
        out[5] = l.day;
        out[6] = l.hour;
        out[7] = l.minute;
        out[8] = l.second;
        out[9] = l.spare;
        size_t n = kAlarmRunLogTextOffset;
        // At most 54 characters fit between offset 10 and the 64-byte limit. A text that long
        // leaves no room for the zero byte, so it decodes as unterminated.
        for (size_t i = 0; i < l.text.size() && n < kAlarmReportMax; ++i) out[n++] = uint8_t(l.text[i]);
        if (l.terminated && n < kAlarmReportMax) out[n++] = 0;
        return n;
    }
    case kCmdReportUsers:
        base::PutU16BE(out + 2, r.user.counter);
        base::PutU16BE(out + 4, r.user.id);
        base::PutU16BE(out + 6, r.user.privilege);
        for (int i = 0; i < 4; ++i) out[8 + i] = r.user.address[i];
        base::PutU16BE(out + 12, r.user.client);
        base::PutU32BE(out + 14, r.user.login_time);
        return kAlarmUserSize;
    case kCmdReportDisk:
        base::PutU32BE(out + 2, r.disk.used_percent);
        base::PutU32BE(out + 6, r.disk.capacity_mb);
        return kAlarmDiskSize;
    default:
        return 0;
    }
}

// Codes count from 0 while the ids count from 1: code 0 gives ID_UDP_BLIND1, and code 2 is past
// this table. The size comes from the array, so a new entry extends the accepted range by itself.
const char* AlarmSignalTextId(uint16_t code) {
    static const char* const k[] = {"ID_UDP_BLIND1", "ID_UDP_BLIND2"};
    return TextId(k, sizeof k / sizeof *k, code);
}

const char* AlarmStateTextId(uint16_t code) {
    static const char* const k[] = {"ID_UDP_STATE1", "ID_UDP_STATE2", "ID_UDP_STATE3", "ID_UDP_STATE4"};
    return TextId(k, sizeof k / sizeof *k, code);
}

const char* AlarmEventTextId(uint16_t code) {
    static const char* const k[] = {"ID_UDP_EVENT1", "ID_UDP_EVENT2", "ID_UDP_EVENT3", "ID_UDP_EVENT4"};
    return TextId(k, sizeof k / sizeof *k, code);
}

const char* AlarmPrivilegeTextId(uint16_t code) {
    static const char* const k[] = {"ID_UDP_PRIVILEGE1", "ID_UDP_PRIVILEGE2", "ID_UDP_PRIVILEGE3",
                                    "ID_UDP_PRIVILEGE4"};
    return TextId(k, sizeof k / sizeof *k, code);
}

const char* AlarmClientTextId(uint16_t code) {
    static const char* const k[] = {"ID_UDP_TYPE1", "ID_UDP_TYPE2", "ID_UDP_TYPE3", "ID_UDP_TYPE4",
                                    "ID_UDP_TYPE5"};
    return TextId(k, sizeof k / sizeof *k, code);
}

std::vector<AlarmInputChange> ChangedAlarmInputs(const ALARM_INPUTS& now, uint16_t previous_mask) {
    std::vector<AlarmInputChange> out;
    // XOR leaves a 1 where the masks differ: 0x0005 now against 0x0001 before gives 0x0004, which
    // reports input 3 as active.
    const uint16_t changed = uint16_t(now.mask ^ previous_mask);
    // A count above 16 is cut to 16 so that the shift below stays inside the mask; changed bits
    // above the count are not reported.
    const int last = now.count < kAlarmInputsMax ? now.count : kAlarmInputsMax;
    for (int k = 1; k <= last; ++k) {
        const uint16_t bit = uint16_t(1u << (k - 1));
        if (changed & bit) out.push_back(AlarmInputChange{k, (now.mask & bit) != 0});
    }
    return out;
}

AlarmInputName ParseAlarmInputName(const std::string& configured) {
    AlarmInputName n;
    // The whole text is compared, before a marker is removed.
    if (configured == "UnConfig") return n;
    std::string name = configured;
    // Only the last character is examined, and one marker at most is removed: "Door*-" gives the
    // name "Door*", ignored but not silent.
    if (!name.empty() && name.back() == '-') {
        n.ignored = true;
        name.pop_back();
    } else if (!name.empty() && name.back() == '*') {
        n.silent = true;
        name.pop_back();
    }
    n.name = name;
    return n;
}

std::string SecondsSince2000Text(uint32_t seconds) {
    base::LOCAL_DATE d;
    base::LOCAL_TIME t;
    base::LongToTime(seconds, &d, &t);
    return DateTimeText(d.year, d.month, d.day, t.hour, t.minute, t.second);
}

// Fields are not range-checked, so a month of 13 is printed as 13.
std::string RunLogTimeText(const ALARM_RUNLOG& r) {
    return DateTimeText(r.year, r.month, r.day, r.hour, r.minute, r.second);
}

}  // namespace proto
