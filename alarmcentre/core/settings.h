// Sentova's settings file and the lines of its two log files, without windows.
#pragma once
#include <string>

#include "recorder/proto/alarm_report.h"

namespace sentova {

constexpr int kDefaultPort = 4000;
constexpr int kDefaultScrollCounts = 5;

// settings.xml as written when there is none: LF line ends, tab indents.
extern const char kDefaultSettingsXml[];

// The dialog's checks of what the operator typed.
bool PortAccepted(int port);          // 1024..9999
bool ScrollCountAccepted(int count);  // 1..20
// Decimal text as an integer (an optional sign, digits, nothing else), else def.
int IntOr(const std::string& text, int def);
// The port settings.xml names: decimal digits, with the blanks (spaces, tabs,
// line ends) a hand-edited file may hold around them; 0, which is no port
// the receiver takes, for any other text.
int PortFromText(const std::string& text);

// A text as a log line holds it: control characters become "\r", "\n", "\t" or
// "\xHH", so one report stays one line; every other byte is kept as it came.
std::string LogText(const std::string& text);
// "yyyy-mm-dd hh:nn:ss\tK TEXT\r\n": one changed input in ExternalAlarm@<ip>.log.
std::string ExternalAlarmLine(const std::string& received, const std::string& event_text);
// "yyyy-mm-dd hh:nn:ss\tY-MM-DD HH:MM:SS\tTEXT\r\n": the entry's text as received.
std::string RunTimeLine(const std::string& received, const proto::ALARM_RUNLOG& entry);

}  // namespace sentova
