/*
 * Enumerates a filter's pins and a pin's media types behind the COM enumerator interfaces. An
 * enumerator keeps its source referenced through keep_ and asks it afresh on each Next or Skip, so
 * the cursor pos_ is the only state besides the reference count. Pins are bounded by the filter's
 * count, while media types have no count and end where GetMediaType stops returning S_OK. The
 * reference count is atomic but the cursor is not, so threads should not share one enumerator.
 */
#include "media/dshow/enums.h"

#include <new>

#include "media/dshow/basefilter.h"
#include "media/dshow/pin.h"

namespace dshow {

IEnumPins* PinEnumerator::Create(BaseFilter* filter, int pos) {
    return new (std::nothrow) PinEnumerator(filter, pos);
}

PinEnumerator::PinEnumerator(BaseFilter* filter, int pos)
    : keep_(com::ComPtr<IBaseFilter>::Share(filter)), filter_(filter), pos_(pos) {}

STDMETHODIMP PinEnumerator::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IEnumPins) {
        *out = static_cast<IEnumPins*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) PinEnumerator::AddRef() { return ++refs_; }

STDMETHODIMP_(ULONG) PinEnumerator::Release() {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
}

STDMETHODIMP PinEnumerator::Next(ULONG n, IPin** pins, ULONG* fetched) {
    if (!pins) return E_POINTER;
    // With more than one entry requested, the caller could not tell how many slots were filled
    // without fetched.
    if (n > 1 && !fetched) return E_INVALIDARG;
    ULONG got = 0;
    while (got < n && pos_ < filter_->PinCount()) {
        BasePin* p = filter_->PinAt(pos_++);
        // Each pin handed out carries a reference that the caller must release.
        p->AddRef();
        pins[got++] = p;
    }
    if (fetched) *fetched = got;
    // With 2 pins and pos_ at 1, Next(3) stores one pin, sets fetched to 1 and returns S_FALSE.
    return got == n ? S_OK : S_FALSE;
}

STDMETHODIMP PinEnumerator::Skip(ULONG n) {
    int count = filter_->PinCount();
    if (ULONG(count - pos_) < n) {
        pos_ = count;
        return S_FALSE;
    }
    pos_ += int(n);
    return S_OK;
}

STDMETHODIMP PinEnumerator::Reset() {
    pos_ = 0;
    return S_OK;
}

STDMETHODIMP PinEnumerator::Clone(IEnumPins** out) {
    if (!out) return E_POINTER;
    *out = Create(filter_, pos_);
    return *out ? S_OK : E_OUTOFMEMORY;
}

IEnumMediaTypes* MediaTypeEnumerator::Create(BasePin* pin, int pos) {
    return new (std::nothrow) MediaTypeEnumerator(pin, pos);
}

MediaTypeEnumerator::MediaTypeEnumerator(BasePin* pin, int pos)
    : keep_(com::ComPtr<IPin>::Share(pin)), pin_(pin), pos_(pos) {}

STDMETHODIMP MediaTypeEnumerator::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IEnumMediaTypes) {
        *out = static_cast<IEnumMediaTypes*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) MediaTypeEnumerator::AddRef() { return ++refs_; }

STDMETHODIMP_(ULONG) MediaTypeEnumerator::Release() {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
}

// Probes positions from 0 until the pin stops returning S_OK, so each Skip builds every type once
// just to learn the total.
int MediaTypeEnumerator::Count() {
    int n = 0;
    MediaType mt;
    while (pin_->GetMediaType(n, &mt) == S_OK) {
        ++n;
        mt.Clear();
    }
    return n;
}

STDMETHODIMP MediaTypeEnumerator::Next(ULONG n, AM_MEDIA_TYPE** types, ULONG* fetched) {
    if (!types) return E_POINTER;
    if (n > 1 && !fetched) return E_INVALIDARG;
    ULONG got = 0;
    while (got < n) {
        MediaType mt;
        if (pin_->GetMediaType(pos_, &mt) != S_OK) break;
        // mt frees its contents at the end of this pass, so the caller gets a separate
        // task-allocated copy to free with DeleteMediaType.
        AM_MEDIA_TYPE* copy = CreateMediaType(mt.get());
        if (!copy) break;
        types[got++] = copy;
        // Advances only after the copy exists, so a type that ran out of memory is offered again
        // by the next call.
        ++pos_;
    }
    if (fetched) *fetched = got;
    return got == n ? S_OK : S_FALSE;
}

STDMETHODIMP MediaTypeEnumerator::Skip(ULONG n) {
    int count = Count();
    // The first test keeps the subtraction from going negative and wrapping to a huge ULONG if the
    // pin now offers fewer types.
    if (pos_ >= count || ULONG(count - pos_) < n) {
        pos_ = count;
        return S_FALSE;
    }
    pos_ += int(n);
    return S_OK;
}

STDMETHODIMP MediaTypeEnumerator::Reset() {
    pos_ = 0;
    return S_OK;
}

STDMETHODIMP MediaTypeEnumerator::Clone(IEnumMediaTypes** out) {
    if (!out) return E_POINTER;
    *out = Create(pin_, pos_);
    return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace dshow
