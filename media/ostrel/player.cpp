/*
 * Builds a player around one of three data sources and carries out the host's commands on it. Each
 * Open function makes the source its mode needs and passes it to Build, which wraps it in an
 * AudioSource filter and connects that to a renderer. From then on the graph's streaming thread
 * pulls the data, while Command and SeekToTime act on the graph or on the filter's stream. A
 * failed open drops the half-built Player, so the destructor has to cope with members that were
 * never set.
 */
#include "media/ostrel/player.h"

#include <new>

#include "media/common/fileclip.h"
#include "media/dshow/videowindow.h"
#include "media/kit/hostcall.h"
#include "media/ostrel/audiosource.h"
#include "media/ostrel/commands.h"
#include "media/ostrel/request.h"

namespace ostrel {

namespace {

const wchar_t kSourceName[] = L"Mpeg Source Pusher";

// The player's ring as its source's data: the ring outlives the receiver.
class RingView : public media::StreamAccess {
public:
    explicit RingView(ReceiveRing& ring) : ring_(ring) {}
    size_t Read(uint8_t* dst, size_t n) override { return ring_.Read(dst, n); }
    void Seek(uint64_t) override {}

private:
    ReceiveRing& ring_;
};

class HostSource : public media::StreamAccess {
public:
    explicit HostSource(const HostCallbacks& c) : c_(c) {}
    size_t Read(uint8_t* dst, size_t n) override {
        if (!c_.read || n == 0) return 0;
        // The host's length is an int, so a larger request is cut to the greatest int instead of
        // turning negative.
        const int ask = n > 0x7fffffff ? 0x7fffffff : int(n);
        const int got = kit::CallHost(c_.read, reinterpret_cast<char*>(dst), ask);
        if (got <= 0) return 0;
        // A host that reports more than it was asked for is taken at the asked count: 300 reported
        // for 128 asked gives 128.
        return got < ask ? size_t(got) : size_t(ask);
    }
    void Seek(uint64_t position) override {
        if (c_.seek)
            kit::CallHost(c_.seek, static_cast<unsigned long>(position & 0xffffffffu),
                          static_cast<unsigned long>(position >> 32));
    }

private:
    HostCallbacks c_;
};

}  // namespace

Player::Player(int index, int data_mode) : index_(index), data_mode_(data_mode) {}

std::unique_ptr<Player> Player::OpenReceiver(int index, SocketHandle s, HWND owner, HWND notify, uint32_t step_ms,
                                             uint32_t checks) {
    std::unique_ptr<Player> p(new (std::nothrow) Player(index, 1));
    if (!p) return nullptr;
    p->ring_ = std::make_unique<ReceiveRing>();
    // The receiver keeps a reference to the ring, so the ring must exist first. From Start on its
    // thread fills the ring, and returning null below stops it through the destructor.
    p->receiver_ = std::make_unique<Receiver>(*p->ring_, s);
    p->receiver_->Start();
    if (!WaitForStreamStart(*p->ring_, step_ms, checks)) return nullptr;
    if (!p->Build(std::make_unique<RingView>(*p->ring_), owner, notify)) return nullptr;
    return p;
}

std::unique_ptr<Player> Player::OpenRequest(int index, SocketHandle s, HWND owner, HWND notify) {
    std::unique_ptr<Player> p(new (std::nothrow) Player(index, kRequestMode));
    if (!p || !p->Build(std::make_unique<RequestSource>(s), owner, notify)) return nullptr;
    return p;
}

std::unique_ptr<Player> Player::OpenHost(int index, const HostCallbacks& callbacks, HWND owner, HWND notify) {
    std::unique_ptr<Player> p(new (std::nothrow) Player(index, kRequestMode));
    if (!p || !p->Build(std::make_unique<HostSource>(callbacks), owner, notify)) return nullptr;
    return p;
}

bool Player::Build(std::unique_ptr<media::StreamAccess> data, HWND owner, HWND notify) {
    // The data source now belongs to the filter, while source_ keeps the filter alive for the
    // commands that reach its stream.
    source_ = AudioSource::Create(std::move(data), index_, notify);
    if (!source_) return false;
    if (!graph_.Create()) return false;
    IGraphBuilder* graph = graph_.graph();
    if (FAILED(graph->AddFilter(source_.Get(), kSourceName))) return false;
    com::ComPtr<IBaseFilter> renderer;
    // Not having this renderer is no failure: Render tries the filters already in the graph first
    // and can then look for a registered one.
    if (SUCCEEDED(CoCreateInstance(CLSID_DSoundRender, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   renderer.PutVoid())))
        graph->AddFilter(renderer.Get(), L"Audio Renderer");
    if (FAILED(graph->Render(source_->pin()))) return false;
    // The renderer's consumption paces the sound: the graph runs without a
    // reference clock. An audio graph has no video window, so the window
    // helpers answer 0; its settings would apply if one showed up.
    return graph_.TakeInterfaces(owner);
}

Player::~Player() {
    if (source_) source_->SetQuiet(true);
    // The ring stops first, so a read waiting for data ends at once.
    if (receiver_) receiver_->Stop();
    // The graph lets go of the filter before source_ does, and the filter's data refers to the
    // ring in receiver mode. ring_ is declared first among the members, so it is destroyed last,
    // after its users.
    graph_.Release();
    source_.Reset();
    receiver_.reset();
}

// A jump answers 1 or 0 and the time query answers the time; the other codes answer 0, unknown
// ones included. Results of the graph calls are not passed on, so 0 after a run does not tell
// whether the graph started.
int Player::Command(int code, INT_PTR argument) {
    switch (CommandAction(code, data_mode_)) {
        case Action::kRun:
            graph_.control()->Run();
            return 0;
        case Action::kStop:
            // The streaming thread may be waiting for the peer: it is woken
            // rather than waited for, and its empty read tells no one.
            source_->SetQuiet(true);
            if (ring_) ring_->SetNoWait(true);
            graph_.control()->Stop();
            // Both switches are set back once the graph has stopped, so after a later run reads
            // wait for data and notices are posted again. ring_ is null in data mode 2.
            if (ring_) ring_->SetNoWait(false);
            source_->SetQuiet(false);
            return 0;
        case Action::kPause:
            graph_.control()->Pause();
            return 0;
        case Action::kJump:
            return source_->stream().Jump(uint32_t(argument)) ? 1 : 0;
        case Action::kVolume:
            // DirectShow's volume runs from -10000, silence, to 0, full. Without an audio
            // interface the command still answers 0.
            if (IBasicAudio* audio = graph_.audio()) audio->put_Volume(long(argument));
            return 0;
        case Action::kBalance:
            if (IBasicAudio* audio = graph_.audio()) audio->put_Balance(long(argument));
            return 0;
        case Action::kRecord: {
            HANDLE file = reinterpret_cast<HANDLE>(argument);
            // A null or invalid handle leaves a running recording as it is; a usable one replaces
            // it.
            if (file && file != INVALID_HANDLE_VALUE) source_->stream().StartRecording(std::make_unique<media::FileClip>(file));
            return 0;
        }
        case Action::kRecordStop:
            source_->stream().StopRecording();
            return 0;
        case Action::kTime:
            return int(source_->stream().CurrentTime());
        case Action::kNone:
            return 0;
    }
    return 0;
}

int Player::ResizeWindow(const RECT* rect) { return dshow::PlaceVideoWindow(graph_.window(), rect); }

int Player::FullScreen(int on) { return dshow::SetVideoFullScreen(graph_.window(), on); }

int Player::HideWindow(int hide) { return dshow::HideVideoWindow(graph_.window(), hide); }

int Player::SeekToTime(uint32_t seconds) {
    // A ring ignores Seek, so a walk on it would consume the live sound instead of searching from
    // the start.
    if (data_mode_ != kRequestMode) return 0;
    return source_->stream().SeekToTime(seconds) ? 1 : 0;
}

}  // namespace ostrel
