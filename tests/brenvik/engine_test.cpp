// The engine's player and filters, built directly (not through the DLL), with
// a stand-in decoder that paints each frame grey by its first byte.
#include <windows.h>
#include <dshow.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "media/common/adpcm.h"
#include "media/brenvik/audiopin.h"
#include "media/common/bytes.h"
#include "media/common/decoder_api.h"
#include "media/dshow/inputpin.h"
#include "media/brenvik/picturetransform.h"
#include "media/brenvik/player.h"
#include "media/brenvik/sourcepusher.h"
#include "tests/brenvik/stream_fixture.h"
#include "tests/brenvik/testhost.h"
#include "tests/support/pacelog.h"
#include "tests/support/wait.h"
#include "media/brenvik/videopin.h"

using namespace brenviktest;
using brenvik::Player;
using brenvik::PlayerSettings;
using com::ComPtr;

namespace {

constexpr int W = 352, H = 288;

// What r1 and r2 point to depends on op, so each case casts them for itself. Decoding reads the
// first payload byte without looking at the length, so a frame must carry at least one byte.
// Operations not listed answer 0.
int FakeDecoder(void*, int op, void* r1, void* r2) {
    // Only the address matters: it gives the caller a handle that is not null. The integer is
    // never read, and every decoder created here shares it.
    static int handle;
    switch (op) {
        case media::kDecoderInit:
            return 0;
        case media::kDecoderCreate:
            static_cast<media::DECODER_CREATE*>(r1)->handle = &handle;
            return 0;
        case media::kDecoderDecode: {
            auto* f = static_cast<media::DECODER_FRAME*>(r1);
            auto* out = static_cast<uint8_t*>(f->output);
            std::memset(out, static_cast<const uint8_t*>(f->bitstream)[0], W * H);
            // 128 is the neutral chroma value, so the picture comes out grey whatever the luma.
            // The two quarter-size chroma planes together take W * H / 2 = 50688 bytes, straight
            // after the 101376 bytes of luma.
            std::memset(out + W * H, 128, W * H / 2);
            static_cast<media::DECODER_STATS*>(r2)->type = 1;
            return f->length;
        }
        default:
            return 0;
    }
}

// Grey RGB of luma y after the engine's conversion.
uint32_t GreyFor(int y) {
    // Fixed-point video range to full range: 74 / 64 is about 1.16. Luma 100 gives 74 * 84 = 6216,
    // shifted by 6 is 97; luma 200 gives 212. Below 16 the result is negative and becomes 0, and
    // from 238 up it passes 255 and is cut there.
    int v = (74 * (y - 16)) >> 6;
    v = v < 0 ? 0 : (v > 255 ? 255 : v);
    // The multiplication copies the byte into all three colour channels: 97 is 0x61 and becomes
    // 0x616161. The top byte stays 0, which the exact comparisons with snapshot pixels rely on.
    return uint32_t(v) * 0x010101u;
}

std::vector<uint8_t> KeyPayload(uint8_t luma) { return std::vector<uint8_t>(100, luma); }

// A tone in ADPCM blocks; the decoded PCM the engine must deliver goes to *pcm.
std::vector<std::vector<uint8_t>> ToneBlocks(int count, std::vector<uint8_t>* pcm) {
    std::vector<std::vector<uint8_t>> blocks;
    // The encoder state and the phase both run on from block to block, so the blocks form one
    // unbroken tone. Starting either afresh in the loop would put a jump at each block edge.
    media::AdpcmState st;
    int phase = 0;
    for (int b = 0; b < count; ++b) {
        // 320 samples at 8000 a second last 40 ms, the time of one picture at 25 a second. That is
        // why one block per picture keeps sound and picture level. At 500 Hz a block holds 20
        // whole waves.
        int16_t s[320];
        for (int i = 0; i < 320; ++i, ++phase) s[i] = int16_t(6000 * std::sin(2 * M_PI * 500.0 * phase / 8000.0));
        std::vector<uint8_t> block(164);
        media::AdpcmEncodeBlock(s, 320, &st, block.data());
        int16_t d[320];
        // ADPCM loses detail, so the expected sound is the decoded block and not the sine that
        // went in. The decoder gets no state from outside, so every block must decode on its own.
        size_t n = media::AdpcmDecodeBlock(block.data(), block.size(), d, 320);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(d);
        pcm->insert(pcm->end(), p, p + n * 2);
        blocks.push_back(block);
    }
    return blocks;
}

// frames key frames of the given luma at 25 a second, each after one tone block.
StreamWriter PlayStream(int frames, uint8_t luma, std::vector<uint8_t>* pcm = nullptr, uint32_t t0 = 800000000) {
    std::vector<uint8_t> ignored;
    auto blocks = ToneBlocks(frames, pcm ? pcm : &ignored);
    StreamWriter w;
    for (int i = 0; i < frames; ++i) {
        // Stream time counts whole seconds: frames 0 to 24 carry t0, frames 25 to 49 carry t0 + 1.
        // An index frame closes each full second, so a stream of fewer than 25 frames has none and
        // cannot serve a test of seeking by time.
        uint32_t t = t0 + uint32_t(i / 25);
        w.Add(media::kFrameAudio, t, blocks[size_t(i)]);
        w.Add(media::kFrameKey, t, KeyPayload(luma));
        if (i % 25 == 24) w.AddIndex(t);
    }
    return w;
}

class Engine : public ::testing::Test {
protected:
    // A result of S_FALSE, COM already initialised on this thread, passes too and needs the
    // matching CoUninitialize just the same. Anything holding COM objects must let go of them
    // before TearDown gets there.
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
    void TearDown() override { CoUninitialize(); }
};

// A sink that takes any type and keeps what it is given.
class SinkPin : public dshow::InputPin {
public:
    SinkPin(dshow::BaseFilter* f, DWORD delay_ms) : InputPin(f, L"In"), delay_(delay_ms) {}
    HRESULT CheckMediaType(const AM_MEDIA_TYPE*) override { return S_OK; }
    std::mutex mutex;
    // Guarded by mutex, since samples arrive on the source's thread while the test thread looks
    // on. Entry k here and entry k of ticks belong to the same sample.
    std::vector<std::vector<uint8_t>> samples;
    std::vector<DWORD> ticks;

protected:
    HRESULT OnReceive(IMediaSample* s) override {
        BYTE* p = nullptr;
        s->GetPointer(&p);
        long n = s->GetActualDataLength();
        {
            // The lock ends with this block, before the sleep, so a test reading the lists does
            // not wait out the delay. The tick is taken before the delay as well and so marks the
            // arrival.
            std::lock_guard<std::mutex> l(mutex);
            ticks.push_back(GetTickCount());
            // Only the first 4096 bytes are kept, which spares copying whole pictures. Audio
            // samples of up to 640 bytes are kept complete, as the byte comparison of the sound
            // needs.
            samples.emplace_back(p, p + (n > 4096 ? 4096 : n));
        }
        // A slow renderer: the engine's pacing must not wait on it.
        if (delay_) Sleep(delay_);
        return S_OK;
    }

private:
    DWORD delay_;
};

class Sink : public dshow::BaseFilter {
public:
    explicit Sink(DWORD delay_ms) : BaseFilter(GUID_NULL), pin(this, delay_ms) {}
    int PinCount() override { return 1; }
    dshow::BasePin* PinAt(int i) override { return i == 0 ? &pin : nullptr; }
    SinkPin pin;
};

// The source alone, its pins into sinks.
struct SourceGraph {
    ComPtr<IGraphBuilder> graph;
    ComPtr<IMediaControl> control;
    ComPtr<brenvik::SourcePusher> source;
    ComPtr<Sink> video = dshow::MakeFilter<Sink>(0);
    ComPtr<Sink> audio = dshow::MakeFilter<Sink>(5);
    // Results are not checked here, because a constructor cannot use the ASSERT macros. A test
    // that depends on a connection has to check it itself, as the audio test does with
    // IsConnected.
    explicit SourceGraph(int rate_level) {
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.PutVoid());
        graph.As(IID_IMediaControl, &control);
        source = brenvik::SourcePusher::Create(CallbacksFor(1), rate_level, 0, 0, FakeDecoder);
        source->Attach(1, nullptr);
        // The filters must be in the graph before ConnectDirect, which joins only pins of filters
        // the graph already holds. It also puts no other filter in between, so the sinks see
        // exactly what the source sends.
        graph->AddFilter(source.Get(), L"Mpeg Source Pusher");
        graph->AddFilter(video.Get(), L"V");
        graph->AddFilter(audio.Get(), L"A");
        graph->ConnectDirect(source->video_pin(), &video->pin, nullptr);
        graph->ConnectDirect(source->audio_pin(), &audio->pin, nullptr);
        ComPtr<IMediaFilter> mf;
        graph.As(IID_IMediaFilter, &mf);
        // Without a reference clock the graph holds no sample back until its time stamp, so the
        // arrival times show the source's own pacing. This must happen while the graph is stopped.
        mf->SetSyncSource(nullptr);
    }
    // Stopping first ends the streaming while the sinks still exist; the members are released only
    // after this body. The control pointer is null if the graph could not be created.
    ~SourceGraph() {
        if (control) control->Stop();
    }
};

