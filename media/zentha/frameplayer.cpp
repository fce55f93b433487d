/*
 * Builds and runs one player: the stream must be flowing before Open builds the graph from source
 * to tiling transform to renderer, with sound on a second branch. The source reads the ring that
 * stream_ owns, so stopping wakes the ring's reader before the graph is stopped, and the filters
 * are released while the ring still exists. A failed step in Open drops the half-built player, and
 * its destructor does the same teardown.
 */
#include "media/zentha/frameplayer.h"

#include <new>

#include "media/dshow/videowindow.h"
#include "media/zentha/framesource.h"
#include "media/zentha/framevideopin.h"
#include "media/zentha/picturespliter.h"
#include "media/zentha/xviddecoder.h"

namespace zentha {

namespace {

const wchar_t kSourceName[] = L"Mpeg Source Pusher";
const wchar_t kSpliterName[] = L"Mpeg Picture Spliter";

}  // namespace

// Values other than 1 fall to the default, so resolution 2 also gives 352 and standard 0 gives 288
// lines.
int TileWidth(int resolution) { return resolution == 1 ? 704 : 352; }
int TileHeight(int standard) { return standard == 1 ? 240 : 288; }

std::unique_ptr<FramePlayer> FramePlayer::Open(SOCKET s, const FrameSettings& settings, HWND owner, HWND notify,
                                               const media::XvidLibrary* xvid) {
    std::unique_ptr<FramePlayer> p(new (std::nothrow) FramePlayer());
    if (!p) return nullptr;
    if (p->stream_.Open(s, settings.transport, settings.open_wait_ms) != 0) return nullptr;
    if (!xvid || !p->Build(settings, owner, notify, *xvid)) return nullptr;
    return p;
}

bool FramePlayer::Build(const FrameSettings& s, HWND owner, HWND notify, const media::XvidLibrary& xvid) {
    const int w = TileWidth(s.resolution), h = TileHeight(s.standard);
    // A library that cannot start or make a decoder fails the open here,
    // not at the first picture.
    if (!XvidGlobalInit(xvid) || !XvidChannelDecoder::Create(xvid, w, h)) return false;
    source_ = FrameSource::Create(stream_.ring(), s.mask, w, h, xvid);
    if (!source_) return false;
    // The transform gets the source itself because it asks it which channel the current picture
    // belongs to.
    spliter_ = PictureSpliter::Create(s.mask, w, h, source_.Get());
    if (!spliter_) return false;
    if (!graph_.Create()) return false;
    IGraphBuilder* graph = graph_.graph();
    if (FAILED(graph->AddFilter(source_.Get(), kSourceName))) return false;
    if (FAILED(graph->AddFilter(spliter_.Get(), kSpliterName))) return false;
    // Connects the two pins with no other filter between them, so each sample reaches the
    // transform straight from the source.
    if (FAILED(graph->ConnectDirect(source_->video_pin(), spliter_->input(), nullptr))) return false;
    if (FAILED(dshow::RenderPictures(graph, spliter_->output()))) return false;
    // Without a sound device the view plays silently.
    graph->Render(source_->audio_pin());
    if (!graph_.TakeInterfaces(owner)) return false;
    // Set last, so a build that fails posts no end-of-data notice to the host.
    if (notify) source_->SetNotifyWindow(notify);
    return true;
}

FramePlayer::~FramePlayer() {
    // Comes before the ring stops, because a reader woken by that finds no data and would
    // otherwise post a notice.
    if (source_) source_->SetAborted(true);
    // The stopped ring wakes a reader waiting for data; the receiver is joined.
    stream_.Stop();
    graph_.Release();
    spliter_.Reset();
    source_.Reset();
}

int FramePlayer::Command(int code) {
    // Only the low 16 bits choose the command: 0x10001 stops like 1. Codes other than 0 and 1 do
    // nothing and also return 0.
    switch (code & 0xffff) {
        case 0:
            graph_.control()->Run();
            return 0;
        case 1:
            source_->SetAborted(true);
            // As in the destructor, the ring stops before the graph, whose stop could otherwise
            // wait on a reader blocked for data.
            stream_.Stop();
            graph_.control()->Stop();
            return 0;
        default:
            return 0;
    }
}

int FramePlayer::ResizeWindow(const RECT* rect) { return dshow::PlaceVideoWindow(graph_.window(), rect); }

}  // namespace zentha
