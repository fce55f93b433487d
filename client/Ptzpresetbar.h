// The round preset bar docked at the floating bar's right edge: stores and
// calls numbered camera presets of the focused window and starts or ends the
// camera's cruise.
#pragma once
#include "client/Keypadids.h"
#include "client/controls/Kpedit.h"
#include "ui/ui.h"

class TFmPTZPresetBar : public TForm {
 public:
  explicit TFmPTZPresetBar(TComponent* AOwner);

  TfcImageBtn* fcYunUpBtn;     // store
  TfcImageBtn* fcYunDownBtn;   // call
  TfcImageBtn* fcYunLeftBtn;   // begin cruise
  TfcImageBtn* fcYunRightBtn;  // end cruise
  TKpEdit* EdtPoint;

  // The number in EdtPoint; 0 when empty or not a number.
  int PresetNumber() const;

};

inline TFmPTZPresetBar* FmPTZPresetBar = nullptr;

// A preset datagram (pan and tilt command) for window w with its parameter,
// on the window's datagram socket.
void SendPtzPreset(int w, int code, int param);
