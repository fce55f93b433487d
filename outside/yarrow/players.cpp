#include "outside/yarrow/players.h"

#include <memory>
#include <mutex>

#include "outside/yarrow/player.h"
#include "outside/yarrow/wall.h"
#include "outside/portable/walllayout.h"
#include "outside/yarrow/yarrow.h"

namespace yarrow {
namespace {

std::mutex g_mutex;  // guards the table, not the players
std::shared_ptr<Player> g_players[wall::kMaxWindows];

std::shared_ptr<Player> Find(int handle) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (handle < 0 || handle >= wall::kMaxWindows) return nullptr;
    return g_players[handle];
}

// WM_PLAY_END of a closed player may still wait in the client's queue; the
// client must never see it. Only the queue of the calling thread can be
// searched, which is the panel's thread in the client.
void DropQueuedEnd(HWND notify, int handle) {
    if (!notify || GetWindowThreadProcessId(notify, nullptr) != GetCurrentThreadId()) return;
    MSG others[64];
    int kept = 0;
    MSG m;
    while (PeekMessageW(&m, notify, WM_PLAY_END, WM_PLAY_END, PM_REMOVE | PM_NOYIELD)) {
        if (m.lParam != handle && kept < 64) others[kept++] = m;
    }
    for (int i = 0; i < kept; ++i) PostMessageW(others[i].hwnd, others[i].message, others[i].wParam, others[i].lParam);
}

void CloseOne(std::shared_ptr<Player> p) {
    if (!p) return;
    p->Close();
    DropQueuedEnd(p->notify(), p->handle());
    HWND w = TheWall().Window(p->window());
    if (w) InvalidateRect(w, nullptr, FALSE);
}

}  // namespace

int OpenPlayer(int window, SOCKET socket, int mode, HWND notify, int rateCode, int standard) {
    HWND video = TheWall().Window(window);
    if (!video || socket == INVALID_SOCKET || socket == 0) return -1;
    if (mode != kModeLiveTcp && mode != kModePlayback && mode != kModeMulticast && mode != kModeUdp) return -1;
    // A window shows one stream: a player left open on it goes first.
    std::shared_ptr<Player> old;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        old.swap(g_players[window]);
    }
    CloseOne(old);

    PlayerSetup s;
    s.handle = window;
    s.window = window;
    s.video = video;
    s.socket = socket;
    s.mode = mode;
    s.notify = notify;
    s.rate_code = rateCode;
    s.standard = standard;
    // Sound follows the focus: the focused window is heard from the start,
    // the others stay silent until the client turns them up.
    s.audible = window == TheWall().Focus();
    std::shared_ptr<Player> p;
    try {
        p = std::make_shared<Player>(s);
    } catch (...) {
        return -1;
    }
    if (!p->Start()) return -1;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_players[window] = p;
    return window;
}

void ClosePlayer(int handle) {
    std::shared_ptr<Player> p;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (handle < 0 || handle >= wall::kMaxWindows) return;
        p.swap(g_players[handle]);
    }
    CloseOne(p);
}

void CloseAllPlayers() {
    for (int i = 0; i < wall::kMaxWindows; ++i) ClosePlayer(i);
}

int SendPlayerCommand(int handle, int code, INT_PTR argument) {
    std::shared_ptr<Player> p = Find(handle);
    if (!p) return -1;
    return p->Command(code, argument);
}

void PaintWallWindow(HWND, int index, HDC dc, const RECT& client) {
    std::shared_ptr<Player> p = Find(index);
    if (p) {
        p->Paint(dc, client);
        return;
    }
    TheWall().PaintIdle(dc, client, index);
    TheWall().DrawDecoration(dc, client, index);
}

}  // namespace yarrow
