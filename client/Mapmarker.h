// The e-map's markers: a recorder's or a channel's picture with its name in a
// box under it, drawn over the map with white left out. The editor and the
// view keep them in a list in the order of their elements.
#pragma once
#include <memory>
#include <string>

#include "recorder/hostbook/mapmath.h"
#include "ui/ui.h"

// A marker's control: takes the mouse over its whole rectangle and shows the
// cursor its form gives it.
class TMarkerImage : public TImage {
 public:
  explicit TMarkerImage(TComponent* AOwner);
  LPCSTR CursorName = IDC_ARROW;

 protected:
  void WndProc(TMessage& m) override;
};

struct TImageStruct {
  TMarkerImage* Image = nullptr;
  std::string Title;
  int ChanState = 0;
  int MonState = 0;
  bool Selected = false;
  TImageStruct* Next = nullptr;
};

// The four marker pictures, 24-bit on white, drawn by the program.
std::unique_ptr<TBitmap> MarkerBitmap(TMarkerBitmap which);

// Draws the marker's picture into its control and sizes the control; the
// control's position stays.
void DrawMarker(TImageStruct* marker, const TBitmap* b, bool selected);
