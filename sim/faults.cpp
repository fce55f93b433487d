#include "sim/faults.h"

#include "sim/net/socket.h"

#include <cstdlib>
#include <sstream>

namespace sim {
namespace {

struct Known {
    const char* stage;
    const char* kind;
    bool needs_value;
};

const Known kKnown[] = {
    {"login", "refuse", false},          // value: status (default 1)
    {"login", "wrong-reply", false},     // value: reply code (default 0x11f6), session 0, status 0
    {"login", "silent", false},          // reads the request, never answers
    {"login", "close-mid-reply", false}, // three bytes of the reply, then close
    {"login", "delay", true},            // milliseconds before the reply goes out
    {"open", "silent", false},           // no stream reply
    {"open", "wrong-reply", false},      // value: reply code (default 0x105b)
    {"open", "close-mid-reply", false},  // half a reply, then the session closes
    {"open", "standard", true},          // pal|ntsc: reply and stream in that standard
    {"open", "transport", true},         // transport byte of the reply (0..255)
    {"open", "group", true},             // dotted group a multicast reply names; no stream starts
    {"stream", "close-after", true},     // frames sent before the stream breaks off mid-frame
    {"stream", "trickle-after", true},   // frames sent whole before the next comes a byte at a time, never whole
    {"stream", "drop-channel", true},    // a channel of a several-channel stream that stops after its start
    {"search", "silent", false},         // a search is read and never answered
    {"search", "wrong-reply", false},    // value: reply code (default: the request's own), a bare header
    {"search", "trickle", true},         // milliseconds between the rows of the answer
    {"search", "rows", true},            // rows (0..65535) made up in place of the recordings
    {"search", "pace", true},            // milliseconds over which the whole answer is spread
    {"search", "close-after", true},     // whole rows sent before half a row and the close
    {"file", "refuse", false},           // value: reply code (default 0x1034)
    {"file", "silent", false},           // a file request is read and never answered
    {"file", "close-after", true},       // bytes of the file sent before the connection closes
    {"file", "hold-after", true},        // bytes of the file sent before the rest is held back; the connection stays
    {"admin", "wrong-reply", false},     // value: reply code (default: the request's own code)
    {"admin", "silent", false},          // an administrator command is read and never answered
    {"admin", "short-body", false},      // value: body bytes (0x1001: the length sent; others: then close)
    {"admin", "long-body", true},        // 0x1001 only: the length sent, the record padded with zeros
    {"admin", "delay", true},            // milliseconds before the reply goes out
    {"upgrade", "silent", false},        // an upload step (cmd= start, block, checksum, progress) goes unanswered
    {"upgrade", "wrong-reply", false},   // value: reply code (default: the request's own code)
    {"upload", "close-after", true},     // bytes of the uploaded file read before the connection closes
    {"upload", "refuse-block", true},    // block K (from 1) is answered with its own code
    {"talk", "silent", false},           // the recorder's talk sound never starts
    {"talk", "stop-after", true},        // frames of talk sound before it stops; the connection stays
    {"talk", "close-after", true},       // frames of talk sound before half a frame and the close
    {"talk", "oversize", false},         // value: talk frames before one announcing 60000 bytes (default 10)
    {"datagram", "drop", false},         // value N (default 1): the N-th datagram the recorder would send is lost
    {"datagram", "loss", true},          // percent (0..100) of the datagrams lost, drawn from seed=
};

bool IsNumber(const std::string& s) {
    if (s.empty()) return false;
    char* end = nullptr;
    std::strtol(s.c_str(), &end, 0);
    return end && *end == '\0';
}

}  // namespace

std::string Fault::Text() const { return stage + "." + kind + (value.empty() ? "" : "=" + value); }

bool ParseFault(const std::string& text, bool permanent_default, Fault* f, std::string* error) {
    std::istringstream in(text);
    std::string head;
    if (!(in >> head)) {
        *error = "empty fault";
        return false;
    }
    Fault r;
    r.remaining = permanent_default ? -1 : 1;
    size_t dot = head.find('.');
    size_t eq = head.find('=');
    if (dot == std::string::npos || (eq != std::string::npos && eq < dot)) {
        *error = "fault must read STAGE.KIND[=VALUE]: " + head;
        return false;
    }
    r.stage = head.substr(0, dot);
    r.kind = head.substr(dot + 1, eq == std::string::npos ? std::string::npos : eq - dot - 1);
    if (eq != std::string::npos) r.value = head.substr(eq + 1);
    const Known* known = nullptr;
    for (const Known& k : kKnown)
        if (r.stage == k.stage && r.kind == k.kind) known = &k;
    if (!known) {
        *error = "unknown fault " + r.stage + "." + r.kind;
        return false;
    }
    if (known->needs_value && r.value.empty()) {
        *error = "fault " + r.stage + "." + r.kind + " needs =VALUE";
        return false;
    }
    bool numeric = r.kind != "standard" && r.kind != "group";
    if (!r.value.empty() && numeric && !IsNumber(r.value)) {
        *error = "fault value must be a number: " + r.value;
        return false;
    }
    uint32_t group = 0;
    if (r.kind == "group" && !simnet::ParseIpv4(r.value, &group)) {
        *error = "group must be a dotted address: " + r.value;
        return false;
    }
    if (r.kind == "standard" && r.value != "pal" && r.value != "ntsc") {
        *error = "standard must be pal or ntsc";
        return false;
    }
    if (r.stage == "datagram") {
        const long v = r.value.empty() ? 1 : std::strtol(r.value.c_str(), nullptr, 0);
        if (r.kind == "drop" ? v < 1 : (v < 0 || v > 100)) {
            *error = r.kind == "drop" ? "drop needs a count from 1" : "loss is a percentage 0..100";
            return false;
        }
    }
    std::string opt;
    while (in >> opt) {
        size_t e = opt.find('=');
        std::string key = opt.substr(0, e);
        std::string val = e == std::string::npos ? "" : opt.substr(e + 1);
        if (key == "always" && e == std::string::npos) {
            r.remaining = -1;
        } else if (key == "times" && val == "always") {
            r.remaining = -1;
        } else if (key == "times" && IsNumber(val) && std::strtol(val.c_str(), nullptr, 0) > 0) {
            r.remaining = int(std::strtol(val.c_str(), nullptr, 0));
        } else if (key == "type" && IsNumber(val)) {
            r.type = int(std::strtol(val.c_str(), nullptr, 0));
        } else if (key == "channel" && IsNumber(val)) {
            r.channel = int(std::strtol(val.c_str(), nullptr, 0));
        } else if (key == "cmd" && IsNumber(val)) {
            r.command = int(std::strtol(val.c_str(), nullptr, 0));
        } else if (key == "seed" && IsNumber(val)) {
            // Never 0: the generator would stay there.
            r.random = uint64_t(std::strtoull(val.c_str(), nullptr, 0)) * 2 + 1;
        } else {
            *error = "bad fault option " + opt;
            return false;
        }
    }
    *f = r;
    return true;
}

void FaultSet::Add(const Fault& f) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.push_back(f);
}