TEST_F(Engine, PinsAndTypes) {
    g_host[1].Reset({});
    auto src = brenvik::SourcePusher::Create(CallbacksFor(1), 0, 1, 1, FakeDecoder);
    ASSERT_TRUE(src);
    IPin* pins[2] = {};
    ComPtr<IEnumPins> e;
    src->EnumPins(e.Put());
    ULONG n = 0;
    // S_OK means both pins were delivered; fewer would give S_FALSE. Each pin comes with a
    // reference, and so does the filter in every PIN_INFO, hence the releases below.
    ASSERT_EQ(S_OK, e->Next(2, pins, &n));
    PIN_INFO info;
    pins[0]->QueryPinInfo(&info);
    EXPECT_STREQ(L"Mpeg Video Push", info.achName);
    info.pFilter->Release();
    pins[1]->QueryPinInfo(&info);
    EXPECT_STREQ(L"Mpeg Audio Push", info.achName);
    info.pFilter->Release();
    pins[0]->Release();
    pins[1]->Release();

    dshow::MediaType mt;
    ASSERT_EQ(S_OK, src->video_pin()->GetMediaType(0, &mt));
    // This points into the format block owned by mt, so all checks through it come before mt is
    // filled again.
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat);
    EXPECT_EQ(704, vih->bmiHeader.biWidth);  // resolution 1
    EXPECT_EQ(240, vih->bmiHeader.biHeight);  // NTSC
    EXPECT_EQ(32, vih->bmiHeader.biBitCount);
    EXPECT_EQ(2097152u, vih->bmiHeader.biSizeImage);
    EXPECT_EQ(2097152u, mt->lSampleSize);
    EXPECT_EQ(MEDIASUBTYPE_RGB32, mt->subtype);
    // VFW_S_NO_MORE_ITEMS is a success code, so a SUCCEEDED test could not tell the end of the
    // list from a type. An index below zero is a real error.
    EXPECT_EQ(VFW_S_NO_MORE_ITEMS, src->video_pin()->GetMediaType(1, &mt));
    EXPECT_EQ(E_INVALIDARG, src->video_pin()->GetMediaType(-1, &mt));
    ASSERT_EQ(S_OK, src->audio_pin()->GetMediaType(0, &mt));
    auto* wf = reinterpret_cast<WAVEFORMATEX*>(mt->pbFormat);
    EXPECT_EQ(8000u, wf->nSamplesPerSec);
    EXPECT_EQ(16000u, wf->nAvgBytesPerSec);
    EXPECT_EQ(1, wf->nChannels);
    EXPECT_EQ(2, wf->nBlockAlign);

    auto xf = brenvik::PictureTransform::Create(0, 0);
    dshow::MediaType rgb24 = dshow::MakeRgb32VideoType(352, 288);
    reinterpret_cast<VIDEOINFOHEADER*>(rgb24->pbFormat)->bmiHeader.biBitCount = 24;
    rgb24->subtype = MEDIASUBTYPE_RGB24;
    EXPECT_EQ(S_OK, xf->CheckInputType(rgb24.get()));
    // Only the subtype changes while the format block still says 24 bits, so this type contradicts
    // itself and must be refused.
    rgb24->subtype = MEDIASUBTYPE_RGB32;
    EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, xf->CheckInputType(rgb24.get()));
    dshow::MediaType pcm = dshow::MakePcmAudioType(8000, 16, 1);
    EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, xf->CheckInputType(pcm.get()));
    // Now the major type says video but the format block is still the audio one. That is answered
    // with E_INVALIDARG, unlike the plain refusal of an audio type just before.
    pcm->majortype = MEDIATYPE_Video;
    EXPECT_EQ(E_INVALIDARG, xf->CheckInputType(pcm.get()));
    // The transform's input is not connected yet, so there is no input type to derive an output
    // type from.
    EXPECT_EQ(E_UNEXPECTED, xf->GetOutputType(0, &mt));
}

