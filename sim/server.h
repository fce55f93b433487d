// The simulated recorder: a TCP command port and a UDP control socket on the
// same port number, sessions opened by logins, live streams over TCP, UDP and
// multicast, camera-control datagrams, status reports and armed faults.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sim/eventlog.h"
#include "sim/faults.h"
#include "sim/framesource.h"
#include "sim/net/socket.h"
#include "sim/options.h"
#include "sim/recordings.h"
#include "sim/streamer.h"

namespace sim {

class AlarmSender;
class TalkListener;

class Server {
public:
    Server(const Options& options, FrameSourceFactory factory, EventLog* log);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds the sockets and starts the threads.
    bool Start(std::string* error);
    // Ends every session, stream and thread (idempotent).
    void Stop();
    void RequestQuit();
    // Waits for a quit request; with timeout_ms > 0 at most that long (false
    // when the time ran out).
    bool WaitForQuit(int timeout_ms = 0);

    uint16_t port() const { return port_; }
    int control_port() const { return control_port_; }
    FaultSet& faults() { return faults_; }
    EventLog& log() { return *log_; }

    // Control-interface views and actions.
    std::vector<std::string> SessionLines();
    // One line per recorded file: tag, channel, times, type, size, card, path.
    std::vector<std::string> RecordingLines() const;
    // Breaks off a session's TCP connection and streams; false when unknown.
    bool Kick(int session);
    // Sends a status report ("alarms mask=5", "disk used=40 capacity=1000",
    // "log text...", "channels state=1 event=2 signal=1", "users") to the
    // administrator sessions that switched reports on, or to `to` when given.
    bool SendReport(const std::string& args, std::string* error);
    // The configuration record a test reads or seeds: which is "sys" (the
    // 0x1000 record) or "rec" (the 0x1018 record); bytes as hex without spaces.
    bool ConfigHex(const std::string& which, std::string* hex);
    bool SetConfigHex(const std::string& which, const std::string& hex, std::string* error);
    // What the recorder tells about itself and its outputs, as a test reads
    // and seeds it: the 64-byte version block, the run and alarm logs (which:
    // "run" or "alarm"; LOGRECORDs back to back, the first one sent first),
    // the four switch outputs' bits and the channels it records by hand.
    std::string InfoHex();
    bool SetInfoHex(const std::string& hex, std::string* error);
    bool LogRecordsHex(const std::string& which, std::string* hex);
    bool SetLogRecordsHex(const std::string& which, const std::string& hex, std::string* error);
    uint32_t SwitchBits();
    void SetSwitchBits(uint32_t bits);
    uint16_t RecordMask();
    void SetRecordMask(uint16_t mask);
    // The processed-byte counts an upload's progress reports go out with;
    // empty: half the size, then the size.
    void SetUpgradeSteps(std::vector<uint32_t> steps);

    // Queues an alarm-centre report ("channel ch=2 state=1 to=127.0.0.1:4000
    // count=10"); the answer names the plan's id and its datagram count.
    bool SendAlarm(const std::string& args, std::string* answer);

    // How strong the frequency hz is in the last second of sound a talk
    // session sent (session -1: the talk session that began last); the
    // answer's fields, or why there is none.
    bool TalkTone(double hz, int session, std::string* answer);

private:
    struct Session;
    struct GroupStream;
    class Worker;
    using Clock = std::chrono::steady_clock;

