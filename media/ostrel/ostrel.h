/* Ostrel: the audio player engine of the talk sessions. Talk binds ordinals
 * 1 to 5 (see Ostrel.def). Every export is a plain C function exported under
 * its plain name, ordinals 6 to 13 included: hosts bind by ordinal only, and a
 * compiler's decorated name would tie them to one compiler. On 32-bit x86
 * every export and both callbacks use the C calling convention (__cdecl),
 * which also lets a caller pass arguments a function ignores. */
#ifndef OSTREL_H
#define OSTREL_H

#include <winsock2.h>
#include <windows.h>

#include "suite/messages.h"

#ifdef __cplusplus
extern "C" {
#endif

#define OSTREL_CALL __cdecl

#ifdef OSTREL_BUILD
#define OSTREL_API __declspec(dllexport)
#else
#define OSTREL_API __declspec(dllimport)
#endif

/* WM_TALK_NOTICE is posted to the notify window when a read finds no data:
 * wParam 3, lParam the player index; at most once every 100 ms. */
#define OSTREL_NOTICE_NO_DATA 3
/* Posted once when a recording's file takes no more (a full disk): wParam 4,
 * lParam the player index. The file ends with the last whole frame and the
 * recording has stopped. */
#define OSTREL_NOTICE_RECORD_CUT 4

/* Player indexes: 0..15 network players, 16 the USB player, 17 the file player. */
#define OSTREL_USB_PLAYER 16
#define OSTREL_FILE_PLAYER 17

/* Data modes of NetOpenOstrel: 2 asks the peer for every read and seek
 * (DATA_REQUEST); any other receives into the player's ring. */
#define OSTREL_MODE_REQUEST 2

/* Commands of OstrelSendCommand. */
enum {
    OSTREL_CMD_RUN = 0,
    OSTREL_CMD_STOP = 1,
    OSTREL_CMD_PAUSE = 2,        /* data mode 2 only */
    OSTREL_CMD_JUMP = 3,         /* byte position, data mode 2 only; result 1 found, 0 not */
    OSTREL_CMD_VOLUME = 10,      /* hundredths of a decibel */
    OSTREL_CMD_BALANCE = 11,
    OSTREL_CMD_RECORD = 100,     /* file HANDLE open for writing: every frame read is appended, until
                                    OSTREL_NOTICE_RECORD_CUT */
    OSTREL_CMD_RECORD_STOP = 101,
    OSTREL_CMD_TIME = 140        /* result: LONG_TIME of the last frame read */
};

/* The host's stream: read copies up to length bytes and returns the count, 0
 * at the end; seek positions it (high is always 0). */
typedef int(OSTREL_CALL *OSTREL_READ)(char *buffer, int length);
typedef int(OSTREL_CALL *OSTREL_SEEK)(unsigned long position, unsigned long high);
typedef struct OSTREL_DATA_CALLBACK {
    OSTREL_READ read;
    OSTREL_SEEK seek;
} OSTREL_DATA_CALLBACK;

#pragma pack(push, 1)
typedef struct OSTREL_LOCAL_DATE {
    unsigned short year;
    unsigned char month;
    unsigned char day;
} OSTREL_LOCAL_DATE;
typedef struct OSTREL_LOCAL_TIME {
    unsigned char hour;
    unsigned char minute;
    unsigned char second;
} OSTREL_LOCAL_TIME;
#pragma pack(pop)

OSTREL_API int OSTREL_CALL OstrelStartup(void);
OSTREL_API void OSTREL_CALL OstrelCleanup(void);
/* The socket is the caller's: Ostrel never closes it. */
OSTREL_API int OSTREL_CALL NetOpenOstrel(SOCKET s, int mode, HWND owner, HWND notify);
OSTREL_API void OSTREL_CALL NetCloseOstrel(int index);
/* Arguments that carry handles are pointer-sized. */
OSTREL_API int OSTREL_CALL OstrelSendCommand(int index, int code, INT_PTR argument);
OSTREL_API void OSTREL_CALL FileClosePlayer(int index);
OSTREL_API int OSTREL_CALL FileOpenPlayer(const OSTREL_DATA_CALLBACK *source, void *owner, void *notify);
OSTREL_API int OSTREL_CALL PlayerFullScreen(int index, int on);
OSTREL_API int OSTREL_CALL PlayerHideWindow(int index, int hide);
OSTREL_API int OSTREL_CALL PlayerResizeWindow(int index, const RECT *rect);
OSTREL_API int OSTREL_CALL PlayerSeekToTime(int index, unsigned long seconds);
OSTREL_API void OSTREL_CALL UsbClosePlayer(int index);
OSTREL_API int OSTREL_CALL UsbOpenPlayer(const OSTREL_DATA_CALLBACK *source, void *owner, void *notify);
OSTREL_API void OSTREL_CALL LongToTime(unsigned long seconds, OSTREL_LOCAL_DATE *date, OSTREL_LOCAL_TIME *time);
OSTREL_API unsigned long OSTREL_CALL TimeToLong(const OSTREL_LOCAL_DATE *date, const OSTREL_LOCAL_TIME *time);

#ifdef __cplusplus
}
#endif

#endif
