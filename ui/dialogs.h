// Message boxes and the common file dialogs.
#pragma once
#include <string>
#include <vector>

#include "ui/classes.h"

namespace ui {

// A box whose text and title are the texts of two ids from the text source;
// an id the source does not know shows its fallback (the id itself when the
// fallback is empty). flags are the platform's MB_ flags; returns IDOK, IDCANCEL...
int MessageBoxById(const std::string& textId, const std::string& titleId, UINT flags = MB_OK,
                   const std::string& textFallback = "", const std::string& titleFallback = "");
// A box with literal texts, owned by the active window.
int ShowMessageBox(const std::string& text, const std::string& title, UINT flags = MB_OK);
// A folder chooser; false when cancelled.
bool SelectDirectory(const std::string& title, std::string& folder);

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
  // Shows the dialog; true when the user chose a file (FileName holds it).
  virtual bool Execute();

 protected:
  bool Run(bool save);
};

class TSaveDialog : public TOpenDialog {
 public:
  explicit TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) { Options |= ofOverwritePrompt; }
  bool Execute() override;
};
