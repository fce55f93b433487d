// The floating control bar over the video wall. It acts on the focused video
// window; here it carries the remote playback controls and its close button.
#pragma once
#include <cstdint>
#include <functional>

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

  // Full screen, sound, the preset bar's button, camera control and the
  // camera's switch menu (Floatptz.cpp).
  TfcImageBtn* fcFullScreenBtn;
  TfcImageBtn* fcMuteBtn;  // down while the focused window is muted
  TfcImageBtn* fcLuminace1Btn;
  TfcImageBtn* fcLuminace2Btn;
  TfcImageBtn* fcImageBtn1;
  TfcImageBtn* fcYunUpBtn;
  TfcImageBtn* fcYunDownBtn;
  TfcImageBtn* fcYunLeftBtn;
  TfcImageBtn* fcYunRightBtn;
  TfcImageBtn* fcZoom1Btn;
  TfcImageBtn* fcZoom2Btn;
  TfcImageBtn* fcLens1Btn;
  TfcImageBtn* fcLens2Btn;
  TPopupMenu* PopupMenu;
  TMenuItem* MnuYun[5];
  void CreateCameraControls();
  // The controls of the live columns for window w, as ShowFloatBar opens the bar.
  void ApplyCameraLook(int w);
  // Switch captions: the texts, then the recorder's names from "SwitchName.ini".
  void ApplySwitchNames();
  void fcImageBtn1Click(TObject* Sender);
  void MnuYun1Click(TObject* Sender);

 private:
  // The slider's press and arrow keys seek at once.
  void TrackBarWndProc();
  void SeekTo(int position);
  bool settingPosition_ = false;
};

extern TFloat* Float;

// What the bar's buttons do to a window's playback and recording (the
// remote playback's and the live recording's functions); the main window
// sets them at its start.
struct TFloatActions {
  std::function<void(int w)> playOrStep, pauseOrResume, endCurrentFile, playPreviousFile, playNextFile, nextPlaySpeed;
  std::function<void(int w, TTrackBar* slider)> updatePlayPosition;
  std::function<void(int w)> toggleRecording;
};
extern TFloatActions FloatActions;

// Sets the bar's controls for window w and shows it (hides it for an idle window).
void ShowFloatBar(int w);
// Jumps window w's remote playback to the slider's position.
void SeekFromTrackBar(TTrackBar* slider, int w);
// Silences window w's sound (on) or gives it back.
void SetWindowMute(int w, bool on);
// A camera-control datagram for w: group 0 pan and tilt, 1 lens, 2 picture.
void SendPtz(int w, int group, int code);
// Writes w's session byte into byte 4 of the 11-byte packet and sends it on w's datagram socket.
void SendWindowPacket(uint8_t packet[11], int w);
