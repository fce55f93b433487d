/*
 * Serves one TCP connection of the simulated recorder from its login to its close. ServeConnection
 * reads and checks the login, registers a session and hands a talk login to TalkLoop and other
 * types to CommandLoop, which reads requests one by one and passes them to their handlers.
 * Sessions, talk listeners, clock offset and configuration blocks are shared between connections
 * under mutex_. Faults taken from faults_ can delay, alter, cut or withhold replies. When a loop
 * returns, the session's TCP stream is stopped before the descriptor closes.
 */
#include "sim/server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

#include "media/common/bytes.h"
#include "recorder/proto/cmdheader.h"
#include "recorder/proto/commands.h"
#include "recorder/proto/upgrade.h"
#include "recorder/proto/dvrtime.h"
#include "media/common/frame.h"
#include "recorder/proto/login.h"
#include "recorder/config/config_exchange.h"
#include "sim/command_table.h"
#include "sim/talk_listener.h"
#include "sim/talk_source.h"
#include "sim/tonesource.h"

#include "sim/server_internal.h"

namespace sim {

using namespace detail;

// Reads, logs and discards what the peer sends until it closes, an error comes, the time is up or
// the server stops. A negative max_ms sets no time limit. Receiving in short slices lets a stop be
// noticed while the peer is silent.
void Server::Drain(int fd, const simnet::Endpoint& peer, int max_ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(max_ms < 0 ? 0 : max_ms);
    uint8_t sink[256];
    while (!stopping_ && (max_ms < 0 || Clock::now() < end)) {
        size_t n = 0;
        simnet::Io r = simnet::RecvSome(fd, sink, sizeof sink, kPollSliceMs, &n);
        if (r == simnet::Io::kClosed || r == simnet::Io::kError) return;
        if (r == simnet::Io::kOk) LogRx("tcp", peer, -1, -1, sink, n);
    }
}

void Server::HandleConnection(simnet::Fd fd, simnet::Endpoint peer) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Checked under the same lock as the insert, so a connection is not registered once
        // stopping_ is seen set.
        if (stopping_) return;
        connections_.insert(fd.get());
    }
    ServeConnection(fd.get(), peer);
    std::lock_guard<std::mutex> lock(mutex_);
    // The descriptor leaves the set before fd closes it on return; otherwise the set could name a
    // number the system has already given to another connection.
    connections_.erase(fd.get());
}

