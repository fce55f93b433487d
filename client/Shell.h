// The main window as the units around it use it, without its form: the
// window and its wall panel, the host book it opened, the wall's buttons, the
// few facts of its state they read, and the orders they give it. The main
// form's files implement it (MainShell.cpp, MainAdmin.cpp). While there is no
// main window each answers as an absent one would (null, an empty node,
// false, 0) and each order does nothing.
#pragma once
#include <cstdint>

#include "base/win.h"
#include "recorder/hostbook/bookdoc.h"

class TForm;
class THostBook;
class TfcImageBtn;
class TLightBtn;

// ---- the window
TForm* MainWindowForm();
// Where workers post their results (WM_SESSION_RESULT) and the e-map view
// its notices.
HWND MainWindowHandle();
// The panel the players of the wall draw in.
HWND WallPanelHandle();

// ---- the host book the main window opened (Korvex.xml)
THostBook* MainHostBook();
TBookDocument* MainBookDocument();
// The book's root element as the main window keeps it (empty once it closed).
TBookNode MainHostBookRoot();

// ---- the wall's buttons; null for a window that has none
TfcImageBtn* GetChannelButton(int w);
TLightBtn* GetLightButton(int w);

// ---- facts of the main window's state
// The video standard of the local settings (0 PAL, 1 NTSC).
int VideoStandardSetting();
// No idle limit is set, automatic reconnection is on and no reboot stopped it.
bool AutoReconnectSettings();
bool TalkRunning();
// The camera tour runs; or an alarm suspended it and it waits to go on.
bool TourRunning();
bool TourHeld();

// ---- orders to the main window
void StopCameraTour();
// A tour's connect of window w ended (0 live, 1 refused or no stream, 2 no
// connection).
void TourWindowConnectEnded(int w, uint32_t attempt, int result);
// Window w waits to reconnect; its reconnect ended (live again or given up).
void WindowReconnectStarted(int w);
void WindowReconnectDone(int w);
// A login or live connection: the idle count starts again.
void RestartIdleCount(bool startTimer);
// The idle disconnect after `ticks` ticks of the idle timer without a mouse
// move (0 never), and whether windows that lose their stream connect again.
void SetIdleDisconnect(int ticks, bool autoReconnect);
// The playback position timer runs (a remote playback started).
void StartPlaybackTrack();

// ---- the administrator session as the main window shows it (MainAdmin.cpp)
// Ends the administrator session (reports off, playback windows stopped,
// socket closed, level 0, administration controls off, marker cleared).
void AdminLogout();
// The text that tells the operator the administrator session was lost.
constexpr char kSessionLostTextId[] = "IDM_M14";
// The box of a failed administrator exchange. When the session was lost
// during the exchange this box is the one the operator sees of it (no second
// box follows), and `lostTextId`, when given, replaces `textId`.
void ShowAdminFailure(const char* textId, const char* lostTextId = nullptr);
// Reboot command; closes the connection. True when the recorder confirmed.
bool RebootRecorder();
