// The administrator reads the recorder's version text and logs, sets its
// external switches and its manual recording per channel, through the
// administration menu of Korvex, against the simulated recorder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/Mainids.h"
#include "client/Recorderids.h"
#include "recorder/proto/recorderlog.h"
#include "tests/driver/guidriver.h"
#include "tests/korvex/korvexsession.h"
#include "tests/support/files.h"
#include "tests/support/hex.h"

using namespace guidriver;
using namespace korvextest;
using namespace testsupport;
namespace ids = recorderids;

namespace {

constexpr int kWaitMs = kRecsimWaitMs;
// The administration menu's rows, top down.
constexpr int kRowRemoteRecord = 3, kRowSwitch = 4, kRowLog = 7, kRowInfo = 8;

// Gives one log record in its encoded form as hex digits with no separator, so several results
// joined end to end make the argument of a single `log-records` command.
std::string RecordHex(const proto::DVRTIME& t, const std::string& text) {
  proto::LOGRECORD r;
  r.time = t;
  r.text = text;
  uint8_t b[proto::kLogRecordSize];
  proto::EncodeLogRecord(r, b);
  return testsupport::Hex(b, sizeof b, "");
}

// The text is encoded into a block of fixed size, so the hex has the same length whatever the
// text.
std::string InfoHex(const std::string& text) {
  uint8_t b[proto::kDvrInfoSize];
  proto::EncodeDvrInfo(text, b);
  return testsupport::Hex(b, sizeof b, "");
}

// The first `named` channels are called "Cam 1", "Cam 2" and so on, counted from 1 like the record
// boxes, so box k must show "Cam k". With `named` 0 the channel list stays empty.
HostSpec Gate(int port, int num, int named) {
  HostSpec h{"Gate", "127.0.0.1", port, num, {}};
  for (int k = 1; k <= named; ++k) h.channels.push_back({"Cam " + std::to_string(k), 0, 30, 20});
  return h;
}

// The tests keep one order: Start brings up recorder and program, LogIn opens the administrator
// session, FromMenu opens a dialog. Control commands set what the recorder will report before the
// dialog that shows it is opened. Faults are set after LogIn, so the login itself runs
// undisturbed.
class korvex_RecorderState : public KorvexSession {
 protected:
  korvex_RecorderState() : KorvexSession("recorderstate") {}

  // The recorder comes first because its port goes into the host book that Korvex is started with.
  void Start(const std::string& args, int num = 4, int named = 4) {
    if (!rec_.Start(args)) GTEST_SKIP() << "no simulated recorder";
    ASSERT_NO_FATAL_FAILURE(StartKorvex(HostBookXml({Gate(rec_.port(), num, named)})));
  }

  void LogIn(const std::string& password = "1234") {
    // Marked before the login, so that the "reports on" line of an earlier login in the same test
    // cannot satisfy the wait.
    const int mark = rec_.Mark();
    ASSERT_NO_FATAL_FAILURE(LogInAsAdministrator(password, mainids::kRemoteConfigBtn));
    EXPECT_NE(rec_.Wait("reports on", kWaitMs, mark), "");
    ASSERT_TRUE(Sync(main_));
  }

  // The session's state is read off the main window: the button is enabled while an administrator
  // is logged in and greyed once the session has ended.
  bool LoggedIn() { return IsEnabled(Ctl(mainids::kRemoteConfigBtn)); }

