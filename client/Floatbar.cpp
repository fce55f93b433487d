/*
 * Builds the floating playback bar and keeps its buttons, hints and slider in step with a window
 * of the wall. The playback and record buttons hand FocusWindow to the callbacks in FloatActions.
 * ShowFloatBar turns a window's state into enabled buttons and hint flags before it shows the bar.
 * While the bar is active, a timer asks once a second for the play position, and slider moves by
 * the operator become jumps in the file through SeekFromTrackBar. The settingPosition_ flag tells
 * the program's own slider changes from the operator's.
 */
#include "client/Floatbar.h"

#include "client/Channelinfo.h"
#include "client/Glyphs.h"
#include "client/Shell.h"
#include "client/Wall.h"
#include "suite/messages.h"
#include "client/Ptzpresetbar.h"
#include "client/Snapshot.h"
#include "outside/yarrow/yarrow.h"

TFloat* Float = nullptr;
TFloatActions FloatActions;

namespace {

const TColor kBarFace = RGBColor(40, 44, 56);
const TColor kButtonFace = RGBColor(70, 90, 130);

// A button's action on the focused window.
void Act(const std::function<void(int)>& action) {
  // An action that has not been set is an empty std::function, and calling one would throw.
  if (action) action(FocusWindow);
}

// The bar's outline: a rounded body for the playback half and a round pad
// for the camera buttons, as its picture shows them.
HRGN BarOutline() {
  TBitmap shape;
  shape.SetSize(315, 93);
  TCanvas* c = shape.Canvas();
  c->Brush()->SetStyle(bsSolid);
  // Fuchsia marks what does not belong to the bar; RegionFromBitmap gets it as the colour to leave
  // out, so neither shape may be drawn in it.
  c->Brush()->SetColor(clFuchsia);
  c->FillRect(TRect(0, 0, 315, 93));
  c->Brush()->SetColor(kBarFace);
  c->Pen()->SetColor(kBarFace);
  c->RoundRect(0, 8, 240, 93, 24, 24);
  // The pad starts at x 216 and the body ends at 240. The overlap joins them into one outline.
  c->Ellipse(216, 0, 315, 93);
  return ui::RegionFromBitmap(&shape, clFuchsia);
}

}  // namespace

