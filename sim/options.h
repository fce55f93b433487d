// Command line of the recorder simulator.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/net/socket.h"

namespace sim {

struct PasswordEntry {
    std::string password;  // compared with the login's password text (at most 8 characters)
    uint16_t level = 3;    // granted level: 1 viewer, 2 operator, 3 administrator
};

struct Options {
    simnet::Endpoint bind{simnet::kLoopback, 0};  // TCP and UDP command port (0: pick one)
    int channels = 4;                              // 1..16
    std::vector<PasswordEntry> passwords;          // none: every password is accepted, level 3
    uint16_t bad_password_status = 1;
    uint8_t standard = 0;   // 0 PAL (25 frames/s), 1 NTSC (30)
    uint8_t transport = 1;  // announced in the stream reply: 0 TCP, 1 UDP, 2 multicast
    uint32_t group = 0xE0050607;  // 224.5.6.7
    uint16_t group_port = 29000;  // multicast port of channel c: group_port + c
    uint32_t multicast_if = 0;    // address of the interface multicast leaves by; 0: the route's
    uint8_t audio = 1;
    uint8_t quality = 2;
    uint8_t frame_rate = 0;  // code: rate divided by 2^code
    uint8_t resolution = 0;  // 0: 352 wide, 1: 704 wide
    int control_port = 0;    // text control socket on loopback (0: pick one, -1: none)
    std::string log_path;
    std::vector<std::string> faults;  // armed for the whole run
    uint8_t session_base = 1;
    int login_timeout_ms = 10000;       // a login must arrive within this
    int io_timeout_ms = 5000;           // sending to a client that does not read
    int keepalive_timeout_ms = 20000;   // UDP stream without keep-alive
    int mcast_keepalive_timeout_ms = 900000;
    uint16_t report_port = 999;  // client port of the status reports
    size_t udp_chunk = 0;        // datagram payload limit for UDP streams (0: a frame per datagram)
    bool verbose = false;        // echo the log on stderr
    bool log_frames = false;     // log every stream frame with its due and send times
    std::string ready_file;      // gets "port=P control=C" once listening
    int exit_after_s = 0;        // ends the run after this many seconds (0: never)
    int recordings = 2;          // recorded files per channel
    int recording_seconds = 3;   // length of each
    std::string recordings_dir;  // where the files go (empty: a temporary folder of the run)
    std::string recording_card = "12345";  // card number of every second recording
};

// Parses argv[1..]; false with a message in *error. "--help" sets *help.
bool ParseOptions(int argc, const char* const* argv, Options* o, bool* help, std::string* error);
const char* UsageText();

}  // namespace sim
