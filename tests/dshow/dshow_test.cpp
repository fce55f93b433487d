/*
 * Checks the DirectShow helpers and filter base classes from the bottom up: media types, then
 * enumerators and pins on their own, then filters joined in a real filter graph, and last the
 * platform's video and sound renderers. The graph tests add filters, connect them, drop the clock,
 * run, and watch counters that the test filters raise while samples flow. Waiting is done by
 * pumping messages, because the test thread is a single-threaded apartment and owns the host
 * window. Each test runs in its own COM initialisation, and the graph is stopped before its
 * interfaces are released.
 */
#include <windows.h>
#include <dshow.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "com/comptr.h"
#include "media/dshow/enums.h"
#include "media/dshow/mediatype.h"
#include "tests/dshow/testfilters.h"
#include "tests/support/capture.h"
#include "tests/support/hresult.h"
#include "tests/support/wait.h"

using com::ComPtr;
using dshow::MediaType;
using namespace dshowtest;

namespace {

// Never dereferenced. Finding it after a call shows that the output was left alone; finding null
// shows that it was cleared.
IPin* const kSentinelPin = reinterpret_cast<IPin*>(uintptr_t(0xdeadbeef));

// Brackets each test with COM. The interface pointers are locals of the test body, so they are
// released before TearDown closes the apartment. An apartment that was already open counts as
// success as well and needs the same closing call.
class Com : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override { CoUninitialize(); }
};

