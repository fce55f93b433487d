// IEnumPins over a filter's pins and IEnumMediaTypes over a pin's preferred types.
#pragma once
#include <windows.h>
#include <dshow.h>

#include <atomic>

#include "com/comptr.h"

namespace dshow {

class BaseFilter;
class BasePin;

// The private destructor leaves Release as the way to destroy an enumerator. A clone starts at the
// same position and then moves independently.
class PinEnumerator final : public IEnumPins {
public:
    // A new enumerator with one reference, or null when out of memory.
    static IEnumPins* Create(BaseFilter* filter, int pos);

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP Next(ULONG n, IPin** pins, ULONG* fetched) override;
    STDMETHODIMP Skip(ULONG n) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumPins** out) override;

private:
    PinEnumerator(BaseFilter* filter, int pos);
    ~PinEnumerator() = default;

    std::atomic<ULONG> refs_{1};
    // Refers to the same object as filter_: this one keeps it alive, while filter_ reaches
    // PinCount and PinAt, which IBaseFilter does not have.
    com::ComPtr<IBaseFilter> keep_;
    BaseFilter* filter_;
    // Index of the next pin to hand out, counted from 0.
    int pos_;
};

// Same scheme as PinEnumerator, with the pin as the source of the items.
class MediaTypeEnumerator final : public IEnumMediaTypes {
public:
    static IEnumMediaTypes* Create(BasePin* pin, int pos);

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP Next(ULONG n, AM_MEDIA_TYPE** types, ULONG* fetched) override;
    STDMETHODIMP Skip(ULONG n) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumMediaTypes** out) override;

private:
    MediaTypeEnumerator(BasePin* pin, int pos);
    ~MediaTypeEnumerator() = default;
    int Count();

    std::atomic<ULONG> refs_{1};
    // Holding the pin also holds its filter, because BasePin forwards reference counting there.
    com::ComPtr<IPin> keep_;
    BasePin* pin_;
    int pos_;
};

}  // namespace dshow
