/* Zentha: the frame view's mosaic player. It reads one interleaved live
 * stream of several channels from a socket the host has connected and asked
 * for the stream, and shows the channels side by side in one video window.
 * Hosts bind its exports by ordinal (see Zentha.def). On 32-bit x86 every
 * export uses the C calling convention (__cdecl). */
#ifndef ZENTHA_H
#define ZENTHA_H

#include <winsock2.h>
#include <windows.h>

#include "suite/messages.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZENTHA_CALL __cdecl

#ifdef ZENTHA_BUILD
#define ZENTHA_API __declspec(dllexport)
#else
#define ZENTHA_API __declspec(dllimport)
#endif

/* WM_FRAME_END is posted to the notify window when the stream's data stop:
 * wParam 1, lParam the player index (0); at most once every 100 ms. */

enum { ZENTHA_TRANSPORT_TCP = 0, ZENTHA_TRANSPORT_UDP = 1 };
enum { ZENTHA_CMD_RUN = 0, ZENTHA_CMD_STOP = 1 };

/* 1, or 0 (after a message box) when the display is not in 32-bit colour. */
ZENTHA_API int ZENTHA_CALL FrameStartup(void);
ZENTHA_API void ZENTHA_CALL FrameCleanup(void);
/* The player index 0, or -1. The socket stays the host's: never closed here.
 * standard 0 PAL, 1 NTSC; resolution 0 352 wide, 1 704; channelMask bit i
 * shows channel i (bits 0..15). */
ZENTHA_API int ZENTHA_CALL OpenZentha(SOCKET s, int standard, int resolution, int channelMask, HWND owner,
                                      HWND notify, int transport);
ZENTHA_API void ZENTHA_CALL CloseZentha(int index);
ZENTHA_API int ZENTHA_CALL FrameResizeWindow(int index, const RECT *rect);
ZENTHA_API int ZENTHA_CALL FrameSendCommand(int index, int code, int argument);

/* How long the next opens wait for the stream to begin, in milliseconds:
 * from 1 up to the player's own wait (ZENTHA_OPEN_WAIT_MS, about a minute).
 * 0, a negative or a longer value gives the player's own wait again, which
 * is also the wait of a host that never calls this. The player reads no
 * environment: a host that lets its tests shorten its waits hands the
 * shortened wait on here. */
#define ZENTHA_OPEN_WAIT_MS 60100
ZENTHA_API void ZENTHA_CALL FrameSetOpenWait(int ms);

#ifdef __cplusplus
}
#endif

#endif
