// Channels connected and disconnected from the e-map against the simulated
// recorder: the marker's menu by a right click, the password prompt typed,
// the wall window's picture, the marker's colour and the host book's live
// count checked.
#include <gtest/gtest.h>

#include <string>

#include "client/Mainids.h"
#include "client/Mapids.h"
#include "tests/driver/guidriver.h"
#include "tests/korvex/korvexsession.h"
#include "tests/support/wait.h"

using namespace guidriver;
using namespace korvextest;
using namespace testsupport;

namespace {

constexpr int kWaitMs = kRecsimWaitMs;
// The two colours the tests expect at the sampled marker pixel: blue while the channel is shown on
// the wall, grey while it is not.
const uint32_t kBlueCamera = Rgb(0x00, 0x00, 0xFF);
const uint32_t kGreyCamera = Rgb(0x80, 0x80, 0x80);

// Each test starts at the channel map that StartAndOpenChannels opens, and works on channel 1,
// Yard, through its marker. A result is then checked from several sides: the marker's pixel, the
// first wall window, the host book on disk and the recorder's own log.
class korvex_EMapConnect : public KorvexSession {
 protected:
  korvex_EMapConnect() : KorvexSession("emapconnect") {}

  // Must run first in each test, since it sets view_, which the lookups below search. A skip in
  // here returns from this method alone, and ASSERT_NO_FATAL_FAILURE does not notice it, so each
  // caller also has to test IsSkipped().
  void StartAndOpenChannels() {
    if (!rec_.Start("--transport tcp --password 1234:3")) GTEST_SKIP() << "no simulated recorder";
    // The recorder is started before this, because the book has to carry the port it listens on.
    ASSERT_NO_FATAL_FAILURE(
        StartKorvex(HostBookXml({{"Gate", "127.0.0.1", rec_.port(), 2, {{"Door", 1, 30, 20}, {"Yard", 0, 60, 80}}}})));
    ASSERT_NO_FATAL_FAILURE(FindFirstWallWindow());
    ASSERT_NO_FATAL_FAILURE(ClickButton(mainids::kMapConnectBtn));
    view_ = WaitForForm("TFormMapView");
    ASSERT_NE(view_, nullptr);
    ASSERT_TRUE(Sync(view_));
    HWND gate = Marker(0);
    ASSERT_NE(gate, nullptr);
    // Windows makes no double-click out of posted button messages, so WM_LBUTTONDBLCLK is posted
    // explicitly in the place of the second press.
    PostMessageA(gate, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    PostMessageA(gate, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    PostMessageA(gate, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(4, 4));
    PostMessageA(gate, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    // The return button shows that the channel map has replaced the top map. From here on
    // Marker(0) is the channel Door and Marker(1) is Yard; before, Marker(0) was the recorder
    // Gate.
    ASSERT_TRUE(WaitUntil([&] { return IsShown(Part(mapids::kViewReturn)); }, kWaitMs)) << "no channel map";
    ASSERT_TRUE(Sync(view_));
    // The channel markers are new windows: their first paint may come late.
    EXPECT_TRUE(WaitUntil([&] { return CameraOf(1) == kGreyCamera; }, kWaitMs)) << CameraOf(1);
  }

  HWND Part(int id) {
    ChildQuery q;
    q.id = id;
    return FindChild(view_, q);
  }
  HWND Marker(int i) { return Part(mapids::kMarker + i); }
  // Reads one pixel inside the marker's camera picture. A failed capture gives 0xFFFFFFFF, which
  // equals neither expected colour, so a polling caller simply tries again.
  uint32_t CameraOf(int i) {
    Image pic = CaptureClient(Marker(i));
    return pic.Empty() ? 0xFFFFFFFFu : pic.At(14, 16);
  }
  std::string Book() { return folder_.Path() + "Korvex.xml"; }

  // Item `index` of the channel marker's menu, opened by a right click.
  void MarkerMenu(int marker, int index, const std::function<bool()>& done) {
    ASSERT_TRUE(Sync(view_));
    HWND m = Marker(marker);
    // `done` is the caller's proof that the item took effect, such as the prompt being open or the
    // book's count having changed. A failure here ends only this method; the calling test goes on
    // to its next check.
    ASSERT_TRUE(ChooseFromPopupMenu(
        app_.Pid(),
        [&] {
          PostMessageA(m, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(6, 6));
          PostMessageA(m, WM_RBUTTONUP, 0, MAKELPARAM(6, 6));
        },
        index, done, 0, 3, 8000))
        << "the marker's menu gave no item " << index;
  }
  HWND Prompt() {
    WindowQuery q;
    q.cls = "TMapMonitorForm";
    q.pid = app_.Pid();
    std::vector<HWND> found = FindTopWindows(q);
    return found.empty() ? nullptr : found.front();
  }
  // Returns null if the menu or the prompt failed to come up, so callers assert on the handle
  // before they use it.
  HWND OpenPrompt() {
    MarkerMenu(1, 0, [&] { return Prompt() != nullptr; });
    HWND p = Prompt();
    if (p) Sync(p);
    return p;
  }
  HWND PromptPart(HWND prompt, int id) {
    ChildQuery q;
    q.id = id;
    return FindChild(prompt, q);
  }

  HWND view_ = nullptr;
};

// The full round trip from the map: item 0 of the marker's menu leads to the prompt and connects,
// item 1 disconnects.
TEST_F(korvex_EMapConnect, ConnectThroughThePromptThenDisconnectFromTheMenu) {
  ASSERT_NO_FATAL_FAILURE(StartAndOpenChannels());
  if (IsSkipped()) return;
  HWND prompt = OpenPrompt();
  ASSERT_NE(prompt, nullptr) << "no password prompt";
  HWND edit = PromptPart(prompt, mapids::kPromptPassword);
  ASSERT_NE(edit, nullptr);
  // Six characters at most; Escape leaves the prompt open.
  TypeText(edit, "1234567");
  ASSERT_TRUE(Sync(prompt));
  EXPECT_EQ(GetText(edit), "123456");
  PressKey(edit, VK_ESCAPE);
  EXPECT_TRUE(HoldsFor(500, [&] { return IsWindow(prompt) && IsWindowVisible(prompt); }));
  // The field is already full with six characters, so without clearing it the password typed next
  // would find no room.
  ASSERT_TRUE(SetText(edit, ""));
  TypeText(edit, "1234");
  ClickAsync(PromptPart(prompt, mapids::kPromptOk));
  ASSERT_TRUE(WaitForWindowGone(prompt, kWaitMs));

  // The connect is checked in the book, at the recorder, on the marker and on the wall. Most of
  // these are polled because they change at their own pace after the prompt has gone.
  EXPECT_TRUE(WaitUntil([&] { return MonitorStateInFile(Book(), "Yard") == "1"; }, kWaitMs));
  EXPECT_FALSE(rec_.Wait("stream-start transport=tcp ch=1").empty());
  EXPECT_TRUE(WaitUntil([&] { return CameraOf(1) == kBlueCamera; }, kWaitMs)) << "the marker stays grey";
  EXPECT_TRUE(WaitUntil([&] { return ShowsColourBars(first_); }, 30000)) << "no live picture in window 1";

  // Disconnect from the marker's menu: the window goes black, the marker grey.
  MarkerMenu(1, 1, [&] { return MonitorStateInFile(Book(), "Yard") == "0"; });
  EXPECT_TRUE(WaitUntil([&] { return !ShowsColourBars(first_); }, kWaitMs));
  EXPECT_TRUE(WaitUntil([&] { return CameraOf(1) == kGreyCamera; }, kWaitMs));
  EXPECT_FALSE(rec_.Wait("rx proto=udp cmd=0x1065").empty());
}

// First a prompt closed with a valid password in it, which must leave everything as it was; then a
// connect from the map that is ended from the wall window.
TEST_F(korvex_EMapConnect, ClosingThePromptConnectsNothingAndTheWallsDisconnectGreysTheMarker) {
  ASSERT_NO_FATAL_FAILURE(StartAndOpenChannels());
  if (IsSkipped()) return;
  HWND prompt = OpenPrompt();
  ASSERT_NE(prompt, nullptr) << "no password prompt";
  // The right password is typed before closing, so a missing login can only come from the closing
  // and not from an empty field.
  TypeText(PromptPart(prompt, mapids::kPromptPassword), "1234");
  PostMessageA(prompt, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitForWindowGone(prompt, kWaitMs));
  ASSERT_TRUE(Sync(view_));
  // Something that must not happen cannot be waited for, so the count has to stay 0 for a whole
  // second. The marker and the book are read once after that, as neither should have moved.
  EXPECT_TRUE(HoldsFor(1000, [&] { return rec_.Count("login") == 0; })) << "a closed prompt logged in";
  EXPECT_EQ(CameraOf(1), kGreyCamera);
  EXPECT_EQ(MonitorStateInFile(Book(), "Yard"), "0");

  // Connected from the map, disconnected from the wall: the marker follows.
  prompt = OpenPrompt();
  ASSERT_NE(prompt, nullptr) << "no password prompt";
  TypeText(PromptPart(prompt, mapids::kPromptPassword), "1234");
  ClickAsync(PromptPart(prompt, mapids::kPromptOk));
  ASSERT_TRUE(WaitForWindowGone(prompt, kWaitMs));
  EXPECT_TRUE(WaitUntil([&] { return ShowsColourBars(first_); }, 30000)) << "no live picture in window 1";
  EXPECT_TRUE(WaitUntil([&] { return CameraOf(1) == kBlueCamera; }, kWaitMs));
  ASSERT_NO_FATAL_FAILURE(WindowMenu(1));
  EXPECT_TRUE(WaitUntil([&] { return !ShowsColourBars(first_); }, kWaitMs));
  EXPECT_TRUE(WaitUntil([&] { return CameraOf(1) == kGreyCamera; }, kWaitMs)) << "the wall's disconnect left it blue";
  // The book is written behind the window, a moment after the marker turns.
  EXPECT_TRUE(WaitUntil([&] { return MonitorStateInFile(Book(), "Yard") == "0"; }, kWaitMs))
      << "the book still counts the wall's view";
}

// With every wall window taken, a connect from the map has to end in an error box, with no login,
// no stream for Yard and no change to marker or book.
TEST_F(korvex_EMapConnect, AWallWithoutAnIdleWindowRefusesTheConnectAndTheMarkerStays) {
  ASSERT_NO_FATAL_FAILURE(StartAndOpenChannels());
  if (IsSkipped()) return;
  // Nine views of Door opened through the command mailbox fill the wall.
  const std::string to = " --host 127.0.0.1 --port " + std::to_string(rec_.port()) + " --password 1234";
  for (int k = 1; k <= 9; ++k) {
    SCOPED_TRACE(k);
    ASSERT_EQ(Mailbox("monitor open --key " + std::to_string(k) + " --channel 0" + to), 0);
    // Each view's stream must have started before the next is requested: at k = 3, at least three
    // starts are counted. A failure therefore names the view that did not open.
    ASSERT_TRUE(WaitUntil([&] { return rec_.Count("stream-start") >= k; }, kWaitMs)) << "view " << k << " not opened";
  }
  EXPECT_TRUE(WaitUntil([&] { return ShowsColourBars(first_); }, 30000)) << "no live picture in window 1";
  // All nine views are of channel 0, so channel 1 begins at zero and the same check at the end
  // shows whether the refused connect started a stream.
  EXPECT_EQ(rec_.Count("stream-start transport=tcp ch=1"), 0);

  // Opening the nine views may itself have logged in, so logins are counted from this mark on
  // instead of from the start of the run.
  const int mark = rec_.Mark();
  HWND prompt = OpenPrompt();
  ASSERT_NE(prompt, nullptr) << "no password prompt";
  TypeText(PromptPart(prompt, mapids::kPromptPassword), "1234");
  ClickAsync(PromptPart(prompt, mapids::kPromptOk));
  std::string title;
  // The box has to be answered before the prompt can be expected to go. The same call fills
  // `title`, which is why the title is compared afterwards.
  EXPECT_EQ(AnswerBox(&title), English("IDM_M79"));
  EXPECT_EQ(title, English("IDM_TITLE_ERROR"));
  ASSERT_TRUE(WaitForWindowGone(prompt, kWaitMs));
  ASSERT_TRUE(Sync(view_));
  EXPECT_TRUE(HoldsFor(1000, [&] { return rec_.Count("login from=" + std::to_string(mark)) == 0; }))
      << "a full wall logged in";
  EXPECT_EQ(rec_.Count("stream-start transport=tcp ch=1"), 0);
  EXPECT_EQ(CameraOf(1), kGreyCamera);
  EXPECT_EQ(MonitorStateInFile(Book(), "Yard"), "0");
  EXPECT_TRUE(app_.Running());
}

}  // namespace
