#include "sim/server.h"

#include <cstring>
#include <ctime>
#include <map>
#include <sstream>

#include "recorder/proto/commands.h"
#include "recorder/proto/notify.h"

#include "sim/server_internal.h"

namespace sim {

using namespace detail;

bool Server::SendReport(const std::string& args, std::string* error) {
    std::istringstream in(args);
    std::string kind;
    in >> kind;
    // Known key=value words are fields; the other words make the log text.
    static const char* const kKeys[] = {"to", "count", "signal", "state", "event", "mask", "used", "capacity"};
    std::map<std::string, std::string> f;
    std::string text;
    std::string w;
    while (in >> w) {
        size_t e = w.find('=');
        bool field = false;
        for (const char* k : kKeys)
            if (e != std::string::npos && w.compare(0, e, k) == 0 && std::strlen(k) == e) field = true;
        if (field) {
            f[w.substr(0, e)] = w.substr(e + 1);
        } else {
            text += (text.empty() ? "" : " ") + w;
        }
    }
    std::vector<simnet::Endpoint> targets;
    std::vector<proto::NOTIFY_USER> users;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (f.count("to")) {
            simnet::Endpoint e;
            if (!simnet::ParseEndpoint(f["to"], &e)) {
                *error = "bad to=";
                return false;
            }
            targets.push_back(e);
        } else {
            for (auto& kv : sessions_)
                if (kv.second->reports_on) targets.push_back(simnet::Endpoint{kv.second->peer.ip, options_.report_port});
        }
        for (auto& kv : sessions_) {
            const Session& s = *kv.second;
            proto::NOTIFY_USER u;
            u.privilege = uint16_t(s.level > 0 ? s.level - 1 : 0);
            for (int i = 0; i < 4; ++i) u.address[i] = uint8_t(s.peer.ip >> (24 - 8 * i));
            u.user_type = s.type;
            u.login_time = s.login_time;
            users.push_back(u);
        }
    }
    std::vector<std::vector<uint8_t>> datagrams;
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
        int count = int(ParseNumber(f["count"], options_.channels));
        word(uint16_t(count));
        for (int c = 0; c < count; ++c) {
            proto::NOTIFY_CHANNEL r;
            r.channel = uint32_t(c);
            r.signal = uint16_t(ParseNumber(f["signal"], 1));
            r.state = uint16_t(ParseNumber(f["state"], 0));
            r.event = uint16_t(ParseNumber(f["event"], 0));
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
        r.text = text;
        std::vector<uint8_t> d(proto::kNotifyDatagramMax);
        d.resize(proto::EncodeNotifyRunLog(r, d.data()));
        datagrams.push_back(d);
    } else if (kind == "users") {
        header(proto::kCmdReportUsers);
        word(uint16_t(users.size()));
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
    } else {
        *error = "unknown report " + kind;
        return false;
    }
    if (targets.empty()) {
        *error = "no receiver (no session switched reports on)";
        return false;
    }
    for (const auto& t : targets) {
        log_->Add("report kind=" + kind + " dest=" + t.Text() + " datagrams=" + std::to_string(datagrams.size()));
        for (const auto& d : datagrams) SendDatagram(d.data(), d.size(), t, -1, -1);
    }
    return true;
}

}  // namespace sim
