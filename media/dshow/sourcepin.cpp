/*
 * Runs a streaming thread for a source pin between its activation and deactivation. The thread
 * loops over getting a buffer, the subclass's FillBuffer and delivery downstream, until a stop, a
 * refusal or the end of the data. The stop flag is checked between these steps, while the event
 * and the decommit wake a thread that is waiting.
 */
#include "media/dshow/sourcepin.h"

#include "media/dshow/basefilter.h"

namespace dshow {

SourcePin::SourcePin(BaseFilter* filter, const wchar_t* name)
    : OutputPin(filter, name), stop_event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

SourcePin::~SourcePin() {
    StopStreaming();
    if (stop_event_) CloseHandle(stop_event_);
}

void SourcePin::StopStreaming() {
    if (!thread_.joinable()) return;
    stop_ = true;
    SetEvent(stop_event_);
    if (allocator()) allocator()->Decommit();
    thread_.join();
}

HRESULT SourcePin::Active() {
    HRESULT hr = OutputPin::Active();
    if (FAILED(hr)) return hr;
    // A thread whose Stream has returned stays joinable, so a new one starts only after Inactive
    // or StopStreaming has joined it.
    if (thread_.joinable()) return S_OK;
    stop_ = false;
    ResetEvent(stop_event_);
    try {
        thread_ = std::thread([this] { ThreadMain(); });
    } catch (...) {
        // Undoes the activation above, so a pin without a thread is not left active.
        OutputPin::Inactive();
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT SourcePin::Inactive() {
    stop_ = true;
    SetEvent(stop_event_);
    HRESULT hr = OutputPin::Inactive();
    if (thread_.joinable()) thread_.join();
    return hr;
}

bool SourcePin::WaitUnlessStopped(DWORD ms) {
    if (stop_) return false;
    return WaitForSingleObject(stop_event_, ms) == WAIT_TIMEOUT && !stop_;
}

void SourcePin::OnThreadStart() {}
void SourcePin::OnThreadEnd() {}

void SourcePin::ThreadMain() {
    HRESULT co = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    try {
        Stream();
    } catch (...) {
        // Nothing may leave the thread: the stream ends with an error event.
        DeliverEndOfStream();
        filter()->NotifyEvent(EC_ERRORABORT, E_UNEXPECTED, 0);
    }
    // S_FALSE from CoInitializeEx is a success too and needs its CoUninitialize; a failed call
    // must not be balanced.
    if (SUCCEEDED(co)) CoUninitialize();
}

void SourcePin::Stream() {
    OnThreadStart();
    while (!stop_) {
        com::ComPtr<IMediaSample> sample;
        if (FAILED(GetDeliveryBuffer(&sample)) || !sample) break;
        HRESULT hr = FillBuffer(sample.Get());
        if (stop_) break;
        if (hr == S_OK) {
            // Downstream refusing a sample (stopping, flushing, an error) ends
            // this run of the thread; the next pause starts another.
            if (Deliver(sample.Get()) != S_OK) break;
        } else {
            sample.Reset();
            DeliverEndOfStream();
            if (FAILED(hr)) filter()->NotifyEvent(EC_ERRORABORT, hr, 0);
            break;
        }
    }
    OnThreadEnd();
}

}  // namespace dshow
