/*
 * Feeds hand-written datagrams and made-up millisecond times into the report assembler, with no
 * socket or real clock involved, and compares the finished reports as text lines. One object
 * carries a case from its header through its follow-ups, so the order of the steps and their times
 * are part of the test. Further tests check how codes turn into text identifiers and how rows are
 * padded. The last group fills a backlog with more than it keeps and checks what survives, what is
 * merged and what is counted as dropped.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recorder/proto/commands.h"
#include "recorder/proto/notify_listener.h"

using namespace proto;

namespace {

// Addresses are numbers with the first octet in the high byte, so the low byte that the report
// lines print as "from" is 1, 2 or 3.
constexpr uint32_t kRecorder = 0x7F000001;  // 127.0.0.1
constexpr uint32_t kOther = 0x7F000002;     // refused
constexpr uint32_t kOther2 = 0x7F000003;    // heard as well

// Digits are cut into pairs by position, so the text must hold no spaces; "0005" gives the two
// bytes 00 05. A last digit without a partner is dropped, and an empty text gives no bytes.
std::vector<uint8_t> Bytes(const std::string& hex) {
    std::vector<uint8_t> d;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) d.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return d;
}

// One line per finished report: type, sender's last octet, count, records
// received, complete, then what the report carries.
std::string Line(const NotifyReport& r) {
    // The longest head, with 10-digit numbers for both counts, is under 50 characters, so snprintf
    // does not cut it.
    char head[96];
    std::snprintf(head, sizeof head, "%04x from=%u n=%u got=%u %s", r.type, r.sender & 0xFF, r.count, r.received,
                  r.complete ? "whole" : "cut");
    std::string s = head;
    // Channels and users need no check of the type, since their lists are empty in other reports.
    // The mask, the text and the disk figures have no empty form, so those are printed by type.
    for (const auto& c : r.channels) s += " ch" + std::to_string(c.channel) + ":" + std::to_string(c.state);
    for (const auto& u : r.users) s += " user:" + std::to_string(u.privilege) + "/" + std::to_string(u.user_type);
    if (r.type == 0x1079) s += " mask=" + std::to_string(r.mask);
    if (r.type == 0x107A) s += " text=" + r.runlog.text;
    if (r.type == 0x107C) s += " disk=" + std::to_string(r.disk.used_percent) + "/" + std::to_string(r.disk.capacity_mb);
    return s;
}

// One event in a case. When hex is empty the sender is not used, because running out of time
// concerns whichever report is open.
struct Step {
    uint64_t at_ms;
    uint32_t sender;
    std::string hex;  // "" : only the wait runs out at at_ms
};

// A case passes when the finished reports, in the order they were finished, give exactly these
// lines. An empty list means that nothing may be reported at all.
struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> reports;
};

// Channel number in four bytes, then signal, state and event in two each. This one is channel 0,
// signal 1, state 1, event 2, and shows as "ch0:1".
const std::string kCh0 = "00000000000100010002";
// Channel 1, signal 0, state 2, event 1, which shows as "ch1:2".
const std::string kCh1 = "00000001000000020001";
const std::string kUser = "00030a01020300010000" "0064";
const std::string kUser16122 = "0000107a0509000200000064";

// Except for the run log, which fits in one datagram, a report is a header followed by its
// payload: a mask, a disk record, or a count and then that many records. A report with records
// that ends early is still shown, marked "cut"; one that never got its mask, count or disk record
// is not shown.
TEST(NotifyAssembler, ReportsAreAssembledFromTheirDatagrams) {
    // Times matter near the limit. In the 65535 case the last record comes at 1800, so the report
    // is still open at 2799 and ends at 2800 with 2 records. The unterminated run log is 12 bytes
    // plus 52 of 0x66, which fills 64 bytes and gives 52 letters f. The long header has 4 + 61 =
    // 65 bytes, one too many, so the word after it finds no open report and is dropped.
    const Case cases[] = {
        {"channels whole", {{0, kRecorder, "00001078"}, {1, kRecorder, "0002"}, {2, kRecorder, kCh0}, {3, kRecorder, kCh1}},
         {"1078 from=1 n=2 got=2 whole ch0:1 ch1:2"}},
        {"count zero", {{0, kRecorder, "00001078"}, {1, kRecorder, "0000"}}, {"1078 from=1 n=0 got=0 whole"}},
        {"alarm mask", {{0, kRecorder, "00001079"}, {5, kRecorder, "0005"}}, {"1079 from=1 n=0 got=0 whole mask=5"}},
        {"run log alone", {{0, kRecorder, "0000107a07e80c0d0e0f10006469736b00ffff"}},
         {"107a from=1 n=0 got=0 whole text=disk"}},
        {"run log unterminated cut at the datagram's end",
         {{0, kRecorder, "0000107a07e80c0d0e0f1000" + std::string(104, '6') }},
         {"107a from=1 n=0 got=0 whole text=" + std::string(52, 'f')}},
        {"users", {{0, kRecorder, "0000107b"}, {1, kRecorder, "0001"}, {2, kRecorder, kUser}},
         {"107b from=1 n=1 got=1 whole user:3/1"}},
        {"disk", {{0, kRecorder, "0000107c"}, {1, kRecorder, "00000028000003e8"}},
         {"107c from=1 n=0 got=0 whole disk=40/1000"}},
        // The wait for a follow-up is 1 s from the last datagram taken.
        {"missing mask frees the listener", {{0, kRecorder, "00001079"}, {999, kRecorder, ""}, {1000, kRecorder, ""},
                                             {1001, kRecorder, "0005"}},
         {}},
        {"missing count", {{0, kRecorder, "00001078"}, {1000, kRecorder, ""}}, {}},
        {"missing disk", {{0, kRecorder, "0000107c"}, {1000, kRecorder, ""}}, {}},
        {"65535 announced, two sent: the two are shown after the wait",
         {{0, kRecorder, "00001078"}, {10, kRecorder, "ffff"}, {900, kRecorder, kCh0}, {1800, kRecorder, kCh1},
          {2799, kRecorder, ""}, {2800, kRecorder, ""}},
         {"1078 from=1 n=65535 got=2 cut ch0:1 ch1:2"}},
        {"another sender's follow-ups are not payload",
         {{0, kRecorder, "00001079"}, {1, kOther, "0007"}, {2, kRecorder, "0001"}},
         {"1079 from=1 n=0 got=0 whole mask=1"}},
        {"a wrong-size follow-up ends the report",
         {{0, kRecorder, "00001079"}, {1, kRecorder, "000005"}, {2, kRecorder, "0005"}}, {}},
        {"a wrong-size record ends the report with what came",
         {{0, kRecorder, "00001078"}, {1, kRecorder, "0003"}, {2, kRecorder, kCh0}, {3, kRecorder, "000000"},
          {4, kRecorder, kCh1}},
         {"1078 from=1 n=3 got=1 cut ch0:1"}},
        {"a header among the follow-ups starts the next report",
         {{0, kRecorder, "00001079"}, {1, kRecorder, "0000107c"}, {2, kRecorder, "00000028000003e8"}},
         {"107c from=1 n=0 got=0 whole disk=40/1000"}},
        {"a header among the records starts the next report",
         {{0, kRecorder, "0000107b"}, {1, kRecorder, "0002"}, {2, kRecorder, kUser}, {3, kRecorder, "00001079"},
          {4, kRecorder, "0003"}},
         {"107b from=1 n=2 got=1 cut user:3/1", "1079 from=1 n=0 got=0 whole mask=3"}},
        {"a run-log entry among the records ends them and is shown",
         {{0, kRecorder, "00001078"}, {1, kRecorder, "ffff"}, {2, kRecorder, kCh0}, {3, kRecorder, kCh1},
          {4, kRecorder, "0000107a07e80c0d0e0f10006469736b00"}},
         {"1078 from=1 n=65535 got=2 cut ch0:1 ch1:2", "107a from=1 n=0 got=0 whole text=disk"}},
        // Privilege 0 from 16.122.5.9: the first four bytes of a run-log entry,
        // with a user type (2) where its month would be.
        {"users of privilege 0 from 16.122.x.x are users",
         {{0, kRecorder, "0000107b"}, {1, kRecorder, "0003"}, {2, kRecorder, kUser16122},
          {3, kRecorder, kUser16122 + "00000000"}, {4, kRecorder, kUser}},
         {"107b from=1 n=3 got=3 whole user:0/2 user:0/2 user:3/1"}},
        {"a run-log entry among user records ends them and is shown",
         {{0, kRecorder, "0000107b"}, {1, kRecorder, "0002"}, {2, kRecorder, kUser16122},
          {3, kRecorder, "0000107a07e80c0d0e0f10006469736b00"}},
         {"107b from=1 n=2 got=1 cut user:0/2", "107a from=1 n=0 got=0 whole text=disk"}},
        // The reading thread came back after the wait with the mask waiting:
        // it was sent in time, and nothing came between.
        {"a mask read late is taken", {{0, kRecorder, "00001079"}, {1500, kRecorder, "0005"}},
         {"1079 from=1 n=0 got=0 whole mask=5"}},
        {"records read late are taken",
         {{0, kRecorder, "00001078"}, {1200, kRecorder, "0002"}, {2500, kRecorder, kCh0}, {4000, kRecorder, kCh1}},
         {"1078 from=1 n=2 got=2 whole ch0:1 ch1:2"}},
        {"another sender's header ends an overdue report",
         {{0, kRecorder, "00001079"}, {999, kOther2, "00001079"}, {1000, kOther2, "00001079"}, {1001, kOther2, "0006"}},
         {"1079 from=3 n=0 got=0 whole mask=6"}},
        {"a header without its follow-up, then a whole report",
         {{0, kRecorder, "00001079"}, {1000, kRecorder, "00001079"}, {1001, kRecorder, "0004"}},
         {"1079 from=1 n=0 got=0 whole mask=4"}},
        {"unknown types, short and long headers are dropped",
         {{0, kRecorder, "00001077"}, {1, kRecorder, "0000107d"}, {2, kRecorder, "000010"}, {3, kRecorder, ""},
          {4, kRecorder, "00001079" + std::string(122, '0')}, {5, kRecorder, "0002"}},
         {}},
        {"a refused sender is not heard", {{0, kOther, "00001079"}, {1, kOther, "0002"}}, {}},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message. The checks below do not stop the test, so the
        // remaining cases still run.
        SCOPED_TRACE(c.name);
        // A fresh assembler for each case, so nothing left open can leak into the next one. Two
        // senders are heard, which allows a case where one of them takes over from the other.
        NotifyAssembler a([](uint32_t sender) { return sender == kRecorder || sender == kOther2; });
        // Feed and Expire both append here. One datagram can finish a cut report and also complete
        // its own, as the run-log entry among records does, and then two lines come out.
        std::vector<NotifyReport> out;
        for (const Step& s : c.steps) {
            if (s.hex.empty()) {
                // Passes the time without a datagram, which is how a report ends when nothing more
                // arrives. Feeding a late datagram instead is a different path: a mask at 1500 is
                // still taken if no such step came before it.
                a.Expire(s.at_ms, &out);
            } else {
                std::vector<uint8_t> d = Bytes(s.hex);
                a.Feed(s.sender, d.data(), d.size(), s.at_ms, &out);
            }
        }
        std::vector<std::string> lines;
        for (const auto& r : out) lines.push_back(Line(r));
        // Compares the whole lists, so an extra report, a missing one or a wrong order fails as
        // well as a wrong value.
        EXPECT_EQ(lines, c.reports);
        // Without this, a case that expects no reports could not tell a dropped report from one
        // that is still waiting.
        EXPECT_FALSE(a.open()) << "every case ends with the listener free";
    }
}

// Follows one report of two announced records through its waits, with the second record never
// sent.
TEST(NotifyAssembler, WaitIsTheFollowUpTimeLeft) {
    NotifyAssembler a([](uint32_t) { return true; });
    std::vector<NotifyReport> out;
    // With no report open there is nothing to wait for, which is told by -1 and not by 0.
    EXPECT_EQ(a.WaitMs(0), -1);
    std::vector<uint8_t> h = Bytes("00001078"), n = Bytes("0002"), r = Bytes(kCh0);
    a.Feed(kRecorder, h.data(), h.size(), 100, &out);
    EXPECT_EQ(a.WaitMs(100), 1000);
    // The header came at 100, so the limit is 1100 and 400 ms are left at 700.
    EXPECT_EQ(a.WaitMs(700), 400);
    a.Feed(kRecorder, n.data(), n.size(), 700, &out);
    // The count taken at 700 starts a new full wait, to 1700; the rest of the old one is not
    // carried over.
    EXPECT_EQ(a.WaitMs(700), 1000);
    a.Feed(kRecorder, r.data(), r.size(), 1500, &out);
    // The record at 1500 moved the limit to 2500. At 2600 the answer is 0 and not -100, so an
    // overdue report stays distinct from the -1 of no report. Asking does not end the report;
    // Expire does.
    EXPECT_EQ(a.WaitMs(2600), 0);
    a.Expire(2600, &out);
    EXPECT_EQ(a.WaitMs(2600), -1);
    ASSERT_EQ(out.size(), 1u);
    // One of the two announced records came, and the report is handed over with that one.
    EXPECT_EQ(out[0].received, 1u);
}

// Guards memory against a sender that announces 65535 records and keeps sending: the number
// received goes on rising while the list stops growing.
TEST(NotifyAssembler, RecordsBeyondTheKeptNumberAreCountedNotKept) {
    NotifyAssembler a([](uint32_t) { return true; });
    std::vector<NotifyReport> out;
    std::vector<uint8_t> h = Bytes("00001078"), n = Bytes("ffff"), r = Bytes(kCh1);
    a.Feed(kRecorder, h.data(), h.size(), 0, &out);
    a.Feed(kRecorder, n.data(), n.size(), 0, &out);
    // The 300 records must exceed kNotifyRecordsKept for this to test the limit; if that constant
    // is raised to 300 or more, raise this too. The last record comes at 299, so Expire at 2000 is
    // well past its wait.
    for (int i = 0; i < 300; ++i) a.Feed(kRecorder, r.data(), r.size(), uint64_t(i), &out);
    a.Expire(2000, &out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].received, 300u);
    EXPECT_EQ(out[0].channels.size(), kNotifyRecordsKept);
}

// The two groups of lookups differ for an unknown code: state, event and signal give an empty
// text, privilege and user type give a null pointer. Callers have to handle the one that applies.
TEST(NotifyTexts, CodesOutsideTheirTablesGiveNoText) {
    // An event has its own text in state 1 alone: event 3 gives S15 there but S20 in state 0. In
    // the other states tested the event is not looked at, so even 0xFFFF gives S20, while event 5
    // in state 1 gives an empty text.
    struct ChannelCase {
        uint16_t state, event, signal;
        const char *state_text, *event_text, *signal_text;
    } channels[] = {
        {0, 3, 0, "IDS_UDP_S8", "IDS_UDP_S20", "IDS_UDP_S16"},
        {1, 0, 1, "IDS_UDP_S9", "IDS_UDP_S12", "IDS_UDP_S17"},
        {1, 3, 1, "IDS_UDP_S9", "IDS_UDP_S15", "IDS_UDP_S17"},
        {1, 4, 1, "IDS_UDP_S9", "IDS_UDP_S20", "IDS_UDP_S17"},
        {1, 5, 2, "IDS_UDP_S9", "", ""},
        {2, 1, 0, "IDS_UDP_S10", "IDS_UDP_S20", "IDS_UDP_S16"},
        {3, 0, 0, "IDS_UDP_S11", "IDS_UDP_S20", "IDS_UDP_S16"},
        {7, 1, 0xFFFF, "", "IDS_UDP_S20", ""},
        {0xFFFF, 0xFFFF, 0, "", "IDS_UDP_S20", "IDS_UDP_S16"},
    };
    for (const auto& c : channels) {
        SCOPED_TRACE(c.state);
        EXPECT_STREQ(NotifyStateTextId(c.state), c.state_text);
        EXPECT_STREQ(NotifyEventTextId(c.state, c.event), c.event_text);
        EXPECT_STREQ(NotifySignalTextId(c.signal), c.signal_text);
    }
    const char* const privileges[] = {"IDS_UDP_S4", "IDS_UDP_S5", "IDS_UDP_S6", "IDS_UDP_S7", nullptr, nullptr};
    const uint16_t privilege_codes[] = {0, 1, 2, 3, 4, 0xFFFF};
    // EXPECT_STREQ takes two null pointers as equal and a null pointer as different from "", so
    // this pins down which of the two comes back. Codes and texts pair up by index, and the 6 must
    // follow the length of both arrays.
    for (size_t i = 0; i < 6; ++i) EXPECT_STREQ(NotifyPrivilegeTextId(privilege_codes[i]), privileges[i]);
    const char* const types[] = {"IDS_UDP_S1", "IDS_UDP_S2", "IDS_UDP_S3", "IDS_UDP_S30", "IDS_UDP_S31", "IDS_UDP_S32",
                                 nullptr, nullptr};
    // Code 6 is the first past the table, and 0x8000 has the top bit set, which must not turn into
    // a negative index.
    const uint16_t type_codes[] = {0, 1, 2, 3, 4, 5, 6, 0x8000};
    for (size_t i = 0; i < 8; ++i) EXPECT_STREQ(NotifyUserTypeTextId(type_codes[i]), types[i]);
}

TEST(NotifyTexts, RowsAndLabels) {
    NOTIFY_RUNLOG log;
    log.year = 2024;
    log.month = 3;
    log.day = 4;
    log.hour = 5;
    log.minute = 6;
    log.second = 7;
    log.text = "disk error";
    // Month, day and time are padded with zeros to two digits, while the text follows unchanged.
    EXPECT_EQ(NotifyRunLogRow(12, log), "12: 2024-03-04 05:06:07 disk error");
    NOTIFY_USER u;
    u.address[0] = 10;
    u.address[1] = 1;
    u.address[2] = 22;
    u.address[3] = 255;
    // Octets are padded with spaces to three places, so addresses line up in a column: 1 becomes "
    // 1" and 255 stays as it is.
    EXPECT_EQ(NotifyUserAddress(u), " 10.  1. 22.255");
    NOTIFY_DISK d;
    d.used_percent = 7;
    d.capacity_mb = 250000;
    // The width of two is a minimum: 7 gets one space, while 100 further down takes three places
    // and is not cut.
    EXPECT_EQ(NotifyDiskUsedText(d), " 7%");
    EXPECT_EQ(NotifyDiskCapacityText(d), "250000M");
    d.used_percent = 100;
    EXPECT_EQ(NotifyDiskUsedText(d), "100%");
}

// A backlog of reports as a reader that fell behind finds it.
NotifyReport RunLog(const std::string& text) {
    NotifyReport r;
    r.type = kCmdReportRunLog;
    r.runlog.text = text;
    return r;
}

// Each pair is a channel and its state; signal and event keep their defaults. The position in the
// list matters too, as the backlog treats it as the record's place.
NotifyReport Channels(const std::vector<std::pair<uint32_t, uint16_t>>& channelStates) {
    NotifyReport r;
    r.type = kCmdReportChannels;
    for (const auto& cs : channelStates) {
        NOTIFY_CHANNEL c;
        c.channel = cs.first;
        c.state = cs.second;
        r.channels.push_back(c);
    }
    return r;
}

// 1200 rows go in and 1000 are kept, so rows 1 to 200 are counted as dropped and the first kept
// row is 201.
TEST(NotifyBacklog, KeepsTheNewestRunLogRowsAndCountsTheRestInOrder) {
    NotifyBacklog b;
    // The second argument is the alarm mask before the report; the alarm test below is the one
    // that varies it.
    for (int i = 1; i <= 1200; ++i) b.Add(RunLog("row " + std::to_string(i)), 0);
    ASSERT_EQ(b.runLogs.size(), kNotifyRowsKept);
    EXPECT_EQ(b.droppedRunLogs, 200u);
    // ASSERT stops at the first wrong row; with EXPECT a shift by one would print a thousand
    // failures.
    for (size_t i = 0; i < b.runLogs.size(); ++i) ASSERT_EQ(b.runLogs[i].text, "row " + std::to_string(201 + i));
}

TEST(NotifyBacklog, KeepsTheNewestAlarmChangesAndCountsTheDroppedOnesPerInput) {
    NotifyBacklog b;
    uint16_t mask = 0;
    // Add gets the mask as it was before this report, so the variable may be updated only after
    // the call. Updated earlier, the two masks would be equal and the report would count as no
    // change.
    auto report = [&](uint16_t now) {
        NotifyReport r;
        r.type = kCmdReportAlarms;
        r.mask = now;
        b.Add(std::move(r), mask);
        mask = now;
    };
    report(0x0005);  // inputs 1 and 3 on: dropped later
    report(0x0005);  // no change: no row, not kept
    report(0x0004);  // input 1 off: dropped later
    // Starts with 0x0006 because the mask is 0x0004 at this point, so each of the 1000 reports is
    // a change. With the two changes above that makes 1002, and the two oldest are dropped.
    for (int i = 0; i < 1000; ++i) report(i % 2 ? 0x0004 : 0x0006);
    ASSERT_EQ(b.alarms.size(), kNotifyRowsKept);
    // The index is the input number less one. Input 1 went on and then off in the dropped rows,
    // which makes 2; input 3 went on once; input 2 changes only in rows that are kept.
    EXPECT_EQ(b.droppedAlarmChanges[0], 2u);
    EXPECT_EQ(b.droppedAlarmChanges[1], 0u);
    EXPECT_EQ(b.droppedAlarmChanges[2], 1u);
    // The oldest kept row still carries the mask before it, 0x0004, so its change can be worked
    // out although the row before it is gone.
    EXPECT_EQ(b.alarms.front().previous, 0x0004);
    EXPECT_EQ(b.alarms.front().mask, 0x0006);
    EXPECT_EQ(b.alarms.back().previous, 0x0006);
    EXPECT_EQ(b.alarms.back().mask, 0x0004);
}

// Applying the kept channel records after the first report leaves every row
// as applying every report in turn would: the latest record of each channel
// and place, in the order they last came.
TEST(NotifyBacklog, ChannelReportsAfterTheFirstKeepTheLatestRecordOfEachChannelAndPlace) {
    // The first report is held whole and apart; merging starts with the second, so the later {0,
    // 2} does not alter the first report's channel 0.
    NotifyBacklog b;
    b.Add(Channels({{0, 1}, {1, 1}, {2, 1}}), 0);
    b.Add(Channels({{0, 2}, {1, 2}}), 0);
    b.Add(Channels({{1, 3}}), 0);
    b.Add(Channels({{0, 4}, {17, 4}}), 0);
    b.Add(Channels({{9, 5}, {16, 5}}), 0);  // 16 and 17 name one row: the later wins
    ASSERT_TRUE(b.hasChannels);
    ASSERT_EQ(b.firstChannels.channels.size(), 3u);
    EXPECT_EQ(b.firstChannels.channels[2].state, 1);
    std::vector<std::string> kept;
    for (const auto& k : b.laterChannels)
        kept.push_back("ch" + std::to_string(k.record.channel) + "@" + std::to_string(k.place) + ":" +
                       std::to_string(k.record.state));
    // A replaced record moves to the end: channel 0 at place 0 first came before the others, yet
    // its state 4 stands third. Channel 1 appears twice because it came at place 1 and then at
    // place 0, and the place is part of the key. Channel 16 has pushed out 17, which came at the
    // same place.
    EXPECT_EQ(kept, (std::vector<std::string>{"ch1@1:2", "ch1@0:3", "ch0@0:4", "ch9@0:5", "ch16@1:5"}));
}

TEST(NotifyBacklog, TheLatestUsersAndDiskReportsReplaceEarlierOnes) {
    NotifyBacklog b;
    for (uint16_t privilege : {1, 2}) {
        NotifyReport r;
        r.type = kCmdReportUsers;
        // The privilege doubles as the list length, so the reports hold 1 and 2 users. A final
        // size of 2 proves replacement, as appending would give 3.
        r.users.resize(privilege);
        r.users.back().privilege = privilege;
        b.Add(std::move(r), 0);
    }
    for (uint32_t used : {10, 20}) {
        NotifyReport r;
        r.type = kCmdReportDisk;
        r.disk.used_percent = used;
        b.Add(std::move(r), 0);
    }
    ASSERT_TRUE(b.hasUsers);
    ASSERT_EQ(b.users.size(), 2u);
    EXPECT_EQ(b.users[1].privilege, 2);
    ASSERT_TRUE(b.hasDisk);
    EXPECT_EQ(b.disk.used_percent, 20u);
    // Users and disk reports must leave the other parts of the backlog untouched.
    EXPECT_TRUE(b.runLogs.empty());
    EXPECT_TRUE(b.alarms.empty());
    EXPECT_FALSE(b.hasChannels);
}

}  // namespace
