// Korvex's part of the soak (not a test; scripts/soak.sh runs it for
// KX_SOAK_SECONDS): a wall of nine live windows, each stream cut by its
// recorder every 10 s with reconnecting on. Eight come from three recorders
// over TCP, UDP and multicast; the ninth shows the alarm-linked camera of a
// fourth recorder, to which an administrator session with the status panel
// is open: a burst of run-log reports and an input alarm once a minute, the
// alarm recording in that window (carried on across the cuts that fall in
// its time); for the rest of the minute the download of
// its recordings through the network-backup dialog, again and again, each
// file compared with the recorder's. The dialog switches the status reports
// off while it is open, so the operator closes it before the next minute's
// reports and alarm. Prints "soak korvex KEY=VALUE..." lines for
// the soak's table, "soak korvex-hang WHAT" when Korvex stopped doing a
// part, "soak korvex-note WHAT" for what was seen around it, and
// "soak korvex-step WHAT" as each step of a minute begins (the soak says
// which step a late answer of Korvex's window fell in).
//
// An alarm records in the window that shows its camera, or in a free one;
// a wall of nine live windows has none free, so the linked camera is one of
// the nine. No tour: it would need free windows as well, and a touring wall
// is not reconnected after a cut.
// Each recorder has an address of its own, as at a real station: the host
// book names a window's recorder by its address, so recorders sharing one
// would all carry the first one's name, and the alarm would record another
// recorder's camera of the same channel number.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "client/Downids.h"
#include "client/Mainids.h"
#include "recorder/records/streamfileheader.h"
#include "tests/driver/guidriver.h"
#include "tests/korvex/korvexsession.h"
#include "tests/korvex/netbackup.h"
#include "tests/korvex/recordings.h"
#include "tools/bench/operatoropens.h"

using namespace guidriver;
using namespace korvextest;
using namespace testsupport;

namespace {

using Clock = std::chrono::steady_clock;

// 25 pictures a second: a cut every 10 s of each stream.
constexpr const char* kCut = " --fault stream.close-after=250";
constexpr int kReportsPerMinute = 200;
constexpr int kAlarmWaitMs = 90000;
constexpr int kLinkedChannel = 2;

void Step(const char* what) {
  std::printf("soak korvex-step %s\n", what);
  std::fflush(stdout);
}

// How often the local event log of the program folder holds `text`.
int LocalLogCount(const std::string& folder, const std::string& text) {
  std::string ini;
  if (text.empty() || !testsupport::ReadFile(folder + "LocalLog.ini", ini)) return 0;
  int n = 0;
  for (size_t p = ini.find(text); p != std::string::npos; p = ini.find(text, p + 1)) ++n;
  return n;
}

int FailureCount() { return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count(); }

class SoakDriver : public NetBackupSession {
 protected:
  SoakDriver() : NetBackupSession("soak") {}

  int TopLogRow() {
    const std::vector<std::string> top = ListViewRow(Ctl(mainids::kRemoteLogLV), 0);
    return top.empty() ? 0 : std::atoi(top[0].c_str());
  }

  // Downloads every recording once; the number whose bytes behind the
  // header are the recorder's.
  int DownloadAndCompare(const std::vector<Recording>& recs) {
    const int failuresBefore = FailureCount();
    for (const std::string& name : FolderFiles()) DeleteFileA((downFolder_ + "\\" + name).c_str());
    HWND lv = DlgCtl(downids::kListView);
    const int rows = static_cast<int>(recs.size());
    // The button selects every row when none is selected and clears the
    // selection otherwise; a finished download leaves its rows selected with
    // the download off. At most two presses select them all for a download.
    const std::string selectNone = English("IDS_DOWN_5");
    for (int press = 0; press < 2 && GetText(DlgCtl(downids::kAllSelect)) != selectNone; ++press) {
      const std::string before = GetText(DlgCtl(downids::kAllSelect));
      EXPECT_TRUE(Click(DlgCtl(downids::kAllSelect)));
      WaitUntil([&] { return GetText(DlgCtl(downids::kAllSelect)) != before; }, kRecsimWaitMs);
    }
    EXPECT_EQ(SendMessageA(lv, LVM_GETSELECTEDCOUNT, 0, 0), rows) << "rows selected for the download";
    EXPECT_TRUE(WaitUntil([&] { return IsEnabled(DlgCtl(downids::kDownload)); }, kRecsimWaitMs));
    EXPECT_TRUE(Click(DlgCtl(downids::kDownload)));
    ExpectBox(English("IDM_TITLE_INFO"), English("IDM_M92"));
    if (FailureCount() > failuresBefore) return 0;
    int same = 0;
    for (const Recording& r : recs) {
      std::string got, want;
      if (testsupport::ReadFile(downFolder_ + "\\" + DownloadName(r), got) && testsupport::ReadFile(r.path, want) &&
          got.size() == 256 + want.size() && got.compare(256, std::string::npos, want) == 0)
        ++same;
    }
    return same;
  }

