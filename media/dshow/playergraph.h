// A player's filter graph and the interfaces the player drives it through:
// its control, its media filter (left without a clock, so samples show on
// arrival), the video window a host owns, and basic audio and video.
#pragma once
#include <windows.h>
#include <dshow.h>

#include "com/comptr.h"

namespace dshow {

class PlayerGraph {
public:
    PlayerGraph() = default;
    ~PlayerGraph() { Release(); }
    PlayerGraph(const PlayerGraph&) = delete;
    PlayerGraph& operator=(const PlayerGraph&) = delete;

    // The filter graph manager; false when it cannot be made.
    bool Create();
    // Once the graph is built: its interfaces, false without IMediaControl.
    // The video window becomes a child, owned by owner when non-zero.
    bool TakeInterfaces(HWND owner);
    // Stops the graph (its streaming threads end), releases the interfaces,
    // hides the video window and gives it back, and frees the graph last.
    void Release();

    IGraphBuilder* graph() const { return graph_.Get(); }
    IMediaControl* control() const { return control_.Get(); }
    IVideoWindow* window() const { return window_.Get(); }
    IBasicAudio* audio() const { return audio_.Get(); }

private:
    com::ComPtr<IGraphBuilder> graph_;
    com::ComPtr<IMediaControl> control_;
    com::ComPtr<IMediaFilter> media_filter_;
    com::ComPtr<IVideoWindow> window_;
    com::ComPtr<IBasicAudio> audio_;
    com::ComPtr<IBasicVideo> video_;
    bool window_owned_ = false;
};

}  // namespace dshow
