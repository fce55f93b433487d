// The administrator edits how a recorder records in Korvex: schedules, alarm
// inputs with their record channels, motion areas drawn on the grid and the
// segment length. The simulated recorder must receive exactly those changes.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>

#include <cstddef>
#include <string>
#include <vector>

#include "client/Mainids.h"
#include "client/Recconfigids.h"
#include "recorder/config/recconfig.h"
#include "recorder/config/sysconfig.h"
#include "tests/driver/guidriver.h"
#include "tests/korvex/korvexsession.h"
#include "tests/support/hex.h"

using namespace guidriver;
using namespace korvextest;
using namespace testsupport;
namespace ids = recconfigids;

namespace {

constexpr int kWaitMs = kRecsimWaitMs;
constexpr int kChannels = 4;
constexpr int kPitch = 21;

std::string HostBook(int port) {
  return HostBookXml({{"Gate", "127.0.0.1", port, kChannels, {{"Door"}, {"Yard"}, {"Hall"}, {"Roof"}}}});
}

// Records as a recorder might hold them: a pattern in every byte, then the
// fields the dialog shows set to values its controls can show.
korvex::DVRSYSCONFIG SeedSysConfig() {
  uint8_t bytes[korvex::kSysConfigSize];
  for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  korvex::DVRSYSCONFIG r;
  korvex::DecodeSysConfig(bytes, sizeof bytes, &r);
  r.marker = korvex::kSysConfigMarker;
  r.segment_minutes = 60;
  auto period = [](korvex::RECPERIOD& p, int from, int to, bool on) {
    p.start_hour = static_cast<uint8_t>(from / 60), p.start_minute = static_cast<uint8_t>(from % 60);
    p.end_hour = static_cast<uint8_t>(to / 60), p.end_minute = static_cast<uint8_t>(to % 60);
    p.off = on ? 0 : 1;
  };
  for (int c = 0; c < 16; ++c) {
    korvex::TIMERRECCONFIG& t = r.timers[c];
    t.quality = static_cast<uint8_t>(c % 5), t.frame_rate = static_cast<uint8_t>(c % 5);
    t.frame_mode = static_cast<uint8_t>(c % 2);
    for (int i = 0; i < 16; ++i) period(t.periods[i], 60 * (i % 8), 60 * (i % 8) + 90, i % 3 == 0);
    korvex::ALARMINCONFIG& a = r.alarm_inputs[c];
    a.alarm_time = static_cast<uint16_t>(10 + c), a.record_time = static_cast<uint16_t>(40 + c);
    a.ptz_action = static_cast<uint16_t>(c), a.output_port = static_cast<uint8_t>(c % 5);
    a.quality = 2, a.frame_rate = 1, a.frame_mode = 0;
    for (int k = 0; k < 2; ++k) period(a.periods[k], 600 + 60 * k, 700 + 60 * k, k == 0);
    korvex::MOTIONRECCONFIG& m = r.motion[c];
    m.alarm_time = static_cast<uint16_t>(20 + c), m.record_time = static_cast<uint16_t>(50 + c);
    m.ptz_action = static_cast<uint16_t>(c + 1), m.output_port = static_cast<uint8_t>(c % 5);
    m.sensitivity = static_cast<uint8_t>(30 + c), m.quality = 3, m.frame_rate = 2, m.frame_mode = 1;
    for (int k = 0; k < 2; ++k) period(m.periods[k], 120 + 60 * k, 180 + 60 * k, k == 1);
    for (uint16_t& row : m.area.rows) row = 0;
  }
  r.motion[0].area.rows[0] = 0x8000;  // top left
  r.motion[0].area.rows[11] = 0x0001;  // bottom right
  return r;
}

korvex::DVRRECCONFIG SeedRecConfig() {
  uint8_t bytes[korvex::kRecConfigSize];
  for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<uint8_t>(i * 5 + 1);
  korvex::DVRRECCONFIG r;
  korvex::DecodeRecConfig(bytes, sizeof bytes, &r);
  for (uint16_t& m : r.record_masks) m = 0;
  r.record_masks[0] = 5;
  r.record_masks[1] = 0x8001;
  r.alarm_input_types = 0x0004;
  return r;
}

std::string SysHex(const korvex::DVRSYSCONFIG& r) {
  uint8_t b[korvex::kSysConfigSize];
  korvex::EncodeSysConfig(r, b);
  return Hex(b, sizeof b, "");
}
std::string RecHex(const korvex::DVRRECCONFIG& r) {
  uint8_t b[korvex::kRecConfigSize];
  korvex::EncodeRecConfig(r, b);
  return Hex(b, sizeof b, "");
}

uint32_t RgbOf(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
constexpr uint32_t kSelected = 0xFFFF00;  // yellow
constexpr uint32_t kOutline = 0x00FF00;   // pure green

class korvex_RecConfig : public KorvexSession {
 protected:
  korvex_RecConfig() : KorvexSession("recconfig") {}

  // hostCount: the host book's channel count of the recorder (0: kChannels,
  // with the four named channels).
  void Start(int hostCount = 0) {
    if (!rec_.Start("--channels " + std::to_string(kChannels))) GTEST_SKIP() << "no simulated recorder";
    ASSERT_TRUE(folder_.Ok());
    ASSERT_EQ(rec_.Control("config sys " + SysHex(seeded_)), "ok");
    ASSERT_EQ(rec_.Control("config rec " + RecHex(seededRec_)), "ok");
    const std::string book = hostCount == 0 ? HostBook(rec_.port())
                                            : HostBookXml({{"Gate", "127.0.0.1", rec_.port(), hostCount,
                                                            {{"Door"}, {"Yard"}, {"Hall"}}}});
    ASSERT_NO_FATAL_FAILURE(StartKorvex(book));
    const int mark = rec_.Mark();
    ASSERT_NO_FATAL_FAILURE(LogInAsAdministrator("1234", mainids::kRemoteConfigBtn));
    EXPECT_NE(rec_.Wait("reports on", kWaitMs, mark), "");
  }

  bool ChooseRecordConfig() {
    dlg_ = ChooseAdminItem(1, "TRecorderConfig");
    return dlg_ != nullptr;
  }
  void OpenRecordConfig() {
    ASSERT_TRUE(ChooseRecordConfig()) << "no recording configuration dialog";
  }

  HWND In(HWND form, int id) {
    ChildQuery q;
    q.id = id;
    HWND h = FindChild(form, q);
    EXPECT_NE(h, nullptr) << "no control " << id;
    return h;
  }
  HWND Child(int id) { return In(dlg_, id); }
  // A page not shown yet may have no windows: its controls are not shown either.
  bool Shown(int id) {
    ChildQuery q;
    q.id = id;
    HWND h = FindChild(dlg_, q);
    return h && IsShown(h);
  }
  void Type(int id, const std::string& text) { ASSERT_TRUE(SetText(Child(id), text)); }
  void Choose(int id, int index) { ASSERT_TRUE(SelectCombo(Child(id), index)); }
  void Check(HWND box, bool on) {
    if (IsChecked(box) != on) {
      ASSERT_TRUE(Click(box));
    }
    ASSERT_EQ(IsChecked(box), on);
  }
  void Page(int index) {
    ASSERT_TRUE(SelectTab(Child(ids::kPages), index));
    ASSERT_TRUE(Sync(dlg_));
  }
  // Apply, and the box it shows.
  std::string PressApply() {
    ClickAsync(Child(ids::kApply));
    const std::string text = AnswerBox();
    EXPECT_TRUE(Sync(dlg_));
    return text;
  }
  HWND OpenChild(int buttonId, const char* cls) {
    ClickAsync(Child(buttonId));
    WindowQuery q;
    q.cls = cls;
    q.pid = app_.Pid();
    HWND h = WaitForWindow(q, kWaitMs);
    EXPECT_NE(h, nullptr) << "no " << cls;
    if (h) {
      EXPECT_TRUE(Sync(h));
    }
    return h;
  }
  // The motion area editor of channel 1 from a fresh dialog's motion page,
  // its grid showing the seeded mask.
  void OpenMotionEditor(HWND* editor, HWND* grid) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(OpenRecordConfig());
    ASSERT_NO_FATAL_FAILURE(Page(2));
    *editor = OpenChild(ids::kMotionArea, "TMotionAreaSet");
    ASSERT_NE(*editor, nullptr);
    *grid = In(*editor, ids::kAreaGrid);
    ASSERT_TRUE(WaitCell(*grid, 0, 0, kSelected));
  }
  // The colour of a grid cell, from its middle.
  static uint32_t CellColour(HWND grid, int column, int row) {
    Image img = CaptureClient(grid);
    const int x = kPitch * column + 10, y = kPitch * row + 10;
    if (x >= img.width || y >= img.height) return 0xFFFFFFFF;
    return img.At(x, y);
  }
  static bool WaitCell(HWND grid, int column, int row, uint32_t rgb) {
    return WaitForClientPixel(grid, kPitch * column + 10, kPitch * row + 10, rgb, kWaitMs);
  }
  // Every cell's colour, row by row.
  static std::vector<uint32_t> Cells(HWND grid) {
    const Image img = CaptureClient(grid);
    std::vector<uint32_t> cells;
    for (int r = 0; r < 12; ++r)
      for (int c = 0; c < 16; ++c) {
        const int x = kPitch * c + 10, y = kPitch * r + 10;
        cells.push_back(x < img.width && y < img.height ? img.At(x, y) : 0xFFFFFFFF);
      }
    return cells;
  }
  // The cells whose colour differs between two readings, as "column,row".
  static std::vector<std::string> Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    std::vector<std::string> cells;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
      if (a[i] != b[i]) cells.push_back(std::to_string(i % 16) + "," + std::to_string(i / 16));
    return cells;
  }

