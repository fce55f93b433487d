// Fixed control ids of the local log viewer, for drivers that find its parts.
#pragma once

namespace localsyslogids {
constexpr int kPages = 0x0701;
constexpr int kRunLog = 0x0702;
constexpr int kRunTotal = 0x0703;
constexpr int kAlarmLog = 0x0704;
constexpr int kAlarmTotal = 0x0705;
constexpr int kReturn = 0x0706;
}  // namespace localsyslogids