void Server::ServeConnection(int fd, simnet::Endpoint peer) {
    log_->Add("connect peer=" + peer.Text());
    uint8_t req[proto::kLoginRequestSize];
    size_t got = 0;
    // Only the header is read at first, so that a connection opening with another, perhaps
    // shorter, command is reported at once and not after waiting for a full login.
    simnet::Io r = simnet::RecvExact(fd, req, proto::kCmdHeaderSize, options_.login_timeout_ms, &got);
    if (r != simnet::Io::kOk) {
        if (got > 0) LogRx("tcp", peer, -1, -1, req, got);
        if (r == simnet::Io::kTimeout) Violation("tcp", peer, -1, 0, "no-login");
        log_->Add("disconnect peer=" + peer.Text() + " session=- reason=" + simnet::IoText(r));
        return;
    }
    proto::CMDHEADER h;
    proto::DecodeCmdHeader(req, got, &h);
    if (h.command != proto::kCmdLogin) {
        LogRx("tcp", peer, -1, -1, req, got);
        Violation("tcp", peer, -1, h.command, "first-not-login");
        log_->Add("disconnect peer=" + peer.Text() + " session=- reason=not-login");
        return;
    }
    size_t rest = 0;
    // The rest lands behind the header already in req, which is why the received total is 4 +
    // rest.
    r = simnet::RecvExact(fd, req + 4, sizeof req - 4, options_.login_timeout_ms, &rest);
    LogRx("tcp", peer, -1, -1, req, 4 + rest);
    if (r != simnet::Io::kOk) {
        Violation("tcp", peer, -1, h.command, "short-login got=" + std::to_string(4 + rest));
        log_->Add("disconnect peer=" + peer.Text() + " session=- reason=" + simnet::IoText(r));
        return;
    }
    proto::LOGINREQUEST login;
    proto::DecodeLoginRequest(req, sizeof req, &login);
    if (login.header.reserved != 0)
        Violation("tcp", peer, -1, h.command, "reserved got=" + Hex16(login.header.reserved) + " want=0x0000");
    // After the first zero byte the password field must hold nothing but zeros: "ab" followed by
    // 0, 0 passes, while "ab" followed by 0, "c" is reported. The login goes on in both cases.
    bool padding_ok = true;
    bool ended = false;
    for (uint8_t b : login.password) {
        if (b == 0) ended = true;
        else if (ended) padding_ok = false;
    }
    if (!padding_ok) Violation("tcp", peer, -1, h.command, "password-padding");
    const std::string password = proto::LoginPassword(login);
    if (login.type >= proto::kLoginTypeCount) {
        Violation("tcp", peer, -1, h.command, "login-type got=" + std::to_string(login.type));
    }

    // The pointers below refer to elements of this vector, so it must stay unchanged until the
    // reply is built. If a kind occurs twice, the last one counts.
    std::vector<Fault> faults = faults_.Take("login", login.type, -1);
    const Fault* refuse = nullptr;
    const Fault* silent = nullptr;
    const Fault* cut = nullptr;
    const Fault* wrong = nullptr;
    int delay_ms = 0;
    for (const Fault& f : faults) {
        log_->Add("fault " + f.Text() + " peer=" + peer.Text() + " type=" + std::to_string(login.type));
        if (f.kind == "delay") delay_ms = int(ParseNumber(f.value, 0));
        if (f.kind == "refuse") refuse = &f;
        if (f.kind == "silent") silent = &f;
        if (f.kind == "close-mid-reply") cut = &f;
        if (f.kind == "wrong-reply") wrong = &f;
    }
    if (silent) {
        // Say nothing; hold the connection until the client gives up.
        Drain(fd, peer, -1);
        log_->Add("disconnect peer=" + peer.Text() + " session=- reason=silent");
        return;
    }

    // A slow recorder: the reply waits; a client that gave up meanwhile finds
    // it on a closed connection.
    for (int slept = 0; slept < delay_ms && !stopping_; slept += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    proto::LOGINREPLY reply;
    bool accepted = false;
    uint16_t level = 0;
    // The order sets the precedence: a wrong-reply fault beats a refusal, a refusal beats the
    // check of the login type, and the passwords are consulted last.
    if (wrong) {
        reply.status = 0;
    } else if (refuse) {
        reply.status = uint16_t(ParseNumber(refuse->value, 1));
    } else if (login.type >= proto::kLoginTypeCount) {
        reply.status = options_.bad_password_status;
    } else if (options_.passwords.empty()) {
        accepted = true;
        level = 3;
    } else {
        reply.status = options_.bad_password_status;
        for (const PasswordEntry& e : options_.passwords) {
            if (e.password == password) {
                accepted = true;
                level = e.level;
                // The first matching entry decides the level, so the order of the list matters if
                // a password appears twice.
                break;
            }
        }
    }
    std::shared_ptr<Session> session;
    if (accepted) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Choosing the session byte and storing the session happen under one lock, so two logins
        // at once cannot get the same byte. A byte of 0 means none could be given, and the login
        // is refused with status 2.
        uint8_t id = NewSessionByte();
        if (id == 0) {
            accepted = false;
            reply.status = 2;
        } else {
            session = std::make_shared<Session>();
            session->id = id;
            session->type = login.type;
            session->level = level;
            session->peer = peer;
            session->login_time = NowLongTime();
            session->tcp_fd = fd;
            sessions_[id] = session;
            gone_.erase(id);
        }
    }
    if (accepted) {
        reply.session = session->id;
        // The status field has two meanings: the access level in an accepted reply and the refusal
        // code in a refused one.
        reply.status = level;
    } else {
        reply.header.command = wrong ? uint16_t(ParseNumber(wrong->value, kRefusedReply)) : kRefusedReply;
    }
    uint8_t out[proto::kLoginReplySize];
    proto::EncodeLoginReply(reply, out);
    // Three bytes are less than the four of a command header, so the client cannot even read the
    // reply's command.
    size_t send_n = cut ? 3 : sizeof out;
    LogTx("tcp", peer, accepted ? session->id : -1, -1, out, send_n);
    log_->Add(std::string("login peer=") + peer.Text() + " type=" + std::to_string(login.type) +
              " password=" + MaskedPassword(password) +
              (accepted ? " result=accepted session=" + std::to_string(session->id) + " level=" +
                              std::to_string(level)
                        : " result=refused status=" + std::to_string(reply.status)));
    simnet::SendAll(fd, out, send_n, options_.io_timeout_ms);
    if (cut) {
        simnet::ShutdownBoth(fd);
    } else if (!accepted) {
        // The client closes after a refusal; wait for that, but not for ever.
        Drain(fd, peer, options_.io_timeout_ms);
    } else if (session->type == proto::kLoginTalk) {
        TalkLoop(session, fd);
    } else {
        CommandLoop(session, fd);
        StopPlayback(session, "client-closed");
    }

    // The stream is detached under the lock but stopped after it is released, because Stop waits
    // for the sending thread and would hold up the other users of mutex_. It must end before the
    // caller closes the descriptor its sink writes to. A UDP stream or multicast subscription is
    // left alone here, and the session stays in sessions_.
    std::shared_ptr<Streamer> stream;
    if (session) {
        std::lock_guard<std::mutex> lock(mutex_);
        session->tcp_fd = -1;
        if (session->stream && session->transport == proto::kTransportTcp) {
            stream = session->stream;
            session->stream = nullptr;
            session->transport = 0xFF;
            session->stream_gone = Clock::now();
        }
    }
    if (stream) stream->Stop("client-closed");
    log_->Add("disconnect peer=" + peer.Text() + " session=" + (session ? std::to_string(session->id) : "-"));
}

