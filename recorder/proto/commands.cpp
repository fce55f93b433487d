/*
 * Answers questions about a command code: which reply it expects, how long its request is and what
 * logs call it. Each answer comes from its own switch, with keypad codes handled after it as a
 * range, so a new command may need a case in several places. No state is kept.
 */
#include "recorder/proto/commands.h"

namespace proto {

bool IsKeypadCommand(uint16_t code) {
    return (code >= kCmdKeypadFirst && code <= kCmdKeypadLast) || code == kCmdKeypadExtra;
}

uint16_t ExpectedReply(uint16_t request) {
    switch (request) {
    // These replies are not the request code plus one. For stream-open, 0x1064 plus one would be
    // 0x1065, which is itself the stream-close command.
    case kCmdStreamOpen: return kCmdStreamReply;
    case kCmdPlayFile: return kCmdPlayFileReply;
    case kCmdDownload: return kCmdDownloadReply;
    case kCmdSearchByCard: return kCmdSearchReply;
    case kCmdStreamClose:
    case kCmdPtzPanTilt:
    case kCmdPtzLens:
    case kCmdPtzPicture:
    case kCmdPtzSwitch:
    case kCmdKeepAlive:
    case kCmdPlayEnd:
    case kCmdReportsOn:
    case kCmdReportsOff:
    case kCmdRecordStart:
    case kCmdRecordStop:
    case kCmdSetSwitch:
        return kNoReply;
    default:
        break;
    }
    // This has to come before the plus-one rule, which would turn keypad code 0xE020 into 0xE021,
    // another keypad command.
    if (IsKeypadCommand(request)) return kNoReply;
    // Get-time, 0x100C, expects 0x100D. Codes that are no request get a result here too, so a
    // nonzero answer does not prove that the code is known.
    return uint16_t(request + 1);
}

// ExpectedReply gives 0x10C9 for firmware-start, not the progress code 0x10D1, so a receiver has
// to test for progress separately.
bool IsUpgradeProgress(uint16_t code) {
    return code == kCmdFirmwareProgress || code == kCmdPackageProgress;
}

// The sizes are literals that must stay in step with the encoders: set-time is 4 header bytes plus
// the 8 of a DVRTIME, and login is 4 plus 2 for the type and 8 for the password.
uint32_t FixedRequestSize(uint16_t code) {
    switch (code) {
    case kCmdGetSysConfig:
    case kCmdReadRunLog:
    case kCmdReadAlarmLog:
    case kCmdReadInfo:
    case kCmdGetTime:
    case kCmdGetRecConfig:
    case kCmdReportsOn:
    case kCmdReportsOff:
    case kCmdReboot:
    case kCmdFactoryDefaults:
    case kCmdRecordMask:
    case kCmdReadSwitches:
        return 4;
    case kCmdSetSysConfig: return 4355;
    case kCmdSetTime: return 12;
    case kCmdSetRecConfig: return 4 + 518;
    case kCmdDownload: return 12;
    case kCmdStreamOpen:
    case kCmdStreamClose:
    case kCmdKeepAlive:
        return 9;
    case kCmdPtzPanTilt:
    case kCmdPtzLens:
    case kCmdPtzPicture:
        return 13;
    case kCmdPtzSwitch: return 11;
    case kCmdPlayFile: return 12;
    case kCmdPlayEnd: return 12;
    case kCmdFirmwareStart:
    case kCmdFirmwareChecksum:
    case kCmdPackageStart:
    case kCmdPackageChecksum:
    case kCmdRecordStart:
    case kCmdRecordStop:
        return 8;
    case kCmdSetSwitch: return 6;
    case kCmdLogin: return 14;
    case kCmdSearchByCard: return 4 + 26 + 25;
    default:
        break;
    }
    // Keypad commands are a bare header. Search and the firmware and package blocks end here with
    // 0, which means no fixed size, not an empty request.
    return IsKeypadCommand(code) ? 4 : 0;
}

// Of the reply codes, only the stream and login replies have names; others, such as the search and
// download replies, come out as "unknown".
const char* CommandName(uint16_t code) {
    switch (code) {
    case kCmdGetSysConfig: return "get-sysconfig";
    case kCmdSetSysConfig: return "set-sysconfig";
    case kCmdReadRunLog: return "read-runlog";
    case kCmdReadAlarmLog: return "read-alarmlog";
    case kCmdReadInfo: return "read-info";
    case kCmdSearch: return "search";
    case kCmdGetTime: return "get-time";
    case kCmdSetTime: return "set-time";
    case kCmdGetRecConfig: return "get-recconfig";
    case kCmdSetRecConfig: return "set-recconfig";
    case kCmdDownload: return "download";
    case kCmdStreamReply: return "stream-reply";
    case kCmdStreamOpen: return "stream-open";
    case kCmdStreamClose: return "stream-close";
    case kCmdPtzPanTilt: return "ptz-pantilt";
    case kCmdPtzLens: return "ptz-lens";
    case kCmdPtzPicture: return "ptz-picture";
    case kCmdPtzSwitch: return "ptz-switch";
    case kCmdKeepAlive: return "keep-alive";
    case kCmdPlayFile: return "play-file";
    case kCmdPlayEnd: return "play-end";
    case kCmdReportChannels: return "report-channels";
    case kCmdReportAlarms: return "report-alarms";
    case kCmdReportRunLog: return "report-runlog";
    case kCmdReportUsers: return "report-users";
    case kCmdReportDisk: return "report-disk";
    case kCmdReportsOn: return "reports-on";
    case kCmdReportsOff: return "reports-off";
    case kCmdFirmwareStart: return "firmware-start";
    case kCmdFirmwareBlock: return "firmware-block";
    case kCmdFirmwareChecksum: return "firmware-checksum";
    case kCmdReboot: return "reboot";
    case kCmdFactoryDefaults: return "factory-defaults";
    case kCmdPackageStart: return "package-start";
    case kCmdPackageBlock: return "package-block";
    case kCmdPackageChecksum: return "package-checksum";
    case kCmdRecordStart: return "record-start";
    case kCmdRecordStop: return "record-stop";
    case kCmdRecordMask: return "record-mask";
    case kCmdSetSwitch: return "set-switch";
    case kCmdReadSwitches: return "read-switches";
    case kCmdLogin: return "login";
    case kCmdLoginAccepted: return "login-reply";
    case kCmdSearchByCard: return "search-by-card";
    default:
        break;
    }
    return IsKeypadCommand(code) ? "keypad" : "unknown";
}

}  // namespace proto
