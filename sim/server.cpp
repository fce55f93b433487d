/*
 * Runs the simulator's life cycle and holds what its connections share. Start arms the faults,
 * binds the sockets and then launches threads for accepting, datagrams and recordings; AcceptLoop
 * hands each connection to a Worker, and Stop takes it all down in a fixed order. Sessions, groups
 * and open connections are shared under mutex_, while the worker list, the quit flag and the alarm
 * sender have locks of their own. Waiting for a stream or a worker to end is done outside mutex_
 * and workers_mutex_, since the thread waited for may need them. Traffic is recorded through the
 * Log methods, and SendDatagram also applies faults.
 */
#include "sim/server.h"

#include <ctime>

#include "recorder/proto/cmdheader.h"
#include "recorder/proto/commands.h"
#include "sim/alarm_sender.h"
#include "sim/control.h"
#include "media/common/bytes.h"
#include "media/common/longtime.h"
#include "recorder/config/recconfig.h"
#include "recorder/config/sysconfig.h"
#include "recorder/proto/recorderlog.h"

#include "sim/server_internal.h"

namespace sim {

using namespace detail;

// One thread together with a flag that tells when its body has returned, so that ReapWorkers can
// pick out workers whose join will not wait long.
class Server::Worker {
public:
    explicit Worker(std::function<void()> body)
        : thread_([this, body] {
              body();
              done_ = true;
          }) {}
    ~Worker() {
        // Destroying a std::thread that is still joinable ends the program, so the destructor
        // waits for the body to return.
        if (thread_.joinable()) thread_.join();
    }
    bool done() const { return done_; }

private:
    // Must stay declared before thread_: members are initialised in this order, and the new thread
    // may set the flag at once.
    std::atomic<bool> done_{false};
    std::thread thread_;
};

Server::Server(const Options& options, FrameSourceFactory factory, EventLog* log)
    : options_(options), factory_(std::move(factory)), log_(log), next_session_(options.session_base) {
    // Both configuration records start as zeros at their full size; only the marker at the front
    // of sysconfig_ is filled in.
    sysconfig_.assign(korvex::kSysConfigSize, 0);
    media::PutU32BE(sysconfig_.data(), korvex::kSysConfigMarker);
    recconfig_.assign(korvex::kRecConfigSize, 0);
    info_.assign(proto::kDvrInfoSize, 0);
    proto::EncodeDvrInfo("recsim 1.0", info_.data());
}

Server::~Server() { Stop(); }

bool Server::Start(std::string* error) {
    // A fault that cannot be parsed ends Start before a socket is opened.
    for (const std::string& text : options_.faults) {
        Fault f;
        if (!ParseFault(text, true, &f, error)) return false;
        faults_.Add(f);
    }
    if (!recordings_.Prepare(options_, error)) return false;
    // The recorder answers on one port number for both streams and
    // datagrams. A port the system picks is free for streams only, so a
    // number another program holds for datagrams is given back and another
    // one taken.
    for (int attempt = 0;; ++attempt) {
        listen_ = simnet::TcpListen(options_.bind, error);
        if (!listen_.valid()) return false;
        port_ = simnet::LocalEndpoint(listen_.get()).port;
        bool in_use = false;
        udp_ = simnet::UdpBind(simnet::Endpoint{options_.bind.ip, port_}, error, false, &in_use);
        if (udp_.valid()) break;
        // Another try helps only when the system picked the number; a fixed port would collide
        // again. Attempts run from 0 to 63, so 64 numbers are tried at most.
        if (!in_use || options_.bind.port != 0 || attempt == 63) return false;
    }
    // A negative option means no control interface, and control_port_ stays -1. The listener is
    // bound to loopback, so other machines cannot reach it.
    if (options_.control_port >= 0) {
        control_ = simnet::TcpListen(simnet::Endpoint{simnet::kLoopback, uint16_t(options_.control_port)}, error);
        if (!control_.valid()) return false;
        control_port_ = simnet::LocalEndpoint(control_.get()).port;
    }
    std::string faults;
    // Each fault brings a leading blank; substr(1) below drops the first one.
    for (const Fault& f : faults_.List()) faults += " " + f.Text();
    log_->Add("start port=" + std::to_string(port_) + " control=" + std::to_string(control_port_) +
              " channels=" + std::to_string(options_.channels) +
              " standard=" + (options_.standard ? "ntsc" : "pal") +
              " transport=" + TransportName(options_.transport) + (faults.empty() ? "" : " faults=") +
              (faults.empty() ? "" : faults.substr(1)));
    // Recordings are written while the recorder already answers; requests
    // that need them wait for them.
    recordings_thread_ = std::thread([this] {
        std::string why;
        if (!recordings_.Build(options_, factory_, (long long)std::time(nullptr), stopping_, &why))
            log_->Add("recordings-failed reason=" + why);
        else
            log_->Add("recordings count=" + std::to_string(recordings_.all().size()) + " dir=" + recordings_.dir());
    });
    // AcceptLoop reads listen_ and control_ without a lock, so its thread starts only after both
    // are settled.
    accept_thread_ = std::thread([this] { AcceptLoop(); });
    udp_thread_ = std::thread([this] { UdpLoop(); });
    return true;
}

void Server::Stop() {
    // exchange lets the first caller through and turns later ones away, so the destructor can call
    // Stop after an explicit Stop. The flag also ends the loops that test stopping_.
    if (stopping_.exchange(true)) return;
    RequestQuit();
    // Joined before the connections are shut down below, so that AcceptLoop cannot spawn another
    // worker afterwards.
    if (accept_thread_.joinable()) accept_thread_.join();
    if (udp_thread_.joinable()) udp_thread_.join();
    if (recordings_thread_.joinable()) recordings_thread_.join();
    // Shared pointers keep the streamers alive after the lock is released, even if a session lets
    // go of its own meanwhile.
    std::vector<std::shared_ptr<Streamer>> streams;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& kv : sessions_) {
            if (kv.second->stream) streams.push_back(kv.second->stream);
        }
        for (auto& kv : groups_) streams.push_back(kv.second->stream);
        // All streams are asked to end before any is waited for, so they can wind down side by
        // side.
        for (auto& s : streams) s->RequestStop("shutdown");
        // Shutting the sockets down wakes workers blocked on them; otherwise the join in
        // ReapWorkers could wait for a client to speak.
        for (int fd : connections_) simnet::ShutdownBoth(fd);
    }
    for (auto& s : streams) s->Stop("shutdown");
    ReapWorkers(true);
    {
        std::lock_guard<std::mutex> lock(alarm_mutex_);
        alarm_sender_.reset();
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Cleared only after the workers are joined, because until then they may still look
        // sessions up.
        sessions_.clear();
        groups_.clear();
    }
    log_->Add("stop");
}

