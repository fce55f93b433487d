// Program entry of the stream converter: one window, one thread.
#include <windows.h>

#include <stdexcept>
#include <string>

#include "converter/Main.h"
#include "outside/language/language.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  ui::SetTextSection("vidrune");
  ui::SetTextSource([](const std::string&, const std::string& id) {
    const char* text = GetString(id.c_str());
    return text ? std::string(text) : std::string();
  });
  ui::SetSectionOpener([](const std::string& section) { return (OpenStrings(section.c_str()) & 0xFF) != 0; });
  try {
    Application->Initialize();
    Application->Title = "Vidrune";
    Application->CreateForm(FmMain);
    Application->Run();
  } catch (const std::exception& e) {
    Application->ShowException(e);
  }
  return 0;
}
