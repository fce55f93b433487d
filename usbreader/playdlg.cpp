/*
 * Plays one recorded file in a dialog: the engine pulls its bytes through two callbacks out of a
 * sector stream, while the dialog steers it with commands. Requests come in as window messages,
 * which the constructor binds to the methods of TPlayDlg. Run opens a player when there is none
 * and Stop takes it down; in between, the player number in g_play tells the other methods whether
 * there is anything to command. The callbacks are plain functions, so what they need lies in
 * g_play, filled before the player opens and emptied after it closes. Clips and snapshots are
 * written to a WholeFile and kept only once they have succeeded.
 */
#include "usbreader/playdlg.h"

#include <atomic>
#include <cstdio>

#include "base/outfile.h"
#include "outside/language/language.h"
#include "suite/messages.h"
#include "usbreader/core/copy.h"
#include "usbreader/core/records.h"
#include "usbreader/core/usbstream.h"
#include "usbreader/kestrumlib.h"
#include "ui/dialogs.h"

namespace dorrak {
namespace {

// From the engine's thread: a sector read failed, the data has ended.
constexpr UINT WM_USB_DATA_END = WM_PRIVATE(42);

// The gap exceeds the panel's height by two pixels, which stay free between picture and panel: in
// a client area 523 high the video ends at 383 and the panel starts at 385.
constexpr int kPanelHeight = 138;
constexpr int kVideoGap = 140;
// Sizes of the whole window, frame and caption included, since that is what WM_SIZING hands over.
constexpr int kMinDragWidth = 427;
constexpr int kMinDragHeight = 507;
constexpr char kHostText[] = "0.0.0.0";

// One playback at a time. The engine calls the two callbacks under its own
// lock; the dialog's thread touches the stream only while no player runs.
struct Playback {
  // -1 means no player. OpenPlayer turns any negative answer of the engine into -1, and Stop sets
  // it again.
  int player = -1;
  uint32_t stream = 0;
  SectorStream data;
  std::atomic<HWND> dialog{nullptr};
  std::atomic<bool> endPosted{false};
  uint32_t sectorSize = 0;  // set while no player runs
  uint64_t fileBytes = 0;
};
Playback g_play;

// Gives the engine what the stream has, possibly fewer bytes than asked, and reports the end of
// the data once per opening: exchange returns the old flag, so only the first short read posts.
// With sectors of 512 bytes and a file of 1000, an end at sector 1 is a cut (512 < 1000), an end
// at sector 2 is the plain end (1024).
int BRENVIK_CALL UsbStreamReadCallback(char* buffer, int length) {
  const int n = g_play.data.Read(reinterpret_cast<uint8_t*>(buffer), length);
  // SetTimer belongs to the window's own thread: the dialog starts timer 100.
  if (n < length && g_play.data.Ended() && !g_play.endPosted.exchange(true)) {
    // The sector that gave nothing lies within the file: the disk failed there.
    const bool cut = uint64_t(g_play.data.NextSector()) * g_play.sectorSize < g_play.fileBytes;
    // Posted, not sent: the engine holds its lock here, and a send would make it wait for the
    // dialog's thread, which may itself be inside an engine call.
    if (HWND d = g_play.dialog.load()) PostMessageA(d, WM_USB_DATA_END, cut ? 1 : 0, 0);
  }
  return n;
}

// The high half is widened before the shift, because unsigned long has 32 bits on Windows and
// could not be shifted by 32. High 1 with low 0 gives byte 4294967296.
int BRENVIK_CALL UsbStreamSeekCallback(unsigned long low, unsigned long high) {
  g_play.data.Seek(static_cast<uint64_t>(high) << 32 | low);
  return 1;
}

// Splits the engine's time count into calendar fields, from which clips and snapshots get their
// names.
DateTime ToDateTime(unsigned long t) {
  BRENVIK_LOCAL_DATE d{};
  BRENVIK_LOCAL_TIME c{};
  LocalLongToTime(t, &d, &c);
  return DateTime{d.year, d.month, d.day, c.hour, c.minute, c.second};
}

// The id doubles as the fallback, so a text missing from the language file shows as its id instead
// of an empty box.
void Inform(HWND owner, ui::BoxKind kind, const char* text) {
    ui::ShowBoxOver(owner, kind, ui::LoadTextOr(text, text));
}

}  // namespace

TVideoWnd::TVideoWnd(TComponent* owner) : TCustomControl(owner, "TVideoWnd") {}

// Frees the picture held before, so it may be called again. When the file cannot be loaded logo_
// becomes null and Paint fills the window with a plain colour.
void TVideoWnd::LoadLogo(const std::string& logo) {
  if (logo_) DeleteObject(logo_);
  logo_ = static_cast<HBITMAP>(LoadImageA(nullptr, logo.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
}

TVideoWnd::~TVideoWnd() {
  if (logo_) DeleteObject(logo_);
}

void TVideoWnd::GetCreateParams(CreateParams& p) {
  TCustomControl::GetCreateParams(p);
  p.exStyle |= WS_EX_CLIENTEDGE;
  // Clipping keeps the logo from being painted over child and sibling windows.
  p.style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
}

void TVideoWnd::WndProc(TMessage& m) {
  if (m.Msg == WM_LBUTTONDBLCLK) {
    fullScreen_ = !fullScreen_;
    if (Parent()) PostMessageA(Parent()->Handle(), kPlayFullScreen, fullScreen_ ? 1 : 0, 0);
    m.Result = 0;
    return;
  }
  // Reported as erased without drawing: both branches of Paint cover the whole client area, and an
  // erase before them would only flicker.
  if (m.Msg == WM_ERASEBKGND) {
    m.Result = 1;
    return;
  }
  TCustomControl::WndProc(m);
}

void TVideoWnd::Paint() {
  HDC dc = Canvas()->Handle();
  const TRect c = ClientRect();
  if (logo_) {
    BITMAP bm{};
    GetObject(logo_, sizeof bm, &bm);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, logo_);
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, 0, 0, c.Width(), c.Height(), mem, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
    // The bitmap has to leave the memory DC before either is deleted, as a selected bitmap cannot
    // be freed later by DeleteObject.
    SelectObject(mem, old);
    DeleteDC(mem);
    return;
  }
  HBRUSH b = CreateSolidBrush(RGB(32, 32, 96));
  RECT r = c.ToRECT();
  FillRect(dc, &r, b);
  DeleteObject(b);
}

TPlayDlg::TPlayDlg(TComponent* owner, void* disk, int session, int file, const std::string& appFolder)
    : TForm(owner, "TPlayDlg"), disk_(disk), session_(session), file_(file), appFolder_(appFolder) {
  SetPosition(poMainFormCenter);
  SetCaption(ui::LoadTextOr("IDD_CONTROL_TITLE", "Playback"));
  SetClientSize(420, 523);
  // From here on the read callback has a window to post to; the destructor takes it away again.
  g_play.dialog = Handle();
  video_ = ui::Make<TVideoWnd>(this, {this, 0, 0, 420, 383, "", nullptr, kVideoWindowId});
  video_->LoadLogo(appFolder_ + "Logo.bmp");
  panelWindow_ = ui::Make<TPanel>(this, {this, 0, 385, 420, kPanelHeight});
  panel_.reset(new TControlPanel(this, panelWindow_));
  // While the slider is held the position timer rests, or its ticks would pull the slider from
  // under the mouse. Both lambdas reach positionTimer_ through this, since the timer is made only
  // further down; they must not be called before that.
  panel_->OnPositionPressed = [this] { positionTimer_->SetEnabled(false); };
  panel_->OnPositionReleased = [this](bool playing) {
    if (!playing) return;
    // The slider stays where it was dropped for two seconds before the play time moves it again.
    // The interval remains 2000 until Run or Speed sets another.
    positionTimer_->SetInterval(2000);
    positionTimer_->SetEnabled(true);
    positionTimer_->Restart();
  };

  endTimer_ = new TTimer(this);
  endTimer_->Name = "PlayDataEnd";
  endTimer_->SetEnabled(false);
  endTimer_->SetInterval(40);
  // Fires once per start, as it turns itself off first. The stop is sent, so playback is already
  // down when the box about the unreadable sector opens; the flag is cleared before the box
  // because messages go on being handled while it is up.
  endTimer_->OnTimer = [this](TObject*) {
    endTimer_->SetEnabled(false);
    SendMessageA(Handle(), kPlayStop, 0, 0);
    if (endedAtBadSector_) {
      endedAtBadSector_ = false;
      Inform(Handle(), ui::BoxKind::Warning, "IDS_PLAY_UNREADABLE");
    }
  };
  positionTimer_ = new TTimer(this);
  positionTimer_->Name = "PlayPosition";
  positionTimer_->SetEnabled(false);
  positionTimer_->OnTimer = [this](TObject*) { PositionTick(); };

  // Binds a message to an action and marks it handled. The action is captured by copy, because the
  // parameter is gone long before the first message arrives.
  auto on = [this](UINT message, std::function<void(WPARAM)> act) {
    SetMessageHandler(message, [act](TMessage& m) {
      act(m.WParam);
      m.Result = 0;
      return true;
    });
  };
  on(kPlayRun, [this](WPARAM) { Run(); });
  on(kPlayPause, [this](WPARAM) { Pause(); });
  on(kPlayStop, [this](WPARAM) { Stop(); });
  on(kPlaySpeed, [this](WPARAM w) { Speed(static_cast<int>(w)); });
  on(kPlayVolume, [this](WPARAM w) { Volume(static_cast<int>(static_cast<INT_PTR>(w))); });
  on(kPlaySeek, [this](WPARAM w) { Seek(static_cast<int>(w)); });
  on(kPlayClip, [this](WPARAM w) { Clip(w != 0); });
  on(kPlaySnapshot, [this](WPARAM) { Snapshot(); });
  on(kPlayStep, [this](WPARAM) { Step(); });
  on(kPlayFullScreen, [this](WPARAM w) { FullScreen(static_cast<int>(w)); });
  // The engine's notices: of them only a clip cut by its disk matters here.
  on(WM_PLAY_END, [this](WPARAM why) {
    if (why == BRENVIK_END_CLIP_CUT) ClipCut();
  });
  on(WM_USB_DATA_END, [this](WPARAM cut) {
    // Once per playback: later failed reads must not put the stop off.
    if (g_play.player < 0 || endTimerStarted_) return;
    endTimerStarted_ = true;
    endedAtBadSector_ = cut != 0;
    endTimer_->SetEnabled(true);
  });
  // Forwarded by the main frame while this dialog is open.
  SetMessageHandler(WM_LANGUAGE_CHANGED, [this](TMessage& m) {
    if (OpenStrings("Dorrak") & 0xFF) {
      SetCaption(ui::LoadTextOr("IDD_CONTROL_TITLE", "Playback"));
      panel_->ReloadTexts();
    }
    m.Result = 0;
    return true;
  });
  SetMessageHandler(WM_SIZING, [this](TMessage& m) {
    RECT* r = reinterpret_cast<RECT*>(m.LParam);
    if (r->right - r->left < kMinDragWidth) r->right = r->left + kMinDragWidth;
    if (r->bottom - r->top < kMinDragHeight) r->bottom = r->top + kMinDragHeight;
    panelWindow_->Repaint();
    // The rectangle was corrected in place; TRUE tells Windows to use it.
    m.Result = TRUE;
    return true;
  });
  OnResize = [this](TObject*) { Layout(); };
  // Closing stops with the window still there, so a clip that could not be kept is told. The
  // destructor stops only what is left and stays silent.
  OnClose = [this](TObject*, TCloseAction&) {
    if (g_play.player >= 0) Stop();
  };
  Layout();
}

TPlayDlg::~TPlayDlg() {
  if (g_play.player >= 0) Stop(false);
  g_play.dialog = nullptr;
}

// Places the panel at the bottom and the video above it. The engine keeps a size of its own, so a
// running player has to be told the new rectangle as well.
void TPlayDlg::Layout() {
  const int cx = ClientWidth(), cy = ClientHeight();
  panelWindow_->SetBounds(0, cy - kPanelHeight, cx, kPanelHeight);
  panel_->Layout(cx, kPanelHeight);
  panelWindow_->Repaint();
  video_->SetBounds(0, 0, cx, cy - kVideoGap);
  if (g_play.player >= 0) {
    RECT r{0, 0, cx, cy - kVideoGap};
    BrenvikerResizeWindow(g_play.player, &r);
  }
}

// Opens the file on the disk and a player on top of it. The stream, its sizes, the cleared flags
// and the callbacks must all be ready before UsbOpenPlayer, since the engine may begin to read at
// once. If the player fails to open, the stream and the panel are put back and false is returned,
// with the operator already told.
bool TPlayDlg::OpenPlayer() {
  const KestrumLib& k = Kestrum();
  const void* record = k.GetFile(disk_, session_, file_);
  g_play.stream = record ? k.OpenFile(disk_, session_, file_) : 0;
  if (!g_play.stream) {
      Inform(Handle(), ui::BoxKind::Warning, "IDD_M_3");
      return false;
  }
  const FileInfo f = ReadFile(record);
  // The reader gets its own copy of the number, so it does not depend on g_play.stream, which Stop
  // sets to zero.
  const uint32_t stream = g_play.stream;
  g_play.data.Open(ReadDisk(disk_).sector_size,
                   [stream](uint32_t index, uint8_t* buffer) { return Kestrum().ReadSector(stream, index, buffer, 1) != 0; });
  g_play.sectorSize = ReadDisk(disk_).sector_size;
  g_play.fileBytes = f.size;
  g_play.endPosted = false;
  endTimerStarted_ = false;
  endedAtBadSector_ = false;
  callbacks_.read = UsbStreamReadCallback;
  callbacks_.seek = UsbStreamSeekCallback;
  panel_->SetState(kPlaying);
  panel_->EnableSound(f.audio != 0);
  panel_->ShowFileInfo(&f);
  g_play.player = UsbOpenPlayer(&callbacks_, video_->Handle(), Handle(), static_cast<int>(f.frame_rate), f.standard,
                                f.resolution);
  if (g_play.player < 0) {
    g_play.player = -1;
    g_play.stream = 0;
    g_play.data.Close();
    panel_->SetState(kStopped);
    panel_->EnableSound(false);
    Inform(Handle(), ui::BoxKind::Warning, "IDD_M_3");
    return false;
  }
  BRENVIK_LOCAL_DATE d{static_cast<unsigned short>(f.start.year), static_cast<unsigned char>(f.start.month),
                       static_cast<unsigned char>(f.start.day)};
  BRENVIK_LOCAL_TIME t{static_cast<unsigned char>(f.start.hour), static_cast<unsigned char>(f.start.minute),
                       static_cast<unsigned char>(f.start.second)};
  // The file's start on the engine's clock: Seek adds the slider's seconds to it and PositionTick
  // subtracts it again.
  start_ = LocalTimeToLong(&d, &t);
  channel_ = f.channel;
  size_ = f.size;
  return true;
}

// Serves the first start and going on after a pause alike: with a player already there OpenPlayer
// is skipped and only the commands are sent again.
void TPlayDlg::Run() {
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  if (g_play.player < 0 && !OpenPlayer()) {
    SetCursor(old);
    return;
  }
  char name[32];
  std::snprintf(name, sizeof name, " Channel%u", channel_);
  BrenvikerSendCommand(g_play.player, BRENVIK_CMD_TEXT_A, reinterpret_cast<INT_PTR>(kHostText));
  BrenvikerSendCommand(g_play.player, BRENVIK_CMD_TEXT_B, reinterpret_cast<INT_PTR>(name));
  BrenvikerSendCommand(g_play.player, BRENVIK_CMD_DISPLAY, 3);
  BrenvikerSendCommand(g_play.player, BRENVIK_CMD_RUN, static_cast<INT_PTR>(size_));
  panel_->SetState(kPlaying);
  const TRect c = video_->ClientRect();
  RECT r = c.ToRECT();
  BrenvikerResizeWindow(g_play.player, &r);
  positionTimer_->SetInterval(1000);
  positionTimer_->SetEnabled(true);
  positionTimer_->Restart();
  SetCursor(old);
}

void TPlayDlg::Pause() {
  if (g_play.player >= 0) BrenvikerSendCommand(g_play.player, BRENVIK_CMD_PAUSE, 0);
  positionTimer_->SetEnabled(false);
  panel_->SetState(kPaused);
}

void TPlayDlg::Step() {
  if (g_play.player >= 0) BrenvikerSendCommand(g_play.player, BRENVIK_CMD_STEP, 0);
  positionTimer_->SetEnabled(false);
}

// Takes every WM_PLAY_END of this window out of the queue, whatever its reason. Nothing else is
// lost by that, as the handler acts on the cut notice alone.
void TPlayDlg::DropClipNotices() {
  MSG m;
  while (PeekMessageA(&m, Handle(), WM_PLAY_END, WM_PLAY_END, PM_REMOVE)) {
  }
}

// The engine writes to the clip's file, so recording is stopped before the file is kept. With no
// clip there is nothing to lose and the answer is true.
bool TPlayDlg::EndClip() {
  if (!clip_) return true;
  BrenvikerSendCommand(g_play.player, BRENVIK_CMD_RECORD_STOP, 0);
  // A cut notice of this clip still queued would end the next one.
  DropClipNotices();
  const bool kept = clip_->Keep();
  clip_.reset();
  return kept;
}

// Does nothing when the clip has already ended by another way.
void TPlayDlg::ClipCut() {
  if (!clip_) return;
  BrenvikerSendCommand(g_play.player, BRENVIK_CMD_RECORD_STOP, 0);
  DropClipNotices();
  // The engine cut the clip after its last whole frame; a clip without a
  // frame is none.
  const int64_t held = clip_->file().Length();
  // A file no longer than the head holds no frame, and Keep is then not even tried.
  const bool kept = held > BRENVIK_CLIP_HEAD_BYTES && clip_->Keep();
  clip_.reset();
  panel_->ShowNotRecording();
  Inform(Handle(), ui::BoxKind::Warning, kept ? "IDS_RECORD_CUT" : "IDS_RECORD_NOT_MADE");
}

// The order matters: the clip ends while its player still exists, and the player closes before the
// stream its callbacks read from. The message comes last, when the dialog is already in its
// stopped state, because the box lets further messages in.
void TPlayDlg::Stop(bool tell) {
  const bool kept = EndClip();
  panel_->ShowNotRecording();
  // Sent with no player too: the engine refuses it.
  BrenvikerSendCommand(g_play.player, BRENVIK_CMD_STOP, 0);
  if (g_play.player >= 0) UsbClosePlayer(g_play.player);
  g_play.data.Close();
  g_play.stream = 0;
  g_play.player = -1;
  panel_->SetState(kStopped);
  panel_->EnableSound(false);
  positionTimer_->SetEnabled(false);
  endTimer_->SetEnabled(false);
  if (!kept && tell) Inform(Handle(), ui::BoxKind::Warning, "IDS_RECORD_NOT_MADE");
}

void TPlayDlg::Speed(int position) {
  if (g_play.player < 0) return;
  BrenvikerSendCommand(g_play.player, BRENVIK_CMD_SPEED, SpeedArgument(position));
  // The volume goes along with each change of speed, worked out from the position, the sound
  // switch and the panel's volume.
  BrenvikerSendCommand(g_play.player, BRENVIK_CMD_VOLUME,
                       SpeedVolume(position, panel_->SoundOn(), panel_->VolumeValue()));
  positionTimer_->SetInterval(static_cast<unsigned>(PositionTimerMs(position)));
  positionTimer_->Restart();
}

// Reaches the engine only at speed position 2000. At other positions nothing is sent here; Speed
// reads the panel's volume afresh at the next change.
void TPlayDlg::Volume(int volume) {
  if (g_play.player >= 0 && panel_->SpeedPosition() == 2000)
    BrenvikerSendCommand(g_play.player, BRENVIK_CMD_VOLUME, volume);
}

void TPlayDlg::Seek(int seconds) {
  if (g_play.player < 0) return;
  if (seconds == 0)
    BrenvikerSendCommand(g_play.player, BRENVIK_CMD_JUMP, 0);
  else
    BrenvikerSeekToTime(g_play.player, start_ + static_cast<unsigned long>(seconds));
}

// The times are unsigned, so a time before the start would wrap to a huge number; it counts as 0
// instead. With start_ at 1000, a time of 1090 puts the slider at 90 and 990 puts it at 0.
void TPlayDlg::PositionTick() {
  if (g_play.player < 0) return;
  const unsigned long now = static_cast<unsigned long>(BrenvikerSendCommand(g_play.player, BRENVIK_CMD_TIME, 0));
  panel_->SetPosition(now > start_ ? static_cast<int>(now - start_) : 0);
}

// Ends the clip under way in either case, so switching on during a recording begins a new file.
void TPlayDlg::Clip(bool on) {
  if (g_play.player < 0) return;
  if (!EndClip()) Inform(Handle(), ui::BoxKind::Warning, "IDS_RECORD_NOT_MADE");
  if (!on) return;
  const unsigned long now = static_cast<unsigned long>(BrenvikerSendCommand(g_play.player, BRENVIK_CMD_TIME, 0));
  const void* record = Kestrum().GetFile(disk_, session_, file_);
  if (!record) return;
  FileInfo f = ReadFile(record);
  // The copy of the record gets the present play time as its start, so the clip is named after the
  // moment it begins.
  f.start = ToDateTime(now);
  // Under a name of its own until it ends: a clip under its name is whole.
  auto clip = std::make_unique<base::WholeFile>();
  if (!clip->Create(appFolder_ + "Mpeg\\" + CopyName(f))) {
    Inform(Handle(), ui::BoxKind::Information, "IDD_M_5");
    return;
  }
  RECORD_PARAM param{};
  std::snprintf(param.host, sizeof param.host, "%s", kHostText);
  std::snprintf(param.name, sizeof param.name, " Channel%u", channel_);
  param.file = clip->file().handle();
  // clip_ takes the file over before the command goes out, so that a cut notice finds it. The
  // handle stays valid, as moving the pointer does not move the file object.
  clip_ = std::move(clip);
  BrenvikerSendCommand(g_play.player, BRENVIK_CMD_RECORD, reinterpret_cast<INT_PTR>(&param));
}

// Names the picture by the play time, not the clock: 5 March 2024, 14:07:09 gives
// 20240305-140709.bmp.
void TPlayDlg::Snapshot() {
  if (g_play.player < 0) return;
  const unsigned long now = static_cast<unsigned long>(BrenvikerSendCommand(g_play.player, BRENVIK_CMD_TIME, 0));
  const DateTime t = ToDateTime(now);
  char name[40];
  std::snprintf(name, sizeof name, "%d%02d%02d-%02d%02d%02d.bmp", t.year, t.month, t.day, t.hour, t.minute, t.second);
  const std::string path = appFolder_ + "Picture\\" + name;
  base::WholeFile out;
  if (!out.Create(path)) {
      Inform(Handle(), ui::BoxKind::Information, "IDD_M_4");
      return;
  }
  const int result =
      BrenvikerSendCommand(g_play.player, BRENVIK_CMD_SNAPSHOT, reinterpret_cast<INT_PTR>(out.file().handle()));
  // A picture the engine could not take, or the disk not hold whole, leaves
  // no empty or cut file behind, and the operator is told.
  if (result == BRENVIK_SNAPSHOT_TIMEOUT) {
    out.Drop();
    Inform(Handle(), ui::BoxKind::Warning, "IDS_SNAPSHOT_NO_PICTURE");
  } else if (result != 0 || !out.Keep()) {
    out.Drop();
    Inform(Handle(), ui::BoxKind::Warning, "IDS_SNAPSHOT_NOT_WHOLE");
  }
}

void TPlayDlg::FullScreen(int on) {
  if (g_play.player < 0) return;
  BrenvikerFullScreen(g_play.player, on);
  // Back from full screen the engine's window keeps the screen's size: it
  // is laid over the video window again.
  if (!on) {
    RECT r = video_->ClientRect().ToRECT();
    BrenvikerResizeWindow(g_play.player, &r);
  }
}

}  // namespace dorrak
