// Drives the frame demo from another process: tool bar buttons and menu items
// with the same command run the same handler, a disabled button runs nothing,
// and the splitter's drag moves the boundary between tree and list.
#include <gtest/gtest.h>

#include <string>

#include "tests/driver/guidriver.h"
#include "tests/support/wait.h"
#include "tests/ui/frame_ids.h"

using namespace guidriver;

namespace {

// Every test starts its own demo process, so the run number in the status bar begins at 1 and the
// tree at its built width in each of them.
class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = Process::Start(OwnFolder() + "uiframedemo.exe");
    ASSERT_TRUE(app_.Valid());
    WindowQuery q;
    q.title = framedemo::kTitle;
    // The process id narrows the search to the copy this test started, should another window carry
    // the same title.
    q.pid = app_.Pid();
    form_ = WaitForWindow(q, 15000);
    ASSERT_NE(form_, nullptr) << "the frame demo's window did not appear";
    ASSERT_TRUE(Sync(form_));
  }

  void TearDown() override {
    if (HasFailure()) {
      const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
      SaveScreenshot(OwnFolder() + "frame_failed_" + info->name() + ".bmp");
    }
  }

  HWND Ctl(int id) {
    ChildQuery q;
    q.id = id;
    return FindChild(form_, q);
  }
  std::string Status() { return GetText(Ctl(framedemo::kStatus)); }
  // The command runs in another process, so the text is polled. The last text read is returned
  // rather than a yes or no, which lets the caller's ASSERT_EQ show what stood there when time ran
  // out.
  std::string WaitStatus(const std::string& expected) {
    std::string last;
    testsupport::WaitUntil(
        [&] {
          last = Status();
          return last == expected;
        },
        3000);
    return last;
  }
  // A child's bounds in the form's client coordinates.
  RECT InClient(int id) {
    RECT r = ScreenRect(Ctl(id));
    // A null source window means screen coordinates; the RECT passes as two points, its left-top
    // and right-bottom corners.
    MapWindowPoints(nullptr, form_, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }

  Process app_;
  HWND form_ = nullptr;
};

TEST_F(FrameTest, ButtonsAndMenuItemsOfOneCommandRunItsHandler) {
  HWND bar = Ctl(framedemo::kToolBar);
  ASSERT_NE(bar, nullptr);
  struct Step {
    char menu;        // 0: the tool bar button
    int item;         // the item's place in that menu
    int command;
    bool openAfter;   // what the frame offers afterwards
  };
  // The order matters: Open needs the closed state and Close or Clear the open one, or the step
  // would meet a disabled button or item. Clear is item 2 of the File menu, after Open at 0 and
  // Close at 1.
  const Step steps[] = {
      {0, 0, framedemo::kOpen, true},    {0, 0, framedemo::kClose, false}, {'F', 0, framedemo::kOpen, true},
      {'F', 2, framedemo::kClear, false}, {0, 0, framedemo::kAbout, false}, {'H', 0, framedemo::kAbout, false},
  };
  int run = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.menu ? "menu " : "button ") + std::to_string(s.command));
    if (s.menu) {
      HWND popup = OpenMainMenu(form_, s.menu);
      ASSERT_NE(popup, nullptr);
      ASSERT_TRUE(ChoosePopupMenuItem(popup, s.item));
      ASSERT_TRUE(WaitForMenuClosed(form_));
    } else {
      ASSERT_TRUE(ClickToolBarButton(bar, s.command));
    }
    // This count is kept apart from the demo's own, so a command that ran twice or not at all
    // breaks the match. The third step, for example, waits for "32771 #3".
    std::string expected = std::to_string(s.command) + " #" + std::to_string(++run);
    ASSERT_EQ(WaitStatus(expected), expected);
    EXPECT_EQ(ToolBarButtonEnabled(bar, framedemo::kOpen), !s.openAfter);
    EXPECT_EQ(ToolBarButtonEnabled(bar, framedemo::kClose), s.openAfter);
    EXPECT_EQ(ToolBarButtonEnabled(bar, framedemo::kClear), s.openAfter);
    EXPECT_TRUE(ToolBarButtonEnabled(bar, framedemo::kAbout));
  }
}