// Pumps the calling thread's messages for ms milliseconds, or until done() holds.
template <class F>
bool PumpUntil(DWORD ms, F done) {
    DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        // The queue is emptied before the condition is tested, so done() sees the effect of the
        // messages that were waiting.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // Tested before the time, so even ms = 0 gives the condition one chance.
        if (done()) return true;
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // is 32 ms.
        if (GetTickCount() - start >= ms) return false;
        // Wakes for a message or after 10 ms at the latest, since counters raised by a streaming
        // thread post no message here.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}
// The condition never holds, so this takes the full time.
void Pump(DWORD ms) {
    PumpUntil(ms, [] { return false; });
}

// ---- media types ----

TEST_F(Com, CopyMediaTypeIsDeep) {
    // A negative height marks a top-down picture. The copy must keep the sign, while the sample
    // size uses the plain height: 352 * 288 * 4 = 405504 bytes.
    MediaType a = dshow::MakeRgb32VideoType(352, -288);
    AM_MEDIA_TYPE b;
    // Filled with junk, so a field the copy forgets does not pass as zero.
    std::memset(&b, 0xcc, sizeof(b));
    ASSERT_EQ(S_OK, dshow::CopyMediaType(&b, a.get()));
    // Different addresses with equal contents make the copy deep: each type can then free its own
    // format block.
    EXPECT_NE(a->pbFormat, b.pbFormat);
    EXPECT_EQ(a->cbFormat, b.cbFormat);
    EXPECT_EQ(0, std::memcmp(a->pbFormat, b.pbFormat, b.cbFormat));
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(b.pbFormat);
    EXPECT_EQ(352, vih->bmiHeader.biWidth);
    EXPECT_EQ(-288, vih->bmiHeader.biHeight);
    EXPECT_EQ(32, vih->bmiHeader.biBitCount);
    EXPECT_EQ(ULONG(352 * 288 * 4), b.lSampleSize);
    dshow::FreeMediaType(&b);
    // Freeing has to reset the pointer and the count as well, so that the structure no longer
    // refers to the released block.
    EXPECT_EQ(nullptr, b.pbFormat);
    EXPECT_EQ(0u, b.cbFormat);
    EXPECT_EQ(E_POINTER, dshow::CopyMediaType(nullptr, a.get()));
}

TEST_F(Com, PcmTypeFields) {
    MediaType t = dshow::MakePcmAudioType(8000, 16, 1);
    auto* wf = reinterpret_cast<WAVEFORMATEX*>(t->pbFormat);
    EXPECT_EQ(FORMAT_WaveFormatEx, t->formattype);
    // One 16 bit mono sample is 2 bytes, the block alignment, and 8000 of them a second make 16000
    // bytes.
    EXPECT_EQ(8000u, wf->nSamplesPerSec);
    EXPECT_EQ(16000u, wf->nAvgBytesPerSec);
    EXPECT_EQ(2, wf->nBlockAlign);
}

TEST_F(Com, PartialTypeMatching) {
    MediaType full = dshow::MakeRgb32VideoType(16, 16);
    // GUID_NULL in a partial type stands for anything, while each field that is set must agree.
    // The last row shows that a wrong format alone is enough to refuse the type.
    struct Case {
        GUID major, sub, format;
        bool match;
    } cases[] = {
        {GUID_NULL, GUID_NULL, GUID_NULL, true},
        {MEDIATYPE_Video, GUID_NULL, GUID_NULL, true},
        {MEDIATYPE_Video, MEDIASUBTYPE_RGB32, FORMAT_VideoInfo, true},
        {MEDIATYPE_Audio, GUID_NULL, GUID_NULL, false},
        {MEDIATYPE_Video, MEDIASUBTYPE_RGB24, GUID_NULL, false},
        {GUID_NULL, GUID_NULL, FORMAT_WaveFormatEx, false},
    };
    for (const Case& c : cases) {
        AM_MEDIA_TYPE p = {};
        p.majortype = c.major;
        p.subtype = c.sub;
        p.formattype = c.format;
        EXPECT_EQ(c.match, dshow::MatchesPartialType(*full, &p));
    }
    // No partial type at all puts no condition on the match.
    EXPECT_TRUE(dshow::MatchesPartialType(*full, nullptr));
    EXPECT_TRUE(dshow::IsCompleteType(*full));
}

// ---- filter and pin objects ----

TEST_F(Com, FilterEnumeratesItsPins) {
    auto src = dshow::MakeFilter<TestSource>(64, 48, 10, true);
    ComPtr<IEnumPins> e;
    ASSERT_EQ(S_OK, src->EnumPins(e.Put()));
    // Three places for two pins: Next fills what it has, reports 2 with S_FALSE, and must not
    // touch the third place.
    IPin* pins[3] = {kSentinelPin, kSentinelPin, kSentinelPin};
    ULONG got = 99;
    EXPECT_HR(S_FALSE, e->Next(3, pins, &got));
    ASSERT_EQ(2u, got);
    EXPECT_EQ(static_cast<IPin*>(src->video), pins[0]);
    EXPECT_EQ(static_cast<IPin*>(src->audio), pins[1]);
    EXPECT_EQ(kSentinelPin, pins[2]);
    // Next hands out each pin with a reference that the caller releases.
    pins[0]->Release();
    pins[1]->Release();
    // The count may be left out only when a single item is asked for, because the caller could not
    // otherwise tell how many places were filled.
    EXPECT_HR(E_INVALIDARG, e->Next(2, pins, nullptr));
    EXPECT_HR(S_OK, e->Reset());
    EXPECT_HR(S_OK, e->Skip(1));
    ComPtr<IEnumPins> clone;
    // The clone takes over the position: after Reset and Skip(1) its first pin is the audio pin,
    // not the video pin.
    ASSERT_EQ(S_OK, e->Clone(clone.Put()));
    IPin* one = nullptr;
    EXPECT_HR(S_OK, clone->Next(1, &one, nullptr));
    EXPECT_EQ(static_cast<IPin*>(src->audio), one);
    one->Release();
    // Only one pin is left at this point, so skipping five runs off the end and gives S_FALSE, not
    // an error.
    EXPECT_HR(S_FALSE, e->Skip(5));
    EXPECT_HR(E_POINTER, src->EnumPins(nullptr));
}

TEST_F(Com, PinInfoAndIds) {
    auto src = dshow::MakeFilter<TestSource>(64, 48, 10, false);
    PIN_INFO info;
    std::memset(&info, 0xcc, sizeof(info));
    ASSERT_EQ(S_OK, src->video->QueryPinInfo(&info));
    EXPECT_STREQ(L"Video", info.achName);
    EXPECT_EQ(PINDIR_OUTPUT, info.dir);
    EXPECT_EQ(static_cast<IBaseFilter*>(src.Get()), info.pFilter);
    // QueryPinInfo returns the filter with a reference of its own, which would otherwise keep the
    // filter alive.
    info.pFilter->Release();

    LPWSTR id = nullptr;
    ASSERT_EQ(S_OK, src->video->QueryId(&id));
    EXPECT_STREQ(L"Video", id);
    CoTaskMemFree(id);

    IPin* found = kSentinelPin;
    EXPECT_HR(S_OK, src->FindPin(L"Video", &found));
    EXPECT_EQ(static_cast<IPin*>(src->video), found);
    found->Release();
    // Set back to the sentinel, so that the null expected below must come from the failing call
    // itself.
    found = kSentinelPin;
    EXPECT_HR(VFW_E_NOT_FOUND, src->FindPin(L"Nothing", &found));
    EXPECT_EQ(nullptr, found);

    IPin* peer = kSentinelPin;
    EXPECT_HR(VFW_E_NOT_CONNECTED, src->video->ConnectedTo(&peer));
    EXPECT_EQ(nullptr, peer);
    AM_MEDIA_TYPE mt;
    EXPECT_HR(VFW_E_NOT_CONNECTED, src->video->ConnectionMediaType(&mt));
    EXPECT_HR(E_POINTER, src->video->ConnectedTo(nullptr));
    // Disconnecting a pin that has no peer is not an error, merely nothing to do.
    EXPECT_HR(S_FALSE, src->video->Disconnect());

    // State_Stopped is 0, so the variable starts with another value to show that GetState writes
    // it.
    FILTER_STATE st = FILTER_STATE(0xdeadbeef);
    EXPECT_HR(S_OK, src->GetState(0, &st));
    EXPECT_EQ(State_Stopped, st);
}

TEST_F(Com, PinEnumeratesItsMediaTypes) {
    auto src = dshow::MakeFilter<TestSource>(64, 48, 10, false);
    ComPtr<IEnumMediaTypes> e;
    ASSERT_EQ(S_OK, src->video->EnumMediaTypes(e.Put()));
    AM_MEDIA_TYPE* types[2] = {};
    ULONG got = 99;
    // The pin offers a single type, so asking for two gives one and S_FALSE.
    EXPECT_HR(S_FALSE, e->Next(2, types, &got));
    ASSERT_EQ(1u, got);
    EXPECT_EQ(MEDIASUBTYPE_RGB32, types[0]->subtype);
    EXPECT_HR(S_OK, src->video->QueryAccept(types[0]));
    // The enumerator allocates both the structure and its format block, and this frees the two
    // together.
    dshow::DeleteMediaType(types[0]);
    // The only type has been handed out, so there is nothing left to skip. After Reset the same
    // call succeeds.
    EXPECT_HR(S_FALSE, e->Skip(1));
    EXPECT_HR(S_OK, e->Reset());
    EXPECT_HR(S_OK, e->Skip(1));

    MediaType audio = dshow::MakePcmAudioType(8000, 16, 1);
    // S_FALSE is the refusal, and it is a success code: a check with SUCCEEDED would take it for
    // acceptance.
    EXPECT_HR(S_FALSE, src->video->QueryAccept(audio.get()));
}

// ---- graphs ----

struct Graph {
    ComPtr<IGraphBuilder> builder;
    ComPtr<IMediaControl> control;
    ComPtr<IMediaFilter> filter;
    // Must succeed before the members are used. When the graph object cannot be created, control
    // stays null and the destructor has nothing to stop.
    bool Create() {
        if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                    builder.PutVoid())))
            return false;
        builder.As(IID_IMediaControl, &control);
        builder.As(IID_IMediaFilter, &filter);
        return control && filter;
    }
    ~Graph() {
        // A failed ASSERT leaves the test early, so the stop is done here. It runs before the
        // members release their interfaces, while the graph still exists.
        if (control) control->Stop();
    }
};

