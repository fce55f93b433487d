/*
 * Writes files through the system's own calls, with one half for Windows and one for POSIX, and
 * builds whole-file replacement on top. OutputFile keeps the end of what was written, which
 * WriteAt moves and Append starts from. WholeFile runs Create, Append and Keep over an OutputFile
 * under a temporary name, and Drop undoes an unfinished one. WriteWholeFile is that sequence in
 * one call.
 */
#include "base/outfile.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#endif

namespace base {

OutputFile::~OutputFile() { Close(); }

size_t OutputFile::Append(const void* p, size_t n) {
    const size_t done = WriteAt(end_, p, n);
    return done;
}

#if defined(_WIN32)

WriteFault FaultOfError(unsigned long error) {
    switch (error) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
        case ERROR_FILE_TOO_LARGE:
            return WriteFault::kDiskFull;
        default:
            return WriteFault::kOther;
    }
}

size_t WriteToHandle(void* handle, const void* p, size_t n, WriteFault* fault) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    size_t total = 0;
    if (fault) *fault = WriteFault::kNone;
    while (total < n) {
        // WriteFile takes a 32-bit length, so larger data goes in pieces of at most 1 GiB: 2.5 GiB
        // takes three calls.
        const DWORD want = n - total > 0x40000000 ? 0x40000000 : DWORD(n - total);
        DWORD done = 0;
        // A write that fills the disk may fail although part of it landed:
        // what it reports as written counts either way.
        const BOOL ok = WriteFile(handle, b + total, want, &done, nullptr);
        total += done > want ? want : done;
        // A call that succeeds but takes nothing must also end the loop, which would otherwise
        // never advance; it is counted as a full disk.
        if (!ok || done == 0) {
            if (fault) *fault = ok ? WriteFault::kDiskFull : FaultOfError(GetLastError());
            break;
        }
    }
    return total;
}

bool OutputFile::Create(const std::string& path, bool new_only) {
    // An object can be used again: the earlier file is closed, and its fault and end do not carry
    // over to the new one.
    Close();
    fault_ = WriteFault::kNone;
    end_ = 0;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           new_only ? CREATE_NEW : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A failed open returns INVALID_HANDLE_VALUE, not null. It is never stored, because the other
    // methods take any non-null handle for an open file.
    if (h == INVALID_HANDLE_VALUE) return false;
    handle_ = h;
    return true;
}

bool OutputFile::is_open() const { return handle_ != nullptr; }

size_t OutputFile::WriteAt(uint64_t at, const void* p, size_t n) {
    if (handle_ == nullptr) return 0;
    LARGE_INTEGER to;
    to.QuadPart = LONGLONG(at);
    if (!SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN)) {
        fault_ = WriteFault::kOther;
        return 0;
    }
    WriteFault fault = WriteFault::kNone;
    const size_t total = WriteToHandle(handle_, p, n, &fault);
    // Set only when a write falls short, so a later write that succeeds does not wipe out the
    // earlier fault.
    if (total < n) fault_ = fault;
    // Writing back inside the file leaves the end alone: with 100 bytes written, 8 bytes at 0 keep
    // it at 100, and the next Append goes there.
    if (at + total > end_) end_ = at + total;
    return total;
}

int64_t OutputFile::Length() {
    LARGE_INTEGER size;
    if (handle_ == nullptr || !GetFileSizeEx(handle_, &size)) return -1;
    return int64_t(size.QuadPart);
}

bool OutputFile::Truncate(uint64_t size) {
    LARGE_INTEGER to;
    to.QuadPart = LONGLONG(size);
    // SetEndOfFile cuts at the file pointer, so the pointer has to be moved first. WriteAt sets
    // its own position, so it need not be put back.
    const bool ok =
        handle_ != nullptr && SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN) && SetEndOfFile(handle_);
    if (ok) end_ = size;
    return ok;
}

bool OutputFile::Sync() { return handle_ != nullptr && FlushFileBuffers(handle_); }

bool OutputFile::Close() {
    if (handle_ == nullptr) return false;
    const bool ok = CloseHandle(handle_) != FALSE;
    // Forgotten even if closing failed, so that the destructor does not close the same handle
    // again.
    handle_ = nullptr;
    return ok;
}