// Talks in both directions on one connection: a Streamer sends the recorder's sound from its own
// thread while this loop reads the client's frames, decodes them for the listener and reports
// fields that differ from the rule. Returning ends the connection, and ServeConnection then stops
// the stream.
void Server::TalkLoop(const std::shared_ptr<Session>& s, int fd) {
    const simnet::Endpoint peer = s->peer;
    const std::string who = "session=" + std::to_string(s->id);
    const TalkFrameRule& rule = TalkFrame();
    long stop_after = -1, close_after = -1, oversize_at = -1;
    bool silent = false;
    for (const Fault& f : faults_.Take("talk", s->type, -1)) {
        log_->Add("fault " + f.Text() + " " + who);
        if (f.kind == "silent") silent = true;
        if (f.kind == "stop-after") stop_after = ParseNumber(f.value, 0);
        if (f.kind == "close-after") close_after = ParseNumber(f.value, 0);
        if (f.kind == "oversize") oversize_at = ParseNumber(f.value, 10);
    }
    auto listener = std::make_shared<TalkListener>(rule.sample_rate);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The listener is not taken out when the loop ends, so TalkTone can still measure a talk
        // whose connection has closed.
        talk_listeners_[s->id] = listener;
        last_talk_session_ = s->id;
        if (!silent) {
            // The recorder speaks at once: the client's audio player waits for data.
            Streamer::Config c;
            c.sources.push_back(std::make_unique<TalkSource>(std::make_unique<ToneSource>(0, NowLongTime()),
                                                             stop_after, oversize_at));
            c.sink = std::make_unique<TcpSink>(fd, options_.io_timeout_ms);
            c.close_after = close_after;
            c.tag = who + " talk transport=tcp dest=" + peer.Text();
            c.log_frames = options_.log_frames;
            s->stream = std::make_shared<Streamer>(std::move(c), log_);
            s->transport = proto::kTransportTcp;
            // Started while mutex_ is still held, so a thread that finds the stream in the session
            // finds it already running.
            s->stream->Start();
        }
    }
    // A length field of 16 bits announces at most 65535 bytes, so no frame can overrun this
    // buffer. The sample buffer has room for two samples per payload byte.
    std::vector<uint8_t> payload(0x10000);
    std::vector<int16_t> pcm(2 * payload.size());
    uint64_t count = 0;
    while (!stopping_) {
        uint8_t head[16];
        size_t got = 0;
        // The wait for a frame's first byte has no overall limit, since a silent talker is
        // allowed; the short slices only serve to notice a stop. Once a frame has begun, the rest
        // must come within the I/O timeout.
        simnet::Io r = simnet::RecvSome(fd, head, 1, kPollSliceMs, &got);
        if (r == simnet::Io::kTimeout) continue;
        if (r != simnet::Io::kOk) return;
        size_t more = 0;
        // The header size in the rule has to be 16: head holds no more, and the fields read below
        // reach up to byte 15.
        r = simnet::RecvExact(fd, head + 1, rule.header_size - 1, options_.io_timeout_ms, &more);
        if (r != simnet::Io::kOk) {
            LogRx("tcp", peer, s->id, -1, head, 1 + more);
            Violation("tcp", peer, s->id, 0, "short-talk-frame");
            return;
        }
        if (!std::equal(rule.magic, rule.magic + 4, head)) {
            LogRx("tcp", peer, s->id, -1, head, rule.header_size);
            Violation("tcp", peer, s->id, 0, "talk-magic");
            return;  // a talk connection carries nothing but frames
        }
        const uint32_t back_link = media::GetU32BE(head + 4);
        const uint32_t time = media::GetU32BE(head + 8);
        const uint8_t channel = head[12];
        const uint8_t type = head[13];
        const uint16_t length = media::GetU16BE(head + 14);
        size_t body = 0;
        // The length is taken as announced even if it breaks the rule, because the next frame can
        // only be found behind this body.
        r = simnet::RecvExact(fd, payload.data(), length, options_.io_timeout_ms, &body);
        if (r != simnet::Io::kOk) {
            Violation("tcp", peer, s->id, 0, "short-talk-frame got=" + std::to_string(body));
            return;
        }
        // Whatever its length, an audio block is heard: the recorder decodes
        // what it is given, before the frame's log line tells a test it came.
        if (type == rule.type && length >= rule.block_header_size) {
            const size_t n = media::AdpcmDecodeBlock(payload.data(), length, pcm.data(), pcm.size());
            listener->Add(pcm.data(), n);
        }
        ++count;
        log_->Add("talk-frame " + who + " n=" + std::to_string(count) + " ch=" + std::to_string(channel) +
                  " type=" + std::to_string(type) + " len=" + std::to_string(length) +
                  " head=" + HexText(head, rule.header_size));
        // A failed check is reported and the loop goes on: a frame with wrong fields has still
        // been read whole, so the next one is found.
        auto check = [&](bool ok, const std::string& what) {
            if (!ok) Violation("tcp", peer, s->id, 0, what);
        };
        check(back_link == rule.back_link, "talk-back-link got=" + std::to_string(back_link));
        check(time == rule.time, "talk-time got=" + std::to_string(time));
        check(channel == rule.channel || channel == rule.stopped_channel, "talk-channel got=" + std::to_string(channel));
        check(type == rule.type, "talk-type got=" + std::to_string(type));
        check(length == rule.length, "talk-length got=" + std::to_string(length));
        // The payload buffer is reused, so in a shorter block these bytes could be left over from
        // an earlier frame.
        if (length >= rule.block_header_size) {
            check(payload[2] <= rule.max_step_index, "talk-step-index got=" + std::to_string(payload[2]));
            check(payload[3] == 0, "talk-block-reserved got=" + std::to_string(payload[3]));
        }
    }
}

