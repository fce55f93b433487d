// The e-map editor: the markers of one map (the recorders on the top map, or
// one recorder's channels) dragged over its picture; OK writes every marker's
// position and saves the book at once.
#pragma once
#include <memory>
#include <string>

#include "client/Mapmarker.h"
#include "recorder/hostbook/bookdoc.h"
#include "ui/scrollbox.h"
#include "ui/ui.h"

class TFormMapEdit : public TForm {
 public:
  TFormMapEdit(TComponent* AOwner, bool channelMap, int rowIndex, const std::wstring& mapText);
  ~TFormMapEdit() override;

  TScrollBox* ScrollBox1;
  TStatusBar* StatusBar1;
  TPanel* Panel2;
  TImage* Image1;
  TPanel* ToolBar1;
  TPanel* Panel3;
  TLabel* Label1;
  TButton *ToolButton4, *ButtonCancel;

  TBookNode Node;
  bool ChannelMap = false;
  int RowIndex = 0;
  std::wstring MapFile;  // in the book's own characters
  bool Dragging = false;
  std::unique_ptr<TBitmap> Channel1Bmp, HostBmp;
  TImageStruct* Markers = nullptr;
  TRect DragRect{0, 0, 0, 0};
  TPoint DragPoint{0, 0};

  void FormShow(TObject* Sender);
  void FormActivate(TObject* Sender);
  void ButtonConfirmClick(TObject* Sender);
  void ButtonCancelClick(TObject* Sender);

 private:
  void MarkerDown(TMarkerImage* image, TMouseButton button, int x, int y);
  void MarkerMove(TMarkerImage* image, int x, int y);
  void MarkerUp(TMarkerImage* image, int x, int y);
  void Outline();
  void FreeMarkers();
};
