// The folder pickers of a file tool: a drive combo box, a directory list and a
// file list, chained so that a change in one reaches the next.
#pragma once
#include <string>
#include <vector>

#include "ui/combobox.h"
#include "ui/listbox.h"

// The files of one folder that match a mask, sorted by name.
class TFileListBox : public TListBox {
 public:
  explicit TFileListBox(TComponent* AOwner);
  std::string Mask = "*.*";
  bool MultiSelect = false;  // before the window exists
  // Without a trailing separator (a drive root keeps its "\").
  std::string Directory() const { return directory_; }
  void SetDirectory(const std::string& folder);
  // Reads the folder again.
  void Update();
  int SelCount() const;
  bool Selected(int i) const;

 protected:
  void GetCreateParams(CreateParams& p) override;
  bool CommandNotify(WORD code) override;

 private:
  std::string directory_;
};

// The open folder with the folders above it, and the folders inside it.
// A double click (or Enter) on a line opens that folder.
class TDirectoryListBox : public TListBox {
 public:
  explicit TDirectoryListBox(TComponent* AOwner);
  std::string Directory() const { return directory_; }
  // Opens a folder: lists it, passes it to FileList, raises OnChange.
  void SetDirectory(const std::string& folder);
  TFileListBox* FileList = nullptr;
  TNotifyEvent OnChange;

 protected:
  bool CommandNotify(WORD code) override;
  void WndProc(TMessage& m) override;

 private:
  void OpenLine(int line);
  std::string directory_;
  std::vector<std::string> paths_;  // the folder each line stands for
};

// The machine's drives as "c:"; choosing one opens its root in DirList.
class TDriveComboBox : public TComboBox {
 public:
  explicit TDriveComboBox(TComponent* AOwner);
  char Drive() const { return drive_; }
  // Shows a drive (from any path on it) without opening its root.
  void ShowDrive(char drive);
  // Chooses a drive: opens its root in DirList and raises OnChange.
  void SetDrive(char drive);
  TDirectoryListBox* DirList = nullptr;

 protected:
  void HandleCreated() override;
  bool CommandNotify(WORD code) override;

 private:
  void Fill();
  char drive_ = 'c';
};

namespace ui {
// A folder with a trailing separator: "c:\x" -> "c:\x\", "c:\" stays.
std::string WithSeparator(const std::string& folder);
}  // namespace ui
