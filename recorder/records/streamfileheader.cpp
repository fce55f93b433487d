/*
 * Writes and reads the fixed-size header of a stream file and prepares one for a download. Texts
 * are cut or zero-padded to their field on writing and read up to the first zero or the field's
 * end. Decoding checks length and magic before it touches the result, but takes the record's codes
 * as they are; MakeDownloadHeader is where they pass through ListedRecord.
 */
#include "recorder/records/streamfileheader.h"

#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "recorder/records/record_texts.h"

namespace korvex {

const char kStreamFileMagic[kStreamFileMagicSize] = {'V', 'E', 'M', 'A', 'M', 'P', '4'};

namespace {

// Fills exactly `width` bytes. A text of that length or longer leaves no terminating zero, which
// is why GetText stops at the width as well.
void PutText(uint8_t* out, size_t width, const std::string& text) {
    const size_t n = std::min(text.size(), width);
    std::memcpy(out, text.data(), n);
    std::memset(out + n, 0, width - n);
}

std::string GetText(const uint8_t* in, size_t width) {
    size_t n = 0;
    while (n < width && in[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(in), n);
}

}  // namespace

void EncodeStreamFileHeader(const STREAMFILEHEADER& h, uint8_t out[kStreamFileHeaderSize]) {
    // The card field ends at byte 200, so this clear is what gives bytes 201 to 255 their value.
    std::memset(out, 0, kStreamFileHeaderSize);
    std::memcpy(out, kStreamFileMagic, kStreamFileMagicSize);
    base::PutU32LE(out + 7, h.header_length);
    const RECORDINFO& r = h.record;
    base::PutU32LE(out + 11, r.file_tag);
    base::PutU32LE(out + 15, r.hard_disk);
    out[19] = r.channel;
    out[20] = r.audio;
    base::PutU16LE(out + 21, r.record_type);
    base::PutU16LE(out + 23, r.quality);
    EncodeDvrTimeLE(r.start, out + 25);
    EncodeDvrTimeLE(r.end, out + 33);
    base::PutU32LE(out + 41, r.file_size);
    out[45] = r.frame_rate;
    out[46] = r.video_standard;
    out[47] = r.resolution;
    PutText(out + kHeaderHostOffset, kHeaderTextSize, h.host_name);
    PutText(out + kHeaderChannelNameOffset, kHeaderTextSize, h.channel_name);
    base::PutU32LE(out + kHeaderFileHandleOffset, h.file_handle);
    // Cutting to 20 characters in a 21-byte field keeps its last byte zero.
    PutText(out + kHeaderCardOffset, kHeaderCardSize,
            h.card_number.substr(0, std::min(h.card_number.size(), kHeaderCardMaxChars)));
}

bool HasStreamFileMagic(const uint8_t* in, size_t n) {
    // The length is tested before memcmp, so a short buffer is not read past its end.
    return in != nullptr && n >= kStreamFileMagicSize && std::memcmp(in, kStreamFileMagic, kStreamFileMagicSize) == 0;
}

bool DecodeStreamFileHeader(const uint8_t* in, size_t n, STREAMFILEHEADER* h) {
    // HasStreamFileMagic also refuses a null `in`, and on failure *h is left as it was.
    if (h == nullptr || n < kStreamFileHeaderSize || !HasStreamFileMagic(in, n)) return false;
    h->header_length = base::GetU32LE(in + 7);
    RECORDINFO& r = h->record;
    r.file_tag = base::GetU32LE(in + 11);
    r.hard_disk = base::GetU32LE(in + 15);
    r.channel = in[19];
    r.audio = in[20];
    r.record_type = base::GetU16LE(in + 21);
    r.quality = base::GetU16LE(in + 23);
    DecodeDvrTimeLE(in + 25, &r.start);
    DecodeDvrTimeLE(in + 33, &r.end);
    r.file_size = base::GetU32LE(in + 41);
    r.frame_rate = in[45];
    r.video_standard = in[46];
    r.resolution = in[47];
    h->host_name = GetText(in + kHeaderHostOffset, kHeaderTextSize);
    h->channel_name = GetText(in + kHeaderChannelNameOffset, kHeaderTextSize);
    h->file_handle = base::GetU32LE(in + kHeaderFileHandleOffset);
    // A damaged file may fill all 21 bytes: the text is never longer than 20.
    h->card_number = GetText(in + kHeaderCardOffset, kHeaderCardMaxChars);
    return true;
}

std::string DownloadChannelName(unsigned channel) { return " Channel" + std::to_string(channel); }

STREAMFILEHEADER MakeDownloadHeader(const RECORDINFO& record, const std::string& host_name,
                                    const std::string* card_number) {
    STREAMFILEHEADER h;
    h.record = ListedRecord(record);
    h.host_name = host_name;
    // Uses the channel of the listed record, so name and record agree: channel 3 gives "
    // Channel3", with the leading space.
    h.channel_name = DownloadChannelName(h.record.channel);
    if (card_number != nullptr) h.card_number = *card_number;
    return h;
}

}  // namespace korvex
