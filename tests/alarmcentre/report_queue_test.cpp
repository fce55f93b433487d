#include "alarmcentre/core/report_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Report {
  int n = 0;
  bool row = false;        // adds or takes away a recorder's row
  std::string text = "x";  // what the window would show of it
};

using Queue = sentova::ReportQueue<Report>;

void Push(Queue& q, int n, bool row = false) {
  q.Push(Report{n, row}, [](const Report& r) { return r.row; }, [](Report& r) { r.text.clear(); });
}

std::vector<std::string> Drain(Queue& q) {
  std::vector<std::string> out;
  Report r;
  while (q.Take(&r)) out.push_back(std::to_string(r.n) + (r.text.empty() ? "-" : ""));
  return out;
}

TEST(ReportQueue, WithinItsBoundEveryReportComesOutInOrder) {
  Queue q(4);
  EXPECT_TRUE(q.Empty());
  for (int n = 1; n <= 4; ++n) Push(q, n);
  EXPECT_EQ(q.TakeSkipped(), 0u);
  EXPECT_EQ(Drain(q), (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_TRUE(q.Empty());
  Report r;
  EXPECT_FALSE(q.Take(&r));
}

// Beyond the bound the oldest go; the newest are shown. A report with a row
// keeps its row ahead of everything still waiting, and the count is told
// once.
TEST(ReportQueue, BeyondItsBoundTheOldestAreSkippedButNotTheirRows) {
  Queue q(3);
  Push(q, 1, true);
  Push(q, 2);
  Push(q, 3, true);
  Push(q, 4);
  Push(q, 5);
  Push(q, 6);
  Push(q, 7, true);
  EXPECT_EQ(q.Size(), 5u);
  EXPECT_EQ(q.TakeSkipped(), 4u);
  EXPECT_EQ(q.TakeSkipped(), 0u);
  EXPECT_EQ(Drain(q), (std::vector<std::string>{"1-", "3-", "5", "6", "7"}));
}

// Taken while it fills: what the window took is never counted again, and
// what it takes is always the oldest left.
TEST(ReportQueue, AWindowTakingWhileItFillsGetsTheOldestLeft) {
  Queue q(2);
  Push(q, 1);
  Report r;
  ASSERT_TRUE(q.Take(&r));
  EXPECT_EQ(r.n, 1);
  Push(q, 2, true);
  Push(q, 3);
  Push(q, 4);
  ASSERT_TRUE(q.Take(&r));
  EXPECT_EQ(r.n, 2);
  EXPECT_TRUE(r.text.empty());
  Push(q, 5);
  EXPECT_EQ(q.TakeSkipped(), 2u);
  EXPECT_EQ(Drain(q), (std::vector<std::string>{"4", "5"}));
}

// A sender that only ever brings new rows cannot grow the queue without end:
// past a second bound their rows go as well.
TEST(ReportQueue, RowsKeptOfSkippedReportsAreBoundedToo) {
  Queue q(2);
  for (int n = 1; n <= 10; ++n) Push(q, n, true);
  EXPECT_EQ(q.Size(), 4u);
  EXPECT_EQ(q.TakeSkipped(), 8u);
  EXPECT_EQ(Drain(q), (std::vector<std::string>{"1-", "2-", "9", "10"}));
}

}  // namespace
