// The playback panel's two sliders: a self-drawn volume slider and a track
// bar that tells its parent when the operator presses and releases it.
#pragma once
#include "suite/messages.h"
#include "ui/ui.h"

namespace dorrak {

// Posted to the parent: pressed and dragged with the new value in wParam,
// released with 0.
constexpr UINT kVolumePressed = WM_USB_VOLUME_PRESSED;
constexpr UINT kVolumeReleased = WM_USB_VOLUME_RELEASED;
constexpr UINT kVolumeDragged = WM_USB_VOLUME_DRAGGED;
// Posted to the parent, lParam the slider's window.
constexpr UINT kPositionPressed = WM_USB_POSITION_PRESSED;
constexpr UINT kPositionReleased = WM_USB_POSITION_RELEASED;

class TVolumeSlider : public TCustomControl {
 public:
  explicit TVolumeSlider(TComponent* owner);
  void SetMaximum(int m) { maximum_ = m > 0 ? m : 1; }
  int Value() const { return value_; }
  void SetValue(int v);

 protected:
  void WndProc(TMessage& m) override;
  void Paint() override;

 private:
  int ValueAt(int x) const;
  void Tell(UINT message, int value);
  int value_ = 0;
  int maximum_ = 100;
  bool dragging_ = false;
};

class TPositionSlider : public TTrackBar {
 public:
  explicit TPositionSlider(TComponent* owner) : TTrackBar(owner) {}

 protected:
  void WndProc(TMessage& m) override;
};

}  // namespace dorrak
