// Output pin that pushes samples from a streaming thread of its own: the
// thread starts when the filter leaves the stopped state and ends when it
// returns to it.
#pragma once
#include <atomic>
#include <thread>

#include "media/dshow/outputpin.h"

namespace dshow {

class SourcePin : public OutputPin {
public:
    SourcePin(BaseFilter* filter, const wchar_t* name);
    ~SourcePin() override;

    // Commits the allocator and starts the thread.
    HRESULT Active() override;
    // Asks the thread to stop, decommits (which releases a thread waiting for a
    // buffer) and waits for the thread to end.
    HRESULT Inactive() override;
    // Ends the thread if it runs; subclasses call it from their destructor,
    // before their FillBuffer goes away.
    void StopStreaming();

protected:
    // Fills one sample on the streaming thread: S_OK delivers it, S_FALSE ends
    // the stream (end-of-stream goes downstream), a failure aborts it.
    virtual HRESULT FillBuffer(IMediaSample* sample) = 0;
    // Streaming thread start and end hooks.
    virtual void OnThreadStart();
    virtual void OnThreadEnd();

    bool StopRequested() const { return stop_; }
    // Sleeps up to ms; false when the pin is being stopped meanwhile.
    bool WaitUnlessStopped(DWORD ms);

private:
    void ThreadMain();
    void Stream();

    std::thread thread_;
    std::atomic<bool> stop_{false};
    HANDLE stop_event_;
};

}  // namespace dshow