  Recsim tcp_, udp_, mcast_;
};

// The benchmark's knobs (scripts/bench-cutanswers.sh): KX_SOAK_LOGS, a host
// folder where each recorder writes its event log as it goes; KX_SOAK_CUTS=0,
// streams left uncut, to compare.
std::string RecorderExtras(const char* name) {
  std::string extras;
  const char* cuts = std::getenv("KX_SOAK_CUTS");
  if (!cuts || std::strcmp(cuts, "0") != 0) extras += kCut;
  if (const char* logs = std::getenv("KX_SOAK_LOGS")) extras += std::string(" --log ") + logs + "/" + name + ".log";
  return extras;
}

int Seconds() {
  const char* s = std::getenv("KX_SOAK_SECONDS");
  const int v = s ? std::atoi(s) : 0;
  return v > 0 ? v : 300;
}

TEST_F(SoakDriver, Station) {
  const int seconds = Seconds();
  const std::string exitAfter = " --exit-after " + std::to_string(seconds + 600);
  ASSERT_TRUE(rec_.Start("--channels 4 --recordings 1" + exitAfter + RecorderExtras("alarms")));
  ASSERT_TRUE(tcp_.Start("--channels 3 --transport tcp --bind 127.0.0.2" + exitAfter + RecorderExtras("tcp")));
  ASSERT_TRUE(udp_.Start("--channels 3 --transport udp --bind 127.0.0.3" + exitAfter + RecorderExtras("udp")));
  ASSERT_TRUE(
      mcast_.Start("--channels 3 --transport multicast --bind 127.0.0.4 --multicast-if 127.0.0.1"
                   " --group 239.77.0.1 --group-port 39100" +
                   exitAfter + RecorderExtras("multicast")));

  std::vector<HostChannel> office;
  // Longer than a cut window is away (5 s until a datagram stream is missed,
  // up to 5 s to the reconnect): each alarm's time holds pictures.
  for (const char* n : {"Door", "Hall", "Yard", "Roof"}) office.push_back({n, 0, 30});
  office[kLinkedChannel].alarmRecord = 1 << kLinkedChannel;
  auto three = [](const char* a, const char* b, const char* c) { return std::vector<HostChannel>{{a}, {b}, {c}}; };
  const std::vector<HostSpec> hosts = {
      {"Office", "127.0.0.1", rec_.port(), 4, office},
      {"Depot", "127.0.0.2", tcp_.port(), 3, three("Gate", "Dock", "Ramp")},
      {"Store", "127.0.0.3", udp_.port(), 3, three("Till", "Aisle", "Back")},
      {"Lot", "127.0.0.4", mcast_.port(), 3, three("North", "South", "Exit")},
  };
  ASSERT_NO_FATAL_FAILURE(MakeDownloadFolder());
  ASSERT_NO_FATAL_FAILURE(StartKorvex(HostBookXml(hosts, 1)));
  const int adminMark = rec_.Mark();
  ASSERT_NO_FATAL_FAILURE(LogInAsAdministrator("1234", mainids::kRemoteConfigBtn));
  ASSERT_NE(rec_.Wait("reports on", kRecsimWaitMs, adminMark), "");

  Recsim* live[] = {&tcp_, &udp_, &mcast_};
  const int perRecorder[] = {3, 3, 2};
  auto open = [&](int window, const HostSpec& host, int channel) {
    ASSERT_EQ(Mailbox("monitor open --key " + std::to_string(window) + " --host " + host.ip + " --port " +
                      std::to_string(host.port) + " --channel " + std::to_string(channel) + " --window-wait 30000"),
              0)
        << "window " << window;
  };
  int window = 0;
  for (int t = 0; t < 3; ++t) {
    for (int c = 0; c < perRecorder[t]; ++c) ASSERT_NO_FATAL_FAILURE(open(++window, hosts[1 + t], c));
  }
  ASSERT_NO_FATAL_FAILURE(open(++window, hosts[0], kLinkedChannel));
  for (int t = 0; t < 3; ++t) {
    ASSERT_TRUE(WaitUntil([&] { return live[t]->Count("stream-start") >= perRecorder[t]; }, kRecsimWaitMs));
  }
  ASSERT_TRUE(WaitUntil([&] { return rec_.Count("stream-start") >= 1; }, kRecsimWaitMs));
  const std::string recordFolder = folder_.Path() + "Mpeg";
  auto recordings = [&] { return static_cast<int>(FilesIn(recordFolder).size()); };
  const std::vector<Recording> recs = Recordings(rec_);
  ASSERT_FALSE(recs.empty());
  std::printf("soak korvex started windows=%d\n", window);
  std::fflush(stdout);

  // The soak's sampler takes a late look at Korvex's main window again when
  // it fell while this part opened a window on Korvex's window thread.
  benchmark::OperatorOpens opens;
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  int alarms = 0, recorded = 0, reports = TopLogRow(), minute = 0, downloads = 0, same = 0, emptySearches = 0;
  // The files of the alarms before; each alarm's time is over by the next
  // minute, its files with it.
  std::set<std::string> judged;
  int pictured = 0;
  auto judgeAlarm = [&] {
    int files = 0, withPictures = 0;
    size_t bytes = 0;
    for (const std::string& name : FilesIn(recordFolder)) {
      std::string b;
      if (judged.count(name) || !testsupport::ReadFile(recordFolder + "\\" + name, b)) continue;
      judged.insert(name);
      ++files;
      bytes += b.size();
      if (FramesOf(b).keys > 0) ++withPictures;  // a picture to show
    }
    if (withPictures > 0) ++pictured;
    std::printf("soak korvex alarm=%d files=%d with_pictures=%d bytes=%zu\n", alarms, files, withPictures, bytes);
  };
  while (Clock::now() < end) {
    const auto next = Clock::now() + std::chrono::seconds(60);
    ++minute;
    if (alarms > 0) judgeAlarm();
    Step("reports");
    ASSERT_EQ(rec_.Control("report log minute " + std::to_string(minute) +
                               " count=" + std::to_string(kReportsPerMinute) + " gap=5",
                           60000),
              "ok");
    reports += kReportsPerMinute;
    ++alarms;
    const int files = recordings();
    const int alarmMark = rec_.Mark();
    Step("alarm");
    ASSERT_EQ(rec_.Control("report alarms mask=" + std::to_string(1 << kLinkedChannel)), "ok");
    if (WaitUntil([&] { return recordings() > files; }, kAlarmWaitMs)) {
      ++recorded;
    } else {
      std::printf("soak korvex-hang alarm %d made no recording\n", alarms);
      // Whether the report went out, Korvex heard the input rise (its local
      // log's entry), and the alarm camera's stream came and went meanwhile.
      const std::string from = " from=" + std::to_string(alarmMark);
      std::printf("soak korvex-note alarm %d: reports sent %d, input rises logged %d of %d, stream starts %d stops %d\n",
                  alarms, rec_.Count("report kind=alarms" + from),
                  LocalLogCount(folder_.Path(), English("IDS_UDP_S18")), alarms, rec_.Count("stream-start" + from),
                  rec_.Count("stream-stop" + from));
    }
    rec_.Control("report alarms mask=0");
    // Downloads one after another for the rest of the minute.
    const int opened = rec_.Mark();
    Step("dialog");
    {
      benchmark::OperatorOpening opening(opens);
      ASSERT_NO_FATAL_FAILURE(OpenDialog());
    }
    Step("search");
    // A search that lists nothing is a fault found, not the end of the soak:
    // it is counted, and the dialog closed and opened again next minute.
    const int failuresBefore = FailureCount();
    SearchAll(recs.size());
    if (FailureCount() > failuresBefore) {
      ++emptySearches;
      std::printf("soak korvex-hang minute %d: the search listed %zu rows of %zu\n", minute,
                  ListViewRows(DlgCtl(downids::kListView)).size(), recs.size());
      // What the operator would see: a box of Korvex, where the focus is,
      // and whether the recorder was asked at all.
      char fg[64] = "-";
      if (HWND f = GetForegroundWindow()) GetClassNameA(f, fg, sizeof fg);
      const std::string asked = rec_.Wait("search session=", 1000, opened);
      std::printf("soak korvex-note minute %d: foreground %s; the recorder's search: %s\n", minute, fg,
                  asked.empty() ? "none" : asked.c_str());
      MessageBoxInfo box;
      if (WaitForMessageBox(app_.Pid(), box, 2000)) {
        std::printf("soak korvex-note minute %d: box \"%s\": %s\n", minute, box.title.c_str(), box.text.c_str());
        PressMessageBoxButton(box, "OK");
        WaitForWindowGone(box.hwnd, kRecsimWaitMs);
      }
    } else {
      Step("folder");
      {
        benchmark::OperatorOpening opening(opens);
        ASSERT_NO_FATAL_FAILURE(ChooseFolder());
      }
      do {
        Step("download");
        const int got = DownloadAndCompare(recs);
        ASSERT_FALSE(FailureCount() > failuresBefore);
        downloads += static_cast<int>(recs.size());
        same += got;
      } while (Clock::now() + std::chrono::seconds(10) < next && Clock::now() < end);
    }
    const int closing = rec_.Mark();
    Step("close");
    ASSERT_TRUE(Click(DlgCtl(downids::kExit)));
    ASSERT_TRUE(WaitForWindowGone(dlg_, kRecsimWaitMs));
    ASSERT_NE(rec_.Wait("reports on", kRecsimWaitMs, closing), "") << "no reports after the download dialog";
    Step("wait");
    while (Clock::now() < next && Clock::now() < end) Sleep(200);
    std::printf("soak korvex minute=%d alarms=%d recordings=%d downloads=%d same=%d\n", minute, alarms, recorded,
                downloads, same);
    std::fflush(stdout);
  }
  // The panel has shown what was sent once its top row is the last report.
  const bool shown = WaitUntil([&] { return TopLogRow() >= reports; }, 60000);
  const char* names[] = {"tcp", "udp", "multicast"};
  for (int t = 0; t < 3; ++t) {
    std::printf("soak korvex transport=%s windows=%d cuts=%d starts=%d\n", names[t], perRecorder[t],
                live[t]->Count("reason=fault-close"), live[t]->Count("stream-start"));
  }
  std::printf("soak korvex transport=udp-alarms windows=1 cuts=%d starts=%d\n", rec_.Count("reason=fault-close"),
              rec_.Count("stream-start"));
  std::printf("soak korvex reports_sent=%d reports_shown=%d shown_in_time=%d\n", reports, TopLogRow(), shown ? 1 : 0);
  // Every alarm left pictures of its time: a key picture in its files.
  if (alarms > 0) judgeAlarm();
  std::printf("soak korvex downloads=%d downloads_same=%d empty_searches=%d\n", downloads, same, emptySearches);
  std::printf("soak korvex alarms_sent=%d alarm_recordings=%d alarm_files=%d alarm_empty_told=%d alarm_cut_told=%d\n",
              alarms, recorded, pictured, LocalLogCount(folder_.Path(), English("IDS_ALARMREC_EMPTY")),
              LocalLogCount(folder_.Path(), English("IDS_ALARMREC_CUT")));
  std::fflush(stdout);
}

}  // namespace