TEST_F(FrameTest, DisabledButtonsRunNothing) {
  HWND bar = Ctl(framedemo::kToolBar);
  ASSERT_FALSE(ToolBarButtonEnabled(bar, framedemo::kClose));
  ASSERT_TRUE(ClickToolBarButton(bar, framedemo::kClose));
  ASSERT_TRUE(ClickToolBarButton(bar, framedemo::kClear));
  ASSERT_TRUE(WaitForPostedTaken(form_));
  EXPECT_TRUE(testsupport::HoldsFor(300, [&] { return Status().empty(); }));
  // The next enabled press is the first command that ran.
  ASSERT_TRUE(ClickToolBarButton(bar, framedemo::kOpen));
  // Had either disabled press run its handler, the number would be higher than 1.
  EXPECT_EQ(WaitStatus("32771 #1"), "32771 #1");
}

TEST_F(FrameTest, PanesFillTheFrameAndTheSplitterMovesTheirBoundary) {
  RECT client;
  ASSERT_TRUE(GetClientRect(form_, &client));
  RECT bar = InClient(framedemo::kToolBar), status = InClient(framedemo::kStatus);
  EXPECT_EQ(bar.top, 0);
  EXPECT_EQ(bar.left, 0);
  EXPECT_EQ(bar.right, client.right);
  EXPECT_EQ(status.bottom, client.bottom);
  EXPECT_EQ(status.right, client.right);

  // Where the tree ends, the splitter and then the list begin; all three
  // span the height between tool bar and status bar.
  auto expectBoundary = [&](int treeWidth) {
    RECT tree = InClient(framedemo::kTree), split = InClient(framedemo::kSplitter),
         list = InClient(framedemo::kList);
    RECT c;
    GetClientRect(form_, &c);
    EXPECT_EQ(tree.left, 0);
    EXPECT_EQ(tree.right, treeWidth);
    EXPECT_EQ(split.left, treeWidth);
    EXPECT_EQ(list.left, split.right);
    EXPECT_EQ(list.right, c.right);
    for (const RECT& r : {tree, split, list}) {
      EXPECT_EQ(r.top, bar.bottom);
      EXPECT_EQ(r.bottom, InClient(framedemo::kStatus).top);
    }
  };
  expectBoundary(framedemo::kTreeWidth);

  HWND splitter = Ctl(framedemo::kSplitter);
  const int splitWidth = InClient(framedemo::kSplitter).right - InClient(framedemo::kSplitter).left;
  // The list must keep kMinSize as well, which caps the tree. With a client width of 620 and a
  // splitter of 4 the cap would be 620 - 4 - 40 = 576.
  const int widest = client.right - splitWidth - framedemo::kMinSize;
  struct Drag {
    int dx;
    int treeAfter;
  };
  // Each drag starts where the last one ended: 200 + 60 = 260, then 260 - 35 = 225. From there
  // -1000 stops at the lower limit of 40, and 5000 stops at widest.
  const Drag drags[] = {{60, framedemo::kTreeWidth + 60},
                        {-35, framedemo::kTreeWidth + 25},
                        {-1000, framedemo::kMinSize},
                        {5000, widest}};
  for (const Drag& d : drags) {
    SCOPED_TRACE("drag by " + std::to_string(d.dx));
    MouseDown(splitter, 1, 40);
    PostMessageA(splitter, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(1 + d.dx, 40));
    MouseUp(splitter, 1 + d.dx, 40);
    std::string expected = "tree " + std::to_string(d.treeAfter);
    ASSERT_EQ(WaitStatus(expected), expected);
    expectBoundary(d.treeAfter);
  }

  // A wider frame: the tree keeps its width, the list takes the rest.
  MouseDown(splitter, 1, 40);
  // The last drag left the tree at widest, so a move by 200 - widest brings it back to 200.
  PostMessageA(splitter, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(1 + framedemo::kTreeWidth - widest, 40));
  MouseUp(splitter, 1, 40);
  ASSERT_EQ(WaitStatus("tree 200"), "tree 200");
  RECT w = ScreenRect(form_);
  // SWP_NOMOVE makes the two zeros count for nothing. The borders keep their size, so the client
  // area grows by the same 120 and 40.
  ASSERT_TRUE(SetWindowPos(form_, nullptr, 0, 0, w.right - w.left + 120, w.bottom - w.top + 40,
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
  ASSERT_TRUE(Sync(form_));
  expectBoundary(framedemo::kTreeWidth);
  // client still holds the size from before the resize.
  EXPECT_EQ(InClient(framedemo::kToolBar).right, client.right + 120);
}

}  // namespace
