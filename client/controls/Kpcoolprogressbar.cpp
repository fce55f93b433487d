/*
 * Paints a bar whose position may run past its maximum: up to max_ the fill grows from one end,
 * beyond it the trailing edge follows and clears the bar again. Setters and timer steps change the
 * same fields, and Paint turns these into a percentage, a fill rectangle and one of three looks.
 * AutoRunStep carries the position to twice max_ and starts over. firstCycle_ turns false at the
 * first restart and stays so, which changes how the multi-gradient treats the unfilled part.
 */
#include "client/controls/Kpcoolprogressbar.h"

#include <cfenv>
#include <cmath>
#include <vector>

namespace kp {

// nearbyint follows the current rounding mode, so the mode is set for the call and then put back.
// 2.5 gives 2 and 3.5 gives 4.
int RoundHalfEven(double v) {
  int old = std::fegetround();
  std::fesetround(FE_TONEAREST);
  double r = std::nearbyint(v);
  std::fesetround(old);
  return static_cast<int>(r);
}

// Subtracts in double, since the int difference of far-apart limits could overflow. The result is
// not capped: position 150 in 0..100 gives 150, which ProgressFillRect needs for the clearing
// half.
int ProgressPercent(int position, int min, int max) {
  if (max == min) return 0;
  double p = (static_cast<double>(position) - min) / (static_cast<double>(max) - min) * 100.0;
  int percent = static_cast<int>(p);   // toward zero
  return percent < 0 ? 0 : percent;
}

bool ProgressFillRect(const TRect& c, int position, int max, int percent, TKpCoolProgressBarStyle orientation,
                      TKpRunPath path, TRect& f) {
  if (position <= 0 || percent <= 0) return false;
  const int L = c.Left, T = c.Top, R = c.Right, B = c.Bottom;
  const double p = percent;
  const double over = p - max;
  if (orientation == kpHorizontal) {
    if (position < max) {
      // In a bordered bar 300 pixels wide, c runs from 2 to 298. At 20 percent 59.6 rounds to 60,
      // so the fill spans 2 to 62, or 236 to 298 from the right.
      int w = RoundHalfEven(R * p / 100.0) + L;
      f = path == kpLeftToRight ? TRect(L, T, w, B) : TRect(R - w, T, R, B);
    } else if (path == kpLeftToRight) {
      // Now the left edge moves: at 150 of 0..100 over is 50, half of 298 is 149, and the fill
      // spans 151 to 298.
      f = TRect(L + RoundHalfEven(over * R / 100.0), T, R, B);
    } else {
      f = position == max ? c : TRect(L, T, R - (RoundHalfEven(over * R / 100.0) + L), B);
    }
  } else {
    if (position < max) {
      // On a vertical bar kpLeftToRight means growth from the bottom up, kpRightToLeft from the
      // top down.
      int h = RoundHalfEven(B * p / 100.0);
      f = path == kpLeftToRight ? TRect(L, B - h, R, B) : TRect(L, T, R, h);
    } else if (path == kpLeftToRight) {
      f = TRect(L, T, R, B - RoundHalfEven(over * B / 100.0));
    } else {
      f = position == max ? c : TRect(L, RoundHalfEven(over * B / 100.0), R, B);
    }
  }
  return true;
}

}  // namespace kp

namespace {

TColor Mix(TColor a, TColor b, double t) {
  COLORREF x = ColorToRGB(a), y = ColorToRGB(b);
  auto ch = [&](int shift) {
    double v = ((x >> shift) & 0xFF) * (1.0 - t) + ((y >> shift) & 0xFF) * t;
    return static_cast<int>(std::lround(v)) & 0xFF;
  };
  return RGBColor(ch(0), ch(8), ch(16));
}

void FillSpan(TCanvas* c, const TRect& r, TColor colour) {
  if (r.Width() <= 0 || r.Height() <= 0) return;
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(colour);
  c->FillRect(r);
}

}  // namespace

