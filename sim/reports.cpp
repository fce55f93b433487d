/*
 * Turns a line of words into a status report and sends it over UDP. The first word picks the kind,
 * known key=value words become fields, and the remaining words become text. SendReport checks the
 * fields, copies receivers and user records out of the session table under mutex_, and then builds
 * a list of datagrams with the lock released. Sending starts only once the list is complete and a
 * receiver is known, so a refused report sends nothing. The helpers in the unnamed namespace
 * return false on bad input, and the error text is written by ParseReportShape or SendReport.
 */
#include "sim/server.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <map>
#include <sstream>
#include <thread>

#include "recorder/proto/commands.h"
#include "recorder/proto/notify.h"

#include "sim/server_internal.h"

namespace sim {

using namespace detail;

namespace {

// Report values go out exactly as given, out-of-table values included; a
// value wider than its field is refused.
bool ReportNumber(const std::string& s, unsigned long long max, unsigned long long* v) {
    // Both cases would get through strtoull: empty text gives 0 with end at the terminator, and a
    // minus sign is negated in unsigned arithmetic, so "-18446744073709551615" would read as 1.
    if (s.empty() || s[0] == '-') return false;
    char* end = nullptr;
    // strtoull signals overflow through errno and leaves it alone on success, so an older error
    // has to be cleared first.
    errno = 0;
    // Base 0 lets the prefix choose the base: "0x10" is 16, "010" is octal 8 and "10" is ten.
    unsigned long long x = std::strtoull(s.c_str(), &end, 0);
    // The whole text must be used up: "12ab" stops at the 'a' and is refused. *v is written only
    // on success.
    if (errno != 0 || !end || *end != '\0' || x > max) return false;
    *v = x;
    return true;
}

// Splits at commas and reads each item as 16 bits: "1,0x20" gives 1 and 32. An empty item, as in
// "1,,2", fails in ReportNumber; on failure *out may hold the items read so far.
bool ReportList(const std::string& s, std::vector<uint16_t>* out) {
    out->clear();
    std::istringstream in(s);
    std::string item;
    while (std::getline(in, item, ',')) {
        unsigned long long v = 0;
        if (!ReportNumber(item, 0xFFFF, &v)) return false;
        out->push_back(uint16_t(v));
    }
    // An empty value yields no items and is refused. The upper limit keeps the length within the
    // 16-bit count word that SendReport writes.
    return !out->empty() && out->size() <= 0xFFFF;
}

bool ReportHexBytes(const std::string& s, std::vector<uint8_t>* out) {
    // Two digits make a byte, so the limit is 1500 bytes for a datagram.
    if (s.size() % 2 != 0 || s.size() > 2 * 1500) return false;
    out->clear();
    for (size_t i = 0; i < s.size(); i += 2) {
        // The "0x" put before each pair makes ReportNumber read it as hex; a bare "10" would be
        // ten and "08" a bad octal number.
        unsigned long long v = 0;
        if (!std::isxdigit(static_cast<unsigned char>(s[i])) ||
            !std::isxdigit(static_cast<unsigned char>(s[i + 1])) || !ReportNumber("0x" + s.substr(i, 2), 0xFF, &v))
            return false;
        out->push_back(uint8_t(v));
    }
    return true;
}

// PRIV:TYPE:A.B.C.D:TIME
bool ParseUserRecord(const std::string& s, proto::NOTIFY_USER* u) {
    std::vector<std::string> parts;
    std::istringstream in(s);
    std::string part;
    while (std::getline(in, part, ':')) parts.push_back(part);
    if (parts.size() != 4) return false;
    unsigned long long priv = 0, type = 0, time = 0;
    uint32_t ip = 0;
    // Everything is parsed into locals first, so *u stays untouched when a part is bad.
    if (!ReportNumber(parts[0], 0xFFFF, &priv) || !ReportNumber(parts[1], 0xFFFF, &type) ||
        !simnet::ParseIpv4(parts[2], &ip) || !ReportNumber(parts[3], 0xFFFFFFFFull, &time))
        return false;
    u->privilege = uint16_t(priv);
    u->user_type = uint16_t(type);
    for (int i = 0; i < 4; ++i) u->address[i] = uint8_t(ip >> (24 - 8 * i));
    u->login_time = uint32_t(time);
    return true;
}

// The fields that need checking before a report is built: values per channel for "channels", and
// for any kind the sending address and the pause between datagrams.
struct ReportShape {
    std::vector<uint16_t> states, events, signals;
    uint32_t from = 0;  // 0: the recorder's own datagram socket
    long gap_ms = 0;
};

bool ParseReportShape(std::map<std::string, std::string>& f, ReportShape* shape, std::string* error) {
    const std::pair<const char*, std::vector<uint16_t>*> lists[] = {
        {"states", &shape->states}, {"events", &shape->events}, {"signals", &shape->signals}};
    for (const auto& l : lists) {
        // count() is asked first because f[...] would insert a missing key, and a list that was
        // not given must stay empty rather than be refused.
        if (f.count(l.first) && !ReportList(f[l.first], l.second)) {
            *error = std::string("bad ") + l.first + "= (comma-separated 16-bit values)";
            return false;
        }
    }
    if (f.count("from")) {
        if (!simnet::ParseIpv4(f["from"], &shape->from) || (shape->from >> 24) != 127) {
            *error = "bad from= (an address on 127/8)";
            return false;
        }
    }
    if (f.count("gap")) {
        unsigned long long v = 0;
        if (!ReportNumber(f["gap"], 10000, &v)) {
            *error = "bad gap= (0..10000 ms)";
            return false;
        }
        shape->gap_ms = long(v);
    }
    return true;
}

}  // namespace

bool Server::SendReport(const std::string& args, std::string* error) {
    std::istringstream in(args);
    std::string kind;
    in >> kind;
    // Known key=value words are fields; the other words make the log text.
    static const char* const kKeys[] = {"to",     "count",   "signal",  "state", "event", "mask", "used",
                                        "capacity", "states", "events", "signals", "from",  "gap"};
    std::map<std::string, std::string> f;
    std::vector<std::string> user_records;  // user= is repeatable
    std::string text;
    std::string w;
    // Splitting at whitespace means a run of blanks in log text goes out as one blank. For a
    // repeated field the last value wins.
    while (in >> w) {
        size_t e = w.find('=');
        bool field = false;
        for (const char* k : kKeys)
            if (e != std::string::npos && w.compare(0, e, k) == 0 && std::strlen(k) == e) field = true;
        if (field) {
            f[w.substr(0, e)] = w.substr(e + 1);
        } else if (w.rfind("user=", 0) == 0 && kind == "users") {
            // Cuts off the five characters of "user="; the record itself is parsed later. For
            // other kinds such a word is ordinary text.
            user_records.push_back(w.substr(5));
        } else {
            text += (text.empty() ? "" : " ") + w;
        }
    }
    ReportShape shape;
    if (!ParseReportShape(f, &shape, error)) return false;
    std::vector<simnet::Endpoint> targets;
    std::vector<proto::NOTIFY_USER> users;
    {
        // Holds the lock just long enough to copy what is needed. The pauses and sends further
        // down must not keep other threads from the sessions.
        std::lock_guard<std::mutex> lock(mutex_);
        if (f.count("to")) {
            simnet::Endpoint e;
            if (!simnet::ParseEndpoint(f["to"], &e)) {
                *error = "bad to=";
                return false;
            }
            targets.push_back(e);
        } else {
            // A session contributes its peer's IP address only; the port is the configured report
            // port, not the one its connection came from.
            for (auto& kv : sessions_)
                if (kv.second->reports_on) targets.push_back(simnet::Endpoint{kv.second->peer.ip, options_.report_port});
        }
        for (auto& kv : sessions_) {
            // Records given with user= replace the logged-in sessions entirely; the two are not
            // mixed.
            if (!user_records.empty()) break;
            const Session& s = *kv.second;
            proto::NOTIFY_USER u;
            // Levels count from 1 and privileges from 0: level 3 is sent as 2, and level 0 stays 0
            // instead of going negative.
            u.privilege = uint16_t(s.level > 0 ? s.level - 1 : 0);
            for (int i = 0; i < 4; ++i) u.address[i] = uint8_t(s.peer.ip >> (24 - 8 * i));
            u.user_type = s.type;
            u.login_time = s.login_time;
            users.push_back(u);
        }
    }
    std::vector<std::vector<uint8_t>> datagrams;
    // Header, count word and records each travel as a datagram of their own, in the order they are
    // pushed here.
    auto header = [&](uint16_t type) {
        std::vector<uint8_t> d(proto::kNotifyHeaderSize);
        proto::EncodeNotifyHeader(type, d.data());
        datagrams.push_back(d);
    };
    auto word = [&](uint16_t v) {
        std::vector<uint8_t> d(proto::kNotifyCountSize);
        proto::EncodeNotifyWord(v, d.data());
        datagrams.push_back(d);
    };
    if (kind == "channels") {
        header(proto::kCmdReportChannels);
        // count= is the count word; records follow for every channel a list
        // names, or for count channels without lists.
        const bool counted = f.count("count") != 0;
        // f["count"] inserts the key when it is missing, which is why counted is taken beforehand.
        int count = int(ParseNumber(f["count"], options_.channels));
        // The longest list decides. With states=1,0,1 and no count=, the count word is 3 and three
        // records follow; with count=8 added the word says 8 and still three records follow.
        int records = std::max<int>({int(shape.states.size()), int(shape.events.size()),
                                     int(shape.signals.size())});
        if (records == 0) records = count;
        if (!counted) count = records;
        word(uint16_t(count));
        for (int c = 0; c < records; ++c) {
            // A list entry comes first, then the single value, then the fallback. With
            // states=1,2,3 events=7 event=5, channel 0 gets event 7 and channels 1 and 2 get event
            // 5.
            auto pick = [&](const std::vector<uint16_t>& list, const char* single, long fallback) {
                return c < int(list.size()) ? list[size_t(c)] : uint16_t(ParseNumber(f[single], fallback));
            };
            proto::NOTIFY_CHANNEL r;
            r.channel = uint32_t(c);
            r.signal = pick(shape.signals, "signal", 1);
            r.state = pick(shape.states, "state", 0);
            r.event = pick(shape.events, "event", 0);
            std::vector<uint8_t> d(proto::kNotifyChannelSize);
            proto::EncodeNotifyChannel(r, d.data());
            datagrams.push_back(d);
        }
    } else if (kind == "alarms") {
        header(proto::kCmdReportAlarms);
        word(uint16_t(ParseNumber(f["mask"], 0)));
    } else if (kind == "log") {
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        proto::NOTIFY_RUNLOG r;
        r.year = uint16_t(tm.tm_year + 1900);
        r.month = uint8_t(tm.tm_mon + 1);
        r.day = uint8_t(tm.tm_mday);
        r.hour = uint8_t(tm.tm_hour);
        r.minute = uint8_t(tm.tm_min);
        r.second = uint8_t(tm.tm_sec);
        // count=N: N reports in a row, "TEXT 1" to "TEXT N".
        const long reports = f.count("count") ? ParseNumber(f["count"], -1) : 0;
        if (reports < 0 || reports > 100000 || (f.count("count") && reports == 0)) {
            *error = "bad count= (1..100000 log reports)";
            return false;
        }
        // Zero still gives one pass. With the text "disk full" and count=2 the datagrams carry
        // "disk full 1" and "disk full 2".
        for (long i = 0; i < std::max(reports, 1L); ++i) {
            r.text = reports > 0 ? text + (text.empty() ? "" : " ") + std::to_string(i + 1) : text;
            // The buffer starts at the largest size and is cut to the length the encoder returns,
            // as the text length varies. A log report is one datagram, without a separate header
            // or count.
            std::vector<uint8_t> d(proto::kNotifyDatagramMax);
            d.resize(proto::EncodeNotifyRunLog(r, d.data()));
            datagrams.push_back(d);
        }
    } else if (kind == "users") {
        header(proto::kCmdReportUsers);
        for (const auto& u : user_records) {
            proto::NOTIFY_USER r;
            if (!ParseUserRecord(u, &r)) {
                *error = "bad user=" + u + " (PRIV:TYPE:A.B.C.D:TIME)";
                return false;
            }
            users.push_back(r);
        }
        // count= may differ from the number of records that follow; without it the word matches
        // them.
        word(uint16_t(ParseNumber(f["count"], long(users.size()))));
        for (const auto& u : users) {
            std::vector<uint8_t> d(proto::kNotifyUserSize);
            proto::EncodeNotifyUser(u, d.data());
            datagrams.push_back(d);
        }
    } else if (kind == "disk") {
        header(proto::kCmdReportDisk);
        proto::NOTIFY_DISK r;
        r.used_percent = uint32_t(ParseNumber(f["used"], 0));
        r.capacity_mb = uint32_t(ParseNumber(f["capacity"], 0));
        std::vector<uint8_t> d(proto::kNotifyDiskSize);
        proto::EncodeNotifyDisk(r, d.data());
        datagrams.push_back(d);
    } else if (kind == "raw") {
        // Each hex word becomes one datagram, sent as it stands with no header put in front.
        std::istringstream words(text);
        std::string hex;
        while (words >> hex) {
            std::vector<uint8_t> d;
            if (!ReportHexBytes(hex, &d)) {
                *error = "bad hex " + hex;
                return false;
            }
            datagrams.push_back(d);
        }
        if (datagrams.empty()) {
            *error = "raw needs HEX...";
            return false;
        }
    } else {
        *error = "unknown report " + kind;
        return false;
    }
    // Checked after the report is built, so mistakes in the report's own words are named first.
    if (targets.empty()) {
        *error = "no receiver (no session switched reports on)";
        return false;
    }
    simnet::Fd source;
    if (shape.from != 0) {
        std::string why;
        // Port 0 lets the system choose the source port; the log line below shows which one it
        // took.
        source = simnet::UdpBind(simnet::Endpoint{shape.from, 0}, &why);
        if (!source.valid()) {
            *error = "cannot send from " + f["from"] + ": " + why;
            return false;
        }
    }
    for (const auto& t : targets) {
        log_->Add("report kind=" + kind + " dest=" + t.Text() + " datagrams=" + std::to_string(datagrams.size()) +
                  (shape.from != 0 ? " src=" + simnet::LocalEndpoint(source.get()).Text() : std::string()));
        // Reset for each receiver, so the pause falls between datagrams to the same receiver:
        // gap=100 with five datagrams takes about 400 ms for each. The caller is blocked
        // meanwhile.
        bool first = true;
        for (const auto& d : datagrams) {
            if (!first && shape.gap_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(shape.gap_ms));
            first = false;
            if (source.valid()) {
                // Sent directly, so armed datagram faults and the "tx" log lines apply only to
                // reports that leave through SendDatagram.
                simnet::SendTo(source.get(), d.data(), d.size(), t);
            } else {
                SendDatagram(d.data(), d.size(), t, -1, -1);
            }
        }
    }
    return true;
}

}  // namespace sim
