// The log viewer's count and rows from the values of LocalLog.ini.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "recorder/hostbook/logrows.h"

namespace {

// Blanks around the number and a leading sign are accepted, but the rest must be digits to the
// end: "3a" and "1 2" count as 0. Negative totals become 0 and larger ones stop at 1000. A number
// too long for an int also gives 1000, so overflow must not be taken for bad text.
TEST(LocalLogCount, FromTheTotalText) {
  const struct {
    const char* text;
    int count;
  } cases[] = {
      {"", 0},       {"3", 3},        {" 3 ", 3},       {"0", 0},     {"-5", 0},       {"+2", 2},
      {"abc", 0},    {"3a", 0},       {"1000", 1000},   {"1001", 1000}, {"99999999999999999999", 1000},
      {"-", 0},      {"007", 7},      {"\t12", 12},     {"1 2", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(LocalLogCount(c.text), c.count) << "\"" << c.text << "\"";
}

// Flattens the rows to plain strings so that a whole table is compared at once, and a mismatch
// prints the cells.
std::vector<std::vector<std::string>> Cells(const std::vector<TLocalLogRow>& rows) {
  std::vector<std::vector<std::string>> out;
  for (const auto& r : rows) out.push_back({r.Number, r.Time, r.Text});
  return out;
}

// With a count of 3 the rows are read from log2 down to log0, and numbered from 1 in that order,
// so row 1 holds the highest key.
TEST(LocalLogRows, NewestFirstCutByPosition) {
  std::map<std::string, std::string> file = {
      {"log0", "2026-03-01 10:00:00/A"},
      {"log1", "2026-03-01 10:05:00/B"},
      {"log2", "2026-03-01 10:09:00/C"},
  };
  std::vector<std::string> asked;
  // Notes each key before looking it up, and answers an absent key with an empty string.
  auto value = [&](const std::string& key) {
    asked.push_back(key);
    auto it = file.find(key);
    return it == file.end() ? std::string() : it->second;
  };
  EXPECT_EQ(Cells(LocalLogRows(3, value)), (std::vector<std::vector<std::string>>{
                                                {"1", "2026-03-01 10:09:00", "C"},
                                                {"2", "2026-03-01 10:05:00", "B"},
                                                {"3", "2026-03-01 10:00:00", "A"},
                                            }));
  // Pins both the order of the reads and that each key is read once.
  EXPECT_EQ(asked, (std::vector<std::string>{"log2", "log1", "log0"}));
}

// The first 19 characters are the time, the next one is dropped whatever it is, and the text
// starts after it. A shorter value goes wholly into the time. "short/text and more" is exactly 19
// characters long, so its slash does not split it.
TEST(LocalLogRows, ShortAndMissingValues) {
  const struct {
    const char* value;
    const char* time;
    const char* text;
  } cases[] = {
      {"", "", ""},
      {"123456789012345", "123456789012345", ""},
      {"2026-03-01 10:00:00", "2026-03-01 10:00:00", ""},
      {"2026-03-01 10:00:00/", "2026-03-01 10:00:00", ""},
      {"2026-03-01 10:00:00/x", "2026-03-01 10:00:00", "x"},
      // The stamp is cut by position: no "/" is looked for.
      {"2026-03-01 10:00:00 long text", "2026-03-01 10:00:00", "long text"},
      {"short/text and more", "short/text and more", ""},
  };
  for (const auto& c : cases) {
    // The key is ignored, so the single row is built from this case's value.
    auto rows = LocalLogRows(1, [&](const std::string&) { return std::string(c.value); });
    // Has to stop the test on failure, since the lines below index rows[0].
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Number, "1");
    EXPECT_EQ(rows[0].Time, c.time) << c.value;
    EXPECT_EQ(rows[0].Text, c.text) << c.value;
  }
}

// log1 is absent and is read first, so row 1 stays blank and log0 keeps number 2; leaving the
// blank row out would renumber the rest.
TEST(LocalLogRows, AMissingKeyKeepsItsNumber) {
  auto rows = LocalLogRows(2, [](const std::string& key) {
    return key == "log0" ? std::string("2026-03-01 10:00:00/only") : std::string();
  });
  EXPECT_EQ(Cells(rows), (std::vector<std::vector<std::string>>{{"1", "", ""},
                                                                {"2", "2026-03-01 10:00:00", "only"}}));
}

TEST(LocalLogRows, NoneForZeroOrLessAndNoMoreThanTheLogKeeps) {
  int calls = 0;
  auto count = [&](const std::string&) {
    ++calls;
    return std::string();
  };
  EXPECT_TRUE(LocalLogRows(0, count).empty());
  EXPECT_TRUE(LocalLogRows(-3, count).empty());
  // The counter still stands at zero, which proves that no value was read for an empty result, and
  // lets the later total of 1000 belong to the last call alone.
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(LocalLogRows(5000, count).size(), 1000u);
  // The limit applies before the reading: 5000 asked for costs 1000 reads, not 5000.
  EXPECT_EQ(calls, 1000);
}

}  // namespace
