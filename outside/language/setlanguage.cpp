// SetLanguage.exe: the language of the suite's programs, chosen outside them.
// It opens the string library's language dialog; after a change the library
// tells every running program beside it (WM_LANGUAGE_CHANGED to each of their
// top-level windows), and each reloads its texts at once. A program started
// later reads the choice from language.ini beside the library.
// The exit code is 1 when the language changed, 0 when it stayed.
#include <windows.h>

#include "outside/language/language.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return OpenSettingDialog(nullptr, "") == 1 ? 1 : 0; }
