// Input pin with IMemInputPin: accepts a connection, hands out or takes the
// allocator, and passes samples and stream events to its filter.
#pragma once
#include <atomic>

#include "media/dshow/pin.h"

namespace dshow {

class InputPin : public BasePin, public IMemInputPin {
public:
    InputPin(BaseFilter* filter, const wchar_t* name);

    // IUnknown (shared by IPin and IMemInputPin)
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override { return BasePin::QueryInterface(iid, out); }
    STDMETHODIMP_(ULONG) AddRef() override { return BasePin::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return BasePin::Release(); }

    // IPin
    STDMETHODIMP Connect(IPin* receiver, const AM_MEDIA_TYPE* mt) override;
    STDMETHODIMP ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

    // IMemInputPin
    STDMETHODIMP GetAllocator(IMemAllocator** alloc) override;
    STDMETHODIMP NotifyAllocator(IMemAllocator* alloc, BOOL read_only) override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP ReceiveMultiple(IMediaSample** samples, long n, long* processed) override;
    STDMETHODIMP ReceiveCanBlock() override;

    void BreakConnect() override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    bool flushing() const { return flushing_; }

protected:
    HRESULT QueryOther(REFIID iid, void** out) override;
    // The filter's handling of one sample, after the state checks.
    virtual HRESULT OnReceive(IMediaSample* sample) = 0;
    virtual HRESULT OnEndOfStream();
    virtual HRESULT OnBeginFlush();
    virtual HRESULT OnEndFlush();

private:
    com::ComPtr<IMemAllocator> allocator_;
    std::atomic<bool> flushing_{false};
};

}  // namespace dshow
