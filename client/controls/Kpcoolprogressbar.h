// TKpCoolProgressBar: a bordered progress bar with solid, gradient and
// scrolling multi-gradient fills and an animation that runs by itself.
#pragma once
#include "ui/ui.h"

enum TKpAutoRunMode { kpOnce, kpCycle };
enum TKpProgressBarStyle { kpNormal, kpGradient, kpMultiGradient };
enum TKpRunPath { kpLeftToRight, kpRightToLeft };
enum TKpCoolProgressBarStyle { kpHorizontal, kpVertical };

namespace kp {
// The filled share in percent, truncated; 0 when max equals min or below min.
int ProgressPercent(int position, int min, int max);
// The fill rectangle within the bar's inner rectangle c; false when nothing is filled.
bool ProgressFillRect(const TRect& c, int position, int max, int percent, TKpCoolProgressBarStyle orientation,
                      TKpRunPath path, TRect& fill);
// Round to nearest, halves to even.
int RoundHalfEven(double v);
}  // namespace kp

class TKpCoolProgressBar : public TCustomControl {
 public:
  explicit TKpCoolProgressBar(TComponent* AOwner);
  ~TKpCoolProgressBar() override;

  bool AutoRun() const { return autoRun_; }
  void SetAutoRun(bool v);
  int AutoRunInterval() const { return autoRunInterval_; }
  void SetAutoRunInterval(int v);
  TKpAutoRunMode AutoRunMode() const { return autoRunMode_; }
  void SetAutoRunMode(TKpAutoRunMode v);
  TKpProgressBarStyle ProgressBarStyle() const { return style_; }
  void SetProgressBarStyle(TKpProgressBarStyle v);
  TColor ProgressBarColor() const { return barColor_; }
  void SetProgressBarColor(TColor v);
  TColor BorderColor() const { return borderColor_; }
  void SetBorderColor(TColor v);
  int Max() const { return max_; }
  void SetMax(int v);
  int Min() const { return min_; }
  void SetMin(int v);
  int Position() const { return position_; }
  void SetPosition(int v);
  TColor GradientStartColor() const { return startColor_; }
  void SetGradientStartColor(TColor v);
  TColor GradientEndColor() const { return endColor_; }
  void SetGradientEndColor(TColor v);
  bool ShowBorder() const { return showBorder_; }
  void SetShowBorder(bool v);
  TKpRunPath RunPath() const { return runPath_; }
  void SetRunPath(TKpRunPath v);
  TKpCoolProgressBarStyle Orientation() const { return orientation_; }
  void SetOrientation(TKpCoolProgressBarStyle v);
  bool FirstCycle() const { return firstCycle_; }

  TNotifyEvent OnProgressExecute;
  TNotifyEvent OnProgressFinish;

  // One step of the automatic run, as the timer takes it.
  void AutoRunStep();

 protected:
  void Paint() override;

 private:
  template <class T>
  void Store(T& field, T v) {
    if (field == v) return;
    field = v;
    Invalidate();
  }
  void PaintGradient(const TRect& f);
  void PaintMultiGradient(const TRect& c, const TRect& f, bool filled);

  TTimer* timer_;
  bool autoRun_ = false;
  int autoRunInterval_ = 10;
  TKpAutoRunMode autoRunMode_ = kpOnce;
  TKpProgressBarStyle style_ = kpNormal;
  TColor barColor_;
  TColor borderColor_;
  int max_ = 100, min_ = 0, position_ = 20;
  TColor startColor_;
  TColor endColor_;
  bool showBorder_ = true;
  TKpRunPath runPath_ = kpLeftToRight;
  TKpCoolProgressBarStyle orientation_ = kpHorizontal;
  bool firstCycle_ = true;
};
