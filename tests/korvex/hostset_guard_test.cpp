// The host book editor while the administrator is logged in to a recorder of
// the book: that recorder cannot be modified, and the file stays as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/Hostsetids.h"
#include "client/Mainids.h"
#include "tests/driver/guidriver.h"
#include "tests/korvex/korvexsession.h"
#include "tests/korvex/localsettings.h"
#include "tests/support/files.h"

using namespace guidriver;
using namespace korvextest;

namespace {

// The one test plays both sides of the rule in a single run. Korvex starts with two recorders,
// Gate and Dock, and the administrator logs in to Gate. The file's bytes are read after that
// login, as the baseline. The same modify button is then pressed for each recorder: Gate must
// answer with a box and leave the baseline intact, and Dock must save a file that differs from it
// in the port alone.
constexpr int kWaitMs = testsupport::kRecsimWaitMs;

class korvex_HostSetGuard : public KorvexSession {
 protected:
  korvex_HostSetGuard() : KorvexSession("hostsetguard") {}

  // Walks the menu by keyboard: once two menu windows are up, the popup and its submenu, Enter is
  // posted to the first one found. It is posted because an open menu takes its keys from the
  // message queue. Returns null if the menus or the form do not come.
  HWND OpenEditor() {
    WindowQuery menus;
    menus.cls = "#32768";
    menus.pid = app_.Pid();
    if (!ChooseLocalSetting(main_, app_.Pid(), 0, [&] { return FindTopWindows(menus).size() >= 2; })) return nullptr;
    std::vector<HWND> open = FindTopWindows(menus);
    if (open.empty()) return nullptr;
    PostMessageA(open.front(), WM_KEYDOWN, VK_RETURN, 0);
    PostMessageA(open.front(), WM_KEYUP, VK_RETURN, 0xC0000001);
    HWND editor = WaitForForm("THostSetForm");
    if (editor) Sync(editor);
    return editor;
  }
};

TEST_F(korvex_HostSetGuard, TheAdministeredRecorderCannotBeModified) {
  if (!rec_.Start("--password 1234:3")) GTEST_SKIP() << "no simulated recorder";
  ASSERT_NO_FATAL_FAILURE(StartKorvex(HostBookXml(
      {{"Gate", "127.0.0.1", rec_.port(), 2, {{"Door", 1, 30, 20}}}, {"Dock", "10.0.0.2", 6000, 2, {{"Quay", 1, 30, 20}}}})));
  ASSERT_NO_FATAL_FAILURE(LogInAsAdministrator("1234", mainids::kRemoteConfigBtn));
  std::string before;
  ASSERT_TRUE(testsupport::ReadFile(folder_.Path() + "Korvex.xml", before));

  HWND editor = OpenEditor();
  ASSERT_NE(editor, nullptr) << "the host book editor did not open";
  ChildQuery tq;
  tq.id = hostsetids::kTree;
  HWND tree = FindChild(editor, tq);
  auto part = [&](int id) {
    ChildQuery q;
    q.id = id;
    return FindChild(editor, q);
  };
  ASSERT_TRUE(SelectTreeItem(tree, {"Site", "Gate"}));
  ASSERT_TRUE(Sync(editor));
  // The box is modal and holds the button's handler until it is answered, so a click that waited
  // for the handler would block the test here.
  ClickAsync(part(hostsetids::kEdit1));
  MessageBoxInfo box;
  ASSERT_TRUE(WaitForMessageBox(app_.Pid(), box, kWaitMs)) << "no box";
  EXPECT_EQ(box.text, English("IDM_M54"));
  ASSERT_TRUE(PressMessageBoxButton(box, "OK"));
  ASSERT_TRUE(WaitForWindowGone(box.hwnd, kWaitMs));
  std::string after;
  ASSERT_TRUE(testsupport::ReadFile(folder_.Path() + "Korvex.xml", after));
  EXPECT_EQ(after, before);

  // Another recorder of the book is modified as usual.
  ASSERT_TRUE(SelectTreeItem(tree, {"Site", "Dock"}));
  ASSERT_TRUE(Sync(editor));
  ASSERT_TRUE(Click(part(hostsetids::kEdit1)));
  ASSERT_TRUE(Sync(editor));
  ASSERT_TRUE(SetText(part(hostsetids::kHostPort), "7000"));
  ASSERT_TRUE(Click(part(hostsetids::kEdit1)));
  ASSERT_TRUE(Sync(editor));
  ASSERT_TRUE(testsupport::ReadFile(folder_.Path() + "Korvex.xml", after));
  std::string want = before;
  // The address is part of the searched text because the simulated recorder's port is picked at
  // run time and could also be 6000.
  const std::string from = "IP=\"10.0.0.2\" Port=\"6000\"";
  ASSERT_NE(want.find(from), std::string::npos);
  want.replace(want.find(from), from.size(), "IP=\"10.0.0.2\" Port=\"7000\"");
  EXPECT_EQ(after, want);
}

}  // namespace
