/*
 * Generates fixed test media and passes it through small dshow filters. A source paints colour
 * bars and synthesises a 440 Hz tone, a transform copies RGB32 pictures, and a sink counts what
 * reaches it. Each source pin offers a single media type, asks for one buffer that holds a whole
 * picture or tone block, and then fills samples that carry no times. The atomic counters let a
 * test follow progress while samples flow.
 */
#include "tests/dshow/testfilters.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace dshowtest {

using dshow::MediaType;

// Only identifies our test filters to the graph.
static const CLSID kTestClsid = {0x6b1f0d3a, 0x52c4, 0x4a8e, {0x9d, 0x11, 0x2e, 0x61, 0x0a, 0x7c, 0x35, 0x01}};

const uint8_t kBarColours[8][3] = {
    {255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
    {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0},
};

void PaintBars(uint8_t* bits, int width, int height) {
    for (int row = 0; row < height; ++row) {
        // Rows are packed without padding, since four bytes per pixel already keep each row DWORD
        // aligned.
        uint8_t* p = bits + size_t(row) * size_t(width) * 4;
        for (int x = 0; x < width; ++x) {
            // Scales x to a bar index that stays in 0..7 for any x below width. With width 320, x
            // = 39 gives 312 / 320 = 0, x = 40 gives 1 and x = 319 gives 7.
            const uint8_t* c = kBarColours[x * 8 / width];
            // RGB32 stores blue first, so the table's RGB order is reversed here.
            p[x * 4 + 0] = c[2];
            p[x * 4 + 1] = c[1];
            p[x * 4 + 2] = c[0];
            p[x * 4 + 3] = 0;
        }
    }
}

BarsPin::BarsPin(dshow::BaseFilter* f, int width, int height, DWORD interval_ms)
    : SourcePin(f, L"Video"), width_(width), height_(height), interval_(interval_ms) {}

HRESULT BarsPin::CheckMediaType(const AM_MEDIA_TYPE* mt) {
    // S_FALSE still passes SUCCEEDED, so a caller has to compare with S_OK. The cbFormat test
    // guarantees a full VIDEOINFOHEADER behind pbFormat.
    return (mt->majortype == MEDIATYPE_Video && mt->subtype == MEDIASUBTYPE_RGB32 &&
            mt->formattype == FORMAT_VideoInfo && mt->cbFormat >= sizeof(VIDEOINFOHEADER))
               ? S_OK
               : S_FALSE;
}

HRESULT BarsPin::GetMediaType(int pos, MediaType* mt) {
    if (pos < 0) return E_INVALIDARG;
    if (pos > 0) return VFW_S_NO_MORE_ITEMS;
    *mt = dshow::MakeRgb32VideoType(width_, height_);
    return S_OK;
}

HRESULT BarsPin::DecideBufferSize(IMemAllocator* alloc, const ALLOCATOR_PROPERTIES&) {
    return SetBuffers(alloc, 1, width_ * height_ * 4);
}

HRESULT BarsPin::FillBuffer(IMediaSample* sample) {
    // The first picture goes out at once and later ones wait out the interval. A stop during the
    // wait leaves before the sample is touched or counted.
    if (filled > 0 && !WaitUnlessStopped(interval_)) return S_FALSE;
    BYTE* bits = nullptr;
    sample->GetPointer(&bits);
    PaintBars(bits, width_, height_);
    sample->SetActualDataLength(width_ * height_ * 4);
    // Null times clear the stamps, so a renderer shows the picture on arrival.
    sample->SetTime(nullptr, nullptr);
    sample->SetSyncPoint(TRUE);
    ++filled;
    return S_OK;
}

TonePin::TonePin(dshow::BaseFilter* f) : SourcePin(f, L"Audio") {}

HRESULT TonePin::CheckMediaType(const AM_MEDIA_TYPE* mt) {
    return (mt->majortype == MEDIATYPE_Audio && mt->subtype == MEDIASUBTYPE_PCM &&
            mt->formattype == FORMAT_WaveFormatEx)
               ? S_OK
               : S_FALSE;
}

HRESULT TonePin::GetMediaType(int pos, MediaType* mt) {
    if (pos < 0) return E_INVALIDARG;
    if (pos > 0) return VFW_S_NO_MORE_ITEMS;
    *mt = dshow::MakePcmAudioType(8000, 16, 1);
    return S_OK;
}

HRESULT TonePin::DecideBufferSize(IMemAllocator* alloc, const ALLOCATOR_PROPERTIES&) {
    // 320 mono samples of 2 bytes, which is 40 ms at 8000 Hz.
    return SetBuffers(alloc, 1, 640);
}

HRESULT TonePin::FillBuffer(IMediaSample* sample) {
    BYTE* bytes = nullptr;
    sample->GetPointer(&bytes);
    auto* pcm = reinterpret_cast<int16_t*>(bytes);
    // phase_ carries on between calls. A block holds 320 * 440 / 8000 = 17.6 cycles, so restarting
    // at zero would click at each block boundary.
    for (int i = 0; i < 320; ++i, ++phase_)
        pcm[i] = int16_t(8000 * std::sin(2 * M_PI * 440.0 * phase_ / 8000.0));
    sample->SetActualDataLength(640);
    sample->SetTime(nullptr, nullptr);
    // Both flags mark the first block only, so they must be set before filled is incremented.
    sample->SetSyncPoint(filled == 0);
    sample->SetDiscontinuity(filled == 0);
    ++filled;
    return S_OK;
}

TestSource::TestSource(int width, int height, DWORD interval_ms, bool with_audio) : SourceFilter(kTestClsid) {
    auto v = std::make_unique<BarsPin>(this, width, height, interval_ms);
    // The raw pointer is taken before ownership moves to the filter, and is valid only as long as
    // the filter keeps the pin.
    video = v.get();
    AddPin(std::move(v));
    if (with_audio) {
        auto a = std::make_unique<TonePin>(this);
        audio = a.get();
        AddPin(std::move(a));
    }
}

CopyTransform::CopyTransform() : TransformFilter(kTestClsid, L"In", L"Out") {}

HRESULT CopyTransform::CheckInputType(const AM_MEDIA_TYPE* mt) {
    if (mt->majortype != MEDIATYPE_Video || mt->subtype != MEDIASUBTYPE_RGB32) return VFW_E_TYPE_NOT_ACCEPTED;
    if (mt->formattype != FORMAT_VideoInfo) return E_INVALIDARG;
    return S_OK;
}

HRESULT CopyTransform::CheckTransform(const AM_MEDIA_TYPE* in, const AM_MEDIA_TYPE* out) {
    HRESULT hr = CheckInputType(in);
    if (hr != S_OK) return hr;
    // A plain copy cannot convert, so the format blocks must match byte for byte. Comparing
    // cbFormat first keeps memcmp inside both blocks.
    if (out->majortype != in->majortype || out->subtype != in->subtype || out->formattype != in->formattype ||
        out->cbFormat != in->cbFormat || std::memcmp(out->pbFormat, in->pbFormat, in->cbFormat) != 0)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CopyTransform::GetOutputType(int pos, MediaType* mt) {
    if (pos < 0) return E_INVALIDARG;
    if (pos > 0) return VFW_S_NO_MORE_ITEMS;
    return mt->Set(*input()->media_type());
}

HRESULT CopyTransform::DecideBufferSize(IMemAllocator* alloc, const ALLOCATOR_PROPERTIES&) {
    return dshow::OutputPin::SetBuffers(alloc, 1, long(input()->media_type()->lSampleSize));
}

HRESULT CopyTransform::Transform(IMediaSample* in, IMediaSample* out) {
    // Counted before the copy, so a failed copy counts too.
    ++transformed;
    return CopySample(in, out);
}

HRESULT SinkPin::CheckMediaType(const AM_MEDIA_TYPE* mt) {
    return mt->majortype == MEDIATYPE_Video ? S_OK : S_FALSE;
}

HRESULT SinkPin::OnReceive(IMediaSample*) {
    ++received;
    return S_OK;
}

HRESULT SinkPin::OnEndOfStream() {
    ++ends;
    return S_OK;
}

Sink::Sink() : BaseFilter(kTestClsid), pin(this) {}

}  // namespace dshowtest
