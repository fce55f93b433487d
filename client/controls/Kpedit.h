// TKpEdit: a flat single-line edit with a one-pixel frame whose colour
// follows the mouse and the focus.
#pragma once
#include "ui/ui.h"

class TKpEdit : public TEdit {
 public:
  explicit TKpEdit(TComponent* AOwner);
  TColor MouseEnterColor() const { return enterColor_; }
  void SetMouseEnterColor(TColor c);
  TColor MouseLeaveColor() const { return leaveColor_; }
  void SetMouseLeaveColor(TColor c);
  bool MouseInside() const { return inside_; }

 protected:
  void GetCreateParams(CreateParams& p) override;
  void WndProc(TMessage& m) override;

 private:
  void DrawFrame();
  TColor enterColor_;
  TColor leaveColor_;
  bool inside_ = false;
};
