// The tray icon, its image list and radio menu items, in this process: the
// icon's picture is read from the platform's tray window on the screen and
// clicked with the real mouse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/ui.h"
#include "tests/support/capture.h"
#include "tests/support/wait.h"

namespace {

using testsupport::Rgb;

// Written as 0xRRGGBB to match what Rgb returns. A COLORREF keeps red in its low byte, so these
// must not be passed to GDI as they are.
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;

// A strip of 16x16 squares of the given colours, side by side.
HBITMAP Strip(const std::vector<COLORREF>& colours) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made compatible with the screen and not with the memory DC, which starts out holding a
  // monochrome bitmap and would yield a monochrome strip.
  HBITMAP bmp = CreateCompatibleBitmap(screen, 16 * static_cast<int>(colours.size()), 16);
  HGDIOBJ old = SelectObject(dc, bmp);
  for (size_t i = 0; i < colours.size(); ++i) {
    HBRUSH b = CreateSolidBrush(colours[i]);
    RECT r{static_cast<LONG>(16 * i), 0, static_cast<LONG>(16 * i + 16), 16};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  // A bitmap cannot be selected into two DCs at once, so it is taken out here before the caller
  // gets it. The caller owns the result and must delete it.
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return bmp;
}

// The centre pixel of an icon drawn on white.
uint32_t IconCentre(HICON icon) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 16, 16);
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT r{0, 0, 16, 16};
  // Painted white first, so a transparent icon reads as 0xFFFFFF and not as whatever the new
  // bitmap held.
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawIconEx(dc, 0, 0, icon, 16, 16, 0, nullptr, DI_NORMAL);
  COLORREF c = GetPixel(dc, 8, 8);
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return Rgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

class TrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application->Initialize();
    HBITMAP strip = Strip({RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 255, 0)});
    Icons = new TImageList(nullptr);
    // AddMasked returns the index of the first picture it added, which is 0 in an empty list. The
    // second argument is the colour to be treated as transparent.
    ASSERT_EQ(Icons->AddMasked(strip, RGB(0, 255, 0)), 0);   // the green one is all transparent
    DeleteObject(strip);
  }
  void TearDown() override { delete Icons; }
  // The test thread has no running message loop, so waiting messages are handled here before the
  // tray is searched. Used as a WaitUntil condition, this keeps the icon and its animation alive
  // between looks.
  static bool Shows(uint32_t colour) {
    Application->ProcessMessages();
    return testsupport::FindInTray(colour);
  }
  TImageList* Icons = nullptr;
};

TEST_F(TrayTest, ImageListCutsAStripIntoPictures) {
  EXPECT_EQ(Icons->Count(), 3);
  EXPECT_EQ(IconCentre(Icons->GetIcon(0).get()), kRed);
  EXPECT_EQ(IconCentre(Icons->GetIcon(1).get()), kBlue);
  EXPECT_EQ(IconCentre(Icons->GetIcon(2).get()), 0xFFFFFFu);   // transparent: the white below
  // An index just past the end or below zero gives an empty result, which converts to false.
  EXPECT_FALSE(Icons->GetIcon(3));
  EXPECT_FALSE(Icons->GetIcon(-1));
  TImageList copy(nullptr);
  // The new list numbers its own pictures, so picture 1 of the first list becomes picture 0 here.
  EXPECT_EQ(copy.AddIcon(Icons->GetIcon(1).get()), 0);
  EXPECT_EQ(IconCentre(copy.GetIcon(0).get()), kBlue);
  EXPECT_EQ(copy.AddIconFile("Z:\\no\\such\\file.ico"), -1);
  copy.Clear();
  EXPECT_EQ(copy.Count(), 0);
}

TEST_F(TrayTest, IconShowsItsPictureAndAnimatesThroughTheList) {
  TTrayIcon tray(nullptr);
  // A list of red and blue alone, because the fixture's third picture is fully transparent and
  // would leave no colour to find in the tray.
  TImageList two(nullptr);
  two.AddIcon(Icons->GetIcon(0).get());
  two.AddIcon(Icons->GetIcon(1).get());
  tray.SetIcons(&two);
  tray.SetHint("Sentova test");
  tray.SetIconIndex(1);
  tray.SetVisible(true);
  ASSERT_TRUE(testsupport::WaitUntil([] { return Shows(kBlue); }, 5000)) << "no blue icon in the tray";
  // Blue is picture 1; finding red as well would mean the index was ignored.
  EXPECT_FALSE(testsupport::FindInTray(kRed));

  tray.SetAnimateInterval(100);
  tray.SetAnimate(true);
  // The animation starts at index 1, so reaching red means going past the last picture and back to
  // the first. The blue and red that follow show that it goes on.
  ASSERT_TRUE(testsupport::WaitUntil([] { return Shows(kRed); }, 5000));
  ASSERT_TRUE(testsupport::WaitUntil([] { return Shows(kBlue); }, 5000));
  ASSERT_TRUE(testsupport::WaitUntil([] { return Shows(kRed); }, 5000));

  tray.SetAnimate(false);
  tray.SetIconIndex(0);
  ASSERT_TRUE(testsupport::WaitUntil([] { return Shows(kRed) && !testsupport::FindInTray(kBlue); }, 5000));
  // 600 ms is six steps of the 100 ms animation, so one that was still running would bring blue
  // back within this time.
  EXPECT_TRUE(testsupport::HoldsFor(600, [] { return Shows(kRed) && !testsupport::FindInTray(kBlue); }));

  tray.SetVisible(false);
  EXPECT_TRUE(testsupport::WaitUntil([] { return !Shows(kRed); }, 5000));
}