TEST_F(Engine, AudioBlocksReachTheAudioPinAsPcm) {
    std::vector<uint8_t> pcm;
    StreamWriter w = PlayStream(40, 100, &pcm);
    g_host[1].Reset(w.bytes);
    SourceGraph g(0);
    ASSERT_TRUE(g.audio->pin.IsConnected());
    g.control->Run();
    // Joins the received samples in order and leaves out those that are all zero, so silence sent
    // between blocks does not count as stream sound. A tone block always holds nonzero samples and
    // is never dropped.
    auto delivered = [&] {
        std::vector<uint8_t> got;
        std::lock_guard<std::mutex> l(g.audio->pin.mutex);
        for (auto& s : g.audio->pin.samples) {
            bool silent = std::all_of(s.begin(), s.end(), [](uint8_t b) { return b == 0; });
            if (!silent) got.insert(got.end(), s.begin(), s.end());
        }
        return got;
    };
    EXPECT_TRUE(PumpUntil(8000, [&] { return delivered().size() >= pcm.size(); }));
    g.control->Stop();
    std::vector<uint8_t> got = delivered();
    // The wait above ends as soon as enough bytes are there. The exact size after the stop is what
    // catches blocks delivered twice.
    ASSERT_EQ(pcm.size(), got.size());
    EXPECT_TRUE(got == pcm);
    // Every audio sample is 640 bytes at most; the first one is marked.
    for (auto& s : g.audio->pin.samples) EXPECT_LE(s.size(), 640u);
}

