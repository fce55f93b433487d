// Copying recorded files of a backup disk to stream files, without windows:
// the copy worker's loop over the chosen rows, sector by sector, writing
// gathered sectors and reporting bar values only when they change.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "recorder/records/streamfilename.h"
#include "usbreader/core/records.h"

namespace dorrak {

// The open disk as the copy reads it.
class CopySource {
public:
    virtual ~CopySource() = default;
    // The file's record, or null.
    virtual const void* File(uint32_t session, uint32_t file) = 0;
    // A stream handle, or 0.
    virtual uint32_t Open(uint32_t session, uint32_t file) = 0;
    // One sector into buffer (sector-size bytes); false when it gives none.
    virtual bool Read(uint32_t stream, uint32_t sector, uint8_t* buffer) = 0;
};

// Where the copies go.
class CopyTarget {
public:
    virtual ~CopyTarget() = default;
    // Creates (or overwrites) the copy of this name in the chosen folder.
    virtual bool Create(const std::string& name) = 0;
    virtual bool Write(const uint8_t* data, size_t n) = 0;
    virtual void Close() = 0;
    // Gives a closed copy its final name, replacing a file of that name.
    virtual bool Rename(const std::string& from, const std::string& to) = 0;
};

// What the dialog shows; called on the worker's thread.
class CopyEvents {
public:
    virtual ~CopyEvents() = default;
    virtual void TotalRange(uint32_t files) = 0;
    virtual void FileRange(uint32_t units) = 0;          // size / 10000
    virtual void FilePosition(uint32_t units) = 0;       // only when it changes, at most ~1000 times a file
    virtual void Copied(uint32_t files) = 0;
};

struct CopyResult {
    enum Outcome { kDone, kStopped, kCannotCreate } outcome = kDone;
    uint32_t copied = 0;
    uint32_t failures = 0;
    std::string name;  // the copy that could not be created
    // Copies left cut (by an unreadable sector, a failed write or a stop),
    // under their incomplete names.
    std::vector<std::string> incomplete;
};

// The stream-file name of a file's copy: its start, channel and codes. A
// clip is named so too, with the play time in place of the start.
std::string CopyName(const FileInfo& f);

// A chosen folder as the copies' names are appended to it: one trailing
// backslash, so a drive's root (C:\ and the like) keeps its single one.
std::string FolderWithBackslash(const std::string& folder);

// The name a copy has until its last sector is written.
using korvex::IncompleteName;

constexpr size_t kCopyGather = 1024 * 1024;

// Copies the rows (session << 16 | file) in order. A missing record, a stream
// that cannot be opened, a sector that cannot be read and a write that fails
// each count a failure. Each copy is written under its incomplete name and
// renamed when whole; a cut copy stays under that name with the sectors read
// so far, and is listed in the result.
// `stop` is looked at before every item and every sector; gathered sectors
// are written before a stop, a failure and the end of a file.
CopyResult CopyFiles(const std::vector<uint32_t>& rows, uint32_t sector_size, CopySource& source, CopyTarget& target,
                     CopyEvents& events, const std::atomic<bool>& stop);

}  // namespace dorrak
