// Drives the demo program from this process as a user would and reads back
// what its event handlers made of it.
#include <gtest/gtest.h>

#include "tests/driver/guidriver.h"
#include "tests/ui/demo_ids.h"

#include <commctrl.h>

#include <thread>

using namespace guidriver;

namespace {

class DemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = Process::Start(OwnFolder() + "uidemo.exe", "--at 10,10 --topmost");
    ASSERT_TRUE(app_.Valid());
    WindowQuery q;
    q.title = demo::kTitle;
    q.pid = app_.Pid();
    form_ = WaitForWindow(q, 15000);
    ASSERT_NE(form_, nullptr) << "the demo's window did not appear";
    ASSERT_TRUE(Sync(form_));
  }

  void TearDown() override {
    if (HasFailure()) {
      const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
      SaveScreenshot(OwnFolder() + "ui_failed_" + info->name() + ".bmp");
    }
  }

  HWND Ctl(int id) {
    ChildQuery q;
    q.id = id;
    return FindChild(form_, q);
  }
  std::string Text(int id) { return GetText(Ctl(id)); }
  // The label's text once it reads `expected`, or what it read last.
  std::string WaitText(int id, const std::string& expected, int ms = 3000) {
    std::string last;
    WaitUntil(
        [&] {
          last = Text(id);
          return last == expected;
        },
        ms);
    return last;
  }
  int Ticks() { return std::atoi(Text(demo::kTicksLabel).c_str() + 7); }
  // The modal dialog, opened through its button.
  HWND OpenDialog() {
    ClickAsync(Ctl(demo::kModalBtn));
    WindowQuery q;
    q.title = demo::kModalTitle;
    q.pid = app_.Pid();
    return WaitForWindow(q);
  }

  Process app_;
  HWND form_ = nullptr;
};

TEST_F(DemoTest, ButtonsChecksAndRadiosReachTheirHandlers) {
  HWND click = Ctl(demo::kClickBtn);
  ASSERT_NE(click, nullptr);
  EXPECT_EQ(GetText(click), "Click me");
  EXPECT_EQ(HintOf(click), "Counts the clicks");
  ASSERT_TRUE(Click(click));
  ASSERT_TRUE(Click(click));
  EXPECT_EQ(Text(demo::kClicksLabel), "clicks: 2");

  ASSERT_TRUE(Click(Ctl(demo::kCheck)));
  EXPECT_EQ(Text(demo::kCheckLabel), "check: 1");
  EXPECT_TRUE(IsChecked(Ctl(demo::kCheck)));
  ASSERT_TRUE(Click(Ctl(demo::kCheck)));
  EXPECT_EQ(Text(demo::kCheckLabel), "check: 0");

  // Radio buttons inside a group box: the box hands the notification on.
  ASSERT_TRUE(Click(Ctl(demo::kRadioB)));
  EXPECT_EQ(Text(demo::kRadioLabel), "radio: NTSC");
  ASSERT_TRUE(Click(Ctl(demo::kRadioA)));
  EXPECT_EQ(Text(demo::kRadioLabel), "radio: PAL");
  EXPECT_TRUE(IsChecked(Ctl(demo::kRadioA)));
  EXPECT_FALSE(IsChecked(Ctl(demo::kRadioB)));
}

TEST_F(DemoTest, ChoicesRaiseOnChange) {
  HWND combo = Ctl(demo::kCombo);
  EXPECT_EQ(ComboItems(combo), (std::vector<std::string>{"alpha", "beta", "gamma"}));
  ASSERT_TRUE(SelectCombo(combo, 1));
  EXPECT_EQ(Text(demo::kComboLabel), "combo: beta");
  ASSERT_TRUE(SelectComboText(combo, "gamma"));
  EXPECT_EQ(Text(demo::kComboLabel), "combo: gamma");

  SetTrackBar(Ctl(demo::kTrack), 7);
  EXPECT_EQ(Text(demo::kTrackLabel), "track: 7");
  EXPECT_EQ(SendMessageA(Ctl(demo::kProgress), PBM_GETPOS, 0, 0), 7);

  HWND pages = Ctl(demo::kPages);
  ASSERT_TRUE(SelectTab(pages, 1));
  EXPECT_EQ(WaitText(demo::kPageLabel, "page: 1"), "page: 1");
  HWND inner = Ctl(demo::kSheetButton);
  ASSERT_NE(inner, nullptr);
  EXPECT_TRUE(IsShown(inner));
  ASSERT_TRUE(Click(inner));
  EXPECT_EQ(Text(demo::kPageLabel), "sheet button");
  ASSERT_TRUE(SelectTab(pages, 0));
  EXPECT_EQ(WaitText(demo::kPageLabel, "page: 0"), "page: 0");
  EXPECT_FALSE(IsShown(inner));
}