  // Chooses a row of the administration menu; done when a window of class
  // `cls` of the program is there ("#32770": a message box).
  HWND FromMenu(int row, const std::string& cls) {
    WindowQuery q;
    q.cls = cls;
    q.pid = app_.Pid();
    // A modal dialog that is just closing may leave the main window disabled for a moment, and a
    // disabled window takes no mouse input.
    EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(main_) != FALSE; }, kWaitMs));
    EXPECT_TRUE(ChooseFromPopupMenu(
        app_.Pid(), [&] { ClickButton(mainids::kRemoteConfigBtn); }, row,
        [&] { return !FindTopWindows(q).empty(); }, true, 3, 8000))
        << "menu row " << row << " opened no " << cls;
    HWND w = WaitForWindow(q, kWaitMs);
    if (w && cls != "#32770") {
      EXPECT_TRUE(Sync(w));
    }
    // Null when no such window came, so callers assert on the result before they use it.
    return w;
  }

  // A missing control is recorded as a failure and null is returned. Inside a WaitUntil the first
  // poll that finds no control already fails the test, so wait this way for a control's contents,
  // not for the control itself.
  HWND Child(HWND form, int id) {
    ChildQuery q;
    q.id = id;
    HWND h = FindChild(form, q);
    EXPECT_NE(h, nullptr) << "no control " << id;
    return h;
  }

  // No further box comes within a second.
  void ExpectNoBox() {
    MessageBoxInfo box;
    EXPECT_FALSE(WaitForMessageBox(app_.Pid(), box, 1000)) << "a box: " << box.text;
  }

  // Log lines of recsim holding every token, in order.
  std::vector<std::string> Lines(const std::string& token) {
    std::vector<std::string> found;
    // No mark limits this search, so a test that compares the lines exactly must account for what
    // it did earlier, too.
    for (const std::string& l : rec_.ControlList("log")) {
      if (l.find(token) != std::string::npos) found.push_back(l);
    }
    return found;
  }
};

TEST_F(korvex_RecorderState, ViewerReadsInformationLogsAndSwitches) {
  ASSERT_NO_FATAL_FAILURE(Start("--password 111111:1"));
  // These 24 characters are filled up to 64 by the loop: size 24 adds 'y', 25 adds 'z', 26 starts
  // again at 'a', and size 63 adds 'l' (63 % 26 = 11). The changing letters make a cut or shifted
  // text show.
  std::string version = "Recorder 5.1 build 2201 ";
  while (version.size() < 64) version += char('a' + version.size() % 26);
  ASSERT_EQ(rec_.Control("info " + InfoHex(version)), "ok");
  const std::string longText = "ABCDEFGHIJKLMNOPQRSTUVWX";  // 24 bytes, no NUL
  ASSERT_EQ(rec_.Control("log-records alarm " + RecordHex({2006, 1, 2, 3, 4, 5, 0}, longText) +
                         RecordHex({2007, 11, 12, 13, 14, 15, 0}, "Motion 2") +
                         RecordHex({2008, 12, 31, 23, 59, 58, 0}, "Alarm in 3")),
            "ok");
  ASSERT_EQ(rec_.Control("switches 5"), "ok");
  ASSERT_NO_FATAL_FAILURE(LogIn("111111"));

  // The version text, all 64 bytes of it.
  HWND info = FromMenu(kRowInfo, "TRemoteInformation");
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return GetText(Child(info, ids::kInfoText)) == version; }, kWaitMs))
      << GetText(Child(info, ids::kInfoText));
  EXPECT_EQ(GetText(info), English("ID_REMOTEINFO_C"));
  ASSERT_NO_FATAL_FAILURE(PressToClose(info, English("IDCANCEL2")));

  // The alarm log: the last record received in the first row, numbered from the top.
  HWND log = FromMenu(kRowLog, "TRemoteLog");
  ASSERT_NE(log, nullptr);
  HWND alarms = Child(log, ids::kAlarmLogGrid);
  // The window can be open before the reply is in, so the number of rows is awaited first and the
  // cells are compared after that.
  EXPECT_TRUE(WaitUntil([&] { return ListViewRows(alarms).size() == 3; }, kWaitMs));
  const std::vector<std::vector<std::string>> want = {
      {"1", "2008-12-31 23:59:58", "Alarm in 3"},
      {"2", "2007-11-12 13:14:15", "Motion 2"},
      {"3", "2006-01-02 03:04:05", longText},
  };
  EXPECT_EQ(ListViewRows(alarms), want);
  EXPECT_EQ(ListViewColumns(alarms),
            (std::vector<std::string>{English("IDS_LOCALLOG1"), English("IDS_LOCALLOG2"), English("IDS_LOCALLOG3")}));
  EXPECT_EQ(GetText(Child(log, ids::kAlarmLogCount)), " 3 ");
  EXPECT_EQ(CurrentTab(Child(log, ids::kLogPages)), 1) << "the alarm log is shown first";
  // An empty run log: the count 0 and one empty row under the heading.
  EXPECT_TRUE(WaitUntil([&] { return GetText(Child(log, ids::kRunLogCount)) == " 0 "; }, kWaitMs));
  EXPECT_EQ(ListViewRows(Child(log, ids::kRunLogGrid)), (std::vector<std::vector<std::string>>{{"", "", ""}}));
  ASSERT_NO_FATAL_FAILURE(PressToClose(log, English("IDCANCEL2")));
  const std::vector<std::string> asked = Lines("rx proto=tcp");
  // 0x1006 asks for the alarm log and 0x1004 for the run log. Comparing the whole sequence checks
  // the order and also that neither log is asked for twice.
  std::vector<std::string> order;
  for (const std::string& l : asked) {
    if (l.find("cmd=0x1006") != std::string::npos) order.push_back("alarm");
    if (l.find("cmd=0x1004") != std::string::npos) order.push_back("run");
  }
  EXPECT_EQ(order, (std::vector<std::string>{"alarm", "run"}));

  // The switches as the recorder reports them: bits 5 are switches 1 and 3.
  HWND sw = FromMenu(kRowSwitch, "TFmSystemSwitch");
  ASSERT_NE(sw, nullptr);
  // Box 1 is the one to wait for because it ends up checked. An unchecked box 2 or 4 looks the
  // same before and after the state has arrived.
  EXPECT_TRUE(WaitUntil([&] { return IsChecked(Child(sw, ids::kSwitchBoxBase + 1)); }, kWaitMs));
  const bool on[4] = {true, false, true, false};
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(IsChecked(Child(sw, ids::kSwitchBoxBase + k)), on[k - 1]) << k;
  PostMessage(sw, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitForWindowGone(sw, kWaitMs));
  EXPECT_EQ(rec_.Count("rx cmd=0x1140"), 0) << "showing the state sets no switch";
  EXPECT_TRUE(LoggedIn());
  EXPECT_EQ(rec_.Count("violation"), 0);
}

