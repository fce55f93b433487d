/*
 * Receives connections, samples and stream events for a filter and passes them on to the On...
 * hooks. ReceiveConnection checks and records the upstream pin and type, and the allocator is then
 * settled through GetAllocator and NotifyAllocator. These connection steps run under the filter
 * lock, whereas the streaming calls do not take it and rely on the filter state and the atomic
 * flushing_ flag.
 */
#include "media/dshow/inputpin.h"

#include "media/dshow/basefilter.h"

namespace dshow {

InputPin::InputPin(BaseFilter* filter, const wchar_t* name) : BasePin(filter, name, PINDIR_INPUT) {}

// Reached from BasePin::QueryInterface for anything but IUnknown and IPin, with *out already null.
HRESULT InputPin::QueryOther(REFIID iid, void** out) {
    if (iid == IID_IMemInputPin) {
        *out = static_cast<IMemInputPin*>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

// Connections start at the output pin, which calls ReceiveConnection here.
STDMETHODIMP InputPin::Connect(IPin*, const AM_MEDIA_TYPE*) { return E_UNEXPECTED; }

STDMETHODIMP InputPin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) {
    if (!connector || !mt) return E_POINTER;
    ScopedLock l(lock());
    if (peer_) return VFW_E_ALREADY_CONNECTED;
    if (!FilterStopped()) return VFW_E_NOT_STOPPED;
    PIN_DIRECTION dir;
    if (FAILED(connector->QueryDirection(&dir)) || dir != PINDIR_OUTPUT) return VFW_E_INVALID_DIRECTION;
    if (CheckMediaType(mt) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
    HRESULT hr = mt_.Set(*mt);
    if (FAILED(hr)) return hr;
    // Peer and type are both recorded before CompleteConnect, so an override can read them; a
    // failure there rolls both back.
    peer_ = com::ComPtr<IPin>::Share(connector);
    hr = CompleteConnect(connector);
    if (FAILED(hr)) {
        BreakConnect();
        peer_.Reset();
        mt_.Clear();
    }
    return hr;
}

STDMETHODIMP InputPin::EndOfStream() {
    if (flushing_) return S_FALSE;
    return OnEndOfStream();
}

STDMETHODIMP InputPin::BeginFlush() {
    // Raised before the hook runs, so new samples are already refused while the hook discards old
    // data.
    flushing_ = true;
    return OnBeginFlush();
}

STDMETHODIMP InputPin::EndFlush() {
    flushing_ = false;
    return OnEndFlush();
}

HRESULT InputPin::OnEndOfStream() { return S_OK; }
HRESULT InputPin::OnBeginFlush() { return S_OK; }
HRESULT InputPin::OnEndFlush() { return S_OK; }

STDMETHODIMP InputPin::GetAllocator(IMemAllocator** alloc) {
    if (!alloc) return E_POINTER;
    ScopedLock l(lock());
    // Created on first request, then handed out again until BreakConnect drops it or
    // NotifyAllocator replaces it.
    if (!allocator_) {
        HRESULT hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                                      allocator_.PutVoid());
        if (FAILED(hr)) {
            *alloc = nullptr;
            return hr;
        }
    }
    *alloc = allocator_.CopyOut();
    return S_OK;
}

STDMETHODIMP InputPin::NotifyAllocator(IMemAllocator* alloc, BOOL) {
    if (!alloc) return E_POINTER;
    ScopedLock l(lock());
    allocator_ = com::ComPtr<IMemAllocator>::Share(alloc);
    return S_OK;
}

// Leaves the caller's structure untouched, so the zeroed request that OutputPin passes stays all
// zero.
STDMETHODIMP InputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) { return E_NOTIMPL; }

STDMETHODIMP InputPin::Receive(IMediaSample* sample) {
    if (!sample) return E_POINTER;
    if (filter_->state() == State_Stopped) return VFW_E_WRONG_STATE;
    if (flushing_) return S_FALSE;
    return OnReceive(sample);
}

STDMETHODIMP InputPin::ReceiveMultiple(IMediaSample** samples, long n, long* processed) {
    if (!samples || !processed) return E_POINTER;
    *processed = 0;
    HRESULT hr = S_OK;
    while (*processed < n) {
        hr = Receive(samples[*processed]);
        // Compares with S_OK because S_FALSE, returned during a flush, must also end the batch. If
        // a flush starts after two of four samples, processed is 2 and the result is S_FALSE.
        if (hr != S_OK) break;
        ++*processed;
    }
    return hr;
}

STDMETHODIMP InputPin::ReceiveCanBlock() { return S_OK; }

void InputPin::BreakConnect() { allocator_.Reset(); }

HRESULT InputPin::Active() {
    // Clears a flush that was begun but not ended before the last stop.
    flushing_ = false;
    return S_OK;
}

HRESULT InputPin::Inactive() {
    // Decommitting wakes an upstream thread blocked in GetBuffer, so that it can finish while the
    // filter stops.
    if (allocator_) allocator_->Decommit();
    return S_OK;
}

}  // namespace dshow
