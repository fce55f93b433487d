// Drives the grid demo from another process: the header and rows as built,
// the in-place editor only where the program allows it, the mask written
// back into the editor with the caret at the end, and the selection painted.
#include <gtest/gtest.h>

#include <string>

#include "tests/driver/guidriver.h"
#include "tests/support/wait.h"

using namespace guidriver;

namespace {

class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = Process::Start(OwnFolder() + "uigriddemo.exe");
    ASSERT_TRUE(app_.Valid());
    WindowQuery q;
    q.title = "Grid demo";
    q.pid = app_.Pid();
    form_ = WaitForWindow(q, 15000);
    ASSERT_NE(form_, nullptr) << "the grid demo's window did not appear";
    ASSERT_TRUE(Sync(form_));
    ChildQuery g;
    g.id = 101;
    grid_ = FindChild(form_, g);
    ASSERT_NE(grid_, nullptr);
    ChildQuery l;
    l.id = 102;
    stored_ = FindChild(form_, l);
  }

  void TearDown() override {
    if (HasFailure()) {
      const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
      SaveScreenshot(OwnFolder() + "grid_failed_" + info->name() + ".bmp");
    }
    app_.Kill();
  }

  // The caret (an empty selection) at this character position.
  bool CaretAt(HWND edit, int pos) {
    return testsupport::WaitUntil(
        [&] {
          DWORD start = 0, end = 0;
          SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
          return static_cast<int>(start) == pos && static_cast<int>(end) == pos;
        },
        3000);
  }

  Process app_;
  HWND form_ = nullptr;
  HWND grid_ = nullptr;
  HWND stored_ = nullptr;
};

TEST_F(GridTest, CellsAsBuiltAndEditingOnlyWhereAllowed) {
  EXPECT_EQ(GridRowCount(grid_), 5);
  EXPECT_EQ(GridCell(grid_, 0, 0), "Name");
  EXPECT_EQ(GridCell(grid_, 1, 0), "Password");
  EXPECT_EQ(GridCell(grid_, 0, 4), "Host 4");
  EXPECT_EQ(GridCell(grid_, 1, 4), "");
  EXPECT_EQ(GridCell(grid_, 5, 9), "");

  // Column 0 is selected but not edited; the header row is not selected at all.
  ASSERT_TRUE(ClickGridCell(grid_, 0, 2));
  ASSERT_TRUE(Sync(form_));
  EXPECT_EQ(GridEditedCell(grid_), std::make_pair(-1, -1));
  // The selected cell is painted in the selection colour, the others in the window colour.
  const COLORREF hl = GetSysColor(COLOR_HIGHLIGHT), win = GetSysColor(COLOR_WINDOW);
  const auto rgb = [](COLORREF c) { return (uint32_t(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c); };
  EXPECT_TRUE(WaitForClientPixel(grid_, 140, 2 * 19 + 16, rgb(hl), 3000));
  EXPECT_TRUE(WaitForClientPixel(grid_, 140, 3 * 19 + 16, rgb(win), 3000));
  ASSERT_TRUE(ClickGridCell(grid_, 1, 0));
  ASSERT_TRUE(Sync(form_));
  EXPECT_EQ(GridEditedCell(grid_), std::make_pair(-1, -1));

  ASSERT_TRUE(ClickGridCell(grid_, 1, 3));
  ASSERT_TRUE(Sync(form_));
  EXPECT_EQ(GridEditedCell(grid_), std::make_pair(1, 3));
  HWND edit = GridEditor(grid_);
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(IsShown(edit));
  EXPECT_TRUE(WaitForFocus(edit, 3000));
  // Down in the editor moves the editor a row down.
  PressKey(edit, VK_DOWN);
  ASSERT_TRUE(Sync(form_));
  EXPECT_EQ(GridEditedCell(grid_), std::make_pair(1, 4));
  // Back to column 0: the editor goes.
  ASSERT_TRUE(ClickGridCell(grid_, 0, 1));
  ASSERT_TRUE(Sync(form_));
  EXPECT_EQ(GridEditedCell(grid_), std::make_pair(-1, -1));
  EXPECT_FALSE(IsShown(edit));
}

TEST_F(GridTest, TypedCharactersAreMaskedAndTheCaretStaysAtTheEnd) {
  ASSERT_TRUE(ClickGridCell(grid_, 1, 1));
  ASSERT_TRUE(Sync(form_));
  HWND edit = GridEditor(grid_);
  ASSERT_NE(edit, nullptr);
  const struct {
    const char* keys;  // characters typed; '\b' a Backspace
    const char* shown;
    const char* stored;
  } steps[] = {
      {"a", "*", "1:a"}, {"b", "**", "1:ab"}, {"c", "***", "1:abc"}, {"\b", "**", "1:ab"}, {"Z", "***", "1:abZ"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.shown);
    TypeText(edit, s.keys);
    ASSERT_TRUE(Sync(form_));
    EXPECT_EQ(GetText(edit), s.shown);
    EXPECT_EQ(GridCell(grid_, 1, 1), s.shown);
    EXPECT_EQ(GetText(stored_), s.stored);
    EXPECT_TRUE(CaretAt(edit, static_cast<int>(std::string(s.shown).size())));
  }
  // Another row keeps its own characters; the first row's cell keeps its mask.
  ASSERT_TRUE(ClickGridCell(grid_, 1, 2));
  ASSERT_TRUE(Sync(form_));
  TypeText(edit, "xy");
  ASSERT_TRUE(Sync(form_));
  EXPECT_EQ(GetText(stored_), "2:xy");
  EXPECT_EQ(GridCell(grid_, 1, 1), "***");
  EXPECT_EQ(GridCell(grid_, 1, 2), "**");
}

}  // namespace
