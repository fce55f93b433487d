/*
 * Builds one player's DirectShow graph, from the source through the picture transform to the
 * renderers, and turns the host's numbered commands into calls on the graph, the source and the
 * transform. Open makes the player and Build connects it; a failure on the way drops the player,
 * so the destructor has to cope with a half-built one. The source's abort mark goes along with the
 * graph's state: running clears it, stopping sets it and pausing leaves it alone. running_ records
 * whether pictures are expected, which decides whether a snapshot waits for one.
 */
#include "media/brenvik/player.h"

#include "media/brenvik/audiopin.h"
#include "media/brenvik/picturetransform.h"
#include "media/brenvik/sourcepusher.h"
#include "media/brenvik/videopin.h"
#include "media/dshow/videowindow.h"

namespace brenvik {

namespace {

const wchar_t kSourceName[] = L"Mpeg Source Pusher";
const wchar_t kTransformName[] = L"Mpeg Picture Transform";

// The longest a snapshot waits for a picture: a second beyond two pictures.
DWORD SnapshotWait(int interval_ms, int base_ms) {
    // The larger interval counts, so fast or unpaced play still gets a sensible wait: intervals of
    // 0 and 40 give 1000 + 2 * 40 = 1080 ms. The sum is made in 64 bits, so a huge interval
    // reaches the 60000 cap instead of overflowing.
    int i = interval_ms > base_ms ? interval_ms : base_ms;
    long long w = 1000LL + 2LL * i;
    return w > 60000 ? 60000 : DWORD(w);
}

}  // namespace

Player::Player(int index) : index_(index) {}

std::unique_ptr<Player> Player::Open(int index, const DATA_CALLBACK& source, HWND owner, HWND notify,
                                     const PlayerSettings& settings, media::DecoderEntryFn decoder) {
    std::unique_ptr<Player> p(new (std::nothrow) Player(index));
    if (!p) return nullptr;
    if (!p->Build(source, owner, notify, settings, decoder)) return nullptr;
    return p;
}

bool Player::Build(const DATA_CALLBACK& callbacks, HWND owner, HWND notify, const PlayerSettings& s,
                   media::DecoderEntryFn decoder) {
    source_ = SourcePusher::Create(callbacks, s.rate_level, s.standard, s.resolution, decoder);
    if (!source_) return false;
    transform_ = PictureTransform::Create(s.standard, s.resolution);
    if (!transform_) return false;
    if (!graph_.Create()) return false;
    IGraphBuilder* graph = graph_.graph();
    if (FAILED(graph->AddFilter(source_.Get(), kSourceName))) return false;
    if (FAILED(graph->AddFilter(transform_.Get(), kTransformName))) return false;
    // Needs both filters, and comes before the graph can run, so that display texts find the
    // transform and messages carry the right index.
    source_->Attach(index_, transform_.Get());

    // Pictures go through the transform to the GDI video renderer, whose
    // window can be owned by the host and read back.
    if (FAILED(graph->ConnectDirect(source_->video_pin(), transform_->input(), nullptr))) return false;
    if (FAILED(dshow::RenderPictures(graph, transform_->output()))) return false;
    // Without a sound device the player plays silently.
    graph->Render(source_->audio_pin());

    // Pacing is the source's: samples are shown when they arrive.
    if (!graph_.TakeInterfaces(owner)) return false;
    // CanStep is asked about single steps. can_step_ is set only while step_ holds the interface,
    // so FrameStep needs no null check of its own.
    if (SUCCEEDED(graph->QueryInterface(IID_IVideoFrameStep, step_.PutVoid())) && step_->CanStep(0, nullptr) == S_OK)
        can_step_ = true;
    else
        step_.Reset();
    // Without a window the source posts no messages.
    if (notify) source_->SetNotifyWindow(notify);
    return true;
}

Player::~Player() {
    // Marked before Stop, so that the source stops asking the host for data while the graph comes
    // to rest. Each pointer is tested because Build may have failed before setting it.
    if (source_) source_->SetAborted(true);
    // Stopping ends the streaming threads: no host callback runs after this.
    if (IMediaControl* control = graph_.control()) control->Stop();
    // Interfaces obtained from the graph go before the graph, and the player's own filter
    // references last. The source holds its own reference to the transform, so resetting
    // transform_ first leaves it no dangling pointer.
    step_.Reset();
    graph_.Release();
    transform_.Reset();
    source_.Reset();
}

int Player::Command(int code, INT_PTR argument) {
    // Only the low 16 bits select the command. The meaning of the result depends on it: 0 is a
    // refused jump, but a snapshot written whole.
    switch (code & 0xffff) {
        case BRENVIK_CMD_RUN:
            // The host passes the length as an unsigned pointer-sized number.
            source_->Resume(uint64_t(uintptr_t(argument)));
            graph_.control()->Run();
            running_ = true;
            return 0;
        case BRENVIK_CMD_STOP:
            // From here until the next run command, jumps and seeks are only noted by the source.
            source_->SetAborted(true);
            graph_.control()->Stop();
            running_ = false;
            return 0;
        case BRENVIK_CMD_PAUSE:
            // The abort mark stays as it is, so a jump during a pause after running is carried out
            // at once.
            graph_.control()->Pause();
            running_ = false;
            return 0;
        case BRENVIK_CMD_JUMP:
            // While the stream is aborted, 1 means only that the jump was noted; Resume does not
            // report how it went.
            return source_->Jump(uint64_t(uintptr_t(argument))) ? 1 : 0;
        case BRENVIK_CMD_SPEED:
            source_->SetSpeed(int(argument));
            return 0;
        case BRENVIK_CMD_VOLUME:
            if (IBasicAudio* audio = graph_.audio()) audio->put_Volume(long(argument));
            return 0;
        case BRENVIK_CMD_BALANCE:
            if (IBasicAudio* audio = graph_.audio()) audio->put_Balance(long(argument));
            return 0;
        case BRENVIK_CMD_DISPLAY:
            transform_->SetMask(int(argument));
            return 0;
        case BRENVIK_CMD_STEP:
            return FrameStep();
        case BRENVIK_CMD_CAPTION:
            transform_->SetCaptionFlag(argument != 0);
            return 0;
        case BRENVIK_CMD_RECORD: {
            const auto* param = reinterpret_cast<const RECORD_PARAM*>(argument);
            if (param) source_->StartRecording(*param);
            return 0;
        }
        case BRENVIK_CMD_RECORD_STOP:
            source_->StopRecording();
            return 0;
        case BRENVIK_CMD_SNAPSHOT:
            return Snapshot(reinterpret_cast<HANDLE>(argument));
        case BRENVIK_CMD_TEXT_A:
            // The transform copies the text during the call, so the host's buffer need not outlive
            // it; null clears the text.
            transform_->SetText(4, reinterpret_cast<const char*>(argument));
            return 0;
        case BRENVIK_CMD_TEXT_B:
            transform_->SetText(8, reinterpret_cast<const char*>(argument));
            return 0;
        case BRENVIK_CMD_CAPTION_TEXT:
            transform_->SetCaptionText(reinterpret_cast<const char*>(argument));
            return 0;
        case BRENVIK_CMD_TIME:
            return int(source_->CurrentTime());
        default:
            return 0;
    }
}

int Player::FrameStep() {
    if (!can_step_) {
        MessageBoxA(nullptr, "Operating system does not setup DirectX8, so that Playback Step Command fail!",
                    "infomation", MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    // Ends a step still pending before asking for one new frame.
    step_->CancelStep();
    step_->Step(1, nullptr);
    return 0;
}

int Player::Snapshot(HANDLE file) {
    if (!file || file == INVALID_HANDLE_VALUE) return 0;
    // Worked out anew for each snapshot, because a speed command changes the source's interval.
    DWORD wait = SnapshotWait(source_->interval_ms(), source_->base_interval_ms());
    // A paused or stopped player shows its last picture: no other one comes.
    return transform_->Snapshot(file, running_, wait);
}

int Player::ResizeWindow(const RECT* rect) { return dshow::PlaceVideoWindow(graph_.window(), rect); }

int Player::FullScreen(int on) { return dshow::SetVideoFullScreen(graph_.window(), on); }

int Player::HideWindow(int hide) { return dshow::HideVideoWindow(graph_.window(), hide); }

// As with a jump, 1 may mean that the time was only noted for the next run.
int Player::SeekToTime(uint32_t seconds) { return source_->SeekToTime(seconds) ? 1 : 0; }

}  // namespace brenvik
