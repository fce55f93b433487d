// The table of the nine video windows of the wall and the focused window.
#pragma once

class TfcImageBtn;
class TLightBtn;

constexpr int kWindowSlots = 9;

// Window states.
enum { kWindowIdle = 0, kWindowPlayback = 1, kWindowLive = 2, kWindowPlaybackEnded = 3, kWindowPaused = 4 };

struct _CHANNEL_INFO {
  int state = kWindowIdle;
  int playerHandle = -1;
  int mode = -1;         // -1 none, 1 live TCP, 2 remote playback, 3 live multicast, 4 live UDP
  int alarmState = 0;    // 0 none; 1, 2, 3 alarm-linked recording states
  int audio = 1;
  int mute = 0;
  int speed = 0;
  int loginStatus = 0;
};

extern int FocusWindow;
extern int SplitMode;   // 0 one window, 1 four, 2 six, 3 nine

_CHANNEL_INFO* GetChannelInfo(int w);
void InitChannelTable();
void SetFocusWindow(int w);
void SelectWindow(int w);
void SetLayoutOne();
void SetLayoutFour();
void SetLayoutSix();
void SetLayoutNine();
TfcImageBtn* GetChannelButton(int w);
TLightBtn* GetLightButton(int w);
// Closes every player and releases the engine.
void ShutdownPlayers();
