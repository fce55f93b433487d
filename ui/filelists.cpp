/*
 * Fills a drive box, a folder list and a file list from the file system and passes a choice down
 * the chain. SetDrive opens the drive's root in DirList, whose SetDirectory lists the folder and
 * hands it on to FileList. The links are plain pointers and may be null, which ends the chain
 * there. OnChange is raised after the lists further down are filled, so a handler sees them in
 * step. In the folder list, paths_ runs parallel to the lines and must be changed together with
 * them.
 */
#include "ui/filelists.h"

#include <algorithm>
#include <cctype>

namespace ui {

std::string WithSeparator(const std::string& folder) {
  // An empty folder stays empty; adding a separator would turn it into the root of the current
  // drive.
  if (folder.empty() || folder.back() == '\\' || folder.back() == '/') return folder;
  return folder + "\\";
}

}  // namespace ui

namespace {

std::string WithoutSeparator(std::string folder) {
  // "c:\" keeps its separator: "c:" alone names the drive's current folder.
  while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder;
}

std::string FullPath(const std::string& folder) {
  char full[MAX_PATH * 4];
  const DWORD n = GetFullPathNameA(folder.c_str(), sizeof full, full, nullptr);
  // 0 means failure, and a value not below the buffer size is the room needed; in both cases the
  // name is kept as given.
  if (n == 0 || n >= sizeof full) return folder;
  return WithoutSeparator(full);
}

bool LessNoCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // tolower is undefined for negative values, which a plain char above 127 may have.
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

// Names in a folder: its subfolders (without "." and "..") or its files.
std::vector<std::string> Names(const std::string& folder, const std::string& mask, bool folders) {
  std::vector<std::string> out;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((ui::WithSeparator(folder) + mask).c_str(), &fd);
  // A folder that cannot be read gives an empty list, just like one without matches.
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    const bool is_folder = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const std::string name = fd.cFileName;
    // continue in a do-while goes to the condition, so the next entry is still fetched.
    if (is_folder != folders || name == "." || name == "..") continue;
    out.push_back(name);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  std::sort(out.begin(), out.end(), LessNoCase);
  return out;
}

}  // namespace

TFileListBox::TFileListBox(TComponent* AOwner) : TListBox(AOwner) {}

void TFileListBox::GetCreateParams(CreateParams& p) {
  TListBox::GetCreateParams(p);
  // A list box takes its selection mode at creation; changing MultiSelect later does not alter the
  // window.
  if (MultiSelect) p.style |= LBS_EXTENDEDSEL;
}

void TFileListBox::SetDirectory(const std::string& folder) {
  directory_ = FullPath(folder);
  Update();
}

void TFileListBox::Update() {
  // Cleared before the test, so that an unset folder shows an empty list. A new Mask shows at the
  // next Update.
  Items->Clear();
  if (directory_.empty()) return;
  for (const std::string& name : Names(directory_, Mask, false)) Items->Add(name);
}

int TFileListBox::SelCount() const {
  if (!hwnd_) return 0;
  // LB_GETSELCOUNT is an error on a single-selection box, so the count comes from the current line
  // there.
  if (!MultiSelect) return ItemIndex() >= 0 ? 1 : 0;
  const LRESULT n = SendMessageA(hwnd_, LB_GETSELCOUNT, 0, 0);
  return n < 0 ? 0 : static_cast<int>(n);
}

