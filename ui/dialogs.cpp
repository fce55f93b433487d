/*
 * Shows message boxes and runs the Win32 folder and file choosers. Box texts are looked up by id,
 * with a fallback, before Application shows them. SelectDirectory hands its starting folder to
 * BrowseCallback through the dialog's parameter. TOpenDialog and TSaveDialog share Run, which
 * copies the component's fields into an OPENFILENAMEA and, after a choice, writes the name, the
 * list and the filter index back; a cancelled dialog leaves the fields untouched.
 */
#include "ui/dialogs.h"

#include <commdlg.h>
#include <shlobj.h>

#include <cstring>
#include <vector>

#include "ui/application.h"
#include "ui/textsource.h"

namespace ui {

int MessageBoxById(const std::string& textId, const std::string& titleId, UINT flags,
                   const std::string& textFallback, const std::string& titleFallback) {
  // A box told before the program's first form loaded its texts would show
  // the ids themselves.
  OpenTextSection();
  std::string text = LoadTextOr(textId, textFallback.empty() ? textId : textFallback);
  std::string title = LoadTextOr(titleId, titleFallback.empty() ? titleId : titleFallback);
  return Application->MessageBox(text, title, flags);
}

int ShowMessageBox(const std::string& text, const std::string& title, UINT flags) {
  return Application->MessageBox(text, title, flags);
}

static int CALLBACK BrowseCallback(HWND h, UINT msg, LPARAM, LPARAM data) {
  // The tree can take a selection once it is initialised; TRUE says that data is a path string and
  // not an item list.
  if (msg == BFFM_INITIALIZED && data) SendMessageA(h, BFFM_SETSELECTIONA, TRUE, data);
  return 0;
}

bool SelectDirectory(const std::string& title, std::string& folder) {
  char display[MAX_PATH] = {};
  BROWSEINFOA bi{};
  bi.hwndOwner = GetActiveWindow();
  bi.pszDisplayName = display;
  bi.lpszTitle = title.c_str();
  bi.ulFlags = BIF_RETURNONLYFSDIRS;
  bi.lpfn = BrowseCallback;
  bi.lParam = folder.empty() ? 0 : reinterpret_cast<LPARAM>(folder.c_str());
  LPITEMIDLIST pidl = SHBrowseForFolderA(&bi);
  if (!pidl) return false;
  char path[MAX_PATH] = {};
  bool ok = SHGetPathFromIDListA(pidl, path) != FALSE;
  // The shell allocated the item list and the caller owns it, so it is freed whether or not it
  // gave a path.
  CoTaskMemFree(pidl);
  if (ok) folder = path;
  return ok;
}

}  // namespace ui

bool TOpenDialog::Execute() { return Run(false); }
bool TSaveDialog::Execute() { return Run(true); }

bool TOpenDialog::Run(bool save) {
  std::string filter = Filter;
  // The dialog wants pairs of zero-ended strings closed by an empty one: "Text|*.txt" becomes
  // "Text\0*.txt\0\0".
  for (char& c : filter)
    if (c == '|') c = '\0';
  filter.append(2, '\0');
  std::vector<char> file(32768, '\0');
  // copy writes no terminator; stopping one short leaves the last zero of the buffer in place.
  FileName.copy(file.data(), file.size() - 1);
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = GetActiveWindow();
  ofn.lpstrFilter = Filter.empty() ? nullptr : filter.c_str();
  ofn.nFilterIndex = static_cast<DWORD>(FilterIndex);
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrInitialDir = InitialDir.empty() ? nullptr : InitialDir.c_str();
  ofn.lpstrTitle = Title.empty() ? nullptr : Title.c_str();
  ofn.lpstrDefExt = DefaultExt.empty() ? nullptr : DefaultExt.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_ENABLESIZING;
  if (Options & ofFileMustExist) ofn.Flags |= OFN_FILEMUSTEXIST;
  if (Options & ofPathMustExist) ofn.Flags |= OFN_PATHMUSTEXIST;
  if (Options & ofOverwritePrompt) ofn.Flags |= OFN_OVERWRITEPROMPT;
  if (Options & ofHideReadOnly) ofn.Flags |= OFN_HIDEREADONLY;
  if (Options & ofNoChangeDir) ofn.Flags |= OFN_NOCHANGEDIR;
  if (!save && (Options & ofAllowMultiSelect)) ofn.Flags |= OFN_ALLOWMULTISELECT;
  BOOL ok = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
  if (!ok) return false;
  FileName = file.data();
  Files.clear();
  // Several files: the folder, then each name, each ended by a zero.
  const char* next = file.data() + FileName.size() + 1;
  if ((ofn.Flags & OFN_ALLOWMULTISELECT) && *next) {
    // "c:\x", "a.txt", "b.txt" become "c:\x\a.txt" and "c:\x\b.txt"; a drive root already ends in
    // a backslash.
    std::string folder = FileName;
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    for (; next < file.data() + file.size() && *next; next += std::strlen(next) + 1) Files.push_back(folder + next);
    FileName = Files.front();
  } else {
    Files.push_back(FileName);
  }
  FilterIndex = static_cast<int>(ofn.nFilterIndex);
  return true;
}
