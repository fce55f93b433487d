/*
 * Lets the operator drag the markers of one map over its picture and puts their new places in the
 * book. The constructor builds the controls; the show handler picks the book element, loads the
 * picture and builds the marker list, in which marker i stands for child i of the element. The
 * press, move and release handlers share the drag rectangle and the last pointer position, and
 * they move controls only. The book is touched when confirm copies the markers' places into it;
 * cancel leaves it alone.
 */
#include "client/Mapedit.h"

#include <vector>

#include "client/Booksave.h"
#include "client/Shell.h"
#include "client/Mapids.h"
#include "client/Mappicture.h"
#include "recorder/hostbook/hostbook.h"
#include "recorder/hostbook/mapmath.h"

namespace {

constexpr int kBlankWidth = 800, kBlankHeight = 600;

std::string Pos(int x, int y) { return "(" + std::to_string(x) + "," + std::to_string(y) + ")"; }

}  // namespace

// Only the controls are made here. The element, the picture and the markers wait for the show
// handler, so a caller can still set the heading before ShowModal. rowIndex counts the top map as
// 0, so recorder rows begin at 1.
TFormMapEdit::TFormMapEdit(TComponent* AOwner, bool channelMap, int rowIndex, const std::wstring& mapText)
    : TForm(AOwner, "TFormMapEdit"), ChannelMap(channelMap), RowIndex(rowIndex),
      MapFile(MapPathTrailTrimmed(mapText)) {
  SetBorderStyle(bsSizeable);
  SetCaption("Map edit");
  Texts.Caption(this, "ID_MAPEDIT_C");
  SetClientSize(355, 344);
  OnShow = [this](TObject* s) { FormShow(s); };
  OnActivate = [this](TObject* s) { FormActivate(s); };

  ToolBar1 = ui::Make<TPanel>(this, {this, 0, 0, 355, 36});
  ToolBar1->SetBevelOuter(bvNone);
  ToolBar1->SetAlign(alTop);
  Panel3 = ui::Make<TPanel>(this, {ToolBar1, 0, 0, 121, 36});
  Panel3->SetBevelOuter(bvNone);
  Panel3->SetAlign(alLeft);
  Label1 = ui::Make<TLabel>(this, {Panel3, 16, 8, 0, 0, "", nullptr, mapids::kEditHeading, {}, nullptr, clNone, 16});
  ToolButton4 = ui::Make<TButton>(this, {ToolBar1, 0, 0, 60, 36, " OK ", "IDOK", mapids::kEditConfirm});
  ToolButton4->SetAlign(alLeft);
  ButtonCancel = ui::Make<TButton>(this, {ToolBar1, 0, 0, 60, 36, " Cancel ", "IDCANCEL", mapids::kEditCancel});
  ButtonCancel->SetAlign(alLeft);
  ToolButton4->OnClick = [this](TObject* s) { ButtonConfirmClick(s); };
  ButtonCancel->OnClick = [this](TObject* s) { ButtonCancelClick(s); };

  StatusBar1 = ui::Make<TStatusBar>(this, {this, 0, 0, 355, 19, "", nullptr, mapids::kEditStatus});
  StatusBar1->SetAlign(alBottom);
  StatusBar1->SetPanels({100, 100, 100, 100});

  ScrollBox1 = ui::Make<TScrollBox>(this, {this, 0, 36, 355, 280, "", nullptr, mapids::kEditScroll});
  ScrollBox1->SetAlign(alClient);
  Panel2 = ui::Make<TPanel>(this, {ScrollBox1, 8, 8, kBlankWidth, kBlankHeight, "", nullptr, mapids::kEditMap});
  Panel2->SetBevelOuter(bvNone);
  Image1 = ui::Make<TImage>(this, {Panel2, 0, 0, kBlankWidth, kBlankHeight, "", nullptr, mapids::kEditPicture});
}

TFormMapEdit::~TFormMapEdit() { FreeMarkers(); }

// Next is read before the delete, because the struct that holds it is gone afterwards. Markers
// ends up null, so a further call does nothing.
void TFormMapEdit::FreeMarkers() {
  while (Markers) {
    TImageStruct* next = Markers->Next;
    delete Markers;   // the controls are the form's
    Markers = next;
  }
}

