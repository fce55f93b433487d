// The frame view's window: Zentha's mosaic of the chosen channels in a black
// client area, with stop, full screen and half screen on a right-click menu.
// Created on the first start and kept; a stop hides it.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "client/Channelinfo.h"
#include "client/Udpsock.h"
#include "ui/ui.h"

// The stream the view plays, as the main window's start opened it
// (MainFrame.cpp).
extern std::unique_ptr<TSessionSocket> FrameSocket;  // the type-4 session, from each start to its stop
extern TUdp FrameUdp;                                // local ports from 19450
extern int FrameStandard;
extern int FrameResolution;
extern int FrameTransport;  // 0 the stream comes on FrameSocket, 1 on FrameUdp
extern uint32_t FrameMask;  // bit k: channel k + 1
// Set once a start has opened the player.
extern bool FrameViewOpen;

class TF_FramePlay : public TForm {
 public:
  explicit TF_FramePlay(TComponent* AOwner);

  TPopupMenu* PopupMenu;
  TMenuItem *Disconnect, *FullScreenFrame, *HalfScreenFrame;

  bool Running() const { return running_; }
  // True once an activation has come since the last start began.
  bool Activated() const { return activated_; }
  // A new start: the next activation opens the player.
  void BeginStart() { activated_ = false; }

  void FormActivate(TObject* Sender);
  void FormMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void FormResize(TObject* Sender);
  void FullScreenFrameClick(TObject* Sender);
  void HalfScreenFrameClick(TObject* Sender);
  void DisconnectClick(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormDestroy(TObject* Sender);
  void FrameEnd(int reason);

  // The close request on the stream's transport; the keep-alive stops. Set
  // by the main window, which sends the keep-alive.
  std::function<void()> OnCloseStream;

 private:
  void PlaceAndResize(int left, int top, int width, int height);
  void ResizePlayer();
  void StopView();
  void RequestStreamClose();
  int index_ = -1;
  bool running_ = false;
  bool activated_ = false;
};
