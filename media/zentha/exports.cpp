// Zentha's exported functions: its one player slot and the commands to it.
#include <winsock2.h>
#include <windows.h>

#include <atomic>

#include "media/common/xvidlib.h"
#include "media/kit/display.h"
#include "media/kit/guard.h"
#include "media/kit/slots.h"
#include "media/zentha/frameplayer.h"
#include "media/zentha/openwait.h"
#include "media/zentha/zentha.h"

namespace {

using zentha::FramePlayer;

constexpr kit::SlotRange kSlot = kit::OneSlot(0);

kit::SlotTable<FramePlayer, 1> g_players;
bool g_com_ready = false;
// What the host last asked for; the player's own until it asks.
std::atomic<uint32_t> g_open_wait_ms{zentha::kOpenWaitMs};

static_assert(ZENTHA_OPEN_WAIT_MS == zentha::kOpenWaitMs, "the header names the player's own wait");

}  // namespace

extern "C" {

// Starts from an empty slot by closing a player still open from before. COM stays initialised even
// when the display depth is refused and 0 is returned; FrameCleanup balances it.
int ZENTHA_CALL FrameStartup(void) {
    kit::Guarded([] { g_players.CloseAll(); });
    // S_FALSE, for a thread that already has COM, counts as success and also needs its
    // CoUninitialize. The flag keeps repeated startups from adding to COM's count.
    if (!g_com_ready) g_com_ready = SUCCEEDED(CoInitialize(nullptr));
    const int depth = kit::DisplayDepth();
    if (depth == 32) return 1;
    kit::RefuseDisplayDepth(depth);
    return 0;
}

void ZENTHA_CALL FrameCleanup(void) {
    // The players go first because their graphs hold COM objects. COM is initialised per thread,
    // so this belongs on the thread that called FrameStartup.
    kit::Guarded([] { g_players.CloseAll(); });
    if (g_com_ready) CoUninitialize();
    g_com_ready = false;
}

int ZENTHA_CALL OpenZentha(SOCKET s, int standard, int resolution, int channelMask, HWND owner, HWND notify,
                           int transport) {
    return kit::Guarded(-1, [&] {
        zentha::FrameSettings settings;
        settings.standard = standard;
        settings.resolution = resolution;
        // Keeps one bit for each of 16 channels: -1 becomes 0xFFFF and 0x10005 becomes 5.
        settings.mask = uint32_t(channelMask) & 0xFFFFu;
        settings.transport = transport;
        // Read once for each open, so FrameSetOpenWait affects later opens and not one already
        // waiting.
        settings.open_wait_ms = g_open_wait_ms.load();
        return g_players.Open(kSlot, [&](int) {
            return FramePlayer::Open(s, settings, owner, notify, media::LoadXvid());
        });
    });
}

void ZENTHA_CALL FrameSetOpenWait(int ms) { g_open_wait_ms.store(zentha::OpenWaitMs(ms)); }

void ZENTHA_CALL CloseZentha(int index) {
    // The player is destroyed here, inside the guard, so the call returns after its receiver and
    // graph are down.
    kit::Guarded([&] { g_players.Close(kSlot, index).reset(); });
}

int ZENTHA_CALL FrameResizeWindow(int index, const RECT* rect) {
    return kit::WithPlayer(g_players, index, 0, 0, [&](FramePlayer& p) { return p.ResizeWindow(rect); });
}

int ZENTHA_CALL FrameSendCommand(int index, int code, int /*argument*/) {
    return kit::WithPlayer(g_players, index, -1, 0, [&](FramePlayer& p) { return p.Command(code); });
}

}  // extern "C"
