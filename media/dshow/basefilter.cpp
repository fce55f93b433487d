/*
 * Implements the filter side of DirectShow on top of PinCount and PinAt, which a subclass
 * supplies. Stop, Pause and Run drive the state and switch the connected pins on when leaving the
 * stopped state and off when returning to it. The filter lock covers these changes as well as the
 * clock, name and graph, while the state is atomic so that it can be read without the lock.
 */
#include "media/dshow/basefilter.h"

#include <cwchar>

#include "media/dshow/enums.h"
#include "media/dshow/pin.h"

namespace dshow {

BaseFilter::BaseFilter(const CLSID& clsid) : clsid_(clsid) {}

BaseFilter::~BaseFilter() = default;

STDMETHODIMP BaseFilter::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // These interfaces form one inheritance chain, so a single IBaseFilter pointer serves all
    // four.
    if (iid == IID_IUnknown || iid == IID_IPersist || iid == IID_IMediaFilter || iid == IID_IBaseFilter) {
        *out = static_cast<IBaseFilter*>(this);
        AddRef();
        return S_OK;
    }
    return QueryOther(iid, out);
}

HRESULT BaseFilter::QueryOther(REFIID, void**) { return E_NOINTERFACE; }

STDMETHODIMP_(ULONG) BaseFilter::AddRef() { return ++refs_; }

STDMETHODIMP_(ULONG) BaseFilter::Release() {
    // The count is kept in a local because the members are gone after the delete.
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
}

STDMETHODIMP BaseFilter::GetClassID(CLSID* clsid) {
    if (!clsid) return E_POINTER;
    *clsid = clsid_;
    return S_OK;
}

STDMETHODIMP BaseFilter::Stop() {
    ScopedLock l(lock_);
    if (state() == State_Stopped) return S_OK;
    // A failing pin does not keep the others from being switched off: the filter still ends up
    // stopped, and the first failure is returned.
    HRESULT result = S_OK;
    for (int i = 0; i < PinCount(); ++i) {
        BasePin* p = PinAt(i);
        if (p->IsConnected()) {
            HRESULT hr = p->Inactive();
            if (FAILED(hr) && SUCCEEDED(result)) result = hr;
        }
    }
    state_ = State_Stopped;
    return result;
}

STDMETHODIMP BaseFilter::Pause() {
    ScopedLock l(lock_);
    // Pins are activated only from the stopped state; coming from running, just the state changes.
    // If a pin fails, the state stays stopped.
    if (state() == State_Stopped) {
        for (int i = 0; i < PinCount(); ++i) {
            BasePin* p = PinAt(i);
            if (p->IsConnected()) {
                HRESULT hr = p->Active();
                if (FAILED(hr)) return hr;
            }
        }
    }
    state_ = State_Paused;
    return S_OK;
}

STDMETHODIMP BaseFilter::Run(REFERENCE_TIME start) {
    ScopedLock l(lock_);
    if (state() == State_Stopped) {
        // Pause enters lock_ again on this thread, so the lock must be re-entrant. Going through
        // it activates the pins before the state becomes running.
        HRESULT hr = Pause();
        if (FAILED(hr)) return hr;
    }
    start_time_ = start;
    state_ = State_Running;
    return S_OK;
}

STDMETHODIMP BaseFilter::GetState(DWORD, FILTER_STATE* state) {
    if (!state) return E_POINTER;
    *state = this->state();
    return S_OK;
}

STDMETHODIMP BaseFilter::SetSyncSource(IReferenceClock* clock) {
    ScopedLock l(lock_);
    clock_ = com::ComPtr<IReferenceClock>::Share(clock);
    return S_OK;
}

STDMETHODIMP BaseFilter::GetSyncSource(IReferenceClock** clock) {
    if (!clock) return E_POINTER;
    ScopedLock l(lock_);
    *clock = clock_.CopyOut();
    return S_OK;
}

STDMETHODIMP BaseFilter::EnumPins(IEnumPins** pins) {
    if (!pins) return E_POINTER;
    *pins = PinEnumerator::Create(this, 0);
    return *pins ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP BaseFilter::FindPin(LPCWSTR id, IPin** pin) {
    if (!id || !pin) return E_POINTER;
    *pin = nullptr;
    for (int i = 0; i < PinCount(); ++i) {
        BasePin* p = PinAt(i);
        if (p->name() == id) {
            // The caller receives its own reference and must release it.
            p->AddRef();
            *pin = p;
            return S_OK;
        }
    }
    return VFW_E_NOT_FOUND;
}

STDMETHODIMP BaseFilter::QueryFilterInfo(FILTER_INFO* info) {
    if (!info) return E_POINTER;
    ScopedLock l(lock_);
    // Longer names are cut to leave room for the terminator: with a limit of 128, a name of 200
    // characters keeps 127.
    size_t n = name_.size() < MAX_FILTER_NAME - 1 ? name_.size() : MAX_FILTER_NAME - 1;
    std::wmemcpy(info->achName, name_.c_str(), n);
    info->achName[n] = L'\0';
    info->pGraph = graph_;
    // The caller must release the graph it is given, even though the filter itself holds no
    // reference.
    if (graph_) graph_->AddRef();
    return S_OK;
}

STDMETHODIMP BaseFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
    ScopedLock l(lock_);
    try {
        // A null graph means leaving, which clears the name. The name is set before graph_, so
        // running out of memory leaves the membership as it was.
        name_ = (graph && name) ? name : L"";
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    graph_ = graph;
    return S_OK;
}

STDMETHODIMP BaseFilter::QueryVendorInfo(LPWSTR*) { return E_NOTIMPL; }

HRESULT BaseFilter::NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2) {
    IFilterGraph* g = graph_;
    if (!g) return E_UNEXPECTED;
    com::ComPtr<IMediaEventSink> sink;
    // The sink is asked for with each event and released on return, so no reference to the graph
    // is kept.
    HRESULT hr = g->QueryInterface(IID_IMediaEventSink, sink.PutVoid());
    if (FAILED(hr)) return hr;
    return sink->Notify(code, param1, param2);
}

}  // namespace dshow