// Stops nothing by itself: it wakes WaitForQuit, whose caller then decides. quit_ stays set, so a
// wait that begins later returns at once.
void Server::RequestQuit() {
    std::lock_guard<std::mutex> lock(quit_mutex_);
    quit_ = true;
    quit_cv_.notify_all();
}

bool Server::WaitForQuit(int timeout_ms) {
    std::unique_lock<std::mutex> lock(quit_mutex_);
    if (timeout_ms <= 0) {
        // The predicate guards against spurious wakeups and against a request made before the wait
        // began. Stop also calls RequestQuit, so this wait ends on shutdown too.
        quit_cv_.wait(lock, [this] { return quit_; });
        return true;
    }
    return quit_cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return quit_; });
}

void Server::Spawn(std::function<void()> body) {
    std::lock_guard<std::mutex> lock(workers_mutex_);
    workers_.push_back(std::make_unique<Worker>(std::move(body)));
}

void Server::ReapWorkers(bool all) {
    // Workers are moved here under the lock and destroyed after it. Joining with workers_mutex_
    // held would block Spawn, and a worker calling Spawn would deadlock with its own join.
    std::list<std::unique_ptr<Worker>> done;
    {
        std::lock_guard<std::mutex> lock(workers_mutex_);
        for (auto it = workers_.begin(); it != workers_.end();) {
            if (all || (*it)->done()) {
                done.push_back(std::move(*it));
                it = workers_.erase(it);
            } else {
                ++it;
            }
        }
    }
    done.clear();  // joins outside the lock
}

void Server::AcceptLoop() {
    while (!stopping_) {
        // Finished workers are collected on every turn, so their threads do not pile up while the
        // server runs.
        ReapWorkers(false);
        simnet::Endpoint peer;
        // Polled with no wait; the 50 ms wait on the command port below paces the loop. A control
        // connection, or a stop, may therefore go unnoticed for about that long.
        if (control_.valid() && simnet::WaitReadable(control_.get(), 0)) {
            simnet::Fd c = simnet::Accept(control_.get(), 0, &peer);
            if (c.valid()) {
                // std::function needs a callable that can be copied, so the descriptor travels in
                // a shared_ptr and is moved out once the worker runs.
                auto holder = std::make_shared<simnet::Fd>(std::move(c));
                Spawn([this, holder] { ControlConnection(std::move(*holder)); });
            }
        }
        simnet::Fd fd = simnet::Accept(listen_.get(), 50, &peer);
        if (!fd.valid()) continue;
        auto holder = std::make_shared<simnet::Fd>(std::move(fd));
        Spawn([this, holder, peer] { HandleConnection(std::move(*holder), peer); });
    }
}

