// Program entry of the stream converter: one window, one thread.
#include <windows.h>

#include <stdexcept>
#include <string>

#include "converter/Main.h"
#include "outside/language/language.h"
#include "ui/formtexts.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  ui::UseForFormTexts("vidrune", GetString, OpenStrings);
  try {
    // Lives through Run; if anything throws, it is destroyed before the handler below shows the
    // message.
    ui::ApplicationScope forms;
    Application->Initialize();
    Application->Title = "Vidrune";
    Application->CreateForm(FmMain);
    Application->Run();
  } catch (const std::exception& e) {
    Application->ShowException(e);
  }
  // An exception caught above ends the program with 0 as well.
  return 0;
}
