/*
 * Draws button pictures and the title strip onto bitmaps with canvas calls. Face lays down the
 * shaded, outlined button body, and DrawButton or DrawPowerButton adds the label or symbol on top.
 * SetButtonImages and SetPowerImages repeat that for the up, down and hot looks. Fuchsia is the
 * shared transparency key, so Face's fill and the buttons' TransparentColor have to stay the same.
 */
#include "client/Glyphs.h"

#include <algorithm>

namespace glyphs {
namespace {

// Shifts red, green and blue by the same amount and clamps each: 250 + 35 gives 255 instead of
// spilling into the next byte.
TColor Shade(TColor c, int delta) {
  auto ch = [&](int v) { return std::clamp(v + delta, 0, 255); };
  return RGBColor(ch(c & 0xFF), ch((c >> 8) & 0xFF), ch((c >> 16) & 0xFF));
}

void Face(TBitmap& bmp, int w, int h, TColor face, Look look) {
  bmp.SetSize(w, h);
  TCanvas* c = bmp.Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clFuchsia);
  c->FillRect(Rect(0, 0, w, h));
  TColor fill = look == Look::Down ? Shade(face, -45) : look == Look::Hot ? Shade(face, 35) : face;
  // Vertical shading: lighter at the top.
  for (int y = 1; y < h - 1; ++y) {
    // For h = 24, d runs from 28 at y = 1 through 0 at y = 11 to -30 at y = 22. The down look
    // negates it, so a pressed button is darker at the top.
    int d = 30 - (60 * y) / std::max(1, h - 2);
    c->Pen()->SetColor(Shade(fill, look == Look::Down ? -d : d));
    c->MoveTo(2, y);
    c->LineTo(w - 2, y);
  }
  c->Brush()->SetStyle(bsClear);
  c->Pen()->SetColor(look == Look::Down ? RGBColor(250, 220, 90) : RGBColor(20, 24, 32));
  c->RoundRect(0, 0, w, h, 8, 8);
  // Clear the corners outside the outline so the button's shape follows it.
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Distances to the nearest side and the nearest top or bottom edge; the test picks three
      // pixels in each corner.
      int dx = std::min(x, w - 1 - x), dy = std::min(y, h - 1 - y);
      if (dx < 2 && dy < 2 && dx + dy < 2) bmp.SetPixel(x, y, clFuchsia);
    }
  }
}

}  // namespace

void DrawButton(TBitmap& bmp, int w, int h, const std::string& label, TColor face, Look look) {
  Face(bmp, w, h, face, look);
  TCanvas* c = bmp.Canvas();
  c->Font()->SetName("Arial");
  // Negative heights set the character height. At h = 24, two characters get -13 and three get
  // -12; labels over four characters get -11.
  c->Font()->SetHeight(label.size() <= 2 ? -(h * 11) / 20 : label.size() <= 4 ? -std::min(13, h / 2) : -11);
  c->Font()->SetStyle(fsBold);
  c->Font()->SetColor(look == Look::Down ? RGBColor(255, 230, 120) : clWhite);
  c->Brush()->SetStyle(bsClear);
  TRect r(0, 0, w, h);
  // The label moves one pixel right and down to look pressed.
  if (look == Look::Down) r = TRect(1, 1, w + 1, h + 1);
  c->DrawText(r, label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void DrawPowerButton(TBitmap& bmp, int w, int h, Look look) {
  Face(bmp, w, h, RGBColor(150, 30, 30), look);
  TCanvas* c = bmp.Canvas();
  int cx = w / 2, cy = h / 2 + 1, r = std::min(w, h) / 4;
  c->Pen()->SetColor(clWhite);
  c->Pen()->SetWidth(3);
  c->Brush()->SetStyle(bsClear);
  c->Ellipse(cx - r, cy - r, cx + r, cy + r);
  // The gap at the top of the ring and the bar through it.
  c->Pen()->SetColor(look == Look::Down ? Shade(RGBColor(150, 30, 30), -45) : RGBColor(150, 30, 30));
  c->Pen()->SetWidth(5);
  c->MoveTo(cx, cy - r - 2);
  c->LineTo(cx, cy - 2);
  c->Pen()->SetColor(clWhite);
  c->Pen()->SetWidth(3);
  c->MoveTo(cx, cy - r - 3);
  c->LineTo(cx, cy);
  c->Pen()->SetWidth(1);
}

void SetButtonImages(TfcImageBtn* btn, int w, int h, const std::string& label, TColor face) {
  TBitmap up, down, hot;
  DrawButton(up, w, h, label, face, Look::Up);
  DrawButton(down, w, h, label, face, Look::Down);
  DrawButton(hot, w, h, label, face, Look::Hot);
  btn->TransparentColor = clFuchsia;
  btn->SetImageDown(&down);
  btn->SetImageHot(&hot);
  btn->SetImage(&up);
}

void MakeImageButtons(TForm* form, std::initializer_list<ImageButtonPlace> places, TColor face) {
  for (const ImageButtonPlace& b : places) {
    *b.field = ui::Make<TfcImageBtn>(form, {form, b.x, b.y, 0, 0, "", nullptr, b.id, b.hint, b.hintId});
    SetButtonImages(*b.field, b.w, b.h, b.label, face);
  }
}

void SetPowerImages(TfcImageBtn* btn, int w, int h) {
  TBitmap up, down, hot;
  DrawPowerButton(up, w, h, Look::Up);
  DrawPowerButton(down, w, h, Look::Down);
  DrawPowerButton(hot, w, h, Look::Hot);
  btn->TransparentColor = clFuchsia;
  btn->SetImageDown(&down);
  btn->SetImageHot(&hot);
  btn->SetImage(&up);
}

void DrawTitle(TBitmap& bmp, int w, int h, const std::string& title) {
  bmp.SetSize(w, h);
  TCanvas* c = bmp.Canvas();
  for (int x = 0; x < w; ++x) {
    // t runs from 0 to 255 across the strip, taking the colour from (20, 40, 80) to (51, 82, 143).
    int t = (x * 255) / std::max(1, w - 1);
    c->Pen()->SetColor(RGBColor(20 + t / 8, 40 + t / 6, 80 + t / 4));
    c->MoveTo(x, 0);
    c->LineTo(x, h);
  }
  c->Font()->SetName("Arial");
  c->Font()->SetHeight(-(h * 3) / 5);
  c->Font()->SetStyle(fsBold | fsItalic);
  c->Font()->SetColor(RGBColor(230, 236, 250));
  c->Brush()->SetStyle(bsClear);
  c->TextOut(14, (h - c->TextHeight(title)) / 2, title);
}

}  // namespace glyphs
