#include "client/Channelinfo.h"

#include "client/Lightbtn.h"
#include "client/Livesession.h"
#include "client/Main.h"
#include "client/Wall.h"
#include "outside/yarrow/yarrow.h"

int FocusWindow = 0;
int SplitMode = 0;

_CHANNEL_INFO* GetChannelInfo(int w) {
  TWallWindow* x = Wall().Window(w);
  return x ? &x->record : nullptr;
}

void InitChannelTable() {
  for (int w = 0; w < kWindowSlots; ++w) {
    _CHANNEL_INFO& c = *GetChannelInfo(w);
    c.session.reset();
    c.state = kWindowIdle;
    c.speed = 0;
    c.mute = 0;
    c.audio = 1;
    c.playerHandle = -1;
    c.mode = kModeNone;
    c.loginStatus = kLoginNoCamera;
    c.hostName.clear();
    c.channelName.clear();
    c.alarmState = kAlarmNone;
  }
}

void SetFocusWindow(int w) {
  if (w < 0 || w >= kWindowSlots || w == FocusWindow) return;
  FocusWindow = w;
  const _CHANNEL_INFO& c = *GetChannelInfo(w);
  if (c.playerHandle >= 0) YarrowerSendCommand(c.playerHandle, 10, MainForm && MainForm->Talking ? -10000 : 0);
}

void SelectWindow(int w) {
  TfcImageBtn* old = GetChannelButton(FocusWindow);
  if (!old) return;
  old->SetDown(false);
  SetFocusWindow(w);
  if (TfcImageBtn* now = GetChannelButton(w)) now->SetDown(true);
}

void SetLayoutOne() {
  YarrowerSetSplitMode(YarrowerGetFocus(0), 0);
  SplitMode = 0;
}

void SetLayoutFour() {
  YarrowerSetSplitMode(0, 1);
  SplitMode = 1;
}

void SetLayoutSix() {
  YarrowerSetSplitMode(0, 2);
  SplitMode = 2;
}

void SetLayoutNine() {
  YarrowerSetSplitMode(0, 3);
  SplitMode = 3;
}

TfcImageBtn* GetChannelButton(int w) {
  return MainForm && w >= 0 && w < kWindowSlots ? MainForm->ChannelBtn[w] : nullptr;
}

TLightBtn* GetLightButton(int w) { return MainForm && w >= 0 && w < kWindowSlots ? MainForm->LightBtn[w] : nullptr; }

void ShutdownPlayers() {
  for (int w = 0; w < kWindowSlots; ++w) {
    _CHANNEL_INFO& c = *GetChannelInfo(w);
    CloseWindowSession(w);
    if (c.playerHandle >= 0) {
      NetClosePlayer(c.playerHandle);
      c.playerHandle = -1;
    }
    c.state = kWindowIdle;
  }
  YarrowerCleanup();
}
