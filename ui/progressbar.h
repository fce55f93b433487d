// Progress bar.
#pragma once
#include "ui/control.h"

class TProgressBar : public TControl {
 public:
  explicit TProgressBar(TComponent* AOwner);
  int Min() const { return min_; }
  int Max() const { return max_; }
  void SetMin(int v);
  void SetMax(int v);
  int Position() const;
  void SetPosition(int v);
  int Step = 10;
  // SetPosition clamps the sum: from 95 with Step 10, the position stops at Max, 100.
  void StepIt() { SetPosition(Position() + Step); }
  // Read when the window is created; changing it later leaves an existing window as it is.
  bool Smooth = false;

 protected:
  void GetCreateParams(CreateParams& p) override;
  void HandleCreated() override;

 private:
  int min_ = 0, max_ = 100, position_ = 0;
};
