// The strip of controls under the playback picture: play, pause, stop, speed,
// sound, position, clip, snapshot, full screen and the facts of the file.
// It keeps the play state and turns every action into one of the playback
// dialog's messages; it never calls the engine.
#pragma once
#include <functional>
#include <string>

#include "suite/messages.h"
#include "ui/ui.h"
#include "usbreader/core/records.h"
#include "usbreader/sliders.h"

namespace dorrak {

// The playback dialog's messages (wParam as noted, lParam 0).
enum PlayMessage : UINT {
  kPlayRun = WM_USB_PLAY_RUN,        // open when needed, then run
  kPlayPause = WM_USB_PLAY_PAUSE,      // 1
  kPlayStop = WM_USB_PLAY_STOP,
  kPlaySpeed = WM_USB_PLAY_SPEED,      // speed slider position
  kPlayVolume = WM_USB_PLAY_VOLUME,     // hundredths of a decibel
  kPlaySeek = WM_USB_PLAY_SEEK,       // seconds from the file's start
  kPlayClip = WM_USB_PLAY_CLIP,       // record button's check state
  kPlaySnapshot = WM_USB_PLAY_SNAPSHOT,
  kPlayStep = WM_USB_PLAY_STEP,
  kPlayFullScreen = WM_USB_PLAY_FULLSCREEN, // full-screen flag
};

enum PanelId {
  kPanelPosition = 1018, kPanelPlay = 1008, kPanelPause = 1009, kPanelStop = 1010, kPanelSpeed = 1053,
  kPanelNormalSpeed = 1014, kPanelRecord = 1054, kPanelCapture = 1055, kPanelFullScreen = 1001, kPanelSound = 1013,
  kPanelVolume = 101, kPanelInfo = 1052,
};

enum PlayState { kPlaying = 1, kPaused = 2, kStopped = 3 };

class TControlPanel {
 public:
  // The panel's controls on `panel`, a borderless child of the dialog `owner`.
  TControlPanel(TForm* owner, TPanel* panel);
  void SetState(PlayState s);
  PlayState State() const { return state_; }
  void EnableSound(bool e);
  bool SoundOn() const;
  int VolumeValue() const { return volume_->Value(); }
  int SpeedPosition() const { return speed_->Position(); }
  // Clears the list; with a record, its six lines and the slider's range.
  void ShowFileInfo(const FileInfo* file);
  void SetPosition(int seconds);
  // The record button released without asking for a clip's end: the clip
  // has already ended.
  void ShowNotRecording();
  int Position() const { return position_->Position(); }
  void Layout(int cx, int cy);
  // The tips and the information list's lines from the current texts.
  void ReloadTexts();
  // The position slider pressed (the dialog stops its position timer) and
  // released (the dialog starts it again when playing).
  std::function<void()> OnPositionPressed;
  std::function<void(bool playing)> OnPositionReleased;

 private:
  void Send(UINT message, WPARAM w = 0);
  void Post(UINT message, WPARAM w = 0);
  void PlayClick();
  void PauseClick();
  void StopClick();
  void SoundClick();
  void SpeedChanged();
  void ReplaceSpeedLine();
  std::string SpeedLine() const;
  void SetButtonTips(const char* pause, const char* play);
  void VolumeMessage();
  void FillInfo();

  TForm* owner_;
  TPanel* panel_;
  PlayState state_ = kStopped;
  bool soundEnabled_ = false;
  bool quiet_ = false;   // the speed slider set from code
  const char* playTip_ = "IDD_CONTROL_PLAY";
  const char* pauseTip_ = "IDD_CONTROL_PAUSE";
  TPositionSlider* position_;
  TButton* play_;
  TButton* pause_;
  TButton* stop_;
  TTrackBar* speed_;
  TButton* normal_;
  TCheckBox* record_;
  TButton* capture_;
  TButton* fullScreen_;
  TCheckBox* sound_;
  TVolumeSlider* volume_;
  TListBox* info_;
  bool hasFile_ = false;
  FileInfo file_{};
};

}  // namespace dorrak
