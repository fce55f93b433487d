// Reports read and logged, waiting to be shown by the window. The reading
// thread never waits for the window. Three lanes: a recorder's new row goes
// first, ahead of everything from the recorders already listed, so that a
// newcomer is never starved by their backlog; then the urgent ones (input
// alarms, a row's picture), shown before any routine report, whatever waits
// there; the routine one holds at most `bound` reports, and beyond that its
// oldest are skipped, counted for the window to tell. New rows and urgent
// reports are skipped only beyond `bound` of each as well: then the oldest
// are kept in part (what `strip` leaves of them: the row and its picture),
// in order and ahead of everything still waiting, up to `bound` of them, so
// that the window's recorder list follows the reading thread's table. Rows
// come and go only in the new rows' lane, so its order is the table's. Not
// locked: its owner holds one lock around every call.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>

namespace sentova {

enum class Lane { kRoutine, kUrgent, kNewRow };

template <class Report>
class ReportQueue {
 public:
  explicit ReportQueue(size_t bound) : bound_(bound) {}

  // Appends one report to its lane; `strip(report)` leaves of an urgent one
  // or a new row what must be shown even when it is skipped, and tells
  // whether anything is left.
  template <class Strip>
  void Push(Report report, Lane lane, Strip strip) {
    if (lane == Lane::kRoutine) {
      routine_.push_back(std::move(report));
      while (routine_.size() > bound_) {
        routine_.pop_front();
        ++skipped_;
      }
      return;
    }
    std::deque<Report>& to = lane == Lane::kNewRow ? rows_ : urgent_;
    to.push_back(std::move(report));
    while (to.size() > bound_) {
      Report& old = to.front();
      ++skipped_;
      if (strip(old) && kept_.size() < bound_) kept_.push_back(std::move(old));
      to.pop_front();
    }
  }

  // Reports that were not queued at all but count as not shown.
  void Skip(uint64_t n) { skipped_ += n; }

  // What is kept of skipped ones, else the oldest new row, else the oldest
  // urgent report, else the oldest routine one; false when none waits.
  bool Take(Report* out) {
    std::deque<Report>& from = !kept_.empty() ? kept_ : !rows_.empty() ? rows_ : !urgent_.empty() ? urgent_ : routine_;
    if (from.empty()) return false;
    *out = std::move(from.front());
    from.pop_front();
    return true;
  }

  bool Empty() const { return routine_.empty() && urgent_.empty() && rows_.empty() && kept_.empty(); }
  size_t Size() const { return routine_.size() + urgent_.size() + rows_.size() + kept_.size(); }
  // Reports skipped since the last call.
  uint64_t TakeSkipped() { return std::exchange(skipped_, 0); }

 private:
  size_t bound_;
  std::deque<Report> routine_;
  std::deque<Report> urgent_;
  std::deque<Report> rows_;
  std::deque<Report> kept_;   // what is left of skipped urgent reports
  uint64_t skipped_ = 0;
};

}  // namespace sentova