  // The system record the recorder holds now.
  void HeldSysConfig(korvex::DVRSYSCONFIG* got) {
    const std::string held = rec_.Control("config sys");
    ASSERT_EQ(held.rfind("ok ", 0), 0u);
    const std::vector<uint8_t> bytes = HexBytes(held.substr(3));
    ASSERT_TRUE(korvex::DecodeSysConfig(bytes.data(), bytes.size(), got));
  }

  // A test may change the records before Start() hands them to the recorder.
  korvex::DVRSYSCONFIG seeded_ = SeedSysConfig();
  const korvex::DVRRECCONFIG seededRec_ = SeedRecConfig();
  HWND dlg_ = nullptr;
};

// One edit on every page, the record channels and the motion area among
// them: one write of each record, differing from what was read only where
// the edits put their values.
TEST_F(korvex_RecConfig, EditsOnEveryPageReachTheRecorderAtTheirOffsets) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const int mark = rec_.Mark();
  ASSERT_NO_FATAL_FAILURE(OpenRecordConfig());
  korvex::DVRSYSCONFIG want = seeded_;
  korvex::DVRRECCONFIG wantRec = seededRec_;

  // The pages show the records.
  EXPECT_EQ(ComboItems(Child(ids::kTimerChannel)), (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(GetText(Child(ids::kTimerStartBase + 2)), "02:00");
  EXPECT_EQ(GetText(Child(ids::kTimerEndBase + 2)), "03:30");
  EXPECT_FALSE(IsEnabled(Child(ids::kApply)));

  // Timer: Monday's first period of channel 1, then copied to every channel.
  Type(ids::kTimerStartBase + 2, "08:00");
  Type(ids::kTimerEndBase + 2, "17:30");
  ASSERT_NO_FATAL_FAILURE(Check(Child(ids::kTimerSwitchBase + 2), true));
  EXPECT_TRUE(IsEnabled(Child(ids::kApply)));
  korvex::RECPERIOD& monday = want.timers[0].periods[2];
  monday.start_hour = 8, monday.start_minute = 0, monday.end_hour = 17, monday.end_minute = 30, monday.off = 0;
  // Stored periods pass their order check; the seeded ones that are off are
  // written back as read.
  ASSERT_TRUE(Click(Child(ids::kApplyAll)));
  // The bytes a period leaves untouched stay as each block had them.
  for (int c = 1; c < kChannels; ++c) {
    korvex::TIMERRECCONFIG& t = want.timers[c];
    const korvex::TIMERRECCONFIG& first = want.timers[0];
    t.quality = first.quality, t.frame_rate = first.frame_rate, t.frame_mode = first.frame_mode;
    for (int i = 0; i < 16; ++i) {
      korvex::RECPERIOD& p = t.periods[i];
      const korvex::RECPERIOD& q = first.periods[i];
      p.start_hour = q.start_hour, p.start_minute = q.start_minute, p.end_hour = q.end_hour;
      p.end_minute = q.end_minute, p.off = q.off;
    }
  }

  // Alarm input 1: its record channels and its input type.
  ASSERT_NO_FATAL_FAILURE(Page(1));
  EXPECT_EQ(GetText(Child(ids::kAlarmRecordTime)), "40");
  EXPECT_EQ(GetText(Child(ids::kAlarmPtz)), "00");
  EXPECT_EQ(ComboIndex(Child(ids::kAlarmType)), 0);
  HWND channels = OpenChild(ids::kAlarmChannels, "TFmSetRecordChannel");
  ASSERT_NE(channels, nullptr);
  const std::string names[] = {"Door", "Yard", "Hall", "Roof"};
  for (int n = 1; n <= 16; ++n) {
    HWND box = In(channels, ids::kRecChannelBoxBase + n);
    EXPECT_EQ(IsShown(box), n <= kChannels) << "box " << n;
    if (n <= kChannels) {
      EXPECT_EQ(GetText(box), names[n - 1]);
    }
    EXPECT_EQ(IsChecked(box), n == 1 || n == 3) << "box " << n;
  }
  ASSERT_NO_FATAL_FAILURE(Check(In(channels, ids::kRecChannelBoxBase + 1), false));
  ASSERT_NO_FATAL_FAILURE(Check(In(channels, ids::kRecChannelBoxBase + 2), true));
  ASSERT_TRUE(Click(In(channels, ids::kRecChannelOK)));
  ASSERT_TRUE(WaitForWindowGone(channels, kWaitMs));
  wantRec.record_masks[0] = 6;
  Choose(ids::kAlarmType, 1);
  wantRec.alarm_input_types |= 1;

  // Motion of channel 1: a drag on the grid.
  ASSERT_NO_FATAL_FAILURE(Page(2));
  HWND editor = OpenChild(ids::kMotionArea, "TMotionAreaSet");
  ASSERT_NE(editor, nullptr);
  HWND grid = In(editor, ids::kAreaGrid);
  ASSERT_TRUE(WaitCell(grid, 0, 0, kSelected));
  ASSERT_TRUE(RealMouseDown(grid, kPitch * 2 + 5, kPitch * 3 + 5));
  ASSERT_TRUE(RealMouseMove(grid, kPitch + 5, kPitch * 2 + 5));
  ASSERT_TRUE(RealMouseMove(grid, 5, kPitch + 5));
  EXPECT_TRUE(WaitCell(grid, 1, 1, kOutline));
  ASSERT_TRUE(RealMouseUp(grid, 5, kPitch + 5));
  for (int c = 0; c <= 2; ++c)
    for (int r = 1; r <= 3; ++r) EXPECT_TRUE(WaitCell(grid, c, r, kSelected)) << c << "," << r;
  ASSERT_TRUE(Click(In(editor, ids::kAreaOK)));
  ASSERT_TRUE(WaitUntil([&] { return !IsShown(editor); }, kWaitMs));
  want.motion[0].area.rows[1] = want.motion[0].area.rows[2] = want.motion[0].area.rows[3] = 0xE000;

  // Segment length.
  ASSERT_NO_FATAL_FAILURE(Page(3));
  EXPECT_EQ(GetText(Child(ids::kSegment)), "60");
  Type(ids::kSegment, "120");
  want.segment_minutes = 120;

  EXPECT_EQ(PressApply(), English("IDM_M30"));
  EXPECT_FALSE(IsEnabled(Child(ids::kApply)));
  EXPECT_EQ(rec_.Count("rx cmd=0x1002"), 1);
  EXPECT_EQ(rec_.Count("rx cmd=0x101a"), 1);
  EXPECT_EQ(rec_.Count("violation"), 0);
  EXPECT_EQ(Field(rec_.Wait("rx cmd=0x1002", kWaitMs, mark), "len"), "4355");
  EXPECT_EQ(rec_.Control("config sys"), "ok " + SysHex(want));
  EXPECT_EQ(rec_.Control("config rec"), "ok " + RecHex(wantRec));

  std::string log;
  ASSERT_TRUE(ReadFile(folder_.Path() + "LocalLog.ini", log));
  EXPECT_NE(log.find("Gate  " + English("IDS_WRITELOG1")), std::string::npos) << log;
  ASSERT_TRUE(Click(Child(ids::kReturn)));
  EXPECT_TRUE(WaitForWindowGone(dlg_, kWaitMs));
}

// What Apply refuses, each with its message and nothing sent; then what
// passes is sent.
TEST_F(korvex_RecConfig, ApplyRefusesBadPeriodsRecordTimesAndSegments) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(OpenRecordConfig());
  const int start = ids::kTimerStartBase, end = ids::kTimerEndBase, on = ids::kTimerSwitchBase;

  // Timer: an empty period passes the store, not the check.
  Type(start, "08:00");
  Type(end, "08:00");
  ASSERT_NO_FATAL_FAILURE(Check(Child(on), true));
  EXPECT_EQ(PressApply(), English("IDM_M131"));
  // The page cannot be left either. Posted: the refusal shows a box first.
  PostMessageA(Child(ids::kPages), TCM_SETCURFOCUS, 1, 0);
  EXPECT_EQ(AnswerBox(), English("IDM_M131"));
  ASSERT_TRUE(Sync(dlg_));
  // (wine's tab control marks the tab asked for even when the change is
  // refused; the page shown is what the operator works on)
  EXPECT_TRUE(IsShown(Child(start)));
  EXPECT_FALSE(Shown(ids::kAlarmRecordTime));
  Type(end, "24:01");
  EXPECT_EQ(PressApply(), English("IDM_M32"));
  Type(end, "24:00");

  // Alarm input: the same period is refused by the store.
  ASSERT_NO_FATAL_FAILURE(Page(1));
  Type(ids::kAlarmStartBase, "08:00");
  Type(ids::kAlarmEndBase, "08:00");
  ASSERT_NO_FATAL_FAILURE(Check(Child(ids::kAlarmSwitchBase), true));
  EXPECT_EQ(PressApply(), English("IDM_M113") + "1" + English("IDM_M114"));
  Type(ids::kAlarmEndBase, "09:00");
  // A blank record time becomes the least one.
  Type(ids::kAlarmRecordTime, "");
  EXPECT_EQ(PressApply(), English("IDM_M111") + "0 : " + English("IDM_M112"));
  EXPECT_EQ(GetText(Child(ids::kAlarmRecordTime)), "30");
  EXPECT_EQ(rec_.Count("rx cmd=0x1002"), 0);

  // Segment lengths.
  ASSERT_NO_FATAL_FAILURE(Page(3));
  struct Case {
    const char* text;
    bool passes;
  };
  const Case cases[] = {{"1", false}, {"241", false}, {"2a", false}, {"", false}, {"2", true}, {"240", true}};
  int writes = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("segment \"") + c.text + "\"");
    Type(ids::kSegment, c.text);
    EXPECT_EQ(PressApply(), English(c.passes ? "IDM_M30" : "IDM_M33"));
    if (c.passes) ++writes;
    EXPECT_EQ(rec_.Count("rx cmd=0x1002"), writes);
    EXPECT_EQ(rec_.Count("rx cmd=0x101a"), writes);
  }
  korvex::DVRSYSCONFIG got;
  ASSERT_NO_FATAL_FAILURE(HeldSysConfig(&got));
  EXPECT_EQ(got.segment_minutes, 240);
  EXPECT_EQ(got.alarm_inputs[0].record_time, 30);
  EXPECT_EQ(got.timers[0].periods[0].end_hour, 24);
  EXPECT_EQ(got.alarm_inputs[0].periods[0].end_hour, 9);
}

