// The administrator recorder's status reports as the operator sees them in
// the status panel: Korvex and the simulated recorder run as processes of
// their own, the recorder sends its reports to port 999 over loopback, and
// the test reads the panel's lists and labels and the local event log.
#include <gtest/gtest.h>

#include <winsock2.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "client/Mainids.h"
#include "media/common/longtime.h"
#include "recorder/records/streamfileheader.h"
#include "recorder/records/streamfilename.h"
#include "tests/driver/guidriver.h"
#include "tests/korvex/korvexsession.h"
#include "tests/korvex/recordings.h"
#include "tests/support/smalldisk.h"
#include "tools/streamgen/testpattern.h"

using namespace guidriver;
using namespace korvextest;
using namespace testsupport;

namespace {

// The channel numbers of the alarm recordings in `folder`, in order; every
// file must carry the alarm record type.
std::vector<int> AlarmRecordedChannels(const std::string& folder) {
  std::vector<int> channels;
  for (const std::string& name : testsupport::FilesIn(folder)) {
    korvex::StreamFileInfo info;
    EXPECT_TRUE(korvex::ParseStreamFileName(name, &info)) << name;
    EXPECT_EQ(info.record_type, 1) << name;
    channels.push_back(info.channel_number);
  }
  std::sort(channels.begin(), channels.end());
  return channels;
}

// The start time a stream-file name gives, in seconds since 2000.
long long NamedTime(const std::string& name) {
  korvex::StreamFileInfo info;
  if (!korvex::ParseStreamFileName(name, &info)) return -2;
  const proto::DVRTIME& t = info.start;
  return media::TimeToLong(media::LOCAL_DATE{t.year, t.month, t.day}, media::LOCAL_TIME{t.hour, t.minute, t.second});
}

constexpr int kWaitMs = kRecsimWaitMs;
using Rows = std::vector<std::vector<std::string>>;

class korvex_Status : public KorvexSession {
 protected:
  korvex_Status() : KorvexSession("status") {}

  // "Gate" with four named channels, logged in as administrator with the
  // reports switched on.
  // `yardAlarmRecord` is the record mask of input 3 (channel "Yard"); every
  // channel's alarm recording lasts `alarmSeconds`.
  // `recorder` adds to the simulator's options; `autoReconnect` is the
  // book's setting.
  void StartAndLogIn(bool logIn = true, int yardAlarmRecord = 0, int alarmSeconds = 30,
                     const std::string& recorder = "", int autoReconnect = 0) {
    if (!rec_.Start("--channels 4 " + recorder)) GTEST_SKIP() << "no simulated recorder";
    std::string book = HostBookXml({{"Gate", "127.0.0.1", rec_.port(), 4,
                                     {{"Door", 1, alarmSeconds, 20}, {"Hall", 1, alarmSeconds, 40},
                                      {"Yard", 1, alarmSeconds, 60}, {"Roof", 1, alarmSeconds, 80}}}},
                                   autoReconnect);
    const size_t yard = book.find("Name=\"Yard\"");
    const size_t mask = book.find("AlarmRecord=\"0\"", yard);
    if (yard == std::string::npos || mask == std::string::npos) FAIL() << "host book without Yard";
    book.replace(mask, 15, "AlarmRecord=\"" + std::to_string(yardAlarmRecord) + "\"");
    ASSERT_NO_FATAL_FAILURE(StartKorvex(book));
    if (!logIn) return;
    const int mark = rec_.Mark();
    ASSERT_NO_FATAL_FAILURE(LogInAsAdministrator("1234", mainids::kRemoteConfigBtn));
    ASSERT_NE(rec_.Wait("reports on", kWaitMs, mark), "") << "status reports not switched on";
    ASSERT_TRUE(IsShown(Ctl(mainids::kStatusPanel)));
  }

  void Report(const std::string& args) { ASSERT_EQ(rec_.Control("report " + args), "ok") << args; }

  // Every report before it has been taken once this run-log row is shown.
  // A flood's waitMs is its own: how fast it is taken is measured by the
  // status benchmark, not here.
  void Settle(const std::string& tag, int waitMs = kWaitMs) {
    Report("log " + tag);
    ASSERT_TRUE(WaitUntil(
        [&] {
          Rows rows = ListViewRows(Ctl(mainids::kRemoteLogLV));
          return !rows.empty() && rows[0][0].size() >= tag.size() &&
                 rows[0][0].compare(rows[0][0].size() - tag.size(), tag.size(), tag) == 0;
        },
        waitMs))
        << "the run-log row " << tag << " never came";
  }

  // Once the connect button shows the logout (its last step), a run-log
  // report from another recorder is shown.
  void ExpectYardHeardOnceLoggedOut() {
    ASSERT_TRUE(WaitUntil(
        [&] {
          return !IsEnabled(Ctl(mainids::kRemoteConfigBtn)) &&
                 HintOf(Ctl(mainids::kRemoteConnectBtn)) == English("ID_MAIN_REMOTECONNECT_BH1");
        },
        kWaitMs))
        << "not logged out";
    Report("log from-yard from=127.0.0.2 to=127.0.0.1:999");
    EXPECT_TRUE(WaitUntil(
        [&] {
          auto rows = Column0(mainids::kRemoteLogLV);
          return !rows.empty() && rows[0].find("from-yard") != std::string::npos;
        },
        kWaitMs))
        << "the other recorder's report was not heard";
  }

