// Status bar at the bottom of a form: one simple text or several panels.
#pragma once
#include <vector>

#include "ui/control.h"

class TStatusBar : public TControl {
 public:
  explicit TStatusBar(TComponent* AOwner);
  // Widths of the panels in pixels (the last -1 stretches); empty: one simple text.
  void SetPanels(const std::vector<int>& widths);
  int PanelCount() const { return static_cast<int>(widths_.size()); }
  std::string PanelText(int i) const;
  void SetPanelText(int i, const std::string& text);
  std::string SimpleText() const { return PanelText(0); }
  void SetSimpleText(const std::string& text) { SetPanelText(0, text); }

 protected:
  void GetCreateParams(CreateParams& p) override;
  void HandleCreated() override;
  void WndProc(TMessage& m) override;

 private:
  std::vector<int> widths_;
  std::vector<std::string> texts_;
};
