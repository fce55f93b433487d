// A control of the layer's own window class that paints itself on a canvas:
// the base of forms, panels, images, image buttons and programs' own controls.
#pragma once
#include <memory>
#include <string>

#include "ui/canvas.h"
#include "ui/control.h"

class TCustomControl : public TControl {
 public:
  // className: the window class to register for this kind of control.
  explicit TCustomControl(TComponent* AOwner, const std::string& className = "TCustomControl");
  ~TCustomControl() override;

  // Inside painting the canvas draws on the window (or on the back buffer when
  // DoubleBuffered); outside it draws straight on the window.
  TCanvas* Canvas();
  bool DoubleBuffered = false;
  TNotifyEvent OnPaint;
  // Takes the region (null removes it); the window owns it from then on.
  void SetRegion(HRGN region);

 protected:
  void GetCreateParams(CreateParams& p) override;
  void HandleCreated() override;
  void HandleDestroying() override;
  void WndProc(TMessage& m) override;
  // Draws the control; the default raises OnPaint.
  virtual void Paint();
  // Fills a device context with what the parent shows behind this control.
  void PaintParentBackground(HDC dc);
  void PaintTo(HDC dc);
  std::string className_;
  HRGN region_ = nullptr;   // kept until the window exists

 private:
  std::unique_ptr<TCanvas> canvas_;
  HDC ownDc_ = nullptr;
};
