/*
 * Turns the command line into an Options value, one argument after another. ParseOptions splits
 * off an inline value, handles the plain switches, rejects unknown names, fetches the value and
 * then picks the branch that checks and stores it. The number helpers above it accept a value only
 * if the whole text is a number within the given range. Parsing stops at the first error, with a
 * message in *error; options stored before that remain in *o.
 */
#include "sim/options.h"

#include <cstdlib>

#include "recorder/proto/stream.h"

namespace sim {
namespace {

// Reads decimal, or hexadecimal after 0x: 0x1F gives 31. The base is always passed explicitly, so
// 010 is ten and not octal eight. *v is unchanged on failure.
bool ParseUnsigned(const std::string& s, unsigned long max, unsigned long* v) {
    if (s.empty() || s.size() > 12) return false;
    char* end = nullptr;
    int base = (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) ? 16 : 10;
    // strtoul would skip leading spaces and accept a sign, turning -1 into a huge number, so such
    // characters are refused first.
    if (s.find_first_not_of(base == 16 ? "0123456789abcdefABCDEFxX" : "0123456789") != std::string::npos)
        return false;
    unsigned long r = std::strtoul(s.c_str(), &end, base);
    // The allowed set lets a stray x through, as in 0x1x; strtoul stops there and the test of *end
    // refuses it.
    if (end == nullptr || *end != '\0' || r > max) return false;
    *v = r;
    return true;
}

bool ParseInt(const std::string& s, int min, int max, int* v) {
    bool neg = !s.empty() && s[0] == '-';
    unsigned long u = 0;
    // The sign is cut off and the rest read as unsigned, so a second minus fails. The cap of 2^30
    // keeps the value within int with either sign.
    if (!ParseUnsigned(neg ? s.substr(1) : s, 1ul << 30, &u)) return false;
    long r = neg ? -long(u) : long(u);
    if (r < min || r > max) return false;
    *v = int(r);
    return true;
}

// Names that take a value. ParseOptions asks here before it fetches one, so an unknown option is
// reported as such and does not swallow the next argument. A new option with a value needs an
// entry here as well as a branch there.
bool IsValueOption(const std::string& arg) {
    static const char* const kNames[] = {
        "--port", "--bind", "--channels", "--password", "--bad-password-status", "--standard",
        "--transport", "--group", "--group-port", "--multicast-if", "--audio", "--quality", "--frame-rate-code",
        "--resolution", "--control", "--log", "--fault", "--session-base", "--login-timeout",
        "--io-timeout", "--keepalive-timeout", "--mcast-keepalive-timeout", "--report-port",
        "--udp-chunk", "--ready-file", "--exit-after", "--recordings", "--recording-seconds",
        "--recordings-dir", "--recording-card"};
    for (const char* n : kNames)
        if (arg == n) return true;
    return false;
}

}  // namespace

// The defaults and ranges quoted are plain text, not taken from Options or the checks below, so a
// change there must be repeated here. main prints this on stderr after an error and on stdout for
// --help.
const char* UsageText() {
    return "usage: recsim [options]\n"
           "  --port N                TCP and UDP command port (0: pick a free one; default 0)\n"
           "  --bind IP               address to listen on (default 127.0.0.1)\n"
           "  --channels N            channel count 1..16 (default 4)\n"
           "  --password PW[:LEVEL]   a password and the level it grants (1 viewer, 2 operator,\n"
           "                          3 administrator; default 3); repeatable; without any,\n"
           "                          every password is accepted with level 3\n"
           "  --bad-password-status N status of the refusal of a wrong password (default 1)\n"
           "  --standard pal|ntsc     video standard (default pal)\n"
           "  --transport tcp|udp|multicast  stream transport announced (default udp)\n"
           "  --group IP              multicast group (default 224.5.6.7)\n"
           "  --group-port N          multicast port of channel 0; channel c uses N + c (default 29000)\n"
           "  --multicast-if IP       send multicast out of the interface with this address\n"
           "                          (default: the interface the route to the group names)\n"
           "  --audio 0|1             streams carry sound (default 1)\n"
           "  --quality N --frame-rate-code N --resolution N   stream reply values (2, 0, 0)\n"
           "  --control N             text control port on 127.0.0.1 (0: pick; -1: none; default 0)\n"
           "  --log FILE              append the event log to FILE\n"
           "  --fault FAULT           arm a fault for the whole run (repeatable; see README)\n"
           "  --session-base N        first session byte handed out (default 1)\n"
           "  --login-timeout MS      wait for a login request (default 10000)\n"
           "  --io-timeout MS         wait for a client to take stream data (default 5000)\n"
           "  --keepalive-timeout MS  UDP stream ends without keep-alive (default 20000)\n"
           "  --mcast-keepalive-timeout MS   the same for multicast (default 900000)\n"
           "  --report-port N         client port of status reports (default 999)\n"
           "  --udp-chunk N           split UDP stream data into datagrams of at most N bytes\n"
           "  --verbose               echo the event log on stderr\n"
           "  --log-frames            log every stream frame sent, with its due and send times\n"
           "  --ready-file FILE       write \"port=P control=C\" to FILE once listening\n"
           "  --exit-after S          end the run after S seconds (a safety net for launchers)\n"
           "  --recordings N          recorded files per channel, 0..64 (default 2)\n"
           "  --recording-seconds S   length of each recorded file, 1..600 (default 3)\n"
           "  --recordings-dir DIR    folder of the recorded files (default: a temporary folder\n"
           "                          removed at the end of the run)\n"
           "  --recording-card TEXT   card number of every second recording (default 12345)\n"
           "On start one line goes to stdout: \"recsim ready port=P control=C\".\n";
}

bool ParseOptions(int argc, const char* const* argv, Options* o, bool* help, std::string* error) {
    *help = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool has_value = false;
        size_t eq = arg.find('=');
        // Splits at the first equals sign, so later ones stay in the value: --fault=login.refuse=2
        // gives the name --fault and the value login.refuse=2.
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            has_value = true;
        }
        // Delivers the inline value if there was one, otherwise the next argument, moving i past
        // it. That argument may start with a dash, so --control -1 works.
        auto need = [&](std::string* out) -> bool {
            if (has_value) {
                *out = value;
                return true;
            }
            if (i + 1 >= argc) {
                *error = arg + " needs a value";
                return false;
            }
            *out = argv[++i];
            return true;
        };
        // Returns false so that a branch can report and leave in one statement. It names arg,
        // which no longer holds the inline value.
        auto bad = [&](const std::string& v) {
            *error = "bad value for " + arg + ": " + v;
            return false;
        };
        std::string v;
        unsigned long u = 0;
        int n = 0;
        if (arg == "--help" || arg == "-h") {
            *help = true;
            // Leaves at once, so arguments after --help are not checked, while an error before it
            // has already ended the parse.
            return true;
        } else if (arg == "--verbose") {
            o->verbose = true;
        } else if (arg == "--log-frames") {
            o->log_frames = true;
        } else if (!IsValueOption(arg)) {
            *error = "unknown option " + arg;
            return false;
        } else if (!need(&v)) {
            // The message was set by need. The branches from here on can rely on v holding the
            // value, though it may be empty.
            return false;
        } else if (arg == "--port") {
            if (!ParseUnsigned(v, 65535, &u)) return bad(v);
            o->bind.port = uint16_t(u);
        } else if (arg == "--bind") {
            if (!simnet::ParseIpv4(v, &o->bind.ip)) return bad(v);
        } else if (arg == "--channels") {
            if (!ParseInt(v, 1, 16, &o->channels)) return bad(v);
        } else if (arg == "--password") {
            PasswordEntry e;
            // The last colon separates the level, so a password may contain colons if a level
            // follows: a:b:2 is the password a:b with level 2. Without a level, a:b is refused
            // because b is not a number.
            size_t colon = v.rfind(':');
            e.password = v;
            if (colon != std::string::npos) {
                if (!ParseUnsigned(v.substr(colon + 1), 65535, &u)) return bad(v);
                e.password = v.substr(0, colon);
                e.level = uint16_t(u);
            }
            // Measured after the level is cut off, so 12345678:1 passes with its eight characters.
            if (e.password.size() > 8) return bad(v);
            o->passwords.push_back(e);
        } else if (arg == "--bad-password-status") {
            if (!ParseUnsigned(v, 65535, &u)) return bad(v);
            o->bad_password_status = uint16_t(u);
        } else if (arg == "--standard") {
            if (v == "pal") o->standard = proto::kStandardPal;
            else if (v == "ntsc") o->standard = proto::kStandardNtsc;
            else return bad(v);
        } else if (arg == "--transport") {
            if (v == "tcp") o->transport = proto::kTransportTcp;
            else if (v == "udp") o->transport = proto::kTransportUdp;
            else if (v == "multicast") o->transport = proto::kTransportMulticast;
            else return bad(v);
        } else if (arg == "--group") {
            if (!simnet::ParseIpv4(v, &o->group) || (o->group >> 28) != 0xE) return bad(v);
        } else if (arg == "--multicast-if") {
            if (!simnet::ParseIpv4(v, &o->multicast_if) || o->multicast_if == 0) return bad(v);
        } else if (arg == "--group-port") {
            // Channel c uses this port plus c. With at most 16 channels the highest is 65519 + 15
            // = 65534, still a valid port.
            if (!ParseUnsigned(v, 65535 - 16, &u) || u == 0) return bad(v);
            o->group_port = uint16_t(u);
        } else if (arg == "--audio") {
            if (!ParseUnsigned(v, 1, &u)) return bad(v);
            o->audio = uint8_t(u);
        } else if (arg == "--quality") {
            if (!ParseUnsigned(v, 255, &u)) return bad(v);
            o->quality = uint8_t(u);
        } else if (arg == "--frame-rate-code") {
            // The rate is divided by 2 to the power of this code, so 4 means a sixteenth of the
            // full rate.
            if (!ParseUnsigned(v, 4, &u)) return bad(v);
            o->frame_rate = uint8_t(u);
        } else if (arg == "--resolution") {
            if (!ParseUnsigned(v, 1, &u)) return bad(v);
            o->resolution = uint8_t(u);
        } else if (arg == "--control") {
            // Needs the signed parser, since -1 is a valid value here and means no control port.
            if (!ParseInt(v, -1, 65535, &o->control_port)) return bad(v);
        } else if (arg == "--log") {
            o->log_path = v;
        } else if (arg == "--fault") {
            // Collected as text without a check, so a malformed fault does not fail here.
            o->faults.push_back(v);
        } else if (arg == "--session-base") {
            // A session number has to fit one byte, and 0 is refused, which leaves 1 to 255.
            if (!ParseUnsigned(v, 255, &u) || u == 0) return bad(v);
            o->session_base = uint8_t(u);
        } else if (arg == "--login-timeout") {
            // Between one millisecond and one hour; the keep-alive limits below go up to one day.
            if (!ParseInt(v, 1, 3600000, &n)) return bad(v);
            o->login_timeout_ms = n;
        } else if (arg == "--io-timeout") {
            if (!ParseInt(v, 1, 3600000, &n)) return bad(v);
            o->io_timeout_ms = n;
        } else if (arg == "--keepalive-timeout") {
            if (!ParseInt(v, 1, 86400000, &n)) return bad(v);
            o->keepalive_timeout_ms = n;
        } else if (arg == "--mcast-keepalive-timeout") {
            if (!ParseInt(v, 1, 86400000, &n)) return bad(v);
            o->mcast_keepalive_timeout_ms = n;
        } else if (arg == "--report-port") {
            // Unlike --port, where 0 asks for a free port, this one is a destination and has to be
            // a real port number.
            if (!ParseUnsigned(v, 65535, &u) || u == 0) return bad(v);
            o->report_port = uint16_t(u);
        } else if (arg == "--ready-file") {
            o->ready_file = v;
        } else if (arg == "--exit-after") {
            // At most a week. main multiplies this by 1000 as an int, and 604800 seconds become
            // 604800000, well below the limit of about 2147 million.
            if (!ParseInt(v, 1, 86400 * 7, &o->exit_after_s)) return bad(v);
        } else if (arg == "--recordings") {
            if (!ParseInt(v, 0, 64, &o->recordings)) return bad(v);
        } else if (arg == "--recording-seconds") {
            if (!ParseInt(v, 1, 600, &o->recording_seconds)) return bad(v);
        } else if (arg == "--recordings-dir") {
            // An empty value can come from --recordings-dir= or an empty argument; leaving the
            // option out is the way to get the default folder.
            if (v.empty()) return bad(v);
            o->recordings_dir = v;
        } else if (arg == "--recording-card") {
            // The limit is in bytes; an empty text is accepted.
            if (v.size() > 20) return bad(v);
            o->recording_card = v;
        } else if (arg == "--udp-chunk") {
            // 65507 is the largest UDP payload over IPv4: 65535 less 20 bytes of IP header and 8
            // of UDP header. 0 is accepted, 1 to 63 are not.
            if (!ParseUnsigned(v, 65507, &u) || (u != 0 && u < 64)) return bad(v);
            o->udp_chunk = size_t(u);
        } else {
            *error = "unknown option " + arg;
            // Reached only by a name that IsValueOption lists but no branch above handles.
            return false;
        }
    }
    return true;
}

}  // namespace sim
