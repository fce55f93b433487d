/* Talk: two-way audio with recorders. For each session the caller hands in a
 * TCP socket it connected and logged in for talking; Talk sends the
 * microphone's sound on it and plays the recorder's with an Ostrel player.
 * Hosts bind the exports by ordinal (see Talk.def). On 32-bit x86 they use
 * the C calling convention (__cdecl), so the caller's extra arguments to
 * TalkStartup do no harm. */
#ifndef TALK_H
#define TALK_H

#include <winsock2.h>
#include <windows.h>

#include "suite/messages.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TALK_CALL __cdecl

#ifdef TALK_BUILD
#define TALK_API __declspec(dllexport)
#else
#define TALK_API __declspec(dllimport)
#endif

/* WM_TALK_NOTICE to a session's notify window: wParam 2 (lParam 0) when
 * sending to its socket fails, once until a send succeeds again; wParam 3
 * (lParam the Ostrel player) when the recorder's sound stops arriving. */
#define TALK_NOTICE_SEND_FAILED 2

/* TalkStartup and TalkCleanup (ordinals 1 and 2) are one function that does
 * nothing and returns 1. */
TALK_API int TALK_CALL TalkStartup(void);
TALK_API int TALK_CALL TalkCleanup(void);
/* The session index 0..15, or -1. The socket stays the caller's. */
TALK_API int TALK_CALL StartTalk(SOCKET s, HWND notify);
/* An index outside 0..15 or of an empty session does nothing. */
TALK_API void TALK_CALL StopTalk(int index);

#ifdef __cplusplus
}
#endif

#endif