uint32_t Server::NowLongTime() const {
    // The recorder's clock is ours shifted by clock_offset_ seconds: with 3600, 10:00:00 here
    // becomes 11:00:00.
    std::time_t now = std::time(nullptr) + std::time_t(clock_offset_);
    std::tm tm{};
    localtime_r(&now, &tm);
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    media::LOCAL_DATE d{uint16_t(tm.tm_year + 1900), uint8_t(tm.tm_mon + 1), uint8_t(tm.tm_mday)};
    media::LOCAL_TIME t{uint8_t(tm.tm_hour), uint8_t(tm.tm_min), uint8_t(tm.tm_sec)};
    return media::TimeToLong(d, t);
}

void Server::LogRx(const char* proto, const simnet::Endpoint& peer, int session, long channel,
                   const uint8_t* data, size_t n) {
    // The parameter proto does not hide the namespace, since a name before :: is looked up only
    // among namespaces and types.
    proto::CMDHEADER h;
    // Data too short for a header is still logged, with "-" as command, "short" as name and its
    // plain hex. A negative session or channel prints as "-".
    bool has = proto::DecodeCmdHeader(data, n, &h);
    log_->Add(std::string("rx proto=") + proto + " peer=" + peer.Text() +
              " session=" + (session >= 0 ? std::to_string(session) : "-") +
              " ch=" + (channel >= 0 ? std::to_string(channel) : "-") +
              " cmd=" + (has ? Hex16(h.command) : "-") +
              " name=" + (has ? proto::CommandName(h.command) : "short") + " len=" + std::to_string(n) +
              " hex=" + (has ? LoggedHex(h.command, data, n) : HexText(data, n)));
}

void Server::LogTx(const char* proto, const simnet::Endpoint& peer, int session, long channel,
                   const uint8_t* data, size_t n) {
    proto::CMDHEADER h;
    bool has = proto::DecodeCmdHeader(data, n, &h);
    log_->Add(std::string("tx proto=") + proto + " peer=" + peer.Text() +
              " session=" + (session >= 0 ? std::to_string(session) : "-") +
              " ch=" + (channel >= 0 ? std::to_string(channel) : "-") +
              " cmd=" + (has ? Hex16(h.command) : "-") + " len=" + std::to_string(n) +
              " hex=" + (has ? LoggedHex(h.command, data, n) : HexText(data, n)));
}

// Only writes the log line; what happens to the session is left to the caller.
void Server::Violation(const char* proto, const simnet::Endpoint& peer, int session, uint16_t command,
                       const std::string& what) {
    log_->Add(std::string("violation proto=") + proto + " peer=" + peer.Text() +
              " session=" + (session >= 0 ? std::to_string(session) : "-") + " cmd=" + Hex16(command) +
              " what=" + what);
}

bool Server::SendDatagram(const uint8_t* data, size_t n, const simnet::Endpoint& to, int session,
                          long channel) {
    proto::CMDHEADER h;
    // Data without a readable header gets command -1, which is also what the fault check sees.
    const int command = proto::DecodeCmdHeader(data, n, &h) ? h.command : -1;
    Fault lost;
    if (faults_.LoseDatagram(int(channel), command, &lost)) {
        // Lost on the way: the recorder went on as if it had gone out.
        log_->Add("drop proto=udp peer=" + to.Text() + " session=" + (session >= 0 ? std::to_string(session) : "-") +
                  " ch=" + (channel >= 0 ? std::to_string(channel) : "-") +
                  " cmd=" + (command >= 0 ? Hex16(uint16_t(command)) : "-") + " len=" + std::to_string(n) +
                  " fault=" + lost.Text());
        return true;
    }
    // Logged before sending, so the line for a quick answer cannot come ahead of this one.
    LogTx("udp", to, session, channel, data, n);
    return simnet::SendTo(udp_.get(), data, n, to);
}

uint8_t Server::NewSessionByte() {
    // Ids go round from 1 to 255, which puts off reusing one that has just ended; after 255 comes
    // 1. If the counter starts at 0, that try is skipped and the other 255 still cover every id. 0
    // is returned when all are taken.
    for (int tries = 0; tries < 256; ++tries) {
        uint8_t id = next_session_;
        next_session_ = uint8_t(next_session_ == 255 ? 1 : next_session_ + 1);
        if (id != 0 && sessions_.find(id) == sessions_.end()) return id;
    }
    return 0;
}

