// Program entry of the clock setter: one copy at a time, in the tray.
#include <windows.h>

#include <stdexcept>
#include <string>

#include "clocksetter/Setcirclemonitorpwd.h"
#include "clocksetter/Settime.h"
#include "clocksetter/Timer.h"
#include "outside/language/language.h"
#include "ui/formtexts.h"

// Lets one copy run: the named mutex is created first and GetLastError read straight after it,
// before another call can replace the value. A second copy closes its handle and returns 0. The
// first holds its handle until the end, so the name stays taken.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, "HoriqRunOnlyOne");
  if (!mutex || GetLastError() == ERROR_ALREADY_EXISTS) {
    if (mutex) CloseHandle(mutex);
    return 0;
  }
  ui::UseForFormTexts("Horiq", GetString, OpenStrings);
  try {
    ui::ApplicationScope forms;
    Application->Initialize();
    Application->Title = "Horiq";
    Application->CreateForm(Form1);
    Application->CreateForm(TimeSetForm);
    Application->CreateForm(FmSetCircleMonitorPwd);
    Application->Run();
  } catch (const std::exception& e) {
    Application->ShowException(e);
  }
  CloseHandle(mutex);
  return 0;
}
