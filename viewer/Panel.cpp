/*
 * Runs the player's control panel: it plays a list of chosen files in turn through the player
 * control on PlayForm and shows each file's data, time and place. Click handlers call the player
 * and SetState then greys or frees the buttons; later handlers read the enabled state of Play and
 * Stop to learn whether a file runs, is paused or has ended. A half-second timer moves the track
 * bar and, on finding Stop greyed, starts the next file or winds up the list. PlayEX has to come
 * before RefreshFileInfo, which reads the record handed to the player.
 */
#include "viewer/Panel.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "viewer/Help.h"
#include "viewer/Playingform.h"
#include "viewer/Setting.h"
#include "viewer/Viewerids.h"
#include "ui/dialogs.h"

using brenviker::Enable;
using brenviker::PanelState;

TPanelForm* PanelForm = nullptr;
// Nothing here writes to this record: its address goes to the player through Info, and
// RefreshFileInfo reads it after PlayEX. The player gets the address as a bare number, so the
// record has to outlive its use there, which a global does.
quillon::STREAM_FILE_INFO g_StreamFileInfo;

namespace {
// Recording compares the record lamp's colour with this value, so the two lamp colours must stay
// different.
constexpr TColor kLampOn = clLime;
constexpr TColor kLampOff = clGreen;
// The speed dial: a silver ellipse with a grey rim around the five speed labels.
constexpr int kDialLeft = 566, kDialTop = 40, kDialRight = 646, kDialBottom = 114;
constexpr TColor kDialFace = clSilver;

// kKeep leaves the control as it stands, so a state can change some controls and pass over the
// others.
void Apply(TControl* c, Enable e) {
  if (e != Enable::kKeep) c->SetEnabled(e == Enable::kOn);
}
// A hint set later is looked up when it is set.
void HintById(TControl* c, const char* id) {
  c->SetHint(ui::LoadText(id));
  c->SetShowHint(true);
}
}  // namespace

