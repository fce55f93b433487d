/*
 * Implements what input and output pins share: identity, the connection record and the queries on
 * it. A pin has neither a reference count nor a lock of its own and borrows both from its filter.
 * peer_ and mt_ describe the connection; the derived pins set them, and Disconnect clears them
 * under the filter lock. Derived classes take part through QueryOther, CompleteConnect,
 * BreakConnect, Active and Inactive, whose defaults do nothing or report no interface.
 */
#include "media/dshow/pin.h"

#include <cstring>
#include <cwchar>

#include "media/dshow/basefilter.h"
#include "media/dshow/enums.h"

namespace dshow {

BasePin::BasePin(BaseFilter* filter, const wchar_t* name, PIN_DIRECTION dir)
    : filter_(filter), name_(name ? name : L""), dir_(dir) {}

BasePin::~BasePin() = default;

STDMETHODIMP BasePin::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IPin) {
        *out = static_cast<IPin*>(this);
        AddRef();
        return S_OK;
    }
    return QueryOther(iid, out);
}

HRESULT BasePin::QueryOther(REFIID, void**) { return E_NOINTERFACE; }

// A reference to a pin is a reference to its filter, so a client holding just a pin keeps the
// whole filter alive.
STDMETHODIMP_(ULONG) BasePin::AddRef() { return filter_->AddRef(); }
STDMETHODIMP_(ULONG) BasePin::Release() { return filter_->Release(); }

CritSec& BasePin::lock() { return filter_->filter_lock(); }

bool BasePin::FilterStopped() const { return filter_->state() == State_Stopped; }

STDMETHODIMP BasePin::Disconnect() {
    ScopedLock l(lock());
    if (!FilterStopped()) return VFW_E_NOT_STOPPED;
    if (!peer_) return S_FALSE;
    // Runs while peer_ and mt_ are still set, so an override can use them for its teardown.
    BreakConnect();
    peer_.Reset();
    mt_.Clear();
    return S_OK;
}

STDMETHODIMP BasePin::ConnectedTo(IPin** pin) {
    if (!pin) return E_POINTER;
    ScopedLock l(lock());
    *pin = peer_.CopyOut();
    return *pin ? S_OK : VFW_E_NOT_CONNECTED;
}

STDMETHODIMP BasePin::ConnectionMediaType(AM_MEDIA_TYPE* mt) {
    if (!mt) return E_POINTER;
    ScopedLock l(lock());
    if (!peer_) {
        // Gives the caller an empty type that can be passed to FreeMediaType even though the call
        // failed.
        std::memset(mt, 0, sizeof(*mt));
        return VFW_E_NOT_CONNECTED;
    }
    // A deep copy: the caller owns the format block and frees it.
    return CopyMediaType(mt, mt_.get());
}

STDMETHODIMP BasePin::QueryPinInfo(PIN_INFO* info) {
    if (!info) return E_POINTER;
    info->pFilter = filter_;
    // The caller must release pFilter when done with the info.
    filter_->AddRef();
    info->dir = dir_;
    // Leaves room for the terminator. MAX_PIN_NAME is 128, so a 200-character name is cut to 127
    // characters.
    size_t n = name_.size() < MAX_PIN_NAME - 1 ? name_.size() : MAX_PIN_NAME - 1;
    std::wmemcpy(info->achName, name_.c_str(), n);
    info->achName[n] = L'\0';
    return S_OK;
}

STDMETHODIMP BasePin::QueryDirection(PIN_DIRECTION* dir) {
    if (!dir) return E_POINTER;
    *dir = dir_;
    return S_OK;
}

STDMETHODIMP BasePin::QueryId(LPWSTR* id) {
    if (!id) return E_POINTER;
    // The extra character is the terminator, which c_str() supplies to the copy below. The name
    // serves as the id, and the caller frees it with CoTaskMemFree.
    size_t bytes = (name_.size() + 1) * sizeof(wchar_t);
    *id = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (!*id) return E_OUTOFMEMORY;
    std::memcpy(*id, name_.c_str(), bytes);
    return S_OK;
}

STDMETHODIMP BasePin::QueryAccept(const AM_MEDIA_TYPE* mt) {
    if (!mt) return E_POINTER;
    // Turns every other result, errors included, into S_FALSE.
    return CheckMediaType(mt) == S_OK ? S_OK : S_FALSE;
}

STDMETHODIMP BasePin::EnumMediaTypes(IEnumMediaTypes** types) {
    if (!types) return E_POINTER;
    *types = MediaTypeEnumerator::Create(this, 0);
    return *types ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP BasePin::QueryInternalConnections(IPin**, ULONG*) { return E_NOTIMPL; }

// Only records the segment; a pin that must forward it downstream has to override this.
STDMETHODIMP BasePin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    segment_start_ = start;
    segment_stop_ = stop;
    segment_rate_ = rate;
    return S_OK;
}

HRESULT BasePin::GetMediaType(int pos, MediaType*) {
    // VFW_S_NO_MORE_ITEMS is a success code, so callers must compare with S_OK instead of using
    // SUCCEEDED, or their loops would not end.
    return pos < 0 ? E_INVALIDARG : VFW_S_NO_MORE_ITEMS;
}

HRESULT BasePin::CompleteConnect(IPin*) { return S_OK; }
void BasePin::BreakConnect() {}
HRESULT BasePin::Active() { return S_OK; }
HRESULT BasePin::Inactive() { return S_OK; }

}  // namespace dshow
