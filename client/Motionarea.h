// Motion area editor: the detection area of one channel on a grid of 16 x 12
// cells. A press or a drag with the left button toggles the cells it spans.
// One instance for the whole run, handed a mask before each showing.
#pragma once
#include <cstdint>

#include "recorder/config/sysconfig.h"
#include "ui/ui.h"

// The grid: paints every cell itself from the mask (and the outline of a drag
// in progress) whenever it is painted, so an uncovered grid shows the mask.
class TMotionGrid : public TCustomControl {
 public:
  explicit TMotionGrid(TComponent* AOwner);
  korvex::MOTIONMASK Mask;
  // The cells of the rectangle's border drawn as the outline of a drag; none
  // when outline_ is off.
  void SetOutline(bool on, int column1, int row1, int column2, int row2);
  // Paints one cell now (mask state or outline), without waiting for WM_PAINT.
  void PaintCell(int column, int row);
  void PaintAll();

 protected:
  void Paint() override;

 private:
  TColor CellColour(int column, int row) const;
  bool outline_ = false;
  int c0_ = 0, r0_ = 0, c1_ = 0, r1_ = 0;
};

class TMotionAreaSet : public TForm {
 public:
  explicit TMotionAreaSet(TComponent* AOwner);

  TMotionGrid* Area;
  TGroupBox* GroupBox1;
  TLabel *Label1, *Label2;
  TMemo *Memo1, *Memo2;
  TButton *BtnOK, *BtnCancel;

  // Hands a mask in (host order) and clears Changed.
  void SetMask(const korvex::MOTIONMASK& mask);
  korvex::MOTIONMASK GetMask() const { return Area->Mask; }
  // Set by every left press in the grid since the last hand-in.
  bool Changed = false;

  void FormActivate(TObject* Sender);
  void AreaMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void AreaMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void AreaMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

 private:
  void EndConfinement();
  int anchorColumn_ = 0, anchorRow_ = 0;
  int column_ = 0, row_ = 0;
  bool dragging_ = false;
  bool confined_ = false;
};

inline TMotionAreaSet* MotionAreaSet = nullptr;
