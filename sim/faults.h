// Faults the simulator plays on request. A fault reads
//   STAGE.KIND[=VALUE] [times=N|always] [type=T] [channel=C] [cmd=0xNNNN] [seed=S]
// e.g. "login.refuse=2 type=1", "open.transport=7", "stream.close-after=50",
// "admin.wrong-reply cmd=0x100c", "datagram.loss=20 seed=7 always".
// Faults given on the command line hold for the whole run (unless times= is
// given); faults armed through the control socket hold for the next matching
// event (times=1) unless told otherwise.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

struct Fault {
    std::string stage;  // login, open, stream, search, file, admin, upgrade, upload, talk, datagram
    std::string kind;   // refuse, silent, close-mid-reply, wrong-reply, standard, transport, close-after,
                        // short-body, long-body, delay, trickle, trickle-after, drop, loss
    std::string value;  // as written after '=' (may be empty)
    int remaining = 1;  // -1: always
    int type = -1;      // login type it applies to, -1 any
    int channel = -1;   // channel it applies to, -1 any
    int command = -1;   // request command it applies to, -1 any
    uint64_t random = 1;  // datagram.loss: the generator's state, from seed=
    long seen = 0;        // datagram.drop: matching datagrams since it last fired

    std::string Text() const;  // "login.refuse=2"
};

// Checks a fault text against the known stages and kinds; false with a reason.
bool ParseFault(const std::string& text, bool permanent_default, Fault* f, std::string* error);

class FaultSet {
public:
    void Add(const Fault& f);
    void Clear();
    // Consumes and returns every armed fault of `stage` that matches the login
    // type, channel and request command (-1: the event has none).
    std::vector<Fault> Take(const std::string& stage, int type, int channel, int command = -1);
    std::vector<Fault> List() const;
    // Whether an armed datagram fault loses a datagram of `command` about to go
    // out: drop=N takes every N-th matching one, loss=P a share of P percent
    // drawn from the fault's seeded generator. Each loss uses up one of times=.
    bool LoseDatagram(int channel, int command, Fault* fired);

private:
    mutable std::mutex mutex_;
    std::vector<Fault> faults_;
};

}  // namespace sim
