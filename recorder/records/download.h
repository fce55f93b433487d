// The receive side of a file download: the recorder sends exactly the file's
// size in bytes after accepting the request. The loop here bounds every
// receive by what is still missing, so nothing past the file's end is ever
// read or written, tells a connection that ended early from a finished file,
// and reports progress without dividing by a small size.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace korvex {

// Largest single receive of file data.
constexpr size_t kDownloadChunkSize = 1024;

// Where the file's bytes come from.
class DownloadSource {
 public:
    virtual ~DownloadSource() = default;
    // Up to `max` bytes into `buf`: the number received (> 0), 0 when the peer
    // ended the connection, < 0 when the receive failed or timed out.
    virtual int Receive(uint8_t* buf, size_t max) = 0;
};

// Where they go.
class DownloadSink {
 public:
    virtual ~DownloadSink() = default;
    // False when the bytes could not all be written.
    virtual bool Write(const uint8_t* p, size_t n) = 0;
};

enum class DownloadResult {
    Complete,      // every byte of the file arrived and was written
    Stopped,       // a stop was asked for before the file was complete
    PeerClosed,    // the recorder ended the connection before the file was complete
    ReceiveFailed, // a receive failed or timed out before the file was complete
    WriteFailed,   // the file could not take the bytes
};

// Size of the next receive: what is missing of the file, at most one chunk.
size_t NextChunkSize(uint64_t received, uint32_t size);

// Percentage of the file received, 0..100. Files of at least 100 bytes count
// in steps of size / 100 bytes (2048 bytes: 51 after the first 1024); smaller
// files in exact hundredths; an empty file is complete at once.
int DownloadPercent(uint64_t received, uint32_t size);

// Receives the file's `size` bytes into the sink, one bounded chunk at a
// time. `stopRequested` is asked before each receive; `progress` gets the
// percentage after each chunk that leaves the file incomplete. `received`
// counts the bytes written.
DownloadResult ReceiveFile(DownloadSource& source, DownloadSink& sink, uint32_t size,
                           const std::function<bool()>& stopRequested,
                           const std::function<void(int percent)>& progress, uint64_t* received);

// The drive that a free-space query of `path` asks about. Leading and
// trailing blanks and control characters are removed; a path starting with a
// letter and a colon names that drive ("c:\\" ...); a path without a drive
// part names the current drive (empty root); anything else (a share "\\\\server")
// names no drive that can be queried (false).
bool FreeSpaceRoot(const std::string& path, std::string* root);

#ifdef _WIN32
// Free bytes that the current user may still write on the drive of the path
// (FreeSpaceRoot's drive); -1 when the drive cannot be queried.
int64_t DiskFreeBytes(const std::string& path);
#endif

}  // namespace korvex
