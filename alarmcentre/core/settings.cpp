/*
 * Holds the rules for settings values and log lines, with no window or file access. The parsers
 * report bad text through their return value and do not throw. The line builders pass free text
 * through LogText, so a tab or line break inside a report cannot be taken for a separator.
 */
#include "alarmcentre/core/settings.h"

#include <cstdlib>

namespace sentova {

// The order of the elements matters, as the settings dialog reads them by position.
const char kDefaultSettingsXml[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<settings>\n"
    "\t<UDPPort>4000</UDPPort>\n"
    "\t<ScrollCounts>5</ScrollCounts>\n"
    "\t<StartWhenRun>0</StartWhenRun>\n"
    "</settings>\n";

bool PortAccepted(int port) { return port >= 1024 && port <= 9999; }

bool ScrollCountAccepted(int count) { return count >= 1 && count <= 20; }

int IntOr(const std::string& text, int def) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    // A lone sign is no number, and nine digits at most (999999999) always fit an int.
    if (i == text.size() || text.size() - i > 9) return def;
    for (size_t j = i; j < text.size(); ++j)
        if (text[j] < '0' || text[j] > '9') return def;
    return int(std::strtol(text.c_str(), nullptr, 10));
}

int PortFromText(const std::string& text) {
    const char* const kBlanks = " \t\r\n";
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos) return 0;
    const size_t last = text.find_last_not_of(kBlanks);
    int port = 0;
    for (size_t i = first; i <= last; ++i) {
        if (text[i] < '0' || text[i] > '9') return 0;
        port = port * 10 + (text[i] - '0');
        // Past any port: the rest cannot bring it back.
        if (port > 65535) port = 65536;
    }
    // 0 means no port: "70000" is held at 65536 and ends here as 0.
    return port > 65535 ? 0 : port;
}

std::string LogText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // As a signed char, a byte from 0x80 up would be negative and get escaped; this way
        // multi-byte text passes unchanged.
        const unsigned char b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b != 0x7F) {
            out += c;
            continue;
        }
        switch (c) {
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            default: {
                static const char kHex[] = "0123456789ABCDEF";
                out += "\\x";
                // High half first: byte 0x1B becomes \x1B.
                out += kHex[b >> 4];
                out += kHex[b & 15];
            }
        }
    }
    return out;
}

std::string ExternalAlarmLine(const std::string& received, const std::string& event_text) {
    return received + "\t" + LogText(event_text) + "\r\n";
}

std::string RunTimeLine(const std::string& received, const proto::ALARM_RUNLOG& entry) {
    return received + "\t" + proto::RunLogTimeText(entry) + "\t" + LogText(entry.text) + "\r\n";
}

}  // namespace sentova
