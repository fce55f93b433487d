// The status panel benchmark (not a test; scripts/bench-korvexstatus.sh runs
// it): Korvex logged in as administrator of the simulated recorder, which
// sends run-log reports at about a thousand a second. Prints how fast the
// panel shows them, and how long input 3's alarm takes to start its linked
// recording alone and behind a burst of rows.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "client/Mainids.h"
#include "tests/driver/guidriver.h"
#include "tests/korvex/korvexsession.h"
#include "tools/bench/figure.h"

using namespace guidriver;
using namespace korvextest;
using namespace testsupport;
using benchmark::Bound;
using benchmark::Figure;

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

class StatusBench : public KorvexSession {
 protected:
  StatusBench() : KorvexSession("statusbench") {}

  // The number of the run-log list's top row, 0 when empty.
  int TopLogRow() {
    const std::vector<std::string> top = ListViewRow(Ctl(mainids::kRemoteLogLV), 0);
    return top.empty() ? 0 : std::atoi(top[0].c_str());
  }

  // Seconds from the alarm report to the recorder's stream start for its
  // linked channel; -1 when it did not start within `ms`.
  double AlarmToRecording(int ms) {
    const int mark = rec_.Mark();
    const auto t0 = Clock::now();
    if (rec_.Control("report alarms mask=4") != "ok") return -1;
    if (rec_.Wait("stream-start ch=2", ms, mark).empty()) return -1;
    const double s = SecondsSince(t0);
    rec_.Control("report alarms mask=0");
    rec_.Wait("close ch=2", 30000, mark);
    return s;
  }
};

TEST_F(StatusBench, PanelRateAndAlarmLatency) {
  if (!rec_.Start("--channels 4")) GTEST_SKIP() << "no simulated recorder";
  std::vector<HostChannel> channels;
  for (const char* n : {"Door", "Hall", "Yard", "Roof"}) channels.push_back({n, 1, 2, 20});
  channels[2].alarmRecord = 0b100;
  ASSERT_NO_FATAL_FAILURE(StartKorvex(HostBookXml({{"Gate", "127.0.0.1", rec_.port(), 4, channels}})));
  const int mark = rec_.Mark();
  ASSERT_NO_FATAL_FAILURE(LogInAsAdministrator("1234", mainids::kRemoteConfigBtn));
  ASSERT_NE(rec_.Wait("reports on", kRecsimWaitMs, mark), "");

  constexpr int kAlarmWaitMs = 90000;
  Figure("alarm to its linked recording, no backlog", AlarmToRecording(kAlarmWaitMs), "s", Bound::kUnder, 1);

  // 1000 rows at about 1000 a second, then the alarm.
  int sent = TopLogRow();
  ASSERT_EQ(rec_.Control("report log burst count=1000 gap=1", 60000), "ok");
  sent += 1000;
  Figure("alarm to its linked recording behind a 1000-report run-log burst", AlarmToRecording(kAlarmWaitMs), "s",
         Bound::kUnder, 1);
  WaitUntil([&] { return TopLogRow() >= sent; }, 120000);

  // A flood of 5000 at about 1000 a second: the rows shown per second from
  // its start until the last is shown (or 60 s after the flood ended).
  const int before = TopLogRow();
  const auto t0 = Clock::now();
  ASSERT_EQ(rec_.Control("report log flood count=5000 gap=1", 60000), "ok");
  const double flooded = SecondsSince(t0);
  const bool caughtUp = WaitUntil([&] { return TopLogRow() >= before + 5000; }, 60000);
  const double took = SecondsSince(t0);
  std::printf("  flood of 5000 run-log reports sent in %.2f s (%.0f a second)\n", flooded, 5000 / flooded);
  Figure("panel rate during the flood", (TopLogRow() - before) / took, "reports/s", Bound::kAtLeast, 1000, 0);
  // Shown as it comes (0 s), read to within one look of the wait (kPollMs).
  Figure("flood shown after its end", caughtUp ? took - flooded : -1, "s", Bound::kAtMost, kPollMs / 1000.0);
  Figure("run-log rows kept", ListViewCount(Ctl(mainids::kRemoteLogLV)), "rows", Bound::kAtLeast, 1000, 0);
  EXPECT_EQ(benchmark::Missed(), 0) << "figures missed their targets";
}

}  // namespace
