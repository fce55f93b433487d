/*
 * Serves the datagram commands: one loop receives them, logs them, hands them to a handler and
 * regularly clears out what has ended or timed out. An open sends a reply and then attaches a
 * stream to the session, either a streamer of its own over TCP or UDP or a place in a multicast
 * group shared per channel. Keep-alives renew the session's time stamp, which the clean-up
 * compares with its limits, and a close detaches the stream. Sessions and groups are guarded by
 * mutex_; streamers are collected under it and stopped after its release, so Stop does not hold up
 * other users of the lock.
 */
#include "sim/server.h"

#include "media/common/bytes.h"
#include "recorder/proto/cmdheader.h"
#include "recorder/proto/commands.h"
#include "recorder/proto/login.h"
#include "recorder/proto/ptz.h"

#include "sim/command_table.h"
#include "sim/server_internal.h"

namespace sim {

using namespace detail;

namespace {

// Frames a stream sends before a channel dropped by a fault stops: the
// dropped channel has been shown by then.
constexpr uint64_t kDropChannelAfter = 100;

size_t RequestSize(uint16_t code) {
    const CommandRule* rule = FindCommandRule(code);
    return rule ? rule->request_size : 0;
}

}  // namespace

void Server::UdpLoop() {
    std::vector<uint8_t> buf(kMaxDatagram);
    auto last = Clock::now();
    while (!stopping_) {
        simnet::Endpoint from;
        long n = simnet::RecvFrom(udp_.get(), buf.data(), buf.size(), &from, kPollSliceMs);
        if (n >= 0) HandleDatagram(buf.data(), size_t(n), from);
        // Checked after each receive, whether or not it brought anything, so steady traffic cannot
        // keep the clean-up from running; the interval keeps it from running on every datagram.
        if (Clock::now() - last >= std::chrono::milliseconds(kPollSliceMs)) {
            Housekeeping();
            last = Clock::now();
        }
    }
}

void Server::HandleDatagram(const uint8_t* data, size_t n, const simnet::Endpoint& from) {
    proto::CMDHEADER h;
    if (!proto::DecodeCmdHeader(data, n, &h)) {
        LogRx("udp", from, -1, -1, data, n);
        Violation("udp", from, -1, 0, "short-datagram len=" + std::to_string(n));
        return;
    }
    int session = n > 4 ? data[4] : -1;
    long channel = -1;
    // Picked out here just for the log line; the handlers decode it again. The field is 32 bits
    // big-endian, at offset 5 in stream requests and 7 in the camera packets, so bytes 00 00 00 03
    // log as channel 3. The size tests keep a short datagram from being read past its end, and
    // channel then stays -1.
    if (n >= proto::kStreamRequestSize &&
        (h.command == proto::kCmdStreamOpen || h.command == proto::kCmdStreamClose || h.command == proto::kCmdKeepAlive))
        channel = long(media::GetU32BE(data + 5));
    else if (n >= proto::kPtzPacketSize && h.command >= proto::kCmdPtzPanTilt && h.command <= proto::kCmdPtzPicture)
        channel = long(media::GetU32BE(data + 7));
    else if (n >= proto::kPtzSwitchPacketSize && h.command == proto::kCmdPtzSwitch)
        channel = long(media::GetU32BE(data + 7));
    LogRx("udp", from, session, channel, data, n);
    switch (h.command) {
    case proto::kCmdStreamOpen: HandleStreamOpen(data, n, from); break;
    case proto::kCmdStreamClose: HandleStreamClose(data, n, from, false); break;
    case proto::kCmdKeepAlive: HandleKeepAlive(data, n, from); break;
    case proto::kCmdPtzPanTilt:
    case proto::kCmdPtzLens:
    case proto::kCmdPtzPicture:
    case proto::kCmdPtzSwitch: HandlePtz(data, n, from); break;
    default: Violation("udp", from, session, h.command, "unexpected-datagram"); break;
    }
}

// Builds the streamer but does not start it, so the caller can still set a channel drop. The
// standard is a parameter because a fault can change it in the reply, and the sources are to match
// what the client was told.
std::unique_ptr<Streamer> Server::MakeStreamer(const std::vector<int>& channels, uint8_t standard,
                                               std::unique_ptr<FrameSink> sink, long close_after,
                                               long trickle_after, const std::string& tag) {
    Streamer::Config c;
    uint32_t start = NowLongTime();
    for (int ch : channels) {
        StreamParams p;
        p.channel = ch;
        p.standard = standard;
        p.resolution = options_.resolution;
        p.quality = options_.quality;
        p.frame_rate = options_.frame_rate;
        p.audio = options_.audio != 0;
        p.start_time = start;
        std::unique_ptr<FrameSource> src = factory_(p);
        // A channel for which the factory yields nothing is left out, so there may be fewer
        // sources than channels.
        if (src) c.sources.push_back(std::move(src));
    }
    c.sink = std::move(sink);
    c.close_after = close_after;
    c.trickle_after = trickle_after;
    c.tag = tag;
    c.log_frames = options_.log_frames;
    return std::make_unique<Streamer>(std::move(c), log_);
}

// Works in a fixed order: check the request, detach a stream that is still open, apply the armed
// faults, send the reply, start the stream. Faults are taken after the checks, so a refused
// request takes none. A mismatch in peer address, reserved field or excess length is just reported
// and the open goes on.
void Server::HandleStreamOpen(const uint8_t* data, size_t n, const simnet::Endpoint& from) {
    const uint16_t cmd = proto::kCmdStreamOpen;
    const size_t want_size = RequestSize(cmd);
    if (n != want_size) {
        Violation("udp", from, n > 4 ? data[4] : -1, cmd, "size got=" + std::to_string(n) + " want=" + std::to_string(want_size));
        if (n < proto::kStreamRequestSize) return;
    }
    proto::STREAMREQUEST req;
    proto::DecodeStreamRequest(data, n, &req);
    std::vector<std::shared_ptr<Streamer>> to_stop;
    std::unique_lock<std::mutex> lock(mutex_);
    std::shared_ptr<Session> s = FindSession(req.session);
    if (!s) {
        Violation("udp", from, req.session, cmd, "unknown-session");
        return;
    }
    if (s->type != proto::kLoginLive && s->type != proto::kLoginFrameView) {
        Violation("udp", from, s->id, cmd, "open-on-type=" + std::to_string(s->type));
        return;
    }
    if (from.ip != s->peer.ip) Violation("udp", from, s->id, cmd, "peer-address login=" + s->peer.IpText());
    const bool frame_view = s->type == proto::kLoginFrameView;
    uint16_t want_reserved = frame_view ? 0 : proto::kLiveOpenReserved;
    if (req.header.reserved != want_reserved)
        Violation("udp", from, s->id, cmd, "reserved got=" + Hex16(req.header.reserved) + " want=" + Hex16(want_reserved));
    std::vector<int> channels;
    const int count = options_.channels;
    if (frame_view) {
        for (int c = 0; c < 32; ++c)
            if (req.channel & (1u << c)) channels.push_back(c);
        // Each set bit is a channel: mask 0x5 opens channels 0 and 2. With 8 channels, mask 0x101
        // leaves 1 after the shift and is refused. The count < 32 test comes first because
        // shifting a 32-bit value by 32 is undefined.
        if (channels.empty() || (count < 32 && (req.channel >> count) != 0)) {
            Violation("udp", from, s->id, cmd, "bad-mask got=" + std::to_string(req.channel));
            return;
        }
    } else if (req.channel == proto::kAllChannels && count == 16) {
        // The all-channels value has this meaning on a 16-channel recorder; with other counts it
        // goes on to the range test like any number.
        for (int c = 0; c < count; ++c) channels.push_back(c);
    } else if (req.channel < uint32_t(count)) {
        channels.push_back(int(req.channel));
    } else {
        Violation("udp", from, s->id, cmd, "bad-channel got=" + std::to_string(req.channel));
        return;
    }
    // Opening again is a violation, but the request still replaces the old stream. A group is
    // given up by lowering its count; when that reaches 0 the group is erased and its stream is
    // stopped too.
    if (s->HasStream()) {
        Violation("udp", from, s->id, cmd, "already-open");
        if (s->stream) to_stop.push_back(s->stream);
        s->stream = nullptr;
        if (s->group_channel >= 0) {
            auto g = groups_.find(s->group_channel);
            if (g != groups_.end() && --g->second->subscribers <= 0) {
                to_stop.push_back(g->second->stream);
                groups_.erase(g);
            }
            s->group_channel = -1;
        }
        s->transport = 0xFF;
    }

    s->stream_gone = {};  // a new stream: what ended before is answered for
    // Stays set if a fault or an error below keeps the stream from starting. The next close can
    // then tell that an open came before it and is not reported as having no stream.
    s->open_without_stream = true;
    s->channel = req.channel;
    const int filter_channel = frame_view ? -1 : int(req.channel);
    std::vector<Fault> faults = faults_.Take("open", s->type, filter_channel);
    std::vector<Fault> stream_faults = faults_.Take("stream", s->type, filter_channel);
    proto::STREAMREPLY reply;
    reply.audio = options_.audio;
    reply.quality = options_.quality;
    reply.frame_rate = options_.frame_rate;
    reply.standard = options_.standard;
    reply.resolution = options_.resolution;
    reply.transport = options_.transport;
    // A group is keyed by one channel, so a live open of several falls back to UDP. The fault loop
    // runs later and can still put another transport in the reply.
    if (!frame_view && channels.size() > 1 && reply.transport == proto::kTransportMulticast)
        reply.transport = proto::kTransportUdp;
    bool silent = false, cut = false, named_group = false;
    uint32_t fault_group = 0;
    long close_after = -1, trickle_after = -1;
    int drop_channel = -1;
    for (const Fault& f : faults) {
        log_->Add("fault " + f.Text() + " session=" + std::to_string(s->id));
        if (f.kind == "silent") silent = true;
        if (f.kind == "wrong-reply") reply.header.command = uint16_t(ParseNumber(f.value, kDefaultWrongStreamReply));
        if (f.kind == "close-mid-reply") cut = true;
        if (f.kind == "standard") reply.standard = f.value == "ntsc" ? proto::kStandardNtsc : proto::kStandardPal;
        if (f.kind == "transport") reply.transport = uint8_t(ParseNumber(f.value, 0));
        if (f.kind == "group") named_group = simnet::ParseIpv4(f.value, &fault_group);
    }
    // Any kind other than drop-channel and trickle-after is read as the value for close_after.
    for (const Fault& f : stream_faults) {
        log_->Add("fault " + f.Text() + " session=" + std::to_string(s->id));
        if (f.kind == "drop-channel") drop_channel = int(ParseNumber(f.value, 0));
        else if (f.kind == "trickle-after") trickle_after = ParseNumber(f.value, 0);
        else close_after = ParseNumber(f.value, 0);
    }
    const int channel_log = frame_view ? -1 : int(req.channel);
    if (reply.transport == proto::kTransportMulticast) {
        reply.group = named_group ? fault_group : options_.group;
        // Each channel gets its own port: with a base of 5000, channel 3 is sent to 5003.
        reply.port = uint16_t(options_.group_port + channels[0]);
    }
    uint8_t out[proto::kStreamReplySize];
    proto::EncodeStreamReply(reply, out);
    // No reply goes out, but a stream replaced above must still be stopped, as in each early
    // return from here on.
    if (silent) {
        lock.unlock();
        for (auto& st : to_stop) st->Stop("reopen");
        return;
    }
    if (cut) {
        // Half the reply goes out and the session's TCP connection is shut down but not closed
        // here, so tcp_fd keeps its value.
        SendDatagram(out, proto::kStreamReplySize / 2, from, s->id, channel_log);
        if (s->tcp_fd >= 0) simnet::ShutdownBoth(s->tcp_fd);
        lock.unlock();
        for (auto& st : to_stop) st->Stop("reopen");
        return;
    }
    SendDatagram(out, sizeof out, from, s->id, channel_log);
    s->udp_peer = from;
    // The time-out counts from the open; without this, Housekeeping would measure from an older
    // time and could end the new stream at once.
    s->last_keepalive = Clock::now();
    // No stream follows a reply with a wrong command, nor a multicast reply naming a group from a
    // fault: the sender below uses options_.group, which need not be the group the client was
    // told.
    if (reply.header.command != proto::kCmdStreamReply ||
        (named_group && reply.transport == proto::kTransportMulticast)) {
        lock.unlock();
        for (auto& st : to_stop) st->Stop("reopen");
        return;
    }

    // A frame view told transport 2 takes it as TCP, as the client does.
    const uint8_t stream_transport =
        frame_view && reply.transport == proto::kTransportMulticast ? uint8_t(proto::kTransportTcp) : reply.transport;
    std::string tag = "session=" + std::to_string(s->id) + " ch=" +
                      (frame_view ? "mask:" + std::to_string(req.channel) : std::to_string(req.channel)) +
                      " transport=" + TransportName(stream_transport);
    switch (stream_transport) {
    case proto::kTransportTcp:
        if (s->tcp_fd < 0) {
            Violation("udp", from, s->id, cmd, "tcp-session-closed");
            break;
        }
        s->stream = MakeStreamer(channels, reply.standard,
                                 std::make_unique<TcpSink>(s->tcp_fd, options_.io_timeout_ms), close_after,
                                 trickle_after, tag + " dest=" + s->peer.Text());
        // This is the transport in use, not the one in the reply: a frame view told multicast is
        // stored as TCP, which exempts it from the UDP time-out.
        s->transport = stream_transport;
        if (drop_channel >= 0) s->stream->DropChannel(drop_channel, kDropChannelAfter);
        s->stream->Start();
        break;
    case proto::kTransportUdp:
        // The stream leaves through the command socket and goes to the address and port the open
        // came from, which may differ from the login's peer.
        s->stream = MakeStreamer(channels, reply.standard,
                                 std::make_unique<DatagramSink>(udp_.get(), from, options_.udp_chunk), close_after,
                                 trickle_after, tag + " dest=" + from.Text());
        s->transport = reply.transport;
        if (drop_channel >= 0) s->stream->DropChannel(drop_channel, kDropChannelAfter);
        s->stream->Start();
        break;
    case proto::kTransportMulticast: {
        const int ch = channels[0];
        simnet::Endpoint group{options_.group, reply.port};
        // Makes an empty entry if the channel has none, which is why the failure path below has to
        // erase it.
        auto& g = groups_[ch];
        // A running group is simply joined, so one streamer serves all its viewers and keeps the
        // standard and the stream faults of the open that created it. An ended one is replaced.
        if (!g || g->stream->ended()) {
            if (g && g->stream) to_stop.push_back(g->stream);
            std::string error;
            // Bound to the command address (loopback), the system would send
            // out of loopback whatever the route says.
            simnet::Fd fd = simnet::UdpBind(simnet::Endpoint{options_.multicast_if, 0}, &error);
            if (!fd.valid() || !simnet::SetMulticastSender(fd.get(), options_.multicast_if, 1)) {
                log_->Add("error multicast-sender " + error);
                groups_.erase(ch);
                break;
            }
            // Sessions that joined the ended stream may still hold this group and lower the count
            // on leaving, so it carries over: with 2 left, this open makes it 3.
            int subscribers = g ? g->subscribers : 0;
            g = std::make_shared<GroupStream>();
            g->subscribers = subscribers;
            g->stream = MakeStreamer(channels, reply.standard,
                                     std::make_unique<MulticastSink>(std::move(fd), group, options_.udp_chunk),
                                     close_after, trickle_after,
                                     "group=" + std::to_string(ch) + " ch=" + std::to_string(ch) +
                                         " transport=multicast dest=" + group.Text());
            g->stream->Start();
        }
        // Counts new and joining sessions alike. Two viewers of a channel make 2; the first close
        // leaves 1 and the stream running, the second leaves 0 and ends it.
        ++g->subscribers;
        s->group_channel = ch;
        s->transport = reply.transport;
        log_->Add("subscribe session=" + std::to_string(s->id) + " ch=" + std::to_string(ch) +
                  " dest=" + group.Text());
        break;
    }
    default:
        log_->Add("stream-none session=" + std::to_string(s->id) + " reason=unknown-transport transport=" +
                  std::to_string(reply.transport));
        break;
    }
    s->open_without_stream = !s->HasStream();
    lock.unlock();
    for (auto& st : to_stop) st->Stop("reopen");
}

// Ends the stream, not the session, which stays in the table. A close can also arrive over TCP;
// tcp then changes the name in the log and skips the reserved check and the allowance for streams
// that have just gone.
void Server::HandleStreamClose(const uint8_t* data, size_t n, const simnet::Endpoint& from, bool tcp) {
    const uint16_t cmd = proto::kCmdStreamClose;
    const char* via = tcp ? "tcp" : "udp";
    const size_t want_size = RequestSize(cmd);
    if (n != want_size) {
        Violation(via, from, n > 4 ? data[4] : -1, cmd, "size got=" + std::to_string(n) + " want=" + std::to_string(want_size));
        if (n < proto::kStreamRequestSize) return;
    }
    proto::STREAMREQUEST req;
    proto::DecodeStreamRequest(data, n, &req);
    std::shared_ptr<Streamer> stop;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::shared_ptr<Session> s = FindSession(req.session);
        if (!s) {
            if (!tcp && AfterStreamGone(req.session, nullptr, cmd)) return;
            Violation(via, from, req.session, cmd, "unknown-session");
            return;
        }
        if (!tcp && req.header.reserved != 0)
            Violation(via, from, s->id, cmd, "reserved got=" + Hex16(req.header.reserved) + " want=0x0000");
        // Live sessions must repeat the value of their open, frame views send 0. A wrong value is
        // reported and the stream is closed regardless.
        uint32_t want = s->type == proto::kLoginFrameView ? 0 : s->channel;
        if (req.channel != want)
            Violation(via, from, s->id, cmd, "channel got=" + std::to_string(req.channel) + " want=" + std::to_string(want));
        // Read and cleared in one go, so one close is accepted after an open that gave no stream;
        // a second can be reported as no-stream.
        const bool after_open = s->open_without_stream;
        s->open_without_stream = false;
        if (!s->HasStream()) {
            if (!tcp && AfterStreamGone(s->id, s.get(), cmd)) return;
            if (after_open) {
                log_->Add("close session=" + std::to_string(s->id) + " ch=" + std::to_string(s->channel) +
                          " stream=none");
                return;
            }
            Violation(via, from, s->id, cmd, "no-stream");
            return;
        }
        log_->Add("close session=" + std::to_string(s->id) + " ch=" + std::to_string(s->channel));
        if (s->stream) stop = s->stream;
        s->stream = nullptr;
        if (s->group_channel >= 0) {
            auto g = groups_.find(s->group_channel);
            log_->Add("unsubscribe session=" + std::to_string(s->id) + " ch=" + std::to_string(s->group_channel) +
                      " reason=close");
            if (g != groups_.end() && --g->second->subscribers <= 0) {
                stop = g->second->stream;
                groups_.erase(g);
            }
            s->group_channel = -1;
        }
        s->transport = 0xFF;
    }
    if (stop) stop->Stop("close");
}

