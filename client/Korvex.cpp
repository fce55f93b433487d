// Program entry of Korvex: one copy at a time, the forms that live for the
// whole run, then the message loop.
#include <windows.h>

#include <stdexcept>
#include <string>

#include "client/F_admin_connect.h"
#include "client/F_area_mask.h"
#include "client/F_monitor_connect.h"
#include "client/F_search_condition.h"
#include "client/Floatbar.h"
#include "client/Main.h"
#include "client/Mapmonitorpassword.h"
#include "client/Motionarea.h"
#include "client/Ptzpresetbar.h"
#include "client/Videoformat.h"
#include "outside/language/language.h"
#include "ui/dialogs.h"
#include "ui/formtexts.h"
#include "ui/textsource.h"

namespace {

// What a start or run that an error ended exits with, once the operator was
// told why: whoever started the program must not take it for a normal end.
constexpr int kFailed = 1;

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, "RunOnlyOneInstance");
  const bool another = !mutex || GetLastError() == ERROR_ALREADY_EXISTS;
  // The texts of message boxes come from the string table whether or not the
  // section could be opened.
  ui::UseForFormTexts("Korvex", GetString, OpenStrings);
  OpenStrings("Korvex");
  if (another) {
    ui::ShowBoxOver(nullptr, ui::BoxKind::Warning, ui::LoadTextOr("IDM_M1", ""));
    if (!mutex) return kFailed;
    // Another copy runs: this one had nothing to do.
    CloseHandle(mutex);
    return 0;
  }

  int result = 0;
  try {
    ui::ApplicationScope forms;
    Application->Initialize();
    Application->Title = "Korvex";
    Application->CreateForm(MainForm);
    Application->CreateForm(MonitorConnect);
    Application->CreateForm(AdminConnect);
    Application->CreateForm(Float);
    Application->CreateForm(MotionAreaSet);
    Application->CreateForm(Area_mask);
    Application->CreateForm(SearchCondition);
    Application->CreateForm(VideoFormatForm);
    Application->CreateForm(MapMonitorForm);
    Application->CreateForm(FmPTZPresetBar);
    Application->Run();
  } catch (const EStartDeclined&) {
    result = kFailed;
  } catch (const std::exception& e) {
    Application->ShowException(e);
    result = kFailed;
  } catch (...) {
    Application->ShowException(std::runtime_error("Unknown error"));
    result = kFailed;
  }
  CloseHandle(mutex);
  return result;
}
