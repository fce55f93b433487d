// GDI objects in the platform's vocabulary: fonts, pens, brushes, bitmaps.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/classes.h"

class TCanvas;

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

// Base of the three drawing tools: keeps one GDI handle, rebuilt after a change.
class TGraphicsObject : public TObject {
 public:
  ~TGraphicsObject() override;
  std::function<void()> OnChange;
  // Called before the handle is rebuilt: a canvas deselects it here.
  std::function<void()> OnBeforeChange;

 protected:
  void Changed();
  void ResetHandle();
  HGDIOBJ handle_ = nullptr;
};

class TFont : public TGraphicsObject {
 public:
  TFont();
  std::string Name() const { return name_; }
  void SetName(const std::string& n);
  int Size() const { return size_; }   // points
  void SetSize(int points);
  int Height() const;                  // pixels (negative: character height)
  void SetHeight(int pixels);
  TColor Color() const { return color_; }
  void SetColor(TColor c);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles s);
  BYTE Charset() const { return charset_; }
  void SetCharset(BYTE cs);
  void Assign(const TFont& f);
  HFONT Handle();

 private:
  std::string name_;
  int size_;
  TColor color_;
  TFontStyles style_ = 0;
  BYTE charset_ = DEFAULT_CHARSET;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
class TPen : public TGraphicsObject {
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor c);
  int Width() const { return width_; }
  void SetWidth(int w);
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle s);
  void Assign(const TPen& p);
  HPEN Handle();

 private:
  TColor color_ = clBlack;
  int width_ = 1;
  TPenStyle style_ = psSolid;
};

enum TBrushStyle { bsSolid, bsClear };
class TBrush : public TGraphicsObject {
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor c);
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle s);
  void Assign(const TBrush& b);
  HBRUSH Handle();

 private:
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
};

// A 32-bit top-down bitmap (a DIB section) with a canvas of its own.
class TBitmap : public TObject {
 public:
  TBitmap();
  TBitmap(int width, int height);
  ~TBitmap() override;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetSize(int width, int height);   // contents become black
  void SetWidth(int w) { SetSize(w, height_); }
  void SetHeight(int h) { SetSize(width_, h); }
  bool Empty() const { return width_ == 0 || height_ == 0; }

  bool LoadFromFile(const std::string& path);
  bool LoadFromResourceName(HINSTANCE instance, const std::string& name);
  bool LoadFromResourceID(HINSTANCE instance, int id);
  bool LoadFromHandle(HBITMAP bmp);      // copies the picture; the handle stays the caller's
  bool SaveToFile(const std::string& path) const;   // 24-bit .bmp
  void Assign(const TBitmap* other);

  HBITMAP Handle() const { return bmp_; }
  // The memory device context that holds the picture (a source for blits).
  HDC DC() const { return dc_; }
  TCanvas* Canvas();
  // Pixels as 0x00RRGGBB words, rows top-down.
  uint32_t* ScanLine(int y);
  const uint32_t* ScanLine(int y) const;
  TColor Pixel(int x, int y) const;
  void SetPixel(int x, int y, TColor c);

  // Drawn with this colour left out when Transparent; clDefault means the
  // bottom-left pixel, as the platform takes it.
  bool Transparent = false;
  TColor TransparentColor = clDefault;
  TColor EffectiveTransparentColor() const;

 private:
  void Release();
  int width_ = 0, height_ = 0;
  HBITMAP bmp_ = nullptr;
  uint32_t* bits_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ oldBmp_ = nullptr;
  std::unique_ptr<TCanvas> canvas_;
};