void TFormMapEdit::FormActivate(TObject*) { Texts.Load(); }

// Node stays unset when the book has no root or the row lies outside it. The picture then shows
// without markers, and confirm closes the form without saving.
void TFormMapEdit::FormShow(TObject*) {
  TBookNode root = MainBookDocument()->DocumentElement();
  if (!ChannelMap) {
    Node = root;
    HostBmp = MarkerBitmap(TMarkerBitmap::Host);
  } else {
    // Row 1 is child 0 of the root and row 3 is child 2, since row 0 is the top map.
    if (root && RowIndex >= 1 && RowIndex - 1 < root.ChildCount()) Node = root.Child(RowIndex - 1);
    Channel1Bmp = MarkerBitmap(TMarkerBitmap::ChannelLive);
  }

  TBitmap* picture = Image1->Picture();
  // Without a readable picture a white sheet with a black edge takes its place, so the markers can
  // still be arranged.
  if (!LoadMapPicture(MapFile, *picture)) {
    picture->SetSize(kBlankWidth, kBlankHeight);
    TCanvas* c = picture->Canvas();
    c->Pen()->SetColor(clBlack);
    c->Brush()->SetColor(clWhite);
    c->Brush()->SetStyle(bsSolid);
    c->Rectangle(0, 0, kBlankWidth, kBlankHeight);
  }
  // The panel must take the picture's size, because MarkerUp keeps a dropped marker within the
  // panel's width and height.
  Panel2->SetBounds(Panel2->Left(), Panel2->Top(), picture->Width(), picture->Height());
  Image1->SetBounds(0, 0, picture->Width(), picture->Height());
  Image1->Invalidate();

  const TBitmap* b = ChannelMap ? Channel1Bmp.get() : HostBmp.get();
  // tail points at the link to be filled next, so markers are appended in child order with no
  // special case for the first. ButtonConfirmClick walks the list and the children side by side
  // and depends on that order.
  TImageStruct** tail = &Markers;
  const int n = Node ? Node.ChildCount() : 0;
  for (int i = 0; i < n; ++i) {
    TBookNode child = Node.Child(i);
    auto* m = new TImageStruct;
    m->Title = child.Attribute("Name");
    // The control starts at 1 by 1 and gets its real size from DrawMarker below. An element
    // without coordinates puts its marker at the top left corner.
    m->Image = ui::Make<TMarkerImage>(this, {Image1, child.AttributeIntDef("CoordinateX", 0),
                                             child.AttributeIntDef("CoordinateY", 0), 1, 1, "", nullptr,
                                             mapids::kMarker + i});
    m->Image->CursorName = IDC_SIZEALL;
    m->Image->Tag = i;
    TMarkerImage* image = m->Image;
    // The b in this handler is the mouse button and hides the bitmap b outside it.
    image->OnMouseDown = [this, image](TObject*, TMouseButton b, TShiftState, int x, int y) {
      MarkerDown(image, b, x, y);
    };
    image->OnMouseMove = [this, image](TObject*, TShiftState, int x, int y) { MarkerMove(image, x, y); };
    image->OnMouseUp = [this, image](TObject*, TMouseButton, TShiftState, int x, int y) { MarkerUp(image, x, y); };
    *tail = m;
    tail = &m->Next;
    DrawMarker(m, b, false);
  }
  Panel2->DoubleBuffered = true;
  // The panel starts 8 pixels in, so 16 more leave the same margin of 8 at the far edges.
  ScrollBox1->SetRange(Panel2->Width() + 16, Panel2->Height() + 16);
  SetWindowState(wsMaximized);
}

// Drawn twice at one place the outline leaves the picture as it was.
void TFormMapEdit::Outline() {
  HDC dc = Image1->Picture()->DC();
  // With a black pen this mode inverts the pixels under the line, so white turns black and a
  // second pass turns it white again. The hollow brush keeps the inside of the rectangle out of
  // it.
  const int oldRop = SetROP2(dc, R2_NOTXORPEN);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
  Rectangle(dc, DragRect.Left, DragRect.Top, DragRect.Right, DragRect.Bottom);
  // The DC belongs to the picture, so its own brush, pen and mode are put back after each use.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  SetROP2(dc, oldRop);
  Image1->Invalidate();
}

