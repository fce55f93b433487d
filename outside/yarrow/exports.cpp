// The exports of Yarrow.dll.
#include <winsock2.h>

#include "outside/yarrow/yarrow.h"

#include "base/seam.h"

#include "outside/yarrow/players.h"
#include "outside/yarrow/wall.h"
#include "outside/portable/walllayout.h"

namespace {

HINSTANCE g_instance = nullptr;
// 1 for NTSC, else 0; YarrowerStartup sets it once the wall runs, and NetOpenPlayer hands it to
// each new player.
int g_videoStandard = 0;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_instance = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

// Returns 0 on each failure. The size is settled and a second start refused before WSAStartup, so
// that the one WSACleanup in YarrowerCleanup balances it; when the wall fails to start, the
// balance is restored here.
YARROW_API int __cdecl YarrowerStartup(HWND panel, int videoStandard, int /*reserved*/, int largestSplitMode) {
    if (!panel || !IsWindow(panel)) return 0;
    // A machine's decoders may have room for fewer windows than asked for.
    const int asked = wall::WallSizeForMode(largestSplitMode);
    // The seam is consulted just for a positive count: the cast to uint64_t would turn a negative
    // one into a huge number.
    const int size = wall::LimitWallSize(asked, asked > 0 ? base::SeamValue("KX_WALL_WINDOWS", uint64_t(asked)) : 0);
    if (size == 0 || yarrow::TheWall().Started()) return 0;
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 0;
    if (!yarrow::TheWall().Start(g_instance, panel, size)) {
        WSACleanup();
        return 0;
    }
    yarrow::TheWall().SetPainter(yarrow::PaintWallWindow);
    g_videoStandard = videoStandard == 1 ? 1 : 0;
    return wall::StartupResultForSize(size);
}

// Players go first: closing them joins the threads that use their sockets and wall windows, so
// Stop and WSACleanup run with no reader left. Without a started wall, WSACleanup is skipped,
// since no WSAStartup is outstanding.
YARROW_API void __cdecl YarrowerCleanup(void) {
    yarrow::CloseAllPlayers();
    if (!yarrow::TheWall().Started()) return;
    yarrow::TheWall().Stop();
    WSACleanup();
}

YARROW_API int __cdecl NetOpenPlayer(int window, UINT_PTR socket, int mode, HWND notifyWindow, int frameRateCode) {
    if (!yarrow::TheWall().Started()) return -1;
    return yarrow::OpenPlayer(window, SOCKET(socket), mode, notifyWindow, frameRateCode, g_videoStandard);
}

YARROW_API void __cdecl NetClosePlayer(int handle) { yarrow::ClosePlayer(handle); }

YARROW_API int __cdecl YarrowerSendCommand(int handle, int code, INT_PTR argument) {
    return yarrow::SendPlayerCommand(handle, code, argument);
}

YARROW_API int __cdecl YarrowerSetSplitMode(int window, int mode) {
    return yarrow::TheWall().SetSplitMode(window, mode) ? 0 : -1;
}

YARROW_API int __cdecl YarrowerGetFocus(int /*reserved*/) {
    return yarrow::TheWall().Started() ? yarrow::TheWall().Focus() : -1;
}

YARROW_API int __cdecl YarrowerFullScreen(int window, int on) {
    return yarrow::TheWall().FullScreen(window, on != 0) ? 0 : -1;
}

// Decodes into locals first, so a caller that wants just the date or just the time may pass null
// for the other.
YARROW_API void __cdecl NetLongToTime(uint32_t seconds, media::LOCAL_DATE* date, media::LOCAL_TIME* time) {
    media::LOCAL_DATE d{};
    media::LOCAL_TIME t{};
    media::LongToTime(seconds, &d, &t);
    if (date) *date = d;
    if (time) *time = t;
}

YARROW_API uint32_t __cdecl NetTimeToLong(const media::LOCAL_DATE* date, const media::LOCAL_TIME* time) {
    if (!date || !time) return 0;
    return media::TimeToLong(*date, *time);
}