TEST_F(Com, SourcePushesToSinkWhileRunningOnly) {
    Graph g;
    ASSERT_TRUE(g.Create());
    auto src = dshow::MakeFilter<TestSource>(64, 48, 5, false);
    auto sink = dshow::MakeFilter<Sink>();
    ASSERT_EQ(S_OK, g.builder->AddFilter(src.Get(), L"Source"));
    ASSERT_EQ(S_OK, g.builder->AddFilter(sink.Get(), L"Sink"));
    // Both filters are in the graph before this, as ConnectDirect joins pins of filters the graph
    // already holds.
    ASSERT_EQ(S_OK, g.builder->ConnectDirect(src->video, &sink->pin, nullptr));
    IPin* peer = nullptr;
    ASSERT_EQ(S_OK, src->video->ConnectedTo(&peer));
    EXPECT_EQ(static_cast<IPin*>(&sink->pin), peer);
    peer->Release();
    // Our input pin handed out the allocator.
    ASSERT_NE(nullptr, src->video->allocator());

    // Without a clock nothing holds samples back until their time stamps, so the test runs as fast
    // as the filters can.
    g.filter->SetSyncSource(nullptr);
    ASSERT_TRUE(SUCCEEDED(g.control->Run()));
    EXPECT_TRUE(PumpUntil(3000, [&] { return sink->pin.received >= 10; }));
    ASSERT_TRUE(SUCCEEDED(g.control->Stop()));
    // Once Stop has returned, the count must stand still. It is read after the call, so samples
    // delivered while stopping are allowed.
    int after_stop = sink->pin.received;
    EXPECT_TRUE(testsupport::HoldsFor(100, [&] { return sink->pin.received == after_stop; }))
        << "samples arrived after Stop returned";

    // A second run restarts the streaming thread.
    ASSERT_TRUE(SUCCEEDED(g.control->Run()));
    // Counted on top of after_stop, so the samples of the first run cannot satisfy it.
    EXPECT_TRUE(PumpUntil(3000, [&] { return sink->pin.received >= after_stop + 5; }));
    g.control->Pause();
    // Paused is not stopped: the connection is still in use and may not be broken.
    EXPECT_HR(VFW_E_NOT_STOPPED, src->video->Disconnect());
    g.control->Stop();
}

