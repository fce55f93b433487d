/*
 * Builds the playback controls and turns clicks and slider moves into messages to the owner form.
 * A click does not set the play state itself: the handlers only read state_, and SetState stores
 * it and enables the controls that fit. The quiet_ flag marks changes made from code, so that the
 * speed and record handlers do not report them as the user's. The info list ends with the speed
 * line, which is replaced on its own when the speed changes.
 */
#include "usbreader/controlpanel.h"

#include <algorithm>

#include "usbreader/core/texts.h"

namespace dorrak {
namespace {

// A check box that looks like a button and stays pressed while checked.
class TPushCheck : public TCheckBox {
 public:
  explicit TPushCheck(TComponent* owner) : TCheckBox(owner) {}

 protected:
  void GetCreateParams(CreateParams& p) override {
    TCheckBox::GetCreateParams(p);
    // Added after the base class has filled in the parameters, which would otherwise overwrite it.
    p.style |= BS_PUSHLIKE;
  }
};

// Lines to read, none to choose.
class TInfoList : public TListBox {
 public:
  explicit TInfoList(TComponent* owner) : TListBox(owner) {}

 protected:
  void GetCreateParams(CreateParams& p) override {
    TListBox::GetCreateParams(p);
    p.style |= LBS_NOSEL | WS_VSCROLL;
  }
};

// The id doubles as the fallback, so a missing text shows up as its id.
std::string Text(const char* id) { return ui::LoadTextOr(id, id); }

// Without a text id the bare number is shown.
std::string ValueText(const char* id, uint32_t value) { return id ? Text(id) : std::to_string(value); }

}  // namespace

TControlPanel::TControlPanel(TForm* owner, TPanel* panel) : owner_(owner), panel_(panel) {
  panel_->SetBevelOuter(bvNone);
  position_ = ui::Make<TPositionSlider>(owner, {panel, 0, 0, 400, 22, "", nullptr, kPanelPosition},
                                        [](TTrackBar* t) { t->ShowTicks = false; });
  auto button = [&](int id, int x, const char* caption) {
    return ui::Make<TButton>(owner, {panel, x, 29, 27, 28, caption, nullptr, id});
  };
  play_ = button(kPanelPlay, 2, ">");
  pause_ = button(kPanelPause, 29, "||");
  stop_ = button(kPanelStop, 57, "[]");
  speed_ = ui::Make<TTrackBar>(owner, {panel, 94, 29, 64, 28, "", nullptr, kPanelSpeed},
                               [](TTrackBar* t) { t->ShowTicks = false; });
  normal_ = button(kPanelNormalSpeed, 162, "1x");
  record_ = ui::Make<TPushCheck>(owner, {panel, 199, 29, 27, 28, "R", nullptr, kPanelRecord});
  capture_ = button(kPanelCapture, 226, "C");
  fullScreen_ = button(kPanelFullScreen, 265, "F");
  sound_ = ui::Make<TPushCheck>(owner, {panel, 290, 27, 28, 26, "S", nullptr, kPanelSound});
  volume_ = ui::Make<TVolumeSlider>(owner, {panel, 319, 27, 80, 26, "", nullptr, kPanelVolume});
  info_ = ui::Make<TInfoList>(owner, {panel, 0, 58, 400, 80, "", nullptr, kPanelInfo});

  speed_->SetRange(500, 8000);
  quiet_ = true;
  speed_->SetPosition(2000);
  quiet_ = false;
  sound_->SetChecked(true);
  volume_->SetMaximum(3000);
  volume_->SetValue(2000);
  ReloadTexts();

  play_->OnClick = [this](TObject*) { PlayClick(); };
  pause_->OnClick = [this](TObject*) { PauseClick(); };
  stop_->OnClick = [this](TObject*) { StopClick(); };
  normal_->OnClick = [this](TObject*) {
    // 2000 is normal speed. The handler of the slider is kept quiet because the message and the
    // new line follow here, and would otherwise come twice.
    quiet_ = true;
    speed_->SetPosition(2000);
    quiet_ = false;
    Post(kPlaySpeed, static_cast<WPARAM>(speed_->Position()));
    ReplaceSpeedLine();
  };
  speed_->OnChange = [this](TObject*) {
    if (!quiet_) SpeedChanged();
  };
  record_->OnClick = [this](TObject*) {
    // The check prevents a message when ShowNotRecording releases the button.
    if (!quiet_) Post(kPlayClip, record_->Checked() ? 1 : 0);
  };
  capture_->OnClick = [this](TObject*) { Post(kPlaySnapshot); };
  fullScreen_->OnClick = [this](TObject*) { Post(kPlayFullScreen, 1); };
  sound_->OnClick = [this](TObject*) { SoundClick(); };

  for (UINT m : {kVolumePressed, kVolumeReleased, kVolumeDragged})
    panel_->SetMessageHandler(m, [this](TMessage&) {
      VolumeMessage();
      return true;
    });
  panel_->SetMessageHandler(kPositionPressed, [this](TMessage&) {
    if (OnPositionPressed) OnPositionPressed();
    return true;
  });
  panel_->SetMessageHandler(kPositionReleased, [this](TMessage&) {
    // The seek is only queued, so the callback below runs before the dialog handles it.
    Post(kPlaySeek, static_cast<WPARAM>(position_->Position()));
    if (OnPositionReleased) OnPositionReleased(state_ == kPlaying);
    return true;
  });
  SetState(kStopped);
  EnableSound(false);
}

// Uses the tip ids stored last, so a change of texts during a pause keeps the swapped tips of the
// play and pause buttons. The list is filled again only when a file is shown.
void TControlPanel::ReloadTexts() {
  struct Tip {
    TControl* control;
    const char* id;
  };
  const Tip tips[] = {{play_, playTip_},
                      {pause_, pauseTip_},
                      {stop_, "IDD_CONTROL_STOP"},
                      {speed_, "IDD_CONTROL_SPEED"},
                      {normal_, "IDD_CONTROL_NORMALSPEED"},
                      {record_, "IDD_CONTROL_RECORDER"},
                      {capture_, "IDD_CONTROL_CAPTURE"},
                      {fullScreen_, "IDD_CONTROL_FULLSCREEN"},
                      {sound_, "IDD_CONTROL_MUTE"},
                      {volume_, "IDD_CONTROL_VOICE"}};
  for (const Tip& t : tips) {
    t.control->SetHint(Text(t.id));
    t.control->SetShowHint(true);
  }
  if (hasFile_) FillInfo();
}

void TControlPanel::SetButtonTips(const char* pause, const char* play) {
  // Only the pointers are kept, so the ids must outlive the panel, as string literals do.
  pauseTip_ = pause;
  playTip_ = play;
  pause_->SetHint(Text(pause));
  play_->SetHint(Text(play));
}

// Send returns after the owner has handled the message, so a series of them takes effect in order;
// Post only queues it.
void TControlPanel::Send(UINT message, WPARAM w) { SendMessageA(owner_->Handle(), message, w, 0); }
void TControlPanel::Post(UINT message, WPARAM w) { PostMessageA(owner_->Handle(), message, w, 0); }

// Speed, clip and snapshot work only while playing; pause, stop and full screen also while paused.
// A pause leaves the position slider as it was, and a stop disables it and returns it to 0.
void TControlPanel::SetState(PlayState s) {
  state_ = s;
  play_->SetEnabled(s != kPlaying);
  pause_->SetEnabled(s != kStopped);
  stop_->SetEnabled(s != kStopped);
  for (TControl* c : {static_cast<TControl*>(normal_), static_cast<TControl*>(speed_),
                      static_cast<TControl*>(record_), static_cast<TControl*>(capture_)})
    c->SetEnabled(s == kPlaying);
  if (s == kPlaying) position_->SetEnabled(true);
  if (s == kStopped) {
    position_->SetEnabled(false);
    position_->SetPosition(0);
  }
  fullScreen_->SetEnabled(s != kStopped);
}

void TControlPanel::EnableSound(bool e) {
  soundEnabled_ = e;
  sound_->SetEnabled(e);
  // The volume slider needs both: sound available and the sound button checked.
  volume_->SetEnabled(e && sound_->Checked());
}

bool TControlPanel::SoundOn() const { return sound_->Checked(); }

// While paused this button steps; from a stop it starts at normal speed. While playing it does
// nothing.
void TControlPanel::PlayClick() {
  if (state_ == kPaused) {
    Send(kPlayStep);
  } else if (state_ == kStopped) {
    quiet_ = true;
    speed_->SetPosition(2000);
    quiet_ = false;
    Send(kPlayRun);
  }
}

// While paused this button resumes, and the tips of both buttons change to match.
void TControlPanel::PauseClick() {
  if (state_ == kPaused) {
    Send(kPlayRun);
    // Sent after the run message, so that playback goes on at the speed the slider shows.
    Send(kPlaySpeed, static_cast<WPARAM>(speed_->Position()));
    SetButtonTips("IDD_CONTROL_PAUSE", "IDD_CONTROL_PLAY");
  } else if (state_ == kPlaying) {
    Send(kPlayPause, 1);
    // In hundredths of a decibel, so -100 dB, which silences the sound. The negative value travels
    // in an unsigned WPARAM, and the receiver must cast it back to a signed type.
    Send(kPlayVolume, static_cast<WPARAM>(-10000));
    SetButtonTips("IDD_CONTROL_PLAY", "IDD_CONTROL_STEP");
  }
}

void TControlPanel::StopClick() {
  SetButtonTips("IDD_CONTROL_PAUSE", "IDD_CONTROL_PLAY");
  Send(kPlayStop);
}

void TControlPanel::SoundClick() {
  const bool on = sound_->Checked();
  volume_->SetEnabled(on && sound_->Enabled());
  sound_->SetCaption(on ? "S" : "-");
  int v = -10000;
  // Slider value 2000 gives 2000 - 3000 = -1000, or -10 dB. Value 0, the button off or any speed
  // other than normal sends -10000.
  if (on && volume_->Value() != 0 && speed_->Position() == 2000) v = volume_->Value() - 3000;
  Send(kPlayVolume, static_cast<WPARAM>(v));
}

void TControlPanel::VolumeMessage() { Send(kPlayVolume, static_cast<WPARAM>(VolumeToSend(volume_->Value()))); }

void TControlPanel::SpeedChanged() {
  Post(kPlaySpeed, static_cast<WPARAM>(speed_->Position()));
  ReplaceSpeedLine();
}

std::string TControlPanel::SpeedLine() const {
  return Text("IDS_PLAY_SPEED") + ":" + SpeedFactorText(speed_->Position()) + Text("IDS_SPEED");
}

void TControlPanel::ReplaceSpeedLine() {
  // Relies on the speed line being last in the list, so FillInfo must go on adding it last. An
  // empty list just gains the line.
  const int n = info_->Items->Count();
  if (n > 0) info_->Items->Delete(n - 1);
  info_->Items->Add(SpeedLine());
}

void TControlPanel::ShowFileInfo(const FileInfo* file) {
  hasFile_ = file != nullptr;
  info_->Items->Clear();
  if (!file) return;
  // Copied because ReloadTexts may fill the list again after the caller's record is gone.
  file_ = *file;
  FillInfo();
  const int64_t duration = DurationSeconds(file->start, file->end);
  // One slider step is one second. An end before the start gives 0, and a longer span than an int
  // can hold is cut to INT32_MAX.
  position_->SetRange(0, static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(duration, INT32_MAX))));
  position_->SetPosition(0);
}

