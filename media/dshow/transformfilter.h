// A filter with one input and one output pin that copies or changes each
// sample into a buffer of the output's allocator.
#pragma once
#include "media/dshow/basefilter.h"
#include "media/dshow/inputpin.h"
#include "media/dshow/outputpin.h"

namespace dshow {

class TransformFilter;

class TransformInputPin : public InputPin {
public:
    TransformInputPin(TransformFilter* filter, const wchar_t* name);
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* mt) override;
    STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

protected:
    HRESULT OnReceive(IMediaSample* sample) override;
    HRESULT OnEndOfStream() override;
    HRESULT OnBeginFlush() override;
    HRESULT OnEndFlush() override;

private:
    TransformFilter* owner_;
};

class TransformOutputPin : public OutputPin {
public:
    TransformOutputPin(TransformFilter* filter, const wchar_t* name);
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* mt) override;
    HRESULT GetMediaType(int pos, MediaType* mt) override;

protected:
    HRESULT CheckConnect(IPin* peer) override;
    HRESULT DecideBufferSize(IMemAllocator* alloc, const ALLOCATOR_PROPERTIES& request) override;

private:
    TransformFilter* owner_;
};

class TransformFilter : public BaseFilter {
public:
    TransformFilter(const CLSID& clsid, const wchar_t* input_name, const wchar_t* output_name);
    ~TransformFilter() override;

    int PinCount() override { return 2; }
    BasePin* PinAt(int i) override;
    STDMETHODIMP Stop() override;

    TransformInputPin* input() { return &input_; }
    TransformOutputPin* output() { return &output_; }

    // Subclass decisions.
    virtual HRESULT CheckInputType(const AM_MEDIA_TYPE* mt) = 0;
    virtual HRESULT CheckTransform(const AM_MEDIA_TYPE* in, const AM_MEDIA_TYPE* out) = 0;
    // Output types offered while the input is connected.
    virtual HRESULT GetOutputType(int pos, MediaType* mt) = 0;
    virtual HRESULT DecideBufferSize(IMemAllocator* alloc, const ALLOCATOR_PROPERTIES& request) = 0;
    // Fills out from in, on the upstream streaming thread. S_FALSE drops the sample.
    virtual HRESULT Transform(IMediaSample* in, IMediaSample* out) = 0;

    // Copies data, times, marks and a changed media type of in into out;
    // fails when out is too small.
    static HRESULT CopySample(IMediaSample* in, IMediaSample* out);
    // The same without the data: times, marks and a changed media type.
    static HRESULT CopySampleMarks(IMediaSample* in, IMediaSample* out);

protected:
    friend class TransformInputPin;
    HRESULT Receive(IMediaSample* in);

    // Held while a sample is inside Receive; Stop waits for it.
    CritSec receive_lock_;

private:
    TransformInputPin input_;
    TransformOutputPin output_;
};

}  // namespace dshow
