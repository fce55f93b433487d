// Scroll box: a panel whose children scroll when its range is larger than
// its client area.
#pragma once
#include "ui/customcontrol.h"

class TScrollBox : public TCustomControl {
 public:
  explicit TScrollBox(TComponent* AOwner);
  // The scrolled area's size; scroll bars show where it does not fit.
  void SetRange(int width, int height);
  int HorzPosition() const { return pos_[0]; }
  int VertPosition() const { return pos_[1]; }

 protected:
  void GetCreateParams(CreateParams& p) override;
  void HandleCreated() override;
  void WndProc(TMessage& m) override;

 private:
  void UpdateBars();
  void ScrollTo(int bar, int pos);
  int range_[2] = {0, 0};
  int pos_[2] = {0, 0};
};
