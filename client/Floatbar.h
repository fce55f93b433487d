// The floating control bar over the video wall. It acts on the focused video
// window; here it carries the remote playback controls and its close button.
#pragma once
#include "client/Floatids.h"
#include "ui/ui.h"

class TFloat : public TForm {
 public:
  explicit TFloat(TComponent* AOwner);

  TfcImageBtn* fcPlayBtn;
  TfcImageBtn* fcPauseBtn;
  TfcImageBtn* fcStopBtn;
  TfcImageBtn* fcPreviewBtn;
  TfcImageBtn* fcSpeedBtn;
  TfcImageBtn* fcNextBtn;
  TfcImageBtn* fcCloseBtn;
  TfcImageBtn* fcSnapBtn;
  TfcImageBtn* fcRecordBtn;  // down while the focused window records
  TTrackBar* TrackBar;
  TTimer* TmUpdateTrackbar;

  // Which playback hints the bar's last opening applied.
  bool HintsPlaying = false;
  bool HintsPaused = false;
  bool HintsEnded = false;

  // Moves the slider from code; only the operator's moves seek.
  void SetTrackPosition(int position);
  void ApplyStateHints();

  void fcPlayBtnClick(TObject* Sender);
  void fcPauseBtnClick(TObject* Sender);
  void fcStopBtnClick(TObject* Sender);
  void fcPreviewBtnClick(TObject* Sender);
  void fcNextBtnClick(TObject* Sender);
  void fcSpeedBtnClick(TObject* Sender);
  void fcCloseBtnClick(TObject* Sender);
  void TrackBarChange(TObject* Sender);
  void TmUpdateTrackbarTimer(TObject* Sender);

 private:
  bool settingPosition_ = false;
};

extern TFloat* Float;

// Sets the bar's controls for window w and shows it (hides it for an idle window).
void ShowFloatBar(int w);
// Jumps window w's remote playback to the slider's position.
void SeekFromTrackBar(TTrackBar* slider, int w);
