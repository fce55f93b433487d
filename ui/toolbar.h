// Tool bar: a flat row of buttons fixed at the top of a form. Each button
// carries a command number; a menu item given the same command (SetCommand)
// runs for it, as a frame's menu and tool bar share their commands.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "ui/control.h"

class TImageList;

class TToolBar : public TControl {
 public:
  explicit TToolBar(TComponent* AOwner);
  // Pictures of the buttons; the list must outlive the bar's window.
  void SetImages(TImageList* images);
  void AddButton(int command, int image);
  void AddSeparator();
  int ButtonCount() const { return static_cast<int>(buttons_.size()); }
  bool ButtonEnabled(int command) const;
  void SetButtonEnabled(int command, bool enabled);
  // The tip shown while the mouse rests on a button (empty: none).
  void SetButtonHint(int command, const std::string& text);
  // A pressed button whose command no menu item has.
  std::function<void(int command)> OnButtonClick;

 protected:
  void GetCreateParams(CreateParams& p) override;
  void HandleCreated() override;
  void HandleDestroying() override;
  bool CommandIdNotify(WORD id, WORD code) override;

 private:
  struct Button {
    int command;   // 0: a separator
    int image;
    bool enabled;
    std::string hint;
  };
  void UpdateTips();
  HWND tips_ = nullptr;
  void AddToWindow(const Button& b);
  const Button* Find(int command) const;
  std::vector<Button> buttons_;
  TImageList* images_ = nullptr;
};
