// Image button: a button drawn from pictures for its up, down, hot and
// disabled looks, shaped by its picture's transparent colour, with the
// group behaviour of a speed button (GroupIndex, Down, AllowAllUp).
#pragma once
#include "ui/customcontrol.h"

class TfcImageBtn : public TCustomControl {
 public:
  explicit TfcImageBtn(TComponent* AOwner);
  ~TfcImageBtn() override;

  // The pictures; after changing one in place call ImagesChanged (the
  // setters do it themselves). Empty down, hot or disabled pictures fall back
  // to the up picture (greyed when disabled).
  TBitmap* Image() { return image_; }
  TBitmap* ImageDown() { return down_; }
  TBitmap* ImageHot() { return hot_; }
  TBitmap* ImageDisabled() { return disabled_; }
  void SetImage(const TBitmap* b);
  void SetImageDown(const TBitmap* b);
  void SetImageHot(const TBitmap* b);
  void SetImageDisabled(const TBitmap* b);
  void ImagesChanged();
  // clDefault: the up picture's bottom-left pixel; clNone: a plain rectangle.
  TColor TransparentColor = clDefault;
  // The window takes the outline of the up picture.
  bool ShapeFromImage = true;
  // The button takes the size of its up picture.
  bool AutoSize = true;

  // Buttons of the same parent with the same non-zero GroupIndex: a click
  // puts one down and the others up; with AllowAllUp a click on the down
  // button puts it up. A group of one is a toggle with AllowAllUp.
  int GroupIndex = 0;
  bool AllowAllUp = false;
  bool Down() const { return down_state_; }
  void SetDown(bool d);

  void Click() override;
  void SetEnabled(bool e) override;

 protected:
  void Paint() override;
  void WndProc(TMessage& m) override;

 private:
  const TBitmap* Current();
  TBitmap* image_;
  TBitmap* down_;
  TBitmap* hot_;
  TBitmap* disabled_;
  TBitmap grey_;
  bool down_state_ = false;
};
