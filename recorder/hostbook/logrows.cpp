/*
 * Turns the log's stored count and values into rows for display: LocalLogCount bounds the count
 * text, and LocalLogRows then asks the caller's function for that many keys, highest number first.
 */
#include "recorder/hostbook/logrows.h"

#include <cctype>

namespace {

constexpr size_t kStampLength = 19;
constexpr size_t kTextStart = kStampLength + 1;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

int LocalLogCount(const std::string& totalText) {
  size_t b = 0, e = totalText.size();
  while (b < e && IsBlank(totalText[b])) ++b;
  while (e > b && IsBlank(totalText[e - 1])) --e;
  if (b == e) return 0;
  bool negative = false;
  if (totalText[b] == '+' || totalText[b] == '-') {
    negative = totalText[b] == '-';
    ++b;
  }
  if (b == e) return 0;
  long long n = 0;
  for (size_t i = b; i < e; ++i) {
    // The cast matters because isdigit is undefined for a negative char, which an edited file
    // could supply.
    if (!std::isdigit(static_cast<unsigned char>(totalText[i]))) return 0;
    // Past the cap the size no longer matters; stop before it could overflow.
    if (n <= kLocalLogRowsMax) n = n * 10 + (totalText[i] - '0');
  }
  if (negative) return 0;
  return n > kLocalLogRowsMax ? kLocalLogRowsMax : static_cast<int>(n);
}

std::vector<TLocalLogRow> LocalLogRows(int count, const std::function<std::string(const std::string& key)>& value) {
  std::vector<TLocalLogRow> rows;
  if (count <= 0) return rows;
  if (count > kLocalLogRowsMax) count = kLocalLogRowsMax;
  rows.reserve(static_cast<size_t>(count));
  for (int i = 1; i <= count; ++i) {
    // With count 3 the rows read log2, log1 and log0 and are numbered 1, 2 and 3.
    std::string line = value("log" + std::to_string(count - i));
    TLocalLogRow row;
    row.Number = std::to_string(i);
    row.Time = line.substr(0, kStampLength);
    // substr throws when its start lies past the end, so a short line keeps an empty Text.
    if (line.size() > kTextStart) row.Text = line.substr(kTextStart);
    rows.push_back(std::move(row));
  }
  return rows;
}
