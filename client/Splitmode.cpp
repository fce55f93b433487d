/*
 * Turns keypad buttons and typed characters into header-only commands sent over RemoteHost. A
 * typed character is mapped to a button and clicks it, so mouse and keyboard share the same
 * handlers. Those handlers send through SendKey, except for Enter, which only closes the form.
 * PlusZero carries the "+0" state from one press to the next.
 */
#include "client/Splitmode.h"

#include <memory>

#include "client/Glyphs.h"
#include "client/Adminsession.h"
#include "client/Shell.h"
#include "recorder/proto/cmdheader.h"

namespace {

const TColor kKeyFace = RGBColor(70, 90, 130);

}  // namespace

TF_SplitMode::TF_SplitMode(TComponent* AOwner) : TForm(AOwner, "TF_SplitMode") {
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetCaption("Split keypad");
  SetClientSize(212, 139);
  KeyPreview = true;
  Texts.Caption(this, "ID_MAIN_SPLITMODE");
  // Buttons are made with size 0; the width and height go to the button images instead.
  auto key = [this](int id, int x, int y, int w, int h, const char* caption) {
    TfcImageBtn* b = ui::Make<TfcImageBtn>(this, {this, x, y, 0, 0, "", nullptr, id});
    glyphs::SetButtonImages(b, w, h, caption, kKeyFace);
    return b;
  };
  for (int n = 1; n <= 9; ++n) {
    // Three keys to a row: 7 falls in column 0, row 2, at x 8, y 72.
    Btn[n] = key(splitids::kDigit0 + n, 8 + 40 * ((n - 1) % 3), 8 + 32 * ((n - 1) / 3), 36, 27,
                 std::to_string(n).c_str());
    Btn[n]->OnClick = [this, n](TObject*) {
      // The digit is added to the base code, so 7 sends 0xE027. Any digit also ends a pending
      // "+0".
      SendKey(0xE020 + n);
      PlusZero = false;
    };
  }
  Btn[0] = key(splitids::kDigit0, 8, 104, 75, 27, "0");
  BtnDot = key(splitids::kDot, 88, 104, 36, 27, "+0");
  BtnFour = key(splitids::kFour, 128, 8, 36, 27, "four");
  BtnNine = key(splitids::kNine, 128, 40, 36, 27, "nine");
  BtnReset = key(splitids::kReset, 128, 72, 36, 59, "sixteen");
  BtnSix = key(splitids::kSix, 168, 8, 36, 27, "six");
  BtnThirteen = key(splitids::kThirteen, 168, 40, 36, 27, "thirteen");
  BtnEnter = key(splitids::kEnter, 168, 72, 36, 59, "enter");
  Btn[0]->OnClick = [this](TObject*) {
    // The flag is used up by one press: "+0", "0", "0" sends 0xE090, then 0xE020, then nothing.
    if (PlusZero) SendKey(0xE020);
    PlusZero = false;
  };
  BtnDot->OnClick = [this](TObject*) {
    SendKey(0xE090);
    PlusZero = true;
  };
  const struct {
    TfcImageBtn* button;
    int code;
  } layouts[] = {{BtnFour, 0xE02C}, {BtnNine, 0xE02A}, {BtnReset, 0xE02E}, {BtnSix, 0xE02B}, {BtnThirteen, 0xE02D}};
  for (const auto& l : layouts) {
    // Copied for the handler, because the layouts table is gone once the constructor returns.
    const int code = l.code;
    l.button->OnClick = [this, code](TObject*) {
      SendKey(code);
      PlusZero = false;
    };
  }
  BtnEnter->OnClick = [this](TObject*) {
    PlusZero = false;
    // Ends ShowModal; its result is not used, so mrCancel carries no meaning here.
    SetModalResult(mrCancel);
  };
  OnKeyPress = [this](TObject* s, char& k) { FormKeyPress(s, k); };
  OnShow = [this](TObject*) { Texts.Load(); };
}

void TF_SplitMode::SendKey(int code) {
  if (!MainWindowForm()) return;
  const proto::CMDHEADER h{0, static_cast<uint16_t>(code)};
  uint8_t bytes[proto::kCmdHeaderSize];
  proto::EncodeCmdHeader(h, bytes);
  // The session may have been lost while the keypad was open.
  if (RemoteHost.Connected()) RemoteHost.Send(bytes, sizeof bytes);
  SetActiveControl(nullptr);
}

void TF_SplitMode::FormKeyPress(TObject*, char& Key) {
  TfcImageBtn* b = nullptr;
  // Letters are matched in lower case only, so "F" presses nothing.
  if (Key >= '0' && Key <= '9') b = Btn[Key - '0'];
  switch (Key) {
    case '+':
    case '.':
      b = BtnDot;
      break;
    case 'f':
      b = BtnFour;
      break;
    case 'n':
      b = BtnNine;
      break;
    case 'r':
      b = BtnReset;
      break;
    case 's':
      b = BtnSix;
      break;
    case 't':
      b = BtnThirteen;
      break;
    case 'e':
    case '\r':
      b = BtnEnter;
      break;
    default:
      break;
  }
  // Cleared for every character, including those that press no key, so none is passed on.
  Key = 0;
  // Characters outside the keypad's column press no key.
  if (!b) return;
  // The key shows pressed for a moment, as if clicked.
  b->SetDown(true);
  // Paints at once: Sleep blocks this thread, so the pressed look would otherwise not be drawn in
  // time.
  b->Update();
  Sleep(100);
  b->SetDown(false);
  b->Update();
  b->Click();
}

void ShowSplitKeypad(TForm* owner) {
  // A keypad that is already open makes a second call do nothing.
  if (F_SplitMode) return;
  std::unique_ptr<TF_SplitMode> dialog(new TF_SplitMode(owner));
  F_SplitMode = dialog.get();
  dialog->ShowModal();
  // ShowModal has returned by now, and the form is deleted at the end of this function, so the
  // pointer must not outlast it.
  F_SplitMode = nullptr;
}