    void AcceptLoop();
    void UdpLoop();
    void HandleConnection(simnet::Fd fd, simnet::Endpoint peer);
    void ServeConnection(int fd, simnet::Endpoint peer);
    // Reads and logs what a client still sends until it closes, the server
    // stops or max_ms pass (-1: no limit).
    void Drain(int fd, const simnet::Endpoint& peer, int max_ms);
    void ControlConnection(simnet::Fd fd);
    void CommandLoop(const std::shared_ptr<Session>& s, int fd);
    // A talk session: a tone goes out, the client's talk frames come in.
    void TalkLoop(const std::shared_ptr<Session>& s, int fd);
    bool HandleAdminCommand(const std::shared_ptr<Session>& s, int fd, uint16_t command,
                            const std::vector<uint8_t>& request);
    // Record searches (the request's header is read already) and file
    // requests for download and playback; false ends the connection.
    bool HandleSearch(const std::shared_ptr<Session>& s, int fd, const uint8_t head[4]);
    bool HandleFileRequest(const std::shared_ptr<Session>& s, int fd, uint16_t command,
                           const std::vector<uint8_t>& request);
    void StopPlayback(const std::shared_ptr<Session>& s, const std::string& reason);
    // The version, log, switch and manual-recording commands: fills the
    // reply's body (the header is written later) or acts on the request.
    void HandleRecorderState(const std::shared_ptr<Session>& s, uint16_t command,
                             const std::vector<uint8_t>& request, std::vector<uint8_t>* reply);
    // A firmware or package upload, from its start packet (header read) to
    // the last progress report; false ends the connection.
    // Another command where a block or the checksum is due ends the upload;
    // its header is handed back in `next` for the command loop.
    bool HandleUpgrade(const std::shared_ptr<Session>& s, int fd, const uint8_t head[4], uint8_t next[4],
                       bool* has_next);
    void HandleDatagram(const uint8_t* data, size_t n, const simnet::Endpoint& from);
    void HandleStreamOpen(const uint8_t* data, size_t n, const simnet::Endpoint& from);
    void HandleStreamClose(const uint8_t* data, size_t n, const simnet::Endpoint& from, bool tcp);
    void HandleKeepAlive(const uint8_t* data, size_t n, const simnet::Endpoint& from);
    void HandlePtz(const uint8_t* data, size_t n, const simnet::Endpoint& from);
    void Housekeeping();
    void Spawn(std::function<void()> body);
    void ReapWorkers(bool all);

    uint8_t NewSessionByte();  // under mutex_
    std::shared_ptr<Session> FindSession(uint8_t id);  // under mutex_
    // Whether a close or keep-alive for session id (s, or a session already
    // ended) comes so soon after its stream ended unasked that the client sent
    // it before it could know; logs it if so. Under mutex_.
    bool AfterStreamGone(uint8_t id, const Session* s, uint16_t cmd);
    std::unique_ptr<Streamer> MakeStreamer(const std::vector<int>& channels, uint8_t standard,
                                           std::unique_ptr<FrameSink> sink, long close_after,
                                           long trickle_after, const std::string& tag);
    uint32_t NowLongTime() const;

    void LogRx(const char* proto, const simnet::Endpoint& peer, int session, long channel,
               const uint8_t* data, size_t n);
    void LogTx(const char* proto, const simnet::Endpoint& peer, int session, long channel,
               const uint8_t* data, size_t n);
    void Violation(const char* proto, const simnet::Endpoint& peer, int session, uint16_t command,
                   const std::string& what);
    bool SendDatagram(const uint8_t* data, size_t n, const simnet::Endpoint& to, int session,
                      long channel);

    Options options_;
    FrameSourceFactory factory_;
    EventLog* log_;
    FaultSet faults_;

    simnet::Fd listen_;
    simnet::Fd udp_;
    simnet::Fd control_;
    uint16_t port_ = 0;
    int control_port_ = -1;

    std::atomic<bool> stopping_{false};
    std::mutex quit_mutex_;
    std::condition_variable quit_cv_;
    bool quit_ = false;

    std::thread accept_thread_;
    std::thread udp_thread_;
    std::thread recordings_thread_;
    std::mutex workers_mutex_;
    std::list<std::unique_ptr<Worker>> workers_;

    std::mutex mutex_;  // sessions_, groups_, connections_, next_session_, clock_offset_, configs
    std::map<uint8_t, std::shared_ptr<Session>> sessions_;
    // Ended sessions whose stream ended unasked, by when (Session::stream_gone).
    std::map<uint8_t, std::chrono::steady_clock::time_point> gone_;
    std::map<int, std::shared_ptr<GroupStream>> groups_;
    std::set<int> connections_;  // TCP connections being served
    uint8_t next_session_ = 1;
    long long clock_offset_ = 0;  // seconds the recorder's clock was set away from ours
    std::vector<uint8_t> sysconfig_;
    std::vector<uint8_t> recconfig_;
    std::vector<uint8_t> info_;
    std::vector<uint8_t> run_log_, alarm_log_;
    uint32_t switch_bits_ = 0;
    uint16_t record_mask_ = 0;
    std::vector<uint32_t> upgrade_steps_;
    Recordings recordings_;  // built before the threads start, read-only afterwards

    // What each talk session was heard to say, by session byte (under mutex_).
    std::map<int, std::shared_ptr<TalkListener>> talk_listeners_;
    int last_talk_session_ = -1;

    std::mutex alarm_mutex_;
    std::unique_ptr<AlarmSender> alarm_sender_;  // made by the first alarm command
};

}  // namespace sim
