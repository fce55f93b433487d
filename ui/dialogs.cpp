#include "ui/dialogs.h"

#include <commdlg.h>
#include <shlobj.h>

#include <cstring>
#include <optional>
#include <vector>

#include "ui/application.h"
#include "ui/form.h"
#include "ui/strconv.h"
#include "ui/uistate.h"
#include "ui/textsource.h"

namespace ui {

namespace {
struct KindLook {
  const char* titleId;
  const char* title;  // when the program's texts lack the id
  UINT icon;
};

KindLook Look(BoxKind kind) {
  switch (kind) {
    case BoxKind::Error:
      return {"IDM_TITLE_ERROR", "Error", MB_ICONERROR};
    case BoxKind::Warning:
      return {"IDM_TITLE_ALARM", "Warning", MB_ICONWARNING};
    case BoxKind::Information:
      return {"IDM_TITLE_INFO", "Information", MB_ICONINFORMATION};
    case BoxKind::Question:
      break;
  }
  return {"IDM_TITLE_QUESTION", "Question", MB_ICONQUESTION};
}

UINT Flags(BoxKind kind, UINT flags) { return (flags & ~static_cast<UINT>(MB_ICONMASK)) | BoxIcon(kind); }

bool CanOwn(HWND h) { return h && IsWindow(h) && IsWindowVisible(h) && IsWindowEnabled(h); }
}  // namespace

std::string BoxTitle(BoxKind kind) {
  const KindLook look = Look(kind);
  return LoadTextOr(look.titleId, look.title);
}

UINT BoxIcon(BoxKind kind) { return Look(kind).icon; }

HWND DialogOwner() {
  HWND owner = GetActiveWindow();
  if (CanOwn(owner)) return owner;
  TForm* active = ActiveForm();
  HWND modal = InnermostModalForm();
  if (active && CanOwn(active->Handle())) return active->Handle();
  if (CanOwn(modal)) return modal;
  if (Application->MainForm() && CanOwn(Application->MainForm()->Handle())) return Application->MainForm()->Handle();
  return nullptr;
}

int ShowBox(BoxKind kind, const std::string& text, UINT flags) {
  UiModalLoop loop(nullptr);
  return ::MessageBoxA(DialogOwner(), text.c_str(), BoxTitle(kind).c_str(), Flags(kind, flags));
}

int ShowBoxById(BoxKind kind, const std::string& textId, UINT flags, const std::string& textFallback) {
  return ShowBox(kind, LoadTextOr(textId, textFallback.empty() ? textId : textFallback), flags);
}

int ShowBoxOver(HWND owner, BoxKind kind, const std::string& text, UINT flags) {
  return ShowBoxOver(owner, kind, Widen(text), flags);
}

BoxTitles BoxTitles::Now() {
  BoxTitles t;
  for (BoxKind k : {BoxKind::Error, BoxKind::Warning, BoxKind::Information, BoxKind::Question})
    t.titles[static_cast<int>(k)] = BoxTitle(k);
  return t;
}

int ShowBoxOver(HWND owner, BoxKind kind, const std::string& text, UINT flags, const BoxTitles& titles) {
  return ::MessageBoxA(owner, text.c_str(), titles.Of(kind).c_str(), Flags(kind, flags));
}

int ShowBoxOver(HWND owner, BoxKind kind, const std::wstring& text, UINT flags) {
  // Only the program's own thread counts its boxes for a test driver.
  std::optional<UiModalLoop> loop;
  if (Application->InGuiThread()) loop.emplace(nullptr);
  return ::MessageBoxW(owner, text.c_str(), Widen(BoxTitle(kind)).c_str(), Flags(kind, flags));
}

static int CALLBACK BrowseCallback(HWND h, UINT msg, LPARAM, LPARAM data) {
  if (msg == BFFM_INITIALIZED && data) SendMessageA(h, BFFM_SETSELECTIONA, TRUE, data);
  return 0;
}

bool SelectDirectory(const std::string& title, std::string& folder) {
  char display[MAX_PATH] = {};
  BROWSEINFOA bi{};
  bi.hwndOwner = DialogOwner();
  bi.pszDisplayName = display;
  bi.lpszTitle = title.c_str();
  bi.ulFlags = BIF_RETURNONLYFSDIRS;
  bi.lpfn = BrowseCallback;
  bi.lParam = folder.empty() ? 0 : reinterpret_cast<LPARAM>(folder.c_str());
  LPITEMIDLIST pidl = SHBrowseForFolderA(&bi);
  if (!pidl) return false;
  char path[MAX_PATH] = {};
  bool ok = SHGetPathFromIDListA(pidl, path) != FALSE;
  CoTaskMemFree(pidl);
  if (ok) folder = path;
  return ok;
}

}  // namespace ui

bool TOpenDialog::Execute() { return Run(false); }
bool TSaveDialog::Execute() { return Run(true); }

bool TOpenDialog::Run(bool save) {
  std::string filter = Filter;
  for (char& c : filter)
    if (c == '|') c = '\0';
  filter.append(2, '\0');
  std::vector<char> file(32768, '\0');
  FileName.copy(file.data(), file.size() - 1);
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = ui::DialogOwner();
  for (TComponent* c = Owner(); c; c = c->Owner()) {
    auto* control = dynamic_cast<TControl*>(c);
    TForm* form = control ? control->ParentForm() : nullptr;
    if (form && form->HandleAllocated() && IsWindowVisible(form->Handle())) {
      ofn.hwndOwner = form->Handle();
      break;
    }
  }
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