TEST_F(korvex_RecorderState, RefusedInformationEndsTheSessionAndShowsUnknown) {
  ASSERT_NO_FATAL_FAILURE(Start(""));
  ASSERT_NO_FATAL_FAILURE(LogIn());
  ASSERT_EQ(rec_.Control("fault admin.wrong-reply cmd=0x1008"), "ok");
  HWND info = FromMenu(kRowInfo, "TRemoteInformation");
  ASSERT_NE(info, nullptr);
  std::string title;
  EXPECT_EQ(AnswerBox(&title), English("IDM_M34"));
  EXPECT_EQ(title, English("IDM_TITLE_ERROR"));
  ExpectNoBox();
  EXPECT_EQ(GetText(Child(info, ids::kInfoText)), "UNKOWN");
  EXPECT_FALSE(LoggedIn());
  // One request and no more: the window does not ask again after the wrong reply.
  EXPECT_EQ(rec_.Count("rx cmd=0x1008"), 1);
  ASSERT_NO_FATAL_FAILURE(PressToClose(info, English("IDCANCEL2")));
}

TEST_F(korvex_RecorderState, WrongOrCutLogsEndTheSessionWithEmptyGrids) {
  ASSERT_NO_FATAL_FAILURE(Start(""));
  ASSERT_EQ(rec_.Control("log-records run " + RecordHex({2006, 1, 2, 3, 4, 5, 0}, "one") +
                         RecordHex({2006, 1, 2, 3, 4, 6, 0}, "two")),
            "ok");
  ASSERT_EQ(rec_.Control("log-records alarm " + RecordHex({2006, 1, 2, 3, 4, 7, 0}, "three")), "ok");
  struct Case {
    const char* fault;
    int runAsked;  // 0x1004 requests
    const char* alarmCount;
    int alarmRows;
  };
  // The alarm log is asked for first. If its reply is wrong, the run log is never requested and
  // both counts stay 0. If the run log is the one cut, the alarm log is already listed with its
  // single record. The alarm grid has 1 row in both cases, first the empty placeholder, then the
  // record "three".
  const Case cases[] = {
      {"admin.wrong-reply cmd=0x1006", 0, " 0 ", 1},
      // the run log says two records, one and a half come, then the end
      {"admin.short-body=52 cmd=0x1004", 1, " 1 ", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    // The case before ended the session, so each one logs in anew. Recorder and program keep
    // running across the cases, which is why the requests are counted from a mark.
    ASSERT_NO_FATAL_FAILURE(LogIn());
    const int mark = rec_.Mark();
    ASSERT_EQ(rec_.Control(std::string("fault ") + c.fault), "ok");
    HWND log = FromMenu(kRowLog, "TRemoteLog");
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(AnswerBox(), English("IDM_M48"));
    ExpectNoBox();
    EXPECT_FALSE(LoggedIn());
    EXPECT_EQ(rec_.Count("rx cmd=0x1004 from=" + std::to_string(mark)), c.runAsked);
    // An empty grid holds one row of three empty cells, not zero rows.
    const std::vector<std::vector<std::string>> empty = {{"", "", ""}};
    EXPECT_EQ(ListViewRows(Child(log, ids::kRunLogGrid)), empty) << "never half-filled";
    EXPECT_EQ(GetText(Child(log, ids::kRunLogCount)), " 0 ");
    EXPECT_EQ(GetText(Child(log, ids::kAlarmLogCount)), c.alarmCount);
    EXPECT_EQ(ListViewRows(Child(log, ids::kAlarmLogGrid)).size(), size_t(c.alarmRows));
    ASSERT_NO_FATAL_FAILURE(PressToClose(log, English("IDCANCEL2")));
  }
}

TEST_F(korvex_RecorderState, SwitchNamesFromTheFileAndOneSwitchCleared) {
  ASSERT_NO_FATAL_FAILURE(Start(""));
  // Korvex is already running when the file is written, so the names must be read later than its
  // start. The section is the host's address, and the key counts switches from 1.
  ASSERT_TRUE(WriteFile(folder_.Path() + "SwitchName.ini", "[127.0.0.1]\r\nDVRSwitch2=Gate pump\r\n"));
  // 13 is 8 + 4 + 1: switches 4, 3 and 1 are on and switch 2 is off.
  ASSERT_EQ(rec_.Control("switches 13"), "ok");
  ASSERT_NO_FATAL_FAILURE(LogIn());
  HWND sw = FromMenu(kRowSwitch, "TFmSystemSwitch");
  ASSERT_NE(sw, nullptr);
  HWND box4 = Child(sw, ids::kSwitchBoxBase + 4);
  EXPECT_TRUE(WaitUntil([&] { return IsChecked(box4); }, kWaitMs));
  for (int k = 1; k <= 4; ++k) {
    const std::string label = GetText(Child(sw, ids::kSwitchLabelBase + k));
    // Only switch 2 has a name in the file. The others fall back to the general caption with their
    // number behind it.
    EXPECT_EQ(label, k == 2 ? "Gate pump" : English("ID_EXTERNAL_SWITCH") + std::to_string(k)) << k;
    EXPECT_EQ(GetText(Child(sw, ids::kSwitchBoxBase + k)), English("ID_EXTERNAL_SWITCH_OPEN"));
  }
  const int mark = rec_.Mark();
  ASSERT_TRUE(Click(box4));
  // Clearing switch 4 takes 8 from 13 and leaves 5, so switches 1 and 3 keep their state.
  EXPECT_NE(rec_.Wait("switch bits=5", kWaitMs, mark), "");
  // The command 0x1140 is followed by 04 for the switch and 00 for off. Together with the next
  // count, this shows that it was the only switch command sent.
  EXPECT_EQ(rec_.Count("rx cmd=0x1140 hex=000011400400"), 1);
  EXPECT_EQ(rec_.Count("rx cmd=0x1140"), 1);
  EXPECT_FALSE(IsChecked(box4));
  PostMessage(sw, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitForWindowGone(sw, kWaitMs));
  EXPECT_EQ(rec_.Count("violation"), 0);
}

// A recorder silent on the switch query ends the administrator session (a
// late reply would answer the next command): the operator is told so, and the
// boxes are greyed, so that none looks set that was never sent.
TEST_F(korvex_RecorderState, SilentSwitchQueryEndsTheSessionAndSaysSo) {
  ShortenRecorderWait();
  ASSERT_NO_FATAL_FAILURE(Start(""));
  ASSERT_NO_FATAL_FAILURE(LogIn());
  // All four switches are on (8 + 4 + 2 + 1), so an unchecked box below cannot be a switch that
  // the recorder reported as off.
  ASSERT_EQ(rec_.Control("switches 15"), "ok");
  ASSERT_EQ(rec_.Control("fault admin.silent cmd=0x1155"), "ok");
  const int mark = rec_.Mark();
  HWND sw = FromMenu(kRowSwitch, "TFmSystemSwitch");
  ASSERT_NE(sw, nullptr);
  EXPECT_EQ(AnswerBox(), English("IDM_M14"));
  ExpectNoBox();
  EXPECT_FALSE(LoggedIn());
  for (int k = 1; k <= 4; ++k) {
    HWND box = Child(sw, ids::kSwitchBoxBase + k);
    EXPECT_TRUE(WaitUntil([&] { return !IsEnabled(box); }, kWaitMs)) << "box " << k << " can still be clicked";
    EXPECT_FALSE(IsChecked(box)) << k;
  }
  EXPECT_EQ(rec_.Count("rx cmd=0x1140 from=" + std::to_string(mark)), 0);
  PostMessage(sw, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitForWindowGone(sw, kWaitMs));
}

TEST_F(korvex_RecorderState, RemoteRecordShowsTheMaskAndSendsEveryChannel) {
  ASSERT_NO_FATAL_FAILURE(Start("--channels 4"));
  ASSERT_EQ(rec_.Control("recording-mask 5"), "ok");
  ASSERT_NO_FATAL_FAILURE(LogIn());
  HWND dlg = FromMenu(kRowRemoteRecord, "TFmRemoteRecord");
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return GetText(Child(dlg, ids::kRecordBoxBase + 1)) == "Cam 1"; }, kWaitMs));
  // The dialog has 16 boxes whatever the recorder has. Those past channel 4 must be hidden, greyed
  // and unchecked.
  for (int k = 1; k <= 16; ++k) {
    HWND box = Child(dlg, ids::kRecordBoxBase + k);
    EXPECT_EQ(IsEnabled(box), k <= 4) << k;
    EXPECT_EQ(IsChecked(box), k == 1 || k == 3) << k;
    EXPECT_EQ(IsShown(box), k <= 4) << k;
    if (k <= 4) {
      EXPECT_EQ(GetText(box), "Cam " + std::to_string(k));
    }
  }
  // Mask 5 had channels 1 and 3 checked, so these two clicks leave no box checked and every
  // channel is to be stopped.
  ASSERT_TRUE(Click(Child(dlg, ids::kRecordBoxBase + 1)));
  ASSERT_TRUE(Click(Child(dlg, ids::kRecordBoxBase + 3)));
  const int mark = rec_.Mark();
  ClickAsync(Child(dlg, ids::kRecordStart));
  ASSERT_TRUE(WaitForWindowGone(dlg, kWaitMs));
  // The log counts channels from 0, so ch=3 is channel 4, the last one sent. Once its line is
  // there, the earlier commands are in the log as well.
  EXPECT_NE(rec_.Wait("record ch=3 stop", kWaitMs, mark), "");
  std::vector<std::string> sent;
  for (const std::string& l : Lines("rx proto=tcp")) {
    // The prefix takes in 0x112c, 0x112d and 0x112e, so a start command sent by mistake would show
    // up in the list too. Adding 4 skips "hex=".
    const size_t hex = l.find("hex=0000112");
    if (hex != std::string::npos) sent.push_back(l.substr(hex + 4));
  }
  // First comes the mask query from opening the dialog, then one stop for each channel, numbered
  // from 0 in four bytes. Channels 2 and 4 get theirs although they were not recording.
  EXPECT_EQ(sent, (std::vector<std::string>{"0000112e", "0000112d00000000", "0000112d00000001", "0000112d00000002",
                                            "0000112d00000003"}));
  EXPECT_EQ(rec_.Control("recording-mask"), "ok 0");
  EXPECT_EQ(rec_.Count("violation"), 0);
}