  std::vector<std::string> Column0(int id) {
    std::vector<std::string> out;
    for (const auto& r : ListViewRows(Ctl(id))) out.push_back(r.empty() ? "" : r[0]);
    return out;
  }

  // The [ALARM] section's entries of LocalLog.ini holding `text`.
  int AlarmLogEntries(const std::string& text) {
    std::string ini;
    if (!ReadFile(folder_.Path() + "LocalLog.ini", ini)) return -1;
    const size_t at = ini.find("[ALARM]");
    if (at == std::string::npos) return 0;
    int n = 0;
    for (size_t p = ini.find(text, at); p != std::string::npos; p = ini.find(text, p + 1)) ++n;
    return n;
  }
};

TEST_F(korvex_Status, RisingAndFallingAlarmInputsGiveRowsAndLocalLogEntries) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  const std::string on = English("IDS_UDP_S18"), off = English("IDS_UDP_S19");
  Report("alarms mask=1");
  ASSERT_TRUE(WaitUntil([&] { return Column0(mainids::kRemoteAlarmLV).size() == 1; }, kWaitMs));
  Report("alarms mask=5");
  ASSERT_TRUE(WaitUntil([&] { return Column0(mainids::kRemoteAlarmLV).size() == 2; }, kWaitMs));
  EXPECT_EQ(Column0(mainids::kRemoteAlarmLV), (std::vector<std::string>{"2: 3 " + on, "1: 1 " + on}));

  // Input 5 lies beyond the recorder's four channels: no row and no entry;
  // the mask keeps it, so the next report changes input 1 only.
  Report("alarms mask=0x15");
  Report("alarms mask=0x14");
  ASSERT_NO_FATAL_FAILURE(Settle("after-inputs"));
  EXPECT_EQ(Column0(mainids::kRemoteAlarmLV), (std::vector<std::string>{"3: 1 " + off, "2: 3 " + on, "1: 1 " + on}));

  EXPECT_EQ(AlarmLogEntries("Gate : 3 " + on), 1);
  EXPECT_EQ(AlarmLogEntries("Gate : 1 " + on), 1);
  EXPECT_EQ(AlarmLogEntries("Gate : 1 " + off), 1);
  EXPECT_EQ(AlarmLogEntries("Gate : 5 "), 0);
}

TEST_F(korvex_Status, ChannelUserDiskAndRunLogReportsFillThePanel) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  const auto E = [](const char* id) { return English(id); };

  // Built: state 2 shows "IDS_UDP_S20" as its event, state 7 has no text of
  // its own; the record beyond the four channels gets no row.
  Report("channels states=0,2,7,1,1 events=0,1,1,3,0 signals=0,1,0,1,0");
  ASSERT_TRUE(WaitUntil([&] { return ListViewRows(Ctl(mainids::kChannelStatusLV)).size() == 4; }, kWaitMs));
  EXPECT_EQ(ListViewRows(Ctl(mainids::kChannelStatusLV)),
            (Rows{{"Door", E("IDS_UDP_S8"), E("IDS_UDP_S20"), E("IDS_UDP_S16")},
                  {"Hall", E("IDS_UDP_S10"), E("IDS_UDP_S20"), E("IDS_UDP_S17")},
                  {"Yard", "", E("IDS_UDP_S20"), E("IDS_UDP_S16")},
                  {"Roof", E("IDS_UDP_S9"), E("IDS_UDP_S15"), E("IDS_UDP_S17")}}));

  // Updated in place; a record whose channel names no row (channel 9) changes nothing.
  Report("channels states=1,1 events=0,9 signals=1,1");
  Report("raw 00001078 0001 00000009000000030000");
  ASSERT_NO_FATAL_FAILURE(Settle("after-channels"));
  EXPECT_EQ(ListViewRows(Ctl(mainids::kChannelStatusLV)),
            (Rows{{"Door", E("IDS_UDP_S9"), E("IDS_UDP_S12"), E("IDS_UDP_S17")},
                  {"Hall", E("IDS_UDP_S9"), "", E("IDS_UDP_S17")},
                  {"Yard", "", E("IDS_UDP_S20"), E("IDS_UDP_S16")},
                  {"Roof", E("IDS_UDP_S9"), E("IDS_UDP_S15"), E("IDS_UDP_S17")}}));

  // Users of privilege 4 or type 6 are not listed.
  Report("users user=0:0:10.1.2.3:0 user=4:1:10.0.0.4:0 user=1:6:10.0.0.5:0 user=3:5:192.168.1.20:86461");
  ASSERT_TRUE(WaitUntil([&] { return ListViewRows(Ctl(mainids::kUserMessageLV)).size() == 2; }, kWaitMs));
  EXPECT_EQ(ListViewRows(Ctl(mainids::kUserMessageLV)),
            (Rows{{" 10.  1.  2.  3", E("IDS_UDP_S1"), E("IDS_UDP_S4"), "2000-01-01 00:00:00"},
                  {"192.168.  1. 20", E("IDS_UDP_S32"), E("IDS_UDP_S7"), "2000-01-02 00:01:01"}}));

  Report("disk used=7 capacity=250000");
  ASSERT_TRUE(WaitUntil([&] { return GetText(Ctl(mainids::kDiskContainLabel)) == "250000M"; }, kWaitMs));
  EXPECT_EQ(GetText(Ctl(mainids::kDiskUsedPercent)), " 7%");

  // A run-log text of 52 bytes without its zero ends at the datagram's end.
  const std::string cut(52, 'A');
  std::string hex = "0000107a07e80c0d0e0f1000";
  for (size_t i = 0; i < cut.size(); ++i) hex += "41";
  Report("raw " + hex);
  ASSERT_NO_FATAL_FAILURE(Settle("disk full"));
  const std::vector<std::string> log = Column0(mainids::kRemoteLogLV);
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[1], "2: 2024-12-13 14:15:16 " + cut);
  EXPECT_EQ(log[0].substr(0, 3), "3: ");
}

