// Program entry of the alarm centre: the tray form, then the settings (which
// may start receiving), then the information window, which reads the line
// count the settings gave.
#include <windows.h>

#include <stdexcept>

#include "alarmcentre/Alarm.h"
#include "alarmcentre/Alertinfo.h"
#include "alarmcentre/Setport.h"
#include "alarmcentre/core/settings.h"
#include "outside/language/language.h"
#include "ui/formtexts.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  ui::UseForFormTexts("Sentova", GetString, OpenStrings);
  ui::ApplicationScope forms;
  try {
    Application->Initialize();
    Application->Title = "Sentova";
    Application->ShowMainForm = false;
    Application->CreateForm(FmMain);
    Application->CreateForm(FmSettings);
    // A second copy whose start-up receiving could not bind ends here; a
    // port out of range was told, and the program waits for a valid one.
    if (FmMain->StartWhenRun && !FmMain->Receiving() && sentova::PortAccepted(FmMain->UDPPort)) return 0;
    Application->CreateForm(FmAlarmInfo);
  } catch (const std::exception& e) {
    Application->ShowException(e);
    return 0;
  }
  Application->Run();
  return 0;
}
