// Ostrel's exported functions: 18 player slots (0..15 network players, 16
// the USB player, 17 the file player) and their commands.
#include <windows.h>

#include "media/kit/display.h"
#include "media/kit/guard.h"
#include "media/kit/timecall.h"
#include "media/kit/slots.h"
#include "media/ostrel/ostrel.h"
#include "media/ostrel/player.h"

namespace {

using ostrel::Player;

// Both ends belong to the range: these 16 slots and the two single ones, 16 and 17, make up the 18
// of g_players.
constexpr kit::SlotRange kNetSlots{0, 15};
constexpr kit::SlotRange kUsbSlot = kit::OneSlot(OSTREL_USB_PLAYER);
constexpr kit::SlotRange kFileSlot = kit::OneSlot(OSTREL_FILE_PLAYER);

kit::SlotTable<Player, 18> g_players;
// True while a successful CoInitialize is still owed its CoUninitialize. COM counts these per
// thread, so OstrelStartup and OstrelCleanup belong on the same thread.
bool g_com_ready = false;

int OpenHost(kit::SlotRange range, const OSTREL_DATA_CALLBACK* source, void* owner, void* notify) {
    if (!source) return -1;
    // The two pointers are copied, so the host's structure need not outlive the call; the
    // functions themselves must stay callable until the player is closed.
    const ostrel::HostCallbacks callbacks = {source->read, source->seek};
    return g_players.Open(range, [&](int index) {
        return Player::OpenHost(index, callbacks, static_cast<HWND>(owner), static_cast<HWND>(notify));
    });
}

void Close(kit::SlotRange range, int index) {
    // The player leaves the table and is destroyed in this same statement, so its receiver and
    // graph are stopped before the export returns.
    kit::Guarded([&] { g_players.Close(range, index).reset(); });
}

}  // namespace

extern "C" {

int OSTREL_CALL OstrelStartup(void) {
    // A repeated startup drops the players of the one before, but does not initialise COM a second
    // time, which keeps the calls balanced.
    kit::Guarded([] { g_players.CloseAll(); });
    if (!g_com_ready) g_com_ready = SUCCEEDED(CoInitialize(nullptr));
    return kit::CheckDisplayDepth();
}

void OSTREL_CALL OstrelCleanup(void) {
    // The players go first because they hold COM interfaces, which must be released before
    // CoUninitialize.
    kit::Guarded([] { g_players.CloseAll(); });
    if (g_com_ready) CoUninitialize();
    g_com_ready = false;
}

int OSTREL_CALL NetOpenOstrel(SOCKET s, int mode, HWND owner, HWND notify) {
    return kit::Guarded(-1, [&] {
        return g_players.Open(kNetSlots, [&](int index) {
            // A mode other than 2 opens a receiver, which blocks this call until the stream
            // starts: up to about 3.1 seconds with the default 31 checks of 100 ms.
            return mode == OSTREL_MODE_REQUEST ? Player::OpenRequest(index, s, owner, notify)
                                               : Player::OpenReceiver(index, s, owner, notify);
        });
    });
}

void OSTREL_CALL NetCloseOstrel(int index) { Close(kNetSlots, index); }

int OSTREL_CALL OstrelSendCommand(int index, int code, INT_PTR argument) {
    return kit::WithPlayer(g_players, index, -1, 0, [&](Player& p) { return p.Command(code, argument); });
}

void OSTREL_CALL FileClosePlayer(int index) { Close(kFileSlot, index); }

int OSTREL_CALL FileOpenPlayer(const OSTREL_DATA_CALLBACK* source, void* owner, void* notify) {
    return kit::Guarded(-1, [&] { return OpenHost(kFileSlot, source, owner, notify); });
}

int OSTREL_CALL PlayerFullScreen(int index, int on) {
    return kit::WithPlayer(g_players, index, 0, 0, [&](Player& p) { return p.FullScreen(on); });
}

int OSTREL_CALL PlayerHideWindow(int index, int hide) {
    return kit::WithPlayer(g_players, index, 0, 0, [&](Player& p) { return p.HideWindow(hide); });
}

int OSTREL_CALL PlayerResizeWindow(int index, const RECT* rect) {
    return kit::WithPlayer(g_players, index, 0, 0, [&](Player& p) { return p.ResizeWindow(rect); });
}

int OSTREL_CALL PlayerSeekToTime(int index, unsigned long seconds) {
    // The value is compared with the time in the frame headers, so it is a time on that scale and
    // not an offset from the start of the data. unsigned long has 32 bits on Windows, so the cast
    // loses nothing.
    return kit::WithPlayer(g_players, index, 0, 0, [&](Player& p) { return p.SeekToTime(uint32_t(seconds)); });
}

void OSTREL_CALL UsbClosePlayer(int index) { Close(kUsbSlot, index); }

int OSTREL_CALL UsbOpenPlayer(const OSTREL_DATA_CALLBACK* source, void* owner, void* notify) {
    return kit::Guarded(-1, [&] { return OpenHost(kUsbSlot, source, owner, notify); });
}

void OSTREL_CALL LongToTime(unsigned long seconds, OSTREL_LOCAL_DATE* date, OSTREL_LOCAL_TIME* time) {
    kit::LongToTimeInto(seconds, date, time);
}

unsigned long OSTREL_CALL TimeToLong(const OSTREL_LOCAL_DATE* date, const OSTREL_LOCAL_TIME* time) {
    return kit::TimeToLongFrom(date, time);
}

}  // extern "C"
