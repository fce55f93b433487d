// Drawing surface over a device context, with the current pen, brush and font.
#pragma once
#include <string>
#include <vector>

#include "ui/graphics.h"

class TCanvas : public TObject {
 public:
  TCanvas();
  ~TCanvas() override;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // The device context drawn on; the canvas never frees it. Setting a new one
  // restores the objects selected into the previous one.
  HDC Handle() const { return dc_; }
  void SetHandle(HDC dc);

  TPen* Pen() { return &pen_; }
  TBrush* Brush() { return &brush_; }
  TFont* Font() { return &font_; }

  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  TPoint PenPos() const { return penPos_; }
  void Rectangle(int l, int t, int r, int b);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  void RoundRect(int l, int t, int r, int b, int cx, int cy);
  void Ellipse(int l, int t, int r, int b);
  void Polygon(const std::vector<TPoint>& points);
  void Polyline(const std::vector<TPoint>& points);
  void FillRect(const TRect& r);                  // with the brush
  void FrameRect(const TRect& r);                 // one pixel in the brush colour
  void TextOut(int x, int y, const std::string& text);
  void TextRect(const TRect& r, int x, int y, const std::string& text);
  // DrawText with the given DT_ flags, in the current font and font colour.
  void DrawText(const TRect& r, const std::string& text, UINT format);
  int TextWidth(const std::string& text);
  int TextHeight(const std::string& text);
  void Draw(int x, int y, const TBitmap* bmp);    // leaves out the transparent colour when set
  void StretchDraw(const TRect& r, const TBitmap* bmp);
  void CopyRect(const TRect& dest, TCanvas* src, const TRect& source);
  TColor Pixel(int x, int y);
  void SetPixel(int x, int y, TColor c);

 private:
  void Select(bool pen, bool brush, bool font);
  void Restore();
  HDC dc_ = nullptr;
  TPen pen_;
  TBrush brush_;
  TFont font_;
  TPoint penPos_;
  HGDIOBJ oldPen_ = nullptr, oldBrush_ = nullptr, oldFont_ = nullptr;
};