TFloat::TFloat(TComponent* AOwner) : TForm(AOwner, "TFloat") {
  SetBorderStyle(bsNone);
  SetPosition(poDesigned);
  SetClientSize(315, 93);
  SetColor(kBarFace);
  SetRegion(BarOutline());
  const struct {
    TfcImageBtn** field;
    int id, x, y, w, h;
    const char* label;
    const char* hint;
    const char* hintId;
  } buttons[] = {
      {&fcPlayBtn, floatids::kPlayBtn, 46, 48, 24, 24, ">", "Play", "ID_FLOAT_PLAY_BH"},
      {&fcPauseBtn, floatids::kPauseBtn, 70, 48, 24, 24, "||", "Pause", "ID_FLOAT_PAUSE_BH"},
      {&fcStopBtn, floatids::kStopBtn, 95, 48, 24, 24, "[]", "Stop", "ID_FLOAT_STOP_BH"},
      {&fcPreviewBtn, floatids::kPreviewBtn, 122, 48, 24, 24, "|<", "Previous file", "ID_FLOAT_PREVIEW_BH"},
      {&fcSpeedBtn, floatids::kSpeedBtn, 146, 48, 24, 24, "S", "X1", nullptr},
      {&fcNextBtn, floatids::kNextBtn, 170, 48, 24, 24, ">|", "Next file", "ID_FLOAT_NEXT_BH"},
      {&fcCloseBtn, floatids::kCloseBtn, 56, 81, 20, 11, "", "Close", "ID_FLOAT_CLOSE_BH"},
      {&fcSnapBtn, floatids::kSnapBtn, 79, 81, 20, 11, "", "Snapshot", "ID_FLOAT_SNAP_BH"},
      {&fcRecordBtn, floatids::kRecordBtn, 13, 50, 33, 33, "R", "Record", "ID_FLOAT_RECORD_BH"},
  };
  for (const auto& b : buttons) {
    *b.field = ui::Make<TfcImageBtn>(this, {this, b.x, b.y, 0, 0, "", nullptr, b.id, b.hint, b.hintId});
    glyphs::SetButtonImages(*b.field, b.w, b.h, b.label, kButtonFace);
  }
  // The play and pause hints follow the playback state.
  Texts.AfterLoad = [this] {
    ApplyStateHints();
    ApplySwitchNames();
  };
  // Off until ShowFloatBar finds a window in playback.
  for (TfcImageBtn* b : {fcPlayBtn, fcPauseBtn, fcStopBtn, fcPreviewBtn, fcSpeedBtn, fcNextBtn}) b->SetEnabled(false);
  TrackBar = new TTrackBar(this);
  TrackBar->SetCtlId(floatids::kTrackBar);
  TrackBar->ShowTicks = false;
  TrackBar->SetParent(this);
  TrackBar->SetBounds(21, 22, 200, 22);
  TrackBar->SetRange(0, 100);
  // Starts at 1; both seek paths set it to 0 to hold off the next position update.
  TrackBar->Tag = 1;
  TmUpdateTrackbar = new TTimer(this);
  TmUpdateTrackbar->SetEnabled(false);
  TmUpdateTrackbar->SetInterval(1000);

  fcPlayBtn->OnClick = [this](TObject* s) { fcPlayBtnClick(s); };
  fcPauseBtn->OnClick = [this](TObject* s) { fcPauseBtnClick(s); };
  fcStopBtn->OnClick = [this](TObject* s) { fcStopBtnClick(s); };
  fcPreviewBtn->OnClick = [this](TObject* s) { fcPreviewBtnClick(s); };
  fcNextBtn->OnClick = [this](TObject* s) { fcNextBtnClick(s); };
  fcSpeedBtn->OnClick = [this](TObject* s) { fcSpeedBtnClick(s); };
  fcCloseBtn->OnClick = [this](TObject* s) { fcCloseBtnClick(s); };
  fcSnapBtn->OnClick = [](TObject*) { TakeSnapshot(); };
  fcRecordBtn->GroupIndex = 3;
  // With a group of its own and AllowAllUp, the button stays down after one click and comes up
  // again with the next.
  fcRecordBtn->AllowAllUp = true;
  fcRecordBtn->OnClick = [](TObject*) { Act(FloatActions.toggleRecording); };
  TrackBar->OnChange = [this](TObject* s) { TrackBarChange(s); };
  TmUpdateTrackbar->OnTimer = [this](TObject* s) { TmUpdateTrackbarTimer(s); };
  TrackBarWndProc();
  CreateCameraControls();
  OnActivate = [this](TObject* s) {
    Texts.Load();
    // Called directly, so that the slider is right at once and not only after the first second.
    TmUpdateTrackbarTimer(s);
    TmUpdateTrackbar->SetEnabled(true);
  };
  OnDeactivate = [this](TObject*) {
    SetTrackPosition(0);
    TmUpdateTrackbar->SetEnabled(false);
  };
}

// Without the flag, TrackBarChange could take the reset to 0 on deactivation for the operator's
// move and jump the file to its start.
void TFloat::SetTrackPosition(int position) {
  settingPosition_ = true;
  TrackBar->SetPosition(position);
  settingPosition_ = false;
}

// Repeats the hints ShowFloatBar chose, from the flags it left, once the texts have been loaded.
// In a paused window the play button steps and the pause button resumes, hence the texts for step
// and play. With no flag set the loaded hints stand.
void TFloat::ApplyStateHints() {
  if (HintsPlaying) fcPauseBtn->SetHint(ui::LoadText("ID_FLOAT_PAUSE_BH"));
  if (HintsPaused) {
    fcPlayBtn->SetHint(ui::LoadText("ID_FLOAT_STEP_BH"));
    fcPauseBtn->SetHint(ui::LoadText("ID_FLOAT_PLAY_BH"));
  }
  if (HintsEnded) fcPlayBtn->SetHint(ui::LoadText("ID_FLOAT_PLAY_BH"));
}

