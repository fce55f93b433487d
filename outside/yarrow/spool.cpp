/*
 * Buffers a stream in a temporary file between one side that appends and another that reads from
 * any position already received. Append and Finish wake readers waiting on grown_, and SpoolSource
 * turns ReadAt into a blocking read that ends on completion, interruption or a stall. One mutex
 * guards both the counters and the file, and Open has to succeed before bytes are appended.
 */
#include "outside/yarrow/spool.h"

#include <algorithm>
#include <chrono>

namespace yarrow {

Spool::~Spool() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

bool Spool::Open() {
    wchar_t folder[MAX_PATH];
    wchar_t name[MAX_PATH];
    DWORD n = GetTempPathW(MAX_PATH, folder);
    if (n == 0 || n >= MAX_PATH || !GetTempFileNameW(folder, L"yar", 0, name)) return false;
    // GetTempFileNameW has already created the file, so this reopens it. From here on closing the
    // handle deletes it; if the open fails, it must be deleted by name.
    file_ = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) {
        DeleteFileW(name);
        return false;
    }
    last_growth_ = GetTickCount();
    return true;
}

void Spool::Append(const uint8_t* p, size_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Complete() || failed_ || n == 0) return;
    // Clips to the announced length: with total_ 1000 and size_ 900, a block of 300 keeps 100
    // bytes.
    if (total_ != 0) n = size_t(std::min<uint64_t>(n, total_ - size_));
    LARGE_INTEGER at;
    at.QuadPart = LONGLONG(size_);
    DWORD written = 0;
    // Append and ReadAt share one file pointer, so each sets its position under the mutex first.
    if (!SetFilePointerEx(file_, at, nullptr, FILE_BEGIN) || !WriteFile(file_, p, DWORD(n), &written, nullptr) ||
        written != n) {
        // Disk full: what is there still plays, then the playback ends.
        failed_ = true;
        // size_ stays as it was, so a partly written block is never read, and a later Finish
        // cannot replace this reason.
        finished_ = true;
        reason_ = 2;
    } else {
        size_ += n;
        last_growth_ = GetTickCount();
    }
    grown_.notify_all();
}

void Spool::Finish(int reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The first reason stays. A spool completed by reaching total_ alone keeps the initial reason
    // 1.
    if (!finished_) {
        finished_ = true;
        reason_ = reason;
    }
    grown_.notify_all();
}

void Spool::SetTotal(uint64_t total) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (total_ == 0) total_ = total;
    grown_.notify_all();
}

void Spool::Abort() {
    std::lock_guard<std::mutex> lock(mutex_);
    aborted_ = true;
    grown_.notify_all();
}

size_t Spool::ReadAt(uint64_t pos, uint8_t* dst, size_t n, uint32_t wait_ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (pos >= size_ && wait_ms > 0 && !aborted_ && !Complete())
        grown_.wait_for(lock, std::chrono::milliseconds(wait_ms),
                        [&] { return aborted_ || pos < size_ || Complete(); });
    if (aborted_ || pos >= size_) return 0;
    n = size_t(std::min<uint64_t>(n, size_ - pos));
    LARGE_INTEGER at;
    at.QuadPart = LONGLONG(pos);
    DWORD got = 0;
    if (!SetFilePointerEx(file_, at, nullptr, FILE_BEGIN) || !ReadFile(file_, dst, DWORD(n), &got, nullptr)) return 0;
    return got;
}

bool Spool::AtEnd(uint64_t pos) {
    std::lock_guard<std::mutex> lock(mutex_);
    return aborted_ || (Complete() && pos >= size_);
}

int Spool::reason() {
    std::lock_guard<std::mutex> lock(mutex_);
    return reason_;
}

uint64_t Spool::size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return size_;
}

uint32_t Spool::last_growth() {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_growth_;
}

size_t SpoolSource::Read(uint8_t* dst, size_t n) {
    for (;;) {
        // Waiting in slices of 100 ms lets interrupted_ be polled, since it does not signal
        // grown_.
        size_t got = spool_.ReadAt(pos_, dst, n, 100);
        if (got > 0) {
            pos_ += got;
            return got;
        }
        if (spool_.AtEnd(pos_) || interrupted_()) return 0;
        // The unsigned difference survives the tick counter's wrap: from 0xFFFFFF00 to 0x100 is
        // 512 ms.
        if (GetTickCount() - spool_.last_growth() >= stall_ms_) {
            stalled_ = true;
            return 0;
        }
    }
}

}  // namespace yarrow