std::shared_ptr<Server::Session> Server::FindSession(uint8_t id) {
    auto it = sessions_.find(id);
    // The shared pointer keeps the session usable after mutex_ is released, even if it is erased
    // from the map.
    return it == sessions_.end() ? nullptr : it->second;
}

bool Server::AfterStreamGone(uint8_t id, const Session* s, uint16_t cmd) {
    Clock::time_point gone{};
    if (s) {
        gone = s->stream_gone;
    } else {
        auto it = gone_.find(id);
        if (it == gone_.end()) return false;
        gone = it->second;
    }
    // A default time point means that no such end was recorded. It is tested separately because
    // steady_clock may have started only shortly before, which would make the default look recent.
    if (gone == Clock::time_point{} || Clock::now() - gone >= std::chrono::milliseconds(kStreamGoneMs)) return false;
    log_->Add("after-stream-end session=" + std::to_string(id) + " name=" + proto::CommandName(cmd));
    return true;
}

std::vector<std::string> Server::SessionLines() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> lines;
    for (auto& kv : sessions_) {
        const Session& s = *kv.second;
        std::string line = "session=" + std::to_string(s.id) + " type=" + std::to_string(s.type) +
                           " level=" + std::to_string(s.level) + " peer=" + s.peer.Text() +
                           " tcp=" + (s.tcp_fd >= 0 ? "open" : "closed") +
                           " reports=" + (s.reports_on ? "on" : "off");
        if (s.HasStream()) {
            line += std::string(" stream=") + TransportName(s.transport) + " ch=" + std::to_string(s.channel);
            if (s.stream) line += " frames=" + std::to_string(s.stream->frames());
            // A session in a group shares its streamer with others, so the frame count comes from
            // the group's entry and covers the whole group.
            if (s.group_channel >= 0) {
                auto g = groups_.find(s.group_channel);
                if (g != groups_.end()) line += " frames=" + std::to_string(g->second->stream->frames());
            }
        } else {
            line += " stream=none";
        }
        lines.push_back(line);
    }
    return lines;
}

bool Server::Kick(int session) {
    std::shared_ptr<Streamer> stop;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The range is checked before the cast, since 261 would otherwise be cut to 5 and hit
        // another session.
        std::shared_ptr<Session> s = session >= 0 && session < 256 ? FindSession(uint8_t(session)) : nullptr;
        if (!s) return false;
        log_->Add("kick session=" + std::to_string(s->id));
        // Stamped while the session still has its stream, so that AfterStreamGone can recognise a
        // close or keep-alive sent before the client noticed.
        if (s->HasStream()) s->stream_gone = Clock::now();
        if (s->stream) s->stream->RequestStop("kick");
        if (s->tcp_fd >= 0) simnet::ShutdownBoth(s->tcp_fd);
        stop = s->stream;
        s->stream = nullptr;
        if (s->group_channel >= 0) {
            auto g = groups_.find(s->group_channel);
            // The group ends with its last subscriber: from 2 to 1 it goes on, from 1 to 0 it is
            // erased and its stream stopped.
            if (g != groups_.end() && --g->second->subscribers <= 0) {
                if (!stop) stop = g->second->stream;
                groups_.erase(g);
            }
            s->group_channel = -1;
        }
        s->transport = 0xFF;
    }
    // Done after mutex_ is released, so that waiting for the stream holds up no other session.
    if (stop) stop->Stop("kick");
    return true;
}

void Server::ControlConnection(simnet::Fd fd) {
    std::string buffer;
    while (!stopping_) {
        uint8_t chunk[1024];
        size_t n = 0;
        simnet::Io r = simnet::RecvSome(fd.get(), chunk, sizeof chunk, kPollSliceMs, &n);
        // The short receive slices let the loop look at stopping_ again, so Stop can join this
        // worker even while the client is silent.
        if (r == simnet::Io::kTimeout) continue;
        if (r != simnet::Io::kOk) return;
        buffer.append(reinterpret_cast<const char*>(chunk), n);
        if (buffer.size() > 65536) return;  // no line is that long
        size_t nl;
        // A read may bring several lines or part of one: after "a\nb" the line "a" runs and "b"
        // waits in the buffer for its newline.
        while ((nl = buffer.find('\n')) != std::string::npos) {
            std::string line = buffer.substr(0, nl);
            buffer.erase(0, nl + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) continue;
            bool quit = false;
            std::string reply = RunControlCommand(*this, line, &quit);
            simnet::SendAll(fd.get(), reinterpret_cast<const uint8_t*>(reply.data()), reply.size(),
                            options_.io_timeout_ms);
            // The reply is already sent when the quit is requested. Calling Stop here instead
            // would make this worker's thread join itself.
            if (quit) RequestQuit();
        }
    }
}

}  // namespace sim