TEST_F(DemoTest, EditsKeepTheirLimitsAndFilters) {
  HWND edit = Ctl(demo::kEdit);
  TypeText(edit, "hello world");
  EXPECT_EQ(GetText(edit), "hello wo");   // at most 8 characters
  EXPECT_EQ(Text(demo::kEditLabel), "edit: hello wo");
  ASSERT_TRUE(SetText(edit, "abc"));
  EXPECT_EQ(Text(demo::kEditLabel), "edit: abc");

  HWND pwd = Ctl(demo::kPasswordEdit);
  EXPECT_EQ(SendMessageA(pwd, EM_GETPASSWORDCHAR, 0, 0), '*');
  TypeText(pwd, "secret99");
  EXPECT_EQ(SendMessageA(pwd, WM_GETTEXTLENGTH, 0, 0), 6);

  // The key filter drops everything but digits and backspace.
  HWND digits = Ctl(demo::kDigitsEdit);
  TypeText(digits, "a1b2-3");
  EXPECT_EQ(GetText(digits), "123");
  TypeText(digits, "\b");
  EXPECT_EQ(GetText(digits), "12");
}

TEST_F(DemoTest, ListViewRowsReadBackAndSelect) {
  HWND list = Ctl(demo::kList);
  EXPECT_EQ(ListViewColumns(list), (std::vector<std::string>{"Host", "Address", "Channels"}));
  std::vector<std::vector<std::string>> want = {
      {"dvr1", "192.168.1.10", "4"}, {"dvr2", "192.168.1.11", "8"}, {"dvr3", "10.0.0.5", "16"}};
  EXPECT_EQ(ListViewRows(list), want);

  ASSERT_TRUE(SelectListViewRow(list, 1));
  EXPECT_EQ(Text(demo::kListLabel), "row: dvr2");
  EXPECT_EQ(ListViewSelected(list), 1);
  ASSERT_TRUE(DoubleClickListViewRow(list, 2));
  EXPECT_EQ(WaitText(demo::kListLabel, "double: dvr3"), "double: dvr3");
}

TEST_F(DemoTest, TreeItemsReadBackAndSelect) {
  HWND tree = Ctl(demo::kTree);
  std::vector<TreeItem> items = TreeItems(tree);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text, "Hosts");
  ASSERT_EQ(items[0].children.size(), 2u);
  EXPECT_EQ(items[0].children[0].text, "dvr1");
  ASSERT_EQ(items[0].children[0].children.size(), 2u);
  EXPECT_EQ(items[0].children[0].children[1].text, "ch2");
  EXPECT_EQ(items[0].children[1].text, "dvr2");

  ASSERT_TRUE(SelectTreeItem(tree, {"Hosts", "dvr1", "ch2"}));
  EXPECT_EQ(Text(demo::kTreeLabel), "node: ch2@2");
  EXPECT_EQ(SelectedTreeItem(tree), "ch2");
}

TEST_F(DemoTest, ImageButtonsFormAGroupAndReportPressAndRelease) {
  HWND b1 = Ctl(demo::kImageBtn1), b2 = Ctl(demo::kImageBtn2);
  ASSERT_NE(b1, nullptr);
  ASSERT_NE(b2, nullptr);
  MouseDown(b1, 12, 12);
  ASSERT_TRUE(Sync(b1));
  EXPECT_EQ(WaitText(demo::kHoldLabel, "hold: down"), "hold: down");
  MouseUp(b1, 12, 12);
  ASSERT_TRUE(Sync(b1));
  EXPECT_EQ(WaitText(demo::kHoldLabel, "hold: up"), "hold: up");
  EXPECT_EQ(WaitText(demo::kImageLabel, "image: 1 down"), "image: 1 down");

  // Down shows the yellow picture; the other button of the group is up (green).
  EXPECT_TRUE(WaitForClientPixel(b1, 12, 12, Rgb(255, 255, 0)));
  MouseClick(b2, 12, 12);
  ASSERT_TRUE(Sync(b2));
  EXPECT_EQ(WaitText(demo::kImageLabel, "image: 2 down"), "image: 2 down");
  EXPECT_TRUE(WaitForClientPixel(b1, 12, 12, Rgb(0, 128, 0)));
  EXPECT_TRUE(WaitForClientPixel(b2, 12, 12, Rgb(255, 255, 0)));
  // The button takes the shape of its picture: the corners are not its own.
  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(b1, shape), ERROR);
  EXPECT_FALSE(PtInRegion(shape, 0, 0));
  EXPECT_TRUE(PtInRegion(shape, 12, 12));
  DeleteObject(shape);
}

