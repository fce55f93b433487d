// Dorrak's main window: menu, tool bar, the session tree beside the file list,
// and a five-pane status bar that shows the disk or the chosen session.
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ui/ui.h"
#include "usbreader/fileview.h"
#include "usbreader/slices.h"

namespace dorrak {

enum FrameCommand { kCommandOpen = 32771, kCommandClose = 32772, kCommandClear = 32776, kCommandAbout = 57664,
                    kCommandExit = 57665 };
// The panes' ids as the original framework numbers them.
constexpr int kToolBarId = 0xE800;
constexpr int kStatusBarId = 0xE801;
constexpr int kTreeId = 0xE900;

// A disk being opened by a worker: the library reads the whole image before
// it answers, which can take long. A job given up keeps its worker, which
// closes the disk it gets; the frame takes the disk only from the job it is
// waiting for.
struct DiskOpening {
  std::mutex lock;
  bool given_up = false;
  bool answered = false;   // the library has answered; disk is its answer
  void* disk = nullptr;
};

class TMainFrame : public TForm {
 public:
  explicit TMainFrame(TComponent* owner);
  ~TMainFrame() override;
  // The program's folder with its trailing backslash.
  std::string AppFolder;

 private:
  void OpenDisk();
  void DiskOpened();        // the worker's answer, on the window thread
  void GiveUpOpening();     // a disk still being opened is left to its worker
  void CloseDisk();
  void ClearDisk();
  void About();
  void FillTree(void* disk);
  bool TreeSlice();         // the next slice of the emptying or of the fill; false once both are done
  void BeginFill();         // the root of the disk waiting, once the tree is empty
  void FillSlice();         // the next sessions of the fill under way
  void ShowStatus(int session);
  // The panes one fifth of the width each, wider where a text needs it.
  void LayPanes();
  void SetDiskCommands();   // open, close and clear follow the open disk
  void LocaliseMenu();
  void TreeChanged(TTreeNode* node);

  // The tree is emptied and then filled a slice of sessions at a time, so
  // that the window answers between slices. Every FillTree starts a new run:
  // a slice asked for by an earlier one is let go, and the new run's slices
  // take the emptying on.
  struct TreeFill {
    TTreeNode* root = nullptr;   // null: no fill under way
    bool waiting = false;        // treeDisk_'s fill begins once the tree is empty
    std::string node;            // a session's text before its number
    uint32_t next = 0, count = 0;
    uint32_t slice = 0;          // sessions the next slice adds
    bool opened = false;         // the root was opened by the fill
  };
  TreeFill fill_;
  std::unique_ptr<TSlices> treeSlices_;

  void* disk_ = nullptr;
  void* treeDisk_ = nullptr;
  int statusSession_ = -1;
  std::shared_ptr<DiskOpening> opening_;
  TMenuItem* fileMenu_;
  TMenuItem* helpMenu_;
  TMenuItem* open_;
  TMenuItem* close_;
  TMenuItem* clear_;
  TMenuItem* exit_;
  TMenuItem* about_;
  TToolBar* bar_;
  TStatusBar* status_;
  std::vector<int> panes_;   // the panes' widths as last laid
  TTreeView* tree_;
  TImageList* treeImages_;
  std::unique_ptr<TFileView> files_;
  HWND playing_ = nullptr;   // the playback dialog while it is open
};

}  // namespace dorrak