TEST_F(korvex_Status, OnlyTheAdministratorsRecorderIsHeardAndBrokenReportsEndInTime) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  const std::string on = English("IDS_UDP_S18");
  // Another recorder's reports are dropped while logged in.
  Report("alarms mask=1 from=127.0.0.2");
  Report("log stranger from=127.0.0.2");
  ASSERT_NO_FATAL_FAILURE(Settle("own"));
  EXPECT_TRUE(Column0(mainids::kRemoteAlarmLV).empty());
  EXPECT_EQ(Column0(mainids::kRemoteLogLV).size(), 1u);

  // A header without its follow-up, then a whole report: the second is shown.
  Report("raw 00001079");
  Report("alarms mask=2");
  ASSERT_TRUE(WaitUntil([&] { return Column0(mainids::kRemoteAlarmLV).size() == 1; }, kWaitMs));
  EXPECT_EQ(Column0(mainids::kRemoteAlarmLV)[0], "1: 2 " + on);

  // 65535 records announced, two sent: the listener is free again after its
  // wait and takes the next report; the two are shown.
  Report("channels count=65535 states=2,2");
  ASSERT_NO_FATAL_FAILURE(Settle("freed"));
  EXPECT_EQ(ListViewRows(Ctl(mainids::kChannelStatusLV)).size(), 2u);

  // Logged out, every sender is heard.
  ClickButton(mainids::kRemoteConnectBtn);
  ASSERT_NO_FATAL_FAILURE(ExpectYardHeardOnceLoggedOut());
}

// A session ended by a wrong reply, not by the button: every sender is heard
// just the same.
TEST_F(korvex_Status, AfterASessionEndedByAWrongReplyEverySenderIsHeard) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  ASSERT_EQ(rec_.Control("fault admin.wrong-reply cmd=0x1000"), "ok");
  EXPECT_EQ(ChooseAdminItem(0, "TSystemConfig"), nullptr) << "the system configuration opened on a wrong reply";
  EXPECT_EQ(AnswerBox(), English("IDM_M10"));
  ASSERT_NO_FATAL_FAILURE(ExpectYardHeardOnceLoggedOut());
}

TEST_F(korvex_Status, ATakenPortIsToldAndKorvexRunsOn) {
  SOCKET taken = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  ASSERT_NE(taken, INVALID_SOCKET);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_ANY);
  at.sin_port = htons(999);
  ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&at), sizeof at), 0) << "port 999 is not free for the test";
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn(false));
  MessageBoxInfo box;
  ASSERT_TRUE(WaitForMessageBox(app_.Pid(), box, kWaitMs)) << "no box";
  EXPECT_EQ(box.text, "Bind Error");
  EXPECT_EQ(box.title, "Error");
  // In front of the full-screen main window: the box belongs to it.
  EXPECT_EQ(GetWindow(box.hwnd, GW_OWNER), main_);
  ASSERT_TRUE(PressMessageBoxButton(box, "OK"));
  ASSERT_TRUE(WaitForWindowGone(box.hwnd, kWaitMs));
  // The program goes on: the administrator login works.
  const int mark = rec_.Mark();
  ASSERT_NO_FATAL_FAILURE(LogInAsAdministrator("1234", mainids::kRemoteConfigBtn));
  EXPECT_NE(rec_.Wait("reports on", kWaitMs, mark), "");
  closesocket(taken);
}