TEST_F(Engine, PicturesArePacedBySpeed) {
    // The schedule is judged from the engine's own pacing log; the test's
    // clock only checks that no picture reached the renderer before its due
    // time, which a busy machine cannot make happen.
    testsupport::PaceLogFile log;
    g_host[1].Reset(PlayStream(200, 100).bytes);
    SourceGraph g(0);
    g.control->Run();
    auto paced = [&] { return testsupport::ReadPaceLog(log.path(), "brenvik-1"); };
    // Reads the log afresh at each call, so PumpUntil sees new entries. The comparison adds 1 for
    // each picture paced with exactly this interval.
    auto count = [&](int64_t interval_us) {
        size_t n = 0;
        for (const testsupport::PacedPicture& p : paced()) n += p.interval_us == interval_us;
        return n;
    };
    ASSERT_TRUE(PumpUntil(10000, [&] { return count(40000) >= 12; })) << "paced at 40 ms";
    // Positive speeds divide the base interval of 40 ms and negative ones multiply it: 2 gives 20
    // ms, -2 gives 80 ms. The 200 pictures leave enough for three stretches of at least 12.
    g.source->SetSpeed(2);
    ASSERT_TRUE(PumpUntil(10000, [&] { return count(20000) >= 12; })) << "paced at 20 ms at 2X";
    g.source->SetSpeed(-2);
    ASSERT_TRUE(PumpUntil(10000, [&] { return count(80000) >= 12; })) << "paced at 80 ms at half speed";
    EXPECT_EQ(80, g.source->interval_ms());
    const std::vector<testsupport::PacedPicture> pictures = paced();
    const testsupport::PaceVerdict verdict = testsupport::JudgePace(pictures);
    EXPECT_TRUE(verdict.faults.empty()) << verdict.Text();
    for (const testsupport::PacedPicture& p : pictures)
        EXPECT_TRUE(p.interval_us == 0 || p.interval_us == 40000 || p.interval_us == 20000 || p.interval_us == 80000)
            << p.interval_us;
    {
        // The renderer took each picture no sooner than its due time.
        std::lock_guard<std::mutex> l(g.video->pin.mutex);
        const std::vector<DWORD>& got = g.video->pin.ticks;
        // The log was read before the sink's list, so the lengths may differ, and the loop ends
        // with the shorter one. Ticks are milliseconds and due times microseconds, hence the
        // factor 1000.
        for (size_t k = 0; k < got.size() && k < pictures.size(); ++k)
            EXPECT_GE(int64_t(got[k]) * 1000, pictures[k].due_us) << "picture " << k << " before its time";
    }
    g.source->SetSpeed(0);
    EXPECT_EQ(0, g.source->interval_ms());
    // Speed 1 does not bring the 40 ms back: once speed 0 has switched pacing off, the interval
    // stays 0.
    g.source->SetSpeed(1);
    EXPECT_EQ(0, g.source->interval_ms());
}

struct PlayerFixture : Engine {
    HostWindow* host = nullptr;
    std::unique_ptr<Player> player;
    void Open(std::vector<uint8_t> bytes, int rate_level = 0) {
        host = &SharedHost(W, H);
        g_host[1].Reset(std::move(bytes));
        PlayerSettings s;
        s.rate_level = rate_level;
        player = Player::Open(1, CallbacksFor(1), host->hwnd(), host->hwnd(), s, FakeDecoder);
        ASSERT_TRUE(player);
        RECT r = {0, 0, W, H};
        ASSERT_EQ(1, player->ResizeWindow(&r));
    }
    // The player goes first, because the base class shuts COM down. Resetting is harmless when a
    // test has already closed the player itself.
    void TearDown() override {
        player.reset();
        host = nullptr;
        Engine::TearDown();
    }
    // Hands the player an open file and reads back what it wrote. The result is empty if nothing
    // was written. GetTempFileNameW already creates the file, so CREATE_ALWAYS opens and empties
    // it.
    std::vector<uint8_t> SnapshotBytes(int* result) {
        wchar_t dir[MAX_PATH], path[MAX_PATH];
        GetTempPathW(MAX_PATH, dir);
        GetTempFileNameW(dir, L"bvk", 0, path);
        HANDLE f = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        *result = player->Command(BRENVIK_CMD_SNAPSHOT, INT_PTR(f));
        DWORD size = GetFileSize(f, nullptr);
        std::vector<uint8_t> bytes(size);
        // The player's writing has moved the file position, so without going back to the start the
        // read would return nothing.
        SetFilePointer(f, 0, nullptr, FILE_BEGIN);
        DWORD got = 0;
        if (size) ReadFile(f, bytes.data(), size, &got, nullptr);
        CloseHandle(f);
        DeleteFileW(path);
        return bytes;
    }
};

