// STREAMFILEHEADER: the 256-byte record in front of a downloaded stream file
// (and the parameter block of a live recording). Packed, every multi-byte
// field little-endian; bytes 11 to 47 hold a RECORDINFO in its own order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "recorder/records/search.h"

namespace korvex {

constexpr size_t kStreamFileHeaderSize = 256;
constexpr size_t kStreamFileMagicSize = 7;
extern const char kStreamFileMagic[kStreamFileMagicSize];  // "VEMAMP4", no terminator

constexpr size_t kHeaderRecordOffset = 11;
constexpr size_t kHeaderHostOffset = 48;
constexpr size_t kHeaderChannelNameOffset = 112;
constexpr size_t kHeaderTextSize = 64;  // a 64-character text has no terminator
constexpr size_t kHeaderFileHandleOffset = 176;
constexpr size_t kHeaderCardOffset = 180;
constexpr size_t kHeaderCardSize = 21;
constexpr size_t kHeaderCardMaxChars = 20;

struct STREAMFILEHEADER {
    uint32_t header_length = kStreamFileHeaderSize;
    RECORDINFO record;
    std::string host_name;     // ANSI; the first 64 bytes are kept
    std::string channel_name;  // ANSI; the first 64 bytes are kept
    uint32_t file_handle = 0;  // handle in the writing process; means nothing to a reader
    std::string card_number;   // ANSI; the first 20 bytes are kept; empty when none
};

// Writes all 256 bytes: magic, fields, zero padding and reserved bytes.
void EncodeStreamFileHeader(const STREAMFILEHEADER& h, uint8_t out[kStreamFileHeaderSize]);
bool HasStreamFileMagic(const uint8_t* in, size_t n);
// False when fewer than 256 bytes are given or they do not start with the
// magic (files copied from a backup disk carry no header).
bool DecodeStreamFileHeader(const uint8_t* in, size_t n, STREAMFILEHEADER* h);

// " Channel" followed by the channel number in decimal.
std::string DownloadChannelName(unsigned channel);
// The header of a downloaded file: the record as the download list shows it
// (enumerated values outside their sets as 0), the administered recorder's
// host-book name, the channel name and the card number when one is given
// (nullptr: the card box is not checked). The caller sets the file handle.
STREAMFILEHEADER MakeDownloadHeader(const RECORDINFO& record, const std::string& host_name,
                                    const std::string* card_number);

}  // namespace korvex
