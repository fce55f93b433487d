/* Window messages between the programs and libraries of the suite. The
 * numbers are part of the interfaces between them and never change; each is
 * defined here once. Plain C, so the DLLs' public headers can include it. */
#ifndef SUITE_MESSAGES_H
#define SUITE_MESSAGES_H

/* A player's stream ended: from Yarrow and Brenvik to their notify window. */
#define WM_PLAY_END 0x9000
/* Nothing sends it; Korvex's main window takes it and does nothing. */
#define WM_RESERVED_9001 0x9001
/* A channel alarm, from the notification listener to the main window. */
#define WM_ALARM_INPUT 0x9002
/* From the e-map view to the main window. */
#define WM_MAP_REDRAW 0x9003
/* To the e-map view: select a marker (wParam recorder index or -1, lParam
 * channel index). Nothing in the suite sends it. */
#define WM_MAP_HIGHLIGHT 0x9004
#define WM_MAP_OPENED 0x9005
#define WM_MAP_CLOSED 0x9006
/* From Yarrow: a recording ended because its file took no more (a full
 * disk); wParam the recording's serial, lParam the player handle. The stream
 * itself goes on. */
#define WM_RECORD_CUT 0x9007
/* Talk ended, from the talk library. */
#define WM_TALK_NOTICE 0x9010
/* A shared-memory command block is ready, from a program outside the suite. */
#define WM_MONITOR_COMMAND 0x9011
#define WM_SWITCH_COMMAND 0x9012
/* The frame player's end of a frame; the same number as WM_MONITOR_COMMAND,
 * sent to the frame-view window instead. */
#define WM_FRAME_END WM_MONITOR_COMMAND
/* From the login threads to the connect progress dialog. */
#define WM_CHANNEL_RESULT 0x9020
#define WM_LOGIN_RESULT 0x9021
/* After the operator chose another language: reload the window texts. */
#define WM_LANGUAGE_CHANGED 0x9100
/* Snapshot of a wall window, wParam the window index + 1. */
#define WM_SNAPSHOT 0xB000

/* Messages a program posts to itself use numbers from this base on
 * (WM_APP + 0x300), above the ui layer's own and clear of the numbers above. */
#define WM_PRIVATE_BASE (0x8000 + 0x300)
#define WM_PRIVATE(n) (WM_PRIVATE_BASE + (n))

/* Sentova: a datagram waits on the alarm centre's socket (posted by the
 * platform's asynchronous select to the tray form). */
#define WM_ALARM_SOCKET 0x8064

/* Dorrak's playback: from the control panel and the video window to the
 * playback dialog, and from the panel's sliders to the panel. */
#define WM_USB_PLAY_RUN 1125
#define WM_USB_PLAY_PAUSE 1126
#define WM_USB_PLAY_STOP 1127
#define WM_USB_PLAY_SPEED 1130
#define WM_USB_PLAY_VOLUME 1132
#define WM_USB_PLAY_SEEK 1133
#define WM_USB_PLAY_CLIP 1134
#define WM_USB_PLAY_SNAPSHOT 1135
#define WM_USB_PLAY_STEP 1136
#define WM_USB_PLAY_FULLSCREEN 1225
#define WM_USB_POSITION_PRESSED 1525
#define WM_USB_POSITION_RELEASED 1526
#define WM_USB_VOLUME_PRESSED 1725
#define WM_USB_VOLUME_RELEASED 1726
#define WM_USB_VOLUME_DRAGGED 1727

#endif
