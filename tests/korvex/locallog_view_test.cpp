// The local log viewer as the operator opens it from the local settings
// menu, over a LocalLog.ini the test writes.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "client/Localsyslogids.h"
#include "tests/driver/guidriver.h"
#include "tests/korvex/localsettings.h"
#include "tests/korvex/programfolder.h"

using namespace guidriver;
using korvextest::English;
using korvextest::ProgramFolder;

namespace {

// Runs a real Korvex over a folder of its own and reads its log viewer from outside, comparing
// both list pages with the log file the tests wrote. Start sets main_, which Open needs to reach
// the menu; Open sets viewer_, in which Part and Shows look up controls. The log has to be in
// place before a page is first shown, because that is when the page reads it.
constexpr int kWaitMs = 15000;

// The book names no hosts: the viewer works from the log file alone.
const char kHostBook[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<HostBook Name=\"Site\" DisconnectTime=\"2\" AutoReconnect=\"0\" VideoFormat=\"0\">\r\n"
    "</HostBook>\r\n";

using Rows = std::vector<std::vector<std::string>>;

class korvex_LocalLog : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so the program does not outlive its test. main_ is still
  // null when Start failed, and then no screenshot is taken.
  void TearDown() override { korvextest::EndKorvex(main_, app_); }

  // A failed ASSERT leaves only this function, so the tests wrap the call in
  // ASSERT_NO_FATAL_FAILURE to stop as well. The same holds for Open and Close.
  void Start() {
    main_ = korvextest::StartWithBook(folder_, kHostBook, app_);
    ASSERT_NE(main_, nullptr) << "the main window did not appear";
  }

  std::string Log() const { return folder_.Path() + "LocalLog.ini"; }

  // The local settings menu's log item, as the operator chooses it.
  void Open() {
    WindowQuery q;
    q.cls = "TLocalLogForm";
    q.pid = app_.Pid();
    // Items count from 0, so 1 is the menu's second. The choice counts as made once a form of that
    // class exists in this process.
    ASSERT_TRUE(korvextest::ChooseLocalSetting(main_, app_.Pid(), 1, [&] { return !FindTopWindows(q).empty(); }))
        << "the log viewer did not open";
    viewer_ = WaitForWindow(q, kWaitMs);
    ASSERT_NE(viewer_, nullptr);
    ASSERT_TRUE(Sync(viewer_));
  }

  void Close() {
    // The click can report failure because the window closes under it, so a viewer that is already
    // gone passes too.
    ASSERT_TRUE(Click(Part(localsyslogids::kReturn)) || !IsWindow(viewer_));
    ASSERT_TRUE(WaitForWindowGone(viewer_, kWaitMs));
    viewer_ = nullptr;
  }

  HWND Part(int id) {
    ChildQuery q;
    q.id = id;
    return FindChild(viewer_, q);
  }

  ::testing::AssertionResult Shows(int gridId, int totalId, const std::string& total, const Rows& rows) {
    HWND grid = Part(gridId), count = Part(totalId);
    if (!grid || !count) return ::testing::AssertionFailure() << "no grid or count";
    std::string seenTotal = GetText(count);
    Rows seen = ListViewRows(grid);
    // The whole list must match in order, and the total with the spaces around it.
    if (seenTotal == total && seen == rows) return ::testing::AssertionSuccess();
    auto r = ::testing::AssertionFailure() << "count \"" << seenTotal << "\", rows:";
    for (const auto& row : seen) {
      r << " [";
      for (const auto& cell : row) r << "\"" << cell << "\" ";
      r << "]";
    }
    return r;
  }

  // Members are destroyed in reverse order, so app_ goes before the folder its program ran from.
  ProgramFolder folder_;
  Process app_;
  HWND main_ = nullptr;
  HWND viewer_ = nullptr;
};

// The run-time section has gaps on purpose: log1 is missing though Total says 3, and log0 has no
// slash. They must show as an empty row 2 and as a row 3 with everything in the time column.
const char kFirstLog[] =
    "[RUNTIMETOTAL]\r\nTotal=3\r\n[ALARMTOTAL]\r\nTotal=3\r\n"
    "[RUNTIME]\r\nlog0=123456789012345\r\nlog2=2026-03-01 09:00:00/started\r\n"
    "[ALARM]\r\nlog0=2026-03-01 10:00:00/A\r\nlog1=2026-03-01 10:05:00/B\r\nlog2=2026-03-01 10:09:00/C\r\n";

// What the file holds once the viewer is open: only pages not yet shown and
// later openings see it.
const char kSecondLog[] =
    "[RUNTIMETOTAL]\r\nTotal=-5\r\n[ALARMTOTAL]\r\nTotal=1\r\n"
    "[RUNTIME]\r\nlog0=2026-03-02 08:00:00/never shown\r\n"
    "[ALARM]\r\nlog0=2026-03-02 08:00:00/D\r\n";

TEST_F(korvex_LocalLog, EachPageIsReadOnceNewestFirst) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(testsupport::WriteFile(Log(), kFirstLog));
  ASSERT_NO_FATAL_FAILURE(Open());
  HWND pages = Part(localsyslogids::kPages);
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(CurrentTab(pages), 1) << "the alarm page comes first";
  EXPECT_EQ(ListViewColumns(Part(localsyslogids::kAlarmLog)),
            (std::vector<std::string>{English("IDS_LOCALLOG1"), English("IDS_LOCALLOG2"), English("IDS_LOCALLOG3")}));
  // Row 1 is the highest index: with Total=3, log2 comes first and log0 last.
  EXPECT_TRUE(Shows(localsyslogids::kAlarmLog, localsyslogids::kAlarmTotal, " 3 ",
                    {{"1", "2026-03-01 10:09:00", "C"}, {"2", "2026-03-01 10:05:00", "B"},
                     {"3", "2026-03-01 10:00:00", "A"}}));
  EXPECT_EQ(GetText(viewer_), English("ID_LOCALLOG_C"));

