// The administrator sends a firmware image or an upgrade package to the
// simulated recorder through Korvex's upgrade dialogs: the file chosen in the
// open dialog, the bytes the recorder keeps, the bars, the restart question,
// the refused files and every way the recorder can refuse the exchange.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "client/Mainids.h"
#include "client/Upgradeids.h"
#include "tests/driver/guidriver.h"
#include "tests/korvex/korvexsession.h"
#include "tests/support/files.h"
#include "tests/support/hex.h"

using namespace guidriver;
using namespace korvextest;
using namespace testsupport;
namespace ids = upgradeids;

namespace {

constexpr int kWaitMs = kRecsimWaitMs;
// Row of the entry in the remote configuration button's menu that opens the package dialog. It is
// a position, so it has to change if the menu's entries move.
constexpr int kRowWebUpgrade = 6;

// Builds n bytes of test content: byte i is i * 13 + 5 modulo 256, so byte 4 is 57, and the first
// four are then replaced by a, b, c, d, the header the firmware dialog looks at.
std::string Bytes(size_t n, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 13 + 5);
  const uint8_t head[4] = {a, b, c, d};
  // The extra bound on n lets a string shorter than the header take only the header bytes that
  // fit.
  for (size_t i = 0; i < n && i < 4; ++i) s[i] = static_cast<char>(head[i]);
  return s;
}

// The image's checksum: the sum of its bytes, modulo 2^32.
uint32_t Sum(const std::string& s) {
  uint32_t sum = 0;
  // The cast matters where char is signed: 0xBB has to add 187, not subtract 69.
  for (const char c : s) sum += static_cast<unsigned char>(c);
  return sum;
}

// Eight lower-case digits with leading zeros, the form in which the recorder's log shows a 32-bit
// field: 2500 gives 000009c4.
std::string Hex8(uint32_t v) {
  char t[16];
  std::snprintf(t, sizeof t, "%08x", v);
  return t;
}

// Fixture for one Korvex and one simulated recorder. A test calls Start, then LogIn, opens a
// dialog, calls Choose, presses the upgrade button and answers the boxes; afterwards it compares
// the recorder's log and the file it kept with what was sent.
class korvex_Upgrade : public KorvexSession {
 protected:
  korvex_Upgrade() : KorvexSession("upgrade") {}

  void Start() {
    ShortenRecorderWait();
    if (!rec_.Start("")) GTEST_SKIP() << "no simulated recorder";
    ASSERT_NO_FATAL_FAILURE(StartKorvex(HostBookXml({{"Gate", "127.0.0.1", rec_.port(), 4, {}}})));
  }

  // Gives a fresh administrator session whatever state the last round left. An enabled
  // configuration button means a session is still open, and the connect button then ends it, so
  // the login starts from the logged-out state each time.
  void LogIn() {
    if (IsEnabled(Ctl(mainids::kRemoteConfigBtn))) {
      ClickButton(mainids::kRemoteConnectBtn);  // logs out
      ASSERT_TRUE(WaitUntil([&] { return !IsEnabled(Ctl(mainids::kRemoteConfigBtn)); }, kWaitMs));
    }
    ASSERT_NO_FATAL_FAILURE(LogInAsAdministrator("1234", mainids::kRemoteUpdateBtn));
    ASSERT_TRUE(Sync(main_));
  }

  HWND OpenFirmware() {
    ClickButton(mainids::kRemoteUpdateBtn);
    HWND dlg = WaitForForm("TNewRemoteSys");
    if (dlg) {
      EXPECT_TRUE(Sync(dlg));
    }
    return dlg;
  }

  // Opens the package dialog through the popup menu. The choice counts as done once a window of
  // the dialog's class exists in this Korvex process. Returns null if none appears, which callers
  // must check.
  HWND OpenPackage() {
    WindowQuery q;
    q.cls = "TFmWebUpgrade";
    q.pid = app_.Pid();
    EXPECT_TRUE(ChooseFromPopupMenu(
        app_.Pid(), [&] { ClickButton(mainids::kRemoteConfigBtn); }, kRowWebUpgrade,
        [&] { return !FindTopWindows(q).empty(); }, true, 3, 8000));
    HWND dlg = WaitForWindow(q, kWaitMs);
    if (dlg) {
      EXPECT_TRUE(Sync(dlg));
    }
    return dlg;
  }

