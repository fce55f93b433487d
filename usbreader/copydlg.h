// The copy dialog: chosen files of the open disk become stream files in a
// folder, copied by a worker thread that only posts to the dialog.
#pragma once
#include <atomic>
#include <cstdint>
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

class TCopyDlg : public TForm {
 public:
  TCopyDlg(TComponent* owner, void* disk, std::vector<uint32_t> rows, const std::string& folder);
  ~TCopyDlg() override;

 private:
  void Start();
  void ChooseFolder();
  void EndCopy();   // stops the worker and waits for it
  void Finished(int outcome, uint32_t failures);
  void Work();

  void* disk_;
  std::vector<uint32_t> rows_;
  std::string folder_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
  std::thread worker_;
  HWND window_ = nullptr;   // read by the worker: the dialog's window for the posts
  TButton* start_;
  TButton* folderButton_;
  TLabel* copied_;
  TProgressBar* total_;
  TProgressBar* file_;
};

}  // namespace dorrak
