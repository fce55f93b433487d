/*
 * Connects to a downstream input pin, agrees on a type and an allocator with it, and then delivers
 * samples and events. Connect picks candidate types and TryConnect carries each through
 * ReceiveConnection, CompleteConnect and DecideAllocator, undoing everything on failure so that
 * the next candidate starts clean. Samples travel over input_, while end of stream, flushes and
 * segments go to peer_. Active must commit the allocator before GetDeliveryBuffer can supply
 * buffers.
 */
#include "media/dshow/outputpin.h"

#include "media/dshow/basefilter.h"

namespace dshow {

OutputPin::OutputPin(BaseFilter* filter, const wchar_t* name) : BasePin(filter, name, PINDIR_OUTPUT) {}

HRESULT OutputPin::CheckConnect(IPin*) { return S_OK; }

STDMETHODIMP OutputPin::Connect(IPin* receiver, const AM_MEDIA_TYPE* mt) {
    if (!receiver) return E_POINTER;
    ScopedLock l(lock());
    if (peer_) return VFW_E_ALREADY_CONNECTED;
    if (!FilterStopped()) return VFW_E_NOT_STOPPED;
    PIN_DIRECTION dir;
    if (FAILED(receiver->QueryDirection(&dir)) || dir != PINDIR_INPUT) return VFW_E_INVALID_DIRECTION;
    HRESULT hr = CheckConnect(receiver);
    if (FAILED(hr)) return hr;

    // A complete type is tried alone, with no fallback to other types if it fails.
    if (mt && IsCompleteType(*mt)) return TryConnect(receiver, *mt);

    // Our own types first, then what the receiver offers.
    for (int i = 0;; ++i) {
        MediaType ours;
        if (GetMediaType(i, &ours) != S_OK) break;
        // A null mt matches every type here, while a partial one filters the candidates.
        if (MatchesPartialType(*ours, mt) && SUCCEEDED(TryConnect(receiver, *ours))) return S_OK;
    }
    com::ComPtr<IEnumMediaTypes> types;
    if (SUCCEEDED(receiver->EnumMediaTypes(types.Put())) && types) {
        AM_MEDIA_TYPE* theirs = nullptr;
        ULONG n = 0;
        while (types->Next(1, &theirs, &n) == S_OK && n == 1) {
            bool ok = MatchesPartialType(*theirs, mt) && SUCCEEDED(TryConnect(receiver, *theirs));
            // Freed on success as well, since TryConnect stored its own deep copy in mt_.
            DeleteMediaType(theirs);
            if (ok) return S_OK;
        }
    }
    return VFW_E_NO_ACCEPTABLE_TYPES;
}

// Makes one attempt with one type. On failure the pin is unconnected again, which the loops in
// Connect rely on.
HRESULT OutputPin::TryConnect(IPin* receiver, const AM_MEDIA_TYPE& mt) {
    if (CheckMediaType(&mt) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
    HRESULT hr = mt_.Set(mt);
    if (FAILED(hr)) return hr;
    // Type and peer are set before the receiver is called, so it can already query this pin about
    // the connection.
    peer_ = com::ComPtr<IPin>::Share(receiver);
    hr = receiver->ReceiveConnection(this, &mt);
    if (SUCCEEDED(hr)) {
        hr = CompleteConnect(receiver);
        if (SUCCEEDED(hr)) return S_OK;
        // The receiver has already accepted, so it must drop its side too; otherwise it would stay
        // connected to a pin that gave up.
        receiver->Disconnect();
    }
    BreakConnect();
    peer_.Reset();
    mt_.Clear();
    return hr;
}

// These calls travel downstream into input pins, so an output pin refuses them.
STDMETHODIMP OutputPin::ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) { return E_UNEXPECTED; }
STDMETHODIMP OutputPin::EndOfStream() { return E_UNEXPECTED; }
STDMETHODIMP OutputPin::BeginFlush() { return E_UNEXPECTED; }
STDMETHODIMP OutputPin::EndFlush() { return E_UNEXPECTED; }

HRESULT OutputPin::CompleteConnect(IPin* peer) {
    com::ComPtr<IMemInputPin> input;
    HRESULT hr = peer->QueryInterface(IID_IMemInputPin, input.PutVoid());
    if (FAILED(hr)) return VFW_E_NO_TRANSPORT;
    hr = DecideAllocator(input.Get());
    if (FAILED(hr)) return hr;
    // Stored only once an allocator is agreed, so Deliver finds no input before then.
    input_ = input;
    return S_OK;
}

// Downstream's allocator when it has one, else a memory allocator of our own.
HRESULT OutputPin::DecideAllocator(IMemInputPin* input) {
    ALLOCATOR_PROPERTIES request = {};
    // The result is ignored because a pin may not implement this, as InputPin does not; request
    // then stays zero.
    input->GetAllocatorRequirements(&request);
    com::ComPtr<IMemAllocator> alloc;
    HRESULT hr = input->GetAllocator(alloc.Put());
    // Any refusal, whether of the allocator, the buffer size or the notification, falls through to
    // the memory allocator below.
    if (SUCCEEDED(hr) && alloc) {
        hr = DecideBufferSize(alloc.Get(), request);
        if (SUCCEEDED(hr)) hr = input->NotifyAllocator(alloc.Get(), FALSE);
        if (SUCCEEDED(hr)) {
            allocator_ = alloc;
            return S_OK;
        }
    }
    hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                          alloc.PutVoid());
    if (FAILED(hr)) return hr;
    hr = DecideBufferSize(alloc.Get(), request);
    if (FAILED(hr)) return hr;
    hr = input->NotifyAllocator(alloc.Get(), FALSE);
    if (FAILED(hr)) return hr;
    allocator_ = alloc;
    return S_OK;
}

