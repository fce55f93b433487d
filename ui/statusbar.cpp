/*
 * Holds the panel edges and texts itself and copies them to the common status bar window, so both
 * can be set before it exists.
 */
#include "ui/statusbar.h"

TStatusBar::TStatusBar(TComponent* AOwner) : TControl(AOwner), texts_(1) {
  height_ = 19;
  align_ = alBottom;
}

void TStatusBar::GetCreateParams(CreateParams& p) {
  p.className = STATUSCLASSNAMEA;
  // These styles stop the control from placing and sizing itself.
  p.style = CCS_BOTTOM | CCS_NOPARENTALIGN | CCS_NORESIZE;
}

void TStatusBar::HandleCreated() {
  if (!widths_.empty()) SendMessageA(hwnd_, SB_SETPARTS, widths_.size(), reinterpret_cast<LPARAM>(widths_.data()));
  for (size_t i = 0; i < texts_.size(); ++i)
    SendMessageA(hwnd_, SB_SETTEXTA, i, reinterpret_cast<LPARAM>(texts_[i].c_str()));
}

void TStatusBar::SetPanels(const std::vector<int>& widths) {
  widths_.clear();
  int right = 0;
  for (int w : widths) {
    // SB_SETPARTS wants right edges, not widths: {100, 50, -1} becomes {100, 150, -1}, where -1
    // reaches the window's edge.
    right = w < 0 ? -1 : right + w;
    widths_.push_back(right);
  }
  // At least one text remains for SimpleText, and panels that survive the resize keep theirs.
  texts_.resize(widths_.empty() ? 1 : widths_.size());
  if (hwnd_) HandleCreated();
}

std::string TStatusBar::PanelText(int i) const {
  return i >= 0 && i < static_cast<int>(texts_.size()) ? texts_[static_cast<size_t>(i)] : std::string();
}

void TStatusBar::SetPanelText(int i, const std::string& text) {
  if (i < 0 || i >= static_cast<int>(texts_.size())) return;
  texts_[static_cast<size_t>(i)] = text;
  if (hwnd_) SendMessageA(hwnd_, SB_SETTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.c_str()));
}

void TStatusBar::WndProc(TMessage& m) {
  TControl::WndProc(m);
  if (m.Msg == WM_WINDOWPOSCHANGED) InvalidateRect(hwnd_, nullptr, TRUE);
}
