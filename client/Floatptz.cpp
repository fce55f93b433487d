/*
 * Builds the bar's full-screen, sound and camera controls, fits them to a window, and turns
 * presses into datagrams. CreateCameraControls has to run first, since ApplyCameraLook and
 * ApplySwitchNames use the buttons and menu items it makes. Handlers read FocusWindow when they
 * fire, so one set of controls serves whichever window has the focus. A camera button goes through
 * SendPtz, a switch entry through MnuYun1Click and SendWindowPacket; both paths end at the
 * window's own UDP socket and drop the packet if it is closed.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "client/Channelinfo.h"
#include "client/Floatbar.h"
#include "client/Fullscreen.h"
#include "client/Glyphs.h"
#include "client/Shell.h"
#include "client/Wall.h"
#include "suite/messages.h"
#include "client/Ptzpresetbar.h"
#include "outside/yarrow/yarrow.h"
#include "recorder/proto/ptz.h"

namespace {

const TColor kCameraFace = RGBColor(60, 110, 90);
const TColor kToolFace = RGBColor(70, 90, 130);

// Only handles 0 to 9 count as a player; a null channel is refused here, so callers may pass
// GetChannelInfo's result unchecked.
bool HasPlayer(const _CHANNEL_INFO* c) { return c && c->playerHandle >= 0 && c->playerHandle <= 9; }

// A window whose stream is closed has no socket to send on.
bool CanSend(const _CHANNEL_INFO* c) { return c && c->udp.Socket() != INVALID_SOCKET; }

}  // namespace

void TFloat::CreateCameraControls() {
  glyphs::MakeImageButtons(
      this,
      {
          {&fcFullScreenBtn, floatids::kFullScreenBtn, 191, 48, 24, 24, "[ ]", "Full screen", "ID_FLOAT_FULLSCREEN_BH"},
          {&fcMuteBtn, floatids::kMuteBtn, 103, 81, 20, 11, "", "Sound off", "ID_FLOAT_MUTE_BH"},
          {&fcImageBtn1, floatids::kImageBtn1, 224, 81, 14, 11, "", "", nullptr},
      },
      kToolFace);
  glyphs::MakeImageButtons(
      this,
      {
          {&fcLuminace1Btn, floatids::kLuminace1Btn, 171, 81, 20, 11, "", "", nullptr},
          {&fcLuminace2Btn, floatids::kLuminace2Btn, 194, 81, 20, 11, "", "", nullptr},
          {&fcYunUpBtn, floatids::kYunUpBtn, 232, 0, 74, 20, "^", "Up", "ID_FLOAT_YUNUP_BH"},
          {&fcYunDownBtn, floatids::kYunDownBtn, 230, 74, 74, 19, "v", "Down", "ID_FLOAT_YUNDOWN_BH"},
          {&fcYunLeftBtn, floatids::kYunLeftBtn, 222, 20, 18, 54, "<", "Left", "ID_FLOAT_YUNLEFT_BH"},
          {&fcYunRightBtn, floatids::kYunRightBtn, 296, 20, 19, 54, ">", "Right", "ID_FLOAT_YUNRIGHT_BH"},
          {&fcZoom1Btn, floatids::kZoom1Btn, 240, 20, 28, 27, "Z+", "Zoom in", "ID_FLOAT_ZOOM1_BH"},
          {&fcZoom2Btn, floatids::kZoom2Btn, 268, 47, 28, 27, "Z-", "Zoom out", "ID_FLOAT_ZOOM2_BH"},
          {&fcLens1Btn, floatids::kLens1Btn, 268, 20, 28, 27, "F+", "Focus in", "ID_FLOAT_LENS1_BH"},
          {&fcLens2Btn, floatids::kLens2Btn, 240, 47, 28, 27, "F-", "Focus out", "ID_FLOAT_LENS2_BH"},
      },
      kCameraFace);
  fcFullScreenBtn->OnClick = [](TObject*) { ToggleFullScreen(FocusWindow); };
  // A group of its own with AllowAllUp lets this single button latch down and come up again;
  // OnClick then reads Down() as the wanted mute state.
  fcMuteBtn->GroupIndex = 100;
  fcMuteBtn->AllowAllUp = true;
  fcMuteBtn->OnClick = [this](TObject*) { SetWindowMute(FocusWindow, fcMuteBtn->Down()); };
  fcImageBtn1->OnClick = [this](TObject* s) { fcImageBtn1Click(s); };

  // Each camera button sends its code while a mouse button (any) goes down
  // and the code + 0x30 when it comes up.
  const struct {
    TfcImageBtn* button;
    int group;
    int code;
  } camera[] = {
      {fcYunUpBtn, 0, proto::kPtzCode0},     {fcYunDownBtn, 0, proto::kPtzCode1},
      {fcYunLeftBtn, 0, proto::kPtzCode2},   {fcYunRightBtn, 0, proto::kPtzCode3},
      {fcZoom1Btn, 1, proto::kPtzCode0},     {fcZoom2Btn, 1, proto::kPtzCode1},
      {fcLens2Btn, 1, proto::kPtzCode2},     {fcLens1Btn, 1, proto::kPtzCode3},
      {fcLuminace1Btn, 2, proto::kPtzCode2}, {fcLuminace2Btn, 2, proto::kPtzCode3},
  };
  for (const auto& c : camera) {
    // The handlers outlive the local table, so they capture copies of the group, code and button
    // pointer, not a reference to the entry. Up, for example, sends kPtzCode0 in group 0 on the
    // press and kPtzCode0 + kPtzReleaseOffset on the release.
    const int group = c.group;
    const int code = c.code;
    TfcImageBtn* b = c.button;
    // A disabled button may still be sent mouse messages by another program.
    // The button holds the capture while pressed, with any mouse button: the
    // release must reach it wherever the pointer went, or the camera goes on.
    c.button->OnMouseDown = [b, group, code](TObject*, TMouseButton, TShiftState, int, int) {
      if (!b->Enabled()) return;
      if (GetCapture() != b->Handle()) SetCapture(b->Handle());
      SendPtz(FocusWindow, group, code);
    };
    c.button->OnMouseUp = [b, group, code](TObject*, TMouseButton, TShiftState, int, int) {
      // The capture is given up before the enabled test, so a button disabled while held does not
      // keep the mouse.
      if (GetCapture() == b->Handle()) ReleaseCapture();
      if (b->Enabled()) SendPtz(FocusWindow, group, code + proto::kPtzReleaseOffset);
    };
    // Camera buttons start disabled; ApplyCameraLook enables them once a live window with a camera
    // is shown.
    c.button->SetEnabled(false);
  }

  PopupMenu = new TPopupMenu(this);
  for (int i = 0; i < 5; ++i) {
    MnuYun[i] = ui::MakeItem(this, PopupMenu->Items, "Switch " + std::to_string(i + 1));
    // The tag, 1 to 5, is the switch number that MnuYun1Click puts in the packet.
    MnuYun[i]->Tag = i + 1;
    MnuYun[i]->OnClick = [this](TObject* s) { MnuYun1Click(s); };
  }

  // The bar has no caption: a press on its surface drags it, a right press
  // over a live window offers the camera's switches.
  SetMessageHandler(WM_LBUTTONDOWN, [this](TMessage& m) {
    // Windows moves a window by its caption only if the mouse is free, so the capture goes first;
    // the faked caption press then starts the system's own move loop.
    ReleaseCapture();
    SendMessageA(Handle(), WM_NCLBUTTONDOWN, HTCAPTION, 0);
    m.Result = 0;
    return true;
  });
  SetMessageHandler(WM_RBUTTONDOWN, [this](TMessage& m) {
    if (Wall().StateOf(FocusWindow) == TWallState::Live) {
      // The message packs two signed 16-bit client coordinates; the casts keep negative values
      // negative. Adding the bar's corner gives screen coordinates: x 40 on a bar at Left 300
      // opens the menu at 340.
      const int x = static_cast<short>(LOWORD(m.LParam));
      const int y = static_cast<short>(HIWORD(m.LParam));
      PopupMenu->PopupComponent = this;
      PopupMenu->Popup(x + Left(), y + Top());
    }
    m.Result = 0;
    return true;
  });
  SetMessageHandler(WM_MOVE, [this](TMessage&) {
    // Keeps the preset bar against the right edge while the bar is dragged, at the same place
    // fcImageBtn1Click gives it. The bar may move before the preset bar has been created, hence
    // the null test.
    if (FmPTZPresetBar) FmPTZPresetBar->SetBounds(Left() + Width(), Top(), FmPTZPresetBar->Width(), FmPTZPresetBar->Height());
    return false;
  });
}

// Full screen and mute are set for any known window. The camera buttons and the switch menu change
// only for a live window or one in playback; for other states the early return leaves them as they
// were.
void TFloat::ApplyCameraLook(int w) {
  const _CHANNEL_INFO* c = GetChannelInfo(w);
  if (!c) return;
  fcFullScreenBtn->SetEnabled(true);
  fcMuteBtn->SetDown(c->mute == 1);
  bool camera = false;
  // For a window in playback, camera stays false, so the loops below disable the camera controls
  // instead of skipping them.
  if (c->IsLive()) {
    camera = c->loginStatus != kLoginNoCamera;
  } else if (!(c->IsPlayback() && InPlayback(Wall().StateOf(w)))) {
    return;
  }
  for (TfcImageBtn* b : {fcYunUpBtn, fcYunDownBtn, fcYunLeftBtn, fcYunRightBtn, fcZoom1Btn, fcZoom2Btn, fcLens1Btn,
                         fcLens2Btn, fcLuminace1Btn, fcLuminace2Btn})
    b->SetEnabled(camera);
  for (TMenuItem* item : MnuYun) item->SetEnabled(camera);
}

void TFloat::ApplySwitchNames() {
  // The numbered texts are set before any early return, so names read for a previously focused
  // recorder do not stay in the menu.
  for (int i = 0; i < 5; ++i) MnuYun[i]->SetCaption(ui::LoadText("ID_FLOAT_PTZ_SWITCH") + std::to_string(i + 1));
  const _CHANNEL_INFO* c = GetChannelInfo(FocusWindow);
  if (!c || c->IsPlayback()) return;
  const std::string ini = ui::ProgramFolder() + "SwitchName.ini";
  if (GetFileAttributesA(ini.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  // A section without keys still reads as present; a missing one reads as empty.
  char sections[8192];
  const DWORD n = GetPrivateProfileSectionNamesA(sections, sizeof sections, ini.c_str());
  bool found = false;
  // The names lie one after another, each ended by a zero byte, with an empty name closing the
  // list. A name of 8 characters moves s on by 9.
  for (const char* s = sections; s < sections + n && *s; s += std::strlen(s) + 1) {
    // The section name must equal the window's address exactly, including case.
    if (c->address == std::string(s)) found = true;
  }
  if (!found) return;
  for (int i = 0; i < 5; ++i) {
    char value[256];
    const std::string key = "PTZSwitch" + std::to_string(i + 1);
    const std::string current = MnuYun[i]->Caption();
    // The caption just set is the default, so a recorder that names only PTZSwitch2 changes the
    // second entry and keeps the other four numbered.
    GetPrivateProfileStringA(c->address, key.c_str(), current.c_str(), value, sizeof value, ini.c_str());
    MnuYun[i]->SetCaption(value);
  }
}

void TFloat::fcImageBtn1Click(TObject*) {
  // The preset bar is created on the first click with this bar as its owner; later clicks only
  // place it again and show or hide it.
  if (!FmPTZPresetBar) FmPTZPresetBar = new TFmPTZPresetBar(this);
  FmPTZPresetBar->SetBounds(Left() + Width(), Top(), FmPTZPresetBar->Width(), FmPTZPresetBar->Height());
  FmPTZPresetBar->SetVisible(!FmPTZPresetBar->Visible());
}

void TFloat::MnuYun1Click(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item) return;
  // The mark is flipped before the packet is built, so Checked() is the new state: ticking the
  // third entry sends switch 3 as on. SendWindowPacket fills in the session byte afterwards and
  // sends 11 bytes, so the buffer must hold at least that many.
  item->SetChecked(!item->Checked());
  const _CHANNEL_INFO* c = GetChannelInfo(FocusWindow);
  if (!c) return;
  const proto::PTZSWITCHPACKET p = proto::MakePtzSwitchPacket(0, static_cast<uint8_t>(item->Tag), item->Checked(),
                                                               static_cast<uint32_t>(c->channel));
  uint8_t bytes[proto::kPtzSwitchPacketSize];
  proto::EncodePtzSwitchPacket(p, bytes);
  SendWindowPacket(bytes, FocusWindow);
}

void SetWindowMute(int w, bool on) {
  _CHANNEL_INFO* c = GetChannelInfo(w);
  if (!HasPlayer(c)) return;
  // While talk runs, muting silences the player but leaves c->mute alone, and unmuting does
  // nothing. The flag therefore keeps its value from before the talk.
  const bool talking = MainWindowForm() && TalkRunning();
  if (on) {
    YarrowerSendCommand(c->playerHandle, kCmdVolume, -10000);
    if (!talking) c->mute = 1;
  } else if (!talking) {
    YarrowerSendCommand(c->playerHandle, kCmdVolume, 0);
    c->mute = 0;
  }
  if (Float && Float->fcMuteBtn) Float->fcMuteBtn->SetHint(ui::LoadText(on ? "ID_FLOAT_MUTE_BH1" : "ID_FLOAT_MUTE_BH"));
}

void SendPtz(int w, int group, int code) {
  _CHANNEL_INFO* c = GetChannelInfo(w);
  const uint16_t command = proto::PtzCommandForGroup(group);
  // CanSend also rejects a null channel, so it must come before the first use of c. A command of 0
  // stands for a group that has none, and nothing is sent.
  if (!CanSend(c) || command == 0) return;
  const proto::PTZPACKET p = proto::MakePtzPacket(command, c->sessionByte, static_cast<uint16_t>(code & 0xFFFF),
                                                  static_cast<uint32_t>(c->channel), 0);
  uint8_t bytes[proto::kPtzPacketSize];
  proto::EncodePtzPacket(p, bytes);
  c->udp.SendTo(bytes, sizeof bytes);
}

// The array parameter is really a pointer: the caller must supply 11 writable bytes, and byte 4 of
// its buffer is overwritten when the window can send.
void SendWindowPacket(uint8_t packet[11], int w) {
  _CHANNEL_INFO* c = GetChannelInfo(w);
  if (!CanSend(c)) return;
  packet[4] = c->sessionByte;
  c->udp.SendTo(packet, 11);
}
