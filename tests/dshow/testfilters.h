// Small filters built on the dshow layer for its tests: a source with a
// colour-bar video pin and a tone audio pin, a copying transform and a sink.
#pragma once
#include <windows.h>
#include <dshow.h>

#include <atomic>
#include <cstdint>

#include "media/dshow/inputpin.h"
#include "media/dshow/sourcefilter.h"
#include "media/dshow/transformfilter.h"

namespace dshowtest {

// RGB of the eight bars, left to right.
extern const uint8_t kBarColours[8][3];

// Paints eight vertical bars into a bottom-up RGB32 picture.
void PaintBars(uint8_t* bits, int width, int height);

class BarsPin : public dshow::SourcePin {
public:
    BarsPin(dshow::BaseFilter* f, int width, int height, DWORD interval_ms);
    ~BarsPin() override { StopStreaming(); }
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* mt) override;
    HRESULT GetMediaType(int pos, dshow::MediaType* mt) override;
    std::atomic<int> filled{0};

protected:
    HRESULT DecideBufferSize(IMemAllocator* alloc, const ALLOCATOR_PROPERTIES& request) override;
    HRESULT FillBuffer(IMediaSample* sample) override;

private:
    int width_, height_;
    DWORD interval_;
};

class TonePin : public dshow::SourcePin {
public:
    explicit TonePin(dshow::BaseFilter* f);
    ~TonePin() override { StopStreaming(); }
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* mt) override;
    HRESULT GetMediaType(int pos, dshow::MediaType* mt) override;
    std::atomic<int> filled{0};

protected:
    HRESULT DecideBufferSize(IMemAllocator* alloc, const ALLOCATOR_PROPERTIES& request) override;
    HRESULT FillBuffer(IMediaSample* sample) override;

private:
    unsigned phase_ = 0;
};

// Video pin first; the tone pin only when asked for.
class TestSource : public dshow::SourceFilter {
public:
    TestSource(int width, int height, DWORD interval_ms, bool with_audio);
    ~TestSource() override { DestroyPins(); }
    BarsPin* video;
    TonePin* audio = nullptr;
};

class CopyTransform : public dshow::TransformFilter {
public:
    CopyTransform();
    HRESULT CheckInputType(const AM_MEDIA_TYPE* mt) override;
    HRESULT CheckTransform(const AM_MEDIA_TYPE* in, const AM_MEDIA_TYPE* out) override;
    HRESULT GetOutputType(int pos, dshow::MediaType* mt) override;
    HRESULT DecideBufferSize(IMemAllocator* alloc, const ALLOCATOR_PROPERTIES& request) override;
    HRESULT Transform(IMediaSample* in, IMediaSample* out) override;
    std::atomic<int> transformed{0};
};

class SinkPin : public dshow::InputPin {
public:
    explicit SinkPin(dshow::BaseFilter* f) : InputPin(f, L"In") {}
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* mt) override;
    std::atomic<int> received{0};
    std::atomic<int> ends{0};

protected:
    HRESULT OnReceive(IMediaSample* sample) override;
    HRESULT OnEndOfStream() override;
};

class Sink : public dshow::BaseFilter {
public:
    Sink();
    int PinCount() override { return 1; }
    dshow::BasePin* PinAt(int i) override { return i == 0 ? &pin : nullptr; }
    SinkPin pin;
};

}  // namespace dshowtest