// A recorder that holds no segment length: Apply from another page refuses
// it, and the segment page comes up with the focus in its edit, so that the
// operator types a length and the next Apply writes it.
TEST_F(korvex_RecConfig, ARefusedSegmentShowsItsPageBeforeItTakesTheFocus) {
  seeded_.segment_minutes = 0;
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(OpenRecordConfig());
  ASSERT_EQ(CurrentTab(Child(ids::kPages)), 0);
  ASSERT_FALSE(Shown(ids::kSegment));
  const int quality = ComboIndex(Child(ids::kTimerQuality));
  Choose(ids::kTimerQuality, quality == 0 ? 1 : 0);
  EXPECT_EQ(PressApply(), English("IDM_M33"));
  const HWND segment = Child(ids::kSegment);
  EXPECT_TRUE(WaitUntil([&] { return FocusOf(dlg_) == segment; }, kWaitMs));
  EXPECT_TRUE(IsShown(segment)) << "the focus is in a field nobody sees";
  EXPECT_EQ(CurrentTab(Child(ids::kPages)), 3);
  EXPECT_EQ(rec_.Count("rx cmd=0x1002"), 0);

  // The keys reach the edit the focus is in.
  Type(ids::kSegment, "");
  ASSERT_TRUE(RealKeys(dlg_, {'3'}));
  ASSERT_TRUE(RealKeys(dlg_, {'0'}));
  EXPECT_EQ(GetText(segment), "30");
  EXPECT_EQ(PressApply(), English("IDM_M30"));
  EXPECT_EQ(rec_.Count("rx cmd=0x1002"), 1);
  korvex::DVRSYSCONFIG got;
  ASSERT_NO_FATAL_FAILURE(HeldSysConfig(&got));
  EXPECT_EQ(got.segment_minutes, 30);
}