// FormCreate is called last because it sets the first state, which touches the buttons made before
// it. WinMain makes this form ahead of PlayForm, SettingForm and HelpForm, so nothing done during
// construction may reach for them; the handlers look them up when they run.
TPanelForm::TPanelForm(TComponent* owner) : TForm(owner, "TPanelForm") {
  using namespace viewerids;
  SetBorderStyle(bsNone);
  SetPosition(poScreenCenter);
  SetClientSize(651, 348);
  SetCaption("Brenviker");
  // Both lists get their full length here, because ApplyPanelTexts later replaces the entries by
  // index and LayOutValueRow, called further down, measures them.
  for (int i = 0; i < 5; ++i) qualityNames_.push_back(brenviker::QualityBuiltIn(i));
  for (int i = 0; i < 3; ++i) typeNames_.push_back(brenviker::RecordTypeBuiltIn(i));

  struct Row {
    TButton** button;
    const char* caption;
    int id;
  };
  const Row row[] = {{&PlayButton, "Play", kPlay},     {&PauseButton, "Pause", kPause}, {&StopButton, "Stop", kStop},
                     {&NextButton, ">> 5%", kNext},    {&FFButton, "<< 5%", kFF},       {&RecordButton, "Rec", kRecord},
                     {&CameraButton, "Snap", kCamera}};
  // Buttons 72 apart and 65 wide leave gaps of 7: the first starts at 32, the last at 32 + 72 * 6
  // = 464 and ends at 529.
  for (int i = 0; i < 7; ++i)
    *row[i].button = ui::Make<TButton>(this, {this, 32 + 72 * i, 151, 65, 20, row[i].caption, nullptr, row[i].id});
  FormerFileButton = ui::Make<TButton>(this, {this, 576, 120, 28, 20, "|<", nullptr, kFormerFile});
  NextFileButton = ui::Make<TButton>(this, {this, 608, 120, 28, 20, ">|", nullptr, kNextFile});
  LMDButton1 = ui::Make<TButton>(this, {this, 600, 9, 20, 18, "_", nullptr, kMinimise});
  LMDButton2 = ui::Make<TButton>(this, {this, 624, 9, 20, 18, "x", nullptr, kClose});

  struct Speed {
    TLabel** label;
    const char* caption;
    const char* hint;
    int x, y, id;
  };
  // A row's place is its speed index: 0 is normal speed, 1 and 2 are faster, 3 and 4 slower.
  // SetSpeedLabels lists the labels in the same order, and the index goes unchanged to SpeedTextId
  // and to the player's SetSpeed, so these rows cannot be reordered alone.
  const Speed speeds[] = {{&Speed1, "1", "1X", 592, 44, kSpeed1},
                          {&Speed2, " 2X", "2X", 620, 58, kSpeed2},
                          {&Speed4, "4", "4X", 598, 84, kSpeed4},
                          {&Speed12, "1/2", "1/2X", 570, 64, kSpeed12},
                          {&Speed14, "1/4", "1/4X", 572, 96, kSpeed14}};
  for (int i = 0; i < 5; ++i) {
    // Bold, so the thin strokes of the small figures keep their colour; set
    // before the label's window is made, which takes the size of its text
    // in the bold font.
    *speeds[i].label = ui::Make<TLabel>(
        this, {this, speeds[i].x, speeds[i].y, 0, 0, speeds[i].caption, nullptr, speeds[i].id, speeds[i].hint},
        [](TLabel* l) { l->Font()->SetStyle(fsBold); });
    // Each text lays its own black ground on the dial, as the panels' texts
    // do: the speeds to choose read in lime, the current one in the grey
    // of a control that cannot be used, which silver would swallow.
    (*speeds[i].label)->SetColor(clBlack);
    (*speeds[i].label)->Font()->SetColor(kLampOn);
    // A label takes its click from the button's release over it.
    TLabel* l = *speeds[i].label;
    // i and l are captured by value, as both are gone by the time a click comes. A release outside
    // the label does nothing, and neither does one on the greyed label of the current speed.
    l->OnMouseUp = [this, i, l](TObject*, TMouseButton b, TShiftState, int x, int y) {
      if (b == mbLeft && l->Enabled() && x >= 0 && y >= 0 && x < l->Width() && y < l->Height()) SpeedClick(i);
    };
  }

  LMDTrackBar1 = ui::Make<TTrackBar>(this, {this, 184, 3, 300, 22, "", nullptr, kTrackBar}, [](TTrackBar* t) {
    t->ShowTicks = false;
  });
  LMDTrackBar1->SetMax(100);
  // Tag 1 lets Timer1Timer move the bar; 0 makes it skip one tick and set 1 again.
  LMDTrackBar1->Tag = 1;
  LMDTrackBar1->WindowProc = [this](TMessage& m) { return TrackBarMessage(m); };

  Sound = ui::Make<TButton>(this, {this, 24, 30, 48, 20, "Sound", nullptr, kSound});
  SoundaddButton = ui::Make<TButton>(this, {this, 76, 30, 26, 20, "+", nullptr, kSoundAdd});
  SoundlowButton = ui::Make<TButton>(this, {this, 106, 30, 26, 20, "-", nullptr, kSoundLow});
  OpenFile = ui::Make<TButton>(this, {this, 24, 54, 40, 20, "Open", nullptr, kOpenFile});
  Setting = ui::Make<TButton>(this, {this, 66, 54, 40, 20, "Set", nullptr, kSetting});
  FullScreen = ui::Make<TButton>(this, {this, 108, 54, 40, 20, "Full", nullptr, kFullScreen});
  Help = ui::Make<TButton>(this, {this, 150, 54, 36, 20, "?", nullptr, kHelp});

  UpperPanel = ui::Make<TPanel>(this, {this, 192, 27, 369, 49});
  LowerPanel = ui::Make<TPanel>(this, {this, 24, 84, 537, 57});
  for (TPanel* p : {UpperPanel, LowerPanel}) {
    p->SetColor(clBlack);
    p->SetBevelOuter(bvNone);
  }
  // The lamps are coloured panels inside UpperPanel, so their places count from its corner, not
  // the form's.
  Shape1 = ui::Make<TPanel>(this, {UpperPanel, 8, 8, 12, 12, "", nullptr, kPlayLamp});
  Shape2 = ui::Make<TPanel>(this, {UpperPanel, 8, 28, 12, 12, "", nullptr, kRecordLamp});
  for (TPanel* p : {Shape1, Shape2}) {
    p->SetBevelOuter(bvNone);
    p->SetColor(kLampOff);
  }
  // The panels' labels lay their own black ground before their text: a
  // shorter or empty text (the play time each tick, the end of a file)
  // leaves nothing of the one before.
  auto label = [this](TControl* parent, int x, int y, const std::string& caption, int id) {
    TLabel* l = ui::Make<TLabel>(this, {parent, x, y, 0, 0, caption, nullptr, id, "", nullptr, kLampOff});
    l->SetColor(clBlack);
    return l;
  };
  LMDSimpleLabel11 = label(UpperPanel, 24, 6, "\xB2\xA5\xB7\xC5", kPlayLampLabel);    // play
  LMDSimpleLabel12 = label(UpperPanel, 24, 26, "\xC2\xBC\xCF\xF1", kRecordLampLabel);  // record
  LMDSimpleLabel3 = label(UpperPanel, 110, 4, "TITLE    H     M      S", 0);
  LMDSimpleLabel4 = label(UpperPanel, 110, 26, "", kFileNumber);
  SecondLabel = label(UpperPanel, 160, 26, "", kSecond);
  SecondLabel->Font()->SetColor(kLampOn);
  // The file row: its places come from its texts (LayOutValueRow).
  const char* header = "CH    START                END                  TYPE          QUALITY   SPEED";
  // The header and the six values all start at the left margin; LayOutValueRow moves the values
  // once their widths can be measured.
  LMDSimpleLabel1 = label(LowerPanel, kRowMargin, 6, header, 0);
  NoLabel = label(LowerPanel, kRowMargin, 32, "", kNoLabel);
  StartTimeLabel = label(LowerPanel, kRowMargin, 32, "", kStartTime);
  EndTimeLabel = label(LowerPanel, kRowMargin, 32, "", kEndTime);
  RecordTypeLabel = label(LowerPanel, kRowMargin, 32, "", kRecordType);
  RecordQualityLabel = label(LowerPanel, kRowMargin, 32, "", kQuality);
  PlaySpeedLabel = label(LowerPanel, kRowMargin, 32, "", kPlaySpeed);
  LayOutValueRow(header);
  for (TLabel* l : {SecondLabel, LMDSimpleLabel4, NoLabel, StartTimeLabel, EndTimeLabel, RecordTypeLabel,
                    RecordQualityLabel, PlaySpeedLabel})
    l->Font()->SetColor(kLampOn);

  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->Filter = "Text files (*.mp4)|*.mp4";
  // Several files may be picked at once, and Files is then the play list, in the order it holds
  // them.
  OpenDialog1->Options = ofHideReadOnly | ofAllowMultiSelect;

  Timer1 = new TTimer(this);
  Timer1->Name = "Timer1";
  // Off until StartList has a file running, since a tick that finds Stop greyed tries to start the
  // next file.
  Timer1->SetEnabled(false);
  // This also sets how soon the next file starts: the end of a file is noticed at the following
  // tick, up to half a second later.
  Timer1->SetInterval(500);
  Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };

  OpenFile->OnClick = [this](TObject* s) { OpenFileClick(s); };
  PlayButton->OnClick = [this](TObject* s) { PlayButtonClick(s); };
  PauseButton->OnClick = [this](TObject* s) { PauseButtonClick(s); };
  StopButton->OnClick = [this](TObject* s) { StopButtonClick(s); };
  NextButton->OnClick = [this](TObject* s) { NextButtonClick(s); };
  FFButton->OnClick = [this](TObject* s) { FFButtonClick(s); };
  Sound->OnClick = [this](TObject* s) { SoundClick(s); };
  SoundaddButton->OnClick = [this](TObject* s) { SoundaddButtonClick(s); };
  SoundlowButton->OnClick = [this](TObject* s) { SoundlowButtonClick(s); };
  RecordButton->OnClick = [this](TObject* s) { RecordButtonClick(s); };
  CameraButton->OnClick = [this](TObject* s) { CameraButtonClick(s); };
  NextFileButton->OnClick = [this](TObject* s) { NextFileButtonClick(s); };
  FormerFileButton->OnClick = [this](TObject* s) { FormerFileButtonClick(s); };
  FullScreen->OnClick = [this](TObject* s) { FullScreenClick(s); };
  Setting->OnClick = [this](TObject* s) { SettingClick(s); };
  Help->OnClick = [this](TObject* s) { HelpClick(s); };
  LMDButton1->OnClick = [](TObject*) { Application->Minimize(); };
  LMDButton2->OnClick = [this](TObject*) { Close(); };
  OnShow = [this](TObject* s) { FormShow(s); };
  Texts.AfterLoad = [this] { ApplyPanelTexts(); };
  OnPaint = [this](TObject* s) { FormPaint(s); };
  OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { FormMouseDown(s, b, sh, x, y); };
  FormCreate(this);
}

