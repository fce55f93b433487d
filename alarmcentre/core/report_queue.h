// Reports read and logged, waiting to be shown by the window. The reading
// thread never waits for the window. Two lanes: the urgent one (a
// recorder's new row, its input alarms, its row's picture) is shown before
// any routine report, whatever waits there; the routine one holds at most
// `bound` reports, and beyond that its oldest are skipped, counted for the
// window to tell. Urgent reports are skipped only beyond `bound` of them as
// well: then the oldest are kept in part (what `strip` leaves of them: the
// row and its picture), in order and ahead of everything still waiting, up
// to `bound` of them, so that the window's recorder list follows the reading
// thread's table. Not locked: its owner holds one lock around every call.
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

  // Appends one report to its lane; `strip(report)` leaves of an urgent one
  // what must be shown even when it is skipped, and tells whether anything is
  // left.
  template <class Strip>
  void Push(Report report, bool urgent, Strip strip) {
    if (!urgent) {
      routine_.push_back(std::move(report));
      while (routine_.size() > bound_) {
        routine_.pop_front();
        ++skipped_;
      }
      return;
    }
    urgent_.push_back(std::move(report));
    while (urgent_.size() > bound_) {
      Report& old = urgent_.front();
      ++skipped_;
      if (strip(old) && kept_.size() < bound_) kept_.push_back(std::move(old));
      urgent_.pop_front();
    }
  }

  // Reports that were not queued at all but count as not shown.
  void Skip(uint64_t n) { skipped_ += n; }

  // The oldest urgent report left, else the oldest routine one; false when
  // none waits.
  bool Take(Report* out) {
    std::deque<Report>& from = !kept_.empty() ? kept_ : !urgent_.empty() ? urgent_ : routine_;
    if (from.empty()) return false;
    *out = std::move(from.front());
    from.pop_front();
    return true;
  }

  bool Empty() const { return routine_.empty() && urgent_.empty() && kept_.empty(); }
  size_t Size() const { return routine_.size() + urgent_.size() + kept_.size(); }
  // Reports skipped since the last call.
  uint64_t TakeSkipped() { return std::exchange(skipped_, 0); }

 private:
  size_t bound_;
  std::deque<Report> routine_;
  std::deque<Report> urgent_;
  std::deque<Report> kept_;   // what is left of skipped urgent reports
  uint64_t skipped_ = 0;
};

}  // namespace sentova