void TFloat::fcPlayBtnClick(TObject*) { Act(FloatActions.playOrStep); }
void TFloat::fcPauseBtnClick(TObject*) { Act(FloatActions.pauseOrResume); }
void TFloat::fcStopBtnClick(TObject*) { Act(FloatActions.endCurrentFile); }
void TFloat::fcPreviewBtnClick(TObject*) { Act(FloatActions.playPreviousFile); }
void TFloat::fcNextBtnClick(TObject*) { Act(FloatActions.playNextFile); }
void TFloat::fcSpeedBtnClick(TObject*) { Act(FloatActions.nextPlaySpeed); }

void TFloat::fcCloseBtnClick(TObject*) {
  Hide();
  if (FmPTZPresetBar) FmPTZPresetBar->Hide();
}

void TFloat::TrackBarChange(TObject*) {
  if (settingPosition_) return;
  // The operator moved the slider: the next update leaves it alone once.
  TmUpdateTrackbar->SetEnabled(false);
  TrackBar->Tag = 0;
  SeekFromTrackBar(TrackBar, FocusWindow);
  TmUpdateTrackbar->SetEnabled(true);
}

void TFloat::TrackBarWndProc() {
  // A press puts the slider where it is pressed (the slider's own handling
  // would page towards it); the arrow keys move it by one.
  TrackBar->SetMessageHandler(WM_LBUTTONDOWN, [this](TMessage& m) {
    const int x = static_cast<short>(LOWORD(m.LParam));
    const int width = TrackBar->Width();
    // With a width of 200 and a maximum of 100, a press at x = 50 gives 50 / 200 * 100 = 25. The
    // division has to be in floating point, as whole numbers would give 0 for presses short of the
    // right edge.
    SeekTo(width > 0 ? static_cast<int>(static_cast<double>(x) / width * TrackBar->Max()) : 0);
    m.Result = 0;
    return true;
  });
  TrackBar->SetMessageHandler(WM_KEYDOWN, [this](TMessage& m) {
    if (m.WParam == VK_LEFT || m.WParam == VK_UP) {
      // This may ask for a position one below the range, and the branch below for one above it.
      // SeekFromTrackBar reads the position back from the slider instead of using this number.
      SeekTo(TrackBar->Position() - 1);
    } else if (m.WParam == VK_RIGHT || m.WParam == VK_DOWN) {
      SeekTo(TrackBar->Position() + 1);
    } else {
      // Leaves other keys to the slider's own handling.
      return false;
    }
    m.Result = 0;
    return true;
  });
}

// Moves the slider with settingPosition_ set and then seeks itself, so a press or key sends one
// jump and not a second one through TrackBarChange. The timer is off meanwhile and starts a full
// interval afterwards.
void TFloat::SeekTo(int position) {
  TmUpdateTrackbar->SetEnabled(false);
  SetTrackPosition(position);
  TrackBar->Tag = 0;
  SeekFromTrackBar(TrackBar, FocusWindow);
  TmUpdateTrackbar->SetEnabled(true);
}

void TFloat::TmUpdateTrackbarTimer(TObject*) {
  if (InPlayback(Wall().StateOf(FocusWindow)))
    if (FloatActions.updatePlayPosition) FloatActions.updatePlayPosition(FocusWindow, TrackBar);
}