// A wrong channel, reserved value or transport is reported but still renews the time; an unknown
// session or a missing stream does not.
void Server::HandleKeepAlive(const uint8_t* data, size_t n, const simnet::Endpoint& from) {
    const uint16_t cmd = proto::kCmdKeepAlive;
    const size_t want_size = RequestSize(cmd);
    if (n != want_size) {
        Violation("udp", from, n > 4 ? data[4] : -1, cmd, "size got=" + std::to_string(n) + " want=" + std::to_string(want_size));
        if (n < proto::kStreamRequestSize) return;
    }
    proto::STREAMREQUEST req;
    proto::DecodeStreamRequest(data, n, &req);
    std::lock_guard<std::mutex> lock(mutex_);
    std::shared_ptr<Session> s = FindSession(req.session);
    if (!s) {
        if (AfterStreamGone(req.session, nullptr, cmd)) return;
        Violation("udp", from, req.session, cmd, "unknown-session");
        return;
    }
    if (req.header.reserved != 0)
        Violation("udp", from, s->id, cmd, "reserved got=" + Hex16(req.header.reserved) + " want=0x0000");
    uint32_t want = s->type == proto::kLoginFrameView ? 0 : s->channel;
    if (req.channel != want)
        Violation("udp", from, s->id, cmd, "channel got=" + std::to_string(req.channel) + " want=" + std::to_string(want));
    if (!s->HasStream()) {
        if (AfterStreamGone(s->id, s.get(), cmd)) return;
        Violation("udp", from, s->id, cmd, "no-stream");
        return;
    }
    if (s->transport == proto::kTransportTcp) Violation("udp", from, s->id, cmd, "keep-alive-on-tcp");
    // Logged first: the line's time is then never later than the one the
    // time-out counts from, so the log alone shows whether a time-out was due.
    log_->Add("keep-alive session=" + std::to_string(s->id) + " ch=" + std::to_string(req.channel) +
              " transport=" + TransportName(s->transport));
    s->last_keepalive = Clock::now();
}

