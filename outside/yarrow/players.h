// The player table: one player per wall window; the player's handle is its
// window's index.
#pragma once

#include <winsock2.h>
#include <windows.h>

namespace yarrow {

int OpenPlayer(int window, SOCKET socket, int mode, HWND notify, int rateCode, int standard);
void ClosePlayer(int handle);
void CloseAllPlayers();
int SendPlayerCommand(int handle, int code, INT_PTR argument);
// The wall's painter: the window's player paints it, or the wall's own idle look.
void PaintWallWindow(HWND hwnd, int index, HDC dc, const RECT& client);

}  // namespace yarrow