// Turns the slider's share of its range into a byte offset. Position 25 of 100 in a file of
// 3,000,000,000 bytes gives 25 * 3,000,000,000 / 100 = 750,000,000. Multiplying before dividing
// keeps the fraction, and the 64-bit type holds the product.
void SeekFromTrackBar(TTrackBar* slider, int w) {
  const _CHANNEL_INFO* c = GetChannelInfo(w);
  // Only player handles 0 to 9 are accepted, and a maximum of 0 would divide by zero.
  if (!c || !slider || c->playerHandle < 0 || c->playerHandle > 9 || slider->Max() <= 0) return;
  // The size is the recorder's 32-bit count: files of 2 GiB and more seek
  // within their true size instead of a negative one.
  const uint64_t offset = static_cast<uint64_t>(slider->Position()) * c->playFileSize / static_cast<uint64_t>(slider->Max());
  YarrowerSendCommand(c->playerHandle, kCmdJump, static_cast<INT_PTR>(offset));
}

void ShowFloatBar(int w) {
  const _CHANNEL_INFO* c = GetChannelInfo(w);
  if (!c || !Float) return;
  const TWallState state = Wall().StateOf(w);
  if (Unopened(state)) {
    Float->Hide();
    if (FmPTZPresetBar) FmPTZPresetBar->Hide();
    return;
  }
  Float->fcCloseBtn->SetEnabled(true);
  Float->fcSnapBtn->SetEnabled(true);
  Float->fcRecordBtn->SetDown(Recording(w));
  Float->ApplyCameraLook(w);
  struct Look {
    bool play, pause, stop, preview, speed, next, track;
  };
  Look look{};
  // A state none of the branches knows leaves the buttons as they were; the bar is still placed
  // and may be shown.
  bool known = true;
  if (c->IsLive()) {
    look = Look{false, false, false, false, false, false, false};
  } else if (c->IsPlayback() && state == TWallState::Playback) {
    // While playing, everything works but the play button.
    look = Look{false, true, true, true, true, true, true};
    Float->fcPauseBtn->SetHint(ui::LoadText("ID_FLOAT_PAUSE_BH"));
    Float->HintsPlaying = true;
    // Each playback branch leaves exactly one of the three flags true. ApplyStateHints relies on
    // this, as paused and ended set different hints on the same play button.
    Float->HintsPaused = Float->HintsEnded = false;
  } else if (c->IsPlayback() && state == TWallState::PlaybackEnded) {
    // At the end of a file there is nothing to pause, stop or speed up; play, the neighbouring
    // files and the slider remain.
    look = Look{true, false, false, true, false, true, true};
    Float->fcPlayBtn->SetHint(ui::LoadText("ID_FLOAT_PLAY_BH"));
    Float->HintsEnded = true;
    Float->HintsPlaying = Float->HintsPaused = false;
  } else if (c->IsPlayback() && state == TWallState::Paused) {
    // When paused, only the speed button is off; play is on because it steps.
    look = Look{true, true, true, true, false, true, true};
    Float->fcPlayBtn->SetHint(ui::LoadText("ID_FLOAT_STEP_BH"));
    Float->fcPauseBtn->SetHint(ui::LoadText("ID_FLOAT_PLAY_BH"));
    Float->HintsPaused = true;
    Float->HintsPlaying = Float->HintsEnded = false;
  } else {
    known = false;
  }
  if (known) {
    Float->fcPlayBtn->SetEnabled(look.play);
    Float->fcPauseBtn->SetEnabled(look.pause);
    Float->fcStopBtn->SetEnabled(look.stop);
    Float->fcPreviewBtn->SetEnabled(look.preview);
    Float->fcSpeedBtn->SetEnabled(look.speed);
    Float->fcNextBtn->SetEnabled(look.next);
    Float->TrackBar->SetEnabled(look.track);
  }
  // Each call puts the bar back at this place, even if it has been moved; only its size is kept.
  Float->SetBounds(710, 620, Float->Width(), Float->Height());
  // During a tour the bar is brought up to date but not shown, and the preset bar is left alone.
  if (!TourRunning()) {
    if (FmPTZPresetBar) FmPTZPresetBar->Hide();
    Float->Show();
  }
}
