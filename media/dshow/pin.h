// IPin parts shared by input and output pins. A pin's reference count is its
// filter's; its lock is the filter lock.
#pragma once
#include <windows.h>
#include <dshow.h>

#include <string>

#include "com/comptr.h"
#include "media/dshow/lock.h"
#include "media/dshow/mediatype.h"

namespace dshow {

class BaseFilter;

class BasePin : public IPin {
public:
    BasePin(BaseFilter* filter, const wchar_t* name, PIN_DIRECTION dir);
    virtual ~BasePin();
    BasePin(const BasePin&) = delete;
    BasePin& operator=(const BasePin&) = delete;

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // IPin (Connect, ReceiveConnection, EndOfStream and flushing are the
    // direction's business)
    STDMETHODIMP Disconnect() override;
    STDMETHODIMP ConnectedTo(IPin** pin) override;
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* mt) override;
    STDMETHODIMP QueryPinInfo(PIN_INFO* info) override;
    STDMETHODIMP QueryDirection(PIN_DIRECTION* dir) override;
    STDMETHODIMP QueryId(LPWSTR* id) override;
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* mt) override;
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** types) override;
    STDMETHODIMP QueryInternalConnections(IPin** pins, ULONG* n) override;
    STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

    // S_OK when the pin can carry mt, else S_FALSE or an error.
    virtual HRESULT CheckMediaType(const AM_MEDIA_TYPE* mt) = 0;
    // Preferred type at pos: S_OK, VFW_S_NO_MORE_ITEMS past the last, E_INVALIDARG below 0.
    virtual HRESULT GetMediaType(int pos, MediaType* mt);
    // Called by connection set-up and tear-down, under the filter lock.
    virtual HRESULT CompleteConnect(IPin* peer);
    virtual void BreakConnect();
    // Stopped -> paused, and back to stopped (filter lock held).
    virtual HRESULT Active();
    virtual HRESULT Inactive();

    bool IsConnected() const { return bool(peer_); }
    IPin* peer() const { return peer_.Get(); }
    const MediaType& media_type() const { return mt_; }
    const std::wstring& name() const { return name_; }
    BaseFilter* filter() const { return filter_; }

protected:
    // Further interfaces of a subclass.
    virtual HRESULT QueryOther(REFIID iid, void** out);
    CritSec& lock();
    bool FilterStopped() const;

    BaseFilter* filter_;
    std::wstring name_;
    PIN_DIRECTION dir_;
    com::ComPtr<IPin> peer_;
    MediaType mt_;
    REFERENCE_TIME segment_start_ = 0;
    REFERENCE_TIME segment_stop_ = 0;
    double segment_rate_ = 1.0;
};

}  // namespace dshow
