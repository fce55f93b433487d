/*
 * Draws a button as one bitmap, chosen by Current from the enabled, pressed, down and hover state,
 * with the caption on top. The picture setters all end in ImagesChanged, which rebuilds what
 * depends on the up picture: the transparent colour shared by the four bitmaps, the grey copy, the
 * size and the window region. State changes reach the screen through Invalidate and Paint.
 */
#include "ui/imagebtn.h"

#include "ui/region.h"

TfcImageBtn::TfcImageBtn(TComponent* AOwner)
    : TCustomControl(AOwner, "TfcImageBtn"),
      image_(new TBitmap()),
      down_(new TBitmap()),
      hot_(new TBitmap()),
      disabled_(new TBitmap()) {
  width_ = 25;
  height_ = 25;
  color_ = clNone;
}

TfcImageBtn::~TfcImageBtn() {
  delete image_;
  delete down_;
  delete hot_;
  delete disabled_;
}

void TfcImageBtn::SetImage(const TBitmap* b) { image_->Assign(b); ImagesChanged(); }
void TfcImageBtn::SetImageDown(const TBitmap* b) { down_->Assign(b); ImagesChanged(); }
void TfcImageBtn::SetImageHot(const TBitmap* b) { hot_->Assign(b); ImagesChanged(); }
void TfcImageBtn::SetImageDisabled(const TBitmap* b) { disabled_->Assign(b); ImagesChanged(); }

void TfcImageBtn::ImagesChanged() {
  if (image_->Empty()) {
    SetRegion(nullptr);
    Invalidate();
    return;
  }
  // The key is taken from the up picture alone, so the other pictures must use the same colour for
  // their transparent parts; clNone turns off both transparency and shaping.
  TColor key = TransparentColor == clDefault ? image_->Pixel(0, image_->Height() - 1) : TransparentColor;
  for (TBitmap* b : {image_, down_, hot_, disabled_}) {
    b->Transparent = key != clNone;
    b->TransparentColor = key;
  }
  // The disabled look without its own picture: the up picture in grey.
  grey_.Assign(image_);
  for (int y = 0; y < grey_.Height(); ++y) {
    uint32_t* row = grey_.ScanLine(y);
    for (int x = 0; x < grey_.Width(); ++x) {
      uint32_t v = row[x];
      if (key != clNone && grey_.Pixel(x, y) == key) continue;
      uint32_t g = (((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF)) / 3;
      // Squeezes the average into 128 to 255 for a pale look: pure red 0xFF0000 averages 85, and
      // 128 + 42 gives 0xAAAAAA.
      g = 128 + g / 2;
      row[x] = (g << 16) | (g << 8) | g;
    }
  }
  if (AutoSize) SetBounds(left_, top_, image_->Width(), image_->Height());
  SetRegion(ShapeFromImage && key != clNone ? ui::RegionFromBitmap(image_, key) : nullptr);
  Invalidate();
}

void TfcImageBtn::SetDown(bool d) {
  if (d == down_state_) return;
  down_state_ = d;
  if (d && GroupIndex != 0 && parent_) {
    for (int i = 0; i < parent_->ControlCount(); ++i) {
      auto* b = dynamic_cast<TfcImageBtn*>(parent_->Controls(i));
      // The nested call passes false, so it releases that one button and does not walk the group
      // again.
      if (b && b != this && b->GroupIndex == GroupIndex) b->SetDown(false);
    }
  }
  Invalidate();
}

void TfcImageBtn::Click() {
  if (!enabled_) return;
  if (GroupIndex != 0) {
    if (!down_state_) SetDown(true);
    else if (AllowAllUp) SetDown(false);
  }
  TCustomControl::Click();
}

void TfcImageBtn::SetEnabled(bool e) {
  TCustomControl::SetEnabled(e);
  Invalidate();
}

const TBitmap* TfcImageBtn::Current() {
  if (!enabled_) return disabled_->Empty() ? &grey_ : disabled_;
  if ((pressed_ && mouseInside_) || down_state_ || pressed_) {
    // With no down picture a held button falls through to the up picture, not the hot one.
    if (!down_->Empty()) return down_;
  } else if (mouseInside_ && !hot_->Empty()) {
    return hot_;
  }
  return image_;
}

void TfcImageBtn::Paint() {
  const TBitmap* b = Current();
  if (b && !b->Empty()) Canvas()->Draw(0, 0, b);
  std::string text = Caption();
  if (!text.empty()) {
    TCanvas* c = Canvas();
    c->Font()->Assign(*Font());
    c->Brush()->SetStyle(bsClear);
    c->DrawText(ClientRect(), text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  TCustomControl::Paint();
}

void TfcImageBtn::WndProc(TMessage& m) {
  TCustomControl::WndProc(m);
  switch (m.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSELEAVE:
    case WM_CAPTURECHANGED:
      Invalidate();
      break;
    case WM_MOUSEMOVE:
      // Without a hot picture Current gives the same bitmap inside and outside, so moves need no
      // repaint.
      if (!hot_->Empty()) Invalidate();
      break;
    default:
      break;
  }
}