TEST_F(korvex_RecorderState, ThirteenNamedChannelsOfSixteen) {
  ASSERT_NO_FATAL_FAILURE(Start("--channels 16", 13, 13));
  // 0x8001 has bits 0 and 15 set, which are channels 1 and 16. Channel 16 lies beyond the 13 that
  // the host book names.
  ASSERT_EQ(rec_.Control("recording-mask 0x8001"), "ok");
  ASSERT_NO_FATAL_FAILURE(LogIn());
  HWND dlg = FromMenu(kRowRemoteRecord, "TFmRemoteRecord");
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return GetText(Child(dlg, ids::kRecordBoxBase + 13)) == "Cam 13"; }, kWaitMs));
  // The host book's 13 channels decide which boxes are shown, the recorder's 16 which are enabled.
  // Box 16 is therefore hidden, yet still carries its check.
  for (int k = 1; k <= 16; ++k) {
    HWND box = Child(dlg, ids::kRecordBoxBase + k);
    EXPECT_EQ(IsShown(box), k <= 13) << k;
    EXPECT_TRUE(IsEnabled(box)) << k;
    EXPECT_EQ(IsChecked(box), k == 1 || k == 16) << k;
  }
  const int mark = rec_.Mark();
  ClickAsync(Child(dlg, ids::kRecordStart));
  ASSERT_TRUE(WaitForWindowGone(dlg, kWaitMs));
  EXPECT_NE(rec_.Wait("record ch=15 start", kWaitMs, mark), "");
  EXPECT_EQ(rec_.Count("rx cmd=0x112c from=" + std::to_string(mark)), 2) << "the hidden channel 16 too";
  // Channels 2 to 15 are unchecked, which makes 14 stops beside the 2 starts.
  EXPECT_EQ(rec_.Count("rx cmd=0x112d from=" + std::to_string(mark)), 14);
  // 32769 is 0x8001 in decimal: confirming the dialog unchanged leaves the recorder's mask as it
  // was, the hidden channel included.
  EXPECT_EQ(rec_.Control("recording-mask"), "ok 32769");
}

TEST_F(korvex_RecorderState, WrongMaskReplyShowsNoDialog) {
  ASSERT_NO_FATAL_FAILURE(Start(""));
  ASSERT_NO_FATAL_FAILURE(LogIn());
  ASSERT_EQ(rec_.Control("fault admin.wrong-reply cmd=0x112e"), "ok");
  // The menu row is expected to bring up a message box in place of the dialog, so the box's window
  // class is awaited here.
  ASSERT_NE(FromMenu(kRowRemoteRecord, "#32770"), nullptr);
  std::string title;
  EXPECT_EQ(AnswerBox(&title), English("IDM_M108"));
  EXPECT_EQ(title, English("IDM_TITLE_INFO"));
  WindowQuery q;
  q.cls = "TFmRemoteRecord";
  q.pid = app_.Pid();
  EXPECT_TRUE(FindTopWindows(q).empty());
  EXPECT_TRUE(LoggedIn()) << "the session stays";
}

}  // namespace
