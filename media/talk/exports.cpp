// Talk's exported functions: 16 sessions, each with the Ostrel player that
// plays the recorder's side, and one capture thread for all of them.
#include <windows.h>

#include <memory>

#include "media/common/adpcm.h"
#include "media/kit/guard.h"
#include "media/talk/ostrelbinding.h"
#include "media/talk/sendtable.h"
#include "media/talk/soundin.h"
#include "media/talk/talk.h"

namespace {

constexpr int kSessions = 16;

// A session's Ostrel player. The holders' count decides when Ostrel is
// started and cleaned up; all of this runs on the caller's thread.
int g_holders = 0;

class Holder {
public:
    Holder(SOCKET s, HWND notify) {
        if (g_holders++ == 0) OstrelStartup();
        // A recorder slow to start its sound gets a second wait.
        player_ = NetOpenOstrel(s, 1, nullptr, notify);
        if (player_ < 0) player_ = NetOpenOstrel(s, 1, nullptr, notify);
        if (player_ >= 0) running_ = OstrelSendCommand(player_, talk::kOstrelRun, 0) == 0;
    }
    ~Holder() {
        if (player_ >= 0) {
            OstrelSendCommand(player_, talk::kOstrelStop, 0);
            NetCloseOstrel(player_);
        }
        if (--g_holders == 0) OstrelCleanup();
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    bool playing() const { return player_ >= 0 && running_; }

private:
    int player_ = -1;
    bool running_ = false;
};

std::unique_ptr<Holder> g_sessions[kSessions];
talk::SendTable g_send;
// The encoder's state lives as long as the library.
media::AdpcmState g_encoder;
std::unique_ptr<talk::SoundIn> g_capture;

int Start(SOCKET s, HWND notify) {
    int b = 0;
    while (b < kSessions && g_sessions[b]) ++b;
    if (b == kSessions) return -1;
    auto holder = std::make_unique<Holder>(s, notify);
    if (!holder->playing()) return -1;
    if (!g_capture) {
        auto capture = std::make_unique<talk::SoundIn>(g_send, g_encoder);
        // A failed start leaves nothing behind, so the next one begins afresh.
        if (!capture->Start()) return -1;
        g_capture = std::move(capture);
    }
    g_sessions[b] = std::move(holder);
    g_send.Add(b, s, reinterpret_cast<uintptr_t>(notify));
    return b;
}

void Stop(int index) {
    if (index < 0 || index >= kSessions || !g_sessions[index]) return;
    g_sessions[index].reset();
    g_send.Remove(index);
    if (g_send.active() > 0) return;
    g_capture.reset();
}

}  // namespace

extern "C" {

int TALK_CALL TalkStartup(void) { return 1; }

int TALK_CALL StartTalk(SOCKET s, HWND notify) { return kit::Guarded(-1, [&] { return Start(s, notify); }); }

void TALK_CALL StopTalk(int index) {
    kit::Guarded([&] { Stop(index); });
}

}  // extern "C"
