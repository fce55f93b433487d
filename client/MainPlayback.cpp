// The main window's commands of remote playback.
#include "client/Channelinfo.h"
#include "client/F_search_condition.h"
#include "client/Floatbar.h"
#include "client/Liverecord.h"
#include "client/Livesession.h"
#include "client/Main.h"
#include "client/Remoteplay.h"
#include "client/Videosearch.h"
#include "ui/dialogs.h"

// Ties the main window to remote playback. Both start commands open the search dialog, which is
// refused during a tour, even a suspended one. Stopping and the double click act on FocusWindow,
// while a timer drives PlaybackTick.
void TMainForm::RemotePlayClick(TObject*) {
  if (Touring || TourSuspended) {
    ui::ShowBoxById(ui::BoxKind::Error, "IDM_M12");
    return;
  }
  // Set before the dialog is shown, so the search can open its result list. The modal result is
  // saved before the list is freed.
  SearchCondition->ShowResults = [](TForm* owner) {
    auto* list = new TSearchResponse(owner);
    const TModalResult r = list->ShowModal();
    Free(list);
    return r;
  };
  SearchCondition->ShowModal();
}

void TMainForm::BindPlaybackHooks() {
  // The float bar reaches playback only through these function pointers, so they must be set
  // before it is used.
  FloatActions.playOrStep = PlayOrStep;
  FloatActions.pauseOrResume = PauseOrResume;
  FloatActions.endCurrentFile = EndCurrentFile;
  FloatActions.playPreviousFile = PlayPreviousFile;
  FloatActions.playNextFile = PlayNextFile;
  FloatActions.nextPlaySpeed = NextPlaySpeed;
  FloatActions.updatePlayPosition = UpdatePlayPosition;
  FloatActions.toggleRecording = ToggleRecording;
  TPlaybackHooks hooks;
  hooks.sessionArrived = PlaybackSessionArrived;
  hooks.streamEnded = PlaybackStreamEnded;
  SetPlaybackHooks(std::move(hooks));
}

void TMainForm::StartPlayBackClick(TObject* Sender) { RemotePlayClick(Sender); }

void TMainForm::StopPlayBackClick(TObject*) { StopPlayback(FocusWindow); }

void TMainForm::UpTrackTimeTimer(TObject*) { PlaybackTick(); }

void TMainForm::PnlVideoParentDblClick(TObject*) { ShowFloatBar(FocusWindow); }
