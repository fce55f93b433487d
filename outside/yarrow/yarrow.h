// Yarrow.dll: the network player engine behind the client's video wall.
// Plain C exports with the __cdecl convention, bound by name. Call from the
// thread that owns the panel window.
#pragma once

#include <windows.h>

#include <cstdint>

#include "media/common/longtime.h"
#include "suite/messages.h"

#ifdef YARROW_BUILDING
#define YARROW_API extern "C" __declspec(dllexport)
#else
#define YARROW_API extern "C" __declspec(dllimport)
#endif

// WM_PLAY_END is posted to the panel window when a player's stream ends:
// wParam the reason (1, 2 or 3), lParam the player handle.
// WM_RECORD_CUT is posted to it when a recording's file took no more: the
// recording has ended with its last whole frame (the file is cut back to it)
// while the player plays on; wParam the recording's serial (command 148),
// lParam the player handle.

// Builds the wall as child windows of `panel`. videoStandard: 0 PAL, 1 NTSC
// (any other value counts as PAL); reserved: 0; largestSplitMode: the largest
// split mode wanted (0 one, 1 four, 2 six, 3 nine). The wall starts in the
// split mode that shows all its windows. Returns 1 (a wall of one window), 2
// (four) or 3 (nine); 0 when `panel` is no window, the mode is unknown or the
// engine already runs.
YARROW_API int __cdecl YarrowerStartup(HWND panel, int videoStandard, int reserved, int largestSplitMode);

// Destroys the wall. Any player still open is closed first.
YARROW_API void __cdecl YarrowerCleanup(void);

// Opens a player for wall window 0..8 on a connected socket, which stays the
// caller's. mode: 1 live TCP, 2 remote playback (TCP), 3 live multicast, 4 live
// UDP (datagram transports: the frames in datagrams one after another). The
// player reads and decodes at once but shows nothing before command 0.
// frameRateCode paces a playback: the picture rate (25 PAL, 30 NTSC) is
// divided by 2^code. WM_PLAY_END goes to notifyWindow (the client passes its
// panel) with reason 1 (the peer closed the stream, or a playback reached the
// end of its data), 2 (the socket failed) or 3 (nothing arrived for 5 s live,
// 10 s in a playback that waits for data). The handle is the window's index;
// a player still open on the window is closed first. Returns the handle or -1.
YARROW_API int __cdecl NetOpenPlayer(int window, UINT_PTR socket, int mode, HWND notifyWindow, int frameRateCode);

// Stops the player and waits for its threads: once it returns nothing more is
// posted, and a WM_PLAY_END of this player still queued for the calling
// thread is removed. The socket is left open.
YARROW_API void __cdecl NetClosePlayer(int handle);

// Numbered player commands; `argument` carries numbers, pointers and handles
// alike. Returns -1 for a bad handle, else the command's result.
enum YarrowCommand {
    kCmdRun = 0,            // argument: mode 2 the file's total length in bytes, else 0
    kCmdStop = 1,           // the picture goes black
    kCmdPause = 2,          // live: the picture holds while the stream is still read
    kCmdJump = 3,           // mode 2: byte position; 1 accepted, 0 beyond the total length
    kCmdSpeed = 4,          // mode 2: 1, 2, 4 (faster) or -2, -4 (slower); sound only at 1
    kCmdVolume = 10,        // hundredths of a decibel, 0 full, -10000 silent; a player starts
                            // at 0 in the focused window, else at -10000
    kCmdOverlayMask = 12,   // 1 time, 2 bit rate, 4 host text, 8 channel text
    kCmdStep = 13,          // pauses and shows one more picture
    kCmdRecordStart = 100,  // address of the 256-byte stream-file header; its file handle
                            // (offset 176) gets the header, then every frame as read;
                            // 1 recording, 0 not (a refused header write is cut back)
    kCmdRecordStop = 101,   // no write follows; the caller closes the file
    kCmdSnapshot = 120,     // an open file handle: a BMP of the current picture is written
                            // before the call returns; 1 written, 0 no picture
    kCmdHostText = 130,     // NUL-terminated text (up to 255 bytes are taken)
    kCmdChannelText = 131,  // NUL-terminated text
    kCmdPlayTime = 140,     // result: LONG_TIME of the last frame read (32 bits)
    // Statistics.
    kCmdAudioBlocks = 141,  // result: audio blocks decoded
    kCmdPictures = 142,     // result: pictures decoded and shown
    kCmdAudioPlayed = 143,  // result: audio blocks handed to the sound device
    // Test queries of what the client set.
    kCmdVolumeNow = 144,    // result: the volume (hundredths of a decibel)
    kCmdOverlayNow = 145,   // result: the overlay mask
    kCmdHostTextAt = 146,   // argument: an index; result: that byte of the host text, 0 past its end
    kCmdChannelTextAt = 147,  // the same for the channel text
    kCmdRecordSerial = 148,   // result: the serial of the running recording (never 0 or
                              // reused within a run of the engine), 0 while none runs
};

// A wall window answers this message with the result of query command wParam
// (140..147 only) of its player, lParam the argument; -1 without a player.
// Lets a test program in another process read a player's state.
#define YARROW_WM_QUERY (WM_APP + 0x3E0)
YARROW_API int __cdecl YarrowerSendCommand(int handle, int code, INT_PTR argument);

// mode 0 shows `window` alone (and focuses it); modes 1, 2, 3 show four, six
// or nine windows (`window` is not used). 0, or -1 for a mode or window the
// wall does not have.
YARROW_API int __cdecl YarrowerSetSplitMode(int window, int mode);

// The focused window, 0..8: the one last clicked (or shown alone). -1 before
// start-up.
YARROW_API int __cdecl YarrowerGetFocus(int reserved);

// on != 0: `window` covers the screen of the panel; on == 0: whichever window
// covers the screen goes back into the wall. 0, or -1 for a bad window.
YARROW_API int __cdecl YarrowerFullScreen(int window, int on);

// LONG_TIME (seconds since 2000-01-01) to date and time, and back.
YARROW_API void __cdecl NetLongToTime(uint32_t seconds, media::LOCAL_DATE* date, media::LOCAL_TIME* time);
YARROW_API uint32_t __cdecl NetTimeToLong(const media::LOCAL_DATE* date, const media::LOCAL_TIME* time);
