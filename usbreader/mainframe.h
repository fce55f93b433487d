// Dorrak's main window: menu, tool bar, the session tree beside the file list,
// and a five-pane status bar that shows the disk or the chosen session.
#pragma once
#include <memory>
#include <string>

#include "ui/ui.h"
#include "usbreader/fileview.h"

namespace dorrak {

enum FrameCommand { kCommandOpen = 32771, kCommandClose = 32772, kCommandClear = 32776, kCommandAbout = 57664,
                    kCommandExit = 57665 };
// The panes' ids as the original framework numbers them.
constexpr int kToolBarId = 0xE800;
constexpr int kStatusBarId = 0xE801;
constexpr int kTreeId = 0xE900;

class TMainFrame : public TForm {
 public:
  explicit TMainFrame(TComponent* owner);
  ~TMainFrame() override;
  // The program's folder with its trailing backslash.
  std::string AppFolder;

 private:
  void OpenDisk();
  void CloseDisk();
  void ClearDisk();
  void About();
  void FillTree(void* disk);
  void ShowStatus(int session);
  void SetDiskCommands();   // open, close and clear follow the open disk
  void LocaliseMenu();
  void TreeChanged(TTreeNode* node);

  void* disk_ = nullptr;
  void* treeDisk_ = nullptr;
  int statusSession_ = -1;
  TMenuItem* fileMenu_;
  TMenuItem* helpMenu_;
  TMenuItem* open_;
  TMenuItem* close_;
  TMenuItem* clear_;
  TMenuItem* exit_;
  TMenuItem* about_;
  TToolBar* bar_;
  TStatusBar* status_;
  TTreeView* tree_;
  TImageList* treeImages_;
  std::unique_ptr<TFileView> files_;
  HWND playing_ = nullptr;   // the playback dialog while it is open
};

}  // namespace dorrak
