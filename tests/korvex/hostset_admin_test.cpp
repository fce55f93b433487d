// The host book editor's guards: while the administrator is logged in to one
// of its recorders, that recorder and its channels are not modified, the
// others are; while a camera tour runs, no recorder is modified, but channels
// are, and a recorder may still be deleted.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "client/Hostsetids.h"
#include "client/Mainids.h"
#include "tests/driver/guidriver.h"
#include "tests/support/files.h"
#include "tests/korvex/korvexsession.h"
#include "tests/korvex/localsettings.h"

using namespace guidriver;
using namespace korvextest;
using namespace testsupport;

namespace {

constexpr int kWaitMs = kRecsimWaitMs;

class korvex_HostSetAdmin : public KorvexSession {
 protected:
  korvex_HostSetAdmin() : KorvexSession("hostsetadmin") {}

  // Local settings, then its settings submenu's first item.
  void OpenEditor() {
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(main_) != FALSE; }, kWaitMs));
    ASSERT_TRUE(Sync(main_));
    editor_ = korvextest::OpenSettingsItem(main_, app_.Pid(), 0, "THostSetForm");
    ASSERT_NE(editor_, nullptr) << "the host book editor did not open";
    ASSERT_TRUE(Sync(editor_));
    tree_ = Part(hostsetids::kTree);
    ASSERT_NE(tree_, nullptr);
  }

  HWND Part(int id) {
    ChildQuery q;
    q.id = id;
    return FindChild(editor_, q);
  }
  void Select(const std::vector<std::string>& path) {
    ASSERT_TRUE(SelectTreeItem(tree_, path));
    ASSERT_TRUE(Sync(editor_));
  }
  // The box a press answers with, as "title: text", after its button is pressed.
  std::string PressForBox(int id, const std::string& answer = "OK") {
    ClickAsync(Part(id));
    MessageBoxInfo box;
    if (!WaitForMessageBox(app_.Pid(), box, kWaitMs)) return "(no box)";
    WaitUntil([&] { return !(box.title = GetText(box.hwnd)).empty(); }, 5000);
    EXPECT_TRUE(PressMessageBoxButton(box, answer));
    EXPECT_TRUE(WaitForWindowGone(box.hwnd, kWaitMs));
    EXPECT_TRUE(Sync(editor_));
    return box.title + ": " + box.text;
  }
  // A modify through `button`: the panel edits (its cancel button on), the
  // field gets `text`, the second press confirms and the panel is idle again.
  void Modify(int button, int cancel, int field, const std::string& text) {
    ASSERT_TRUE(Click(Part(button)));
    ASSERT_TRUE(Sync(editor_));
    EXPECT_TRUE(IsEnabled(Part(cancel)));
    ASSERT_TRUE(SetText(Part(field), text));
    ASSERT_TRUE(Click(Part(button)));
    ASSERT_TRUE(Sync(editor_));
    EXPECT_FALSE(IsEnabled(Part(cancel)));
  }
  std::string Book() {
    std::string bytes;
    EXPECT_TRUE(ReadFile(folder_.Path() + "Korvex.xml", bytes));
    return bytes;
  }

  HWND editor_ = nullptr;
  HWND tree_ = nullptr;
};

TEST_F(korvex_HostSetAdmin, TheAdministeredRecorderIsGuardedAndTheOthersAreNot) {
  if (!rec_.Start("--transport udp")) GTEST_SKIP() << "no simulated recorder";
  ASSERT_NO_FATAL_FAILURE(StartKorvex(HostBookXml({{"Gate", "127.0.0.1", rec_.port(), 2, {{"Door"}, {"Yard"}}},
                                                   {"Dock", "10.0.0.2", 6000, 2, {{"Quay"}, {"Pier"}}}})));
  ASSERT_NO_FATAL_FAILURE(LogInAsAdministrator("1234", mainids::kRemoteConfigBtn));
  ASSERT_NO_FATAL_FAILURE(OpenEditor());
  const std::string saved = Book();
  const std::string guarded = English("IDM_TITLE_ERROR") + ": " + English("IDM_M54");

  // The recorder and each of its channels: the box, and the panels stay idle.
  const struct {
    std::vector<std::string> path;
    int button;
  } guards[] = {
      {{"Site", "Gate"}, hostsetids::kEdit1},
      {{"Site", "Gate", "Door"}, hostsetids::kEdit2},
      {{"Site", "Gate", "Yard"}, hostsetids::kEdit2},
  };
  for (const auto& g : guards) {
    SCOPED_TRACE(g.path.back());
    ASSERT_NO_FATAL_FAILURE(Select(g.path));
    EXPECT_EQ(PressForBox(g.button), guarded);
    EXPECT_FALSE(IsEnabled(Part(hostsetids::kCancel1)));
    EXPECT_FALSE(IsEnabled(Part(hostsetids::kCancel2)));
    EXPECT_FALSE(IsEnabled(Part(hostsetids::kHostPort)));
    EXPECT_FALSE(IsEnabled(Part(hostsetids::kChannelName)));
  }
  EXPECT_EQ(Book(), saved);

  // Another recorder is modified as ever.
  ASSERT_NO_FATAL_FAILURE(Select({"Site", "Dock"}));
  ASSERT_NO_FATAL_FAILURE(Modify(hostsetids::kEdit1, hostsetids::kCancel1, hostsetids::kHostPort, "6001"));
  EXPECT_NE(Book().find("<Host Name=\"Dock\" IP=\"10.0.0.2\" Port=\"6001\""), std::string::npos) << Book();

  // Deleting the administered recorder is only asked about.
  ASSERT_NO_FATAL_FAILURE(Select({"Site", "Gate"}));
  const std::string before = Book();
  EXPECT_EQ(PressForBox(hostsetids::kDelete, "Cancel"), English("IDM_TITLE_ALARM") + ": " + English("IDM_M63"));
  EXPECT_EQ(Book(), before);
}