bool TFileListBox::Selected(int i) const {
  if (!hwnd_) return false;
  if (!MultiSelect) return ItemIndex() == i;
  // An index out of range gives LB_ERR, which is negative and so counts as not selected.
  return SendMessageA(hwnd_, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0;
}

bool TFileListBox::CommandNotify(WORD code) {
  if (code == LBN_DBLCLK) {
    if (OnDblClick) OnDblClick(this);
    return true;
  }
  return TListBox::CommandNotify(code);
}

TDirectoryListBox::TDirectoryListBox(TComponent* AOwner) : TListBox(AOwner) {}

void TDirectoryListBox::SetDirectory(const std::string& folder) {
  // OpenLine passes an element of paths_ by reference, so the folder is resolved into directory_
  // before paths_ is cleared, and is not used after that.
  directory_ = FullPath(folder);
  Items->Clear();
  paths_.clear();
  // The folders from the root down to the open one, each a step further in,
  // then the open folder's own folders.
  std::string path;
  // "c:\a\b" gives the lines "c:\", "a" and "b" indented by 0, 2 and 4 spaces, with the paths
  // "c:\", "c:\a" and "c:\a\b"; its subfolders follow at 6 spaces.
  int depth = 0;
  size_t start = 0;
  while (start < directory_.size()) {
    size_t end = directory_.find('\\', start);
    if (end == std::string::npos) end = directory_.size();
    std::string part = directory_.substr(start, end - start);
    if (depth == 0) {
      path = ui::WithSeparator(part);
      part = path;
    } else {
      path = ui::WithSeparator(path) + part;
    }
    if (!part.empty()) {
      Items->Add(std::string(static_cast<size_t>(depth) * 2, ' ') + part);
      paths_.push_back(path);
      ++depth;
    }
    start = end + 1;
  }
  // The last line so far is the open folder itself; it is selected once its subfolders are listed.
  const int open_line = Items->Count() - 1;
  for (const std::string& name : Names(directory_, "*", true)) {
    Items->Add(std::string(static_cast<size_t>(depth) * 2, ' ') + name);
    paths_.push_back(ui::WithSeparator(directory_) + name);
  }
  SetItemIndex(open_line);
  if (FileList) FileList->SetDirectory(directory_);
  if (OnChange) OnChange(this);
}

void TDirectoryListBox::OpenLine(int line) {
  // With nothing selected the line is -1, and nothing is opened.
  if (line < 0 || static_cast<size_t>(line) >= paths_.size()) return;
  SetDirectory(paths_[static_cast<size_t>(line)]);
}

bool TDirectoryListBox::CommandNotify(WORD code) {
  if (code == LBN_DBLCLK) {
    OpenLine(ItemIndex());
    return true;
  }
  return TListBox::CommandNotify(code);
}

void TDirectoryListBox::WndProc(TMessage& m) {
  if (m.Msg == WM_KEYDOWN && m.WParam == VK_RETURN) {
    OpenLine(ItemIndex());
    m.Result = 0;
    return;
  }
  if (m.Msg == WM_GETDLGCODE) {
    TListBox::WndProc(m);
    // Asks dialog key handling to leave Enter to the list, where WM_KEYDOWN above opens the line.
    m.Result |= DLGC_WANTALLKEYS;
    return;
  }
  TListBox::WndProc(m);
}

TDriveComboBox::TDriveComboBox(TComponent* AOwner) : TComboBox(AOwner) { SetStyle(csDropDownList); }

void TDriveComboBox::Fill() {
  Items->Clear();
  const DWORD mask = GetLogicalDrives();
  int index = -1;
  for (int i = 0; i < 26; ++i) {
    if (!(mask & (1u << i))) continue;
    const char letter = static_cast<char>('a' + i);
    // The count before the line is added is the line's own index. With drives c and d, and drive_
    // 'd', it is 1; a drive not present leaves -1, no selection.
    if (letter == drive_) index = Items->Count();
    Items->Add(std::string(1, letter) + ":");
  }
  SetItemIndex(index);
}

void TDriveComboBox::HandleCreated() {
  TComboBox::HandleCreated();
  // Picks up a drive set before the window existed: ShowDrive had recorded it in drive_.
  Fill();
}

void TDriveComboBox::ShowDrive(char drive) {
  drive_ = static_cast<char>(std::tolower(static_cast<unsigned char>(drive)));
  for (int i = 0; i < Items->Count(); ++i) {
    if (Items->Get(i)[0] == drive_) {
      SetItemIndex(i);
      return;
    }
  }
}

void TDriveComboBox::SetDrive(char drive) {
  ShowDrive(drive);
  if (DirList) DirList->SetDirectory(std::string(1, drive_) + ":\\");
  if (OnChange) OnChange(this);
}

bool TDriveComboBox::CommandNotify(WORD code) {
  // Windows sends this for the user's choice and not for CB_SETCURSEL, so a selection made by
  // program does not come back here.
  if (code == CBN_SELCHANGE) {
    const int i = ItemIndex();
    if (i >= 0) SetDrive(Items->Get(i)[0]);
    return true;
  }
  return TComboBox::CommandNotify(code);
}
