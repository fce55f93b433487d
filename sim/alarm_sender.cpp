/*
 * Turns a text command into a plan of alarm datagrams and sends them over UDP from a background
 * thread. ParseAlarmCommand checks the whole line and builds the fixed head of the report,
 * AlarmDatagram completes it for one sequence number, and AlarmSender works through queued plans
 * one after another. Server::SendAlarm ties them together and answers with a job id without
 * waiting for the sending, whose outcome goes to the event log. The sender's mutex guards its
 * queue, ids and stop flag.
 */
#include "sim/alarm_sender.h"

#include "sim/server.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <sstream>

namespace sim {
namespace {

// How the recorder lays out each report: the type word at 0, then these
// fields big-endian at their offsets. Width 0 is an IPv4 address, first octet
// first.
struct AlarmField {
    const char* name;
    uint8_t offset;
    uint8_t width;
};
// One report kind: `size` is the length of the zero-filled head, and `fields` lists what a command
// may set in it. Slots not given in the table are zero-initialised, so a null name marks an unused
// one.
struct AlarmLayout {
    const char* kind;
    uint16_t type;
    uint8_t size;
    AlarmField fields[6];
};
// A field must end within its layout's size, because Put writes into the head without growing it.
// In "user" the last field starts at 14 and is 4 wide, which gives 18.
const AlarmLayout kLayouts[] = {
    {"channel", 0x1078, 12, {{"ch", 2, 4}, {"signal", 6, 2}, {"state", 8, 2}, {"event", 10, 2}}},
    {"inputs", 0x1079, 5, {{"n", 2, 1}, {"mask", 3, 2}}},
    {"log", 0x107A, 10, {}},  // time: year (2 bytes) at 2, month to second at 4..8; the text at 10
    {"user", 0x107B, 18,
     {{"counter", 2, 2}, {"id", 4, 2}, {"priv", 6, 2}, {"ip", 8, 0}, {"client", 12, 2}, {"login", 14, 4}}},
    {"disk", 0x107C, 10, {{"used", 2, 4}, {"capacity", 6, 4}}},
};

void Put(std::vector<uint8_t>* d, size_t at, unsigned long v, int width) {
    // Most significant byte first: 0x1078 with width 2 is shifted by 8 and then by 0, giving 0x10
    // and 0x78.
    for (int i = 0; i < width; ++i) (*d)[at + i] = uint8_t(v >> (8 * (width - 1 - i)));
}

// With base 0 the prefix decides, so "0x10" is 16 and "010" is 8. A leading minus is refused
// because strtoull would wrap it into a large positive number. *v is set only on success.
bool Number(const std::string& s, unsigned long max, unsigned long* v, int base = 0) {
    if (s.empty() || s[0] == '-') return false;
    char* end = nullptr;
    // strtoull reports overflow through errno but does not clear it, so an earlier error must be
    // wiped first.
    errno = 0;
    unsigned long long x = std::strtoull(s.c_str(), &end, base);
    if (errno != 0 || !end || *end != '\0' || x > max) return false;
    *v = static_cast<unsigned long>(x);
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool HexBytes(const std::string& s, std::vector<uint8_t>* out) {
    if (s.size() % 2 != 0) return false;
    out->clear();
    for (size_t i = 0; i < s.size(); i += 2) {
        int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out->push_back(uint8_t(hi << 4 | lo));
    }
    return true;
}

// "2026-12-13T22:05:09": six numbers apart by any non-digits, each sent as
// given within its field's width.
bool PutTime(const std::string& s, std::vector<uint8_t>* d) {
    std::vector<unsigned long> parts;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] < '0' || s[i] > '9') {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
        unsigned long v = 0;
        // Base 10 is needed here: with base 0 a part such as "09" would count as octal and fail.
        // The first number may reach 65535 and the others 255; calendar ranges are not checked, so
        // month 13 can be sent.
        if (!Number(s.substr(i, j - i), parts.empty() ? 0xFFFF : 0xFF, &v, 10)) return false;
        parts.push_back(v);
        i = j;
    }
    if (parts.size() != 6) return false;
    Put(d, 2, parts[0], 2);
    // Numbers 1 to 5, month to second, go to bytes 4 to 8.
    for (int k = 1; k < 6; ++k) (*d)[3 + k] = uint8_t(parts[k]);
    return true;
}

void PutNow(std::vector<uint8_t>* d) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // tm_year counts from 1900 and tm_mon from 0, hence the additions.
    Put(d, 2, unsigned(tm.tm_year + 1900), 2);
    (*d)[4] = uint8_t(tm.tm_mon + 1);
    (*d)[5] = uint8_t(tm.tm_mday);
    (*d)[6] = uint8_t(tm.tm_hour);
    (*d)[7] = uint8_t(tm.tm_min);
    (*d)[8] = uint8_t(tm.tm_sec);
}

}  // namespace

