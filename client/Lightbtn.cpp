/*
 * Draws a round lamp from a stored colour; setting a new colour only invalidates the control and
 * leaves the drawing to Paint.
 */
#include "client/Lightbtn.h"

TLightBtn::TLightBtn(TComponent* AOwner) : TCustomControl(AOwner, "TLightBtn") {
  width_ = 14;
  height_ = 14;
  color_ = clNone;   // the parent shows around the lamp
  DoubleBuffered = true;
}

void TLightBtn::SetLampColor(TColor c) {
  // Setting the same colour again causes no repaint.
  if (c == lamp_) return;
  lamp_ = c;
  Invalidate();
}

void TLightBtn::Paint() {
  TCanvas* c = Canvas();
  c->Pen()->SetColor(RGBColor(110, 110, 110));
  if (lamp_ == clNone) {
    c->Brush()->SetStyle(bsClear);
  } else {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(lamp_);
  }
  // At the initial 14 by 14 size the box runs from (1, 1) to (13, 13).
  c->Ellipse(1, 1, width_ - 1, height_ - 1);
}
