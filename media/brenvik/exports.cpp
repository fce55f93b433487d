// Brenvik's exported functions: the two player slots and their commands.
#include <windows.h>

#include "media/brenvik/brenvik.h"
#include "media/common/longtime.h"
#include "media/brenvik/player.h"
#include "media/brenvik/slots.h"
#include "media/kit/display.h"
#include "media/kit/guard.h"
#include "media/kit/timecall.h"

// The decoder library, bound by ordinal.
extern "C" __declspec(dllimport) int DECODER_CALL DecoderEntry(void* handle, int op, void* record1, void* record2);

namespace {

using brenvik::Player;
using brenvik::SlotKind;

// USB and file players share this table. Opening and closing pass the kind along with the work,
// while commands, window calls and seeks look a player up by index alone.
brenvik::SlotTable<Player> g_players;
// True while a successful CoInitialize still awaits its CoUninitialize. COM counts these per
// thread, so Startup and Cleanup belong on the same thread.
bool g_com_ready = false;

int OpenPlayer(SlotKind kind, const DATA_CALLBACK* source, HWND owner, HWND notify, int rate_level, int standard,
               int resolution) {
    if (!source) return -1;
    // Copied before the player is built, so the player is opened from this copy and not from the
    // host's own structure.
    DATA_CALLBACK callbacks = *source;
    brenvik::PlayerSettings settings;
    settings.rate_level = rate_level;
    settings.standard = standard;
    settings.resolution = resolution;
    // The table supplies the index, and the lambda builds the player for it; the decoder goes in
    // as a function pointer.
    return g_players.Open(kind, [&](int index) {
        return Player::Open(index, callbacks, owner, notify, settings, &DecoderEntry);
    });
}

void ClosePlayer(SlotKind kind, int index) {
    // The table gives up its hold on the player and reset drops it at once, so any teardown this
    // sets off runs inside the guard.
    kit::Guarded([&] { g_players.Close(kind, index).reset(); });
}

}  // namespace

extern "C" {

int BRENVIK_CALL BrenvikerStartup(void) {
    // Players from an earlier start are closed first, so a repeated call does not carry them over.
    kit::Guarded([] { g_players.CloseAll(); });
    // S_FALSE, meaning COM was already initialized on this thread, also counts as success and must
    // be balanced too. The flag keeps repeated starts from adding further initializations. The
    // function's result comes from the display check alone.
    if (!g_com_ready) g_com_ready = SUCCEEDED(CoInitialize(nullptr));
    return kit::CheckDisplayDepth();
}

void BRENVIK_CALL BrenvikerCleanup(void) {
    // Players go before COM does, so none is left in the table when the thread's COM support ends.
    kit::Guarded([] { g_players.CloseAll(); });
    if (g_com_ready) CoUninitialize();
    g_com_ready = false;
}

int BRENVIK_CALL UsbOpenPlayer(const DATA_CALLBACK* source, HWND owner, HWND notify, int rate_level, int standard,
                               int resolution) {
    // The guard gets -1, the same value OpenPlayer returns for a null source, so 0 stays free as a
    // player index.
    return kit::Guarded(-1, [&] {
        return OpenPlayer(SlotKind::kUsb, source, owner, notify, rate_level, standard, resolution);
    });
}

void BRENVIK_CALL UsbClosePlayer(int index) { ClosePlayer(SlotKind::kUsb, index); }

int BRENVIK_CALL FileOpenPlayer(const DATA_CALLBACK* source, HWND owner, HWND notify, int rate_level, int standard,
                                int resolution) {
    return kit::Guarded(-1, [&] {
        return OpenPlayer(SlotKind::kFile, source, owner, notify, rate_level, standard, resolution);
    });
}

void BRENVIK_CALL FileClosePlayer(int index) { ClosePlayer(SlotKind::kFile, index); }

int BRENVIK_CALL BrenvikerSendCommand(int index, int code, INT_PTR argument) {
    // The first number is -1 here but 0 in the window and seek calls, because 0 is an ordinary
    // command result, such as a jump that found nothing.
    return kit::WithPlayer(g_players, index, -1, 0, [&](Player& p) { return p.Command(code, argument); });
}

int BRENVIK_CALL BrenvikerResizeWindow(int index, const RECT* rect) {
    return kit::WithPlayer(g_players, index, 0, 0, [&](Player& p) { return p.ResizeWindow(rect); });
}

int BRENVIK_CALL BrenvikerFullScreen(int index, int on) {
    return kit::WithPlayer(g_players, index, 0, 0, [&](Player& p) { return p.FullScreen(on); });
}

int BRENVIK_CALL BrenvikerHideWindow(int index, int hide) {
    return kit::WithPlayer(g_players, index, 0, 0, [&](Player& p) { return p.HideWindow(hide); });
}

void BRENVIK_CALL LocalLongToTime(unsigned long seconds, BRENVIK_LOCAL_DATE* date, BRENVIK_LOCAL_TIME* time) {
    kit::LongToTimeInto(seconds, date, time);
}

unsigned long BRENVIK_CALL LocalTimeToLong(const BRENVIK_LOCAL_DATE* date, const BRENVIK_LOCAL_TIME* time) {
    return kit::TimeToLongFrom(date, time);
}

int BRENVIK_CALL BrenvikerSeekToTime(int index, unsigned long seconds) {
    // Loses nothing: unsigned long has 32 bits on Windows.
    return kit::WithPlayer(g_players, index, 0, 0, [&](Player& p) { return p.SeekToTime(uint32_t(seconds)); });
}

}  // extern "C"
