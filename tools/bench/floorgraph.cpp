/*
 * Builds and runs a small DirectShow graph in which a synthetic source feeds a tone or a still
 * picture to a platform renderer. The graph runs without a clock and the samples carry no times,
 * so the pace comes from the source pin, which waits out a 40 ms period before filling each
 * sample. Building goes in order: primary format if asked for, source, renderer, connection, clock
 * removal, window, run. The pin counts what it fills, and the caller reads that count through the
 * graph while it runs.
 */
#include "tools/bench/floorgraph.h"

#include <dsound.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "com/comptr.h"
#include "media/dshow/mediatype.h"
#include "media/dshow/sourcefilter.h"

namespace bench {
namespace {

// {5B0E7D41-2C9A-4F3B-8E61-7A0C3D9F1B22}
const CLSID kFloorSourceClsid = {0x5b0e7d41, 0x2c9a, 0x4f3b, {0x8e, 0x61, 0x7a, 0x0c, 0x3d, 0x9f, 0x1b, 0x22}};

constexpr int kWidth = 352, kHeight = 288;
constexpr long kPictureBytes = long(kWidth) * kHeight * 4;
constexpr DWORD kPeriodMs = 40;

// A rate of 0 chooses pictures. For sound, a sample holds one period: 8000 Hz mono gives 8000 x 1
// x 2 x 40 / 1000 = 640 bytes, 48000 Hz stereo gives 7680.
class FloorPin : public dshow::SourcePin {
public:
    // rate and channels: the sound's (16-bit PCM); 0 for pictures.
    FloorPin(dshow::BaseFilter* filter, DWORD rate, WORD channels)
        : dshow::SourcePin(filter, rate ? L"Sound" : L"Pictures"),
          sound_(rate != 0),
          rate_(rate),
          channels_(channels),
          sound_bytes_(long(rate * channels * 2 * kPeriodMs / 1000)) {}
    // Streaming has to end here, while the members and the FillBuffer override still exist; a base
    // destructor would run after they are gone.
    ~FloorPin() override { StopStreaming(); }

    HRESULT CheckMediaType(const AM_MEDIA_TYPE* mt) override {
        if (!mt) return E_POINTER;
        // Compares the major type alone; rate, channels and picture size are not checked here.
        return mt->majortype == (sound_ ? MEDIATYPE_Audio : MEDIATYPE_Video) ? S_OK : S_FALSE;
    }
    HRESULT GetMediaType(int pos, dshow::MediaType* mt) override {
        if (pos < 0) return E_INVALIDARG;
        // One type is offered, at position 0.
        if (pos > 0) return VFW_S_NO_MORE_ITEMS;
        *mt = sound_ ? dshow::MakePcmAudioType(rate_, 16, channels_) : dshow::MakeRgb32VideoType(kWidth, kHeight);
        return mt->empty() ? E_OUTOFMEMORY : S_OK;
    }
    long delivered() const { return delivered_; }

protected:
    HRESULT DecideBufferSize(IMemAllocator* alloc, const ALLOCATOR_PROPERTIES&) override {
        return SetBuffers(alloc, 1, sound_ ? sound_bytes_ : kPictureBytes);
    }

