// Splitter: a thin bar beside a left-aligned control that the mouse drags to
// make that control wider or narrower; the client-aligned neighbour follows.
#pragma once
#include "ui/customcontrol.h"

class TSplitter : public TCustomControl {
 public:
  explicit TSplitter(TComponent* AOwner);
  // Neither the control beside it nor the rest of the parent gets narrower than this.
  int MinSize = 30;
  TNotifyEvent OnMoved;

 protected:
  void WndProc(TMessage& m) override;
  void Paint() override;

 private:
  TControl* Sizing() const;   // the left-aligned control whose right edge touches the bar
  TControl* target_ = nullptr;
  int startX_ = 0;
  int startWidth_ = 0;
};