TEST_F(Com, TransformOutputNeedsConnectedInput) {
    Graph g;
    ASSERT_TRUE(g.Create());
    auto xf = dshow::MakeFilter<CopyTransform>();
    auto sink = dshow::MakeFilter<Sink>();
    ASSERT_EQ(S_OK, g.builder->AddFilter(xf.Get(), L"Copy"));
    ASSERT_EQ(S_OK, g.builder->AddFilter(sink.Get(), L"Sink"));
    // The transform's output type depends on its input, so with the input unconnected it can
    // neither connect nor name a type.
    EXPECT_HR(VFW_E_NOT_CONNECTED, xf->output()->Connect(&sink->pin, nullptr));
    MediaType out;
    EXPECT_HR(E_UNEXPECTED, xf->output()->GetMediaType(0, &out));
}

TEST_F(Com, TransformPassesSamplesThrough) {
    Graph g;
    ASSERT_TRUE(g.Create());
    auto src = dshow::MakeFilter<TestSource>(64, 48, 5, false);
    auto xf = dshow::MakeFilter<CopyTransform>();
    auto sink = dshow::MakeFilter<Sink>();
    g.builder->AddFilter(src.Get(), L"Source");
    g.builder->AddFilter(xf.Get(), L"Copy");
    g.builder->AddFilter(sink.Get(), L"Sink");
    // The input side is connected first, because the output refuses a connection until then.
    ASSERT_EQ(S_OK, g.builder->ConnectDirect(src->video, xf->input(), nullptr));
    ASSERT_EQ(S_OK, g.builder->ConnectDirect(xf->output(), &sink->pin, nullptr));
    AM_MEDIA_TYPE mt;
    ASSERT_EQ(S_OK, xf->output()->ConnectionMediaType(&mt));
    EXPECT_EQ(MEDIASUBTYPE_RGB32, mt.subtype);
    // ConnectionMediaType gives a copy whose format block belongs to the caller.
    dshow::FreeMediaType(&mt);
    g.filter->SetSyncSource(nullptr);
    ASSERT_TRUE(SUCCEEDED(g.control->Run()));
    EXPECT_TRUE(PumpUntil(3000, [&] { return sink->pin.received >= 10; }));
    g.control->Stop();
    // What reaches the sink has gone through the transform, so its count cannot be the smaller
    // one. A sample transformed but not delivered when the graph stops may make it larger.
    EXPECT_GE(xf->transformed, sink->pin.received);
}

// ---- the platform's renderers ----

LRESULT CALLBACK HostProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

// The result of RegisterClassW is not checked: on a second call the class already exists and the
// window can still be created. WS_CLIPCHILDREN keeps the grey background from being painted over
// the video child window.
HWND MakeHostWindow(int width, int height) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"DshowTestHost";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    RegisterClassW(&wc);
    return CreateWindowExW(0, L"DshowTestHost", L"host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width,
                           height, nullptr, nullptr, wc.hInstance, nullptr);
}

// Reads the window's pixels as 0x00RRGGBB, top row first.
std::vector<uint32_t> Capture(HWND w, int width, int height) {
    std::vector<uint32_t> px = testsupport::CaptureWindowDC(w, width, height).pixels;
    px.resize(size_t(width) * size_t(height));  // black when it could not be read
    return px;
}

