/*
 * Turns one line of text into a call on the server or its log and builds the whole answer string.
 * The first word picks the branch, and the same stream then yields the arguments, word by word or
 * as the rest of the line. Several commands both read and write: without a value they answer with
 * the present state, with one they check it, store it and add a log line. A line that fails its
 * checks is answered with err and a reason or the usage.
 */
#include "sim/control.h"

#include <cstdlib>
#include <sstream>
#include <vector>

#include "sim/server.h"

namespace sim {
namespace {

// Splits the words after the command into match tokens and the options
// from=N and timeout=MS.
void SplitTokens(std::istringstream& in, std::vector<std::string>* tokens, size_t* from, int* timeout_ms) {
    // An option missing from the line leaves its output alone, so the value preset by the caller
    // is the default. If an option is repeated, the last one counts; a value that is not a number
    // reads as 0.
    std::string w;
    while (in >> w) {
        if (w.rfind("from=", 0) == 0) *from = size_t(std::strtoul(w.c_str() + 5, nullptr, 10));
        else if (w.rfind("timeout=", 0) == 0) *timeout_ms = int(std::strtol(w.c_str() + 8, nullptr, 10));
        else tokens->push_back(w);
    }
}

// The count comes first so that the reader knows how many lines to take; an empty list gives just
// "ok 0".
std::string Lines(const std::vector<std::string>& lines) {
    std::string out = "ok " + std::to_string(lines.size()) + "\n";
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

}  // namespace

// *quit is written by the quit branch alone, so the caller must set it to false beforehand.
std::string RunControlCommand(Server& server, const std::string& line, bool* quit) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    EventLog& log = server.log();
    if (cmd == "ping") return "ok pong\n";
    if (cmd == "port") {
        return "ok port=" + std::to_string(server.port()) + " control=" + std::to_string(server.control_port()) + "\n";
    }
    if (cmd == "fault") {
        std::string text;
        std::getline(in, text);
        Fault f;
        std::string error;
        if (!ParseFault(text, false, &f, &error)) return "err " + error + "\n";
        server.faults().Add(f);
        log.Add("armed " + f.Text() + " times=" + (f.remaining < 0 ? "always" : std::to_string(f.remaining)));
        return "ok\n";
    }
    if (cmd == "faults") {
        std::vector<std::string> lines;
        for (const Fault& f : server.faults().List())
            lines.push_back(f.Text() + " times=" + (f.remaining < 0 ? "always" : std::to_string(f.remaining)));
        return Lines(lines);
    }
    if (cmd == "clear") {
        server.faults().Clear();
        log.Add("faults-cleared");
        return "ok\n";
    }
    if (cmd == "mark") return "ok " + std::to_string(log.size()) + "\n";
    if (cmd == "log") {
        std::vector<std::string> tokens;
        size_t from = 0;
        int timeout = 0;
        SplitTokens(in, &tokens, &from, &timeout);
        return Lines(log.Lines(from));
    }
    if (cmd == "count") {
        std::vector<std::string> tokens;
        size_t from = 0;
        int timeout = 0;
        SplitTokens(in, &tokens, &from, &timeout);
        return "ok " + std::to_string(log.Count(tokens, from)) + "\n";
    }
    if (cmd == "wait") {
        std::vector<std::string> tokens;
        size_t from = 0;
        int timeout = 5000;
        SplitTokens(in, &tokens, &from, &timeout);
        if (tokens.empty()) return "err wait needs a pattern\n";
        std::string found;
        if (!log.Wait(tokens, from, timeout, &found)) return "err timeout\n";
        return "ok " + found + "\n";
    }
    if (cmd == "sessions") return Lines(server.SessionLines());
    if (cmd == "recordings") return Lines(server.RecordingLines());
    if (cmd == "kick") {
        std::string which;
        in >> which;
        if (which.rfind("session=", 0) == 0) which = which.substr(8);
        char* end = nullptr;
        // Base 0 accepts hex as well, so session=0x10, 0x10 and 16 all name session 16. The empty
        // test below is needed because strtol stops at the terminator of an empty string, which
        // would look like a complete number 0.
        long id = std::strtol(which.c_str(), &end, 0);
        if (which.empty() || !end || *end != '\0') return "err kick session=N\n";
        return server.Kick(int(id)) ? "ok\n" : "err no such session\n";
    }
    if (cmd == "report") {
        std::string rest;
        std::getline(in, rest);
        std::string error;
        return server.SendReport(rest, &error) ? "ok\n" : "err " + error + "\n";
    }
    if (cmd == "alarm") {
        std::string rest, answer;
        std::getline(in, rest);
        return server.SendAlarm(rest, &answer) ? "ok " + answer + "\n" : "err " + answer + "\n";
    }
    if (cmd == "config") {
        std::string which, hex, error;
        in >> which >> hex;
        // A missing second word leaves hex empty, which makes this a read; a read fails when the
        // record name is unknown.
        if (hex.empty()) {
            if (!server.ConfigHex(which, &hex)) return "err config sys|rec [HEX]\n";
            return "ok " + hex + "\n";
        }
        if (!server.SetConfigHex(which, hex, &error)) return "err " + error + "\n";
        log.Add("config-set which=" + which);
        return "ok\n";
    }
    if (cmd == "info") {
        std::string hex, error;
        in >> hex;
        if (hex.empty()) return "ok " + server.InfoHex() + "\n";
        if (!server.SetInfoHex(hex, &error)) return "err " + error + "\n";
        log.Add("info-set");
        return "ok\n";
    }
    if (cmd == "log-records") {
        std::string which, hex, error;
        in >> which >> hex;
        if (hex.empty()) {
            if (!server.LogRecordsHex(which, &hex)) return "err log-records run|alarm [HEX|-]\n";
            // An empty list is answered as "-" so that the reply still has a value after "ok".
            return "ok " + (hex.empty() ? std::string("-") : hex) + "\n";
        }
        if (!server.SetLogRecordsHex(which, hex, &error)) return "err " + error + "\n";
        // One record is 32 bytes, thus 64 digits: 128 digits log count=2.
        log.Add("log-records-set which=" + which + " count=" + std::to_string(hex == "-" ? 0 : hex.size() / 64));
        return "ok\n";
    }
    if (cmd == "switches" || cmd == "recording-mask") {
        std::string value;
        in >> value;
        const bool switches = cmd == "switches";
        if (value.empty())
            return "ok " + std::to_string(switches ? server.SwitchBits() : server.RecordMask()) + "\n";
        char* end = nullptr;
        const unsigned long v = std::strtoul(value.c_str(), &end, 0);
        // The limits follow the width of the value stored: 0x10000 is accepted for switches, which
        // take 32 bits, but refused for recording-mask, which takes 16.
        if (!end || *end != '\0' || v > (switches ? 0xFFFFFFFFul : 0xFFFFul)) return "err " + cmd + " [N]\n";
        if (switches) server.SetSwitchBits(uint32_t(v));
        else server.SetRecordMask(uint16_t(v));
        log.Add(cmd + "-set value=" + std::to_string(v));
        return "ok\n";
    }
    if (cmd == "upgrade-steps") {
        std::vector<uint32_t> steps;
        std::string w;
        // Steps are collected first, so one bad word refuses the whole line and the server keeps
        // the steps it had. No words at all sets an empty list.
        while (in >> w) {
            char* end = nullptr;
            const unsigned long v = std::strtoul(w.c_str(), &end, 0);
            if (!end || *end != '\0' || v > 0xFFFFFFFFul) return "err upgrade-steps [N]...\n";
            steps.push_back(uint32_t(v));
        }
        server.SetUpgradeSteps(steps);
        log.Add("upgrade-steps count=" + std::to_string(steps.size()));
        return "ok\n";
    }
    if (cmd == "talk-tone") {
        std::string hz_text, w;
        in >> hz_text;
        char* end = nullptr;
        const double hz = std::strtod(hz_text.c_str(), &end);
        int session = -1;
        // The hz > 0 test also turns away NaN, which compares false here.
        bool ok = !hz_text.empty() && end && *end == '\0' && hz > 0;
        while (ok && in >> w) {
            char* e = nullptr;
            const long v = w.rfind("session=", 0) == 0 ? std::strtol(w.c_str() + 8, &e, 0) : -1;
            // e stays null for a word without the session= prefix, which fails the test at once.
            // The length test catches a bare "session=", where strtol would report 0 with nothing
            // left over. Session -1 remains when no such word was given.
            ok = e && *e == '\0' && w.size() > 8 && v >= 0 && v <= 255;
            session = int(v);
        }
        if (!ok) return "err talk-tone HZ [session=S]\n";
        std::string answer;
        return server.TalkTone(hz, session, &answer) ? "ok " + answer + "\n" : "err " + answer + "\n";
    }
    if (cmd == "quit") {
        *quit = true;
        return "ok\n";
    }
    return "err unknown command " + cmd + "\n";
}

}  // namespace sim
