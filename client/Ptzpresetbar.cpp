/*
 * Turns clicks on a small round window into camera preset and cruise datagrams. Each click handler
 * reads FocusWindow at that moment, so one bar serves whichever window has the focus, and passes a
 * command code and number to SendPtzPreset. That function finds the window's channel, encodes one
 * packet and sends it without waiting for an answer.
 */
#include "client/Ptzpresetbar.h"

#include <cstdlib>

#include "client/Channelinfo.h"
#include "client/Glyphs.h"
#include "client/Wall.h"
#include "recorder/proto/ptz.h"

namespace {

const TColor kFace = RGBColor(60, 110, 90);
const TColor kSkyBlue = RGBColor(166, 202, 240);

}  // namespace

void SendPtzPreset(int w, int code, int param) {
  _CHANNEL_INFO* c = GetChannelInfo(w);
  // A window without a channel or an open datagram socket drops the command silently.
  if (!c || c->udp.Socket() == INVALID_SOCKET) return;
  // Code and parameter are cut to their low 16 bits; a typed preset has at most three digits, so
  // 999 passes unchanged.
  const proto::PTZPACKET p =
      proto::MakePtzPacket(proto::kCmdPtzPanTilt, c->sessionByte, static_cast<uint16_t>(code & 0xFFFF),
                           static_cast<uint32_t>(c->channel), static_cast<uint16_t>(param & 0xFFFF));
  uint8_t bytes[proto::kPtzPacketSize];
  proto::EncodePtzPacket(p, bytes);
  c->udp.SendTo(bytes, sizeof bytes);
}

TFmPTZPresetBar::TFmPTZPresetBar(TComponent* AOwner) : TForm(AOwner, "TFmPTZPresetBar") {
  SetBorderStyle(bsNone);
  SetPosition(poDesigned);
  SetClientSize(112, 93);
  SetColor(RGBColor(40, 44, 56));
  // A round window: the circle of the rectangle (0, 0)-(90, 90).
  SetRegion(CreateEllipticRgn(0, 0, 90, 90));
  glyphs::MakeImageButtons(
      this,
      {
          {&fcYunUpBtn, presetids::kStoreBtn, 8, 0, 74, 33, "Set", "Store preset", "ID_FLOAT_PTZPRESET_SET"},
          {&fcYunDownBtn, presetids::kCallBtn, 7, 61, 74, 33, "Go", "Go to preset", "ID_FLOAT_PTZPRESET_CALL"},
          {&fcYunLeftBtn, presetids::kBeginCruiseBtn, 0, 33, 24, 28, "C", "Begin cruise",
           "ID_FLOAT_PTZPRESET_BEGINCRUISE"},
          {&fcYunRightBtn, presetids::kEndCruiseBtn, 66, 33, 24, 28, "E", "End cruise",
           "ID_FLOAT_PTZPRESET_ENDCRUISE"},
      },
      kFace);
  EdtPoint = ui::Make<TKpEdit>(this, {this, 26, 36, 38, 21, "0", nullptr, presetids::kPoint});
  EdtPoint->SetColor(kSkyBlue);
  EdtPoint->SetMaxLength(3);
  // Digits and backspace only: the number never holds anything else.
  EdtPoint->OnKeyPress = [](TObject*, char& key) {
    if (!((key >= '0' && key <= '9') || key == 8)) key = 0;
  };
  fcYunUpBtn->OnClick = [this](TObject*) { SendPtzPreset(FocusWindow, proto::kPtzPresetSet, PresetNumber()); };
  fcYunDownBtn->OnClick = [this](TObject*) { SendPtzPreset(FocusWindow, proto::kPtzPresetCall, PresetNumber()); };
  // Both cruise buttons send the same packet: the camera toggles its cruise.
  fcYunLeftBtn->OnClick = [](TObject*) { SendPtzPreset(FocusWindow, proto::kPtzCruise, 0); };
  fcYunRightBtn->OnClick = [](TObject*) { SendPtzPreset(FocusWindow, proto::kPtzCruise, 0); };
  OnShow = [this](TObject*) { Texts.Load(); };
}

int TFmPTZPresetBar::PresetNumber() const {
  const std::string text = EdtPoint->Text();
  char* end = nullptr;
  const long n = std::strtol(text.c_str(), &end, 10);
  // The number counts only if strtol consumed the whole text: "12" gives 12 and "007" gives 7, but
  // "1x" stops at the x and gives 0. A result of 0 therefore does not tell a typed 0 from unusable
  // text, and the store and call buttons send it like any other number.
  if (text.empty() || *end != '\0') return 0;
  return static_cast<int>(n);
}