void FaultSet::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.clear();
}

std::vector<Fault> FaultSet::Take(const std::string& stage, int type, int channel, int command) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Fault> taken;
    for (auto it = faults_.begin(); it != faults_.end();) {
        bool match = it->stage == stage && (it->type < 0 || it->type == type) &&
                     (it->channel < 0 || it->channel == channel) && (it->command < 0 || it->command == command);
        // One fault of each kind per event.
        for (const Fault& t : taken)
            if (t.kind == it->kind) match = false;
        if (!match) {
            ++it;
            continue;
        }
        taken.push_back(*it);
        if (it->remaining > 0 && --it->remaining == 0)
            it = faults_.erase(it);
        else
            ++it;
    }
    return taken;
}

namespace {

// xorshift64*: the same losses for the same seed on every machine.
uint32_t NextRandom(uint64_t* state) {
    uint64_t x = *state;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    *state = x;
    return uint32_t((x * 0x2545F4914F6CDD1Dull) >> 32);
}

}  // namespace

bool FaultSet::LoseDatagram(int channel, int command, Fault* fired) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (it->stage != "datagram" || (it->channel >= 0 && it->channel != channel) ||
            (it->command >= 0 && it->command != command))
            continue;
        bool lost = false;
        if (it->kind == "drop") {
            const long every = it->value.empty() ? 1 : std::strtol(it->value.c_str(), nullptr, 0);
            if (++it->seen >= every) {
                it->seen = 0;
                lost = true;
            }
        } else {
            lost = NextRandom(&it->random) % 100 < uint32_t(std::strtol(it->value.c_str(), nullptr, 0));
        }
        if (!lost) continue;
        *fired = *it;
        if (it->remaining > 0 && --it->remaining == 0) faults_.erase(it);
        return true;
    }
    return false;
}

std::vector<Fault> FaultSet::List() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return faults_;
}

}  // namespace sim