  // The run-time page is read when it is first shown.
  ASSERT_TRUE(SelectTab(pages, 0));
  ASSERT_TRUE(Sync(viewer_));
  EXPECT_TRUE(Shows(localsyslogids::kRunLog, localsyslogids::kRunTotal, " 3 ",
                    {{"1", "2026-03-01 09:00:00", "started"}, {"2", "", ""}, {"3", "123456789012345", ""}}));

  // Pages switched back and forth keep what they read.
  ASSERT_TRUE(testsupport::WriteFile(Log(), kSecondLog));
  ASSERT_TRUE(SelectTab(pages, 1));
  ASSERT_TRUE(SelectTab(pages, 0));
  ASSERT_TRUE(SelectTab(pages, 1));
  ASSERT_TRUE(Sync(viewer_));
  EXPECT_TRUE(Shows(localsyslogids::kAlarmLog, localsyslogids::kAlarmTotal, " 3 ",
                    {{"1", "2026-03-01 10:09:00", "C"}, {"2", "2026-03-01 10:05:00", "B"},
                     {"3", "2026-03-01 10:00:00", "A"}}));
  // Reading the file again would find Total=-5 and leave a single empty row, so 3 rows show that
  // the first reading was kept.
  EXPECT_EQ(ListViewRows(Part(localsyslogids::kRunLog)).size(), 3u);
  ASSERT_NO_FATAL_FAILURE(Close());

  // Opened again, it reads the file again; a negative count is none.
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_TRUE(Shows(localsyslogids::kAlarmLog, localsyslogids::kAlarmTotal, " 1 ",
                    {{"1", "2026-03-02 08:00:00", "D"}}));
  ASSERT_TRUE(SelectTab(Part(localsyslogids::kPages), 0));
  ASSERT_TRUE(Sync(viewer_));
  // The count decides, not the entries: log0 exists in the section but stays hidden.
  EXPECT_TRUE(Shows(localsyslogids::kRunLog, localsyslogids::kRunTotal, " 0 ", {{"", "", ""}}));
  ASSERT_NO_FATAL_FAILURE(Close());
}

TEST_F(korvex_LocalLog, WithoutAFileBothCountsAreZeroOverOneEmptyRow) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // A file that was never there is fine; any other failure to delete would leave a log for the
  // viewer to read.
  ASSERT_TRUE(DeleteFileA(Log().c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND);
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_TRUE(Shows(localsyslogids::kAlarmLog, localsyslogids::kAlarmTotal, " 0 ", {{"", "", ""}}));
  // " 00 " is the label before any reading and " 0 " the result of reading nothing, which tells
  // the two states apart.
  EXPECT_EQ(GetText(Part(localsyslogids::kRunTotal)), " 00 ") << "the run-time page is not read before it shows";
  ASSERT_TRUE(SelectTab(Part(localsyslogids::kPages), 0));
  ASSERT_TRUE(Sync(viewer_));
  EXPECT_TRUE(Shows(localsyslogids::kRunLog, localsyslogids::kRunTotal, " 0 ", {{"", "", ""}}));
  // The viewer only reads: no file appears.
  EXPECT_EQ(GetFileAttributesA(Log().c_str()), INVALID_FILE_ATTRIBUTES);
  // Esc closes it, as the return button does.
  HWND grid = Part(localsyslogids::kAlarmLog);
  // The low word is a repeat count of 1 and the next byte is Esc's scan code, 1. The key-up adds
  // the top two bits: key was down, now released.
  PostMessageA(grid, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  PostMessageA(grid, WM_KEYUP, VK_ESCAPE, 0xC0010001);
  ASSERT_TRUE(WaitForWindowGone(viewer_, kWaitMs));
}

}  // namespace
