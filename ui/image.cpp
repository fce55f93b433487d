/*
 * Paints an owned bitmap, copied in by SetPicture, either stretched, centred or at the top-left
 * corner; the setters end in Invalidate, so a change shows at the next Paint.
 */
#include "ui/image.h"

TImage::TImage(TComponent* AOwner) : TCustomControl(AOwner, "TImage"), picture_(new TBitmap()) {
  width_ = 105;
  height_ = 105;
  color_ = clNone;   // what is not covered shows the parent
  clickOnMouseUp_ = true;
}

TImage::~TImage() { delete picture_; }

void TImage::SetPicture(const TBitmap* bmp) {
  picture_->Assign(bmp);
  if (AutoSize && !picture_->Empty()) SetBounds(left_, top_, picture_->Width(), picture_->Height());
  Invalidate();
}

void TImage::SetStretch(bool s) {
  stretch_ = s;
  Invalidate();
}

void TImage::SetCenter(bool c) {
  center_ = c;
  Invalidate();
}

void TImage::SetTransparent(bool t) {
  picture_->Transparent = t;
  Invalidate();
}

void TImage::Paint() {
  if (!picture_->Empty()) {
    TRect c = ClientRect();
    if (stretch_) {
      Canvas()->StretchDraw(c, picture_);
    } else if (center_) {
      // A picture larger than the control gets a negative offset, so both sides are cut alike: 105
      // wide against 125 gives -10.
      Canvas()->Draw((c.Width() - picture_->Width()) / 2, (c.Height() - picture_->Height()) / 2, picture_);
    } else {
      Canvas()->Draw(0, 0, picture_);
    }
  }
  TCustomControl::Paint();
}