  // A missing control is recorded as a failure but the test runs on with a null handle, because a
  // fatal assertion cannot be used in a function that returns a value.
  HWND Child(HWND form, int id) {
    ChildQuery q;
    q.id = id;
    HWND h = FindChild(form, q);
    EXPECT_NE(h, nullptr) << "no control " << id;
    return h;
  }
  int Bar(HWND form, int id) { return static_cast<int>(SendMessageA(Child(form, id), PBM_GETPOS, 0, 0)); }

  // Presses the choose button and names the file in the open dialog.
  void Choose(HWND form, const std::string& path) {
    // The click must not wait for its handler: the button opens a modal dialog, which the next
    // line has to answer.
    ClickAsync(Child(form, ids::kChoose));
    ASSERT_TRUE(AnswerFileDialog(app_.Pid(), path, kWaitMs)) << "no open dialog";
  }

  // The box the program shows now: its text, after pressing `button`.
  std::string AnswerBox(const std::string& button = "OK") {
    MessageBoxInfo box;
    // The limit is the usual wait plus the shortened recorder wait, since some boxes come only
    // after the program has given up on a silent recorder.
    if (!WaitForMessageBox(app_.Pid(), box, kWaitMs + kShortRecorderWaitMs)) return "no box";
    PressMessageBoxButton(box, button);
    // Waiting for the box to go keeps the next call from finding the same box again when several
    // follow each other.
    WaitForWindowGone(box.hwnd, kWaitMs);
    return box.text;
  }

  // Returns the content of the file the recorder stored. The path is everything after " path=" (6
  // characters) in the log line, so it must be the last field. It is a Unix path, reached through
  // Wine's drive Z: /tmp/a becomes Z:\tmp\a. On failure a short text comes back, which cannot
  // match the expected bytes.
  std::string Kept() {
    const std::string line = rec_.Wait("upgrade-file", kWaitMs);
    const size_t at = line.find(" path=");
    if (at == std::string::npos) return "no file";
    std::string path = "Z:" + line.substr(at + 6);
    for (char& c : path)
      if (c == '/') c = '\\';
    std::string bytes;
    return ReadFile(path, bytes) ? bytes : "unreadable";
  }

  TempFolder files_{"upgrade"};
};

