// IBaseFilter (with IMediaFilter and IPersist): state, reference clock, graph
// membership and pin enumeration. Pins belong to the filter and share its
// reference count and its lock.
#pragma once
#include <windows.h>
#include <dshow.h>

#include <atomic>
#include <new>
#include <string>

#include "com/comptr.h"
#include "media/dshow/lock.h"

namespace dshow {

class BasePin;

class BaseFilter : public IBaseFilter {
public:
    explicit BaseFilter(const CLSID& clsid);
    virtual ~BaseFilter();
    BaseFilter(const BaseFilter&) = delete;
    BaseFilter& operator=(const BaseFilter&) = delete;

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // IPersist
    STDMETHODIMP GetClassID(CLSID* clsid) override;
    // IMediaFilter
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;
    STDMETHODIMP GetState(DWORD timeout_ms, FILTER_STATE* state) override;
    STDMETHODIMP SetSyncSource(IReferenceClock* clock) override;
    STDMETHODIMP GetSyncSource(IReferenceClock** clock) override;
    // IBaseFilter
    STDMETHODIMP EnumPins(IEnumPins** pins) override;
    STDMETHODIMP FindPin(LPCWSTR id, IPin** pin) override;
    STDMETHODIMP QueryFilterInfo(FILTER_INFO* info) override;
    STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
    STDMETHODIMP QueryVendorInfo(LPWSTR* info) override;

    virtual int PinCount() = 0;
    virtual BasePin* PinAt(int i) = 0;

    FILTER_STATE state() const { return FILTER_STATE(state_.load()); }
    CritSec& filter_lock() { return lock_; }
    // The graph this filter belongs to (not referenced: the graph owns us).
    IFilterGraph* graph() const { return graph_; }
    // Sends an event to the graph's event sink; E_UNEXPECTED outside a graph.
    HRESULT NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2);

protected:
    // Further interfaces of a subclass; E_NOINTERFACE by default.
    virtual HRESULT QueryOther(REFIID iid, void** out);

    CritSec lock_;
    std::atomic<int> state_{State_Stopped};
    REFERENCE_TIME start_time_ = 0;
    com::ComPtr<IReferenceClock> clock_;

private:
    std::atomic<ULONG> refs_{1};
    CLSID clsid_;
    IFilterGraph* graph_ = nullptr;
    std::wstring name_;
};

// Creates a filter object with its first reference held by the result.
template <class T, class... Args>
com::ComPtr<T> MakeFilter(Args&&... args) {
    return com::ComPtr<T>::Adopt(new (std::nothrow) T(std::forward<Args>(args)...));
}

}  // namespace dshow