TKpCoolProgressBar::TKpCoolProgressBar(TComponent* AOwner)
    : TCustomControl(AOwner, "TKpCoolProgressBar"),
      timer_(new TTimer(this)),
      barColor_(RGBColor(0, 232, 0)),
      borderColor_(RGBColor(107, 151, 231)),
      startColor_(RGBColor(255, 255, 255)),
      endColor_(RGBColor(91, 91, 255)) {
  width_ = 300;
  height_ = 10;
  color_ = clWhite;
  DoubleBuffered = true;
  timer_->SetEnabled(false);
  timer_->SetInterval(static_cast<unsigned>(autoRunInterval_));
  timer_->OnTimer = [this](TObject*) {
    if (autoRun_) AutoRunStep();
  };
}

TKpCoolProgressBar::~TKpCoolProgressBar() { timer_->SetEnabled(false); }

void TKpCoolProgressBar::SetAutoRun(bool v) {
  autoRun_ = v;
  timer_->SetEnabled(v);
}

void TKpCoolProgressBar::SetAutoRunInterval(int v) {
  if (v == autoRunInterval_) return;
  autoRunInterval_ = v;
  // A negative interval is stored as given, but the timer gets 0, because the cast would make it a
  // huge unsigned value.
  timer_->SetInterval(v > 0 ? static_cast<unsigned>(v) : 0u);
}

void TKpCoolProgressBar::SetAutoRunMode(TKpAutoRunMode v) { Store(autoRunMode_, v); }
void TKpCoolProgressBar::SetProgressBarStyle(TKpProgressBarStyle v) { Store(style_, v); }
void TKpCoolProgressBar::SetProgressBarColor(TColor v) { Store(barColor_, v); }
void TKpCoolProgressBar::SetBorderColor(TColor v) { Store(borderColor_, v); }
void TKpCoolProgressBar::SetMax(int v) { Store(max_, v); }
void TKpCoolProgressBar::SetMin(int v) { Store(min_, v); }
void TKpCoolProgressBar::SetPosition(int v) { Store(position_, v); }
void TKpCoolProgressBar::SetGradientStartColor(TColor v) { Store(startColor_, v); }
void TKpCoolProgressBar::SetGradientEndColor(TColor v) { Store(endColor_, v); }
void TKpCoolProgressBar::SetShowBorder(bool v) { Store(showBorder_, v); }
void TKpCoolProgressBar::SetRunPath(TKpRunPath v) { Store(runPath_, v); }

void TKpCoolProgressBar::SetOrientation(TKpCoolProgressBarStyle v) {
  if (v == orientation_) return;
  orientation_ = v;
  bool fits = v == kpHorizontal ? width_ >= height_ : height_ >= width_;
  // Swaps the sides only when the longer one lies the wrong way: 300 by 10 turned vertical becomes
  // 10 by 300.
  if (!fits) SetBounds(left_, top_, height_, width_);
  Invalidate();
}

void TKpCoolProgressBar::AutoRunStep() {
  // With a maximum of 100, positions 1 to 100 fill the bar and 101 to 200 clear it; the next step
  // starts over.
  if (position_ < 2 * max_) {
    ++position_;
    Repaint();
    if (OnProgressExecute) OnProgressExecute(this);
    return;
  }
  // Stopping and resetting come before OnProgressFinish, so a handler that calls SetAutoRun(true)
  // starts a new run that lasts.
  if (autoRunMode_ == kpOnce) SetAutoRun(false);
  position_ = 0;
  firstCycle_ = false;
  Invalidate();
  if (OnProgressFinish) OnProgressFinish(this);
}

void TKpCoolProgressBar::Paint() {
  TCanvas* cv = Canvas();
  TRect c = ClientRect();
  FillSpan(cv, c, color_);
  if (showBorder_) {
    cv->Brush()->SetStyle(bsSolid);
    cv->Brush()->SetColor(borderColor_);
    cv->FrameRect(c);
    c = TRect(c.Left + 2, c.Top + 2, c.Right - 2, c.Bottom - 2);
  }
  int p = kp::ProgressPercent(position_, min_, max_);
  TRect f;
  bool filled = kp::ProgressFillRect(c, position_, max_, p, orientation_, runPath_, f);
  if (!filled) {
    // After the first cycle the whole strip is shown at position 0; otherwise the bar would go
    // blank at each restart.
    if (position_ <= 0 && style_ == kpMultiGradient && !firstCycle_) PaintMultiGradient(c, c, false);
    return;
  }
  switch (style_) {
    case kpNormal:
      FillSpan(cv, f, barColor_);
      break;
    case kpGradient:
      PaintGradient(f);
      break;
    case kpMultiGradient:
      PaintMultiGradient(c, f, true);
      break;
  }
}