TEST_F(korvex_Upgrade, FirmwareGoesOutInBlocksAndTheBarsFollow) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::string image = Bytes(2500, 0x55, 0xBB, 0xBB, 0x55);
  const std::string path = files_.Path() + "image.img";
  ASSERT_TRUE(WriteFile(path, image));
  ASSERT_NO_FATAL_FAILURE(LogIn());

  // One report of 1000 bytes, then none: the bar stands at 40 until the wait ends.
  ASSERT_EQ(rec_.Control("upgrade-steps 1000"), "ok");
  HWND dlg = OpenFirmware();
  ASSERT_NE(dlg, nullptr);
  EXPECT_FALSE(IsEnabled(Child(dlg, ids::kUpgrade)));
  ASSERT_NO_FATAL_FAILURE(Choose(dlg, path));
  EXPECT_EQ(GetText(Child(dlg, ids::kFileName)), path);
  EXPECT_EQ(GetText(Child(dlg, ids::kFileSize)), "2500" + English("IDS_NEWREMOTE_1"));
  EXPECT_TRUE(IsEnabled(Child(dlg, ids::kUpgrade)));
  EXPECT_FALSE(IsEnabled(Child(dlg, ids::kChoose)));
  ClickAsync(Child(dlg, ids::kUpgrade));
  EXPECT_TRUE(WaitUntil([&] { return Bar(dlg, ids::kRecorderBar) == 40; }, kWaitMs)) << Bar(dlg, ids::kRecorderBar);
  // The two bars are independent: the whole file has gone out while the recorder has reported only
  // 1000 of 2500 bytes.
  EXPECT_EQ(Bar(dlg, ids::kFileBar), 100);
  EXPECT_EQ(AnswerBox(), English("IDM_M23"));
  ASSERT_TRUE(WaitForWindowGone(dlg, kWaitMs));

  // The opening command carries the image size after its own code: 0x9c4 is 2500.
  EXPECT_EQ(rec_.Count("rx cmd=0x10c8 hex=000010c8000009c4"), 1);
  // The image travels in blocks of 1024 bytes, each behind a 4-byte command code: 2500 = 1024 +
  // 1024 + 452, giving lengths 1028, 1028 and 456.
  EXPECT_EQ(rec_.Count("rx cmd=0x10cb len=1028"), 2);
  EXPECT_EQ(rec_.Count("rx cmd=0x10cb len=456"), 1);
  EXPECT_EQ(rec_.Count("rx cmd=0x10ce hex=000010ce" + Hex8(Sum(image))), 1);
  EXPECT_EQ(Kept(), image);

  // Again, with the reports 1000 and 2500: done; No restarts nothing.
  ASSERT_NO_FATAL_FAILURE(LogIn());
  ASSERT_EQ(rec_.Control("upgrade-steps 1000 2500"), "ok");
  dlg = OpenFirmware();
  ASSERT_NE(dlg, nullptr);
  ASSERT_NO_FATAL_FAILURE(Choose(dlg, path));
  // Counting from this mark leaves earlier rounds out of the check for a restart command.
  int mark = rec_.Mark();
  ClickAsync(Child(dlg, ids::kUpgrade));
  EXPECT_EQ(AnswerBox("No"), English("IDM_M24"));
  ASSERT_TRUE(WaitForWindowGone(dlg, kWaitMs));
  EXPECT_EQ(rec_.Count("rx cmd=0x10d2 from=" + std::to_string(mark)), 0);

  // Yes restarts the recorder.
  dlg = OpenFirmware();
  ASSERT_NE(dlg, nullptr);
  ASSERT_NO_FATAL_FAILURE(Choose(dlg, path));
  mark = rec_.Mark();
  ClickAsync(Child(dlg, ids::kUpgrade));
  EXPECT_EQ(AnswerBox("Yes"), English("IDM_M24"));
  EXPECT_EQ(AnswerBox(), English("IDM_M69"));
  EXPECT_EQ(AnswerBox(), English("IDM_M25"));
  ASSERT_TRUE(WaitForWindowGone(dlg, kWaitMs));
  EXPECT_EQ(rec_.Count("rx cmd=0x10d2 from=" + std::to_string(mark)), 1);
  EXPECT_EQ(rec_.Count("violation"), 0);
}

TEST_F(korvex_Upgrade, FilesThatAreNoImageOrGone) {
  ASSERT_NO_FATAL_FAILURE(Start());
  struct Case {
    std::string bytes;
    const char* message;
  };
  // The first file is long enough but its fourth byte is 0x56 instead of 0x55; the second is one
  // byte too short to hold the header. Each has its own message.
  const Case cases[] = {
      {Bytes(100, 0x55, 0xAA, 0xAA, 0x56), "IDM_M28"},
      {std::string("\x55\xAA\xAA", 3), "IDM_M27"},
  };
  ASSERT_NO_FATAL_FAILURE(LogIn());
  HWND dlg = OpenFirmware();
  ASSERT_NE(dlg, nullptr);
  int n = 0;
  for (const Case& c : cases) {
    const std::string path = files_.Path() + "f" + std::to_string(++n) + ".img";
    ASSERT_TRUE(WriteFile(path, c.bytes));
    ASSERT_NO_FATAL_FAILURE(Choose(dlg, path));
    EXPECT_EQ(AnswerBox(), English(c.message));
    EXPECT_FALSE(IsEnabled(Child(dlg, ids::kUpgrade)));
    EXPECT_EQ(GetText(Child(dlg, ids::kFileName)), "");
  }
  // A file deleted after it was chosen: nothing is sent and the dialog can still be closed.
  const std::string path = files_.Path() + "gone.img";
  // The header is a good one, so the file is accepted and the later error can come only from its
  // deletion.
  ASSERT_TRUE(WriteFile(path, Bytes(50, 0x55, 0xAA, 0xAA, 0x55)));
  ASSERT_NO_FATAL_FAILURE(Choose(dlg, path));
  // The program reads the file once the open dialog has gone; then it goes.
  ASSERT_TRUE(WaitUntil([&] { return IsEnabled(Child(dlg, ids::kUpgrade)); }, kWaitMs));
  EXPECT_EQ(GetText(Child(dlg, ids::kFileName)), path);
  ASSERT_TRUE(DeleteFileA(path.c_str()));
  ClickAsync(Child(dlg, ids::kUpgrade));
  EXPECT_EQ(AnswerBox(), English("IDM_M19"));
  EXPECT_EQ(rec_.Count("rx cmd=0x10c8"), 0);
  PostMessage(dlg, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitForWindowGone(dlg, kWaitMs)) << "the dialog could not be left";
}

