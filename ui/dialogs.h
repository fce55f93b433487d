// Message boxes and the common file dialogs.
#pragma once
#include <string>
#include <vector>

#include "ui/classes.h"

namespace ui {

// What a box is. Its title (the program's text "IDM_TITLE_ERROR",
// "IDM_TITLE_ALARM", "IDM_TITLE_INFO" or "IDM_TITLE_QUESTION") and its icon
// both come from the kind, so the two always agree.
enum class BoxKind { Error, Warning, Information, Question };
std::string BoxTitle(BoxKind kind);
UINT BoxIcon(BoxKind kind);

// The one box of every program. flags are the platform's MB_ flags for the
// buttons and the box's manner (an icon among them is replaced by the kind's);
// returns IDOK, IDCANCEL... Owned by the active window when it can own a box,
// else the form the program last made active, the innermost modal form or the
// main form, never a hidden window.
int ShowBox(BoxKind kind, const std::string& text, UINT flags = MB_OK);
// The text of an id; one the source does not know shows its fallback (the id
// itself when the fallback is empty).
int ShowBoxById(BoxKind kind, const std::string& textId, UINT flags = MB_OK, const std::string& textFallback = "");
// The same box owned by the window given (null: none).
int ShowBoxOver(HWND owner, BoxKind kind, const std::string& text, UINT flags = MB_OK);
int ShowBoxOver(HWND owner, BoxKind kind, const std::wstring& text, UINT flags = MB_OK);
// The kinds' titles as the program's texts give them when taken, for boxes a
// thread of its own shows later (the text source belongs to the GUI thread).
struct BoxTitles {
  static BoxTitles Now();
  std::string Of(BoxKind kind) const { return titles[static_cast<int>(kind)]; }
  std::string titles[4];
};
int ShowBoxOver(HWND owner, BoxKind kind, const std::string& text, UINT flags, const BoxTitles& titles);

// A folder chooser, owned as a box is; false when cancelled.
bool SelectDirectory(const std::string& title, std::string& folder);
// The window a dialog opened now belongs to, chosen as for a box (null: none).
HWND DialogOwner();

}  // namespace ui

enum TOpenOption : unsigned {
  ofFileMustExist = 1, ofPathMustExist = 2, ofOverwritePrompt = 4, ofHideReadOnly = 8, ofNoChangeDir = 16,
  ofAllowMultiSelect = 32
};

class TOpenDialog : public TComponent {
 public:
  explicit TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}
  // "Description|*.ext|Other|*.x;*.y"
  std::string Filter;
  int FilterIndex = 1;
  std::string FileName;
  // With ofAllowMultiSelect: every chosen file with its path (FileName is the first).
  std::vector<std::string> Files;
  std::string InitialDir;
  std::string DefaultExt;
  std::string Title;
  unsigned Options = ofHideReadOnly;
  // Shows the dialog over the form that owns this component when it is shown,
  // else over the window ui::DialogOwner names; true when the user chose a
  // file (FileName holds it).
  virtual bool Execute();

 protected:
  bool Run(bool save);
};

class TSaveDialog : public TOpenDialog {
 public:
  explicit TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) { Options |= ofOverwritePrompt; }
  bool Execute() override;
};