// Values no item of their list shows select nothing and go back as the
// recorder holds them; an item the operator picks is written.
TEST_F(korvex_RecConfig, ValuesOutsideTheListsAreWrittenBackAsRead) {
  seeded_.timers[0].quality = 7;
  seeded_.timers[0].frame_rate = 9;
  seeded_.timers[0].frame_mode = 3;
  seeded_.alarm_inputs[0].output_port = 12;
  seeded_.alarm_inputs[0].quality = 6;
  seeded_.motion[0].quality = 8;
  seeded_.motion[0].frame_mode = 2;
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(OpenRecordConfig());
  const int unlisted[] = {ids::kTimerQuality, ids::kTimerFrameRate, ids::kTimerFrameMode};
  for (int id : unlisted) EXPECT_EQ(ComboIndex(Child(id)), -1) << "control " << id;
  // Every page is shown and stored once.
  for (int page : {1, 2, 0}) ASSERT_NO_FATAL_FAILURE(Page(page));
  ASSERT_NO_FATAL_FAILURE(Page(3));
  Type(ids::kSegment, "75");
  EXPECT_EQ(PressApply(), English("IDM_M30"));
  korvex::DVRSYSCONFIG want = seeded_;
  want.segment_minutes = 75;
  EXPECT_EQ(rec_.Control("config sys"), "ok " + SysHex(want));

  ASSERT_NO_FATAL_FAILURE(Page(2));
  Choose(ids::kMotionQuality, 1);
  EXPECT_EQ(PressApply(), English("IDM_M30"));
  want.motion[0].quality = 1;
  EXPECT_EQ(rec_.Control("config sys"), "ok " + SysHex(want));
}