// Input 3's channels 1 and 3 are not shown: each is opened quietly in an idle
// window, recorded as an alarm recording into Mpeg\ while its light blinks
// yellow, and closed after the 8 s of its channel. A second alarm meanwhile
// opens nothing more and does not extend the first. (The time leaves room
// for the checks before the second alarm on a loaded machine: an alarm after
// the first recordings ended rightly opens new ones.)
TEST_F(korvex_Status, AlarmOpensAndRecordsItsLinkedChannelsForTheirTime) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn(true, 0b101, 8));
  const std::string mpeg = folder_.Path() + "Mpeg\\";
  ASSERT_TRUE(FilesIn(mpeg).empty());
  const int mark = rec_.Mark();
  Report("alarms mask=4");
  ASSERT_TRUE(WaitUntil([&] { return FilesIn(mpeg).size() == 2; }, 30000)) << "no alarm recordings";
  EXPECT_NE(rec_.Wait("stream-start ch=0", kWaitMs, mark), "");
  EXPECT_NE(rec_.Wait("stream-start ch=2", kWaitMs, mark), "");
  EXPECT_EQ(AlarmRecordedChannels(mpeg), (std::vector<int>{1, 3}));
  EXPECT_TRUE(WaitForClientPixel(Ctl(mainids::kLightBtn1), 7, 7, Rgb(255, 255, 0), kWaitMs)) << "light 1 not yellow";

  // The same input again while both record: nothing new is opened.
  Report("alarms mask=0");
  Report("alarms mask=4");
  // Both windows close after their time; the light goes out.
  ASSERT_NE(rec_.Wait("close ch=0", 30000, mark), "") << "window of channel 1 not closed";
  ASSERT_NE(rec_.Wait("close ch=2", 30000, mark), "") << "window of channel 3 not closed";
  ASSERT_NO_FATAL_FAILURE(Settle("after-alarm"));
  EXPECT_EQ(rec_.Count("stream-start from=" + std::to_string(mark)), 2);
  EXPECT_EQ(FilesIn(mpeg).size(), 2u);
  // Each file holds the stream behind its header, and is named by the time
  // of the stream it starts with.
  for (const std::string& name : FilesIn(mpeg)) {
    std::string bytes;
    ASSERT_TRUE(ReadFile(mpeg + name, bytes));
    ASSERT_GT(bytes.size(), korvex::kStreamFileHeaderSize) << name;
    const long long first = FramesOf(bytes).firstTime, named = NamedTime(name);
    EXPECT_TRUE(first >= named && first <= named + 3) << name << ": first frame at " << first << ", named " << named;
  }

  // Input 1 links no channel: its own channel is not shown, so nothing opens.
  const int quiet = rec_.Mark();
  Report("alarms mask=5");
  ASSERT_NO_FATAL_FAILURE(Settle("after-flag"));
  EXPECT_TRUE(HoldsFor(1500, [&] { return rec_.Count("stream-start from=" + std::to_string(quiet)) == 0; }));
}

// 1200 run-log reports at about a thousand a second, then input 3's alarm:
// the alarm's linked recording starts in time however many rows wait to be
// shown, and every row comes, in order, the list keeping the newest 1000.
TEST_F(korvex_Status, AnAlarmBehindARunLogBurstRecordsInTimeAndTheListKeepsTheNewestRows) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn(true, 0b100, 30));
  const int mark = rec_.Mark();
  ASSERT_NO_FATAL_FAILURE(Report("log burst count=1200 gap=1"));
  ASSERT_NO_FATAL_FAILURE(Report("alarms mask=4"));
  // The quiet connect of an idle window takes well under a second on a quiet
  // machine and up to about 5 s with twice as many test lanes as cores; a
  // backlog of rows in front of the alarm costs tens of seconds.
  constexpr int kAlarmBoundMs = 10000;
  ASSERT_NE(rec_.Wait("stream-start ch=2", kAlarmBoundMs, mark), "") << "the alarm waited behind the rows";

  ASSERT_NO_FATAL_FAILURE(Settle("after-burst"));
  const std::vector<std::string> log = Column0(mainids::kRemoteLogLV);
  ASSERT_EQ(log.size(), 1000u);
  // Rows 1201 (the settling one) down to 202 ("burst 202").
  for (size_t i = 1; i < log.size(); ++i) {
    const int row = 1201 - static_cast<int>(i);
    const std::string head = std::to_string(row) + ": ", tail = " burst " + std::to_string(row);
    ASSERT_TRUE(log[i].compare(0, head.size(), head) == 0 && log[i].size() > tail.size() &&
                log[i].compare(log[i].size() - tail.size(), tail.size(), tail) == 0)
        << "row " << i << ": " << log[i];
  }
  EXPECT_EQ(log[0].substr(0, 6), "1201: ");
}

// Input 1 going on and off 1002 times in a row: the alarm list keeps the
// newest 1000 rows, numbered on from the dropped ones.
TEST_F(korvex_Status, TheAlarmListKeepsItsNewestThousandRows) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  const std::string on = English("IDS_UDP_S18"), off = English("IDS_UDP_S19");
  constexpr int kRows = 1002;
  for (int i = 0; i < kRows; ++i) ASSERT_NO_FATAL_FAILURE(Report(i % 2 ? "alarms mask=0" : "alarms mask=1"));
  // Every rising input is also an alarm notice of its own on the window
  // thread (a host-book lookup and the alarm sound each), so 501 of them take
  // longer than one wait on a loaded machine.
  ASSERT_NO_FATAL_FAILURE(Settle("after-alarms", 120000));
  const std::vector<std::string> rows = Column0(mainids::kRemoteAlarmLV);
  ASSERT_EQ(rows.size(), 1000u);
  for (size_t i = 0; i < rows.size(); ++i) {
    const int row = kRows - static_cast<int>(i);
    ASSERT_EQ(rows[i], std::to_string(row) + ": 1 " + (row % 2 ? on : off)) << "row " << i;
  }
}

