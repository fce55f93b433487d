// Output pin: connection by media type, allocator negotiation with the
// downstream IMemInputPin, and delivery.
#pragma once
#include "media/dshow/pin.h"

namespace dshow {

class OutputPin : public BasePin {
public:
    OutputPin(BaseFilter* filter, const wchar_t* name);

    STDMETHODIMP Connect(IPin* receiver, const AM_MEDIA_TYPE* mt) override;
    STDMETHODIMP ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

    HRESULT CompleteConnect(IPin* peer) override;
    void BreakConnect() override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    // A buffer from the negotiated allocator; blocks while every buffer is in
    // use, fails once the allocator is decommitted.
    HRESULT GetDeliveryBuffer(com::ComPtr<IMediaSample>* sample);
    HRESULT Deliver(IMediaSample* sample);
    HRESULT DeliverEndOfStream();
    HRESULT DeliverBeginFlush();
    HRESULT DeliverEndFlush();
    HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

    IMemAllocator* allocator() const { return allocator_.Get(); }

    // SetProperties with the given values; fails when the allocator grants fewer
    // or smaller buffers.
    static HRESULT SetBuffers(IMemAllocator* alloc, long count, long size, long align = 1);

protected:
    // Refuses a peer before any type is tried (e.g. while an input is unconnected).
    virtual HRESULT CheckConnect(IPin* peer);
    // Sets the buffer count and size on alloc; downstream's wishes (possibly
    // all zero) in request.
    virtual HRESULT DecideBufferSize(IMemAllocator* alloc, const ALLOCATOR_PROPERTIES& request) = 0;

private:
    HRESULT TryConnect(IPin* receiver, const AM_MEDIA_TYPE& mt);
    HRESULT DecideAllocator(IMemInputPin* input);

    com::ComPtr<IMemInputPin> input_;
    com::ComPtr<IMemAllocator> allocator_;
};

}  // namespace dshow