// A period that is no time of the day, left behind on a channel the list has
// moved away from, is refused by Apply: the dialog shows that channel's page
// and nothing is written.
TEST_F(korvex_RecConfig, ApplyChecksThePeriodsOfEveryChannel) {
  struct Case {
    const char* what;
    int page, list, start, end, on;
  };
  const Case cases[] = {
      {"timer", 0, ids::kTimerChannel, ids::kTimerStartBase + 4, ids::kTimerEndBase + 4, ids::kTimerSwitchBase + 4},
      {"motion", 2, ids::kMotionChannel, ids::kMotionStartBase, ids::kMotionEndBase, ids::kMotionSwitchBase},
  };
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(OpenRecordConfig());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Page(c.page));
    Choose(c.list, 0);
    ASSERT_TRUE(Sync(dlg_));
    Type(c.start, "23:00");
    Type(c.end, "25:30");
    ASSERT_NO_FATAL_FAILURE(Check(Child(c.on), true));
    // The channel list stores the page it leaves: the order of the times passes.
    Choose(c.list, 2);
    ASSERT_TRUE(Sync(dlg_));
    EXPECT_EQ(ComboIndex(Child(c.list)), 2);
    ASSERT_NO_FATAL_FAILURE(Page(c.page == 0 ? 3 : 0));
    EXPECT_EQ(PressApply(), English("IDM_M32"));
    EXPECT_EQ(rec_.Count("rx cmd=0x1002"), 0);
    EXPECT_TRUE(IsShown(Child(c.start)));
    EXPECT_EQ(ComboIndex(Child(c.list)), 0);
    EXPECT_EQ(GetText(Child(c.end)), "25:30");
    Type(c.end, "23:30");
  }
  EXPECT_EQ(PressApply(), English("IDM_M30"));
  EXPECT_EQ(rec_.Count("rx cmd=0x1002"), 1);
  korvex::DVRSYSCONFIG got;
  ASSERT_NO_FATAL_FAILURE(HeldSysConfig(&got));
  EXPECT_EQ(got.timers[0].periods[4].end_hour, 23);
  EXPECT_EQ(got.timers[0].periods[4].off, 0);
  EXPECT_EQ(got.motion[0].periods[0].end_minute, 30);
  EXPECT_EQ(got.motion[0].periods[0].off, 0);
}

// A refused write of the system record is told and leaves the session: the
// next Apply sends both records.
TEST_F(korvex_RecConfig, RefusedWriteCanBeAppliedAgain) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(OpenRecordConfig());
  ASSERT_NO_FATAL_FAILURE(Page(3));
  Type(ids::kSegment, "90");
  ASSERT_EQ(rec_.Control("fault admin.wrong-reply cmd=0x1002"), "ok");
  EXPECT_EQ(PressApply(), English("IDM_M31"));
  EXPECT_EQ(rec_.Count("rx cmd=0x1002"), 1);
  EXPECT_EQ(rec_.Count("rx cmd=0x101a"), 0);
  EXPECT_TRUE(IsEnabled(Child(ids::kApply)));
  EXPECT_EQ(PressApply(), English("IDM_M30"));
  EXPECT_EQ(rec_.Count("rx cmd=0x1002"), 2);
  EXPECT_EQ(rec_.Count("rx cmd=0x101a"), 1);
  korvex::DVRSYSCONFIG want = seeded_;
  want.segment_minutes = 90;
  EXPECT_EQ(rec_.Control("config sys"), "ok " + SysHex(want));
  EXPECT_EQ(rec_.Control("config rec"), "ok " + RecHex(seededRec_));
}

