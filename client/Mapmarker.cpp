/*
 * Draws the e-map's markers out of plain rectangles, lines and text. MarkerBitmap makes the small
 * pictures, which a form keeps and passes to DrawMarker; that sets a picture over a box with the
 * marker's title and hands the result to the marker's control. White is the see-through colour, so
 * both start from a bitmap filled with white.
 */
#include "client/Mapmarker.h"

namespace {

constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kLabelFill = 0xF0CAA6;
constexpr TColor kSelected = 0x008000;
// One step short of white: pure white is the transparent colour, and letters drawn in it would let
// the map show through.
constexpr TColor kSelectedText = 0xFEFEFE;

void Box(TCanvas* c, TColor pen, TColor fill, int l, int t, int r, int b) {
  c->Pen()->SetColor(pen);
  c->Brush()->SetColor(fill);
  c->Brush()->SetStyle(bsSolid);
  c->Rectangle(l, t, r, b);
}

void Camera(TCanvas* c, TColor body) {
  Box(c, 0x000000, body, 4, 8, 24, 24);            // body
  Box(c, 0x000000, body, 24, 11, 30, 21);          // lens
  Box(c, 0x000000, 0x404040, 12, 24, 16, 34);      // post
  Box(c, 0x000000, 0x404040, 6, 34, 22, 38);       // foot
}

}  // namespace

TMarkerImage::TMarkerImage(TComponent* AOwner) : TImage(AOwner) {}

// Sets the cursor itself while the pointer is over the client area. Returning TRUE ends the
// handling, so the window's default cursor does not replace it.
void TMarkerImage::WndProc(TMessage& m) {
  if (m.Msg == WM_SETCURSOR && LOWORD(m.LParam) == HTCLIENT) {
    SetCursor(LoadCursorA(nullptr, CursorName));
    m.Result = TRUE;
    return;
  }
  TImage::WndProc(m);
}

std::unique_ptr<TBitmap> MarkerBitmap(TMarkerBitmap which) {
  const bool host = which == TMarkerBitmap::Host;
  // The camera's parts reach 30 across and 38 down, so 32 by 39 holds them with its foot on the
  // lower edge.
  auto b = std::make_unique<TBitmap>(host ? 48 : 32, host ? 29 : 39);
  TCanvas* c = b->Canvas();
  Box(c, kWhite, kWhite, 0, 0, b->Width(), b->Height());
  switch (which) {
    case TMarkerBitmap::Host:
      Box(c, 0x000000, 0x800080, 2, 4, 46, 25);
      Box(c, 0x000000, 0xC080C0, 6, 8, 30, 14);
      Box(c, 0x000000, 0x00FF00, 38, 18, 42, 22);
      break;
    case TMarkerBitmap::ChannelLive:
      Camera(c, 0xFF0000);
      break;
    case TMarkerBitmap::ChannelIdle:
      Camera(c, 0x808080);
      break;
    case TMarkerBitmap::ChannelUnused:
      Camera(c, 0xFF0000);
      c->Pen()->SetColor(0x0000FF);
      c->Pen()->SetWidth(3);
      c->MoveTo(2, 2);
      c->LineTo(30, 36);
      c->MoveTo(30, 2);
      c->LineTo(2, 36);
      c->Pen()->SetWidth(1);
      break;
  }
  return b;
}

void DrawMarker(TImageStruct* marker, const TBitmap* b, bool selected) {
  // Without a marker, a control or a picture nothing is drawn and the control stays as it was.
  if (!marker || !marker->Image || !b) return;
  // The size is measured with a drawing surface's own default font.
  TBitmap measure(1, 1);
  const int tw = measure.Canvas()->TextWidth(marker->Title);
  // An empty title is measured as "0", so its box still gets the height of a line of text.
  const int th = measure.Canvas()->TextHeight(marker->Title.empty() ? std::string("0") : marker->Title);
  TMarkerLayout m = MarkerLayout(b->Width(), b->Height(), tw, th);

  TBitmap pic(m.Width, m.Height);
  TCanvas* c = pic.Canvas();
  Box(c, kWhite, kWhite, 0, 0, m.Width, m.Height);
  c->Draw(0, 0, b);
  const TColor line = selected ? kSelected : TColor(0x000000);
  const TColor fill = selected ? kSelected : kLabelFill;
  Box(c, line, fill, 0, b->Height(), m.Width, m.Height);
  c->Font()->SetColor(selected ? kSelectedText : TColor(0x000000));
  c->Brush()->SetColor(fill);
  c->TextOut(m.TextX, m.TextY, marker->Title);

  TMarkerImage* img = marker->Image;
  img->SetBounds(img->Left(), img->Top(), m.Width, m.Height);
  img->SetPicture(&pic);
  img->Picture()->TransparentColor = kWhite;
  img->SetTransparent(true);
}