    HRESULT FillBuffer(IMediaSample* sample) override {
        // Brenvik's pins send at the stream's pace, not the renderers': a
        // renderer without a clock takes samples as fast as they come.
        DWORD now = GetTickCount();
        // Zero means no sample has been sent yet, so the first goes out at once and sets the
        // schedule.
        if (due_ == 0) due_ = now;
        // The signed difference stays right when the tick count wraps. Due at 1040 and now 1010
        // waits 30 ms; a due time already past waits 0.
        DWORD wait = LONG(due_ - now) > 0 ? due_ - now : 0;
        if (wait > 0 && !WaitUnlessStopped(wait)) return S_FALSE;
        // Advances from the due time, not from now, so a late wakeup does not add up; after a
        // delay, samples follow without a wait until the schedule is caught up.
        due_ += kPeriodMs;
        BYTE* bits = nullptr;
        if (FAILED(sample->GetPointer(&bits))) return E_UNEXPECTED;
        if (sound_) {
            // A 500 Hz tone: the mixer's work does not depend on what it mixes.
            auto* pcm = reinterpret_cast<int16_t*>(bits);
            const long frames = sound_bytes_ / 2 / channels_;
            for (long i = 0; i < frames; ++i, ++phase_) {
                // A whole number of frames per cycle: 16 at 8000 Hz, 96 at 48000 Hz. phase_
                // carries on across samples, so the tone has no break between them.
                const long period = long(rate_ / 500);
                const double v = 8000.0 * std::sin(double(phase_ % period) * 6.28318530717959 / double(period));
                for (WORD c = 0; c < channels_; ++c) pcm[i * channels_ + c] = int16_t(v);
            }
            sample->SetActualDataLength(sound_bytes_);
        } else {
            // Paints when the buffer address differs from the last one painted, so a reused buffer
            // costs no further work. Each byte is its row number modulo 256: row 287 gets 31.
            if (bits != painted_) {
                for (long i = 0; i < kPictureBytes; ++i) bits[i] = BYTE(i / 4 / kWidth);
                painted_ = bits;
            }
            sample->SetActualDataLength(kPictureBytes);
        }
        // With no times on the sample, a renderer has nothing to schedule it by and shows or plays
        // it on arrival.
        sample->SetTime(nullptr, nullptr);
        sample->SetSyncPoint(TRUE);
        ++delivered_;
        return S_OK;
    }

private:
    const bool sound_;
    const DWORD rate_;
    const WORD channels_;
    const long sound_bytes_;
    long phase_ = 0;
    DWORD due_ = 0;
    BYTE* painted_ = nullptr;
    // Atomic because the graph's owner may read it while FillBuffer runs.
    std::atomic<long> delivered_{0};
};

class FloorSource : public dshow::SourceFilter {
public:
    FloorSource(DWORD rate, WORD channels) : dshow::SourceFilter(kFloorSourceClsid) {
        auto pin = std::make_unique<FloorPin>(this, rate, channels);
        // The plain pointer is taken before the move hands the pin over, and is valid until
        // DestroyPins.
        pin_ = pin.get();
        AddPin(std::move(pin));
    }
    ~FloorSource() override { DestroyPins(); }
    FloorPin* pin() const { return pin_; }

private:
    FloorPin* pin_ = nullptr;
};

class Graph : public FloorGraph {
public:
    // Also runs after a Start that failed part way, hence the null checks. The window is hidden
    // before it loses its owner, so that it does not appear on the desktop by itself.
    ~Graph() override {
        if (control_) control_->Stop();
        if (window_) {
            window_->put_Visible(OAFALSE);
            window_->put_Owner(0);
        }
    }
    long delivered() const override { return source_->pin()->delivered(); }