bool ShowsBars(HWND w, int width, int height) {
    std::vector<uint32_t> px = Capture(w, width, height);
    for (int bar = 0; bar < 8; ++bar) {
        // The middle of each bar, away from its edges: at width 320 a bar is 40 wide, and bar 1 is
        // read at 40 + 20 = 60. Three heights for each of eight bars make 24 points, and all must
        // match exactly.
        int x = bar * width / 8 + width / 16;
        for (int y : {height / 4, height / 2, height * 3 / 4}) {
            const uint8_t* c = kBarColours[bar];
            // The table holds red, green, blue; they are packed into the captured pixels'
            // 0x00RRGGBB order.
            uint32_t want = (uint32_t(c[0]) << 16) | (uint32_t(c[1]) << 8) | c[2];
            if (px[size_t(y) * width + x] != want) return false;
        }
    }
    return true;
}

TEST_F(Com, RendersBarsIntoOwnedWindowAndToneToSound) {
    const int W = 320, H = 240;
    HWND host = MakeHostWindow(W, H);
    ASSERT_NE(nullptr, host);
    {
        // The inner scope makes the graph and its interfaces go before the host window is
        // destroyed.
        Graph g;
        ASSERT_TRUE(g.Create());
        auto src = dshow::MakeFilter<TestSource>(W, H, 20, true);
        auto xf = dshow::MakeFilter<CopyTransform>();
        ASSERT_EQ(S_OK, g.builder->AddFilter(src.Get(), L"Source"));
        ASSERT_EQ(S_OK, g.builder->AddFilter(xf.Get(), L"Copy"));
        // The GDI renderer, so that the picture can be read back; Render
        // reuses a renderer already in the graph.
        ComPtr<IBaseFilter> renderer;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_VideoRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                         renderer.PutVoid()));
        ASSERT_EQ(S_OK, g.builder->AddFilter(renderer.Get(), L"Video Renderer"));
        ASSERT_EQ(S_OK, g.builder->ConnectDirect(src->video, xf->input(), nullptr));
        ASSERT_TRUE(SUCCEEDED(g.builder->Render(xf->output())));
        IPin* peer = nullptr;
        ASSERT_EQ(S_OK, xf->output()->ConnectedTo(&peer));
        PIN_INFO info;
        peer->QueryPinInfo(&info);
        // Shows that Render used the renderer added above and did not bring in another one, whose
        // picture might not be readable.
        EXPECT_EQ(renderer.Get(), info.pFilter);
        info.pFilter->Release();
        peer->Release();
        HRESULT audio = g.builder->Render(src->audio);
        EXPECT_TRUE(SUCCEEDED(audio)) << std::hex << audio;

        ComPtr<IVideoWindow> vw;
        ASSERT_EQ(S_OK, g.builder.As(IID_IVideoWindow, &vw));
        // The video window becomes a child of the host, so a capture of the host contains the
        // picture. The drain passes its mouse and keyboard messages on to the host.
        vw->put_Owner(OAHWND(host));
        vw->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
        vw->put_MessageDrain(OAHWND(host));
        vw->SetWindowPosition(0, 0, W, H);
        vw->put_Visible(OATRUE);
        g.filter->SetSyncSource(nullptr);

        ASSERT_TRUE(SUCCEEDED(g.control->Run()));
        EXPECT_TRUE(PumpUntil(5000, [&] { return xf->transformed >= 10; }));
        // Frames passing the transform do not prove that anything was painted, so the screen is
        // checked on its own.
        EXPECT_TRUE(PumpUntil(3000, [&] { return ShowsBars(host, W, H); })) << "no bars in the video window";
        // The sound renderer keeps taking buffers (on the null sound device
        // faster than real time, so only a lower bound holds).
        int before = src->audio->filled;
        Pump(1000);
        // Measured as a difference over one second, so buffers filled before it do not count.
        EXPECT_GE(src->audio->filled - before, 20);

        ASSERT_TRUE(SUCCEEDED(g.control->Stop()));
        int frames = src->video->filled;
        Pump(100);
        EXPECT_EQ(frames, src->video->filled);
        // Hidden and detached from the host while the graph still exists, so that the video window
        // does not stay tied to a window about to be destroyed.
        vw->put_Visible(OAFALSE);
        vw->put_Owner(0);
    }
    DestroyWindow(host);
}

}  // namespace