TEST_F(korvex_Upgrade, RefusalsOfEveryStep) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::string image = Bytes(2500, 0x55, 0xAA, 0xAA, 0x55);
  const std::string path = files_.Path() + "image.img";
  ASSERT_TRUE(WriteFile(path, image));
  struct Case {
    const char* fault;
    const char* message;
    // Whether the session survives depends on the step: a refused block or a wrong checksum reply
    // keeps it, while a wrong first reply, a closed connection or silence at the end loses it.
    bool loggedIn;  // afterwards
  };
  const Case cases[] = {
      {"upgrade.wrong-reply cmd=0x10c8", "IDM_M20", false},
      {"upload.refuse-block=2", "IDM_M21", true},
      {"upload.close-after=1500", "IDM_M21", false},
      {"upgrade.wrong-reply cmd=0x10ce", "IDM_M22", true},
      {"upgrade.silent cmd=0x10d1", "IDM_M23", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    ASSERT_NO_FATAL_FAILURE(LogIn());
    ASSERT_EQ(rec_.Control(std::string("fault ") + c.fault), "ok");
    HWND dlg = OpenFirmware();
    ASSERT_NE(dlg, nullptr);
    ASSERT_NO_FATAL_FAILURE(Choose(dlg, path));
    ClickAsync(Child(dlg, ids::kUpgrade));
    EXPECT_EQ(AnswerBox(), English(c.message));
    EXPECT_TRUE(WaitForWindowGone(dlg, kWaitMs));
    MessageBoxInfo box;
    // A refusal must be told once. The check waits a full second in each case, because a second
    // box could come late.
    EXPECT_FALSE(WaitForMessageBox(app_.Pid(), box, 1000)) << "a second box: " << box.text;
    EXPECT_EQ(IsEnabled(Ctl(mainids::kRemoteConfigBtn)), c.loggedIn);
  }
}

// A package has no header check, so an empty file is accepted and goes through the whole exchange:
// size 0, no data block, checksum 0, then the restart question.
TEST_F(korvex_Upgrade, EmptyPackage) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::string path = files_.Path() + "empty.dat";
  ASSERT_TRUE(WriteFile(path, ""));
  ASSERT_NO_FATAL_FAILURE(LogIn());
  HWND dlg = OpenPackage();
  ASSERT_NE(dlg, nullptr);
  ASSERT_NO_FATAL_FAILURE(Choose(dlg, path));
  EXPECT_EQ(GetText(Child(dlg, ids::kFileSize)), "0  Bytes");
  ClickAsync(Child(dlg, ids::kUpgrade));
  EXPECT_EQ(AnswerBox("No"), English("IDM_M24"));
  ASSERT_TRUE(WaitForWindowGone(dlg, kWaitMs));
  EXPECT_EQ(rec_.Count("rx cmd=0x10fa hex=000010fa00000000"), 1);
  EXPECT_EQ(rec_.Count("rx cmd=0x10fd"), 0);
  EXPECT_EQ(rec_.Count("rx cmd=0x1100 hex=0000110000000000"), 1);
  // An empty result proves that a file was stored and read, since a missing one would give "no
  // file".
  EXPECT_EQ(Kept(), "");
  EXPECT_EQ(rec_.Count("violation"), 0);
}

}  // namespace