// Answers with the strength of one frequency in a talk session's recent sound; a negative session
// picks the latest talk. Returns false if that session has no listener.
bool Server::TalkTone(double hz, int session, std::string* answer) {
    std::shared_ptr<TalkListener> listener;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (session < 0) session = last_talk_session_;
        auto it = talk_listeners_.find(session);
        if (it != talk_listeners_.end()) listener = it->second;
    }
    if (!listener) {
        *answer = "no talk session";
        return false;
    }
    // Measured outside mutex_; the shared pointer copied above keeps the listener alive meanwhile.
    const ToneReading r = listener->Measure(hz);
    char text[160];
    std::snprintf(text, sizeof text, "session=%d hz=%g samples=%zu amplitude=%.1f strength=%.4f blocks=%llu age=%lld",
                  session, hz, r.samples, r.amplitude, r.strength, static_cast<unsigned long long>(r.blocks),
                  r.age_ms);
    *answer = text;
    return true;
}

// Reads one command at a time and hands it to the handler that fits the command and the session's
// type. Returning closes the connection, which happens when the client leaves, a request comes
// incomplete, the command's size is unknown or a handler returns false.
void Server::CommandLoop(const std::shared_ptr<Session>& s, int fd) {
    const simnet::Endpoint peer = s->peer;
    // The header of a command that ended an upload, read by the upload.
    uint8_t pending[proto::kCmdHeaderSize];
    bool has_pending = false;
    while (!stopping_) {
        uint8_t head[proto::kCmdHeaderSize];
        simnet::Io r = simnet::Io::kOk;
        // An upload finds its end by reading the header of the command after it. Those four bytes
        // are gone from the socket, so they have to be used here before anything more is received.
        if (has_pending) {
            std::copy(pending, pending + sizeof pending, head);
            has_pending = false;
        } else {
            size_t got = 0;
            r = simnet::RecvSome(fd, head, 1, kPollSliceMs, &got);
            // No byte yet means an idle client, not an error: an open session may stay quiet as
            // long as it likes.
            if (r == simnet::Io::kTimeout) continue;
            if (r != simnet::Io::kOk) return;
            size_t more = 0;
            r = simnet::RecvExact(fd, head + 1, 3, options_.io_timeout_ms, &more);
            if (r != simnet::Io::kOk) {
                LogRx("tcp", peer, s->id, -1, head, 1 + more);
                Violation("tcp", peer, s->id, 0, "short-header");
                return;
            }
        }
        proto::CMDHEADER h;
        proto::DecodeCmdHeader(head, 4, &h);
        // Searches and upgrades go to their handlers with only the header read, so the handlers
        // take the rest of the request from the socket themselves.
        if (h.command == proto::kCmdSearch || h.command == proto::kCmdSearchByCard) {
            if (!HandleSearch(s, fd, head)) return;
            continue;
        }
        if (proto::UpgradeBaseOfStart(h.command) != 0) {
            if (!HandleUpgrade(s, fd, head, pending, &has_pending)) return;
            continue;
        }
        const CommandRule* rule = FindCommandRule(h.command);
        // The size covers the whole request including its four header bytes, hence the size - 4 in
        // the read below.
        const uint32_t size = rule ? rule->request_size : 0;
        if (size == 0) {
            LogRx("tcp", peer, s->id, -1, head, 4);
            Violation("tcp", peer, s->id, h.command, "unexpected-command");
            return;  // without a known size the stream of commands cannot be followed
        }
        std::vector<uint8_t> request(head, head + 4);
        request.resize(size);
        size_t body = 0;
        r = simnet::RecvExact(fd, request.data() + 4, size - 4, options_.io_timeout_ms, &body);
        if (r != simnet::Io::kOk) {
            LogRx("tcp", peer, s->id, -1, request.data(), 4 + body);
            Violation("tcp", peer, s->id, h.command, "short-request got=" + std::to_string(4 + body));
            return;
        }
        long channel = -1;
        // The 9-byte stream requests carry their channel behind the session byte.
        if (size == 9) channel = long(media::GetU32BE(request.data() + 5));
        LogRx("tcp", peer, s->id, channel, request.data(), request.size());
        if (h.reserved != 0) Violation("tcp", peer, s->id, h.command, "reserved got=" + Hex16(h.reserved) + " want=0x0000");

        // A close on a session of another type is reported but still carried out; the play-end
        // branch below treats its session type the same way.
        if (h.command == proto::kCmdStreamClose) {
            if (s->type != proto::kLoginFrameView)
                Violation("tcp", peer, s->id, h.command, "close-on-tcp");
            HandleStreamClose(request.data(), request.size(), peer, true);
        } else if (h.command == proto::kCmdPlayEnd) {
            if (s->type != proto::kLoginPlayback)
                Violation("tcp", peer, s->id, h.command, "play-end-type=" + std::to_string(s->type));
            // The body is zero, or the tag of the file being played when the player failed.
            const uint32_t tag = media::GetU32BE(request.data() + 4);
            if (media::GetU32BE(request.data() + 8) != 0 || (tag != 0 && tag != s->playing_tag))
                Violation("tcp", peer, s->id, h.command, "play-end-body");
            StopPlayback(s, "play-end");
        } else if (h.command == proto::kCmdDownload || h.command == proto::kCmdPlayFile) {
            if (!HandleFileRequest(s, fd, h.command, request)) return;
        } else if (s->type == proto::kLoginAdmin) {
            if (!HandleAdminCommand(s, fd, h.command, request)) return;
        } else {
            // The request was read whole, so the connection can go on with the next command.
            Violation("tcp", peer, s->id, h.command, "command-on-type=" + std::to_string(s->type));
        }
    }
}