// A record configuration the recorder will not give: no dialog, the session
// ends, nothing is written.
TEST_F(korvex_RecConfig, RefusedOpeningFetchEndsTheSession) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(rec_.Control("fault admin.wrong-reply cmd=0x1018"), "ok");
  EXPECT_FALSE(ChooseRecordConfig());
  EXPECT_EQ(AnswerBox(), English("IDM_M8"));
  EXPECT_EQ(dlg_, nullptr);
  HWND config = Ctl(mainids::kRemoteConfigBtn);
  EXPECT_TRUE(WaitUntil([&] { return !IsEnabled(config); }, kWaitMs)) << "the session goes on";
  EXPECT_EQ(rec_.Count("rx cmd=0x1002"), 0);
  EXPECT_EQ(rec_.Count("rx cmd=0x101a"), 0);
}

// The grid: cells shown from the mask, a click toggles, the right button does
// nothing; Cancel, or OK without a press, leaves Apply off.
TEST_F(korvex_RecConfig, MotionGridTogglesCellsAndCancelChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(OpenRecordConfig());
  ASSERT_NO_FATAL_FAILURE(Page(2));
  const uint32_t cleared = RgbOf(GetSysColor(COLOR_DESKTOP));
  ASSERT_NE(cleared, kSelected);

  HWND editor = OpenChild(ids::kMotionArea, "TMotionAreaSet");
  ASSERT_NE(editor, nullptr);
  HWND grid = In(editor, ids::kAreaGrid);
  RECT client;
  GetClientRect(grid, &client);
  EXPECT_EQ(client.right, 16 * kPitch);
  EXPECT_EQ(client.bottom, 12 * kPitch);
  ASSERT_TRUE(WaitCell(grid, 0, 0, kSelected));
  EXPECT_EQ(CellColour(grid, 15, 11), kSelected);
  EXPECT_EQ(CellColour(grid, 1, 0), cleared);
  EXPECT_EQ(CellColour(grid, 15, 10), cleared);

  ASSERT_TRUE(RealClick(grid, kPitch * 5 + 3, kPitch * 5 + 3));
  EXPECT_TRUE(WaitCell(grid, 5, 5, kSelected));
  ASSERT_TRUE(RealClick(grid, kPitch * 0 + 3, kPitch * 0 + 3));
  EXPECT_TRUE(WaitCell(grid, 0, 0, cleared));
  ASSERT_TRUE(RealClick(grid, kPitch * 6 + 3, kPitch * 6 + 3, true));
  EXPECT_EQ(CellColour(grid, 6, 6), cleared);
  // A lost capture ends the drag: the release that follows toggles nothing.
  ASSERT_TRUE(RealMouseDown(grid, kPitch * 3 + 3, kPitch * 3 + 3));
  SendMessageA(grid, WM_CANCELMODE, 0, 0);
  ASSERT_TRUE(RealMouseUp(grid, kPitch * 3 + 3, kPitch * 3 + 3));
  EXPECT_EQ(CellColour(grid, 3, 3), cleared);
  // The grid paints itself again when uncovered.
  InvalidateRect(grid, nullptr, TRUE);
  ASSERT_TRUE(Sync(grid));
  EXPECT_TRUE(WaitCell(grid, 5, 5, kSelected));
  EXPECT_EQ(CellColour(grid, 0, 0), cleared);
  ASSERT_TRUE(Click(In(editor, ids::kAreaCancel)));
  ASSERT_TRUE(WaitUntil([&] { return !IsShown(editor); }, kWaitMs));
  ASSERT_TRUE(Sync(dlg_));
  EXPECT_FALSE(IsEnabled(Child(ids::kApply)));

  // Shown again: the channel's mask as read, and OK without a press.
  editor = OpenChild(ids::kMotionArea, "TMotionAreaSet");
  ASSERT_NE(editor, nullptr);
  grid = In(editor, ids::kAreaGrid);
  EXPECT_TRUE(WaitCell(grid, 0, 0, kSelected));
  EXPECT_EQ(CellColour(grid, 5, 5), cleared);
  ASSERT_TRUE(Click(In(editor, ids::kAreaOK)));
  ASSERT_TRUE(WaitUntil([&] { return !IsShown(editor); }, kWaitMs));
  ASSERT_TRUE(Sync(dlg_));
  EXPECT_FALSE(IsEnabled(Child(ids::kApply)));
}

