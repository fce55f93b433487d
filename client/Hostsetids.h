// Fixed control ids of the host book editor, for drivers that find its parts.
#pragma once

namespace hostsetids {
constexpr int kTree = 0x0721;
constexpr int kSysName = 0x0722;
constexpr int kEdit3 = 0x0723;
constexpr int kCancel3 = 0x0724;
constexpr int kHostIP = 0x0725;
constexpr int kHostName = 0x0726;
constexpr int kHostPort = 0x0727;
constexpr int kRadio1 = 0x0728;   // to kRadio1 + 4: 2, 4, 8, 13 and 16 channels
constexpr int kInsert = 0x072D;
constexpr int kEdit1 = 0x072E;
constexpr int kDelete = 0x072F;
constexpr int kCancel1 = 0x0730;
constexpr int kChannelName = 0x0731;
constexpr int kRecordTime = 0x0732;
constexpr int kAlarmSet = 0x0733;
constexpr int kEdit2 = 0x0734;
constexpr int kCancel2 = 0x0735;
constexpr int kReturn = 0x0736;
}  // namespace hostsetids
