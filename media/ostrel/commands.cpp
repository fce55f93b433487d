/*
 * Turns a command code and a player's data mode into an Action for Player::Command to carry out.
 * It keeps no state: code 3 gives kJump in mode 2 and kNone in mode 1.
 */
#include "media/ostrel/commands.h"

namespace ostrel {

Action CommandAction(int code, int data_mode) {
    const bool seekable = data_mode == kRequestMode;
    switch (code) {
        case 0: return Action::kRun;
        case 1: return Action::kStop;
        case 2: return seekable ? Action::kPause : Action::kNone;
        case 3: return seekable ? Action::kJump : Action::kNone;
        case 10: return Action::kVolume;
        case 11: return Action::kBalance;
        case 100: return Action::kRecord;
        case 101: return Action::kRecordStop;
        case 140: return Action::kTime;
        default: return Action::kNone;
    }
}

}  // namespace ostrel