TEST_F(PlayerFixture, ShowsPicturesInTheOwnersWindowAndReportsTheEnd) {
    Open(PlayStream(30, 200).bytes);
    EXPECT_EQ(0u, uint32_t(player->Command(BRENVIK_CMD_TIME, 0)));
    // The argument is the stream length in bytes, and the end is reported once playing gets there.
    ASSERT_EQ(0, player->Command(BRENVIK_CMD_RUN, INT_PTR(g_host[1].bytes.size())));
    ASSERT_TRUE(PumpUntil(5000, [&] { return !host->ends.empty(); }));
    EXPECT_EQ(1u, host->ends[0].wparam);
    EXPECT_EQ(1, host->ends[0].lparam);
    std::vector<uint32_t> px = CaptureWindow(host->hwnd(), W, H);
    uint32_t centre = px[size_t(H / 2) * W + W / 2];
    EXPECT_LE(ColourDistance(GreyFor(200), centre), 2) << std::hex << centre;
    EXPECT_LE(ColourDistance(GreyFor(200), px[size_t(H - 3) * W + 3]), 2);
    // 30 pictures reach into the second second: frames 25 to 29 carry 800000000 + 1.
    EXPECT_EQ(800000001u, uint32_t(player->Command(BRENVIK_CMD_TIME, 0)));
    EXPECT_EQ(0, player->Command(0x10000 + BRENVIK_CMD_STOP, 0));
}

// Gives the class of the filter at the other end, or GUID_NULL if the pin is not connected. Both
// the peer pin and the filter in PIN_INFO arrive with a reference that is released here.
CLSID PeerFilterClass(IPin* pin) {
    CLSID c = GUID_NULL;
    IPin* peer = nullptr;
    if (FAILED(pin->ConnectedTo(&peer))) return c;
    PIN_INFO info;
    peer->QueryPinInfo(&info);
    info.pFilter->GetClassID(&c);
    info.pFilter->Release();
    peer->Release();
    return c;
}

TEST_F(PlayerFixture, GraphGoesThroughTheTransformToThePlatformRenderers) {
    Open(PlayStream(50, 100).bytes);
    brenvik::SourcePusher* src = player->source();
    CLSID xf;
    player->transform()->GetClassID(&xf);
    EXPECT_EQ(xf, PeerFilterClass(src->video_pin()));
    EXPECT_EQ(CLSID_VideoRenderer, PeerFilterClass(player->transform()->output()));
    EXPECT_EQ(CLSID_DSoundRender, PeerFilterClass(src->audio_pin()));
    FILTER_INFO info;
    src->QueryFilterInfo(&info);
    EXPECT_STREQ(L"Mpeg Source Pusher", info.achName);
    info.pGraph->Release();
    player->transform()->QueryFilterInfo(&info);
    EXPECT_STREQ(L"Mpeg Picture Transform", info.achName);
    info.pGraph->Release();
    // The sound renderer takes the decoded audio: the ring runs empty.
    player->Command(BRENVIK_CMD_RUN, INT_PTR(g_host[1].bytes.size()));
    ASSERT_TRUE(PumpUntil(10000, [&] { return !host->ends.empty(); }));
    EXPECT_TRUE(PumpUntil(5000, [&] { return src->ring().count() == 0; })) << src->ring().count();
}