// The light of wall window k (from 0) at its middle, as the screen shows it.
uint32_t LightPixel(HWND light) {
  Image img = CaptureClient(light);
  return img.width > 7 && img.height > 7 ? img.At(7, 7) : 0xFFFFFFFF;
}

const uint32_t kGreen = Rgb(0, 128, 0), kYellow = Rgb(255, 255, 0), kRed = Rgb(255, 0, 0);

// Input 3 links channels 1 and 3, both live in windows 1 and 2: each is
// recorded as an alarm recording into Mpeg\ while its light blinks yellow,
// and after the 2 s of its channel the recording ends and the light turns
// green and stays so; both windows stay live and nothing new is opened.
TEST_F(korvex_Status, AlarmRecordsTheLiveWindowsOfItsChannelsThenTheirLightsTurnGreen) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn(true, 0b101, 2));
  const std::string mpeg = folder_.Path() + "Mpeg\\";
  HWND door = WallWindow(0), yard = WallWindow(1);
  ASSERT_NO_FATAL_FAILURE(ConnectLive(door, "Gate", "Door"));
  ASSERT_NO_FATAL_FAILURE(ConnectLive(yard, "Gate", "Yard"));
  ASSERT_TRUE(WaitUntil([&] { return ShowsColourBars(door) && ShowsColourBars(yard); }, 30000)) << "not live";
  HWND light1 = Ctl(mainids::kLightBtn1), light2 = Ctl(mainids::kLightBtn1 + 1);
  ASSERT_TRUE(WaitForClientPixel(light1, 7, 7, kGreen, kWaitMs));
  ASSERT_TRUE(WaitForClientPixel(light2, 7, 7, kGreen, kWaitMs));
  ASSERT_TRUE(FilesIn(mpeg).empty());

  const int mark = rec_.Mark();
  Report("alarms mask=4");
  ASSERT_TRUE(WaitUntil([&] { return FilesIn(mpeg).size() == 2; }, 30000)) << "no alarm recordings";
  EXPECT_EQ(AlarmRecordedChannels(mpeg), (std::vector<int>{1, 3}));
  EXPECT_TRUE(WaitForClientPixel(light1, 7, 7, kYellow, kWaitMs)) << "light 1 not yellow";
  EXPECT_TRUE(WaitForClientPixel(light2, 7, 7, kYellow, kWaitMs)) << "light 2 not yellow";

  // After the time: green, and no longer blinking (the blink is 500 ms).
  ASSERT_TRUE(WaitUntil([&] { return LightPixel(light1) == kGreen && LightPixel(light2) == kGreen; }, 20000))
      << "the lights did not turn green";
  std::vector<uint64_t> sizes;
  for (const std::string& name : FilesIn(mpeg)) sizes.push_back(std::filesystem::file_size(mpeg + name));
  EXPECT_TRUE(HoldsFor(1500, [&] { return LightPixel(light1) == kGreen && LightPixel(light2) == kGreen; }));
  // The recordings have ended: the files no longer grow.
  std::vector<uint64_t> later;
  for (const std::string& name : FilesIn(mpeg)) later.push_back(std::filesystem::file_size(mpeg + name));
  EXPECT_EQ(later, sizes);
  for (uint64_t size : later) EXPECT_GT(size, 256u);
  // Both windows are still live: nothing was closed or opened.
  EXPECT_TRUE(ShowsColourBars(door));
  EXPECT_TRUE(ShowsColourBars(yard));
  EXPECT_EQ(rec_.Count("close from=" + std::to_string(mark)), 0);
  EXPECT_EQ(rec_.Count("stream-start from=" + std::to_string(mark)), 0);
}

