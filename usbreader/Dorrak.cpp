// Program entry of the USB backup reader: one instance, one main window.
#include <windows.h>

#include <stdexcept>

#include "media/brenvik/brenvik.h"
#include "outside/language/language.h"
#include "ui/dialogs.h"
#include "ui/formtexts.h"
#include "ui/textsource.h"
#include "usbreader/kestrumlib.h"
#include "usbreader/mainframe.h"

namespace {
// Closes the handle on every way out of WinMain, so the named mutex exists for as long as the
// program runs.
struct Handle {
  HANDLE h;
  ~Handle() {
    if (h) CloseHandle(h);
  }
};
}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  Handle mutex{CreateMutexA(nullptr, FALSE, "Dorrakmire")};
  // GetLastError has to be read directly after the creation, since an existing mutex also yields a
  // valid handle.
  if (!mutex.h || GetLastError() == ERROR_ALREADY_EXISTS) {
    if (OpenStrings("Dorrak") & 0xFF) {
        ui::UseForFormTexts("Dorrak", GetString, OpenStrings);
        ui::ShowBoxOver(nullptr, ui::BoxKind::Warning, ui::LoadTextOr("IDD_M_15", "IDD_M_15"));
    }
    return 0;
  }
  ui::UseForFormTexts("Dorrak", GetString, OpenStrings);
  if (!dorrak::LoadKestrum()) return 0;
  // The engine has shown its own message when it cannot play here.
  if (!BrenvikerStartup()) return 0;
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A result of MAX_PATH means a truncated path, which is dropped.
  std::string folder(path, n < MAX_PATH ? n : 0);
  // Keeps the backslash: C:\Apps\x.exe becomes C:\Apps\. Without one, npos + 1 is 0 and the folder
  // becomes empty.
  folder.erase(folder.find_last_of('\\') + 1);
  try {
    ui::ApplicationScope forms;
    Application->Initialize();
    Application->Title = "Dorrak";
    dorrak::TMainFrame* frame = nullptr;
    Application->CreateForm(frame);
    // Set after the form is created, so its constructor cannot use the folder yet.
    frame->AppFolder = folder;
    Application->Run();
  } catch (const std::exception& e) {
    Application->ShowException(e);
  }
  // Reached after a normal end and after a caught exception alike.
  BrenvikerCleanup();
  return 0;
}