TEST_F(PlayerFixture, UnpacedEndIsReportedAtMostOnceABaseInterval) {
    Open(PlayStream(5, 100).bytes);
    player->Command(BRENVIK_CMD_SPEED, 0);
    player->Command(BRENVIK_CMD_RUN, INT_PTR(g_host[1].bytes.size()));
    // The bound is for a hang only; the pace is read from the times the
    // player posted its reports, which a late pump leaves alone.
    ASSERT_TRUE(PumpUntil(20000, [&] { return host->ends.size() >= 12; })) << "the end is reported again while running";
    const std::vector<PlayEnd> ends = host->ends;
    const DWORD span = ends.back().posted - ends.front().posted;
    // The bound follows the measured span, with 2 reports to spare. 12 reports over 440 ms give 11
    // <= 440 / 40 + 2 = 13; the same 12 within 10 ms give 11 <= 2 and fail.
    EXPECT_LE(ends.size() - 1, span / 40 + 2) << "reports come in a busy loop: " << ends.size() << " in " << span << " ms";
    player->Command(BRENVIK_CMD_STOP, 0);
    // Ends posted before the stop may still wait in the queue: taken first.
    Pump(0);
    size_t stopped = host->ends.size();
    Pump(300);
    EXPECT_EQ(stopped, host->ends.size());
}

TEST_F(PlayerFixture, CloseDuringPlayEndsEveryCallback) {
    // At rate level 15 a picture follows the one before after 22 minutes, far
    // beyond the hang bound: a close that waited for the pacing fails it.
    for (int rate_level : {0, 15}) {
        Open(PlayStream(2000, 100).bytes, rate_level);
        player->Command(BRENVIK_CMD_RUN, INT_PTR(g_host[1].bytes.size()));
        // The reader asks the host again only once 2 KB are used up: about
        // seven pictures of this stream.
        const int reads = rate_level == 0 ? 3 : 1;
        ASSERT_TRUE(PumpUntil(10000, [&] { return g_host[1].reads >= reads; }));
        EXPECT_TRUE(testsupport::EndsWithinHangBound([&] { player.reset(); })) << "closing waited for the pacing";
        // Set only after the player is gone, so calls made during closing are not counted. Any
        // call counted from here on comes from something that outlived the player.
        g_host[1].closed = true;
        EXPECT_TRUE(testsupport::HoldsFor(300, [&] { return g_host[1].calls_after_close == 0; }))
            << "rate level " << rate_level;
    }
}

TEST_F(PlayerFixture, OnScreenTextsAndSnapshot) {
    Open(PlayStream(400, 120).bytes);
    player->Command(BRENVIK_CMD_RUN, INT_PTR(g_host[1].bytes.size()));
    ASSERT_TRUE(PumpUntil(3000, [&] { return g_host[1].reads >= 3; }));
    Pump(200);
    const uint32_t grey = GreyFor(120);

    int result = -1;
    std::vector<uint8_t> plain = SnapshotBytes(&result);
    ASSERT_EQ(0, result);
    // A bitmap file header of 14 bytes and an info header of 40 make 54, followed by four bytes a
    // pixel without row padding: 405558 bytes in all.
    ASSERT_EQ(54u + 352u * 288u * 4u, plain.size());
    EXPECT_EQ('B', plain[0]);
    EXPECT_EQ('M', plain[1]);
    EXPECT_EQ(plain.size(), media::GetU32LE(&plain[2]));
    EXPECT_EQ(54u, media::GetU32LE(&plain[10]));
    EXPECT_EQ(40u, media::GetU32LE(&plain[14]));
    EXPECT_EQ(352u, media::GetU32LE(&plain[18]));
    EXPECT_EQ(288u, media::GetU32LE(&plain[22]));
    EXPECT_EQ(32, media::GetU16LE(&plain[28]));
    auto pixel = [](const std::vector<uint8_t>& bmp, int x, int y_from_top) {
        // The height in the header is positive, so rows are stored bottom first. The top row, y 0,
        // is stored row 287 and starts at 54 + 287 * 352 * 4 = 404150. Bytes lie blue, green, red.
        size_t at = 54 + (size_t(H - 1 - y_from_top) * W + size_t(x)) * 4;
        return uint32_t(bmp[at]) | uint32_t(bmp[at + 1]) << 8 | uint32_t(bmp[at + 2]) << 16;
    };
    // Counts pure white pixels, with x1 and y1 themselves left out. The grey of luma 120 is
    // 0x787878, so the bare picture counts 0 and anything found is text.
    auto lit = [&](const std::vector<uint8_t>& bmp, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += pixel(bmp, x, y) == 0xffffff;
        return n;
    };
    EXPECT_EQ(grey, pixel(plain, 10, 10));
    EXPECT_EQ(0, lit(plain, 0, 0, W, H));

    const char a[] = "Text A";
    const char b[] = "Text B";
    const char caption[] = "Caption";
    player->Command(BRENVIK_CMD_TEXT_A, INT_PTR(a));
    player->Command(BRENVIK_CMD_TEXT_B, INT_PTR(b));
    player->Command(BRENVIK_CMD_CAPTION_TEXT, INT_PTR(caption));
    player->Command(BRENVIK_CMD_CAPTION, 1);
    player->Command(BRENVIK_CMD_DISPLAY, 15);
    Pump(200);
    std::vector<uint8_t> shown = SnapshotBytes(&result);
    ASSERT_EQ(0, result);
    ASSERT_EQ(plain.size(), shown.size());
    // Time and bit rate on the first line, texts A and B on the second, the
    // caption at the bottom right; the rest of the picture untouched.
    EXPECT_GT(lit(shown, 2, 2, 200, 20), 20);
    EXPECT_GT(lit(shown, 2, 22, 120, 40), 10);
    EXPECT_GT(lit(shown, W - 80, H - 20, W, H), 10);
    EXPECT_EQ(0, lit(shown, 0, 60, W, H - 30));
    EXPECT_EQ(grey, pixel(shown, W / 2, H / 2));

    // Mask 0: untouched again, whatever the caption flag says.
    player->Command(BRENVIK_CMD_DISPLAY, 0);
    Pump(200);
    std::vector<uint8_t> off = SnapshotBytes(&result);
    EXPECT_EQ(0, lit(off, 0, 0, W, H));
}

