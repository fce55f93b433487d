// Critical section and its scoped holder.
#pragma once
#include <windows.h>

namespace dshow {

// A Windows critical section is recursive: the owning thread may lock again but must unlock as
// many times. Copying is barred because a CRITICAL_SECTION must not be copied.
class CritSec {
public:
    CritSec() { InitializeCriticalSection(&cs_); }
    ~CritSec() { DeleteCriticalSection(&cs_); }
    CritSec(const CritSec&) = delete;
    CritSec& operator=(const CritSec&) = delete;
    void Lock() { EnterCriticalSection(&cs_); }
    void Unlock() { LeaveCriticalSection(&cs_); }

private:
    CRITICAL_SECTION cs_;
};

// Unlocks on every return path; the CritSec must outlive it.
class ScopedLock {
public:
    explicit ScopedLock(CritSec& cs) : cs_(cs) { cs_.Lock(); }
    ~ScopedLock() { cs_.Unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    CritSec& cs_;
};

}  // namespace dshow
