// Track bar (slider).
#pragma once
#include "ui/control.h"

enum TTrackBarOrientation { trHorizontal, trVertical };

class TTrackBar : public TControl {
 public:
  explicit TTrackBar(TComponent* AOwner);
  int Min() const { return min_; }
  int Max() const { return max_; }
  void SetMin(int v);
  void SetMax(int v);
  void SetRange(int min, int max);
  int Position() const;
  // Raises OnChange when the position changes, from code as from the user.
  void SetPosition(int v);
  int Frequency() const { return frequency_; }
  void SetFrequency(int f);
  int PageSize = 2;
  int LineSize = 1;
  TTrackBarOrientation Orientation = trHorizontal;   // before the window exists
  bool ShowTicks = true;
  TNotifyEvent OnChange;

 protected:
  void GetCreateParams(CreateParams& p) override;
  void HandleCreated() override;
  bool ScrollNotify(WORD code) override;

 private:
  int min_ = 0, max_ = 10, position_ = 0, frequency_ = 1;
};