    bool Start(FloorKind kind, HWND owner) {
        const bool sound = kind != FloorKind::kPictures;
        // Comes before the graph is built, so that the renderer meets the primary buffer with its
        // format already requested.
        if (kind == FloorKind::kSoundPrimary && !SetPrimaryFormat(owner)) return false;
        const DWORD rate = !sound ? 0 : kind == FloorKind::kSoundDeviceRate ? 48000 : 8000;
        source_ = dshow::MakeFilter<FloorSource>(rate, WORD(kind == FloorKind::kSoundDeviceRate ? 2 : 1));
        if (!source_) return false;
        if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                    graph_.PutVoid())) ||
            FAILED(graph_->AddFilter(source_.Get(), L"Floor source")))
            return Fail("no graph");
        // Rendering tries filters already in the graph first, so adding this one steers the
        // choice. If it cannot be created, Render is left to find a renderer.
        if (!sound) {
            com::ComPtr<IBaseFilter> renderer;
            if (SUCCEEDED(CoCreateInstance(CLSID_VideoRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                           renderer.PutVoid())))
                graph_->AddFilter(renderer.Get(), L"Video Renderer");
        }
        if (FAILED(graph_->Render(source_->pin()))) return Fail("the renderer does not connect");
        if (FAILED(graph_.As(IID_IMediaControl, &control_))) return Fail("no media control");
        com::ComPtr<IMediaFilter> media_filter;
        // Without this the graph would pick a default clock when run. It follows Render, when the
        // renderer is in place.
        if (SUCCEEDED(graph_.As(IID_IMediaFilter, &media_filter))) media_filter->SetSyncSource(nullptr);
        if (!sound && SUCCEEDED(graph_.As(IID_IVideoWindow, &window_))) {
            // The child style is set before the owner, and the window is placed before it is
            // shown. The message drain passes its mouse and keyboard messages to the owner.
            window_->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
            window_->put_Owner(OAHWND(owner));
            window_->put_MessageDrain(OAHWND(owner));
            window_->SetWindowPosition(0, 0, kWidth, kHeight);
            window_->put_Visible(OATRUE);
        }
        if (FAILED(control_->Run())) return Fail("the graph does not run");
        return true;
    }

private:
    static bool Fail(const char* why) {
        std::fprintf(stderr, "floor graph: %s\n", why);
        return false;
    }

    // The mixer converts every buffer to the device's format: asking for the
    // sound's own format is what a host can do about it.
    bool SetPrimaryFormat(HWND owner) {
        if (FAILED(DirectSoundCreate8(nullptr, sound_device_.Put(), nullptr))) return Fail("no sound device");
        // Priority level is what allows the primary buffer's format to be set.
        if (FAILED(sound_device_->SetCooperativeLevel(owner, DSSCL_PRIORITY))) return Fail("no priority level");
        DSBUFFERDESC desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
        if (FAILED(sound_device_->CreateSoundBuffer(&desc, primary_.Put(), nullptr))) return Fail("no primary buffer");
        WAVEFORMATEX before{};
        primary_->GetFormat(&before, sizeof before, nullptr);
        std::fprintf(stderr, "primary buffer before: %lu Hz %u channels %u bits\n",
                     static_cast<unsigned long>(before.nSamplesPerSec), before.nChannels, before.wBitsPerSample);
        WAVEFORMATEX wf{};
        wf.wFormatTag = WAVE_FORMAT_PCM;
        wf.nChannels = 1;
        wf.nSamplesPerSec = 8000;
        wf.wBitsPerSample = 16;
        wf.nBlockAlign = 2;
        wf.nAvgBytesPerSec = 16000;
        // A refusal does not stop the run: the result is printed with the format read back, so the
        // reader can see which format was in force.
        HRESULT hr = primary_->SetFormat(&wf);
        WAVEFORMATEX got{};
        primary_->GetFormat(&got, sizeof got, nullptr);
        std::fprintf(stderr, "primary buffer SetFormat 0x%08lx, now %lu Hz %u channels %u bits\n",
                     static_cast<unsigned long>(hr), static_cast<unsigned long>(got.nSamplesPerSec), got.nChannels,
                     got.wBitsPerSample);
        return true;
    }

    // Members are released in reverse order, so the primary buffer and its device outlive the
    // graph that plays through them.
    com::ComPtr<IDirectSound8> sound_device_;
    com::ComPtr<IDirectSoundBuffer> primary_;
    com::ComPtr<FloorSource> source_;
    com::ComPtr<IGraphBuilder> graph_;
    com::ComPtr<IMediaControl> control_;
    com::ComPtr<IVideoWindow> window_;
};

}  // namespace

// The calling thread must have COM initialised. On failure the partly built graph is torn down
// here; on success, destroying the returned object stops it.
std::unique_ptr<FloorGraph> StartFloorGraph(FloorKind kind, HWND owner) {
    auto g = std::make_unique<Graph>();
    if (!g->Start(kind, owner)) return nullptr;
    return g;
}

}  // namespace bench