// Carries out an admin command in two stages: the switch does the work and fills the reply's body,
// then faults may change the reply before it is sent. False tells CommandLoop to close the
// connection; true keeps it open, also where no reply was sent.
bool Server::HandleAdminCommand(const std::shared_ptr<Session>& s, int fd, uint16_t command,
                                const std::vector<uint8_t>& request) {
    // Starts with room for the header alone; the cases add their data behind it, and the header is
    // written last, once the reply code is final.
    std::vector<uint8_t> reply(proto::kCmdHeaderSize);
    const CommandRule* rule = FindCommandRule(command);
    uint16_t reply_code = rule ? rule->reply : 0;
    switch (command) {
    case proto::kCmdReportsOn:
    case proto::kCmdReportsOff: {
        std::lock_guard<std::mutex> lock(mutex_);
        s->reports_on = command == proto::kCmdReportsOn;
        // Talk sessions whose client had not closed them when this came: what
        // the client did first, read from the connections' own state rather
        // than from which of our threads logs first.
        int talks = 0;
        // ServeConnection sets tcp_fd to -1 under this same lock before the descriptor closes, so
        // the sockets probed here are still open.
        for (const auto& kv : sessions_)
            if (kv.second->type == proto::kLoginTalk && kv.second->tcp_fd >= 0 && !simnet::PeerClosed(kv.second->tcp_fd))
                ++talks;
        log_->Add(std::string("reports session=") + std::to_string(s->id) + (s->reports_on ? " on" : " off") +
                  " talks-open=" + std::to_string(talks));
        break;
    }
    case proto::kCmdGetTime: {
        std::time_t now;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The machine's own clock is left alone. The recorder's time is kept as an offset to
            // it, which the set-time command stores.
            now = std::time(nullptr) + std::time_t(clock_offset_);
        }
        std::tm tm{};
        localtime_r(&now, &tm);
        proto::DVRTIME t;
        t.year = uint16_t(tm.tm_year + 1900);
        t.month = uint8_t(tm.tm_mon + 1);
        t.day = uint8_t(tm.tm_mday);
        t.hour = uint8_t(tm.tm_hour);
        t.minute = uint8_t(tm.tm_min);
        t.second = uint8_t(tm.tm_sec);
        reply.resize(proto::kCmdHeaderSize + proto::kDvrTimeSize);
        proto::EncodeDvrTime(t, reply.data() + 4);
        break;
    }
    case proto::kCmdSetTime: {
        proto::DVRTIME t;
        proto::DecodeDvrTime(request.data() + 4, request.size() - 4, &t);
        char text[40];
        std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", t.year, t.month, t.day, t.hour,
                      t.minute, t.second);
        std::tm tm{};
        tm.tm_year = t.year - 1900;
        tm.tm_mon = t.month - 1;
        tm.tm_mday = t.day;
        tm.tm_hour = t.hour;
        tm.tm_min = t.minute;
        tm.tm_sec = t.second;
        // A value of -1 lets mktime work out whether daylight saving time applies on that date.
        tm.tm_isdst = -1;
        std::time_t wanted = std::mktime(&tm);
        // The test reads the received fields and not tm, because mktime carries excess values
        // over: month 13 would turn into January of the next year and look valid.
        bool valid = t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour < 24 &&
                     t.minute < 60 && t.second < 60 && t.year >= 2000 && wanted != std::time_t(-1);
        if (t.reserved != 0) Violation("tcp", s->peer, s->id, command, "time-reserved");
        if (!valid) {
            Violation("tcp", s->peer, s->id, command, std::string("bad-time value=") + text);
        } else {
            std::lock_guard<std::mutex> lock(mutex_);
            // Setting a time one hour ahead stores 3600, and later time requests add that to the
            // current time. A bad time leaves the offset as it was, yet the command is still
            // answered.
            clock_offset_ = (long long)(wanted - std::time(nullptr));
        }
        log_->Add("set-time session=" + std::to_string(s->id) + " value=" + text);
        break;
    }
    case proto::kCmdGetSysConfig: {
        std::lock_guard<std::mutex> lock(mutex_);
        // The lock covers both the sizing and the copy, so the block cannot change between them.
        // The channel count lies at offset 4, the block's length at 6 and the block itself from 8.
        reply.resize(proto::kCmdHeaderSize + korvex::kSysConfigPrefixSize + sysconfig_.size());
        media::PutU16BE(reply.data() + 4, uint16_t(options_.channels));
        media::PutU16BE(reply.data() + 6, uint16_t(sysconfig_.size()));
        std::copy(sysconfig_.begin(), sysconfig_.end(), reply.begin() + 8);
        break;
    }
    case proto::kCmdSetSysConfig: {
        uint16_t channels = media::GetU16BE(request.data() + 4);
        uint16_t length = media::GetU16BE(request.data() + 6);
        if (channels != options_.channels)
            Violation("tcp", s->peer, s->id, command, "channels got=" + std::to_string(channels));
        if (length != korvex::kSysConfigSize)
            Violation("tcp", s->peer, s->id, command, "length got=" + std::to_string(length));
        std::lock_guard<std::mutex> lock(mutex_);
        // Wrong counts are reported but do not stop the store: what lies behind the eight leading
        // bytes is kept as sent, and later reads return it.
        sysconfig_.assign(request.begin() + 8, request.end());
        break;
    }
    case proto::kCmdGetRecConfig: {
        std::lock_guard<std::mutex> lock(mutex_);
        reply.insert(reply.end(), recconfig_.begin(), recconfig_.end());
        break;
    }
    case proto::kCmdSetRecConfig: {
        std::lock_guard<std::mutex> lock(mutex_);
        // This block has no prefix of count and length, so it begins right behind the header.
        recconfig_.assign(request.begin() + 4, request.end());
        break;
    }
    case proto::kCmdReadInfo:
    case proto::kCmdReadRunLog:
    case proto::kCmdReadAlarmLog:
    case proto::kCmdReadSwitches:
    case proto::kCmdRecordMask:
        HandleRecorderState(s, command, request, &reply);
        break;
    // Neither command changes any state here: each is logged and then answered like the others.
    case proto::kCmdReboot:
    case proto::kCmdFactoryDefaults:
        log_->Add(std::string(command == proto::kCmdReboot ? "reboot" : "factory-defaults") +
                  " session=" + std::to_string(s->id));
        break;
    case proto::kCmdSetSwitch:
    case proto::kCmdRecordStart:
    case proto::kCmdRecordStop:
        HandleRecorderState(s, command, request, &reply);
        break;
    default:
        if (!proto::IsKeypadCommand(command)) {
            log_->Add("unsupported session=" + std::to_string(s->id) + " cmd=" + Hex16(command) +
                      " name=" + proto::CommandName(command));
            // A command that is known by size but has no case here is logged and left unanswered,
            // and the connection stays open.
            return true;
        }
        log_->Add("keypad session=" + std::to_string(s->id) + " code=" + Hex16(command));
        break;
    }
    // Leaves before the faults are taken, so a command without a reply does not use one up.
    if (reply_code == 0) return true;
    bool close_after = false;
    int delay_ms = 0;
    for (const Fault& f : faults_.Take("admin", s->type, -1, command)) {
        log_->Add("fault " + f.Text() + " session=" + std::to_string(s->id) + " cmd=" + Hex16(command));
        // The command itself has already taken effect; only its answer is withheld.
        if (f.kind == "silent") return true;
        if (f.kind == "delay") delay_ms = int(ParseNumber(f.value, 0));
        if (f.kind == "wrong-reply") reply_code = uint16_t(ParseNumber(f.value, command));
        // The system configuration announces its own length, so the fault changes the field and
        // the body together. A value of 100 gives a reply of 108 bytes that the client can read to
        // its end, and the connection stays open.
        if (command == proto::kCmdGetSysConfig && (f.kind == "short-body" || f.kind == "long-body")) {
            // The length field says what follows, and that much follows.
            const size_t length = size_t(ParseNumber(f.value, 4000)) & 0xFFFF;
            // A shorter length cuts the real block, and a longer one pads it with zeros.
            reply.resize(8 + length, 0);
            media::PutU16BE(reply.data() + 6, uint16_t(length));
        } else if (f.kind == "short-body") {
            const size_t body = reply.size() - proto::kCmdHeaderSize;
            // Without a value half the body is kept, so 10 bytes become 5. A value no smaller than
            // the body leaves the reply whole, but the connection still closes after it.
            const size_t keep = size_t(ParseNumber(f.value, long(body / 2)));
            if (keep < body) reply.resize(proto::kCmdHeaderSize + keep);
            // This reply has no length field to announce the cut, so closing the connection is
            // what tells the client that no more will come.
            close_after = true;
        }
    }
    // A slow recorder: the reply waits, as the login's does.
    for (int slept = 0; slept < delay_ms && !stopping_; slept += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    proto::EncodeBareCommand(reply_code, reply.data());
    LogTx("tcp", s->peer, s->id, -1, reply.data(), reply.size());
    const bool sent = simnet::SendAll(fd, reply.data(), reply.size(), options_.io_timeout_ms) == simnet::Io::kOk;
    // A failed send also ends the connection, since part of the reply may have gone out and the
    // client could not find the start of the next one.
    return sent && !close_after;
}

}  // namespace sim