void TControlPanel::FillInfo() {
  info_->Items->Clear();
  info_->Items->Add(Text("IDS_CHANNEL_NUM") + ":" + std::to_string(file_.channel));
  // The limit applies only to the text lookup: quality 9 looks up entry 4, but if that has no
  // text, 9 itself is shown.
  info_->Items->Add(Text("IDS_RECORDE_QUALITY") + ":" +
                    ValueText(QualityTextId(std::min<uint32_t>(file_.quality, 4)), file_.quality));
  info_->Items->Add(Text("IDS_RECORDE_TYPE") + ":" + ValueText(TypeTextId(std::min<uint32_t>(file_.type, 3)), file_.type));
  info_->Items->Add(Text("IDD_SEARCHCONDITION_STATIC_3") + ":" + PanelDateTimeText(file_.start));
  info_->Items->Add(Text("IDD_SEARCHCONDITION_STATIC_4") + ":" + PanelDateTimeText(file_.end));
  info_->Items->Add(SpeedLine());
}

void TControlPanel::SetPosition(int seconds) { position_->SetPosition(seconds); }

void TControlPanel::ShowNotRecording() {
  quiet_ = true;
  record_->SetChecked(false);
  quiet_ = false;
}

// Sound and volume keep their distance from the right edge and the list from the bottom. A size of
// 400 by 138 gives the constructor's places: volume at 319, sound at 290, list at 58.
void TControlPanel::Layout(int cx, int cy) {
  volume_->SetBounds(cx - 81, 27, 80, 26);
  position_->SetBounds(0, 0, cx, 22);
  sound_->SetBounds(cx - 110, 27, 28, 26);
  info_->SetBounds(0, cy - 80, cx, 80);
}

}  // namespace dorrak
