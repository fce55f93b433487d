/* Brenvik: the player engine for stored streams. Hosts bind its exports by
 * ordinal (see Brenvik.def). On 32-bit x86 every export and both callbacks
 * use the C calling convention (__cdecl). */
#ifndef BRENVIK_H
#define BRENVIK_H

#include <windows.h>

#include "suite/messages.h"

#ifdef __cplusplus
extern "C" {
#endif

#define BRENVIK_CALL __cdecl

#ifdef BRENVIK_BUILD
#define BRENVIK_API __declspec(dllexport)
#else
#define BRENVIK_API __declspec(dllimport)
#endif

/* WM_PLAY_END is posted to the notify window when a read finds no data:
 * wParam 1, lParam the player index; and with wParam BRENVIK_END_CLIP_CUT
 * when the clip's file took no more (a full disk): the clip ends with the
 * last frame the file took whole, and nothing more is written to it. No
 * notice of a clip is posted once BRENVIK_CMD_RECORD_STOP returned: a host
 * that ended a clip can drop the notices of it still in its queue. */
#define BRENVIK_END_CLIP_CUT 2
/* A clip begins with a head of this many bytes; the frames follow it. */
#define BRENVIK_CLIP_HEAD_BYTES 144

/* Commands of BrenvikerSendCommand. */
enum {
    BRENVIK_CMD_RUN = 0,           /* argument: total length of the stream in bytes */
    BRENVIK_CMD_STOP = 1,
    BRENVIK_CMD_PAUSE = 2,
    BRENVIK_CMD_JUMP = 3,          /* byte position; result 1 found, 0 not */
    BRENVIK_CMD_SPEED = 4,         /* n > 0 n times faster, -n n times slower, 0 unpaced */
    BRENVIK_CMD_VOLUME = 10,       /* hundredths of a decibel, -10000..0 */
    BRENVIK_CMD_BALANCE = 11,      /* -10000..10000 */
    BRENVIK_CMD_DISPLAY = 12,      /* mask: 1 time, 2 bit rate, 4 text A, 8 text B */
    BRENVIK_CMD_STEP = 13,
    BRENVIK_CMD_CAPTION = 14,      /* non-zero shows the bottom caption */
    BRENVIK_CMD_RECORD = 100,      /* RECORD_PARAM * */
    BRENVIK_CMD_RECORD_STOP = 101,
    BRENVIK_CMD_SNAPSHOT = 120,    /* file HANDLE open for writing */
    BRENVIK_CMD_TEXT_A = 130,      /* const char *, at most 63 characters kept */
    BRENVIK_CMD_TEXT_B = 131,
    BRENVIK_CMD_CAPTION_TEXT = 132,
    BRENVIK_CMD_TIME = 140         /* result: LONG_TIME of the last frame read */
};

/* Result of BRENVIK_CMD_SNAPSHOT when no picture passed in time (nothing written). */
#define BRENVIK_SNAPSHOT_TIMEOUT (-2)
/* Result of BRENVIK_CMD_SNAPSHOT when the file did not take the whole picture. */
#define BRENVIK_SNAPSHOT_WRITE_FAILED (-3)

/* The host's stream. read copies up to length bytes and returns the count,
 * 0 at the end; seek positions the stream (high is always 0). Both are called
 * from the engine's threads, never at the same time. */
typedef int(BRENVIK_CALL *BRENVIK_READ)(char *buffer, int length);
typedef int(BRENVIK_CALL *BRENVIK_SEEK)(unsigned long position, unsigned long high);
typedef struct DATA_CALLBACK {
    BRENVIK_READ read;
    BRENVIK_SEEK seek;
} DATA_CALLBACK;

typedef struct RECORD_PARAM {
    char host[64];   /* NUL-terminated host name */
    char name[64];   /* NUL-terminated channel name */
    HANDLE file;     /* open for writing, positioned where the clip begins */
} RECORD_PARAM;

#pragma pack(push, 1)
typedef struct BRENVIK_LOCAL_DATE {
    unsigned short year;
    unsigned char month;
    unsigned char day;
} BRENVIK_LOCAL_DATE;
typedef struct BRENVIK_LOCAL_TIME {
    unsigned char hour;
    unsigned char minute;
    unsigned char second;
} BRENVIK_LOCAL_TIME;
#pragma pack(pop)

BRENVIK_API int BRENVIK_CALL BrenvikerStartup(void);
BRENVIK_API void BRENVIK_CALL BrenvikerCleanup(void);
BRENVIK_API int BRENVIK_CALL UsbOpenPlayer(const DATA_CALLBACK *source, HWND owner, HWND notify, int rate_level,
                                           int standard, int resolution);
BRENVIK_API void BRENVIK_CALL UsbClosePlayer(int index);
BRENVIK_API int BRENVIK_CALL FileOpenPlayer(const DATA_CALLBACK *source, HWND owner, HWND notify, int rate_level,
                                            int standard, int resolution);
BRENVIK_API void BRENVIK_CALL FileClosePlayer(int index);
/* Arguments that carry pointers or handles are pointer-sized. */
BRENVIK_API int BRENVIK_CALL BrenvikerSendCommand(int index, int code, INT_PTR argument);
BRENVIK_API int BRENVIK_CALL BrenvikerResizeWindow(int index, const RECT *rect);
BRENVIK_API int BRENVIK_CALL BrenvikerFullScreen(int index, int on);
BRENVIK_API int BRENVIK_CALL BrenvikerHideWindow(int index, int hide);
BRENVIK_API void BRENVIK_CALL LocalLongToTime(unsigned long seconds, BRENVIK_LOCAL_DATE *date,
                                              BRENVIK_LOCAL_TIME *time);
BRENVIK_API unsigned long BRENVIK_CALL LocalTimeToLong(const BRENVIK_LOCAL_DATE *date,
                                                       const BRENVIK_LOCAL_TIME *time);
BRENVIK_API int BRENVIK_CALL BrenvikerSeekToTime(int index, unsigned long seconds);

#ifdef __cplusplus
}
#endif

#endif