RECT WholeScreen() {
  return RECT{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
              GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
              GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

// With the mouse: a press and release near any cell's far edge toggles that
// cell alone, the corners of the grid too; while the button is down the
// pointer is held to the grid's cells and the grid has the capture, and both
// end with the release.
TEST_F(korvex_RecConfig, MotionGridClickTogglesOnlyTheCellUnderTheMouse) {
  HWND editor = nullptr, grid = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenMotionEditor(&editor, &grid));
  const uint32_t cleared = RgbOf(GetSysColor(COLOR_DESKTOP));
  RECT cells{0, 0, 16 * kPitch, 12 * kPitch};
  MapWindowPoints(grid, nullptr, reinterpret_cast<POINT*>(&cells), 2);

  struct Case {
    int column, row;
    bool selectedBefore;
  };
  // The seeded mask has the top left and the bottom right cells.
  const Case cases[] = {{0, 0, true},  {15, 0, false}, {0, 11, false}, {15, 11, true},
                        {7, 5, false}, {3, 9, false},  {15, 6, false}, {9, 11, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("cell " + std::to_string(c.column) + "," + std::to_string(c.row));
    const std::vector<uint32_t> before = Cells(grid);
    ASSERT_EQ(before[c.row * 16 + c.column], c.selectedBefore ? kSelected : cleared);
    // The cell's last pixel, on the line that closes it.
    const int x = kPitch * c.column + kPitch - 1, y = kPitch * c.row + kPitch - 1;
    ASSERT_TRUE(RealMouseDown(grid, x, y));
    EXPECT_EQ(CaptureOf(grid), grid);
    EXPECT_TRUE(SameRect(PointerConfinement(), cells));
    const POINT held = PointerIn(grid);
    EXPECT_EQ(held.x, x);
    EXPECT_EQ(held.y, y);
    // Let go where the pointer stands, as a mouse does.
    ASSERT_TRUE(RealMouseUp(grid, held.x, held.y));
    EXPECT_EQ(CaptureOf(grid), nullptr);
    EXPECT_TRUE(SameRect(PointerConfinement(), WholeScreen()));
    EXPECT_TRUE(WaitCell(grid, c.column, c.row, c.selectedBefore ? cleared : kSelected));
    EXPECT_EQ(Differing(before, Cells(grid)),
              std::vector<std::string>{std::to_string(c.column) + "," + std::to_string(c.row)});
  }
  ASSERT_TRUE(Click(In(editor, ids::kAreaCancel)));
  ASSERT_TRUE(WaitUntil([&] { return !IsShown(editor); }, kWaitMs));
}

// With the mouse: a drag from inside the grid to beyond its bottom right
// corner is held on the last cell and toggles the rectangle up to it; after
// the release the pointer leaves the grid freely.
TEST_F(korvex_RecConfig, MotionGridDragBeyondTheCornerEndsOnTheLastCell) {
  HWND editor = nullptr, grid = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenMotionEditor(&editor, &grid));
  const uint32_t cleared = RgbOf(GetSysColor(COLOR_DESKTOP));
  const std::vector<uint32_t> before = Cells(grid);

  ASSERT_TRUE(RealMouseDown(grid, kPitch * 13 + 10, kPitch * 9 + 10));
  for (int step = 1; step <= 6; ++step)
    ASSERT_TRUE(RealMouseMove(grid, kPitch * 13 + 10 + step * 20, kPitch * 9 + 10 + step * 20));
  const POINT held = PointerIn(grid);
  EXPECT_EQ(held.x, 16 * kPitch - 1);
  EXPECT_EQ(held.y, 12 * kPitch - 1);
  EXPECT_TRUE(WaitCell(grid, 14, 11, kOutline));
  ASSERT_TRUE(RealMouseUp(grid, kPitch * 13 + 130, kPitch * 9 + 130));
  // Columns 13 to 15 of rows 9 to 11, each toggled: the bottom right one
  // was selected.
  EXPECT_TRUE(WaitCell(grid, 15, 11, cleared));
  std::vector<std::string> want;
  for (int r = 9; r <= 11; ++r)
    for (int c = 13; c <= 15; ++c) want.push_back(std::to_string(c) + "," + std::to_string(r));
  const std::vector<uint32_t> after = Cells(grid);
  EXPECT_EQ(Differing(before, after), want);
  EXPECT_EQ(after[9 * 16 + 13], kSelected);

  // Free again: the pointer goes beyond the grid, as far as the editor's
  // buttons.
  RECT okRect = ScreenRect(In(editor, ids::kAreaOK));
  POINT outside{okRect.left + 5, okRect.top + 5};
  ScreenToClient(grid, &outside);
  ASSERT_TRUE(RealMouseMove(grid, outside.x, outside.y));
  const POINT free = PointerIn(grid);
  EXPECT_EQ(free.x, outside.x);
  EXPECT_EQ(free.y, outside.y);
  EXPECT_TRUE(SameRect(PointerConfinement(), WholeScreen()));

  ASSERT_TRUE(Click(In(editor, ids::kAreaOK)));
  ASSERT_TRUE(WaitUntil([&] { return !IsShown(editor); }, kWaitMs));
}

// Record channels beyond the recorder's count come back as they went in;
// Cancel keeps the old mask and leaves Apply off.
TEST_F(korvex_RecConfig, RecordChannelsKeepHiddenBits) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(OpenRecordConfig());
  ASSERT_NO_FATAL_FAILURE(Page(1));
  Choose(ids::kAlarmInput, 1);
  ASSERT_TRUE(Sync(dlg_));
  EXPECT_FALSE(IsEnabled(Child(ids::kApply)));
  EXPECT_EQ(ComboIndex(Child(ids::kAlarmType)), 0);

  HWND channels = OpenChild(ids::kAlarmChannels, "TFmSetRecordChannel");
  ASSERT_NE(channels, nullptr);
  ASSERT_NO_FATAL_FAILURE(Check(In(channels, ids::kRecChannelBoxBase + 2), true));
  ASSERT_TRUE(Click(In(channels, ids::kRecChannelCancel)));
  ASSERT_TRUE(WaitForWindowGone(channels, kWaitMs));
  EXPECT_FALSE(IsEnabled(Child(ids::kApply)));

  channels = OpenChild(ids::kAlarmChannels, "TFmSetRecordChannel");
  ASSERT_NE(channels, nullptr);
  EXPECT_FALSE(IsShown(In(channels, ids::kRecChannelBoxBase + 16)));
  EXPECT_TRUE(IsChecked(In(channels, ids::kRecChannelBoxBase + 16)));
  EXPECT_FALSE(IsChecked(In(channels, ids::kRecChannelBoxBase + 2)));
  ASSERT_TRUE(Click(In(channels, ids::kRecChannelOK)));
  ASSERT_TRUE(WaitForWindowGone(channels, kWaitMs));
  ASSERT_TRUE(Sync(dlg_));
  EXPECT_TRUE(IsEnabled(Child(ids::kApply)));

  // Apply to all inputs copies the second input's mask and its type.
  ASSERT_TRUE(Click(Child(ids::kApplyAll)));
  EXPECT_EQ(PressApply(), English("IDM_M30"));
  korvex::DVRRECCONFIG wantRec = seededRec_;
  for (int i = 0; i < kChannels; ++i) wantRec.record_masks[i] = 0x8001;
  wantRec.alarm_input_types = 0;  // input 2's type: open
  EXPECT_EQ(rec_.Control("config rec"), "ok " + RecHex(wantRec));
}