TEST_F(korvex_HostSetAdmin, ARunningTourGuardsEveryRecorderButNotTheChannelsOrTheDelete) {
  if (!rec_.Start("--channels 4 --password 4321:1")) GTEST_SKIP() << "no simulated recorder";
  ASSERT_TRUE(WriteFile(folder_.Path() + "CircleMonitorParam.xml",
                        "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n"
                        "<Param Totaltime=\"30\" staytime=\"60\" num=\"4\">\r\n</Param>\r\n"));
  ASSERT_NO_FATAL_FAILURE(StartKorvex(HostBookXml(
      {{"Gate", "127.0.0.1", rec_.port(), 2, {{"Door", 1, 30, 20}, {"Yard", 1, 30, 80}}},
       {"Dock", "10.0.0.2", 6000, 2, {{"Quay"}, {"Pier"}}}})));
  ASSERT_NO_FATAL_FAILURE(ClickButton(mainids::kCircleMonitorBtn));
  ASSERT_NO_FATAL_FAILURE(EnterTourPasswords(app_.Pid(), 2, "4321"));
  ASSERT_TRUE(WaitUntil(
      [&] { return HintOf(Ctl(mainids::kCircleMonitorBtn)) == English("ID_MAIN_CIRCLEMONITOR_BH1"); }, kWaitMs))
      << "the tour did not start";
  EXPECT_FALSE(rec_.Wait("stream-start ch=1 ", kWaitMs).empty()) << "the tour showed nothing";
  ASSERT_NO_FATAL_FAILURE(OpenEditor());
  const std::string saved = Book();

  // Every recorder, the toured one and the other: the box, the panels stay idle.
  for (const char* host : {"Gate", "Dock"}) {
    SCOPED_TRACE(host);
    ASSERT_NO_FATAL_FAILURE(Select({"Site", host}));
    EXPECT_EQ(PressForBox(hostsetids::kEdit1), English("IDM_TITLE_ERROR") + ": " + English("IDM_M55"));
    EXPECT_FALSE(IsEnabled(Part(hostsetids::kCancel1)));
    EXPECT_FALSE(IsEnabled(Part(hostsetids::kHostPort)));
  }
  EXPECT_EQ(Book(), saved);

  // A channel of the toured recorder is modified as ever.
  ASSERT_NO_FATAL_FAILURE(Select({"Site", "Gate", "Yard"}));
  ASSERT_NO_FATAL_FAILURE(Modify(hostsetids::kEdit2, hostsetids::kCancel2, hostsetids::kChannelName, "Lane"));
  EXPECT_NE(Book().find("<channel Name=\"Lane\""), std::string::npos) << Book();
  EXPECT_EQ(Book().find("<channel Name=\"Yard\""), std::string::npos) << Book();

  // A recorder is deleted as ever: asked, then gone from the file.
  ASSERT_NO_FATAL_FAILURE(Select({"Site", "Dock"}));
  EXPECT_EQ(PressForBox(hostsetids::kDelete), English("IDM_TITLE_ALARM") + ": " + English("IDM_M63"));
  EXPECT_EQ(Book().find("Name=\"Dock\""), std::string::npos) << Book();
  EXPECT_NE(Book().find("Name=\"Gate\""), std::string::npos) << Book();
}

}  // namespace
