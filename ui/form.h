// Top-level windows: modeless and modal forms.
#pragma once
#include <string>
#include <vector>

#include "ui/customcontrol.h"
#include "ui/formtexts.h"

class TMainMenu;
class TButton;
class TRadioButton;

enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TPosition { poDesigned, poDefault, poScreenCenter, poDesktopCenter, poMainFormCenter, poOwnerFormCenter };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormStyle { fsNormal, fsStayOnTop };

// A form builds its controls in its constructor. Its window exists from
// construction, hidden; className names the window class (a program may give
// each of its forms its own, e.g. "TMainForm").
class TForm : public TCustomControl {
 public:
  explicit TForm(TComponent* AOwner, const std::string& className = "TForm");
  ~TForm() override;
  void BeforeDestruction() override;   // raises OnDestroy

  void SetVisible(bool v) override;
  // Shows the form modally: other windows of the program are disabled until
  // the modal result becomes non-zero; returns that result.
  TModalResult ShowModal();
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult r) { modalResult_ = r; }
  bool Modal() const { return modal_; }
  // Asks OnCloseQuery and OnClose, then hides (or frees, minimises) the form.
  // Closing the main form ends the program.
  void Close();
  // Frees the form once the current message has been handled.
  void Release();

  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle b);
  TPosition Position() const { return position_; }
  void SetPosition(TPosition p) { position_ = p; }
  TFormStyle FormStyle() const { return formStyle_; }
  void SetFormStyle(TFormStyle s);
  TWindowState WindowState() const;
  void SetWindowState(TWindowState s);
  bool Active() const;
  TMainMenu* Menu() const { return menu_; }
  void SetMenu(TMainMenu* m);
  TControl* ActiveControl() const;
  // On a hidden form: the control that takes the focus when the form opens.
  void SetActiveControl(TControl* c);
  // The button that Enter presses and the one that Escape presses.
  TButton* DefaultButton = nullptr;
  TButton* CancelButton = nullptr;

  // Keys typed anywhere on the form reach the form's key events first.
  bool KeyPreview = false;

  TNotifyEvent OnShow, OnHide, OnActivate, OnDeactivate, OnDestroy;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

  // The texts of the form's controls by id: the form loads them where it
  // wants its texts (when shown, activated...), and they reload by
  // themselves when the language changes.
  ui::TFormTexts Texts;
  // Sets the form's texts in the language of the open section: its text
  // table (and AfterLoad), and the column headers of its list views that
  // were given a text id.
  void ApplyTexts();
  // Opens the program's section and applies the texts; false (nothing
  // changes) when it cannot be opened. Every form runs it when the language
  // changes, whether or not it has a text table.
  bool LoadTexts();

  // The tooltip window that shows the hints of this form's controls.
  HWND HintWindow();

  // A control of this form took the focus (the layer calls it): the control
  // entered before is left first, and its exit check may keep the focus.
  void ControlFocused(TControl* c);

 protected:
  bool IsTopLevel() const override { return true; }
  void GetCreateParams(CreateParams& p) override;
  void HandleDestroying() override;
  void WndProc(TMessage& m) override;

 private:
  bool CloseQuery();
  void PlaceForShow();
  void FocusOnOpening();
  DWORD StyleFor(TBorderStyle b, DWORD& exStyle) const;
  TModalResult modalResult_ = mrNone;
  bool modal_ = false;
  bool destroyFired_ = false;
  TBorderStyle borderStyle_ = bsSizeable;
  TPosition position_ = poDesigned;
  TFormStyle formStyle_ = fsNormal;
  TMainMenu* menu_ = nullptr;
  HWND hint_ = nullptr;
  HWND savedFocus_ = nullptr;
  HWND entered_ = nullptr;     // the control whose OnEnter ran last
  HWND openFocus_ = nullptr;   // the control named to take the focus when the form opens
  bool leaving_ = false;       // an exit check runs
};

namespace ui {
// The form's tab stops that can take the focus now, in the order Tab visits
// them: the order of the layout, a group of radio buttons one stop.
std::vector<TControl*> TabStops(TControl* form);
// The shown radio buttons of member's group (its parent's), in layout order.
std::vector<TRadioButton*> RadioGroup(TRadioButton* member);
// Gives a tab stop the focus as the keyboard does (an edit's text chosen).
void FocusTabStop(HWND target);
// The form of this thread that was last made active and still lives; null: none.
TForm* ActiveForm();
}  // namespace ui
