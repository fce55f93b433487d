// An icon in the taskbar's notification area: its picture from an image
// list, a hint, an animation that steps through the list at an interval, and
// the mouse on it (left click, double click, right click with an optional
// popup menu). It talks to the platform through a hidden window of its own.
#pragma once
#include <string>

#include "ui/classes.h"
#include "ui/win.h"

class TImageList;
class TPopupMenu;
class TTimer;

class TTrayIcon : public TComponent {
 public:
  explicit TTrayIcon(TComponent* AOwner);
  ~TTrayIcon() override;   // takes the icon away

  // Pictures; the list must outlive the icon or be replaced first.
  TImageList* Icons() const { return icons_; }
  void SetIcons(TImageList* list);
  int IconIndex() const { return index_; }
  void SetIconIndex(int i);
  std::string Hint() const { return hint_; }
  void SetHint(const std::string& h);   // at most 127 bytes show
  bool Visible() const { return visible_; }
  void SetVisible(bool v);              // adds or removes the icon
  // Animation: each tick shows the next picture of the list, from the first
  // after the last.
  bool Animate() const { return animate_; }
  void SetAnimate(bool a);
  unsigned AnimateInterval() const;
  void SetAnimateInterval(unsigned ms);

  TNotifyEvent OnClick;        // left button released on the icon
  TNotifyEvent OnDblClick;
  TNotifyEvent OnRightClick;   // before PopupMenu shows
  TNotifyEvent OnMouseDown;    // either button pressed on the icon
  TPopupMenu* PopupMenu = nullptr;   // shown at the cursor on a right click

  HWND Handle() const { return window_; }
  // The message the platform sends to Handle() for the mouse on the icon.
  static const UINT kCallbackMessage;
  // Shows the icon again after the platform's tray was made anew.
  void Restore();

 private:
  static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM w, LPARAM l);
  void Mouse(UINT event);
  void Update();
  void Step(TObject*);

  HWND window_ = nullptr;
  TImageList* icons_ = nullptr;
  TTimer* timer_;
  int index_ = 0;
  std::string hint_;
  bool visible_ = false, animate_ = false, added_ = false;
};