void TPanelForm::FormCreate(TObject*) {
  // The lowest buttons end at 151 + 20 = 171, so a height of 195 hides none of them.
  SetHeight(195);
  // PlayForm does not exist yet at this point, so EnablesOf must not switch the sound on for
  // kEmpty: RefreshSound reaches for the player.
  SetState(PanelState::kEmpty);
}

void TPanelForm::FormPaint(TObject*) {
  TCanvas* c = Canvas();
  const TRect r = ClientRect();
  c->Brush()->SetColor(static_cast<TColor>(clSystemColor | COLOR_ACTIVECAPTION));
  c->FillRect(r);
  // rt and b are the last pixels inside a frame 4 wide: at a width of 651, rt is 646 and pixels
  // 647 to 650 keep the caption colour. FillRect leaves out its right and bottom edges, hence the
  // + 1 below.
  const int l = r.Left + 4, t = r.Top + 4, rt = r.Right - 5, b = r.Bottom - 5;
  c->Brush()->SetColor(clSilver);
  c->FillRect(TRect(l, t, rt + 1, b + 1));
  // Dark along the left and top, light along the right and bottom: this makes the silver face look
  // sunken.
  c->Pen()->SetColor(clBtnShadow);
  c->MoveTo(l, b);
  c->LineTo(l, t);
  c->LineTo(rt, t);
  c->Pen()->SetColor(clBtnHighlight);
  c->LineTo(rt, b);
  // LineTo does not draw its end point, so the line aims one pixel past l to colour the corner
  // itself.
  c->LineTo(l - 1, b);
  c->Brush()->SetColor(kDialFace);
  c->Pen()->SetColor(clGray);
  c->Ellipse(kDialLeft, kDialTop, kDialRight, kDialBottom);
}

