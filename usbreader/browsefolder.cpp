#include "usbreader/browsefolder.h"

#include <windows.h>

#include <shlobj.h>

#include "usbreader/core/copy.h"

namespace dorrak {
namespace {

// The folder to open at, while the chooser is up (one chooser at a time:
// it is modal to the thread that asks).
const char* startFolder = nullptr;
int selectTries = 0;
constexpr UINT_PTR kSelectTimer = 0x5E1;

// The shell's browser walks its tree to the folder, matching each folder on
// the way by its item id, which under wine holds the folder's write time as
// listed when its parent was opened: a folder written meanwhile stops the
// walk. A walk that finds no node is tried again, up to 2 s.
void CALLBACK SelectAgain(HWND browser, UINT, UINT_PTR id, DWORD) {
  if (!startFolder || SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(startFolder)) ||
      ++selectTries >= 20)
    KillTimer(browser, id);
}

int CALLBACK Opened(HWND browser, UINT message, LPARAM, LPARAM start) {
  if (message == BFFM_INITIALIZED && start && !SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, start)) {
    selectTries = 0;
    SetTimer(browser, kSelectTimer, 100, SelectAgain);
  }
  return 0;
}

struct IdList {
  LPITEMIDLIST p = nullptr;
  ~IdList() {
    if (p) CoTaskMemFree(p);
  }
};

}  // namespace

bool BrowseFolder(HWND owner, const std::string& title, std::string& folder) {
  IdList drives;
  SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &drives.p);
  std::string start = folder;
  if (!start.empty() && start.back() == '\\') start.pop_back();
  char display[MAX_PATH] = {};
  BROWSEINFOA bi{};
  bi.hwndOwner = owner;
  bi.pidlRoot = drives.p;
  bi.pszDisplayName = display;
  bi.lpszTitle = title.c_str();
  bi.ulFlags = BIF_RETURNONLYFSDIRS;
  bi.lpfn = Opened;
  bi.lParam = start.empty() ? 0 : reinterpret_cast<LPARAM>(start.c_str());
  startFolder = start.empty() ? nullptr : start.c_str();
  IdList picked;
  picked.p = SHBrowseForFolderA(&bi);
  startFolder = nullptr;
  if (!picked.p) return false;
  char path[MAX_PATH] = {};
  if (!SHGetPathFromIDListA(picked.p, path) || !path[0]) return false;
  folder = FolderWithBackslash(path);
  return true;
}

}  // namespace dorrak
