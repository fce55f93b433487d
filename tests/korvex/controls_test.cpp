// The client's own controls: their arithmetic, their automatic run and what
// they paint.
#include <gtest/gtest.h>

#include <set>

#include "client/controls/Kpbutton.h"
#include "client/controls/Kpcoolprogressbar.h"
#include "client/controls/Kpedit.h"
#include "tests/support/wait.h"

namespace {

// Compares edges, not sizes, so a fill of the right width at the wrong place still counts as
// different.
bool Eq(const TRect& a, const TRect& b) {
  return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

// What a control paints, through WM_PRINTCLIENT into a bitmap of its size.
void Render(TControl* c, TBitmap& out) {
  // Sized first, so that a Pixel coordinate in the tests is the control's own client coordinate.
  // SendMessageA returns only after the control has handled the message, so the pixels can be read
  // at once.
  out.SetSize(c->Width(), c->Height());
  SendMessageA(c->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(out.DC()), PRF_CLIENT);
}

TEST(korvex_KpCoolProgressBar, PercentOfTheRange) {
  // The range is taken off first: 15 in 10..20 gives (15 - 10) x 100 / 10 = 50. Below min the
  // result stops at 0, above max it runs on (150, 200), which the second half of a run needs. An
  // empty range such as 5..5 gives 0 rather than a division by zero.
  struct Case {
    int pos, min, max, percent;
  } cases[] = {{50, 0, 100, 50}, {150, 0, 100, 150}, {5, 10, 20, 0}, {15, 10, 20, 50},
               {7, 5, 5, 0},     {1, 0, 3, 33},     {-5, 0, 100, 0}, {200, 0, 100, 200}};
  for (const Case& c : cases)
    EXPECT_EQ(kp::ProgressPercent(c.pos, c.min, c.max), c.percent) << c.pos << " in " << c.min << ".." << c.max;
}

TEST(korvex_KpCoolProgressBar, FillRectangles) {
  const TRect c(2, 2, 108, 8);
  // Up to 100 percent the fill grows, beyond that it drains from the side where it began: 50
  // covers 2 to 56, 150 leaves 56 to 108. The 56 equals 108 x 50 / 100 + 2, and at 100 the edge
  // stays at 108. Vertically, kpLeftToRight grows from the bottom up.
  struct Case {
    int pos;
    TKpCoolProgressBarStyle orientation;
    TKpRunPath path;
    TRect fill;
  } cases[] = {
      {50, kpHorizontal, kpLeftToRight, TRect(2, 2, 56, 8)},
      {150, kpHorizontal, kpLeftToRight, TRect(56, 2, 108, 8)},
      {100, kpHorizontal, kpLeftToRight, TRect(2, 2, 108, 8)},
      {50, kpHorizontal, kpRightToLeft, TRect(108 - 56, 2, 108, 8)},
      {100, kpHorizontal, kpRightToLeft, c},
      {150, kpHorizontal, kpRightToLeft, TRect(2, 2, 108 - 56, 8)},
      {50, kpVertical, kpLeftToRight, TRect(2, 4, 108, 8)},    // B x p / 100 = 4
      {50, kpVertical, kpRightToLeft, TRect(2, 2, 108, 4)},
      {150, kpVertical, kpLeftToRight, TRect(2, 2, 108, 4)},
  };
  for (const Case& k : cases) {
    TRect f;
    ASSERT_TRUE(kp::ProgressFillRect(c, k.pos, 100, kp::ProgressPercent(k.pos, 0, 100), k.orientation, k.path, f));
    EXPECT_TRUE(Eq(f, k.fill)) << k.pos << "/" << k.orientation << "/" << k.path << ": (" << f.Left << ","
                               << f.Top << "," << f.Right << "," << f.Bottom << ")";
  }
  TRect f;
  // False means there is nothing to paint. The second call has its position at the maximum, yet
  // its empty range makes the percentage 0, so it counts as nothing too.
  EXPECT_FALSE(kp::ProgressFillRect(c, 0, 100, 0, kpHorizontal, kpLeftToRight, f));
  EXPECT_FALSE(kp::ProgressFillRect(c, 5, 5, kp::ProgressPercent(5, 5, 5), kpHorizontal, kpLeftToRight, f));
}

// Only an exact tie looks for the even neighbour, so 2.5 goes down and 3.5 up, while 2.6 rounds as
// usual.
TEST(korvex_KpCoolProgressBar, HalvesRoundToEven) {
  EXPECT_EQ(kp::RoundHalfEven(2.5), 2);
  EXPECT_EQ(kp::RoundHalfEven(3.5), 4);
  EXPECT_EQ(kp::RoundHalfEven(2.6), 3);
}

TEST(korvex_KpCoolProgressBar, AutomaticRunCyclesToTwiceMax) {
  TForm form(nullptr);
  auto* bar = new TKpCoolProgressBar(&form);
  bar->SetParent(&form);
  EXPECT_EQ(bar->Position(), 20);
  EXPECT_EQ(bar->Width(), 300);
  EXPECT_EQ(bar->Height(), 10);
  int executed = 0, finished = 0;
  bar->OnProgressExecute = [&](TObject*) { ++executed; };
  bar->OnProgressFinish = [&](TObject*) { ++finished; };
  bar->SetAutoRun(true);
  // The steps are called directly and the test pumps no messages, so the counts are exact. From
  // the initial 20, 180 steps of 1 reach 200; the wrap to 0 takes one step more, and that step
  // reports the finish.
  for (int i = 0; i < 180; ++i) bar->AutoRunStep();
  EXPECT_EQ(bar->Position(), 200);
  EXPECT_EQ(executed, 180);
  EXPECT_TRUE(bar->FirstCycle());
  bar->AutoRunStep();
  EXPECT_EQ(bar->Position(), 0);
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(bar->FirstCycle());
  EXPECT_FALSE(bar->AutoRun());   // once: the timer stops

  // From 0 a whole cycle takes 201 steps: 200 to reach twice the maximum and one to wrap. In this
  // mode the finish is reported but the run goes on, so the test has to switch it off itself.
  bar->SetAutoRunMode(kpCycle);
  bar->SetAutoRun(true);
  for (int i = 0; i < 201; ++i) bar->AutoRunStep();
  EXPECT_EQ(finished, 2);
  EXPECT_TRUE(bar->AutoRun());
  bar->SetAutoRun(false);
}

TEST(korvex_KpCoolProgressBar, TimerDrivesTheRun) {
  TForm form(nullptr);
  auto* bar = new TKpCoolProgressBar(&form);
  bar->SetParent(&form);
  // A small maximum keeps the wait short: from 0 the run wraps on its eleventh step.
  bar->SetMax(5);
  bar->SetPosition(0);
  bool done = false;
  bar->OnProgressFinish = [&](TObject*) { done = true; };
  bar->SetAutoRun(true);
  // Timer messages arrive only while the queue is pumped, so the condition pumps it before looking
  // at the flag.
  EXPECT_TRUE(testsupport::WaitUntil([&] { Application->ProcessMessages(); return done; }, 10000));
  EXPECT_FALSE(bar->AutoRun());
}

TEST(korvex_KpCoolProgressBar, OrientationSwapsTheSize) {
  TForm form(nullptr);
  auto* bar = new TKpCoolProgressBar(&form);
  bar->SetParent(&form);
  bar->SetBounds(0, 0, 110, 10);
  bar->SetOrientation(kpVertical);
  EXPECT_EQ(bar->Width(), 10);
  EXPECT_EQ(bar->Height(), 110);
  bar->SetOrientation(kpHorizontal);
  EXPECT_EQ(bar->Width(), 110);
}

TEST(korvex_KpCoolProgressBar, PaintsBorderFillAndBackground) {
  TForm form(nullptr);
  auto* bar = new TKpCoolProgressBar(&form);
  bar->SetParent(&form);
  // At this size the inner area is the (2, 2, 108, 8) of the fill test. Right edges are exclusive:
  // at 50 percent column 55 is the last blue one, 56 is background again, and 107 is the last
  // inner column.
  bar->SetBounds(0, 0, 110, 10);
  bar->SetProgressBarColor(clBlue);
  bar->SetPosition(50);
  TBitmap shot;
  Render(bar, shot);
  EXPECT_EQ(shot.Pixel(0, 0), RGBColor(107, 151, 231));    // frame
  EXPECT_EQ(shot.Pixel(109, 9), RGBColor(107, 151, 231));
  EXPECT_EQ(shot.Pixel(1, 5), clWhite);                    // the gap inside the frame
  EXPECT_EQ(shot.Pixel(2, 2), clBlue);
  EXPECT_EQ(shot.Pixel(55, 7), clBlue);
  EXPECT_EQ(shot.Pixel(56, 5), clWhite);
  EXPECT_EQ(shot.Pixel(107, 5), clWhite);

  bar->SetProgressBarStyle(kpGradient);
  Render(bar, shot);
  EXPECT_EQ(shot.Pixel(2, 4), clWhite);   // the start colour where the fill begins
  TColor end = shot.Pixel(55, 4);
  EXPECT_NE(end, clWhite);
  // A TColor keeps blue in bits 16 to 23 and red in the lowest byte, so this asks for more blue
  // than red without fixing the shade.
  EXPECT_GT((end >> 16) & 0xFF, end & 0xFF);   // toward (91, 91, 255)
}

TEST(korvex_KpCoolProgressBar, MultiGradientScrollsAfterTheFirstCycle) {
  TForm form(nullptr);
  auto* bar = new TKpCoolProgressBar(&form);
  bar->SetParent(&form);
  bar->SetBounds(0, 0, 110, 10);
  bar->SetProgressBarStyle(kpMultiGradient);
  bar->SetPosition(0);
  TBitmap shot;
  Render(bar, shot);
  EXPECT_EQ(shot.Pixel(50, 5), clWhite);   // nothing before the first cycle
  // With a maximum of 1 the position goes 1, 2 and then back to 0, so three steps end the first
  // cycle.
  bar->SetMax(1);
  bar->SetAutoRun(true);
  bar->AutoRunStep();
  bar->AutoRunStep();
  bar->AutoRunStep();   // 2 x Max reached: the cycle ends
  EXPECT_FALSE(bar->FirstCycle());
  // The position is 0 as in the first picture, so what shows now depends on the finished cycle and
  // not on a fill.
  Render(bar, shot);
  // The whole inner bar shows the strip: end colour in the middle.
  TColor mid = shot.Pixel(55, 5);
  EXPECT_NE(mid, clWhite);
  EXPECT_GT((mid >> 16) & 0xFF, mid & 0xFF);
}

TEST(korvex_KpButton, GradientBandsAndGlyphCount) {
  EXPECT_EQ(kp::GradientBandColor(0, RGBColor(255, 243, 206), RGBColor(231, 150, 0)), RGBColor(255, 243, 206));
  EXPECT_EQ(kp::GradientBandColor(29, RGBColor(255, 243, 206), RGBColor(231, 150, 0)), RGBColor(231, 150, 0));
  TBitmap g;
  // Blue rises by 8 from one band to the next (0 to 232 over bands 0 to 29), so dividing a row's
  // blue by 8 gives back its band number. Band 3, for example, would start at 3 x 25 / 30 = 2.5,
  // rounded to 3, and band 4 at 3.33, also 3, which leaves band 3 empty.
  kp::GradientBitmap(g, 4, 25, RGBColor(0, 0, 0), RGBColor(0, 0, 29 * 8));
  // 25 rows for 30 bands: MulDiv's rounding (halves away from zero) leaves
  // bands 3, 9, 15, 21 and 27 without a row.
  std::set<int> bands;
  for (int y = 0; y < 25; ++y) bands.insert(((g.Pixel(0, y) >> 16) & 0xFF) / 8);
  for (int missing : {3, 9, 15, 21, 27}) EXPECT_EQ(bands.count(missing), 0u) << missing;
  // 30 bands less the 5 without a row: each of the 25 rows has a band of its own.
  EXPECT_EQ(bands.size(), 25u);
  EXPECT_EQ(g.Pixel(0, 0), RGBColor(0, 0, 0));
  EXPECT_EQ(g.Pixel(0, 24), RGBColor(0, 0, 29 * 8));

  // Arguments are the bitmap's width and height; images are square and side by side. A width that
  // is no multiple of the height (30) counts as one image, and so do five squares (80).
  EXPECT_EQ(kp::GlyphCount(64, 16), 4);
  EXPECT_EQ(kp::GlyphCount(80, 16), 1);
  EXPECT_EQ(kp::GlyphCount(32, 16), 2);
  EXPECT_EQ(kp::GlyphCount(30, 16), 1);
}

TEST(korvex_KpButton, FacesFollowTheMouseAndClicksReachTheForm) {
  TForm form(nullptr);
  auto* b = new TKpButton(&form);
  b->SetParent(&form);
  b->SetCaption("Go");
  b->ModalResult = mrOk;
  EXPECT_EQ(b->Width(), 73);
  EXPECT_EQ(b->Height(), 25);
  EXPECT_EQ(b->State(), TKpButton::kNormal);
  TBitmap shot;
  Render(b, shot);
  EXPECT_EQ(shot.Pixel(0, 0), RGBColor(0, 60, 115));   // outline
  EXPECT_EQ(shot.Pixel(1, 1), RGBColor(255, 255, 255));   // normal face, first band

  int clicks = 0, entered = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  b->OnMouseEnter = [&](TObject*) { ++entered; };
  // Sent straight to the window, so the test does not depend on where the real cursor is.
  SendMessageA(b->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(entered, 1);
  EXPECT_TRUE(b->State() & TKpButton::kInside);
  Render(b, shot);
  EXPECT_EQ(shot.Pixel(1, 1), RGBColor(255, 243, 206));   // hover face

  SendMessageA(b->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  // An exact comparison, unlike the bit tests for hovering and release: while held down the state
  // is kPressed and nothing more.
  EXPECT_EQ(b->State(), TKpButton::kPressed);
  Render(b, shot);
  EXPECT_EQ(shot.Pixel(1, 1), RGBColor(247, 243, 235));   // down face
  SendMessageA(b->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(form.ModalResult(), mrOk);
  EXPECT_TRUE(b->State() & TKpButton::kReleased);

  // Disabling also drops the released state. Sent messages reach even a disabled window, so the
  // button itself has to ignore the press; the click count stays at 1.
  b->SetEnabled(false);
  EXPECT_EQ(b->State(), TKpButton::kNormal);
  SendMessageA(b->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageA(b->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(clicks, 1);
}

TEST(korvex_KpButton, DisabledGlyphIsGrey) {
  TForm form(nullptr);
  auto* b = new TKpButton(&form);
  b->SetParent(&form);
  b->SetBounds(0, 0, 60, 30);
  TBitmap glyph(32, 16);   // two images of 16 x 16
  glyph.Canvas()->Brush()->SetColor(clFuchsia);
  glyph.Canvas()->FillRect(TRect(0, 0, 32, 16));
  glyph.Canvas()->Brush()->SetColor(RGBColor(30, 60, 90));
  // The square lies in the first image only; the second is plain fuchsia. The grey expected later
  // is worked out from this colour, so the disabled look derives from the first image.
  glyph.Canvas()->FillRect(TRect(4, 4, 12, 12));
  b->SetGlyph(&glyph);
  EXPECT_EQ(b->NumGlyphs(), 2);
  TBitmap shot;
  Render(b, shot);
  // Without caption the glyph sits left of the centre: x = (60 - 19) / 2 - 16 - 3 + 16... find it by colour.
  auto find = [&](TColor c) {
    // Searches the whole of the latest picture, so the test holds wherever the button places its
    // glyph.
    for (int y = 0; y < shot.Height(); ++y)
      for (int x = 0; x < shot.Width(); ++x)
        if (shot.Pixel(x, y) == c) return true;
    return false;
  };
  EXPECT_TRUE(find(RGBColor(30, 60, 90)));
  EXPECT_FALSE(find(clFuchsia));   // drawn transparent
  b->SetEnabled(false);
  Render(b, shot);
  EXPECT_FALSE(find(RGBColor(30, 60, 90)));
  EXPECT_TRUE(find(RGBColor(156, 156, 156)));   // (30 + 60 + 90) / 3 + 96
}

TEST(korvex_KpEdit, FlatWithFrameColours) {
  TForm form(nullptr);
  auto* e = new TKpEdit(&form);
  e->SetParent(&form);
  EXPECT_EQ(e->Height(), 21);
  EXPECT_EQ(e->MouseEnterColor(), RGBColor(123, 158, 189));
  // Without the system's sunken edge, the frame is left to the control.
  EXPECT_EQ(GetWindowLongA(e->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
  e->SetMouseLeaveColor(clNavy);
  e->SetMouseEnterColor(clMaroon);
  e->SetMaxLength(3);
  SendMessageA(e->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
  EXPECT_TRUE(e->MouseInside());
  // Sent by hand, because the test pumps no messages and would not receive the system's own leave
  // message.
  SendMessageA(e->Handle(), WM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(e->MouseInside());
  e->SetText("12345");
  EXPECT_EQ(e->Text(), "12345");   // the limit is for typing
}

}  // namespace
