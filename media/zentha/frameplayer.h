// The frame player: the receiver on the host's socket, then the graph of
// source, tiling transform and the platform's renderers, and the commands
// a host sends to it.
#pragma once
#include <winsock2.h>
#include <windows.h>
#include <dshow.h>

#include <cstdint>
#include <memory>

#include "com/comptr.h"
#include "media/common/xvidlib.h"
#include "media/dshow/playergraph.h"
#include "media/zentha/framestream.h"

namespace zentha {

class FrameSource;
class PictureSpliter;

struct FrameSettings {
    int standard = 0;    // 0 PAL (288 lines), 1 NTSC (240)
    int resolution = 0;  // 0: 352 wide, 1: 704
    uint32_t mask = 0;
    int transport = 0;   // 0 TCP, 1 UDP
    uint32_t open_wait_ms = 0;
};

class FramePlayer {
public:
    // Starts the receiver, waits for the stream to begin, builds the graph
    // (left stopped); null when any step fails (the rest is torn down).
    static std::unique_ptr<FramePlayer> Open(SOCKET s, const FrameSettings& settings, HWND owner, HWND notify,
                                             const media::XvidLibrary* xvid);
    // Stops the receiver, then the graph, then frees everything; the socket
    // stays the host's.
    ~FramePlayer();
    FramePlayer(const FramePlayer&) = delete;
    FramePlayer& operator=(const FramePlayer&) = delete;

    int Command(int code);
    int ResizeWindow(const RECT* rect);

    // For hosts of the engine's classes (benchmarks, tests).
    PictureSpliter* spliter() const { return spliter_.Get(); }

private:
    FramePlayer() = default;
    bool Build(const FrameSettings& s, HWND owner, HWND notify, const media::XvidLibrary& xvid);

    FrameStream stream_;
    dshow::PlayerGraph graph_;
    com::ComPtr<PictureSpliter> spliter_;
    com::ComPtr<FrameSource> source_;
};

// Tile size by resolution and standard.
int TileWidth(int resolution);
int TileHeight(int standard);

}  // namespace zentha