// Input 3's alarm records channel 3, live in window 1, onto a small disk that
// fills: the recording ends with its last whole frame, the light no longer
// shows a recording but the alarm, the operator is told in the string file's
// words and the alarm log says so; the window stays live.
TEST_F(korvex_Status, AnAlarmRecordingTheDiskCannotTakeEndsWholeAndTheWindowStaysLive) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn(true, 0b100, 60));
  const std::string mpeg = folder_.Path() + "Mpeg\\";
  HWND yard = WallWindow(0);
  ASSERT_NO_FATAL_FAILURE(ConnectLive(yard, "Gate", "Yard"));
  ASSERT_TRUE(WaitUntil([&] { return ShowsColourBars(yard); }, 30000)) << "not live";
  HWND light = Ctl(mainids::kLightBtn1);
  ASSERT_TRUE(WaitForClientPixel(light, 7, 7, kGreen, kWaitMs));
  SmallDisk disk((48 << 10) + (64 << 10), mpeg);
  ASSERT_TRUE(disk.Ok()) << "no small disk (the test mounts a tmpfs and must run as root)";
  ASSERT_TRUE(FillDiskLeaving(mpeg + "filler", 48 << 10));

  const int mark = rec_.Mark();
  Report("alarms mask=4");
  EXPECT_EQ(AnswerBox(nullptr, 30000), English("IDM_RECORD_CUT"));
  EXPECT_TRUE(WaitUntil([&] { return LightPixel(light) == kRed; }, kWaitMs)) << "the light does not show the alarm";
  EXPECT_TRUE(HoldsFor(1500, [&] { return LightPixel(light) != kYellow; })) << "the light shows a recording";
  std::vector<std::string> files = FilesIn(mpeg);
  files.erase(std::remove(files.begin(), files.end(), "filler"), files.end());
  ASSERT_EQ(files.size(), 1u);
  korvex::StreamFileInfo info;
  ASSERT_TRUE(korvex::ParseStreamFileName(files[0], &info)) << files[0];
  EXPECT_EQ(info.record_type, 1) << files[0];
  EXPECT_EQ(info.channel_number, 3) << files[0];
  std::string bytes;
  ASSERT_TRUE(ReadFile(mpeg + files[0], bytes));
  const StreamFileFrames frames = FramesOf(bytes);
  EXPECT_GT(frames.frames, 0);
  EXPECT_EQ(korvex::kStreamFileHeaderSize + frames.bytes, bytes.size()) << frames.frames << " whole frames";
  EXPECT_GT(bytes.size(), size_t(16) << 10);
  // The alarm log tells it.
  EXPECT_TRUE(WaitUntil([&] {
    std::string log;
    return ReadFile(folder_.Path() + "LocalLog.ini", log) && log.find(English("IDS_ALARMREC_DISK_FULL")) != std::string::npos;
  }, kWaitMs)) << "not in the local log";
  // The window plays on.
  EXPECT_TRUE(ShowsColourBars(yard));
  EXPECT_EQ(rec_.Count("close from=" + std::to_string(mark)), 0);
  EXPECT_EQ(rec_.Count("stream-stop from=" + std::to_string(mark)), 0);
}

// Input 3 opens channels 1 and 3 with reconnecting on, and the reply to one
// of the two stream opens is lost on the way. That window is not given up
// with a box: it reconnects as a window whose stream was cut does, and the
// alarm records both channels.
TEST_F(korvex_Status, AnAlarmWindowWhoseStreamOpenReplyIsLostReconnectsAndRecords) {
  ShortenRecorderWait();
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn(true, 0b101, 60, "", 1));
  const std::string mpeg = folder_.Path() + "Mpeg\\";
  ASSERT_TRUE(FilesIn(mpeg).empty());
  const int mark = rec_.Mark();
  ASSERT_EQ(rec_.Control("fault datagram.drop cmd=0x105a"), "ok");
  Report("alarms mask=4");
  ASSERT_NE(rec_.Wait("drop cmd=0x105a", kWaitMs, mark), "") << "no stream reply was lost";
  ASSERT_TRUE(WaitUntil([&] { return FilesIn(mpeg).size() == 2; }, 60000))
      << "alarm recordings: " << FilesIn(mpeg).size() << " of 2";
  EXPECT_EQ(AlarmRecordedChannels(mpeg), (std::vector<int>{1, 3}));
  // The lost one was opened again: three stream starts for two windows.
  EXPECT_GE(rec_.Count("stream-start from=" + std::to_string(mark)), 3);
  MessageBoxInfo box;
  EXPECT_FALSE(WaitForMessageBox(app_.Pid(), box, 500)) << box.text;
  EXPECT_EQ(rec_.Count("violation"), 0) << rec_.Wait("violation", 0, 0);
}

// Yard is live in window 1 with reconnecting on, and input 3's alarm records
// it for 30 s; a few seconds into the recording the recorder cuts the
// stream. The recording is not lost with the stream: its file is finished at
// the cut, and once the window is back the alarm goes on in a new file until
// its time is over. Each file holds whole frames only, a key picture among
// them, no more frames than the recorder sent that stream, and the two
// together span the alarm's time. Over TCP the cut shows at once, over UDP
// after 5 s without a datagram.
class korvex_StatusCut : public korvex_Status, public ::testing::WithParamInterface<const char*> {};

