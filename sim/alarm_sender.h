// Reports to an alarm centre: one datagram per report on the centre's own
// port, built from the recorder's layout table below (not from the client's
// decoder), with values sent exactly as given, out of range included. A
// command may repeat its datagram, pace it, cut or pad it and spread its
// source over many loopback addresses, so one simulator plays many
// recorders.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/eventlog.h"
#include "sim/net/socket.h"

namespace sim {

constexpr size_t kAlarmDatagramLimit = 1500;

struct AlarmPlan {
    std::string kind;            // channel inputs log user disk raw
    std::vector<uint8_t> head;   // the fixed fields (raw: the whole datagram)
    bool has_text = false;       // log: text follows the head
    std::string text;            // "{n}" becomes the datagram's sequence number
    bool noterm = false;         // log: no zero byte after the text
    long len = -1;               // cut or zero-pad to this many bytes; -1 as built
    long count = 1;
    long rate = 0;               // datagrams a second; 0 back to back
    uint32_t from = simnet::kLoopback;
    uint32_t spread = 1;         // sources from, from+1, ... from+spread-1 in turn
    simnet::Endpoint to;
};

// The words after "alarm"; false with the reason in *error.
bool ParseAlarmCommand(const std::string& args, AlarmPlan* plan, std::string* error);
// Datagram `seq` (from 0) of a plan.
std::vector<uint8_t> AlarmDatagram(const AlarmPlan& plan, long seq);

// Sends queued plans one after another on a thread of its own, logging every
// datagram with its bytes and "alarm-done" after each plan.
class AlarmSender {
public:
    explicit AlarmSender(EventLog* log);
    ~AlarmSender();
    AlarmSender(const AlarmSender&) = delete;
    AlarmSender& operator=(const AlarmSender&) = delete;

    // The plan's id, as its log lines name it.
    long Queue(AlarmPlan plan);

private:
    void Run();
    void Send(const AlarmPlan& plan, long id);

    EventLog* log_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<long, AlarmPlan>> queue_;
    long next_id_ = 1;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace sim