TEST_F(TrayTest, ClicksOnTheIconReachItsEvents) {
  TTrayIcon tray(nullptr);
  tray.SetIcons(Icons);
  tray.SetIconIndex(0);
  tray.SetVisible(true);
  int clicks = 0, rights = 0;
  tray.OnClick = [&](TObject* s) {
    EXPECT_EQ(s, &tray);
    ++clicks;
  };
  tray.OnRightClick = [&](TObject*) { ++rights; };
  POINT at{};
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        Application->ProcessMessages();
        return testsupport::FindInTray(kRed, &at);
      },
      5000));
  // Press and release go in a single SendInput call, so no other input can fall between them. The
  // place comes from the earlier search, so the icon must be found before this is called.
  auto press = [&](DWORD down, DWORD up) {
    SetCursorPos(at.x + 2, at.y + 2);
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = down;
    in[1].mi.dwFlags = up;
    SendInput(2, in, sizeof(INPUT));
  };
  press(MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
  // SendInput only queues the events; the handler runs once the messages are processed, so the
  // count has to be waited for.
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        Application->ProcessMessages();
        return clicks == 1;
      },
      5000));
  EXPECT_EQ(rights, 0);
  press(MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        Application->ProcessMessages();
        return rights == 1;
      },
      5000));
  // Checked again after the right click, which must not count as a left one too.
  EXPECT_EQ(clicks, 1);
}

// Reads the flags from the system's menu, not from the TMenuItem objects. The TRUE argument makes
// index a position and not a command id. The type goes out through the pointer, which must not be
// null.
UINT StateOf(HMENU m, int index, UINT* type) {
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE | MIIM_STATE;
  GetMenuItemInfoA(m, static_cast<UINT>(index), TRUE, &info);
  *type = info.fType;
  return info.fState;
}

TEST(RadioMenuItems, CheckingOneUnchecksItsGroupOnly) {
  TPopupMenu menu(nullptr);
  TMenuItem* a = menu.Items->AddItem("English");
  TMenuItem* b = menu.Items->AddItem("Chinese");
  TMenuItem* other = menu.Items->AddItem("Sound");
  TMenuItem* plain = menu.Items->AddItem("Plain");
  a->RadioItem = b->RadioItem = other->RadioItem = true;
  other->GroupIndex = 1;
  // The item of the other group and the plain one are checked first, so if checking a or b cleared
  // too much, their marks would be lost and the test would see it.
  other->SetChecked(true);
  plain->SetChecked(true);
  a->SetChecked(true);
  b->SetChecked(true);
  EXPECT_FALSE(a->Checked());
  EXPECT_TRUE(b->Checked());
  EXPECT_TRUE(other->Checked());
  EXPECT_TRUE(plain->Checked());

  // The same states must show in the built menu, where the round mark is a type flag and the check
  // a state flag. Item 0 is thus radio but unchecked, and item 3 checked but not radio.
  HMENU m = menu.Items->BuildPopup();
  const struct {
    int index;
    bool radio, checked;
  } want[] = {{0, true, false}, {1, true, true}, {2, true, true}, {3, false, true}};
  for (const auto& w : want) {
    UINT type = 0;
    UINT state = StateOf(m, w.index, &type);
    EXPECT_EQ((type & MFT_RADIOCHECK) != 0, w.radio) << w.index;
    EXPECT_EQ((state & MFS_CHECKED) != 0, w.checked) << w.index;
  }
  DestroyMenu(m);
  // Unchecking the checked item leaves its group with none checked; the mark does not pass back to
  // a.
  b->SetChecked(false);
  EXPECT_FALSE(a->Checked());
  EXPECT_FALSE(b->Checked());
}

}  // namespace
