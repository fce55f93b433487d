// The copy dialog: chosen files of the open disk become stream files in a
// folder, copied by a worker thread that only posts to the dialog.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ui/ui.h"

namespace dorrak {

enum CopyDlgId {
  kCopyFilesLabel = 1002, kCopyCount = 1062, kCopyFilesLabel2 = 1003, kCopiedLabel = 1005, kCopiedCount = 1063,
  kCopiedLabel2 = 1004, kCopyTotalLabel = 1006, kCopyTotalBar = 1060, kCopyFileLabel = 1007, kCopyFileBar = 1057,
  kCopyFolderButton = 4, kCopyStartButton = 3, kCopyCancelButton = 2,
};

// The worker's progress as the dialog shows it: the bars' ranges and
// positions and the copied count.
struct CopyProgress {
  uint32_t files = 0;          // the total bar's range
  uint32_t copied = 0;         // the total bar's position and the count shown
  uint32_t fileUnits = 0;      // the file bar's range
  uint32_t filePosition = 0;   // and its position
  bool operator==(const CopyProgress& o) const {
    return files == o.files && copied == o.copied && fileUnits == o.fileUnits && filePosition == o.filePosition;
  }
};

// The progress, written by the worker and read by the dialog. At most one
// notice is on its way to the window at a time, and the window shows the
// state as it is when it takes the notice: a bar step is a repaint, and a
// window a thousand repaints behind a fast copy would tell its end late.
class CopyProgressBoard {
 public:
  CopyProgressBoard(HWND window, UINT message) : window_(window), message_(message) {}
  template <class Change>
  void Update(Change change) {
    std::lock_guard<std::mutex> g(mutex_);
    change(state_);
    if (!noticePending_ && window_) noticePending_ = PostMessageA(window_, message_, 0, 0) != FALSE;
  }
  // Posts a message to the window unless it was let go; under the board's lock.
  void Post(UINT message, WPARAM w, LPARAM l) {
    std::lock_guard<std::mutex> g(mutex_);
    if (window_) PostMessageA(window_, message, w, l);
  }
  // The window is going: nothing more is posted to it.
  void LetGo() {
    std::lock_guard<std::mutex> g(mutex_);
    window_ = nullptr;
  }
  CopyProgress Take() {
    std::lock_guard<std::mutex> g(mutex_);
    noticePending_ = false;
    return state_;
  }

 private:
  HWND window_;
  UINT message_;
  std::mutex mutex_;
  CopyProgress state_;
  bool noticePending_ = false;
};

// One copy's work, shared by the dialog and its worker: a worker stuck in a
// read that never returns is left behind with everything it uses.
struct CopyJob {
  CopyJob(HWND window, UINT progressMessage) : board(window, progressMessage) {}
  void* disk = nullptr;
  std::vector<uint32_t> rows;
  std::string folder;
  std::atomic<bool> stop{false};
  std::atomic<bool> done{false};
  CopyProgressBoard board;
  // Written by the worker before done is set.
  int outcome = 0;
  uint32_t failures = 0;
  std::vector<std::string> incomplete;
  // The system's error of the first create or write of a copy that failed; 0 none.
  uint32_t writeError = 0;
};

class TCopyDlg : public TForm {
 public:
  TCopyDlg(TComponent* owner, void* disk, std::vector<uint32_t> rows, const std::string& folder);
  ~TCopyDlg() override;

 private:
  void Start();
  void ChooseFolder();
  // Stops the worker and waits for it, at most kCancelWaitMs: a worker
  // still in a read then is left to end by itself.
  void EndCopy();
  void Finished();
  static void Work(std::shared_ptr<CopyJob> job);
  void ShowProgress(const CopyProgress& p);

  void* disk_;
  std::vector<uint32_t> rows_;
  std::string folder_;
  std::thread worker_;
  std::shared_ptr<CopyJob> job_;
  CopyProgress shown_;
  TButton* start_;
  TButton* folderButton_;
  TLabel* copied_;
  TProgressBar* total_;
  TProgressBar* file_;
};

}  // namespace dorrak
