// The main window's commands of remote playback.
#include "client/Channelinfo.h"
#include "client/F_search_condition.h"
#include "client/Floatbar.h"
#include "client/Main.h"
#include "client/Remoteplay.h"

void TMainForm::RemotePlayClick(TObject*) {
  if (Touring || TourSuspended) {
    ui::MessageBoxById("IDM_M12", "IDM_TITLE_ERROR", MB_OK | MB_ICONERROR);
    return;
  }
  SearchCondition->ShowModal();
}

void TMainForm::StartPlayBackClick(TObject* Sender) { RemotePlayClick(Sender); }

void TMainForm::StopPlayBackClick(TObject*) { StopPlayback(FocusWindow); }

void TMainForm::UpTrackTimeTimer(TObject*) { PlaybackTick(); }

void TMainForm::PnlVideoParentDblClick(TObject*) { ShowFloatBar(FocusWindow); }
