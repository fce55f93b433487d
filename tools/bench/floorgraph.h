// Bare graphs for the benchmark's floor: the platform's own renderers fed by a
// source that does no work of its own, paced as Brenvik's pins pace theirs.
#pragma once
#include <windows.h>

#include <memory>

namespace bench {

enum class FloorKind {
    kSound,         // 8 kHz 16-bit mono PCM, 40 ms a sample, to the DirectSound renderer
    kSoundPrimary,  // the same, with the primary buffer set to that format first
    kSoundDeviceRate,  // 48 kHz 16-bit stereo PCM, the mixer's own rate, to the same renderer
    kPictures,      // a CIF RGB32 picture every 40 ms to the video renderer
};

class FloorGraph {
public:
    virtual ~FloorGraph() = default;
    // Samples handed downstream so far.
    virtual long delivered() const = 0;
};

// Builds and runs the graph; null (with the reason on stderr) when it cannot.
std::unique_ptr<FloorGraph> StartFloorGraph(FloorKind kind, HWND owner);

}  // namespace bench