void TPanelForm::FormMouseDown(TObject*, TMouseButton button, TShiftState, int, int) {
  if (button != mbLeft) return;
  // The form has no title bar, so a press on its bare surface is handed to Windows as a press on a
  // caption, and the system then moves the window. The mouse capture has to be let go first for
  // the system's move loop to take over.
  ReleaseCapture();
  SendMessageA(Handle(), WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

long TPanelForm::Info() const { return static_cast<long>(reinterpret_cast<uintptr_t>(&g_StreamFileInfo)); }

// Reads the lamp's colour rather than the recording flag, so the lamp has to stay lit for as long
// as a clip runs.
bool TPanelForm::Recording() const { return Shape2->Color() == kLampOn; }

// Turning on leaves the record lamp alone; turning off darkens the record lamp and its label as
// well.
void TPanelForm::SetLamps(bool playing) {
  const TColor c = playing ? kLampOn : kLampOff;
  Shape1->SetColor(c);
  for (TLabel* l : {LMDSimpleLabel11, LMDSimpleLabel3, LMDSimpleLabel1}) {
    l->Font()->SetColor(c);
    l->Invalidate();
  }
  if (!playing) {
    Shape2->SetColor(kLampOff);
    LMDSimpleLabel12->Font()->SetColor(kLampOff);
    LMDSimpleLabel12->Invalidate();
  }
}

// Puts the enables of one state onto the controls; a part marked kKeep, or a null text id, stays
// as it was. speedIndex and recording have to be up to date before the call, because both steer
// the result.
void TPanelForm::SetState(PanelState state) {
  const brenviker::StateEnables e = brenviker::EnablesOf(state, recording);
  Apply(PlayButton, e.play);
  Apply(PauseButton, e.pause);
  Apply(StopButton, e.stop);
  for (TControl* c : {static_cast<TControl*>(NextButton), static_cast<TControl*>(FFButton),
                      static_cast<TControl*>(RecordButton)})
    Apply(c, e.jumps);
  Apply(CameraButton, e.camera);
  Apply(FullScreen, e.fullScreen);
  Apply(LMDTrackBar1, e.trackBar);
  Apply(FormerFileButton, e.fileButtons);
  Apply(NextFileButton, e.fileButtons);
  // Sound is switched on here at normal speed only. At another index the sound buttons are left to
  // SetSpeedLabels, which greys them.
  if (e.sound == Enable::kOff)
    for (TControl* c : {Sound, SoundaddButton, SoundlowButton}) c->SetEnabled(false);
  else if (e.sound == Enable::kOn && speedIndex == 0)
    RefreshSound();
  if (e.speeds == Enable::kOff)
    for (TLabel* l : {Speed1, Speed2, Speed4, Speed12, Speed14}) l->SetEnabled(false);
  else if (e.speeds == Enable::kOn)
    SetSpeedLabels();
  // The id is kept as well as used, so ApplyPanelTexts can look up the same hint again when the
  // texts are loaded anew. The lamp text below works the same way, with its present caption as the
  // fallback.
  if (e.playHint) HintById(PlayButton, playHintId_ = e.playHint);
  if (e.pauseHint) HintById(PauseButton, pauseHintId_ = e.pauseHint);
  if (e.playLampText)
    LMDSimpleLabel11->SetCaption(ui::LoadTextOr(playLampId_ = e.playLampText, LMDSimpleLabel11->Caption()));
}

// The current speed is the greyed label, so it cannot be chosen twice. Away from normal speed the
// player is turned down to kVolumeMin but the volume field is left untouched, so RefreshSound can
// bring the old loudness back at index 0.
void TPanelForm::SetSpeedLabels() {
  TLabel* labels[] = {Speed1, Speed2, Speed4, Speed12, Speed14};
  for (int i = 0; i < brenviker::kSpeedCount; ++i) labels[i]->SetEnabled(i != speedIndex);
  if (speedIndex != 0) {
    for (TControl* c : {Sound, SoundaddButton, SoundlowButton}) c->SetEnabled(false);
    PlayForm->Quillon1->SetVolume(brenviker::kVolumeMin);
  }
  PlaySpeedLabel->SetCaption(ui::LoadText(brenviker::SpeedTextId(speedIndex)));
}

void TPanelForm::ClearValues() {
  for (TLabel* l : {LMDSimpleLabel4, NoLabel, StartTimeLabel, EndTimeLabel, RecordTypeLabel, RecordQualityLabel,
                    PlaySpeedLabel})
    l->SetCaption("");
  // Emptied with the labels, or the next loading of texts would fill the row again for a file that
  // is no longer shown.
  shownFile_.clear();
}

// target counts from 0: with three files, target 2 turns Next off and leaves Former on. A single
// file turns both off.
void TPanelForm::SetFileButtons(int target) {
  const int count = static_cast<int>(OpenDialog1->Files.size());
  NextFileButton->SetEnabled(target < count - 1);
  FormerFileButton->SetEnabled(target > 0);
}

// Starts the list at its first file. nextFileIndex is not set here and has to be 1 already, as
// StopButtonClick and the end of the list in Timer1Timer leave it. fullVolumeFirst is true for a
// newly opened list and false for one played again.
void TPanelForm::StartList(bool fullVolumeFirst) {
  TQuillon* q = PlayForm->Quillon1;
  const std::vector<std::string>& files = OpenDialog1->Files;
  LMDTrackBar1->SetEnabled(true);
  fileLength = q->GetFileSize(OpenDialog1->FileName);
  FormerFileButton->SetEnabled(false);
  NextFileButton->SetEnabled(files.size() >= 2);
  PlayForm->Show();
  q->PlayEX(files.front(), Info());
  // A list played again after its end keeps the speed chosen before: the
  // player starts each file at normal speed, so it is set again here.
  q->SetSpeed(speedIndex);
  Timer1->SetEnabled(true);
  RefreshSound();
  // Has to follow PlayEX, which was given the record that this call reads.
  RefreshFileInfo(files.front());
  PlaySpeedLabel->SetCaption(ui::LoadText(brenviker::SpeedTextId(speedIndex)));
  if (fullVolumeFirst) {
    Sleep(10);
    q->SetVolume(0);
  }
  SetLamps(true);
  LMDSimpleLabel4->SetCaption("1");
  SetState(PanelState::kPlaying);
}

void TPanelForm::OpenFileClick(TObject*) {
  // A cancelled dialog changes nothing, so a file that is playing goes on.
  if (!OpenDialog1->Execute() || OpenDialog1->Files.empty()) return;
  // An enabled Stop means a file is running or paused. Stopping it first also puts nextFileIndex
  // back to 1 and the speed back to normal for the new list.
  if (StopButton->Enabled()) {
    StopButtonClick(this);
    PlayButton->SetEnabled(false);
  }
  StartList(true);
}

// Play is greyed while a file runs, so a click while Stop is enabled means the file is paused, and
// the player moves on by one step. With Stop greyed, the list starts again from its first file, if
// there is one.
void TPanelForm::PlayButtonClick(TObject*) {
  if (StopButton->Enabled()) {
    PlayForm->Quillon1->Step();
    return;
  }
  if (OpenDialog1->Files.empty()) return;
  StartList(false);
}

void TPanelForm::PauseButtonClick(TObject*) {
  TQuillon* q = PlayForm->Quillon1;
  // A greyed Play button marks a running file, which is then paused; an enabled one means the file
  // is paused already and goes on.
  if (!PlayButton->Enabled()) {
    q->Pause();
    SetState(PanelState::kPaused);
    return;
  }
  q->Continue();
  PlayForm->Show();
  SetState(PanelState::kPlaying);
  // The chosen speed is handed to the player again after Continue, as it is after each PlayEX.
  q->SetSpeed(speedIndex);
}

void TPanelForm::StopButtonClick(TObject*) {
  // The timer goes first: a tick that came once Stop is greyed would take this for the end of a
  // file and start the next one.
  Timer1->SetEnabled(false);
  // Has to come before SetLamps(false), which darkens the lamp that Recording reads, and before
  // the file is closed.
  if (Recording()) FinishClip();
  // Comes after FinishClip, which switches the bar on again.
  LMDTrackBar1->SetEnabled(false);
  SecondLabel->SetCaption("");
  PlayForm->Quillon1->Close();
  // Set ahead of SetState, which looks at the speed when it settles the sound and the speed
  // labels.
  speedIndex = 0;
  SetState(PanelState::kStopped);
  LMDTrackBar1->SetPosition(0);
  SetLamps(false);
  ClearValues();
  // The value StartList counts on: it plays index 0, so 1 is the next.
  nextFileIndex = 1;
  fileLength = 0;
}

void TPanelForm::NextButtonClick(TObject*) {
  TQuillon* q = PlayForm->Quillon1;
  q->GoToPos(brenviker::JumpTarget(q->GetPos(), fileLength, true));
}

// Jumps backward: the button's face says << 5%, and JumpTarget gets false where NextButtonClick
// passes true. Both need fileLength to be that of the file now playing, so it is set anew with
// each file.
void TPanelForm::FFButtonClick(TObject*) {
  TQuillon* q = PlayForm->Quillon1;
  q->GoToPos(brenviker::JumpTarget(q->GetPos(), fileLength, false));
}

// Turns a pointer x, counted from the bar's left edge, into a bar position, using the channel and
// thumb sizes the control itself reports. During a drag x can be negative or lie beyond the right
// end, so the helpers called here have to cope with such values.
int TPanelForm::TrackBarPositionAt(int x) {
  const HWND bar = LMDTrackBar1->Handle();
  RECT channel{}, thumb{};
  SendMessageA(bar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
  SendMessageA(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  // With no usable channel, the whole width of the bar stands in for it.
  if (channel.right <= channel.left) return brenviker::BarPositionAt(x, LMDTrackBar1->Width());
  return brenviker::ChannelPositionAt(x, channel.left, channel.right, thumb.right - thumb.left, LMDTrackBar1->Max());
}

void TPanelForm::EndTrackBarDrag(int x) {
  trackDragging = false;
  const int position = TrackBarPositionAt(x);
  LMDTrackBar1->SetPosition(position);
  // The timer leaves the bar alone for one tick while the jump is taken.
  LMDTrackBar1->Tag = 0;
  PlayForm->Quillon1->GoToPos(brenviker::PositionOfBar(position, fileLength));
}

// The bar's own dragging would move it without a jump: the press, the drag
// and the release are taken here. The bar follows the pointer, holding the
// capture so a release beyond it still ends the drag, and the file jumps to
// where the pointer let go.
bool TPanelForm::TrackBarMessage(TMessage& m) {
  // Read as a signed number, since a drag can go left of the bar: a low word of 0xFFF6 gives -10,
  // not 65526.
  const int x = static_cast<short>(LOWORD(m.LParam));
  switch (m.Msg) {
    case WM_LBUTTONDOWN:
      LMDTrackBar1->Tag = 0;
      trackDragging = true;
      SetCapture(LMDTrackBar1->Handle());
      LMDTrackBar1->SetPosition(TrackBarPositionAt(x));
      break;
    case WM_MOUSEMOVE:
      // A pointer passing over the bar without a press is left to the bar's own handling.
      if (!trackDragging) return false;
      LMDTrackBar1->SetPosition(TrackBarPositionAt(x));
      break;
    case WM_LBUTTONUP:
      if (!trackDragging) return false;
      // Has to run before ReleaseCapture, which sends WM_CAPTURECHANGED at once. With
      // trackDragging still true, the case below would set Tag to 1 and the timer's one tick of
      // rest would be lost.
      EndTrackBarDrag(x);
      ReleaseCapture();
      break;
    case WM_CAPTURECHANGED:
      if (!trackDragging) return false;
      // Capture taken away mid-drag: the bar goes back to following the file.
      trackDragging = false;
      LMDTrackBar1->Tag = 1;
      // Answers false so that the bar, too, hears that the capture is gone.
      return false;
    default:
      return false;
  }
  m.Result = 0;
  return true;
}

// speedIndex has to change before SetSpeedLabels, which reads it to grey the new label. Only a
// return to normal speed calls RefreshSound; for the other speeds SetSpeedLabels has already
// turned the sound down.
void TPanelForm::SpeedClick(int index) {
  PlayForm->Quillon1->SetSpeed(static_cast<short>(index));
  speedIndex = static_cast<int16_t>(index);
  SetSpeedLabels();
  if (index == 0) RefreshSound();
}

void TPanelForm::SoundClick(TObject*) {
  muted = !muted;
  RefreshSound();
}

// Greying the button at the top end is what keeps volume in range. The end is found by equality,
// so the steps have to land exactly on kVolumeMax.
void TPanelForm::SoundaddButtonClick(TObject*) {
  volume += brenviker::kVolumeStep;
  PlayForm->Quillon1->SetVolume(volume);
  const std::string hint = brenviker::VolumeHint(volume);
  // Both buttons carry the same hint, and it does a second job: RefreshSound reads it to see
  // whether the volume stands at one of its ends.
  SoundaddButton->SetHint(hint);
  SoundlowButton->SetHint(hint);
  if (volume == brenviker::kVolumeMax) SoundaddButton->SetEnabled(false);
  if (volume != brenviker::kVolumeMin) SoundlowButton->SetEnabled(true);
}

// The mirror of SoundaddButtonClick: the button greys itself at kVolumeMin, and a step down from
// kVolumeMax frees the + button again.
void TPanelForm::SoundlowButtonClick(TObject*) {
  volume -= brenviker::kVolumeStep;
  PlayForm->Quillon1->SetVolume(volume);
  const std::string hint = brenviker::VolumeHint(volume);
  SoundaddButton->SetHint(hint);
  SoundlowButton->SetHint(hint);
  if (volume == brenviker::kVolumeMin) SoundlowButton->SetEnabled(false);
  if (volume != brenviker::kVolumeMax) SoundaddButton->SetEnabled(true);
}

// Brings the player and the three sound buttons into line with muted and volume. Muting sends
// kVolumeMin but keeps the volume field, so the next click on Sound restores it. The speed is not
// looked at here, so a caller that may be at another speed has to follow with SetSpeedLabels.
void TPanelForm::RefreshSound() {
  TQuillon* q = PlayForm->Quillon1;
  Sound->SetEnabled(true);
  if (muted) {
    q->SetVolume(brenviker::kVolumeMin);
    SoundaddButton->SetEnabled(false);
    SoundlowButton->SetEnabled(false);
    Sound->SetHint("");
    Sound->SetCaption(ui::LoadTextOr("IDS_FACE_MUTED", "Muted"));
    return;
  }
  q->SetVolume(volume);
  // A hint of 100% or 0% marks a volume at its end, and the button that would go further is then
  // not freed. These literals have to match what VolumeHint gives at the two ends.
  if (SoundaddButton->Hint() != "100%") SoundaddButton->SetEnabled(true);
  if (SoundlowButton->Hint() != "0%") SoundlowButton->SetEnabled(true);
  HintById(Sound, "IDD_CONTROL_MUTE");
  Sound->SetCaption(ui::LoadTextOr("IDS_FACE_SOUND", "Sound"));
}

// Ends a clip whichever way it stops: by the Record button, by Stop, by a move in the list or
// through ClipCut. It undoes what RecordButtonClick set, so a caller that wants Pause or the track
// bar off has to grey it afterwards.
void TPanelForm::FinishClip() {
  PlayForm->Quillon1->FinishRecord();
  Shape2->SetColor(kLampOff);
  LMDSimpleLabel12->Font()->SetColor(kLampOff);
  LMDSimpleLabel12->Invalidate();
  recording = false;
  HintById(RecordButton, "IDD_CONTROL_RECORDER");
  PauseButton->SetEnabled(true);
  LMDTrackBar1->SetEnabled(true);
}

void TPanelForm::ClipCut() {
  // The clip may have been finished already, and then no warning is due.
  if (!Recording()) return;
  // Done before the box opens, so the lamp and the buttons are settled while the message waits for
  // its answer.
  FinishClip();
  ui::ShowBoxById(ui::BoxKind::Warning, "IDS_RECORD_CUT", MB_OK,
                  "The clip folder's disk took no more, so the clip was stopped: the clip file holds only the part "
                  "recorded before.");
}

void TPanelForm::RecordButtonClick(TObject*) {
  const std::string folder = SettingForm->LMDBrowseEdit2->Text();
  if (folder.empty()) {
      ui::ShowBoxById(ui::BoxKind::Warning, "IDD_M5");
      return;
  }
  if (recording) {
    FinishClip();
    return;
  }
  // An answer of 0 means the clip has started. Record gets the folder with a closing backslash,
  // while GetBitmap gets its folder without one.
  if (PlayForm->Quillon1->Record(folder + "\\", Info()) != 0) {
    // No clip file could be made there: the lamp stays dark.
    ui::ShowBoxById(ui::BoxKind::Warning, "IDS_RECORD_FAILED", MB_OK,
                    "The clip could not be recorded: the clip folder cannot be written.");
    return;
  }
  recording = true;
  Shape2->SetColor(kLampOn);
  LMDSimpleLabel12->Font()->SetColor(kLampOn);
  LMDSimpleLabel12->Invalidate();
  // While a clip runs, the file can be neither paused nor moved by the bar; FinishClip frees both
  // again.
  PauseButton->SetEnabled(false);
  LMDTrackBar1->SetEnabled(false);
  HintById(RecordButton, "IDS_RECORD_BEGIN");
}

void TPanelForm::CameraButtonClick(TObject*) {
  const std::string folder = SettingForm->LMDBrowseEdit1->Text();
  if (folder.empty()) {
      ui::ShowBoxById(ui::BoxKind::Warning, "IDD_M5");
      return;
  }
  // Any answer but 0 means that no whole picture was saved.
  if (PlayForm->Quillon1->GetBitmap(folder) != 0) {
      ui::ShowBoxById(ui::BoxKind::Warning, "IDS_SNAPSHOT_FAILED", MB_OK,
                      "No snapshot was made: no picture came, or the snapshot folder's disk did not take the whole "
                      "picture.");
  }
}

// nextFileIndex is the index, from 0, of the file after the current one, and so also the current
// file's number counted from 1. With the third of five files playing it is 3: Next goes to index
// 3, Former to 3 - 2 = 1.
void TPanelForm::NextFileButtonClick(TObject*) { MoveInList(nextFileIndex, +1); }

void TPanelForm::FormerFileButtonClick(TObject*) { MoveInList(nextFileIndex - 2, -1); }

// step leaves nextFileIndex at target + 1 in both directions: from 3, Next has target 3 and ends
// at 4, Former has target 1 and ends at 2. A target outside the list returns before anything is
// touched, so the current file plays on.
void TPanelForm::MoveInList(int target, int step) {
  TQuillon* q = PlayForm->Quillon1;
  const std::vector<std::string>& files = OpenDialog1->Files;
  if (target < 0 || target >= static_cast<int>(files.size())) return;
  const std::string& file = files[static_cast<size_t>(target)];
  // The clip is finished before the file it is taken from is closed.
  if (Recording()) FinishClip();
  q->Close();
  LMDTrackBar1->SetPosition(0);
  q->PlayEX(file, Info());
  fileLength = q->GetFileSize(file);
  SetFileButtons(target);
  RefreshFileInfo(file);
  SetState(PanelState::kPlaying);
  q->SetSpeed(speedIndex);
  // RefreshSound turns the sound on whatever the speed, so SetSpeedLabels has to come after it: at
  // 2X it greys the sound buttons again and turns the new file down.
  RefreshSound();
  SetSpeedLabels();
  nextFileIndex += step;
  LMDSimpleLabel4->SetCaption(std::to_string(nextFileIndex));
}

void TPanelForm::Timer1Timer(TObject*) {
  TQuillon* q = PlayForm->Quillon1;
  SecondLabel->SetCaption(brenviker::PlayTimeText(q->GetPlayTimeS()));
  if (trackDragging) {
    // The pointer holds the bar.
  } else if (LMDTrackBar1->Tag) {
    const int pos = brenviker::TrackPosition(q->GetPos(), fileLength);
    // A negative answer is not a position, so the bar stays where it is.
    if (pos >= 0) LMDTrackBar1->SetPosition(pos);
  } else {
    // The one tick of rest after a jump is now used up, and the bar follows the file again from
    // the next tick.
    LMDTrackBar1->Tag = 1;
  }
  // While Stop is enabled the file is still running or paused, and the tick is done. A greyed Stop
  // is the sign that the file has ended, so what follows starts the next one or winds up the list.
  if (StopButton->Enabled()) return;
  const std::vector<std::string>& files = OpenDialog1->Files;
  if (nextFileIndex < static_cast<int>(files.size())) {
    const std::string& file = files[static_cast<size_t>(nextFileIndex)];
    // nextFileIndex is still the index of the file about to play, so the number shown below is one
    // more; it is raised only at the end.
    SetFileButtons(nextFileIndex);
    LMDTrackBar1->SetEnabled(true);
    q->PlayEX(file, Info());
    fileLength = q->GetFileSize(file);
    // The same order as in MoveInList: the sound is restored first, and SetSpeedLabels turns it
    // down again if the speed is not the normal one.
    RefreshSound();
    SetState(PanelState::kPlaying);
    PlayForm->Show();
    q->SetSpeed(speedIndex);
    SetSpeedLabels();
    RefreshFileInfo(file);
    LMDSimpleLabel4->SetCaption(std::to_string(nextFileIndex + 1));
    ++nextFileIndex;
    return;
  }
  // The last file has ended. The panel is cleared much as in StopButtonClick, but speedIndex is
  // kept, so Play runs the list again at the speed chosen before.
  Timer1->SetEnabled(false);
  LMDTrackBar1->SetPosition(0);
  SecondLabel->SetCaption("");
  LMDSimpleLabel4->SetCaption("");
  SetLamps(false);
  SetState(PanelState::kStopped);
  ClearValues();
  nextFileIndex = 1;
  fileLength = 0;
}

void TPanelForm::FullScreenClick(TObject*) {
  PlayForm->Show();
  PlayForm->EnterFullScreen();
}

void TPanelForm::SettingClick(TObject*) { SettingForm->ShowModal(); }

void TPanelForm::HelpClick(TObject*) { HelpForm->ShowModal(); }

// Fills the file row and the text on the picture. It has to run after PlayEX for the same file,
// because the times, type and quality come from the record handed to the player; the file's name
// decides whether the record's channel, type and quality are used.
void TPanelForm::RefreshFileInfo(const std::string& file) {
  shownFile_ = file;
  const quillon::STREAM_FILE_INFO& info = g_StreamFileInfo;
  // A name outside the recorders' pattern leaves the record's name fields
  // zero: they would read as channel 0, low quality and by hand.
  const brenviker::FileFacts facts = brenviker::ReadFileFacts(file);
  const int channel = facts.named ? info.channel : facts.channel;
  // Channels count from 0 but are shown from 1, so channel 0 reads as 1. A negative channel leaves
  // the label empty.
  NoLabel->SetCaption(channel >= 0 ? std::to_string(channel + 1) : "");
  StartTimeLabel->SetCaption(brenviker::InfoDateTimeText(info.start_date, info.start_time));
  EndTimeLabel->SetCaption(brenviker::InfoDateTimeText(info.end_date, info.end_time));
  // The limits here and for the quality are the lengths of typeNames_ and qualityNames_, 3 and 5.
  // A number outside them gives an empty text instead of a read past the end of the list.
  const bool typeKnown = facts.named && info.record_type >= 0 && info.record_type < 3;
  RecordTypeLabel->SetCaption(typeKnown ? typeNames_[static_cast<size_t>(info.record_type)] : "");
  const std::string quality = facts.named && info.quality >= 0 && info.quality < 5
                                  ? qualityNames_[static_cast<size_t>(info.quality)]
                                  : "";
  RecordQualityLabel->SetCaption(quality);
  TQuillon* q = PlayForm->Quillon1;
  // The two spaces go in only when there is a text on both sides of them.
  q->SetOSDStr(quality.empty() || facts.card.empty() ? quality + facts.card : quality + "  " + facts.card);
  q->SetOSD(static_cast<short>(SettingForm->OsdMask()));
}

// Each value of the file row has room for the widest text it can show in
// the language shown, so no value runs under the next or off the panel
// whichever file plays, and the places stay put from file to file. The row
// spreads over the panel's width; the header's names are spaced to stand
// over their values.
void TPanelForm::LayOutValueRow(const std::string& header) {
  std::vector<std::string> speeds;
  for (int i = 0; i < brenviker::kSpeedCount; ++i) speeds.push_back(ui::LoadText(brenviker::SpeedTextId(i)));
  // The channel is two digits of the file's name, a time two digits in each
  // part but the year; 8 is as wide as any digit.
  const std::string widestTime = brenviker::InfoDateTimeText({8888, 88, 88}, {88, 88, 88});
  struct Field {
    TLabel* label;
    std::vector<std::string> texts;
  };
  // The fields stand in the order of the header's columns. They take the type, quality and speed
  // texts as they are now, so newly loaded texts need a new call.
  const Field row[brenviker::kRowFields] = {{NoLabel, {"88"}},         {StartTimeLabel, {widestTime}},
                                            {EndTimeLabel, {widestTime}}, {RecordTypeLabel, typeNames_},
                                            {RecordQualityLabel, qualityNames_}, {PlaySpeedLabel, speeds}};
  const std::vector<std::string> names = brenviker::HeaderNames(header);
  std::vector<int> rooms;
  for (size_t i = 0; i < std::size(row); ++i) {
    // A column takes the wider of its header name and its widest text: a name of 30 pixels over
    // texts of up to 52 gives 52.
    int room = i < names.size() ? LMDSimpleLabel1->TextWidth(names[i]) : 0;
    for (const std::string& t : row[i].texts) room = std::max(room, row[i].label->TextWidth(t));
    rooms.push_back(room);
  }
  const brenviker::RowPlaces places =
      brenviker::PlaceRow(rooms, kRowMargin, LowerPanel->Width() - kRowMargin, kRowGap);
  for (size_t i = 0; i < std::size(row); ++i) row[i].label->SetLeft(places.starts[i]);
  // The names can be set over their columns only if there is one for each field; otherwise the
  // header is shown just as it came.
  if (names.size() != std::size(row)) {
    LMDSimpleLabel1->SetCaption(header);
    return;
  }
  LMDSimpleLabel1->SetCaption(brenviker::AlignedHeader(
      names, places.starts, [this](const std::string& t) { return LMDSimpleLabel1->TextWidth(t); }));
}

// The names are loaded first, because LayOutValueRow measures them and RefreshFileInfo shows them.
// Texts that depend on the state come from kept ids and flags, so a loading in the middle of a
// file changes the wording but not what the panel says about the player.
void TPanelForm::ApplyPanelTexts() {
  for (int i = 0; i < 5; ++i) qualityNames_[static_cast<size_t>(i)] = ui::LoadText(brenviker::QualityNameId(i));
  for (int i = 0; i < 3; ++i) typeNames_[static_cast<size_t>(i)] = ui::LoadText(brenviker::RecordTypeNameId(i));
  LMDSimpleLabel11->SetCaption(ui::LoadText(playLampId_));
  LMDSimpleLabel12->SetCaption(ui::LoadText("ID_PANEL_RECORDS"));
  LMDSimpleLabel3->SetCaption(ui::LoadText("ID_PANEL_TIME_HEAD"));
  LayOutValueRow(ui::LoadText("ID_PANEL_LONGS"));
  // The buttons' faces; their hints say in full what each does.
  PlayButton->SetCaption(ui::LoadText("IDS_FACE_PLAY"));
  PauseButton->SetCaption(ui::LoadText("IDS_FACE_PAUSE"));
  StopButton->SetCaption(ui::LoadText("IDS_FACE_STOP"));
  RecordButton->SetCaption(ui::LoadText("IDS_FACE_REC"));
  CameraButton->SetCaption(ui::LoadText("IDS_FACE_SNAP"));
  OpenFile->SetCaption(ui::LoadText("IDS_FACE_OPEN"));
  Setting->SetCaption(ui::LoadText("IDS_FACE_SET"));
  FullScreen->SetCaption(ui::LoadText("IDS_FACE_FULL"));
  Sound->SetCaption(ui::LoadText(muted ? "IDS_FACE_MUTED" : "IDS_FACE_SOUND"));
  // Until the first volume step, when they tell the volume.
  if (SoundlowButton->Hint().empty()) SoundlowButton->SetHint("-");
  // Filling only an empty hint keeps a volume that is already told there, which RefreshSound
  // compares.
  if (SoundaddButton->Hint().empty()) SoundaddButton->SetHint("+");
  SoundlowButton->SetShowHint(true);
  SoundaddButton->SetShowHint(true);
  struct HintId {
    TControl* control;
    const char* id;
  };
  const HintId hints[] = {{Sound, "IDD_CONTROL_MUTE"},         {OpenFile, "ID_FILE_OPEN"},
                          {Setting, "IDS_SETTINGS_CAPTION"},   {FullScreen, "ID_WHOLESCREEN"},
                          {Help, "ID_APP_ABOUT"},              {PlayButton, playHintId_},
                          {PauseButton, pauseHintId_},         {StopButton, "IDD_CONTROL_STOP"},
                          {NextButton, "IDD_CONTROL_TONEXT"},  {FFButton, "IDD_CONTROL_TOBACK"},
                          {RecordButton, recording ? "IDS_RECORD_BEGIN" : "IDD_CONTROL_RECORDER"},
                          {CameraButton, "ID_BTN_CAPTURE"},    {NextFileButton, "IDB_CONTROL_NEXT"},
                          {FormerFileButton, "IDB_CONTROL_PRIOR"}};
  for (const HintId& h : hints) HintById(h.control, h.id);
  // Comes after the loop, which has just given Sound its hint; while muted the button shows none,
  // as in RefreshSound.
  if (muted) Sound->SetHint("");
  // The file shown: its row and the picture's text in this language.
  if (!shownFile_.empty()) {
    PlaySpeedLabel->SetCaption(ui::LoadText(brenviker::SpeedTextId(speedIndex)));
    // The argument refers to shownFile_ itself, which RefreshFileInfo assigns to shownFile_; a
    // string assigned to itself keeps its value.
    RefreshFileInfo(shownFile_);
  }
}

void TPanelForm::FormShow(TObject*) {
  Texts.Load();
  // The settings: missing values are written with their defaults, then all
  // eight are read into the dialog; any failure leaves the rest as built.
  try {
    Registry.reset(new TRegistry());
    Registry->SetRootKey(HKEY_LOCAL_MACHINE);
    if (!Registry->OpenKey(brenviker::kSettingsKey, true)) return;
    // Only a missing value is written, so choices saved earlier survive each showing of the form.
    for (const char* name : {"jpeg1", "bmp1", "time1", "speed1", "name1", "info1"})
      if (!Registry->ValueExists(name)) Registry->WriteBool(name, true);
    for (const char* name : {"Browser1", "Browser2"})
      if (!Registry->ValueExists(name)) Registry->WriteString(name, "");
    // All the values are read into locals before SetControls is called, so a read that throws
    // leaves the dialog untouched rather than half filled.
    const bool jpeg = Registry->ReadBool("jpeg1"), bmp = Registry->ReadBool("bmp1");
    const bool time = Registry->ReadBool("time1"), speed = Registry->ReadBool("speed1");
    const bool name = Registry->ReadBool("name1"), info = Registry->ReadBool("info1");
    const std::string b1 = Registry->ReadString("Browser1"), b2 = Registry->ReadString("Browser2");
    SettingForm->SetControls(jpeg, bmp, time, speed, name, info, b1, b2);
  } catch (const ERegistryException&) {
  }
}
