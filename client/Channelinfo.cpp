#include "client/Channelinfo.h"

#include "client/Lightbtn.h"
#include "client/Livesession.h"
#include "client/Main.h"
#include "outside/yarrow/yarrow.h"

int FocusWindow = 0;
int SplitMode = 0;

namespace {
_CHANNEL_INFO ChannelTable[kWindowSlots];
}

_CHANNEL_INFO* GetChannelInfo(int w) { return w >= 0 && w < kWindowSlots ? &ChannelTable[w] : nullptr; }

void InitChannelTable() {
  for (_CHANNEL_INFO& c : ChannelTable) {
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
  const _CHANNEL_INFO& c = ChannelTable[w];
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
  for (_CHANNEL_INFO& c : ChannelTable) {
    CloseWindowSession(static_cast<int>(&c - ChannelTable));
    if (c.playerHandle >= 0) {
      NetClosePlayer(c.playerHandle);
      c.playerHandle = -1;
    }
    c.state = kWindowIdle;
  }
  YarrowerCleanup();
}
