// Work the window thread does a slice at a time, so that the window answers
// between slices: the tree of a disk's sessions and the list of a session's
// files are filled so.
#pragma once
#include <chrono>
#include <functional>

#include "ui/ui.h"

namespace dorrak {

class TSlices {
 public:
  // `window` takes `message` for the next slice; `slice` does one slice and
  // says whether more is to come.
  TSlices(TControl* window, UINT message, std::function<bool()> slice);
  // A new run: a slice an earlier run asked for is let go, and the first
  // slice runs before this returns.
  void Restart();
  // Ends the run under way; nothing of it comes after.
  void Stop();

 private:
  void Run();
  void Continue();

  TControl* window_;
  UINT message_;
  std::function<bool()> slice_;
  TTimer* timer_;   // the next slice, behind waiting input and painting
  unsigned generation_ = 0;
  bool running_ = false;
  std::chrono::steady_clock::time_point turn_;   // painting and timers last let go first
};

}  // namespace dorrak
