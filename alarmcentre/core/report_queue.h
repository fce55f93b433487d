// Reports read and logged, waiting to be shown by the window. The reading
// thread never waits for the window: the queue holds at most `bound`
// reports, and beyond that the oldest are skipped, counted for the window to
// tell. A skipped report that adds or takes away a recorder's row is kept in
// part (what `strip` leaves of it), in order and ahead of every report still
// waiting, up to `bound` of them as well, so that the window's recorder list
// follows the reading thread's table. Not locked: its owner holds one lock
// around every call.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>

namespace sentova {

template <class Report>
class ReportQueue {
 public:
  explicit ReportQueue(size_t bound) : bound_(bound) {}

  // Appends one report; `row(report)` tells whether it adds or takes away a
  // recorder's row, `strip(report)` leaves only that of it.
  template <class IsRow, class Strip>
  void Push(Report report, IsRow row, Strip strip) {
    waiting_.push_back(std::move(report));
    while (waiting_.size() > bound_) {
      Report& old = waiting_.front();
      ++skipped_;
      if (row(old) && rows_.size() < bound_) {
        strip(old);
        rows_.push_back(std::move(old));
      }
      waiting_.pop_front();
    }
  }

  // The oldest report left, rows first; false when none waits.
  bool Take(Report* out) {
    std::deque<Report>& from = rows_.empty() ? waiting_ : rows_;
    if (from.empty()) return false;
    *out = std::move(from.front());
    from.pop_front();
    return true;
  }

  bool Empty() const { return waiting_.empty() && rows_.empty(); }
  size_t Size() const { return waiting_.size() + rows_.size(); }
  // Reports skipped since the last call.
  uint64_t TakeSkipped() { return std::exchange(skipped_, 0); }

 private:
  size_t bound_;
  std::deque<Report> waiting_;
  std::deque<Report> rows_;   // what is left of skipped reports with a row
  uint64_t skipped_ = 0;
};

}  // namespace sentova