bool ReplaceFileWith(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

bool RenameNewOnly(const std::string& from, const std::string& to) {
    // Without the replace flag the move fails when the name is taken.
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != FALSE;
}

bool RemoveFile(const std::string& path) { return DeleteFileA(path.c_str()) != FALSE; }

#else

bool OutputFile::Create(const std::string& path, bool new_only) {
    Close();
    fault_ = WriteFault::kNone;
    end_ = 0;
    // O_EXCL makes the test for an existing file and its creation one step.
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | (new_only ? O_EXCL : O_TRUNC) | O_CLOEXEC, 0666);
    return fd_ >= 0;
}

bool OutputFile::is_open() const { return fd_ >= 0; }

size_t OutputFile::WriteAt(uint64_t at, const void* p, size_t n) {
    if (fd_ < 0) return 0;
    const uint8_t* b = static_cast<const uint8_t*>(p);
    size_t total = 0;
    while (total < n) {
        const ssize_t done = pwrite(fd_, b + total, n - total, off_t(at + total));
        // Interrupted before any byte was taken: the same range is tried again.
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            // errno has a meaning only when the result is negative, so a result of 0 is tested
            // first. A used-up quota (EDQUOT) counts as a full disk.
            fault_ = done == 0 || errno == ENOSPC || errno == EFBIG || errno == EDQUOT ? WriteFault::kDiskFull
                                                                                       : WriteFault::kOther;
            break;
        }
        total += size_t(done);
    }
    if (at + total > end_) end_ = at + total;
    return total;
}

int64_t OutputFile::Length() {
    struct stat st;
    if (fd_ < 0 || fstat(fd_, &st) != 0) return -1;
    return int64_t(st.st_size);
}

bool OutputFile::Truncate(uint64_t size) {
    const bool ok = fd_ >= 0 && ftruncate(fd_, off_t(size)) == 0;
    if (ok) end_ = size;
    return ok;
}

bool OutputFile::Sync() { return fd_ >= 0 && fsync(fd_) == 0; }

bool OutputFile::Close() {
    if (fd_ < 0) return false;
    const bool ok = close(fd_) == 0;
    fd_ = -1;
    return ok;
}

bool ReplaceFileWith(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool RenameNewOnly(const std::string& from, const std::string& to) {
    // A link fails on a name that is there; the temporary name then goes.
    if (link(from.c_str(), to.c_str()) != 0) return false;
    // The data already has its new name here, so the result of removing the old one does not
    // change the outcome.
    unlink(from.c_str());
    return true;
}

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

#endif

bool WriteWholeFile(const std::string& path, const void* p, size_t n, bool new_only, WriteFault* fault) {
    WholeFile file;
    const bool ok = file.Create(path, new_only) && file.Append(p, n) && file.Keep();
    // Only writes record a fault. When the creation, the sync or the rename failed instead, there
    // is none to pass on, and kOther is reported.
    if (fault) *fault = ok ? WriteFault::kNone : file.fault() == WriteFault::kNone ? WriteFault::kOther : file.fault();
    return ok;
}

bool WholeFile::Create(const std::string& path, bool new_only, const std::string& suffix) {
    // An unfinished file from an earlier Create is removed before its names are overwritten.
    Drop();
    path_ = path;
    temp_ = path + suffix;
    new_only_ = new_only;
    failed_ = false;
    if (file_.Create(temp_)) return true;
    // An empty temp_ means there is nothing to keep or drop; left set, Drop would delete a file
    // this object never opened.
    temp_.clear();
    return false;
}

bool WholeFile::Append(const void* p, size_t n) {
    if (failed_ || !file_.is_open()) return false;
    // One short write spoils the file for good: later appends are refused, so no data can follow a
    // gap, and Keep will fail.
    if (file_.Append(p, n) != n) failed_ = true;
    return !failed_;
}

bool WholeFile::Keep() {
    if (temp_.empty()) return false;
    // What is renamed into place must be on the disk before its new name is.
    bool ok = !failed_ && file_.Sync();
    // Close stands first so that it runs even after a failed sync. The file must be closed before
    // the rename, as Windows does not move a file held open without delete sharing.
    ok = file_.Close() && ok;
    ok = ok && (new_only_ ? RenameNewOnly(temp_, path_) : ReplaceFileWith(temp_, path_));
    if (!ok) {
        RemoveFile(temp_);
        failed_ = true;
    }
    // After this the destructor's Drop does nothing, and a second Keep returns false.
    temp_.clear();
    return ok;
}

void WholeFile::Drop() {
    if (temp_.empty()) return;
    file_.Close();
    RemoveFile(temp_);
    temp_.clear();
}

}  // namespace base
