// A RIFF AVI writer: streams declared up front with their header and format,
// then samples written by number. Every sample is one chunk of the 'movi' list
// and one 'idx1' entry; numbers a stream skips become empty chunks (flags 0),
// so a stream's chunk n is always its sample dwStart + n. Close (or the
// destructor) writes the index and the sizes, so whatever ends a conversion
// leaves a finished file: after a failed write (a full disk) the trailing
// chunks give way until the index fits in the bytes the file already holds;
// a file that would then keep no picture is not finished.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/outfile.h"

namespace converter {

constexpr uint32_t kAviKeyFrame = 0x10;  // AVIIF_KEYFRAME
// A write that would take the file past this size fails.
constexpr uint64_t kAviMaxFileSize = 0x7FFFFFFF;

uint32_t FourCC(const char (&four)[5]);

// AVIStreamHeader as the file holds it.
struct AviStreamHeader {
    uint32_t fccType = 0;
    uint32_t fccHandler = 0;
    uint32_t dwFlags = 0;
    uint16_t wPriority = 0;
    uint16_t wLanguage = 0;
    uint32_t dwInitialFrames = 0;
    uint32_t dwScale = 0;
    uint32_t dwRate = 0;
    uint32_t dwStart = 0;
    uint32_t dwLength = 0;  // set by the writer: the samples after dwStart
    uint32_t dwSuggestedBufferSize = 0;
    uint32_t dwQuality = 0;
    uint32_t dwSampleSize = 0;
    int16_t rcFrame[4] = {};
};

class AviWriter {
public:
    AviWriter() = default;
    ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    // Creates (or empties) the file. False when it cannot be created.
    bool Create(const std::string& path);
    // Declares a stream; its index is the next number from 0. Streams come
    // before the first sample. False once samples were written.
    bool AddStream(const AviStreamHeader& header, const std::vector<uint8_t>& format, int* index);
    // Writes sample `sample` of a stream (at or after its next free number).
    // False on a bad stream or number, a failed write, or a file that would
    // pass the maximum file size; the file stays finishable.
    bool Write(int stream, uint32_t sample, const uint8_t* data, uint32_t size, uint32_t flags);
    // The size a write may not take the file past (kAviMaxFileSize unless a
    // test asks for less, so the limit can be reached without gigabytes).
    void SetMaxFileSize(uint64_t bytes) { max_size_ = bytes; }
    // Test seam: the file takes no byte past this offset, as a full disk.
    void SetWriteLimit(uint64_t bytes) { write_limit_ = bytes; }
    // Writes the index and patches every size. Safe to call twice. False when
    // a write failed (the file is then finished over what it holds, if the
    // headers fit at all).
    bool Close();

    bool is_open() const { return file_.is_open(); }
    // A write to the file failed (the disk refused it).
    bool write_failed() const { return failed_; }
    // The file is a whole AVI file: its headers and index went in, over all
    // the samples or over those the disk took.
    bool finished() const { return finished_; }
    // A write was refused because it would have passed the maximum size.
    bool limit_reached() const { return limit_reached_; }

private:
    struct Stream {
        AviStreamHeader header;
        std::vector<uint8_t> format;
        uint32_t next = 0;          // next sample number (from dwStart)
        long length_at = 0;         // file offset of dwLength
        uint32_t chunk_id = 0;
        uint32_t max_chunk = 0;
    };
    struct IndexEntry {
        uint32_t id, flags, offset, size;
    };
    bool BeginMovi();
    bool PutChunk(Stream& s, const uint8_t* data, uint32_t size, uint32_t flags);
    bool Put(const void* p, size_t n);
    bool PutU32(uint32_t v);
    bool PatchU32(long at, uint32_t v);
    // Appends the gathered bytes to the file; counts what reached it.
    bool Flush();
    // Writes straight to the file at `at`, within the write limit.
    bool WriteAt(uint64_t at, const void* p, size_t n);
    bool Finish();
    // Writes the index behind the chunks that leave room for it within `room`
    // bytes and patches the sizes over them; with `need_picture`, only when
    // a picture stays.
    bool FinishWithin(uint64_t room, bool need_picture);

    base::OutputFile file_;
    std::vector<uint8_t> pending_;  // bytes gathered for the next append
    uint64_t on_disk_ = 0;          // bytes the file holds
    uint64_t write_limit_ = UINT64_MAX;
    bool limit_reached_ = false;
    std::vector<Stream> streams_;
    std::vector<IndexEntry> index_;
    bool movi_started_ = false;
    bool failed_ = false;
    bool finished_ = false;
    uint64_t size_ = 0;            // bytes written so far
    uint64_t max_size_ = kAviMaxFileSize;
    long movi_list_at_ = 0;        // offset of the 'movi' LIST size
    long avih_at_ = 0;             // offset of the avih record
};

}  // namespace converter
