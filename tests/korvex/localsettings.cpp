#include "tests/korvex/localsettings.h"

#include <gtest/gtest.h>

#include "client/Mainids.h"
#include "tests/support/files.h"

namespace korvextest {

namespace {
constexpr int kStartMs = 30000;
constexpr int kWaitMs = 15000;
}  // namespace

HWND StartWithBook(const ProgramFolder& folder, const std::string& book, guidriver::Process& app) {
  if (!folder.Ok() || !testsupport::WriteFile(folder.Path() + "Korvex.xml", book)) return nullptr;
  app = guidriver::Process::Start(folder.Exe(), "", folder.Path());
  if (!app.Valid()) return nullptr;
  guidriver::WindowQuery q;
  q.cls = "TMainForm";
  q.pid = app.Pid();
  HWND main = guidriver::WaitForWindow(q, kStartMs);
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
      index, done, 0, 3, kWaitMs);
}

void EndKorvex(HWND main, guidriver::Process& app) {
  if (::testing::Test::HasFailure() && main) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    guidriver::SaveScreenshot(guidriver::OwnFolder() + "korvex_failed_" + info->name() + ".bmp");
  }
  if (app.Running()) app.Kill();
}

}  // namespace korvextest
