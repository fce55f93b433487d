// The indicator light of a video window: a round lamp in its colour, or an
// empty ring when it has none (clNone).
#pragma once
#include "ui/ui.h"

// The wall's lamp colours.
constexpr TColor kLampLive = 0x008000;       // green: live
constexpr TColor kLampTour = 0x808000;       // teal: live in a tour (blinks)
constexpr TColor kLampRecording = 0x00FFFF;  // yellow: recording (blinks under an alarm)
constexpr TColor kLampAlarm = 0x0000FF;      // red: an alarm flagged on the window
constexpr TColor kLampPlayback = 0x800080;   // purple: remote playback

class TLightBtn : public TCustomControl {
 public:
  explicit TLightBtn(TComponent* AOwner);
  TColor LampColor() const { return lamp_; }
  void SetLampColor(TColor c);

 protected:
  void Paint() override;

 private:
  TColor lamp_ = clNone;
};
