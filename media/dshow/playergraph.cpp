/*
 * Creates the filter graph manager, picks up the interfaces playback is driven through and lets go
 * of them again in a fixed order. Create has to come first, because TakeInterfaces queries the
 * pointer it fills and fails on an empty one.
 */
#include "media/dshow/playergraph.h"

#include "media/dshow/videowindow.h"

namespace dshow {

bool PlayerGraph::Create() {
    return SUCCEEDED(
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph_.PutVoid()));
}

bool PlayerGraph::TakeInterfaces(HWND owner) {
    if (!graph_ || FAILED(graph_.As(IID_IMediaControl, &control_))) return false;
    graph_.As(IID_IMediaFilter, &media_filter_);
    graph_.As(IID_IVideoWindow, &window_);
    graph_.As(IID_IBasicVideo, &video_);
    graph_.As(IID_IBasicAudio, &audio_);
    if (media_filter_) media_filter_->SetSyncSource(nullptr);
    window_owned_ = AttachVideoWindow(window_.Get(), owner);
    return true;
}

// Also run by the destructor; a second call finds null pointers and window_owned_ false, so it
// does nothing.
void PlayerGraph::Release() {
    if (control_) control_->Stop();
    control_.Reset();
    media_filter_.Reset();
    video_.Reset();
    audio_.Reset();
    DetachVideoWindow(window_.Get(), window_owned_);
    window_owned_ = false;
    window_.Reset();
    graph_.Reset();
}

}  // namespace dshow
