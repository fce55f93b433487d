// The soak's operator opening a window on Korvex's window thread (the
// network-backup dialog, the folder chooser): a count in named shared memory,
// odd while an opening is under way. Building such a window holds the thread
// that runs the main window as well, for as long as the build takes; the
// soak's sampler takes a late look that fell in an opening again once it is
// over, and says how many it took again.
#pragma once
#include <windows.h>

namespace benchmark {

class OperatorOpens {
 public:
    OperatorOpens() {
        map_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(LONG),
                                  L"KxSoakOperatorOpens");
        if (map_) count_ = static_cast<volatile LONG*>(MapViewOfFile(map_, FILE_MAP_WRITE, 0, 0, sizeof(LONG)));
    }
    ~OperatorOpens() {
        if (count_) UnmapViewOfFile(const_cast<LONG*>(count_));
        if (map_) CloseHandle(map_);
    }
    OperatorOpens(const OperatorOpens&) = delete;
    OperatorOpens& operator=(const OperatorOpens&) = delete;

    // The driver, around its opening of a window.
    void Begin() { Step(); }
    void End() { Step(); }
    // The sampler: the count now (0 when there is no count to read).
    LONG Count() const { return count_ ? InterlockedCompareExchange(count_, 0, 0) : 0; }

 private:
    void Step() {
        if (count_) InterlockedIncrement(count_);
    }
    HANDLE map_ = nullptr;
    volatile LONG* count_ = nullptr;
};

// The driver's opening, begun and ended with its scope.
class OperatorOpening {
 public:
    explicit OperatorOpening(OperatorOpens& o) : o_(o) { o_.Begin(); }
    ~OperatorOpening() { o_.End(); }
    OperatorOpening(const OperatorOpening&) = delete;
    OperatorOpening& operator=(const OperatorOpening&) = delete;

 private:
    OperatorOpens& o_;
};

}  // namespace benchmark