// Checks a camera command and records it in the log; no picture or stream changes. The checks are
// independent, so one packet can yield several violations and still gets its ptz line, even for an
// unknown session.
void Server::HandlePtz(const uint8_t* data, size_t n, const simnet::Endpoint& from) {
    proto::CMDHEADER h;
    proto::DecodeCmdHeader(data, n, &h);
    const bool is_switch = h.command == proto::kCmdPtzSwitch;
    const size_t want_size = RequestSize(h.command);
    if (n != want_size) {
        Violation("udp", from, n > 4 ? data[4] : -1, h.command,
                  "size got=" + std::to_string(n) + " want=" + std::to_string(want_size));
        // Past this point the datagram has at least its full size, so reading data[4] stays in
        // bounds.
        if (n < want_size) return;
    }
    if (h.reserved != 0)
        Violation("udp", from, data[4], h.command, "reserved got=" + Hex16(h.reserved) + " want=0x0000");
    uint8_t session = data[4];
    uint32_t channel = 0;
    std::string fields;
    if (is_switch) {
        proto::PTZSWITCHPACKET p;
        proto::DecodePtzSwitchPacket(data, n, &p);
        channel = p.channel;
        if (p.switch_number < 1 || p.switch_number > 5)
            Violation("udp", from, session, h.command, "switch got=" + std::to_string(p.switch_number));
        if (p.state > 1) Violation("udp", from, session, h.command, "state got=" + std::to_string(p.state));
        fields = " switch=" + std::to_string(p.switch_number) + " state=" + std::to_string(p.state);
    } else {
        proto::PTZPACKET p;
        proto::DecodePtzPacket(data, n, &p);
        channel = p.channel;
        const PtzCodeRule* rule = FindPtzCodeRule(h.command, p.code);
        if (!rule) Violation("udp", from, session, h.command, "code got=" + Hex16(p.code));
        // The two preset codes may carry any param; cruise and the rest must send 0.
        bool preset = p.code == 0xE00D || p.code == 0xE00E;
        if (!preset && p.param != 0)
            Violation("udp", from, session, h.command, "param got=" + std::to_string(p.param));
        fields = " code=" + Hex16(p.code) + " param=" + std::to_string(p.param) +
                 " action=" + (rule ? rule->action : "-");
    }
    std::lock_guard<std::mutex> lock(mutex_);
    std::shared_ptr<Session> s = FindSession(session);
    if (!s) {
        Violation("udp", from, session, h.command, "unknown-session");
    } else {
        if (s->type != proto::kLoginLive)
            Violation("udp", from, session, h.command, "ptz-on-type=" + std::to_string(s->type));
        if (s->level < 2) Violation("udp", from, session, h.command, "ptz-level=" + std::to_string(s->level));
        if (!s->HasStream()) Violation("udp", from, session, h.command, "no-stream");
        else if (channel != s->channel)
            Violation("udp", from, session, h.command,
                      "channel got=" + std::to_string(channel) + " want=" + std::to_string(s->channel));
    }
    log_->Add("ptz session=" + std::to_string(session) + " cmd=" + Hex16(h.command) +
              " name=" + proto::CommandName(h.command) + " ch=" + std::to_string(channel) + fields);
}