bool ParseAlarmCommand(const std::string& line, AlarmPlan* plan, std::string* error) {
    // text= takes the rest of the line, spaces included.
    std::string args = line;
    std::string text;
    bool has_text = false;
    for (size_t at = args.find("text="); at != std::string::npos; at = args.find("text=", at + 1)) {
        // Matches only at the start of a word, so "text=" inside another word is passed over.
        if (at == 0 || args[at - 1] == ' ') {
            text = args.substr(at + 5);
            while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
            // Removes the text from the line, so the word loop below does not split it or take its
            // parts for fields.
            args.erase(at);
            has_text = true;
            break;
        }
    }
    std::istringstream in(args);
    // Everything is collected in a local plan, and *plan is replaced only after the last check.
    AlarmPlan p;
    in >> p.kind;
    const AlarmLayout* layout = nullptr;
    for (const AlarmLayout& l : kLayouts)
        if (p.kind == l.kind) layout = &l;
    if (!layout && p.kind != "raw") {
        *error = "alarm channel|inputs|log|user|disk|raw FIELD=VALUE... to=IP:PORT";
        return false;
    }
    if (layout) {
        // Fields the command does not name are therefore sent as 0. A raw plan has an empty head
        // until hex= fills it.
        p.head.assign(layout->size, 0);
        Put(&p.head, 0, layout->type, 2);
    }
    bool have_to = false, have_time = false, have_hex = false;
    std::string w;
    while (in >> w) {
        if (w == "noterm") {
            p.noterm = true;
            continue;
        }
        size_t e = w.find('=');
        if (e == std::string::npos) {
            *error = "bad word " + w;
            return false;
        }
        const std::string key = w.substr(0, e), value = w.substr(e + 1);
        unsigned long v = 0;
        bool ok = true;
        if (key == "to") {
            ok = simnet::ParseEndpoint(value, &p.to) && p.to.port != 0;
            have_to = ok;
        } else if (key == "from") {
            ok = simnet::ParseIpv4(value, &p.from);
        } else if (key == "spread") {
            // The spread must be at least 1 because Send divides by it to choose the source
            // address.
            ok = Number(value, 1u << 24, &v) && v >= 1;
            p.spread = uint32_t(v);
        } else if (key == "len") {
            ok = Number(value, kAlarmDatagramLimit, &v);
            p.len = long(v);
        } else if (key == "count") {
            ok = Number(value, 10000000, &v) && v >= 1;
            p.count = long(v);
        } else if (key == "rate") {
            // 0 is accepted and means no pacing: Send then only checks for a stop between
            // datagrams.
            ok = Number(value, 1000000, &v);
            p.rate = long(v);
        } else if (key == "hex" && (p.kind == "raw" || p.kind == "log")) {
            std::vector<uint8_t> bytes;
            ok = HexBytes(value, &bytes);
            // For raw the bytes are the whole datagram; for log they become the text after the
            // head.
            if (p.kind == "raw") p.head = bytes;
            else p.text.assign(bytes.begin(), bytes.end());
            have_hex = true;
        } else if (key == "time" && p.kind == "log") {
            ok = PutTime(value, &p.head);
            have_time = true;
        } else {
            const AlarmField* field = nullptr;
            if (layout)
                for (const AlarmField& f : layout->fields)
                    if (f.name && key == f.name) field = &f;
            if (!field) {
                *error = "no field " + key + " in " + p.kind;
                return false;
            }
            if (field->width == 0) {
                uint32_t ip = 0;
                ok = simnet::ParseIpv4(value, &ip);
                Put(&p.head, field->offset, ip, 4);
            } else {
                // The limit follows from the width: 2 bytes allow (1 << 16) - 1 = 65535. Width 4
                // is handled apart because shifting by 32 is undefined where unsigned long has 32
                // bits.
                ok = Number(value, field->width == 4 ? 0xFFFFFFFFul : (1ul << (8 * field->width)) - 1, &v);
                Put(&p.head, field->offset, v, field->width);
            }
        }
        // A bad value may already have been written into p.head, but returning here discards p.
        // When a field is given twice, the last value stays.
        if (!ok) {
            *error = "bad " + w;
            return false;
        }
    }
    if (has_text && p.kind != "log") {
        *error = "text only in log";
        return false;
    }
    // Both would fill the same text, and hex= has already stored its bytes by now.
    if (has_text && have_hex) {
        *error = "text or hex, not both";
        return false;
    }
    if (!have_to) {
        *error = "to=IP:PORT needed";
        return false;
    }
    if (p.kind == "log") {
        // The time is taken while parsing, so all datagrams of the plan carry the same one,
        // however long sending lasts.
        if (!have_time) PutNow(&p.head);
        // Set even without a text, so an empty log report still gets its terminating zero: 10 + 1
        // = 11 bytes.
        p.has_text = true;
        if (has_text) p.text = text;
    }
    *plan = std::move(p);
    return true;
}

