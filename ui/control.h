// Base of every visible control: a window with a parent, bounds, texts,
// colours, a font, events and per-message handlers.
#pragma once
#include "ui/win.h"
// After windows.h.
#include <commctrl.h>

#include <map>
#include <string>
#include <vector>

#include "ui/classes.h"
#include "ui/graphics.h"

class TForm;
class TPopupMenu;

namespace ui {
// Controls that are given no id take one from this range, so that they never
// share an id with the fixed ids programs give their controls for outside
// drivers: those lie below 0x2000 (the recorder programs use 1000-2299), and
// menu commands use 0x8000 and up (32771.., 57664/57665). Ids travel in the
// low word of WM_COMMAND.
constexpr int kFirstAutoCtlId = 0x4000;
constexpr int kLastAutoCtlId = 0x7FFF;
}  // namespace ui

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  // The window is created when the control has a parent that has a window
  // (forms have theirs from construction); until then the properties are kept.
  TControl* Parent() const { return parent_; }
  virtual void SetParent(TControl* parent);
  HWND Handle();
  bool HandleAllocated() const { return hwnd_ != nullptr; }
  int ControlCount() const { return static_cast<int>(controls_.size()); }
  TControl* Controls(int i) const { return controls_.at(static_cast<size_t>(i)); }
  TForm* ParentForm();   // the form this control lies on (itself for a form)
  static TControl* FromHandle(HWND hwnd);

  // Bounds in the parent's client coordinates (screen coordinates for forms).
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  virtual void SetBounds(int left, int top, int width, int height);
  TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
  TRect ClientRect() const;
  int ClientWidth() const { return ClientRect().Width(); }
  int ClientHeight() const { return ClientRect().Height(); }
  virtual void SetClientSize(int width, int height);
  TPoint ClientToScreen(TPoint p) const;
  TPoint ScreenToClient(TPoint p) const;
  TAlign Align() const { return align_; }
  void SetAlign(TAlign a);

  bool Visible() const { return visible_; }
  virtual void SetVisible(bool v);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Showing() const;   // visible together with all its parents
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool e);

  // Caption and Text are the window text.
  std::string Caption() const;
  virtual void SetCaption(const std::string& s);
  std::string Text() const { return Caption(); }
  void SetText(const std::string& s) { SetCaption(s); }

  std::string Hint() const { return hint_; }
  void SetHint(const std::string& h);
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool s);

  TColor Color() const { return color_; }
  virtual void SetColor(TColor c);
  TFont* Font();
  bool ParentFont() const { return parentFont_; }
  HFONT EffectiveFont();
  TColor EffectiveFontColor();

  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool t);
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* m) { popupMenu_ = m; }
  // The window's control id; automatic (ui::kFirstAutoCtlId..kLastAutoCtlId)
  // unless set before the window exists.
  int CtlId() const { return ctlId_; }
  void SetCtlId(int id);

  void SetFocus();
  bool Focused() const;
  bool CanFocus() const;
  void Invalidate();
  void Repaint();
  void Update();
  void Refresh() { Repaint(); }
  void BringToFront();
  void SendToBack();
  LRESULT Perform(UINT msg, WPARAM w = 0, LPARAM l = 0);
  // Raises OnClick (a button also passes its modal result to the form first).
  virtual void Click();

  TNotifyEvent OnClick, OnDblClick, OnEnter, OnExit, OnResize, OnMouseEnter, OnMouseLeave;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TKeyEvent OnKeyDown, OnKeyUp;
  TKeyPressEvent OnKeyPress;

  // A handler for one message, run before the control's own handling; an
  // empty handler removes it. WindowProc, when set, sees every message first.
  void SetMessageHandler(UINT msg, TMessageHandler handler);
  TMessageHandler WindowProc;
  // Passes a message to the control's own handling (from a handler).
  void CallDefault(TMessage& m) { WndProc(m); }

 protected:
  struct CreateParams {
    std::string className;
    DWORD style = 0;
    DWORD exStyle = 0;
  };
  virtual void GetCreateParams(CreateParams& p);
  virtual void CreateHandle();
  // The window exists: push the kept properties that GetCreateParams did not carry.
  virtual void HandleCreated() {}
  virtual void HandleDestroying() {}
  // Sets the caption whether or not it is the one shown.
  void PutCaption(const std::string& s);
  // What a control that paints its caption on one line needs beside the
  // text (a check box's box, a group box's frame corners); -1: the control
  // keeps its size whatever its caption.
  virtual int CaptionChrome() const { return -1; }
  // Widens the control to its caption, in the language shown, as far as its
  // parent and the sibling to its right leave room; back towards its
  // designed width when the caption shortens.
  void FitCaption();
  virtual void WndProc(TMessage& m);
  // The window class's own procedure.
  void DefaultHandler(TMessage& m);
  // Notifications that the platform sends to the parent, handed back to the control.
  virtual bool CommandNotify(WORD code) { (void)code; return false; }
  // The same with the command's id, for controls whose children are commands (tool bar buttons).
  virtual bool CommandIdNotify(WORD id, WORD code) { (void)id; return CommandNotify(code); }
  // A control that clicksByNotify_ raises OnClick and OnDblClick here.
  virtual bool NotifyNotify(NMHDR* hdr, LRESULT& result);
  virtual bool ScrollNotify(WORD code) { (void)code; return false; }
  virtual bool DrawItem(DRAWITEMSTRUCT* dis) { (void)dis; return false; }
  virtual HBRUSH CtlColor(HDC dc);
  virtual bool IsTopLevel() const { return false; }
  virtual void ApplyFont();
  HBRUSH ColorBrush();
  void UpdateStyle(DWORD add, DWORD remove);
  void Realign();
  void RemoveHint();
  void RegisterHint();
  void FireMouse(const TMouseEvent& ev, TMouseButton b, TMessage& m);

  HWND hwnd_ = nullptr;
  TControl* parent_ = nullptr;
  int designWidth_ = -1;   // the width before a caption widened it
  bool fittingCaption_ = false;
  std::vector<TControl*> controls_;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
  std::string caption_;
  std::string hint_;
  bool showHint_ = false;
  TColor color_ = clBtnFace;
  TFont font_;
  bool parentFont_ = true;
  bool syncingFont_ = false;
  bool tabStop_ = false;
  TAlign align_ = alNone;
  TPopupMenu* popupMenu_ = nullptr;
  int ctlId_ = 0;
  bool mouseInside_ = false;
  // Own-class windows raise OnClick from a left press and release inside.
  bool clickOnMouseUp_ = false;
  // A common control that tells its parent of its clicks (NM_CLICK,
  // NM_DBLCLK) raises OnClick and OnDblClick from those notes alone; its
  // own double-click message goes to the control, not to OnDblClick again.
  bool clicksByNotify_ = false;
  bool pressed_ = false;
  bool hintRegistered_ = false;

 private:
  friend LRESULT CALLBACK ControlSubclassProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
  void Dispatch(TMessage& m);
  void Attach(HWND hwnd);
  void Detach();
  bool HandleKeys(TMessage& m);
  std::map<UINT, TMessageHandler> handlers_;
  HBRUSH brush_ = nullptr;
  TColor brushColor_ = clNone;
};
using TWinControl = TControl;

namespace ui {
// Registers a window class of the layer (once) with the default procedure.
void RegisterOwnClass(const std::string& name, UINT style = CS_DBLCLKS);
TShiftState ShiftStateNow();
}  // namespace ui
