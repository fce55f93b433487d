// One player: the graph of source, picture transform and the platform's
// renderers, and the commands a host sends to it.
#pragma once
#include <windows.h>
#include <dshow.h>

#include <memory>

#include "media/brenvik/brenvik.h"
#include "com/comptr.h"
#include "media/common/decoder_api.h"
#include "media/dshow/playergraph.h"

namespace brenvik {

class SourcePusher;
class PictureTransform;

struct PlayerSettings {
    int rate_level = 0;
    int standard = 0;    // 0 PAL, 1 NTSC
    int resolution = 0;  // 0: 352 wide, 1: 704
};

class Player {
public:
    // Builds the player's graph, left stopped; null when any step fails (the
    // partly built player is torn down).
    static std::unique_ptr<Player> Open(int index, const DATA_CALLBACK& source, HWND owner, HWND notify,
                                        const PlayerSettings& settings, media::DecoderEntryFn decoder);
    // Stops the graph (so no callback runs any more), then frees everything.
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    int Command(int code, INT_PTR argument);
    int ResizeWindow(const RECT* rect);
    int FullScreen(int on);
    int HideWindow(int hide);
    int SeekToTime(uint32_t seconds);

    // For hosts of the engine's classes (tests, tools): the graph.
    IGraphBuilder* graph() const { return graph_.graph(); }
    SourcePusher* source() const { return source_.Get(); }
    PictureTransform* transform() const { return transform_.Get(); }

private:
    explicit Player(int index);
    bool Build(const DATA_CALLBACK& source, HWND owner, HWND notify, const PlayerSettings& s,
               media::DecoderEntryFn decoder);
    int FrameStep();
    int Snapshot(HANDLE file);

    dshow::PlayerGraph graph_;
    com::ComPtr<IVideoFrameStep> step_;
    com::ComPtr<PictureTransform> transform_;
    com::ComPtr<SourcePusher> source_;
    int index_;
    bool can_step_ = false;
    bool running_ = false;
};

}  // namespace brenvik