// Detaches streams that ended or whose keep-alives stopped, then removes sessions with nothing
// left, and last the ended groups.
void Server::Housekeeping() {
    std::vector<std::pair<std::shared_ptr<Streamer>, std::string>> to_stop;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto now = Clock::now();
        const auto udp_limit = std::chrono::milliseconds(options_.keepalive_timeout_ms);
        const auto group_limit = std::chrono::milliseconds(options_.mcast_keepalive_timeout_ms);
        for (auto& kv : groups_) {
            if (kv.second->stream->ended()) to_stop.emplace_back(kv.second->stream, "ended");
        }
        for (auto it = sessions_.begin(); it != sessions_.end();) {
            Session& s = *it->second;
            if (s.stream && s.stream->ended()) {
                to_stop.emplace_back(s.stream, "ended");
                s.stream = nullptr;
                s.transport = 0xFF;
                // Recorded when the stream ended by itself, not on a time-out, so that a close or
                // keep-alive still on its way can be told from a stray one.
                s.stream_gone = now;
            } else if (s.stream && s.transport == proto::kTransportUdp && now - s.last_keepalive > udp_limit) {
                // TCP streams are not covered by this time-out. The test is strict: with a limit
                // of 10000 ms, a gap of exactly 10000 ms is still in time.
                to_stop.emplace_back(s.stream, "keepalive-timeout");
                s.stream = nullptr;
                s.transport = 0xFF;
            }
            if (s.group_channel >= 0) {
                auto g = groups_.find(s.group_channel);
                bool gone = g == groups_.end() || g->second->stream->ended();
                bool expired = now - s.last_keepalive > group_limit;
                if (gone || expired) {
                    if (gone) s.stream_gone = now;
                    log_->Add("unsubscribe session=" + std::to_string(s.id) + " ch=" + std::to_string(s.group_channel) +
                              " reason=" + (gone ? "ended" : "keepalive-timeout"));
                    // gone must be tested first: g may be end() in that case, and then there is no
                    // count to lower.
                    if (!gone && --g->second->subscribers <= 0) {
                        to_stop.emplace_back(g->second->stream, "keepalive-timeout");
                        groups_.erase(g);
                    }
                    s.group_channel = -1;
                    s.transport = 0xFF;
                }
            }
            // A session outlives its login connection while a UDP or multicast stream still runs;
            // it is removed when both are gone.
            if (s.tcp_fd < 0 && !s.HasStream()) {
                log_->Add("session-end session=" + std::to_string(s.id));
                if (s.stream_gone != Clock::time_point{}) gone_[s.id] = s.stream_gone;
                it = sessions_.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = groups_.begin(); it != groups_.end();) {
            if (it->second->stream->ended()) it = groups_.erase(it);
            else ++it;
        }
    }
    // The lock is released by now; the shared pointers in to_stop keep the streamers alive though
    // sessions and groups have let go of them.
    for (auto& p : to_stop) p.first->Stop(p.second);
}

}  // namespace sim
