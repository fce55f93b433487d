#include "tests/korvex/localsettings.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "client/Mainids.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

namespace korvextest {

namespace {
// With every test lane starting programs at once on a loaded machine, the
// main window has taken more than 30 s to show.
constexpr int kStartMs = 60000;
constexpr int kWaitMs = 15000;
}  // namespace

HWND StartWithBook(const testsupport::ProgramFolder& folder, const std::string& book, guidriver::Process& app) {
  if (!folder.Ok() || !testsupport::WriteFile(folder.Path() + "Korvex.xml", book)) return nullptr;
  app = guidriver::Process::Start(folder.Exe(), "", folder.Path());
  if (!app.Valid()) return nullptr;
  guidriver::WindowQuery q;
  q.cls = "TMainForm";
  HWND main = guidriver::WaitForWindowOf(app, q, kStartMs);
  // The callers say the window did not show; this says why.
  if (!main) std::fprintf(stderr, "%s\n", guidriver::WhyNoWindow(app, "Korvex.exe").c_str());
  return main && guidriver::Sync(main) ? main : nullptr;
}

bool ChooseLocalSetting(HWND main, DWORD pid, int index, const std::function<bool()>& done) {
  guidriver::ChildQuery b;
  b.id = mainids::kLocalConfigBtn;
  HWND button = guidriver::FindChild(main, b);
  if (!button) return false;
  return guidriver::ChooseFromPopupMenu(
      pid,
      [&] {
        RECT r;
        GetClientRect(button, &r);
        guidriver::MouseClick(button, r.right / 2, r.bottom / 2);
      },
      index, done, false, 3, kWaitMs);
}

void EndKorvex(HWND main, guidriver::Process& app) {
  if (::testing::Test::HasFailure() && main) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    guidriver::SaveScreenshot(guidriver::OwnFolder() + "korvex_failed_" + info->name() + ".bmp");
  }
  if (app.Running()) app.Kill();
}

HWND OpenSettingsItem(HWND main, DWORD pid, int item, const std::string& cls) {
  guidriver::WindowQuery menus;
  menus.cls = "#32768";
  menus.pid = pid;
  guidriver::WindowQuery q;
  q.cls = cls;
  q.pid = pid;
  auto formShown = [&] { return !guidriver::FindTopWindows(q).empty(); };
  // A choice lost on the way (the menus closed without it) is made again.
  for (int attempt = 0; attempt < 3 && !formShown(); ++attempt) {
    if (!ChooseLocalSetting(main, pid, 0, [&] { return guidriver::FindTopWindows(menus).size() >= 2; })) continue;
    std::vector<HWND> open = guidriver::FindTopWindows(menus);
    if (open.empty()) continue;
    // A mouse move still queued from the button would clear the keys'
    // selection if taken after them: the keys go once it has been taken, and
    // Home selects the first item whatever is selected then.
    if (HWND form = guidriver::UiFormOf(pid)) guidriver::WaitForPostedTaken(form);
    PostMessageA(open.front(), WM_KEYDOWN, VK_HOME, 0);
    PostMessageA(open.front(), WM_KEYUP, VK_HOME, 0xC0000001);
    for (int i = 0; i < item; ++i) {
      PostMessageA(open.front(), WM_KEYDOWN, VK_DOWN, 0);
      PostMessageA(open.front(), WM_KEYUP, VK_DOWN, 0xC0000001);
    }
    PostMessageA(open.front(), WM_KEYDOWN, VK_RETURN, 0);
    PostMessageA(open.front(), WM_KEYUP, VK_RETURN, 0xC0000001);
    if (testsupport::WaitUntil(formShown, kWaitMs)) break;
    for (HWND m : guidriver::FindTopWindows(menus)) {
      guidriver::ClosePopupMenu(m);
      guidriver::WaitForWindowGone(m);
    }
  }
  HWND form = guidriver::WaitForWindow(q, kWaitMs);
  return form && guidriver::Sync(form) ? form : nullptr;
}

}  // namespace korvextest
