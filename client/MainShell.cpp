// The main window's side of client/Shell.h: what the units around it read of
// it and the orders they give it.
#include "client/Shell.h"

#include "client/Main.h"

// Gives other units free functions in place of direct access to the main form. Each call reads the
// global MainForm when it is made. While that is null, the getters return null, false, zero or an
// empty node, and the orders do nothing.
TForm* MainWindowForm() { return MainForm; }

HWND MainWindowHandle() { return MainForm ? MainForm->Handle() : nullptr; }

HWND WallPanelHandle() { return MainForm ? MainForm->PnlVideoParent->Handle() : nullptr; }

THostBook* MainHostBook() { return MainForm ? MainForm->HostBook.get() : nullptr; }

TBookDocument* MainBookDocument() { return MainForm ? MainForm->XMLDocument : nullptr; }

TBookNode MainHostBookRoot() { return MainForm ? MainForm->HostBookRoot : TBookNode(); }

// The range is checked before the array is read, so an index outside 0 to kWindowSlots - 1 gives
// null.
TfcImageBtn* GetChannelButton(int w) {
  return MainForm && w >= 0 && w < kWindowSlots ? MainForm->ChannelBtn[w] : nullptr;
}

TLightBtn* GetLightButton(int w) { return MainForm && w >= 0 && w < kWindowSlots ? MainForm->LightBtn[w] : nullptr; }

int VideoStandardSetting() { return MainForm ? MainForm->VideoFormatValue : 0; }

// An idle limit rules out automatic reconnects: with DisconnectTicks at 10 this is false even when
// AutoReconnectOn is 1.
bool AutoReconnectSettings() {
  return MainForm && MainForm->DisconnectTicks == 0 && MainForm->AutoReconnectOn != 0 && !MainForm->NoAutoReconnect;
}

bool TalkRunning() { return MainForm && MainForm->Talking; }

bool TourRunning() { return MainForm && MainForm->Touring; }

// Suspending a tour stops it first, so a held tour is true here and false in TourRunning.
bool TourHeld() { return MainForm && MainForm->TourSuspended; }

void StopCameraTour() {
  if (MainForm) MainForm->StopTour();
}

void TourWindowConnectEnded(int w, uint32_t attempt, int result) {
  if (MainForm) MainForm->TourConnectEnded(w, attempt, result);
}

void WindowReconnectStarted(int w) {
  if (MainForm) MainForm->ReconnectStarted(w);
}

void WindowReconnectDone(int w) {
  if (MainForm) MainForm->ReconnectDone(w);
}

void RestartIdleCount(bool startTimer) {
  if (MainForm) MainForm->ResetIdleCount(startTimer);
}

void SetIdleDisconnect(int ticks, bool autoReconnect) {
  TMainForm* m = MainForm;
  if (!m) return;
  // Off while the limit changes; zero ticks leave it off, which means no idle disconnect.
  m->Tdisconnect->SetEnabled(false);
  m->DisconnectTicks = ticks;
  if (ticks != 0) m->Tdisconnect->SetEnabled(true);
  m->AutoReconnectOn = autoReconnect ? 1 : 0;
}

void StartPlaybackTrack() {
  if (MainForm) MainForm->UpTrackTime->SetEnabled(true);
}
