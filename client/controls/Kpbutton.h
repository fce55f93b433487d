// TKpButton: a push button with gradient faces, an optional glyph and
// hover, focus and pressed looks.
#pragma once
#include <memory>

#include "ui/ui.h"

enum TKpButtonStyle { bRectangle, bRoundRect };
enum TKpButtonLayout { blLeft, blTop, blRight, blBottom };

namespace kp {
// The gradient bitmap of the button faces: 30 horizontal bands from c1 to c2.
void GradientBitmap(TBitmap& bmp, int w, int h, TColor c1, TColor c2);
// Colour of band i (0..29) from c1 to c2.
TColor GradientBandColor(int i, TColor c1, TColor c2);
// The number of images side by side in a glyph of this size (1 to 4).
int GlyphCount(int width, int height);
}  // namespace kp

class TKpButton : public TCustomControl {
 public:
  // Visual-state flags.
  enum : unsigned char {
    kInside = 0x01, kHasLeft = 0x02, kPressed = 0x04, kReleased = 0x08, kNormal = 0x10, kFocused = 0x20
  };

  explicit TKpButton(TComponent* AOwner);
  ~TKpButton() override;

  TKpButtonStyle ButtonStyle() const { return buttonStyle_; }
  void SetButtonStyle(TKpButtonStyle v);
  TKpButtonLayout Layout() const { return layout_; }
  void SetLayout(TKpButtonLayout v);
  const TBitmap* Glyph() const { return glyph_.get(); }
  void SetGlyph(const TBitmap* b);
  int NumGlyphs() const { return glyphCount_; }
  int Space() const { return space_; }
  void SetSpace(int v);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool v);
  bool ShowBorderColor() const { return showBorderColor_; }
  void SetShowBorderColor(bool v);
  TModalResult ModalResult = mrNone;
  unsigned char State() const { return state_; }
  // Back to the normal look.
  void ButtonState();

  void SetEnabled(bool e) override;
  void SetCaption(const std::string& s) override;
  void SetBounds(int left, int top, int width, int height) override;
  void Click() override;

 protected:
  void Paint() override;
  void WndProc(TMessage& m) override;

 private:
  void SetState(unsigned char s);
  void BuildFaces();
  std::unique_ptr<TBitmap> glyph_;
  std::unique_ptr<TBitmap> normal_, down_, focus_, hover_;
  TKpButtonStyle buttonStyle_ = bRectangle;
  TKpButtonLayout layout_ = blLeft;
  int space_ = 3;
  bool autoSize_ = false;
  bool showBorderColor_ = true;
  int glyphCount_ = 1;
  unsigned char state_ = kNormal;
  int facesW_ = -1, facesH_ = -1;
};
