// Korvex started over a host book of the test's, and its local settings
// menu, for the tests of the dialogs that menu opens.
#pragma once
#include <functional>
#include <string>

#include "tests/driver/guidriver.h"
#include "tests/korvex/programfolder.h"

namespace korvextest {

// Writes the host book into the folder, starts Korvex there and waits for
// its main window; null when it did not appear.
HWND StartWithBook(const testsupport::ProgramFolder& folder, const std::string& book, guidriver::Process& app);

// Opens the local settings menu with its button and chooses item `index`;
// true once `done` holds.
bool ChooseLocalSetting(HWND main, DWORD pid, int index, const std::function<bool()>& done);

// Opens item `item` of the local settings menu's settings submenu (0 the host
// book editor) and waits for the form of class `cls` it opens; null when the
// submenu or the form did not come.
HWND OpenSettingsItem(HWND main, DWORD pid, int item, const std::string& cls);

// A test's end: the screen is saved beside the tests when it failed (and
// Korvex had shown its window), and Korvex is ended.
void EndKorvex(HWND main, guidriver::Process& app);

}  // namespace korvextest
