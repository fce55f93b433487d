/*
 * Lets the user edit a motion mask by pressing or dragging over a grid of cells. A left press
 * fixes the anchor cell, takes the mouse capture and confines the pointer; moves only redraw the
 * outline, and the mask changes once, at the release. A drag cut short by lost capture or by
 * deactivation leaves the mask as it was.
 */
#include "client/Motionarea.h"

#include <algorithm>

#include "client/Recconfigids.h"
#include "recorder/config/recording_rules.h"

namespace {

using korvex::kMaskCellPitch;
using korvex::kMaskColumns;
using korvex::kMaskRows;

constexpr TColor kSelected = clYellow;
constexpr TColor kOutline = clLime;
constexpr TColor kCleared = clSystemColor | COLOR_DESKTOP;
constexpr TColor kLines = clSilver;

}  // namespace

TMotionGrid::TMotionGrid(TComponent* AOwner) : TCustomControl(AOwner, "TMotionGrid") {
  SetBounds(0, 0, kMaskColumns * kMaskCellPitch, kMaskRows * kMaskCellPitch);
  // The editor holds the capture from press to release; the control's own
  // capture would be released, and the drag ended, before the release is seen.
  clickOnMouseUp_ = false;
}

// Sorts the corners so that a drag may run in any direction: from column 5, row 7 to column 2, row
// 3 gives c0_ 2, c1_ 5, r0_ 3, r1_ 7. Nothing is repainted here; the caller follows with PaintAll
// or Invalidate.
void TMotionGrid::SetOutline(bool on, int column1, int row1, int column2, int row2) {
  outline_ = on;
  c0_ = std::min(column1, column2), c1_ = std::max(column1, column2);
  r0_ = std::min(row1, row2), r1_ = std::max(row1, row2);
}

TColor TMotionGrid::CellColour(int column, int row) const {
  // The outline wins over the mask, but only on the rectangle's border. With columns 2 to 5 and
  // rows 3 to 7, cell (2, 4) is outlined while (3, 4) still shows its mask state.
  if (outline_ && column >= c0_ && column <= c1_ && row >= r0_ && row <= r1_ &&
      (column == c0_ || column == c1_ || row == r0_ || row == r1_))
    return kOutline;
  return korvex::MaskCell(Mask, column, row) ? kSelected : kCleared;
}

void TMotionGrid::PaintCell(int column, int row) {
  if (!HandleAllocated()) return;
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetColor(CellColour(column, row));
  // Fills 20 pixels each way; whatever the pitch has beyond that keeps the line colour laid down
  // by PaintAll.
  canvas->FillRect(TRect(kMaskCellPitch * column, kMaskCellPitch * row, kMaskCellPitch * column + 20,
                         kMaskCellPitch * row + 20));
}

void TMotionGrid::PaintAll() {
  if (!HandleAllocated()) return;
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetColor(kLines);
  canvas->FillRect(ClientRect());
  for (int r = 0; r < kMaskRows; ++r)
    for (int c = 0; c < kMaskColumns; ++c) PaintCell(c, r);
}

void TMotionGrid::Paint() { PaintAll(); }

