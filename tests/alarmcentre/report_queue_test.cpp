#include "alarmcentre/core/report_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Report {
  int n = 0;
  bool urgent = false;     // an alarm, or a new row when it has one
  bool row = false;        // adds or takes away a recorder's row
  std::string text = "x";  // what the window would show of it
};

using Queue = sentova::ReportQueue<Report>;

// "n" a routine report, "n!" an urgent one, "n!r" a new row.
void Push(Queue& q, const std::string& what) {
  Report r;
  r.n = std::stoi(what);
  r.urgent = what.find('!') != std::string::npos;
  r.row = what.find('r') != std::string::npos;
  const sentova::Lane lane = r.row ? sentova::Lane::kNewRow : r.urgent ? sentova::Lane::kUrgent
                                                                       : sentova::Lane::kRoutine;
  q.Push(r, lane, [](Report& w) {
    w.text.clear();
    return w.row;
  });
}

// Taken in turn: "n", or "n-" when only its row is left.
std::vector<std::string> Drain(Queue& q) {
  std::vector<std::string> out;
  Report r;
  while (q.Take(&r)) out.push_back(std::to_string(r.n) + (r.text.empty() ? "-" : ""));
  return out;
}

TEST(ReportQueue, NewRowsThenAlarmsGoAheadAndBeyondTheBoundTheOldestAreSkipped) {
  struct Case {
    const char* name;
    size_t bound;
    std::vector<std::string> pushed;
    std::vector<std::string> taken;
    uint64_t skipped;
  } cases[] = {
      {"within the bound, each lane in order", 4, {"1", "2!r", "3", "4!"}, {"2", "4", "1", "3"}, 0},
      {"routine beyond the bound: the oldest go, urgent ones stay", 3,
       {"1", "2!r", "3", "4", "5!", "6", "7!"}, {"2", "5", "7", "3", "4", "6"}, 1},
      {"new rows ahead of the alarms and routine reports waiting", 4, {"1!", "2", "3!r", "4!", "5!r"},
       {"3", "5", "1", "4", "2"}, 0},
      {"alarms beyond the bound: the oldest go, the new rows stay ahead", 2,
       {"1!r", "2!", "3!r", "4", "5!", "6!"}, {"1", "3", "5", "6", "4"}, 1},
      {"new rows beyond the bound: the oldest keep their rows, ahead", 2,
       {"1!r", "2!", "3!r", "4", "5!r", "6!"}, {"1-", "3", "5", "2", "6", "4"}, 1},
      {"the rows kept are bounded too", 2, {"1!r", "2!r", "3!r", "4!r", "5!r", "6!r"}, {"1-", "2-", "5", "6"}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Queue q(c.bound);
    EXPECT_TRUE(q.Empty());
    for (const std::string& p : c.pushed) Push(q, p);
    EXPECT_EQ(q.Size(), c.taken.size());
    EXPECT_EQ(q.TakeSkipped(), c.skipped);
    EXPECT_EQ(q.TakeSkipped(), 0u) << "told once";
    EXPECT_EQ(Drain(q), c.taken);
    EXPECT_TRUE(q.Empty());
  }
}

// Taken while it fills: what the window took is never counted again, an
// urgent report that comes later still goes ahead of the routine ones
// waiting, and reports that were never queued count as skipped too.
TEST(ReportQueue, AWindowTakingWhileItFillsGetsTheUrgentFirstThenTheOldestLeft) {
  Queue q(2);
  Push(q, "1");
  Report r;
  ASSERT_TRUE(q.Take(&r));
  EXPECT_EQ(r.n, 1);
  Push(q, "2");
  Push(q, "3");
  Push(q, "4");
  Push(q, "5!r");
  ASSERT_TRUE(q.Take(&r));
  EXPECT_EQ(r.n, 5);
  EXPECT_FALSE(r.text.empty());
  q.Skip(7);
  Push(q, "6");
  EXPECT_EQ(q.TakeSkipped(), 9u);
  EXPECT_EQ(Drain(q), (std::vector<std::string>{"4", "6"}));
}

}  // namespace