// At the highest level every administration item opens its dialog, and the
// upgrade button the firmware dialog; each closes again.
TEST_F(korvex_RecConfig, AtTheHighestLevelEveryItemOpensItsDialog) {
  ASSERT_NO_FATAL_FAILURE(Start());
  struct Item {
    int row;  // -1: the upgrade button
    const char* cls;
  };
  const Item items[] = {{0, "TSystemConfig"},   {1, "TRecorderConfig"}, {3, "TFmRemoteRecord"},
                        {4, "TFmSystemSwitch"}, {6, "TFmWebUpgrade"},   {7, "TRemoteLog"},
                        {8, "TRemoteInformation"}, {-1, "TNewRemoteSys"}};
  for (const Item& item : items) {
    SCOPED_TRACE(item.cls);
    HWND dlg = ChooseAdminItem(item.row, item.cls);
    ASSERT_NE(dlg, nullptr);
    MessageBoxInfo box;
    EXPECT_FALSE(WaitForMessageBox(app_.Pid(), box, 300)) << box.text;
    PostMessageA(dlg, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsShown(dlg); }, kWaitMs));
    EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(main_) != FALSE; }, kWaitMs));
  }
  EXPECT_TRUE(IsEnabled(Ctl(mainids::kRemoteConfigBtn))) << "the session ended";
  EXPECT_EQ(rec_.Count("rx cmd=0x1002"), 0);
}

// A channel count the host book does not offer shows no box; OK gives the
// mask back as it came, and the channel lists follow the host book's count.
TEST_F(korvex_RecConfig, UnknownChannelCountShowsNoBox) {
  ASSERT_NO_FATAL_FAILURE(Start(3));
  ASSERT_NO_FATAL_FAILURE(OpenRecordConfig());
  EXPECT_EQ(ComboItems(Child(ids::kTimerChannel)), (std::vector<std::string>{"1", "2", "3"}));
  ASSERT_NO_FATAL_FAILURE(Page(1));
  EXPECT_EQ(ComboCount(Child(ids::kAlarmInput)), kChannels);
  HWND channels = OpenChild(ids::kAlarmChannels, "TFmSetRecordChannel");
  ASSERT_NE(channels, nullptr);
  for (int n = 1; n <= 16; ++n) EXPECT_FALSE(IsShown(In(channels, ids::kRecChannelBoxBase + n))) << "box " << n;
  EXPECT_TRUE(IsChecked(In(channels, ids::kRecChannelBoxBase + 3)));
  ASSERT_TRUE(Click(In(channels, ids::kRecChannelOK)));
  ASSERT_TRUE(WaitForWindowGone(channels, kWaitMs));
  ASSERT_TRUE(Sync(dlg_));
  EXPECT_EQ(PressApply(), English("IDM_M30"));
  EXPECT_EQ(rec_.Control("config rec"), "ok " + RecHex(seededRec_));
}

// A channel list stores the page into the block it leaves and shows the next
// one; a refused store keeps the list where it was. Only the timer channel
// counts as an edit.
TEST_F(korvex_RecConfig, ChannelListsStoreThePageTheyLeave) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(OpenRecordConfig());
  ASSERT_NO_FATAL_FAILURE(Page(2));
  Choose(ids::kMotionChannel, 1);
  ASSERT_TRUE(Sync(dlg_));
  EXPECT_EQ(GetText(Child(ids::kMotionSensitivity)), "31");
  EXPECT_EQ(GetText(Child(ids::kMotionPtz)), "02");
  EXPECT_FALSE(IsEnabled(Child(ids::kApply)));

  ASSERT_NO_FATAL_FAILURE(Page(1));
  Type(ids::kAlarmRecordTime, "");
  // Posted: the refusal shows a box before the change returns.
  HWND inputs = Child(ids::kAlarmInput);
  ASSERT_TRUE(PostMessageA(inputs, CB_SETCURSEL, 1, 0));
  ASSERT_TRUE(PostMessageA(GetParent(inputs), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(inputs), CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(inputs)));
  EXPECT_EQ(AnswerBox(), English("IDM_M111") + "1 : " + English("IDM_M112"));
  ASSERT_TRUE(Sync(dlg_));
  EXPECT_EQ(ComboIndex(Child(ids::kAlarmInput)), 0);
  EXPECT_EQ(GetText(Child(ids::kAlarmRecordTime)), "30");

  ASSERT_NO_FATAL_FAILURE(Page(0));
  Choose(ids::kTimerChannel, 1);
  ASSERT_TRUE(Sync(dlg_));
  EXPECT_EQ(ComboIndex(Child(ids::kTimerQuality)), 1);
  EXPECT_TRUE(IsEnabled(Child(ids::kApply)));
  EXPECT_EQ(rec_.Count("rx cmd=0x1002"), 0);
}

}  // namespace
