// Record search on the administrator session: request 0x100A (time range and
// channels) or 0x1258 (also a bank card number), reply 0x100B with a record
// count and one RECORDINFO per recorded file. Every field is big-endian.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "recorder/proto/dvrtime.h"

namespace korvex {

constexpr uint16_t kCmdSearch = 0x100A;
constexpr uint16_t kCmdSearchByCard = 0x1258;
constexpr uint16_t kCmdSearchReply = 0x100B;

constexpr size_t kSearchHeaderSize = 4;      // the command header
constexpr size_t kSearchRequestSize = 26;    // SEARCHREQUEST
constexpr size_t kCardNumberFieldSize = 25;
constexpr size_t kCardNumberMaxChars = 20;
constexpr size_t kRecordInfoSize = 37;
constexpr size_t kSearchCountSize = 2;
constexpr int kSearchMaxChannels = 16;

// The fixed body of both searches.
struct SEARCHREQUEST {
    proto::DVRTIME start;
    proto::DVRTIME end;
    uint16_t constant = 1;
    uint32_t channel_count = 1;  // channel numbers the request carries, 1..16
    uint32_t first_channel = 0;  // 1..16, or 0 for all channels
};

// One recorded file of a search reply.
struct RECORDINFO {
    uint32_t file_tag = 0;      // names the file in FILEREQUEST
    uint32_t hard_disk = 0;
    uint8_t channel = 0;        // 1..16
    uint8_t audio = 0;          // 0 none, 1 with audio
    uint16_t record_type = 0;   // 0 manual, 1 alarm, 2 timer schedule
    uint16_t quality = 0;       // 0 low .. 4 best
    proto::DVRTIME start;
    proto::DVRTIME end;
    uint32_t file_size = 0;     // bytes
    uint8_t frame_rate = 0;     // 0 full .. 4 sixteenth
    uint8_t video_standard = 0; // 0 PAL, 1 NTSC
    uint8_t resolution = 0;     // 0 D1, 1 2CIF
};

// What a search asks for.
struct SearchQuery {
    proto::DVRTIME start;
    proto::DVRTIME end;
    uint16_t channel_mask = 0;  // bit k-1 = channel k; 0 = all channels
    bool by_card = false;
    std::string card_number;    // ANSI text, at most 20 characters are sent
};

void EncodeSearchRequest(const SEARCHREQUEST& r, uint8_t out[kSearchRequestSize]);
// False when fewer than 26 bytes are given, or the count lies outside 1..16 or
// the first channel above 16.
bool DecodeSearchRequest(const uint8_t* in, size_t n, SEARCHREQUEST* r);

// The whole request as it goes out: header, SEARCHREQUEST, then every further
// selected channel number (ascending, 32-bit each: the first is in the body),
// then for a card search the 25-byte card field.
std::vector<uint8_t> BuildSearchRequest(const SearchQuery& q);

// Bytes that follow the 26-byte body of a request with this code and body.
size_t SearchRequestTailSize(uint16_t code, const SEARCHREQUEST& r);
// Recorder side: reads a request from what follows its header (body and
// tail). False when bytes are missing or a channel number lies outside 1..16
// (0 is allowed only as the single number of an all-channels search).
bool DecodeSearchQuery(uint16_t code, const uint8_t* in, size_t n, SearchQuery* q);

void EncodeRecordInfo(const RECORDINFO& r, uint8_t out[kRecordInfoSize]);
// False when fewer than 37 bytes are given.
bool DecodeRecordInfo(const uint8_t* in, size_t n, RECORDINFO* r);

// Recorder side: header 0x100B, count, records. At most 65535 records fit the
// count; further ones are left out.
std::vector<uint8_t> BuildSearchReply(const std::vector<RECORDINFO>& records);

// Bytes of the records that a reply announcing `count` carries after its count.
inline size_t SearchRecordsSize(uint16_t count) { return size_t(count) * kRecordInfoSize; }

// What follows the 0x100B header, from a buffer: the count and as many whole
// records as the buffer holds. `complete` is false when fewer bytes than the
// count announces are present (or not even the count).
struct SearchReply {
    bool complete = false;
    uint16_t announced = 0;
    std::vector<RECORDINFO> records;
};
SearchReply DecodeSearchReply(const uint8_t* in, size_t n);

// Command code of a 4-byte header, and whether it is the search reply.
uint16_t SearchReplyCode(const uint8_t header[kSearchHeaderSize]);
inline bool IsSearchReply(const uint8_t header[kSearchHeaderSize]) {
    return SearchReplyCode(header) == kCmdSearchReply;
}

}  // namespace korvex
