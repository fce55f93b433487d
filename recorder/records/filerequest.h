// FILEREQUEST: names one recorded file by the tag of its search result.
// 12 bytes: reserved 16-bit 0, command, 32-bit tag, 32-bit 0, big-endian.
// 0x1032 downloads the file (refused with 0x1034; after any other 4-byte
// reply the file's bytes follow); 0x106E opens it for remote playback
// (accepted with 0x1073); 0x106F closes it again.
#pragma once
#include <cstddef>
#include <cstdint>

namespace korvex {

constexpr uint16_t kCmdDownloadFile = 0x1032;
constexpr uint16_t kCmdDownloadRefused = 0x1034;
constexpr uint16_t kCmdPlaybackFile = 0x106E;
constexpr uint16_t kCmdPlaybackFileClose = 0x106F;
constexpr uint16_t kCmdPlaybackFileReply = 0x1073;

constexpr size_t kFileRequestSize = 12;
constexpr size_t kFileReplySize = 4;

struct FILEREQUEST {
    uint16_t command = kCmdDownloadFile;
    uint32_t file_tag = 0;
};

void EncodeFileRequest(const FILEREQUEST& r, uint8_t out[kFileRequestSize]);
// False when fewer than 12 bytes are given.
bool DecodeFileRequest(const uint8_t* in, size_t n, FILEREQUEST* r);

// Command code of a 4-byte reply, and what it means for each request.
uint16_t FileReplyCode(const uint8_t reply[kFileReplySize]);
inline bool IsDownloadRefused(const uint8_t reply[kFileReplySize]) {
    return FileReplyCode(reply) == kCmdDownloadRefused;
}
inline bool IsPlaybackFileAccepted(const uint8_t reply[kFileReplySize]) {
    return FileReplyCode(reply) == kCmdPlaybackFileReply;
}
// Recorder side: the 4-byte reply to a file request.
void EncodeFileReply(uint16_t code, uint8_t out[kFileReplySize]);

}  // namespace korvex
