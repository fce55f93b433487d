/*
 * Writes a file at given offsets and later gives it its final name, once through the Windows calls
 * and once through the POSIX ones. One open handle is the whole state: Create sets it, Close
 * clears it. With no file open, WriteAt returns 0, Length -1 and the other operations false, so
 * failure shows only in return values. A caller compares WriteAt's count with what it asked for
 * and can use Length and Truncate to settle where the file ends.
 */
#include "converter/outfile.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#endif

namespace converter {

// Drops Close's result; a caller that must know whether closing worked calls Close itself first.
OutputFile::~OutputFile() { Close(); }

#if defined(_WIN32)

bool OutputFile::Create(const std::string& path) {
    Close();
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    // A failed CreateFileA gives INVALID_HANDLE_VALUE, not null, so it must not reach handle_,
    // where any non-null value counts as open.
    if (h == INVALID_HANDLE_VALUE) return false;
    handle_ = h;
    return true;
}

bool OutputFile::is_open() const { return handle_ != nullptr; }

size_t OutputFile::WriteAt(uint64_t at, const void* p, size_t n) {
    if (handle_ == nullptr) return 0;
    LARGE_INTEGER to;
    to.QuadPart = LONGLONG(at);
    if (!SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN)) return 0;
    const uint8_t* b = static_cast<const uint8_t*>(p);
    size_t total = 0;
    while (total < n) {
        // WriteFile counts in 32 bits, so a large block goes out in pieces of at most 1 GiB: 2.5
        // GiB takes three writes.
        const DWORD want = n - total > 0x40000000 ? 0x40000000 : DWORD(n - total);
        DWORD done = 0;
        // A write that fills the disk may fail although part of it landed:
        // what it reports as written counts either way.
        const BOOL ok = WriteFile(handle_, b + total, want, &done, nullptr);
        total += done > want ? want : done;
        if (!ok || done == 0) break;
    }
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
    // SetEndOfFile cuts at the file pointer, hence the move first. WriteAt sets the pointer
    // itself, so the move disturbs no later write.
    return handle_ != nullptr && SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN) && SetEndOfFile(handle_);
}

bool OutputFile::Sync() { return handle_ != nullptr && FlushFileBuffers(handle_); }

bool OutputFile::Close() {
    if (handle_ == nullptr) return false;
    const bool ok = CloseHandle(handle_) != FALSE;
    handle_ = nullptr;
    return ok;
}

bool ReplaceFileWith(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

bool RemoveFile(const std::string& path) { return DeleteFileA(path.c_str()) != FALSE; }

#else

bool OutputFile::Create(const std::string& path) {
    Close();
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd_ >= 0;
}

bool OutputFile::is_open() const { return fd_ >= 0; }

size_t OutputFile::WriteAt(uint64_t at, const void* p, size_t n) {
    if (fd_ < 0) return 0;
    const uint8_t* b = static_cast<const uint8_t*>(p);
    size_t total = 0;
    while (total < n) {
        const ssize_t done = pwrite(fd_, b + total, n - total, off_t(at + total));
        // A signal came before any byte was written; the same piece is tried again at the same
        // offset.
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) break;
        total += size_t(done);
    }
    return total;
}

int64_t OutputFile::Length() {
    struct stat st;
    if (fd_ < 0 || fstat(fd_, &st) != 0) return -1;
    return int64_t(st.st_size);
}

bool OutputFile::Truncate(uint64_t size) { return fd_ >= 0 && ftruncate(fd_, off_t(size)) == 0; }

bool OutputFile::Sync() { return fd_ >= 0 && fsync(fd_) == 0; }

bool OutputFile::Close() {
    if (fd_ < 0) return false;
    const bool ok = close(fd_) == 0;
    // Cleared even when close reports an error, so the descriptor number, which the system may
    // reuse, is not closed twice.
    fd_ = -1;
    return ok;
}

bool ReplaceFileWith(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

#endif

}  // namespace converter