TEST_F(PlayerFixture, SnapshotOfAPausedPlayerIsItsLastPicture) {
    Open(PlayStream(400, 120).bytes);
    int result = 0;
    // Never run, no picture has passed: nothing to write.
    std::vector<uint8_t> bytes = SnapshotBytes(&result);
    EXPECT_EQ(BRENVIK_SNAPSHOT_TIMEOUT, result);
    EXPECT_TRUE(bytes.empty());

    player->Command(BRENVIK_CMD_RUN, INT_PTR(g_host[1].bytes.size()));
    ASSERT_TRUE(PumpUntil(3000, [&] { return g_host[1].reads >= 3; }));
    player->Command(BRENVIK_CMD_PAUSE, 0);
    Pump(300);
    bytes = SnapshotBytes(&result);
    EXPECT_EQ(0, result);
    ASSERT_EQ(54u + 352u * 288u * 4u, bytes.size());
    // Row 144 and column 176 give 54 + (144 * 352 + 176) * 4 = 203510. The row is counted from the
    // bottom here, which makes no difference in a picture of one grey.
    const size_t centre = 54 + (size_t(H / 2) * W + W / 2) * 4;
    const uint32_t px = uint32_t(bytes[centre]) | uint32_t(bytes[centre + 1]) << 8 | uint32_t(bytes[centre + 2]) << 16;
    EXPECT_EQ(GreyFor(120), px);
    // Running again, the next snapshot works.
    player->Command(BRENVIK_CMD_RUN, INT_PTR(g_host[1].bytes.size()));
    bytes = SnapshotBytes(&result);
    EXPECT_EQ(0, result);
    EXPECT_EQ(54u + 352u * 288u * 4u, bytes.size());
}

TEST_F(PlayerFixture, SnapshotOfAStoppedPlayerIsItsLastPicture) {
    Open(PlayStream(400, 90).bytes);
    int result = 0;
    player->Command(BRENVIK_CMD_RUN, INT_PTR(g_host[1].bytes.size()));
    ASSERT_TRUE(PumpUntil(3000, [&] { return g_host[1].reads >= 3; }));
    player->Command(BRENVIK_CMD_PAUSE, 0);
    std::vector<uint8_t> paused = SnapshotBytes(&result);
    ASSERT_EQ(0, result);
    ASSERT_EQ(54u + 352u * 288u * 4u, paused.size());
    // Stopped, the graph's buffers are gone; the picture is not. Twice, as
    // an operator may save it twice.
    player->Command(BRENVIK_CMD_STOP, 0);
    for (int i = 0; i < 2; ++i) {
        // Compared byte for byte with the snapshot taken while paused, so both header and pixels
        // must survive the stop, and the first save must not use the picture up.
        std::vector<uint8_t> stopped = SnapshotBytes(&result);
        EXPECT_EQ(0, result);
        EXPECT_TRUE(stopped == paused) << "snapshot " << i;
    }
    const size_t centre = 54 + (size_t(H / 2) * W + W / 2) * 4;
    const uint32_t px =
        uint32_t(paused[centre]) | uint32_t(paused[centre + 1]) << 8 | uint32_t(paused[centre + 2]) << 16;
    EXPECT_EQ(GreyFor(90), px);
}

