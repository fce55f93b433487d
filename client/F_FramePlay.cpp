/*
 * Shows a recorder's stream in a window of its own through the zentha player. The first activation
 * opens the player on the UDP or the session socket, as FrameTransport says, with the standard,
 * resolution and mask held in the globals. StopView undoes this and is reached from the Stop item,
 * from closing or destroying the form and from the player's end message. A negative index_ means
 * no open player, and running_ is set only once one has opened.
 */
#include "client/F_FramePlay.h"

#include "client/Shell.h"
#include "client/Testseams.h"
#include "media/zentha/zentha.h"
#include "ui/dialogs.h"
#include "ui/uistate.h"

namespace {

// The box of a stream that stopped, in the program's original language
// whatever the language chosen: the frame-view data timed out; check the
// connection to the recorder and its video source.
const wchar_t kFrameTimeoutText[] =
    L"\x5E27\x653E\x6570\x636E\x7B49\x5F85\x8D85\x65F6\xFF0C\x8BF7\x68C0\x67E5\x4E0E\x4E3B\x673A\x95F4\x8FDE"
    L"\x63A5\x4EE5\x53CA\x4E3B\x673A\x89C6\x9891\x6E90\x72B6\x6001\xFF01";

}  // namespace

std::unique_ptr<TSessionSocket> FrameSocket;
TUdp FrameUdp;
int FrameStandard = 0;
int FrameResolution = 0;
int FrameTransport = 0;
uint32_t FrameMask = 0;
bool FrameViewOpen = false;

TF_FramePlay::TF_FramePlay(TComponent* AOwner) : TForm(AOwner, "TF_FramePlay") {
  SetBorderStyle(bsSingle);
  SetPosition(poDesigned);
  SetCaption("Frame view");
  Texts.Caption(this, "ID_FRAMEPLAY_C");
  SetColor(clBlack);
  PopupMenu = new TPopupMenu(this);
  Disconnect = ui::MakeItem(this, PopupMenu->Items, "Stop", "ID_FRAMEPLAY_MC1");
  FullScreenFrame = ui::MakeItem(this, PopupMenu->Items, "Full screen", "ID_FRAMEPLAY_MC2");
  HalfScreenFrame = ui::MakeItem(this, PopupMenu->Items, "Half screen", "ID_FRAMEPLAY_MC3");
  Disconnect->OnClick = [this](TObject* s) { DisconnectClick(s); };
  FullScreenFrame->OnClick = [this](TObject* s) { FullScreenFrameClick(s); };
  HalfScreenFrame->OnClick = [this](TObject* s) { HalfScreenFrameClick(s); };
  OnActivate = [this](TObject* s) { FormActivate(s); };
  OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState st, int x, int y) { FormMouseDown(s, b, st, x, y); };
  OnResize = [this](TObject* s) { FormResize(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  OnDestroy = [this](TObject* s) { FormDestroy(s); };
  SetMessageHandler(WM_FRAME_END, [this](TMessage& m) {
    FrameEnd(static_cast<int>(m.WParam));
    m.Result = 0;
    return true;
  });
  running_ = false;
  index_ = -1;
  SetLeft(256);
  SetTop(192);
  SetClientSize(512, 384);
}

void TF_FramePlay::FormActivate(TObject*) {
  if (!MainWindowForm()) return;
  if (!FrameViewOpen && !activated_) {
    // Set before the attempt, so a failed open is not repeated at every later activation; StopView
    // and FormClose clear it again.
    activated_ = true;
    FrameStartup();
    // The player waits its own minute for the stream to begin, or as long as
    // a shortened recorder wait in the tests' seam; it reads no seam itself.
    FrameSetOpenWait(static_cast<int>(SeamMilliseconds("KX_RECORDER_WAIT_MS", ZENTHA_OPEN_WAIT_MS)));
    const bool udp = FrameTransport == ZENTHA_TRANSPORT_UDP;
    const SOCKET s = udp ? FrameUdp.Socket()
                         : (FrameSocket ? FrameSocket->Get() : INVALID_SOCKET);
    index_ = OpenZentha(s, FrameStandard, FrameResolution, static_cast<int>(FrameMask),
                        Handle(), Handle(), FrameTransport);
    if (index_ < 0) {
      // No data came: the stream is closed again and the window stays empty.
      RequestStreamClose();
      if (udp) FrameUdp.Close();
      FrameSocket.reset();
      return;
    }
    FrameSendCommand(index_, ZENTHA_CMD_RUN, 0);
  }
  // Later activations arrive here too: with a player open they only fit the picture and reload the
  // texts.
  if (index_ < 0) return;
  ResizePlayer();
  running_ = true;
  Texts.Load();
}

void TF_FramePlay::ResizePlayer() {
  if (index_ < 0) return;
  RECT r{};
  GetClientRect(Handle(), &r);
  FrameResizeWindow(index_, &r);
}

void TF_FramePlay::FormMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  if (Button != mbRight) return;
  // The mouse position is relative to the window, while the menu is placed in screen coordinates.
  const TPoint p = ClientToScreen(TPoint{X, Y});
  PopupMenu->Popup(p.X, p.Y);
}

void TF_FramePlay::FormResize(TObject*) {
  // Size changes made before the player is running, such as those of the constructor, are ignored.
  if (running_) ResizePlayer();
}

void TF_FramePlay::PlaceAndResize(int left, int top, int width, int height) {
  if (!running_) return;
  SetLeft(left);
  SetTop(top);
  SetClientSize(width, height);
  ResizePlayer();
}

void TF_FramePlay::FullScreenFrameClick(TObject*) { PlaceAndResize(-2, -2, 1024, 768); }

void TF_FramePlay::HalfScreenFrameClick(TObject*) { PlaceAndResize(256, 192, 512, 384); }

// The order matters: the player is stopped, the stream is asked to close, then the player is
// closed, and only then do the sockets go, because the player was handed the raw socket. The flags
// are reset so that the next activation can open a new stream.
void TF_FramePlay::StopView() {
  if (index_ >= 0) FrameSendCommand(index_, ZENTHA_CMD_STOP, 0);
  RequestStreamClose();
  if (index_ >= 0) CloseZentha(index_);
  index_ = -1;
  FrameSocket.reset();
  running_ = false;
  activated_ = false;
  FrameViewOpen = false;
  FrameUdp.Close();
}

void TF_FramePlay::RequestStreamClose() {
  if (OnCloseStream) OnCloseStream();
}

void TF_FramePlay::DisconnectClick(TObject*) {
  if (!MainWindowForm()) return;
  StopView();
  Hide();
}

void TF_FramePlay::FormClose(TObject*, TCloseAction&) {
  if (!MainWindowForm()) return;
  if (running_) StopView();
  // Also needed when nothing was running: after a failed open this lets the next activation try
  // again.
  FrameViewOpen = false;
  activated_ = false;
}

void TF_FramePlay::FormDestroy(TObject*) {
  if (MainWindowForm() && running_) StopView();
  // Comes after StopView, so the player is closed before the library is cleaned up.
  FrameCleanup();
  if (MainWindowForm()) FrameViewOpen = false;
}

void TF_FramePlay::FrameEnd(int reason) {
  // An end message still queued when the view was stopped is dropped here, so the operator sees no
  // box for a stream already closed.
  if (!running_) return;
  // Stops and hides the window first, so the box stands over the main window and not over a dead
  // picture.
  DisconnectClick(this);
  ui::ShowBoxOver(MainWindowForm() ? MainWindowHandle() : nullptr, ui::BoxKind::Error,
                  std::wstring(reason == 1 ? kFrameTimeoutText : L""));
}