TEST_F(DemoTest, ModalDialogReturnsItsResult) {
  // OK by click.
  HWND dlg = OpenDialog();
  ASSERT_NE(dlg, nullptr);
  EXPECT_FALSE(IsEnabled(form_)) << "the main form stays usable under a modal dialog";
  ChildQuery eq;
  eq.id = demo::kDialogEdit;
  TypeText(FindChild(dlg, eq), "abc");
  ChildQuery okq;
  okq.id = demo::kDialogOk;
  ASSERT_TRUE(Click(FindChild(dlg, okq)));
  EXPECT_EQ(WaitText(demo::kModalLabel, "modal: 1 abc"), "modal: 1 abc");
  EXPECT_TRUE(WaitForWindowGone(dlg));
  EXPECT_TRUE(IsEnabled(form_));

  // Enter in the edit presses the default button.
  dlg = OpenDialog();
  ASSERT_NE(dlg, nullptr);
  HWND edit = FindChild(dlg, eq);
  ASSERT_TRUE(Sync(dlg));
  PostMessageA(edit, WM_KEYDOWN, VK_RETURN, 0x001C0001);
  PostMessageA(edit, WM_KEYUP, VK_RETURN, 0xC01C0001);
  EXPECT_EQ(WaitText(demo::kModalLabel, "modal: 1 "), "modal: 1 ");

  // Closing the window is Cancel.
  dlg = OpenDialog();
  ASSERT_NE(dlg, nullptr);
  PostMessageA(dlg, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitText(demo::kModalLabel, "modal: 2 "), "modal: 2 ");
  EXPECT_TRUE(IsEnabled(form_));
}

