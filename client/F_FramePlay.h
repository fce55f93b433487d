// The frame view's window: Zentha's mosaic of the chosen channels in a black
// client area, with stop, full screen and half screen on a right-click menu.
// Created on the first start and kept; a stop hides it.
#pragma once
#include "ui/ui.h"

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

 private:
  void PlaceAndResize(int left, int top, int width, int height);
  void ResizePlayer();
  void StopView();
  int index_ = -1;
  bool running_ = false;
  bool activated_ = false;
};
