/*
 * Passes samples from the input pin through the subclass's Transform into buffers from the output
 * pin, on the upstream thread. The pins hold little logic: they hand type checks, samples and
 * buffer sizing to the filter, and stream events go from the input straight on to the output.
 * receive_lock_ keeps samples and end-of-stream in order and lets Stop wait for the sample in
 * progress.
 */
#include "media/dshow/transformfilter.h"

#include <cstring>

namespace dshow {

TransformInputPin::TransformInputPin(TransformFilter* filter, const wchar_t* name)
    : InputPin(filter, name), owner_(filter) {}

HRESULT TransformInputPin::CheckMediaType(const AM_MEDIA_TYPE* mt) { return owner_->CheckInputType(mt); }

STDMETHODIMP TransformInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    InputPin::NewSegment(start, stop, rate);
    if (!owner_->output()->IsConnected()) return S_OK;
    return owner_->output()->DeliverNewSegment(start, stop, rate);
}

HRESULT TransformInputPin::OnReceive(IMediaSample* sample) { return owner_->Receive(sample); }

HRESULT TransformInputPin::OnEndOfStream() {
    // Waits for a sample still inside Receive, so end-of-stream cannot overtake it downstream.
    ScopedLock l(owner_->receive_lock_);
    if (!owner_->output()->IsConnected()) return S_OK;
    return owner_->output()->DeliverEndOfStream();
}

// Leaves receive_lock_ alone: a Receive blocked downstream may hold it, and the flush is what gets
// that call to return.
HRESULT TransformInputPin::OnBeginFlush() {
    if (!owner_->output()->IsConnected()) return S_OK;
    return owner_->output()->DeliverBeginFlush();
}

HRESULT TransformInputPin::OnEndFlush() {
    if (!owner_->output()->IsConnected()) return S_OK;
    return owner_->output()->DeliverEndFlush();
}

TransformOutputPin::TransformOutputPin(TransformFilter* filter, const wchar_t* name)
    : OutputPin(filter, name), owner_(filter) {}

// The input has to be connected first, because output types are checked against the input's media
// type.
HRESULT TransformOutputPin::CheckConnect(IPin*) {
    return owner_->input()->IsConnected() ? S_OK : VFW_E_NOT_CONNECTED;
}

HRESULT TransformOutputPin::CheckMediaType(const AM_MEDIA_TYPE* mt) {
    if (!owner_->input()->IsConnected()) return VFW_E_NOT_CONNECTED;
    return owner_->CheckTransform(owner_->input()->media_type().get(), mt);
}

HRESULT TransformOutputPin::GetMediaType(int pos, MediaType* mt) {
    if (!owner_->input()->IsConnected()) return E_UNEXPECTED;
    return owner_->GetOutputType(pos, mt);
}

HRESULT TransformOutputPin::DecideBufferSize(IMemAllocator* alloc, const ALLOCATOR_PROPERTIES& request) {
    return owner_->DecideBufferSize(alloc, request);
}

TransformFilter::TransformFilter(const CLSID& clsid, const wchar_t* input_name, const wchar_t* output_name)
    : BaseFilter(clsid), input_(this, input_name), output_(this, output_name) {}

TransformFilter::~TransformFilter() = default;

BasePin* TransformFilter::PinAt(int i) {
    if (i == 0) return &input_;
    if (i == 1) return &output_;
    return nullptr;
}

STDMETHODIMP TransformFilter::Stop() {
    ScopedLock l(lock_);
    if (state() == State_Stopped) return S_OK;
    state_ = State_Stopped;
    // Decommitting first releases a Receive waiting for an output buffer.
    if (input_.IsConnected()) input_.Inactive();
    if (output_.IsConnected()) output_.Inactive();
    // Taken last and only to wait: Receive holds this lock while it waits for a buffer, so taking
    // it before the decommit could block for good. A Receive that gets the lock later sees the
    // stopped state and refuses its sample.
    ScopedLock r(receive_lock_);
    return S_OK;
}

HRESULT TransformFilter::Receive(IMediaSample* in) {
    ScopedLock r(receive_lock_);
    if (state() == State_Stopped) return VFW_E_WRONG_STATE;
    if (!output_.IsConnected()) return S_OK;
    com::ComPtr<IMediaSample> out;
    HRESULT hr = output_.GetDeliveryBuffer(&out);
    if (FAILED(hr)) return hr;
    hr = Transform(in, out.Get());
    // A dropped sample is reported upstream as S_OK, so the source keeps sending.
    if (hr == S_FALSE) return S_OK;
    if (FAILED(hr)) return hr;
    return output_.Deliver(out.Get());
}

HRESULT TransformFilter::CopySample(IMediaSample* in, IMediaSample* out) {
    BYTE* src = nullptr;
    BYTE* dst = nullptr;
    HRESULT hr = in->GetPointer(&src);
    if (FAILED(hr)) return hr;
    hr = out->GetPointer(&dst);
    if (FAILED(hr)) return hr;
    long n = in->GetActualDataLength();
    // For example, 4096 bytes for a 2048-byte buffer fail here, before anything is written.
    if (n < 0 || n > out->GetSize()) return E_FAIL;
    std::memcpy(dst, src, size_t(n));
    out->SetActualDataLength(n);
    return CopySampleMarks(in, out);
}

HRESULT TransformFilter::CopySampleMarks(IMediaSample* in, IMediaSample* out) {
    REFERENCE_TIME start = 0, stop = 0;
    HRESULT hr = in->GetTime(&start, &stop);
    // With VFW_S_NO_STOP_TIME only start is valid, so the stop time is passed as null. Without
    // times the output's are cleared, as buffers are reused and may carry old ones.
    if (hr == S_OK || hr == VFW_S_NO_STOP_TIME)
        out->SetTime(&start, hr == S_OK ? &stop : nullptr);
    else
        out->SetTime(nullptr, nullptr);
    LONGLONG mstart = 0, mstop = 0;
    if (in->GetMediaTime(&mstart, &mstop) == S_OK)
        out->SetMediaTime(&mstart, &mstop);
    else
        out->SetMediaTime(nullptr, nullptr);
    // These queries answer S_FALSE for no, which is also a success code, so the test is for S_OK
    // itself.
    out->SetSyncPoint(in->IsSyncPoint() == S_OK);
    out->SetPreroll(in->IsPreroll() == S_OK);
    out->SetDiscontinuity(in->IsDiscontinuity() == S_OK);
    AM_MEDIA_TYPE* changed = nullptr;
    if (in->GetMediaType(&changed) == S_OK && changed) {
        out->SetMediaType(changed);
        DeleteMediaType(changed);
    }
    return S_OK;
}

}  // namespace dshow