// The marker does not move while dragged, so its own client points give
// the screen movement. It holds the mouse from the press, the press that
// ends a double-click too, so the drag goes on wherever the pointer goes.
void TFormMapEdit::MarkerDown(TMarkerImage* image, TMouseButton button, int x, int y) {
  if (button != mbLeft) return;
  SetCapture(image->Handle());
  Dragging = true;
  const int l = image->Left(), t = image->Top();
  // The outline runs one pixel outside the marker. A marker of 60 by 40 at (10,20) gives left 9,
  // top 19, right 71 and bottom 61; Rectangle leaves out the right and bottom coordinates, so the
  // last line drawn is at 70 and 60.
  DragRect = {l - 1, t - 1, l - 1 + image->Width() + 2, t - 1 + image->Height() + 2};
  Outline();
  DragPoint = image->ClientToScreen({x, y});
  StatusBar1->SetPanelText(1, Pos(l, t));
}

void TFormMapEdit::MarkerMove(TMarkerImage* image, int x, int y) {
  if (!Dragging) return;
  // Erases the outline at its old place. It has to come before DragRect changes, or the old lines
  // would stay in the picture.
  Outline();
  TPoint now = image->ClientToScreen({x, y});
  // Only the movement since the last message is added: a pointer going from 100 to 104 takes Left
  // from 9 to 13.
  DragRect.Left += now.X - DragPoint.X;
  DragRect.Top += now.Y - DragPoint.Y;
  DragRect.Right = DragRect.Left + image->Width() + 2;
  DragRect.Bottom = DragRect.Top + image->Height() + 2;
  Outline();
  DragPoint = now;
  // One is added because the outline starts a pixel outside the marker; Left 13 is shown as 14.
  StatusBar1->SetPanelText(2, Pos(DragRect.Left + 1, DragRect.Top + 1));
}

void TFormMapEdit::MarkerUp(TMarkerImage* image, int x, int y) {
  if (Dragging) {
    // Takes the last outline off the picture before the final movement is added.
    Outline();
    TPoint now = image->ClientToScreen({x, y});
    DragRect.Left += now.X - DragPoint.X;
    DragRect.Top += now.Y - DragPoint.Y;
    // The outline's corner plus one is the marker's own corner again. The control itself moves
    // only here, at the end of the drag.
    TMapPoint p = ClampDrop({DragRect.Left + 1, DragRect.Top + 1}, image->Width(), image->Height(), Panel2->Width(),
                            Panel2->Height());
    image->SetBounds(p.X, p.Y, image->Width(), image->Height());
    Dragging = false;
  }
  // The capture is given up only if this marker still holds it, so that of another window is left
  // alone.
  if (GetCapture() == image->Handle()) ReleaseCapture();
  StatusBar1->SetPanelText(1, "");
  StatusBar1->SetPanelText(2, "");
}

// Writes the place of each marker and then saves the book. When the save fails the form stays
// open, so the operator can try again or cancel.
void TFormMapEdit::ButtonConfirmClick(TObject*) {
  if (Node) {
    std::vector<TSavedAttribute> saved;
    int i = 0;
    for (TImageStruct* m = Markers; m; m = m->Next, ++i) {
      // Should the element now have fewer children than there are markers, the surplus markers are
      // not written.
      if (i >= Node.ChildCount()) break;
      TBookNode child = Node.Child(i);
      // The old values have to be remembered before the two writes below, or an undo would bring
      // back the new ones.
      saved.push_back(Remember(child, "CoordinateX"));
      saved.push_back(Remember(child, "CoordinateY"));
      child.SetAttribute("CoordinateX", m->Image->Left());
      child.SetAttribute("CoordinateY", m->Image->Top());
    }
    if (!SaveBookOrUndo(saved)) return;
  }
  SetModalResult(mrOk);
}

void TFormMapEdit::ButtonCancelClick(TObject*) { SetModalResult(mrCancel); }
