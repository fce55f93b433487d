// Static texts: TLabel (no frame, may be transparent) and TStaticText (framed).
#pragma once
#include "ui/control.h"

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

class TLabel : public TControl {
 public:
  explicit TLabel(TComponent* AOwner);
  bool Transparent() const { return color_ == clNone; }
  void SetTransparent(bool t);
  void SetColor(TColor c) override;
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool w);
  // Size from the caption when it changes.
  bool AutoSize = true;
  void SetCaption(const std::string& s) override;
  // The width a text takes in the label's font (its border left out).
  int TextWidth(const std::string& text);

 protected:
  void GetCreateParams(CreateParams& p) override;
  HBRUSH CtlColor(HDC dc) override;
  void HandleCreated() override;
  virtual DWORD BorderStyleBits() const { return 0; }
  void AdjustSize();
  bool MeasureCaption(HWND hwnd, SIZE& out);
  bool parentColor_ = true;

 private:
  DWORD StyleBits() const;
  TAlignment alignment_ = taLeftJustify;
  bool wordWrap_ = false;
};

enum TStaticBorderStyle { sbsNone, sbsSingle, sbsSunken };

class TStaticText : public TLabel {
 public:
  explicit TStaticText(TComponent* AOwner);
  TStaticBorderStyle BorderStyle() const { return border_; }
  void SetBorderStyle(TStaticBorderStyle b);

 protected:
  DWORD BorderStyleBits() const override;

 private:
  TStaticBorderStyle border_ = sbsNone;
};
