// One network player: reads stream frames from the client's socket on a
// thread of its own, decodes pictures into its wall window, plays sound,
// records, and tells the client when the stream ends.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "outside/yarrow/audioout.h"
#include "outside/yarrow/canvas.h"
#include "media/common/frame.h"
#include "outside/yarrow/picture.h"
#include "outside/yarrow/recording.h"

namespace yarrow {

class Spool;

enum PlayerMode { kModeLiveTcp = 1, kModePlayback = 2, kModeMulticast = 3, kModeUdp = 4 };

struct PlayerSetup {
    int handle = -1;
    int window = 0;
    HWND video = nullptr;    // the wall window drawn into
    SOCKET socket = INVALID_SOCKET;
    int mode = kModeLiveTcp;
    HWND notify = nullptr;   // receives WM_PLAY_END
    int rate_code = 0;       // frame-rate code: the picture rate is divided by 2^code
    int standard = 0;        // 0 PAL, 1 NTSC
    bool audible = false;    // starts with its sound on (opened into the focused window)
};

// Property of a wall window: the number of sound blocks its player handed to
// the sound device (absent: none), readable from other processes.
constexpr wchar_t kAudioPlayedProperty[] = L"YarrowAudioPlayed";

// How long a snapshot waits for the first picture of a player that runs.
constexpr int kSnapshotWaitMs = 1000;

class Player {
public:
    explicit Player(const PlayerSetup& setup);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    bool Start();
    // Stops the threads and waits for them; nothing is posted afterwards.
    void Close();

    int Command(int code, INT_PTR argument);
    // Paints the window (picture, texts and frame) into dc; on the window's
    // own thread.
    void Paint(HDC dc, const RECT& client);

    int window() const { return setup_.window; }
    int handle() const { return setup_.handle; }
    HWND notify() const { return setup_.notify; }

private:
    void RunLive();
    void RunReceiver();
    void RunPlayback();
    void OnFrame(const media::FRAME_HEADER& h, const uint8_t* raw, const uint8_t* payload);
    void OnAudio(const uint8_t* block, size_t length);
    void Redraw();
    std::vector<std::string> OverlayLines();
    void PostEnd(int reason);
    // Mode 2: waits until the next picture is due. kShow, or kSkip when a
    // jump came meanwhile, or kQuit when the player is closing.
    enum Turn { kShow, kSkip, kQuit };
    Turn WaitTurn();
    uint32_t PictureIntervalUs();
    // Notes the picture that goes now in the pacing log (when that is on).
    void LogPace(std::chrono::steady_clock::time_point due, std::chrono::steady_clock::time_point went,
                 uint32_t spacing_us);
    int Snapshot(HANDLE file);

    PlayerSetup setup_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::thread receiver_;
    std::atomic<bool> ended_{false};  // the end was posted

    // Play state, guarded by state_mutex_; cv_ wakes the playback thread.
    std::mutex state_mutex_;
    std::condition_variable cv_;
    bool running_ = false;
    bool paused_ = false;
    int steps_ = 0;
    int speed_ = 1;            // 1, 2, 4 faster; -2, -4 slower
    int volume_ = -10000;      // hundredths of a decibel; -10000 is silence
    uint64_t total_ = 0;       // mode 2: bytes of the whole file, 0 unknown
    bool jump_pending_ = false;
    uint64_t jump_to_ = 0;

    Picture picture_;
    Recording recording_;
    AudioOut audio_;  // the reading thread's only
    Spool* spool_ = nullptr;
    std::chrono::steady_clock::time_point due_;  // mode 2: when the next picture is due
    bool have_due_ = false;
    uint32_t due_spacing_us_ = 0;  // what due_ was last moved on by

    std::mutex overlay_mutex_;
    Overlay overlay_;
    Canvas canvas_;         // the painting thread's only
    TextLayer text_layer_;  // the painting thread's only

    std::atomic<uint32_t> time_{0};
    std::atomic<uint32_t> kbits_{0};
    std::atomic<int> audio_blocks_{0};
    std::atomic<int> audio_played_{0};
    std::atomic<int> pictures_{0};
    uint32_t rate_start_ = 0;
    uint64_t rate_bytes_ = 0;
};

}  // namespace yarrow
