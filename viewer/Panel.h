// The player panel: Brenviker's main window, a captionless face from which
// the operator chooses stream files and plays them in the video window.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "control/core/streamfileinfo.h"
#include "ui/registry.h"
#include "ui/ui.h"
#include "viewer/core/panelcore.h"

class TPanelForm : public TForm {
 public:
  explicit TPanelForm(TComponent* owner);

  TButton *PlayButton, *PauseButton, *StopButton, *NextButton, *FFButton, *RecordButton, *CameraButton;
  TButton *FormerFileButton, *NextFileButton, *LMDButton1, *LMDButton2;
  TLabel *Speed1, *Speed2, *Speed4, *Speed12, *Speed14;
  TTrackBar* LMDTrackBar1;
  TButton *Sound, *SoundaddButton, *SoundlowButton, *OpenFile, *Setting, *FullScreen, *Help;
  TPanel *UpperPanel, *LowerPanel, *Shape1, *Shape2;
  TLabel *LMDSimpleLabel11, *LMDSimpleLabel12, *LMDSimpleLabel3, *LMDSimpleLabel4, *SecondLabel;
  TLabel *LMDSimpleLabel1, *NoLabel, *StartTimeLabel, *EndTimeLabel, *RecordTypeLabel, *RecordQualityLabel,
      *PlaySpeedLabel;
  TOpenDialog* OpenDialog1;
  TTimer* Timer1;

  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormPaint(TObject* Sender);
  void FormMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void OpenFileClick(TObject* Sender);
  void PlayButtonClick(TObject* Sender);
  void PauseButtonClick(TObject* Sender);
  void StopButtonClick(TObject* Sender);
  void NextButtonClick(TObject* Sender);
  void FFButtonClick(TObject* Sender);
  void SpeedClick(int index);
  void SoundClick(TObject* Sender);
  void SoundaddButtonClick(TObject* Sender);
  void SoundlowButtonClick(TObject* Sender);
  void RecordButtonClick(TObject* Sender);
  void CameraButtonClick(TObject* Sender);
  void NextFileButtonClick(TObject* Sender);
  void FormerFileButtonClick(TObject* Sender);
  void Timer1Timer(TObject* Sender);
  void FullScreenClick(TObject* Sender);
  void SettingClick(TObject* Sender);
  void HelpClick(TObject* Sender);

  void RefreshFileInfo(const std::string& file);
  void RefreshSound();
  // The panel's texts in the language of the open section, with those that
  // follow the state and the file played (and the picture's on-screen text).
  void ApplyPanelTexts();
  // Places the file row's values and the header's names over them, from
  // the header's text and the widest text each value can show.
  void LayOutValueRow(const std::string& header);
  // Applies one of the panel's states to its controls.
  void SetState(brenviker::PanelState state);
  // A clip records (the record lamp is lit).
  bool Recording() const;
  // What the Record button does when it stops a clip.
  void FinishClip();
  // The control ended the clip: its disk took no more.
  void ClipCut();

 private:
  // The file row keeps this far from the lower panel's left and right edges,
  // and its values at least this far apart.
  static constexpr int kRowMargin = 8, kRowGap = 8;
  void SetSpeedLabels();
  void SetLamps(bool playing);
  void ClearValues();
  void StartList(bool fullVolumeFirst);
  void SetFileButtons(int target);
  // Previous or next file: plays file target of the list and moves the index by step.
  void MoveInList(int target, int step);
  long Info() const;
  bool TrackBarMessage(TMessage& m);
  // The bar's position under a point of its client area, as its channel shows it.
  int TrackBarPositionAt(int x);
  void EndTrackBarDrag(int x);

  bool muted = false;
  int volume = brenviker::kVolumeStart;
  bool recording = false;
  int64_t fileLength = 0;
  // The file whose facts the row and the picture show, for a change of language.
  std::string shownFile_;
  int nextFileIndex = 1;
  int16_t speedIndex = 0;
  // The bar follows the pointer from a press until the release.
  bool trackDragging = false;
  // The texts the current state gave the Play and Pause hints and the play
  // lamp, read again when the language changes.
  const char* playHintId_ = "ID_PANEL_PLAYS";
  const char* pauseHintId_ = "IDD_CONTROL_PAUSE";
  const char* playLampId_ = "ID_PANEL_PLAYS";
  std::unique_ptr<TRegistry> Registry;
  std::vector<std::string> qualityNames_, typeNames_;
};
extern TPanelForm* PanelForm;

// The record the control fills for every file played: a static of the
// program, so its address fits the control's 32-bit parameter.
extern quillon::STREAM_FILE_INFO g_StreamFileInfo;