TEST_F(PlayerFixture, JumpAndSeekToTime) {
    StreamWriter w = PlayStream(250, 90);  // ten seconds
    Open(w.bytes);
    player->Command(BRENVIK_CMD_RUN, INT_PTR(w.bytes.size()));
    ASSERT_TRUE(PumpUntil(3000, [&] { return g_host[1].reads >= 3; }));
    player->Command(BRENVIK_CMD_PAUSE, 0);
    // Into the middle of the 100th frame: continues at the next key frame.
    EXPECT_EQ(1, player->Command(BRENVIK_CMD_JUMP, INT_PTR(w.positions[200] + 3)));
    // A position beyond the length given to the run command is refused.
    EXPECT_EQ(0, player->Command(BRENVIK_CMD_JUMP, INT_PTR(w.bytes.size() + 1000)));
    // The stream covers 800000000 to 800000009, so this second exists, while the one asked for
    // next lies before the first frame.
    EXPECT_EQ(1, player->SeekToTime(800000005));
    EXPECT_EQ(0, player->SeekToTime(700000000));
    player->Command(BRENVIK_CMD_RUN, 0);  // the length is cleared
    // The same second was found above; with a length of 0 the seek has no stream end to work from
    // and fails.
    EXPECT_EQ(0, player->SeekToTime(800000005));
}

TEST_F(PlayerFixture, SeekOnADamagedIndexFailsQuickly) {
    StreamWriter w = PlayStream(250, 90);
    // Every index frame points at itself.
    for (size_t k = 0; k < w.headers.size(); ++k) {
        if (w.headers[k].type != media::kFrameIndex) continue;
        // The first 16 bytes are the frame header and stay intact, so the frame is still
        // recognised as an index. Only the start of its payload is zeroed.
        std::memset(w.bytes.data() + w.positions[k] + 16, 0, 28);
    }
    size_t last_index = 0;
    // Each match overwrites the one before, so the position of the last index frame remains. The
    // length given to the run command below is counted from it.
    for (size_t k = 0; k < w.headers.size(); ++k)
        if (w.headers[k].type == media::kFrameIndex) last_index = w.positions[k];
    Open(w.bytes);
    player->Command(BRENVIK_CMD_STOP, 0);
    player->Command(BRENVIK_CMD_RUN, INT_PTR(last_index + 512));
    player->Command(BRENVIK_CMD_PAUSE, 0);
    // A start value of -1 keeps a seek that never returned apart from one that answered 0.
    int found = -1;
    EXPECT_TRUE(testsupport::EndsWithinHangBound([&] { found = player->SeekToTime(800000003); }))
        << "the seek walked the damaged index without end";
    EXPECT_EQ(0, found);
}

TEST_F(PlayerFixture, ClipRecording) {
    StreamWriter w = PlayStream(100, 90);
    Open(w.bytes);
    wchar_t dir[MAX_PATH], path[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    GetTempFileNameW(dir, L"clp", 0, path);
    HANDLE f = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, f);
    // Zeroing the whole structure leaves no stray bytes behind the two short names.
    RECORD_PARAM rp = {};
    std::strcpy(rp.host, "recorder-7");
    std::strcpy(rp.name, "Gate");
    rp.file = f;
    // Recording from the start: the clip is the header and the whole stream.
    EXPECT_EQ(0, player->Command(BRENVIK_CMD_RECORD, INT_PTR(&rp)));
    // Recording is already on, so the first byte is caught. Without pacing the 100 pictures need
    // not take their four seconds.
    player->Command(BRENVIK_CMD_SPEED, 0);
    player->Command(BRENVIK_CMD_RUN, INT_PTR(w.bytes.size()));
    ASSERT_TRUE(PumpUntil(8000, [&] { return !host->ends.empty(); }));
    EXPECT_EQ(0, player->Command(BRENVIK_CMD_RECORD_STOP, 0));
    DWORD size = GetFileSize(f, nullptr);
    std::vector<uint8_t> clip(size);
    SetFilePointer(f, 0, nullptr, FILE_BEGIN);
    DWORD got = 0;
    ReadFile(f, clip.data(), size, &got, nullptr);
    CloseHandle(f);
    DeleteFileW(path);
    // The clip header is a frame of its own: 16 bytes of frame header and 128 of payload make 144.
    // The host name starts the payload at 16 and the other name follows 64 bytes later, at 80.
    ASSERT_EQ(144 + w.bytes.size(), clip.size());
    media::FRAME_HEADER h;
    ASSERT_TRUE(media::DecodeFrameHeader(clip.data(), clip.size(), &h));
    EXPECT_EQ(6, h.type);
    EXPECT_EQ(128, h.length);
    EXPECT_STREQ("recorder-7", reinterpret_cast<const char*>(clip.data() + 16));
    EXPECT_STREQ("Gate", reinterpret_cast<const char*>(clip.data() + 80));
    EXPECT_EQ(0, std::memcmp(clip.data() + 144, w.bytes.data(), w.bytes.size()));
}

}  // namespace