TMotionAreaSet::TMotionAreaSet(TComponent* AOwner) : TForm(AOwner, "TMotionAreaSet") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption("Motion area");
  Texts.Caption(this, "ID_MOTIONAREA_C");
  Texts.KeepDesignText = true;  // the German file does not have every text yet
  SetClientSize(600, 300);
  for (int c = 0; c < kMaskColumns; ++c)
    ui::Make<TLabel>(this, {this, 28 + kMaskCellPitch * c + 4, 8, 16, 14, std::to_string(c + 1)});
  for (int r = 0; r < kMaskRows; ++r)
    ui::Make<TLabel>(this, {this, 6, 26 + kMaskCellPitch * r + 3, 18, 14, std::to_string(r + 1)});
  Area = ui::Make<TMotionGrid>(this, {this, 28, 26, kMaskColumns * kMaskCellPitch, kMaskRows * kMaskCellPitch, "",
                                      nullptr, recconfigids::kAreaGrid});
  Area->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { AreaMouseDown(s, b, sh, x, y); };
  Area->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { AreaMouseMove(s, sh, x, y); };
  Area->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { AreaMouseUp(s, b, sh, x, y); };
  // A capture taken away (another window, a message box) ends the drag.
  Area->SetMessageHandler(WM_CAPTURECHANGED, [this](TMessage& m) {
    // LParam names the window gaining the capture, so the grid taking it for itself ends nothing.
    // The ReleaseCapture in AreaMouseUp also leads here, when both flags are already off.
    if (reinterpret_cast<HWND>(m.LParam) != Area->Handle()) EndConfinement();
    return false;
  });

  GroupBox1 = ui::Make<TGroupBox>(this, {this, 376, 20, 216, 220, "Use", "ID_MOTIONAREA_LC1"});
  Label1 = ui::Make<TLabel>(this, {GroupBox1, 10, 20, 196, 16, "Select", "ID_MOTIONAREA_LC2"});
  Memo1 = ui::Make<TMemo>(this, {GroupBox1, 10, 40, 196, 70,
                                 "Press or drag with the left button over cells to add them to the area.",
                                 "ID_MOTIONAREA_LC4"});
  Memo1->SetReadOnly(true);
  Label2 = ui::Make<TLabel>(this, {GroupBox1, 10, 116, 196, 16, "Remove", "ID_MOTIONAREA_LC3"});
  Memo2 = ui::Make<TMemo>(this, {GroupBox1, 10, 136, 196, 70,
                                 "The same over selected cells removes them from the area.", "ID_MOTIONAREA_LC5"});
  Memo2->SetReadOnly(true);
  BtnOK = ui::Make<TButton>(this, {this, 420, 260, 80, 25, "OK", "IDOK", recconfigids::kAreaOK});
  BtnOK->ModalResult = mrOk;
  BtnOK->SetDefault(true);
  BtnCancel = ui::Make<TButton>(this, {this, 510, 260, 80, 25, "Cancel", "IDCANCEL", recconfigids::kAreaCancel});
  // Cancelling restores nothing in the grid: toggled cells stay until the next SetMask, so the
  // modal result has to tell the caller whether to take the mask.
  BtnCancel->ModalResult = mrCancel;
  CancelButton = BtnCancel;
  OnActivate = [this](TObject* s) { FormActivate(s); };
  OnDeactivate = [this](TObject*) { EndConfinement(); };
}

void TMotionAreaSet::SetMask(const korvex::MOTIONMASK& mask) {
  Area->Mask = mask;
  Changed = false;
}

void TMotionAreaSet::FormActivate(TObject*) {
  dragging_ = false;
  Area->SetOutline(false, 0, 0, 0, 0);
  Area->Invalidate();
  Texts.Load();
}

void TMotionAreaSet::AreaMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  if (Button != mbLeft) return;
  korvex::MaskCellAt(X, Y, &anchorColumn_, &anchorRow_);
  column_ = anchorColumn_, row_ = anchorRow_;
  dragging_ = true;
  Changed = true;
  SetCapture(Area->Handle());
  // Every point of the drag falls into a cell of the grid, the last column
  // and row among them: the pointer is held to the cells themselves.
  RECT cells{0, 0, kMaskColumns * kMaskCellPitch, kMaskRows * kMaskCellPitch};
  // ClipCursor works in screen coordinates, so both corners of the rectangle are converted from
  // the grid's client area first.
  MapWindowPoints(Area->Handle(), nullptr, reinterpret_cast<POINT*>(&cells), 2);
  ClipCursor(&cells);
  confined_ = true;
}

void TMotionAreaSet::AreaMouseMove(TObject*, TShiftState, int X, int Y) {
  if (!dragging_) return;
  korvex::MaskCellAt(X, Y, &column_, &row_);
  Area->SetOutline(true, anchorColumn_, anchorRow_, column_, row_);
  // The whole grid is repainted because a shrinking or turning rectangle leaves old border cells
  // that must return to their mask colour.
  Area->PaintAll();
}

void TMotionAreaSet::AreaMouseUp(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  if (Button != mbLeft || !dragging_) return;
  int column = 0, row = 0;
  korvex::MaskCellAt(X, Y, &column, &row);
  // Cleared before EndConfinement runs, so that the call below only frees the pointer and does not
  // treat the finished drag as broken off.
  dragging_ = false;
  korvex::ToggleMaskRect(Area->Mask, anchorColumn_, anchorRow_, column, row);
  Area->SetOutline(false, 0, 0, 0, 0);
  Area->PaintAll();
  EndConfinement();
  if (GetCapture() == Area->Handle()) ReleaseCapture();
}

// Drops a running drag without touching the mask, then frees the pointer. Lost capture and
// deactivation can both report the same drag; the flags make the second call do nothing, and the
// clip is lifted only if this form set it.
void TMotionAreaSet::EndConfinement() {
  if (dragging_) {
    dragging_ = false;
    Area->SetOutline(false, 0, 0, 0, 0);
    Area->Invalidate();
  }
  if (!confined_) return;
  confined_ = false;
  ClipCursor(nullptr);
}
