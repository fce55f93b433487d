/*
 * Checks the drawing, bitmap, region, text lookup and number helpers by calling them directly in
 * the test's own process. The drawing tests paint small bitmaps and read single pixels back, so
 * each expected colour follows from the calls above it. Regions come back as plain GDI handles,
 * which the tests delete themselves. The text source is set through free functions and outlives a
 * single call, so the test that installs one takes it out again.
 */
#include <gtest/gtest.h>

#include "ui/canvas.h"
#include "ui/region.h"
#include "ui/strconv.h"
#include "ui/textsource.h"

namespace {

TEST(GraphicsTest, CanvasDrawsIntoTheBitmap) {
  TBitmap bmp(20, 10);
  TCanvas* c = bmp.Canvas();
  c->Brush()->SetColor(clRed);
  c->FillRect(Rect(0, 0, 10, 10));
  c->Brush()->SetColor(clBlue);
  c->FillRect(Rect(10, 0, 20, 10));
  c->Pen()->SetColor(clLime);
  c->MoveTo(0, 9);
  // LineTo leaves out its end point, so x = 20 is needed to paint pixels 0 to 19, the whole bottom
  // row.
  c->LineTo(20, 9);
  EXPECT_EQ(bmp.Pixel(2, 2), clRed);
  EXPECT_EQ(bmp.Pixel(15, 2), clBlue);
  EXPECT_EQ(bmp.Pixel(5, 9), clLime);
  // A COLORREF keeps red in the low byte, so clBlue is 0xFF0000 there but 0x0000FF in the bitmap's
  // words; pixels copied over unconverted would fail here.
  EXPECT_EQ(bmp.ScanLine(0)[15], 0x0000FFu) << "pixels are 0x00RRGGBB words";
  EXPECT_EQ(bmp.EffectiveTransparentColor(), clLime) << "the bottom-left pixel";
  EXPECT_EQ(bmp.Pixel(20, 0), clNone);
}

TEST(GraphicsTest, BitmapFileRoundTrip) {
  std::string path = ui::ProgramFolder() + "graphics_test.bmp";
  TBitmap a(7, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) a.SetPixel(x, y, RGBColor(x * 30, y * 50, 200));
  ASSERT_TRUE(a.SaveToFile(path));
  TBitmap b;
  ASSERT_TRUE(b.LoadFromFile(path));
  ASSERT_EQ(b.Width(), 7);
  ASSERT_EQ(b.Height(), 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(b.Pixel(x, y), a.Pixel(x, y)) << x << "," << y;
  DeleteFileA(path.c_str());
  EXPECT_FALSE(b.LoadFromFile(path));
}

TEST(GraphicsTest, RegionFromBitmapLeavesOutTheKeyColour) {
  // .X.
  // XXX
  // .X.
  TBitmap bmp(3, 3);
  TCanvas* c = bmp.Canvas();
  c->Brush()->SetColor(clFuchsia);
  c->FillRect(Rect(0, 0, 3, 3));
  for (auto p : {std::make_pair(1, 0), std::make_pair(0, 1), std::make_pair(1, 1), std::make_pair(2, 1),
                 std::make_pair(1, 2)})
    bmp.SetPixel(p.first, p.second, clBlack);
  HRGN r = ui::RegionFromBitmap(&bmp, clFuchsia, 10, 20);
  ASSERT_NE(r, nullptr);
  struct Case {
    int x, y;
    bool in;
  } cases[] = {{11, 20, true}, {10, 20, false}, {12, 20, false}, {10, 21, true}, {12, 21, true},
               {11, 22, true}, {10, 22, false}, {13, 21, false}, {1, 1, false}};
  // The offset (10, 20) moves pixel (1, 0) to (11, 20). The last case asks for the place before
  // the shift, which must be outside.
  for (const Case& k : cases) EXPECT_EQ(PtInRegion(r, k.x, k.y) != 0, k.in) << k.x << "," << k.y;
  DeleteObject(r);
  EXPECT_EQ(ui::RegionFromBitmap(nullptr, clNone), nullptr);
  HRGN rects = ui::RegionFromRects({Rect(0, 0, 2, 2), Rect(5, 5, 6, 6)});
  EXPECT_TRUE(PtInRegion(rects, 1, 1));
  EXPECT_TRUE(PtInRegion(rects, 5, 5));
  // (3, 3) lies within the box around both rectangles but in neither of them, so the region must
  // not be that box.
  EXPECT_FALSE(PtInRegion(rects, 3, 3));
  DeleteObject(rects);
}

TEST(GraphicsTest, TextSourceFallsBackToTheDesignText) {
  ui::SetTextSection("Korvex");
  ui::SetTextSource(nullptr);
  EXPECT_EQ(ui::LoadText("IDM_M1"), "");
  EXPECT_EQ(ui::LoadTextOr("IDM_M1", "design"), "design");
  // An empty answer counts as "not found", which is why IDM_M2 gets the design text below.
  ui::SetTextSource([](const std::string& section, const std::string& id) {
    return section == "Korvex" && id == "IDM_M1" ? std::string("Already running") : std::string();
  });
  EXPECT_EQ(ui::LoadText("IDM_M1"), "Already running");
  EXPECT_EQ(ui::LoadTextOr("IDM_M2", "design"), "design");
  ui::SetTextSection("Other");
  EXPECT_EQ(ui::LoadText("IDM_M1"), "");
  ui::SetTextSource(nullptr);
}

TEST(GraphicsTest, NumberTexts) {
  // The whole text must be a number: "4a" fails rather than giving 4. Hex digits fill all 32 bits,
  // so 0xFFFFFFFF reads as -1, while a decimal beyond the int range fails.
  struct Case {
    const char* text;
    bool ok;
    int value;
  } cases[] = {{"42", true, 42},      {" 7 ", true, 7},        {"-3", true, -3}, {"0x10", true, 16},
               {"$ff", true, 255},    {"", false, 0},          {"4a", false, 0}, {"99999999999", false, 0},
               {"0xFFFFFFFF", true, -1}, {"-2147483648", true, INT_MIN}};
  for (const Case& c : cases) {
    int v = 12345;
    EXPECT_EQ(ui::TryStrToInt(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  EXPECT_EQ(ui::ExtractFilePath("C:\\a\\b.xml"), "C:\\a\\");
  EXPECT_EQ(ui::ExtractFileName("C:\\a\\b.xml"), "b.xml");
}

}  // namespace