void TKpCoolProgressBar::PaintGradient(const TRect& f) {
  TCanvas* cv = Canvas();
  TColor a = startColor_, b = endColor_;
  if (runPath_ == kpRightToLeft) std::swap(a, b);
  if (orientation_ == kpHorizontal) {
    int n = f.Width();
    for (int i = 0; i < n; ++i)
      FillSpan(cv, TRect(f.Left + i, f.Top, f.Left + i + 1, f.Bottom), Mix(a, b, static_cast<double>(i) / n));
  } else {
    // Rows count from the top but upward growth starts at the bottom, so Mix gets the colours in
    // reverse.
    int n = f.Height();
    for (int i = 0; i < n; ++i)
      FillSpan(cv, TRect(f.Left, f.Top + i, f.Right, f.Top + i + 1), Mix(b, a, static_cast<double>(i) / n));
  }
}

// The multi-gradient is a strip along the bar (start, end, start) that the
// fill edge rotates: the fill shows the strip's tail, and once the first
// cycle has ended the rest of the bar shows its head. Worked out along the
// direction of growth, then laid onto the bar.
void TKpCoolProgressBar::PaintMultiGradient(const TRect& c, const TRect& f, bool filled) {
  TCanvas* cv = Canvas();
  const bool horizontal = orientation_ == kpHorizontal;
  const int n = horizontal ? c.Width() : c.Height();
  if (n <= 0) return;
  TColor a = startColor_, b = endColor_;
  if (runPath_ == kpRightToLeft) std::swap(a, b);
  std::vector<TColor> strip(static_cast<size_t>(n));
  // With n = 1 half is 0 and the only entry takes the second branch, so neither division is by
  // zero.
  const int half = n / 2;
  for (int k = 0; k < n; ++k) {
    if (k < half) strip[k] = Mix(a, b, static_cast<double>(k) / half);
    else strip[k] = Mix(b, a, static_cast<double>(k - half) / (n - half));
  }
  // Where along the growth the fill begins and ends.
  int fillFrom = 0, fillTo = 0;
  if (filled) {
    if (horizontal) {
      fillFrom = runPath_ == kpLeftToRight ? f.Left - c.Left : c.Right - f.Right;
      fillTo = runPath_ == kpLeftToRight ? f.Right - c.Left : c.Right - f.Left;
    } else {
      fillFrom = runPath_ == kpLeftToRight ? c.Bottom - f.Bottom : f.Top - c.Top;
      fillTo = runPath_ == kpLeftToRight ? c.Bottom - f.Top : f.Bottom - c.Top;
    }
  }
  auto line = [&](int u, TColor colour) {
    if (horizontal) {
      int x = runPath_ == kpLeftToRight ? c.Left + u : c.Right - 1 - u;
      FillSpan(cv, TRect(x, c.Top, x + 1, c.Bottom), colour);
    } else {
      int y = runPath_ == kpLeftToRight ? c.Bottom - 1 - u : c.Top + u;
      FillSpan(cv, TRect(c.Left, y, c.Right, y + 1), colour);
    }
  };
  // dest [d0, d1) along the growth shows the strip from s0 on.
  auto copy = [&](int d0, int d1, int s0) {
    for (int u = d0; u < d1; ++u) {
      int k = s0 + (u - d0);
      // The fill edge can reach past the inner rectangle: with c from 2 to 48, 99 percent gives e
      // = 48 but n = 46, so k starts at -2.
      if (u >= 0 && u < n && k >= 0 && k < n) line(u, strip[k]);
    }
  };
  if (!filled) {
    copy(0, n, 0);
  } else if (position_ < max_) {
    int e = fillTo;
    // With n = 296 and e = 60 the fill takes strip entries 236 to 295 and the rest 0 to 235, so
    // the colours meet at the edge without a jump.
    copy(0, e, n - e);
    if (!firstCycle_) copy(e, n, 0);
  } else {
    // The trailing edge is now the seam, and both sides are painted even in the first cycle. At s
    // = 0 the strip lies unrotated.
    int s = fillFrom;
    copy(0, s, n - s);
    copy(s, n, 0);
  }
}
