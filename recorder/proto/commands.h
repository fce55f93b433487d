// Command codes of the recorder protocol and the rule that pairs a request
// with the code of its reply.
#pragma once
#include <cstdint>

namespace proto {

enum CommandCode : uint16_t {
    kCmdGetSysConfig = 0x1000,
    kCmdSetSysConfig = 0x1002,
    kCmdReadRunLog = 0x1004,
    kCmdReadAlarmLog = 0x1006,
    kCmdReadInfo = 0x1008,
    kCmdSearch = 0x100A,
    kCmdSearchReply = 0x100B,
    kCmdGetTime = 0x100C,
    kCmdSetTime = 0x100E,
    kCmdGetRecConfig = 0x1018,
    kCmdSetRecConfig = 0x101A,
    kCmdDownload = 0x1032,
    kCmdDownloadReply = 0x1034,
    kCmdStreamReply = 0x105A,
    kCmdStreamOpen = 0x1064,
    kCmdStreamClose = 0x1065,
    kCmdPtzPanTilt = 0x1066,
    kCmdPtzLens = 0x1067,
    kCmdPtzPicture = 0x1068,
    kCmdPtzSwitch = 0x1069,
    kCmdKeepAlive = 0x106A,
    kCmdPlayFile = 0x106E,
    kCmdPlayEnd = 0x106F,
    kCmdPlayFileReply = 0x1073,
    kCmdReportChannels = 0x1078,
    kCmdReportAlarms = 0x1079,
    kCmdReportRunLog = 0x107A,
    kCmdReportUsers = 0x107B,
    kCmdReportDisk = 0x107C,
    kCmdReportsOn = 0x1082,
    kCmdReportsOff = 0x1083,
    kCmdFirmwareStart = 0x10C8,
    kCmdFirmwareBlock = 0x10CB,
    kCmdFirmwareChecksum = 0x10CE,
    kCmdFirmwareProgress = 0x10D1,
    kCmdReboot = 0x10D2,
    kCmdFactoryDefaults = 0x10DC,
    kCmdPackageStart = 0x10FA,
    kCmdPackageBlock = 0x10FD,
    kCmdPackageChecksum = 0x1100,
    kCmdPackageProgress = 0x1103,
    kCmdRecordStart = 0x112C,
    kCmdRecordStop = 0x112D,
    kCmdRecordMask = 0x112E,
    kCmdSetSwitch = 0x1140,
    kCmdReadSwitches = 0x1155,
    kCmdLogin = 0x11F4,
    kCmdLoginAccepted = 0x11F5,
    kCmdSearchByCard = 0x1258,
    kCmdKeypadFirst = 0xE020,
    kCmdKeypadLast = 0xE02E,
    kCmdKeypadExtra = 0xE090,
};

// Reply code of a command that gets none.
constexpr uint16_t kNoReply = 0;

bool IsKeypadCommand(uint16_t code);
// The reply code a request is answered with: the request code plus one, with
// the exceptions of the protocol; kNoReply for commands that get no reply.
uint16_t ExpectedReply(uint16_t request);
// The upgrade transfers' progress replies, which follow no request rule.
bool IsUpgradeProgress(uint16_t code);
// Size in bytes (header included) of a request whose size is fixed; 0 for
// variable-size requests and for codes that are no request.
uint32_t FixedRequestSize(uint16_t code);
// Short lower-case name for logs ("login", "stream-open"); "unknown" otherwise.
const char* CommandName(uint16_t code);

}  // namespace proto