std::vector<uint8_t> AlarmDatagram(const AlarmPlan& plan, long seq) {
    std::vector<uint8_t> d = plan.head;
    if (plan.has_text) {
        std::string text = plan.text;
        const std::string n = std::to_string(seq);
        // The search resumes behind the inserted number. With seq 7, "door {n}" becomes "door 7".
        for (size_t at = text.find("{n}"); at != std::string::npos; at = text.find("{n}", at + n.size()))
            text.replace(at, 3, n);
        d.insert(d.end(), text.begin(), text.end());
        if (!plan.noterm) d.push_back(0);
    }
    if (d.size() > kAlarmDatagramLimit) d.resize(kAlarmDatagramLimit);
    // Applied last, so it overrides the natural size both ways: a 12-byte report with len=20 gets
    // eight zeros appended, with len=4 it keeps its first four bytes. A negative len leaves the
    // size alone.
    if (plan.len >= 0) d.resize(size_t(plan.len), 0);
    return d;
}

// The thread runs at once and uses the mutex, condition, queue and stop flag, so those members
// must be declared before thread_ to be constructed first.
AlarmSender::AlarmSender(EventLog* log) : log_(log), thread_([this] { Run(); }) {}

AlarmSender::~AlarmSender() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex so that the thread cannot miss it between testing its condition and
        // going to sleep. The lock is released before join because the thread needs it to leave
        // its wait.
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

long AlarmSender::Queue(AlarmPlan plan) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The id is taken under the same lock as the append, so ids rise in sending order.
    long id = next_id_++;
    queue_.emplace_back(id, std::move(plan));
    wake_.notify_all();
    return id;
}

void AlarmSender::Run() {
    for (;;) {
        std::pair<long, AlarmPlan> job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Tested before the queue is read, so jobs still waiting at shutdown are dropped.
            if (stopping_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        // Runs without the lock, so Queue does not block during a long job.
        Send(job.second, job.first);
    }
}

void AlarmSender::Send(const AlarmPlan& plan, long id) {
    using Clock = std::chrono::steady_clock;
    // Sockets are kept per source address for small spreads; a wide spread
    // opens one per datagram so that hundreds of sources need no more
    // descriptors than one.
    const bool keep = plan.spread <= 64;
    std::map<uint32_t, simnet::Fd> sockets;
    const Clock::time_point start = Clock::now();
    long sent = 0, failed = 0;
    for (long i = 0; i < plan.count; ++i) {
        if (plan.rate > 0) {
            // Due times are counted from the start, so delays do not add up. At rate 50, datagram
            // 3 is due 3 * 1000000 / 50 = 60000 microseconds after it.
            Clock::time_point due = start + std::chrono::microseconds(i * 1000000LL / plan.rate);
            std::unique_lock<std::mutex> lock(mutex_);
            // True only when stopping; a wake-up from Queue fails the predicate and the wait goes
            // on. Stopping also leaves out the alarm-done line.
            if (wake_.wait_until(lock, due, [this] { return stopping_; })) return;
        } else {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) return;
        }
        // Sources are used in turn: with spread 3 the offsets from the first address run 0, 1, 2,
        // 0, 1.
        const uint32_t ip = plan.from + uint32_t(i % long(plan.spread));
        std::vector<uint8_t> d = AlarmDatagram(plan, i);
        simnet::Fd one;
        simnet::Fd* fd = &one;
        std::string why;
        if (keep) fd = &sockets[ip];
        // Port 0 lets the system choose one, which is why the log line asks the socket for its
        // endpoint. A kept socket is bound once; a failed bind is tried again when its address
        // next comes round.
        if (!fd->valid()) *fd = simnet::UdpBind(simnet::Endpoint{ip, 0}, &why);
        bool ok = fd->valid() && simnet::SendTo(fd->get(), d.data(), d.size(), plan.to);
        const std::string source = fd->valid() ? simnet::LocalEndpoint(fd->get()).Text()
                                               : simnet::Endpoint{ip, 0}.Text();
        log_->Add("alarm id=" + std::to_string(id) + " seq=" + std::to_string(i) + " kind=" + plan.kind +
                  " src=" + source + " dest=" + plan.to.Text() + " len=" + std::to_string(d.size()) +
                  " hex=" + HexText(d.data(), d.size()) + (ok ? "" : " result=failed"));
        // A failure is counted and the job goes on, so in a finished job sent + failed equals
        // plan.count.
        ++(ok ? sent : failed);
    }
    log_->Add("alarm-done id=" + std::to_string(id) + " kind=" + plan.kind + " sent=" + std::to_string(sent) +
              " failed=" + std::to_string(failed));
}

bool Server::SendAlarm(const std::string& args, std::string* answer) {
    AlarmPlan plan;
    // Leading spaces are left by the control line's command word.
    size_t first = args.find_first_not_of(' ');
    if (!ParseAlarmCommand(first == std::string::npos ? "" : args.substr(first), &plan, answer)) return false;
    // Read now because the plan is moved into the queue before the answer is complete.
    const long count = plan.count;
    std::lock_guard<std::mutex> lock(alarm_mutex_);
    if (stopping_) {
        *answer = "stopping";
        return false;
    }
    // Created with the first accepted alarm, so no thread exists before that; later alarms share
    // its queue.
    if (!alarm_sender_) alarm_sender_ = std::make_unique<AlarmSender>(log_);
    *answer = "id=" + std::to_string(alarm_sender_->Queue(std::move(plan))) + " datagrams=" + std::to_string(count);
    return true;
}

}  // namespace sim
