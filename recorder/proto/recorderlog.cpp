/*
 * Translates the recorder's version text, log counts and log records to and from fixed-size
 * blocks. The sizes are fixed by the array parameters and not checked, so the caller must supply
 * whole blocks. Texts share one pair of helpers: a text that fills its field has no NUL and is
 * still read back whole.
 */
#include "recorder/proto/recorderlog.h"

#include <cstdio>
#include <cstring>

#include "base/bytes.h"

namespace proto {
namespace {

std::string TextField(const uint8_t* in, size_t n) {
    const void* nul = std::memchr(in, 0, n);
    const size_t len = nul ? size_t(static_cast<const uint8_t*>(nul) - in) : n;
    return std::string(reinterpret_cast<const char*>(in), len);
}

// Zeroing first supplies the padding; a 30-byte text in a 24-byte field keeps its first 24.
void PutTextField(const std::string& text, uint8_t* out, size_t n) {
    std::memset(out, 0, n);
    std::memcpy(out, text.data(), text.size() < n ? text.size() : n);
}

}  // namespace

std::string DvrInfoText(const uint8_t in[kDvrInfoSize]) { return TextField(in, kDvrInfoSize); }

void EncodeDvrInfo(const std::string& text, uint8_t out[kDvrInfoSize]) { PutTextField(text, out, kDvrInfoSize); }

uint16_t DecodeLogCount(const uint8_t in[kLogCountBlockSize]) { return base::GetU16BE(in); }

void EncodeLogCount(uint16_t count, uint8_t out[kLogCountBlockSize]) {
    base::PutU16BE(out, count);
    out[2] = out[3] = 0;
}

void EncodeLogRecord(const LOGRECORD& r, uint8_t out[kLogRecordSize]) {
    EncodeDvrTimeBE(r.time, out);
    PutTextField(r.text, out + kDvrTimeSize, kLogTextSize);
}

void DecodeLogRecord(const uint8_t in[kLogRecordSize], LOGRECORD* r) {
    DecodeDvrTimeBE(in, &r->time);
    // Set after the time is decoded, so the field ends as 0 whatever the block held.
    r->time.reserved = 0;
    r->text = TextField(in + kDvrTimeSize, kLogTextSize);
}

std::string LogTimeText(const DVRTIME& t) {
    char text[48];
    std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d", int(t.year), int(t.month), int(t.day),
                  int(t.hour), int(t.minute), int(t.second));
    return text;
}

}  // namespace proto