TEST_P(korvex_StatusCut, AnAlarmRecordingCutWithItsStreamGoesOnAfterTheReconnect) {
  constexpr int kAlarmSeconds = 30;
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn(true, 0b100, kAlarmSeconds, std::string("--transport ") + GetParam(), 1));
  if (IsSkipped()) return;
  const std::string mpeg = folder_.Path() + "Mpeg\\";
  HWND yard = WallWindow(0);
  int mark = rec_.Mark();
  ASSERT_NO_FATAL_FAILURE(ConnectLive(yard, "Gate", "Yard"));
  const std::string first = rec_.Wait("stream-start ch=2 ", kWaitMs, mark);
  ASSERT_NE(first, "") << "Yard not shown";
  ASSERT_TRUE(WaitUntil([&] { return ShowsColourBars(yard); }, 30000)) << "not live";

  mark = rec_.Mark();
  Report("alarms mask=4");
  ASSERT_TRUE(WaitUntil([&] { return FilesIn(mpeg).size() == 1; }, 30000)) << "no alarm recording";
  const std::string before = FilesIn(mpeg)[0];
  // Some seconds of pictures in it (a few thousand bytes a second).
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::file_size(mpeg + before) > 10000; }, 30000))
      << "the alarm recording does not grow";
  const std::string session = Field(first, "session");
  ASSERT_EQ(rec_.Control("kick session=" + session), "ok");
  const std::string cut = rec_.Wait("stream-stop session=" + session + " ", kWaitMs, mark);
  ASSERT_NE(cut, "");
  // Back in the same window, without a box, and recorded on.
  ASSERT_NE(rec_.Wait("stream-start ch=2 ", 30000, mark), "") << "not reconnected";
  ASSERT_TRUE(WaitUntil([&] { return FilesIn(mpeg).size() == 2; }, 30000)) << "not recorded after the reconnect";
  // The alarm's time over, the window stays live and its light turns green
  // for good (it blinks while the alarm records).
  HWND light = Ctl(mainids::kLightBtn1);
  auto green = [&] { return LightPixel(light) == kGreen; };
  ASSERT_TRUE(WaitUntil([&] { return green() && HoldsFor(1200, green); }, (kAlarmSeconds + 20) * 1000))
      << "the alarm recording did not end";
  EXPECT_TRUE(ShowsColourBars(yard));
  MessageBoxInfo box;
  EXPECT_FALSE(WaitForMessageBox(app_.Pid(), box, 500)) << box.text;

  std::vector<std::string> names = FilesIn(mpeg);
  ASSERT_EQ(names.size(), 2u);
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names[0], before);
  StreamFileFrames part[2];
  for (int i = 0; i < 2; ++i) {
    std::string bytes;
    ASSERT_TRUE(ReadFile(mpeg + names[i], bytes));
    ASSERT_GT(bytes.size(), korvex::kStreamFileHeaderSize) << names[i];
    EXPECT_EQ(bytes.compare(0, 7, "VEMAMP4"), 0) << names[i];
    part[i] = FramesOf(bytes);
    EXPECT_EQ(part[i].bytes, bytes.size() - korvex::kStreamFileHeaderSize) << names[i] << ": not whole frames";
    EXPECT_GT(part[i].keys, 0) << names[i] << ": no key picture";
    const long long named = NamedTime(names[i]);
    EXPECT_TRUE(part[i].firstTime >= named && part[i].firstTime <= named + 3)
        << names[i] << ": first frame at " << part[i].firstTime;
  }
  EXPECT_LE(part[0].frames, std::stoi(Field(cut, "frames"))) << "more frames than the cut stream sent";
  EXPECT_LT(part[0].lastTime, part[1].firstTime) << "the parts overlap";
  // From the alarm's first picture to its last, the alarm's time (seconds of
  // the stream's clock; a late timer on a busy machine).
  const long long span = part[1].lastTime - part[0].firstTime;
  EXPECT_GE(span, kAlarmSeconds - 2);
  EXPECT_LE(span, kAlarmSeconds + 5);
  EXPECT_EQ(AlarmLogEntries(English("IDS_ALARMREC_EMPTY")), 0);
  EXPECT_EQ(AlarmLogEntries(English("IDS_ALARMREC_CUT")), 0);
}

INSTANTIATE_TEST_SUITE_P(Transports, korvex_StatusCut, ::testing::Values("tcp", "udp"));

// The stream's pictures: 352 x 288 (PAL, resolution 0).
constexpr int kPicW = 352, kPicH = 288;
// Pictures of one pass of the test picture's square across: their squares
// all stand apart.
constexpr int kSquarePass = (kPicW - streamgen::kSquareSize) / streamgen::kSquareStep;

// Whether window `w` shows picture `n` (from 0) of its stream: the test
// picture's square, on its middle row, starts where that picture has it.
bool ShowsPicture(HWND w, uint64_t n) {
  const Image img = CaptureClient(w);
  if (!ShowsColourBars(img)) return false;
  const double sx = double(img.width) / kPicW;
  const int y = (streamgen::SquareY(kPicH) + streamgen::kSquareSize / 2) * img.height / kPicH;
  const uint32_t white = Rgb(255, 255, 255);
  // The window's own frame lies at its edges.
  int left = -1;
  for (int x = 4; x < img.width - 4 && left < 0; ++x)
    if (Near(img.At(x, y), white)) left = x;
  if (left < 0 || !Near(img.At(std::min(img.width - 1, left + int(streamgen::kSquareSize * sx / 2)), y), white))
    return false;
  return std::abs(left - streamgen::SquareX(kPicW, n) * sx) <= streamgen::kSquareStep * sx / 2;
}

