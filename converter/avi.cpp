/*
 * Builds an AVI file front to back: headers with zero sizes at the first sample, then one chunk
 * per sample, and at Close the index and the real sizes. Appends pass through Put, which gathers
 * them in pending_ until Flush writes them; patches and the index go straight to the file through
 * WriteAt. size_ counts what was appended, on_disk_ what the file holds, and the two agree once
 * pending_ is flushed without failure. The order is Create, AddStream, Write, Close; a failed
 * write blocks later appends but still lets Close try to finish over the bytes on disk.
 */
#include "converter/avi.h"

#include <cstring>

namespace converter {

namespace {

constexpr uint32_t kMainHeaderSize = 56;
constexpr uint32_t kStreamHeaderSize = 56;
constexpr uint32_t kHasIndex = 0x10;  // AVIF_HASINDEX

void U32At(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

void U16At(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Gives 0 instead of reading past the end, so a short stream format yields a zero width or height.
uint32_t U32From(const std::vector<uint8_t>& b, size_t at) {
    if (b.size() < at + 4) return 0;
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Chunks start on even offsets: 5 becomes 6, 6 stays 6. A chunk's own size field keeps the
// unpadded number.
uint32_t Padded(uint32_t n) { return n + (n & 1); }

// Stream files arrive in many small frames: gather them into large appends.
// The gathering grows with what comes, so a short file takes no megabyte.
constexpr size_t kAppendSize = 1 << 20;

}  // namespace

uint32_t FourCC(const char (&four)[5]) {
    return uint32_t(uint8_t(four[0])) | uint32_t(uint8_t(four[1])) << 8 |
           uint32_t(uint8_t(four[2])) << 16 | uint32_t(uint8_t(four[3])) << 24;
}

AviWriter::~AviWriter() { Close(); }

// Finishes a file still open, then resets the per-file state; the two size limits survive.
bool AviWriter::Create(const std::string& path) {
    Close();
    streams_.clear();
    index_.clear();
    movi_started_ = false;
    failed_ = false;
    finished_ = false;
    limit_reached_ = false;
    size_ = 0;
    on_disk_ = 0;
    pending_.clear();
    if (!file_.Create(path)) return false;
    return true;
}

// Chunk ids carry the stream number as two decimal digits, which is why 100 streams is the most.
// Audio as stream 0 gets "00wb", video as stream 1 "01dc".
bool AviWriter::AddStream(const AviStreamHeader& header, const std::vector<uint8_t>& format, int* index) {
    if (!file_.is_open() || movi_started_ || streams_.size() >= 100) return false;
    Stream s;
    s.header = header;
    s.format = format;
    s.next = header.dwStart;
    const int n = int(streams_.size());
    const char digits[2] = {char('0' + n / 10), char('0' + n % 10)};
    const char* kind = header.fccType == FourCC("auds") ? "wb" : header.fccType == FourCC("vids") ? "dc" : "tx";
    s.chunk_id = uint32_t(uint8_t(digits[0])) | uint32_t(uint8_t(digits[1])) << 8 |
                 uint32_t(uint8_t(kind[0])) << 16 | uint32_t(uint8_t(kind[1])) << 24;
    streams_.push_back(std::move(s));
    if (index != nullptr) *index = n;
    return true;
}

bool AviWriter::Put(const void* p, size_t n) {
    if (failed_ || !file_.is_open()) return false;
    if (pending_.size() + n > kAppendSize && !Flush()) return false;
    const uint8_t* b = static_cast<const uint8_t*>(p);
    pending_.insert(pending_.end(), b, b + n);
    size_ += n;
    return true;
}

bool AviWriter::WriteAt(uint64_t at, const void* p, size_t n) {
    // With a limit of 1000, 300 bytes at 900 are cut to 100; if the disk takes them, on_disk_ is
    // 1000 and the call still returns false.
    const uint64_t room = at >= write_limit_ ? 0 : write_limit_ - at;
    const size_t take = room < n ? size_t(room) : n;
    const size_t wrote = take == 0 ? 0 : file_.WriteAt(at, p, take);
    if (at + wrote > on_disk_) on_disk_ = at + wrote;
    if (wrote == n) return true;
    // Appends go at the end, so the file's own length tells how much of a
    // refused one landed, whatever the write reported.
    const int64_t length = file_.Length();
    if (length > 0 && uint64_t(length) > on_disk_) on_disk_ = uint64_t(length);
    return false;
}

bool AviWriter::Flush() {
    if (failed_) return false;
    if (pending_.empty()) return true;
    const bool ok = WriteAt(on_disk_, pending_.data(), pending_.size());
    // Dropped on failure too: failed_ then bars further appends, and Finish relies on on_disk_
    // alone.
    pending_.clear();
    if (!ok) failed_ = true;
    return ok;
}

bool AviWriter::PutU32(uint32_t v) {
    uint8_t b[4];
    U32At(b, v);
    return Put(b, 4);
}

// Bypasses pending_, so the bytes at this offset must already be flushed.
bool AviWriter::PatchU32(long at, uint32_t v) {
    uint8_t b[4];
    U32At(b, v);
    return WriteAt(uint64_t(at), b, 4);
}

// The headers, laid out once the streams are known; the sizes and lengths
// that depend on the samples are patched at Close.
bool AviWriter::BeginMovi() {
    uint32_t strl_total = 0;
    // Per stream: LIST, size and 'strl' (12), the strh chunk, the strf chunk. A 40-byte format
    // gives 12 + 8 + 56 + 8 + 40 = 124.
    for (const Stream& s : streams_) strl_total += 12 + 8 + kStreamHeaderSize + 8 + Padded(uint32_t(s.format.size()));
    const uint32_t hdrl_size = 4 + 8 + kMainHeaderSize + strl_total;
    bool ok = Put("RIFF", 4) && PutU32(0) && Put("AVI ", 4) && Put("LIST", 4) && PutU32(hdrl_size) &&
              Put("hdrl", 4) && Put("avih", 4) && PutU32(kMainHeaderSize);
    avih_at_ = long(size_);
    uint8_t avih[kMainHeaderSize] = {};
    for (const Stream& s : streams_) {
        if (s.header.fccType != FourCC("vids")) continue;
        // Microseconds per frame: scale 1 and rate 25 give 40000. The product is formed in 64 bits
        // so a large scale cannot overflow it.
        if (s.header.dwRate != 0) U32At(avih, uint32_t(uint64_t(1000000) * s.header.dwScale / s.header.dwRate));
        U32At(avih + 32, U32From(s.format, 4));   // biWidth
        U32At(avih + 36, U32From(s.format, 8));   // biHeight
        break;
    }
    U32At(avih + 12, kHasIndex);
    U32At(avih + 24, uint32_t(streams_.size()));
    ok = ok && Put(avih, sizeof avih);
    for (Stream& s : streams_) {
        const uint32_t fmt = uint32_t(s.format.size());
        ok = ok && Put("LIST", 4) && PutU32(4 + 8 + kStreamHeaderSize + 8 + Padded(fmt)) && Put("strl", 4) &&
             Put("strh", 4) && PutU32(kStreamHeaderSize);
        const AviStreamHeader& h = s.header;
        uint8_t b[kStreamHeaderSize] = {};
        U32At(b + 0, h.fccType);
        U32At(b + 4, h.fccHandler);
        U32At(b + 8, h.dwFlags);
        U16At(b + 12, h.wPriority);
        U16At(b + 14, h.wLanguage);
        U32At(b + 16, h.dwInitialFrames);
        U32At(b + 20, h.dwScale);
        U32At(b + 24, h.dwRate);
        U32At(b + 28, h.dwStart);
        // dwLength sits 32 bytes into the header and stays 0 until FinishWithin patches it.
        s.length_at = long(size_) + 32;
        U32At(b + 36, h.dwSuggestedBufferSize);
        U32At(b + 40, h.dwQuality);
        U32At(b + 44, h.dwSampleSize);
        for (int i = 0; i < 4; ++i) U16At(b + 48 + 2 * i, uint16_t(h.rcFrame[i]));
        ok = ok && Put(b, sizeof b) && Put("strf", 4) && PutU32(fmt) && Put(s.format.data(), fmt);
        if (fmt & 1) ok = ok && Put("", 1);
    }
    ok = ok && Put("LIST", 4);
    movi_list_at_ = long(size_);
    ok = ok && PutU32(0) && Put("movi", 4);
    // Set even when a Put failed, so the headers are not laid out twice.
    movi_started_ = true;
    return ok;
}

bool AviWriter::PutChunk(Stream& s, const uint8_t* data, uint32_t size, uint32_t flags) {
    // The index that Close appends counts against the limit too.
    const uint64_t after = size_ + 8 + Padded(size) + (uint64_t(index_.size()) + 1) * 16 + 8;
    if (after > max_size_) {
        // failed_ is left alone, so Close can still finish the file over every chunk so far.
        limit_reached_ = true;
        return false;
    }
    // Counted from the 'movi' fourcc, so the first chunk has offset 4. Taken before the Puts below
    // move size_.
    const uint32_t offset = uint32_t(size_ - uint64_t(movi_list_at_ + 4));
    if (!PutU32(s.chunk_id) || !PutU32(size) || !Put(data, size) || ((size & 1) && !Put("", 1))) return false;
    // Indexed only once all its parts were accepted, so a half-gathered chunk has no entry.
    index_.push_back({s.chunk_id, flags, offset, size});
    if (size > s.max_chunk) s.max_chunk = size;
    ++s.next;
    return true;
}

bool AviWriter::Write(int stream, uint32_t sample, const uint8_t* data, uint32_t size, uint32_t flags) {
    if (!file_.is_open() || failed_ || limit_reached_ || stream < 0 || size_t(stream) >= streams_.size()) return false;
    if (!movi_started_ && !BeginMovi()) return false;
    Stream& s = streams_[size_t(stream)];
    if (sample < s.next) return false;
    // With next at 3 and sample 6, numbers 3, 4 and 5 become empty chunks first.
    while (s.next < sample) {
        if (!PutChunk(s, nullptr, 0, 0)) return false;
    }
    return PutChunk(s, data, size, flags);
}

bool AviWriter::Close() {
    if (!file_.is_open()) return false;
    bool ok = Finish();
    // What is renamed into place must be on the disk before its new name is.
    if (finished_ && !file_.Sync()) finished_ = false;
    ok = file_.Close() && ok;
    return ok && finished_;
}

bool AviWriter::Finish() {
    if (!movi_started_) BeginMovi();
    Flush();
    // Noted now, because FinishWithin can set failed_ itself.
    const bool wrote_all = !failed_;
    if (!movi_started_) return false;
    // After a failed write only the bytes the file already holds are sure to
    // take a rewrite: the index then goes over the last chunks where it must.
    if (wrote_all && FinishWithin(UINT64_MAX, false)) return true;
    // A file cut before its first picture is no video: no file at all.
    return FinishWithin(on_disk_, true) && wrote_all;
}

bool AviWriter::FinishWithin(uint64_t room, bool need_picture) {
    const uint64_t movi_data = uint64_t(movi_list_at_) + 8;  // behind the 'movi' fourcc
    auto end_of = [&](size_t n) {
        if (n == 0) return movi_data;
        const IndexEntry& e = index_[n - 1];
        return uint64_t(movi_list_at_) + 4 + e.offset + 8 + Padded(e.size);
    };
    // Trailing chunks are dropped until data and index fit. With room 10000, 100 chunks ending at
    // 8500 need 10108, while 99 ending at 8400 need 9992 and stay.
    size_t kept = index_.size();
    while (kept > 0 && end_of(kept) + 8 + 16 * uint64_t(kept) > room) --kept;
    const uint64_t end = end_of(kept);
    // Reached only when no chunk is left and even an empty index does not fit behind the headers.
    if (end + 8 + 16 * uint64_t(kept) > room) {
        failed_ = true;
        return false;
    }
    index_.resize(kept);
    if (need_picture) {
        bool picture = false;
        for (const Stream& s : streams_) {
            if (s.header.fccType != FourCC("vids")) continue;
            // Empty chunks stand for skipped numbers and do not count as a picture.
            for (const IndexEntry& e : index_) picture = picture || (e.id == s.chunk_id && e.size > 0);
            break;
        }
        if (!picture) {
            failed_ = true;
            return false;
        }
    }

    std::vector<uint8_t> idx;
    idx.reserve(8 + 16 * kept);
    auto add = [&idx](uint32_t v) {
        uint8_t b[4];
        U32At(b, v);
        idx.insert(idx.end(), b, b + 4);
    };
    add(FourCC("idx1"));
    add(uint32_t(kept * 16));
    for (const IndexEntry& e : index_) {
        add(e.id);
        add(e.flags);
        add(e.offset);
        add(e.size);
    }
    bool ok = WriteAt(end, idx.data(), idx.size());
    const uint64_t total = end + idx.size();
    uint32_t frames = 0;
    bool video_seen = false;
    for (Stream& s : streams_) {
        uint32_t chunks = 0;
        for (const IndexEntry& e : index_) chunks += e.id == s.chunk_id ? 1 : 0;
        // Recounted from the index, since dropped chunks must not appear in the stream lengths.
        s.next = s.header.dwStart + chunks;
        if (!video_seen && s.header.fccType == FourCC("vids")) {
            frames = chunks;
            video_seen = true;
        }
    }
    // Both sizes count from just behind their own size field.
    ok = ok && PatchU32(4, uint32_t(total - 8)) &&
         PatchU32(movi_list_at_, uint32_t(end - uint64_t(movi_list_at_) - 4)) && PatchU32(avih_at_ + 16, frames);
    for (const Stream& s : streams_) ok = ok && PatchU32(s.length_at, s.next - s.header.dwStart);
    // Cuts the tail of dropped chunks that reaches past the new index.
    if (ok && on_disk_ > total) ok = file_.Truncate(total);
    if (ok) size_ = on_disk_ = total;
    if (!ok) failed_ = true;
    finished_ = ok;
    return ok;
}

}  // namespace converter