// Real keys on the dialog: each opening starts in its first field, so a
// letter typed at once lands there; Enter presses the focused button, or the
// default one from the edit; Escape cancels.
TEST_F(DemoTest, DialogKeysFollowTheFocus) {
  struct Case {
    WORD letter;
    int tabs;
    WORD last;
    const char* result;
  };
  const Case cases[] = {
      {'A', 0, VK_RETURN, "modal: 1 a"},
      {'B', 2, VK_RETURN, "modal: 2 b"},   // Cancel
      {'C', 1, VK_RETURN, "modal: 1 c"},   // OK
      {'D', 0, VK_ESCAPE, "modal: 2 d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    HWND dlg = OpenDialog();
    ASSERT_NE(dlg, nullptr);
    ChildQuery eq;
    eq.id = demo::kDialogEdit;
    HWND edit = FindChild(dlg, eq);
    EXPECT_TRUE(WaitUntil([&] { return FocusOf(dlg) == edit; }, 3000)) << "the focus is not in the edit";
    ASSERT_TRUE(RealKeys(dlg, {c.letter}));
    for (int i = 0; i < c.tabs; ++i) ASSERT_TRUE(RealKeys(dlg, {VK_TAB}));
    ASSERT_TRUE(RealKeys(dlg, {c.last}));
    EXPECT_EQ(WaitText(demo::kModalLabel, c.result), c.result);
    ASSERT_TRUE(WaitForWindowGone(dlg));
  }
}

TEST_F(DemoTest, MessageBoxTakesItsTextsFromTheTextSource) {
  ClickAsync(Ctl(demo::kBoxBtn));
  MessageBoxInfo box;
  ASSERT_TRUE(WaitForMessageBox(app_.Pid(), box));
  EXPECT_EQ(box.title, demo::kBoxTitle);
  EXPECT_EQ(BoxIcon(box.hwnd), "question");
  EXPECT_EQ(box.text, demo::kBoxText);
  ASSERT_EQ(box.buttons.size(), 2u);
  ASSERT_TRUE(PressMessageBoxButton(box, "No"));
  EXPECT_EQ(WaitText(demo::kBoxLabel, "box: 7"), "box: 7");   // IDNO
}

// Each kind of box says what it is twice, by its title and by its icon.
TEST_F(DemoTest, EachKindOfBoxHasItsOwnTitleAndIcon) {
  for (const demo::BoxKindCase& k : demo::kBoxKinds) {
    SCOPED_TRACE(k.titleId);
    ClickAsync(Ctl(demo::kBoxBtn));
    MessageBoxInfo box;
    ASSERT_TRUE(WaitForMessageBox(app_.Pid(), box));
    EXPECT_EQ(box.title, k.title);
    EXPECT_EQ(BoxIcon(box.hwnd), k.icon);
    EXPECT_EQ(box.text, demo::kBoxText);
    ASSERT_TRUE(PressMessageBoxButton(box, "No"));
    ASSERT_TRUE(WaitForWindowGone(box.hwnd));
  }
}

TEST_F(DemoTest, TimerFiresAtItsIntervalAndNeverWithZero) {
  HWND interval = Ctl(demo::kIntervalCombo);
  auto noTicks = [&] { return Text(demo::kTicksLabel) == "ticks: 0"; };
  ASSERT_TRUE(SelectCombo(interval, 0));   // 0 ms
  EXPECT_TRUE(HoldsFor(600, noTicks)) << Text(demo::kTicksLabel);

  // Ticks come (the bound is for a hang only), never more often than every
  // 50 ms: the span taken here holds every tick, and a busy machine only
  // makes it longer and the ticks fewer. The pace itself is the timer's,
  // measured against the system's own timer in TimerTest.
  const DWORD start = GetTickCount();
  ASSERT_TRUE(SelectCombo(interval, 1));   // 50 ms
  EXPECT_TRUE(WaitUntil([&] { return Ticks() >= 20; }, 30000)) << Ticks();
  int ticks = Ticks();
  DWORD elapsed = GetTickCount() - start;
  EXPECT_LE(ticks, static_cast<int>(elapsed / 50) + 2) << "after " << elapsed << " ms";

  // The timer goes on inside a message box's own loop.
  ClickAsync(Ctl(demo::kBoxBtn));
  MessageBoxInfo box;
  ASSERT_TRUE(WaitForMessageBox(app_.Pid(), box));
  int before = Ticks();
  EXPECT_TRUE(WaitUntil([&] { return Ticks() > before + 2; }, 5000)) << "from " << before << " to " << Ticks();
  ASSERT_TRUE(PressMessageBoxButton(box, "Yes"));
  EXPECT_EQ(WaitText(demo::kBoxLabel, "box: 6"), "box: 6");   // IDYES

  ASSERT_TRUE(SelectCombo(interval, 0));
  ASSERT_TRUE(Sync(form_));
  EXPECT_TRUE(HoldsFor(200, noTicks)) << Text(demo::kTicksLabel);
}

TEST_F(DemoTest, PopupMenuItemRunsAndPanelRepaints) {
  HWND panel = Ctl(demo::kPanel);
  RECT client{};
  ASSERT_TRUE(GetClientRect(panel, &client));
  ASSERT_TRUE(WaitForClientPixel(panel, client.right / 2, client.bottom / 2, Rgb(255, 0, 0)));
  Image before = CaptureClient(panel);
  ASSERT_FALSE(before.Empty());

  auto open = [&] { MouseClick(panel, 20, 20, true); };
  auto labelIs = [&](const char* text) { return [this, text] { return Text(demo::kMenuLabel) == text; }; };
  EXPECT_TRUE(ChooseFromPopupMenu(app_.Pid(), open, 1, labelIs("menu: Green")));   // "Green"
  EXPECT_EQ(Text(demo::kMenuLabel), "menu: Green");
  EXPECT_TRUE(WaitForClientPixel(panel, before.width / 2, before.height / 2, Rgb(0, 255, 0)));

  // Past the separator.
  EXPECT_TRUE(ChooseFromPopupMenu(app_.Pid(), open, 2, labelIs("menu: Blue")));   // "Blue"
  EXPECT_EQ(Text(demo::kMenuLabel), "menu: Blue");

  // The whole screen, with the demo in it; saved for the record.
  RECT r = ScreenRect(panel);
  Image screen;
  EXPECT_TRUE(WaitUntil(
      [&] {
        screen = CaptureScreen();
        return !screen.Empty() && screen.At((r.left + r.right) / 2, (r.top + r.bottom) / 2) == Rgb(0, 0, 255);
      },
      2000));
  EXPECT_TRUE(screen.SaveBmp(OwnFolder() + "ui_demo_screen.bmp"));

  // With nothing of its own to wait for, the call still returns only once
  // the menu ended and its choice ran: the menu runs it on the character its
  // Return key makes, which comes behind what was posted meanwhile, and it
  // answers questions until then.
  EXPECT_TRUE(ChooseFromPopupMenu(app_.Pid(), open, 0, [] { return true; }));   // "Red"
  EXPECT_FALSE(QueryUiState(form_).menuOpen);
  EXPECT_EQ(Text(demo::kMenuLabel), "menu: Red");
}

// Another hand closes the first menu as soon as it shows, before the keys
// reach it or between them: the menu is opened again and the choice made,
// though the call has nothing of its own to wait for.
TEST_F(DemoTest, AMenuThatEndsBeforeItsKeysIsOpenedAgain) {
  HWND panel = Ctl(demo::kPanel);
  auto open = [&] { MouseClick(panel, 20, 20, true); };
  std::thread closer([&] {
    if (HWND menu = WaitForPopupMenu(app_.Pid())) ClosePopupMenu(menu);
  });
  const bool chosen = ChooseFromPopupMenu(app_.Pid(), open, 1, [] { return true; }, true);
  closer.join();
  EXPECT_TRUE(chosen);
  EXPECT_EQ(Text(demo::kMenuLabel), "menu: Green");
  EXPECT_FALSE(QueryUiState(form_).menuOpen);
}

TEST_F(DemoTest, MainMenuItemRuns) {
  ASSERT_TRUE(Click(Ctl(demo::kClickBtn)));
  EXPECT_EQ(Text(demo::kClicksLabel), "clicks: 1");
  HWND menu = OpenMainMenu(form_, 'f');
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(ChoosePopupMenuItem(menu, 0));   // File / Reset
  EXPECT_EQ(WaitText(demo::kClicksLabel, "clicks: 0"), "clicks: 0");
  // File / Exit closes the main form, which ends the program.
  menu = OpenMainMenu(form_, 'f');
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(ChoosePopupMenuItem(menu, 1));
  EXPECT_TRUE(app_.WaitExit(10000));
}

// The layer tells the driver what runs: the menu bar's loop, a modal form's
// loop (and which form), a message box's loop.
TEST_F(DemoTest, TheProgramTellsWhichLoopRuns) {
  UiState idle = QueryUiState(form_);
  ASSERT_TRUE(idle.answers);
  EXPECT_FALSE(idle.menuOpen);
  EXPECT_FALSE(idle.modal);
  EXPECT_FALSE(idle.messageBox);
  EXPECT_EQ(idle.modalForm, nullptr);
  EXPECT_EQ(UiFormOf(app_.Pid()), form_);
  EXPECT_TRUE(WaitForPostedTaken(form_));

  HWND menu = OpenMainMenu(form_, 'f');
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(WaitForMenuOpen(form_));
  ASSERT_TRUE(ChoosePopupMenuItem(menu, 0));   // File / Reset ends the loop
  EXPECT_TRUE(WaitForMenuClosed(form_));

  HWND dlg = OpenDialog();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(WaitForModal(form_), dlg);
  EXPECT_TRUE(QueryUiState(dlg).modal) << "every form of the program answers";
  PostMessageA(dlg, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitText(demo::kModalLabel, "modal: 2 "), "modal: 2 ");
  EXPECT_TRUE(WaitUntil([&] { return !QueryUiState(form_).modal; }, 5000));
  EXPECT_EQ(QueryUiState(form_).modalForm, nullptr);

  ClickAsync(Ctl(demo::kBoxBtn));
  MessageBoxInfo box;
  ASSERT_TRUE(WaitForMessageBox(app_.Pid(), box));
  EXPECT_TRUE(WaitUntil([&] { return QueryUiState(form_).messageBox; }, 5000));
  ASSERT_TRUE(PressMessageBoxButton(box, "No"));
  EXPECT_EQ(WaitText(demo::kBoxLabel, "box: 7"), "box: 7");
  EXPECT_FALSE(QueryUiState(form_).messageBox);
}

TEST_F(DemoTest, ClosingTheMainFormEndsTheProgram) {
  PostMessageA(form_, WM_CLOSE, 0, 0);
  DWORD code = 99;
  ASSERT_TRUE(app_.WaitExit(10000, &code));
  EXPECT_EQ(code, 0u);
}

}  // namespace
