// What each code of OstrelSendCommand does, by the player's data mode: pause
// and jump act only on request/response and callback data (mode 2); unknown
// codes, 4 among them, do nothing.
#pragma once

namespace ostrel {

constexpr int kRequestMode = 2;  // data mode of request/response and callback players

enum class Action { kNone, kRun, kStop, kPause, kJump, kVolume, kBalance, kRecord, kRecordStop, kTime };

Action CommandAction(int code, int data_mode);

}  // namespace ostrel
