// The playback dialog: one recorded file of the open disk played by Brenvik's
// USB player, reading the file sector by sector through Kestrum; the video
// window above the control panel.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "base/outfile.h"
#include "media/brenvik/brenvik.h"
#include "ui/ui.h"
#include "usbreader/controlpanel.h"

namespace dorrak {

constexpr int kVideoWindowId = 102;

// The engine's picture lies on it; a double click toggles full screen.
class TVideoWnd : public TCustomControl {
 public:
  explicit TVideoWnd(TComponent* owner);
  ~TVideoWnd() override;
  // The installation's picture stretched over the window; none when missing.
  void LoadLogo(const std::string& logo);

 protected:
  void GetCreateParams(CreateParams& p) override;
  void WndProc(TMessage& m) override;
  void Paint() override;

 private:
  HBITMAP logo_ = nullptr;
  bool fullScreen_ = false;
};

class TPlayDlg : public TForm {
 public:
  TPlayDlg(TComponent* owner, void* disk, int session, int file, const std::string& appFolder);
  ~TPlayDlg() override;

 private:
  void Run();
  void Pause();
  // `tell`: a clip that could not be kept is told.
  void Stop(bool tell = true);
  void Speed(int position);
  void Volume(int volume);
  void Seek(int seconds);
  void Clip(bool on);
  void Snapshot();
  void Step();
  void FullScreen(int on);
  // Ends the clip and gives it its name; false when it could not be kept.
  bool EndClip();
  void ClipCut();
  void DropClipNotices();
  void PositionTick();
  void Layout();
  bool OpenPlayer();

  void* disk_;
  int session_, file_;
  std::string appFolder_;
  DATA_CALLBACK callbacks_{};
  unsigned long start_ = 0;
  uint32_t channel_ = 0;
  uint32_t size_ = 0;
  std::unique_ptr<base::WholeFile> clip_;  // the clip being recorded
  bool endTimerStarted_ = false;
  bool endedAtBadSector_ = false;  // the data ended at a sector before the file's end
  TVideoWnd* video_;
  TPanel* panelWindow_;
  std::unique_ptr<TControlPanel> panel_;
  TTimer* endTimer_;       // 100: the data ended
  TTimer* positionTimer_;  // 101: the slider follows the play time
};

}  // namespace dorrak