HRESULT OutputPin::SetBuffers(IMemAllocator* alloc, long count, long size, long align) {
    ALLOCATOR_PROPERTIES want = {count, size, align, 0};
    ALLOCATOR_PROPERTIES got = {};
    HRESULT hr = alloc->SetProperties(&want, &got);
    if (FAILED(hr)) return hr;
    // An allocator may grant more than was asked. For 1 buffer of 320 bytes, 2 of 512 pass and 1
    // of 256 fails.
    if (got.cBuffers < count || got.cbBuffer < size) return E_FAIL;
    return S_OK;
}

// Also runs after a half-finished attempt, so the allocator may not exist yet.
void OutputPin::BreakConnect() {
    if (allocator_) allocator_->Decommit();
    allocator_.Reset();
    input_.Reset();
}

HRESULT OutputPin::Active() {
    // An unconnected pin ends here too, so whoever activates pins must expect this code from it.
    if (!allocator_) return VFW_E_NO_ALLOCATOR;
    return allocator_->Commit();
}

HRESULT OutputPin::Inactive() {
    if (!allocator_) return VFW_E_NO_ALLOCATOR;
    // Makes a GetBuffer call blocked on the streaming thread fail, so that the thread can leave.
    return allocator_->Decommit();
}

HRESULT OutputPin::GetDeliveryBuffer(com::ComPtr<IMediaSample>* sample) {
    if (!allocator_) return VFW_E_NO_ALLOCATOR;
    return allocator_->GetBuffer(sample->Put(), nullptr, nullptr, 0);
}

HRESULT OutputPin::Deliver(IMediaSample* sample) {
    if (!input_) return VFW_E_NOT_CONNECTED;
    return input_->Receive(sample);
}

HRESULT OutputPin::DeliverEndOfStream() {
    if (!peer_) return VFW_E_NOT_CONNECTED;
    return peer_->EndOfStream();
}

HRESULT OutputPin::DeliverBeginFlush() {
    if (!peer_) return VFW_E_NOT_CONNECTED;
    return peer_->BeginFlush();
}

HRESULT OutputPin::DeliverEndFlush() {
    if (!peer_) return VFW_E_NOT_CONNECTED;
    return peer_->EndFlush();
}

HRESULT OutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    if (!peer_) return VFW_E_NOT_CONNECTED;
    return peer_->NewSegment(start, stop, rate);
}

}  // namespace dshow