// Yard's datagram stream holds its next picture back after its whole ones:
// a byte of it comes every so often, never the whole, so Korvex keeps the
// stream but gets no picture more. Input 3's alarm, once the window shows
// the last whole picture, records into a file that gets nothing; then the
// stream stops and Korvex gives it up 5 s after its last byte. That file is
// not left behind empty: it is removed and the local event log says so; once
// the window is back the alarm records on in a new file, which holds the
// pictures.
TEST_F(korvex_Status, AnAlarmFileThatGotNoPictureBeforeTheCutIsRemovedAndTold) {
  constexpr int kAlarmSeconds = 30;
  // 12 pictures a second without sound, a key picture every 12: the held one
  // is a key picture, the largest, so its bytes trickle for minutes; the
  // last whole one is told apart on the screen.
  constexpr int kWholePictures = 36;
  static_assert(kWholePictures <= kSquarePass, "the last whole picture would look like an earlier one");
  ASSERT_NO_FATAL_FAILURE(
      StartAndLogIn(true, 0b100, kAlarmSeconds, "--transport udp --audio 0 --frame-rate-code 1", 1));
  if (IsSkipped()) return;
  const std::string mpeg = folder_.Path() + "Mpeg\\";
  HWND yard = WallWindow(0);
  const int mark = rec_.Mark();
  ASSERT_EQ(rec_.Control("fault stream.trickle-after=" + std::to_string(kWholePictures)), "ok");
  ASSERT_NO_FATAL_FAILURE(ConnectLive(yard, "Gate", "Yard"));
  const std::string held = rec_.Wait("stream-trickle", kWaitMs, mark);
  ASSERT_NE(held, "") << "the stream held no picture back";
  // Korvex has taken every whole picture once the window shows the last one.
  ASSERT_TRUE(WaitUntil([&] { return ShowsPicture(yard, kWholePictures - 1); }, kWaitMs))
      << "the stream's last whole picture is not shown";
  ASSERT_NO_FATAL_FAILURE(Report("alarms mask=4"));
  ASSERT_TRUE(WaitUntil(
      [&] {
        const std::vector<std::string> files = FilesIn(mpeg);
        return files.size() == 1 && std::filesystem::file_size(mpeg + files[0]) == korvex::kStreamFileHeaderSize;
      },
      kWaitMs))
      << "no alarm file";
  const std::string first = FilesIn(mpeg)[0];

  // The stream stops.
  const int cut = rec_.Mark();
  ASSERT_EQ(rec_.Control("kick session=" + Field(held, "session")), "ok");
  const std::string empty = English("IDS_ALARMREC_EMPTY");
  ASSERT_TRUE(WaitUntil([&] { return AlarmLogEntries(empty) == 1; }, 30000)) << "the empty alarm file was not told";
  EXPECT_FALSE(std::filesystem::exists(mpeg + first)) << "the empty alarm file was kept";
  ASSERT_NE(rec_.Wait("stream-start ch=2 ", 30000, cut), "") << "not reconnected";
  ASSERT_TRUE(WaitUntil([&] { return FilesIn(mpeg).size() == 1; }, 30000)) << "not recorded after the reconnect";
  HWND light = Ctl(mainids::kLightBtn1);
  auto green = [&] { return LightPixel(light) == kGreen; };
  ASSERT_TRUE(WaitUntil([&] { return green() && HoldsFor(1200, green); }, (kAlarmSeconds + 20) * 1000))
      << "the alarm recording did not end";
  const std::vector<std::string> names = FilesIn(mpeg);
  ASSERT_EQ(names.size(), 1u);
  std::string bytes;
  ASSERT_TRUE(ReadFile(mpeg + names[0], bytes));
  const StreamFileFrames f = FramesOf(bytes);
  EXPECT_GT(f.keys, 0) << "no key picture";
  EXPECT_EQ(f.bytes, bytes.size() - korvex::kStreamFileHeaderSize) << "not whole frames";
  EXPECT_EQ(AlarmRecordedChannels(mpeg), (std::vector<int>{3}));
  EXPECT_EQ(AlarmLogEntries(empty), 1);
  EXPECT_EQ(AlarmLogEntries(English("IDS_ALARMREC_CUT")), 0);
}

// Input 3 links no channel (mask 0) and its channel is live in window 1: the
// window is only flagged, its light blinking red for the 2 s of the channel,
// then green again; nothing is recorded or opened.
TEST_F(korvex_Status, AlarmWithoutLinkedChannelsFlagsItsLiveChannelRed) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn(true, 0, 2));
  const std::string mpeg = folder_.Path() + "Mpeg\\";
  HWND yard = WallWindow(0);
  ASSERT_NO_FATAL_FAILURE(ConnectLive(yard, "Gate", "Yard"));
  ASSERT_TRUE(WaitUntil([&] { return ShowsColourBars(yard); }, 30000)) << "not live";
  HWND light = Ctl(mainids::kLightBtn1), idle = Ctl(mainids::kLightBtn1 + 1);
  ASSERT_TRUE(WaitForClientPixel(light, 7, 7, kGreen, kWaitMs));
  const uint32_t idleColour = LightPixel(idle);

  const int mark = rec_.Mark();
  Report("alarms mask=4");
  EXPECT_TRUE(WaitForClientPixel(light, 7, 7, kRed, kWaitMs)) << "light 1 not red";
  ASSERT_TRUE(WaitUntil([&] { return LightPixel(light) == kGreen; }, 20000)) << "the light did not turn green";
  EXPECT_TRUE(HoldsFor(1500, [&] { return LightPixel(light) == kGreen; }));
  EXPECT_EQ(LightPixel(idle), idleColour) << "the idle window's light changed";
  EXPECT_TRUE(FilesIn(mpeg).empty());
  EXPECT_TRUE(ShowsColourBars(yard));
  EXPECT_EQ(rec_.Count("stream-start from=" + std::to_string(mark)), 0);
  EXPECT_EQ(rec_.Count("close from=" + std::to_string(mark)), 0);
}

}  // namespace
