// Image: shows a bitmap; also a holder of pictures that other controls copy.
#pragma once
#include "ui/customcontrol.h"

class TImage : public TCustomControl {
 public:
  explicit TImage(TComponent* AOwner);
  ~TImage() override;
  // Edit in place, then call Invalidate (or use SetPicture).
  TBitmap* Picture() { return picture_; }
  void SetPicture(const TBitmap* bmp);
  bool Stretch() const { return stretch_; }
  void SetStretch(bool s);
  bool Center() const { return center_; }
  void SetCenter(bool c);
  // The picture's transparent colour shows what lies behind the image.
  bool Transparent() const { return picture_->Transparent; }
  void SetTransparent(bool t);
  bool AutoSize = false;

 protected:
  void Paint() override;

 private:
  TBitmap* picture_;
  bool stretch_ = false, center_ = false;
};
