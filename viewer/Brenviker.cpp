// Program entry of the local player: the panel, the video window with the
// player control, the settings dialog and the about box.
#include <windows.h>

#include <stdexcept>

#include "outside/language/language.h"
#include "ui/formtexts.h"
#include "viewer/Help.h"
#include "viewer/Panel.h"
#include "viewer/Playingform.h"
#include "viewer/Setting.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  ui::UseForFormTexts("Brenviker", GetString, OpenStrings);
  try {
    ui::ApplicationScope forms;
    Application->Initialize();
    Application->Title = "Brenviker";
    Application->CreateForm(PanelForm);
    Application->CreateForm(PlayForm);
    Application->CreateForm(SettingForm);
    Application->CreateForm(HelpForm);
    Application->Run();
  } catch (const std::exception& e) {
    Application->ShowException(e);
  }
  return 0;
}
