/*
 * Converts search requests, record descriptions and search replies between structs and their
 * big-endian wire bytes, for the asking side and the recorder side. A query's channel mask becomes
 * a count and a list of channel numbers, the first inside the fixed body and the others in a tail;
 * decoding folds the list back into a mask. The builders put the 4-byte command header in front,
 * while the decoders expect a buffer that starts just after it. The functions share no state.
 */
#include "recorder/records/search.h"

#include <algorithm>

#include "base/bytes.h"
#include "recorder/proto/cmdheader.h"

namespace korvex {
namespace {

bool IsChannelNumber(uint32_t v) { return v >= 1 && v <= uint32_t(kSearchMaxChannels); }

}  // namespace

// The fields lie without gaps: 8 + 8 + 2 + 4 + 4 = 26 bytes. The 32-bit numbers sit at 18 and 22,
// where a padded struct would not have them, so the struct cannot be copied out whole.
void EncodeSearchRequest(const SEARCHREQUEST& r, uint8_t out[kSearchRequestSize]) {
    EncodeDvrTimeBE(r.start, out + 0);
    EncodeDvrTimeBE(r.end, out + 8);
    base::PutU16BE(out + 16, r.constant);
    base::PutU32BE(out + 18, r.channel_count);
    base::PutU32BE(out + 22, r.first_channel);
}

bool DecodeSearchRequest(const uint8_t* in, size_t n, SEARCHREQUEST* r) {
    if (in == nullptr || r == nullptr || n < kSearchRequestSize) return false;
    // Decoding into a local keeps *r unchanged when the count or the first channel is refused.
    SEARCHREQUEST d;
    DecodeDvrTimeBE(in + 0, &d.start);
    DecodeDvrTimeBE(in + 8, &d.end);
    d.constant = base::GetU16BE(in + 16);
    d.channel_count = base::GetU32BE(in + 18);
    d.first_channel = base::GetU32BE(in + 22);
    if (d.channel_count < 1 || d.channel_count > uint32_t(kSearchMaxChannels)) return false;
    // 0 passes here whatever the count is; DecodeSearchQuery refuses it when the count is above 1.
    if (d.first_channel > uint32_t(kSearchMaxChannels)) return false;
    *r = d;
    return true;
}

std::vector<uint8_t> BuildSearchRequest(const SearchQuery& q) {
    std::vector<uint32_t> numbers;
    for (int k = 1; k <= kSearchMaxChannels; ++k)
        if (q.channel_mask & (1u << (k - 1))) numbers.push_back(uint32_t(k));

    SEARCHREQUEST body;
    body.start = q.start;
    body.end = q.end;
    // An empty mask goes out as count 1 with number 0, the pair DecodeSearchQuery reads as all
    // channels. Mask 0x0015 gives the numbers 1, 3, 5: count 3, first 1, and 3 and 5 in an 8-byte
    // tail.
    body.channel_count = numbers.empty() ? 1 : uint32_t(numbers.size());
    body.first_channel = numbers.empty() ? 0 : numbers[0];

    const uint16_t code = q.by_card ? kCmdSearchByCard : kCmdSearch;
    std::vector<uint8_t> out(kSearchHeaderSize + kSearchRequestSize + SearchRequestTailSize(code, body), 0);
    proto::EncodeBareCommand(code, out.data());
    EncodeSearchRequest(body, out.data() + kSearchHeaderSize);
    uint8_t* p = out.data() + kSearchHeaderSize + kSearchRequestSize;
    // Afterwards p stands just past the last number, which is where the card field begins.
    for (size_t i = 1; i < numbers.size(); ++i, p += 4) base::PutU32BE(p, numbers[i]);
    if (q.by_card) {
        const size_t n = std::min(q.card_number.size(), kCardNumberMaxChars);
        std::copy(q.card_number.begin(), q.card_number.begin() + n, p);  // zero-filled to 25 already
    }
    return out;
}

size_t SearchRequestTailSize(uint16_t code, const SEARCHREQUEST& r) {
    size_t n = 0;
    // The range test keeps a count of 0 from wrapping in the unsigned subtraction. A card search
    // for three channels has a tail of 4 * 2 + 25 = 33 bytes.
    if (r.channel_count >= 2 && r.channel_count <= uint32_t(kSearchMaxChannels)) n += 4 * (r.channel_count - 1);
    if (code == kCmdSearchByCard) n += kCardNumberFieldSize;
    return n;
}

bool DecodeSearchQuery(uint16_t code, const uint8_t* in, size_t n, SearchQuery* q) {
    SEARCHREQUEST body;
    if (q == nullptr || !DecodeSearchRequest(in, n, &body)) return false;
    // Covers the reads through p below, both the further numbers and the card field.
    if (n < kSearchRequestSize + SearchRequestTailSize(code, body)) return false;

    SearchQuery d;
    d.start = body.start;
    d.end = body.end;
    if (body.channel_count == 1 && body.first_channel == 0) {
        d.channel_mask = 0;
    } else {
        if (!IsChannelNumber(body.first_channel)) return false;
        d.channel_mask = uint16_t(1u << (body.first_channel - 1));
    }
    const uint8_t* p = in + kSearchRequestSize;
    for (uint32_t i = 1; i < body.channel_count; ++i, p += 4) {
        const uint32_t k = base::GetU32BE(p);
        if (!IsChannelNumber(k)) return false;
        // A repeated number sets the same bit again, so duplicates and order are lost in the mask.
        d.channel_mask = uint16_t(d.channel_mask | (1u << (k - 1)));
    }
    if (code == kCmdSearchByCard) {
        d.by_card = true;
        // The text ends at the first zero or at the end of the field, so up to 25 characters are
        // taken, more than BuildSearchRequest sends.
        size_t len = 0;
        while (len < kCardNumberFieldSize && p[len] != 0) ++len;
        d.card_number.assign(reinterpret_cast<const char*>(p), len);
    }
    *q = d;
    return true;
}

void EncodeRecordInfo(const RECORDINFO& r, uint8_t out[kRecordInfoSize]) {
    base::PutU32BE(out + 0, r.file_tag);
    base::PutU32BE(out + 4, r.hard_disk);
    out[8] = r.channel;
    out[9] = r.audio;
    base::PutU16BE(out + 10, r.record_type);
    base::PutU16BE(out + 12, r.quality);
    EncodeDvrTimeBE(r.start, out + 14);
    EncodeDvrTimeBE(r.end, out + 22);
    base::PutU32BE(out + 30, r.file_size);
    out[34] = r.frame_rate;
    out[35] = r.video_standard;
    out[36] = r.resolution;
}

// Values are stored as received, without range checks; use ListedRecord where codes must lie in
// their sets.
bool DecodeRecordInfo(const uint8_t* in, size_t n, RECORDINFO* r) {
    if (in == nullptr || r == nullptr || n < kRecordInfoSize) return false;
    r->file_tag = base::GetU32BE(in + 0);
    r->hard_disk = base::GetU32BE(in + 4);
    r->channel = in[8];
    r->audio = in[9];
    r->record_type = base::GetU16BE(in + 10);
    r->quality = base::GetU16BE(in + 12);
    DecodeDvrTimeBE(in + 14, &r->start);
    DecodeDvrTimeBE(in + 22, &r->end);
    r->file_size = base::GetU32BE(in + 30);
    r->frame_rate = in[34];
    r->video_standard = in[35];
    r->resolution = in[36];
    return true;
}

std::vector<uint8_t> BuildSearchReply(const std::vector<RECORDINFO>& records) {
    // Clamped before the buffer is sized, so the announced count and the bytes that follow agree.
    const uint16_t count = uint16_t(std::min<size_t>(records.size(), 0xFFFF));
    std::vector<uint8_t> out(kSearchHeaderSize + kSearchCountSize + SearchRecordsSize(count));
    proto::EncodeBareCommand(kCmdSearchReply, out.data());
    base::PutU16BE(out.data() + kSearchHeaderSize, count);
    uint8_t* p = out.data() + kSearchHeaderSize + kSearchCountSize;
    for (size_t i = 0; i < count; ++i, p += kRecordInfoSize) EncodeRecordInfo(records[i], p);
    return out;
}

SearchReply DecodeSearchReply(const uint8_t* in, size_t n) {
    SearchReply reply;
    if (in == nullptr || n < kSearchCountSize) return reply;
    reply.announced = base::GetU16BE(in);
    // The division drops a cut record at the end. With 100 bytes, (100 - 2) / 37 gives 2 whole
    // records; if 3 were announced, two are returned and complete stays false. Bytes beyond the
    // announced records are ignored.
    const size_t present = (n - kSearchCountSize) / kRecordInfoSize;
    const size_t whole = std::min<size_t>(reply.announced, present);
    reply.records.resize(whole);
    for (size_t i = 0; i < whole; ++i)
        DecodeRecordInfo(in + kSearchCountSize + kRecordInfoSize * i, kRecordInfoSize, &reply.records[i]);
    reply.complete = whole == reply.announced;
    return reply;
}

uint16_t SearchReplyCode(const uint8_t header[kSearchHeaderSize]) { return proto::CommandCodeOf(header); }

}  // namespace korvex
