// The record search benchmark (not a test; scripts/bench-search.sh runs it):
// Korvex searches the simulated recorder on loopback, which answers 65535
// rows as fast as they are read; the time runs from the click on OK to the
// result list showing the total (the reply read and every row listed). Best
// of three searches of one session.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "client/Mainids.h"
#include "tests/driver/guidriver.h"
#include "tests/korvex/korvexsession.h"

using namespace guidriver;
using namespace korvextest;
using namespace testsupport;

namespace {

class SearchBench : public KorvexSession {
 protected:
  SearchBench() : KorvexSession("searchbench") {}
};

TEST_F(SearchBench, LargestAnswer) {
  if (!rec_.Start("--transport tcp --channels 4 --recordings 1 --recording-seconds 1 --password admin:3"))
    GTEST_SKIP() << "no simulated recorder";
  std::vector<HostChannel> channels;
  for (const char* n : {"Door", "Yard", "Hall", "Roof"}) channels.push_back({n, 0, 30, 20});
  ASSERT_NO_FATAL_FAILURE(StartKorvex(HostBookXml({{"Gate", "127.0.0.1", rec_.port(), 4, channels}})));
  ASSERT_NO_FATAL_FAILURE(FindFirstWallWindow());
  ASSERT_FALSE(rec_.Wait("recordings count=4", 60000).empty());
  ASSERT_NO_FATAL_FAILURE(LogInAsAdministrator("admin", mainids::kRemoteConfigBtn));
  ASSERT_NO_FATAL_FAILURE(WindowMenu(2, "TSearchCondition"));
  HWND cond = WaitForForm("TSearchCondition");
  ASSERT_NE(cond, nullptr);
  ChildQuery ok;
  ok.cls = "Button";
  ok.text = English("IDOK");
  ChildQuery total;
  total.cls = "Static";
  total.text = " 65535";
  ChildQuery ret;
  ret.cls = "Button";
  ret.text = English("IDCANCEL2");
  double best = 1e9;
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(rec_.Control("fault search.rows=65535").rfind("ok", 0), 0u);
    const auto began = std::chrono::steady_clock::now();
    ClickAsync(FindChild(cond, ok));
    HWND list = WaitForForm("TSearchResponse");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return FindChild(list, total) != nullptr; }, 300000)) << "no total of 65535";
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    best = std::min(best, s);
    std::printf("search of 65535 rows, round %d: %.2f s\n", round + 1, s);
    ASSERT_TRUE(Click(FindChild(list, ret)));
    ASSERT_TRUE(WaitForWindowGone(list, 20000));
  }
  std::printf("search of 65535 rows on loopback, OK to the listed total: best %.2f s of 3\n", best);
}

}  // namespace
