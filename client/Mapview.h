// The electronic map view (modeless, on top): the recorders on the top map,
// one recorder's channels on its channel map, each marker showing its
// channel's live state. Channels connect and disconnect from their markers.
// Tells the main window when it opens and closes; closing frees it.
#pragma once
#include <memory>
#include <string>

#include "client/Mapmarker.h"
#include "recorder/hostbook/bookdoc.h"
#include "ui/scrollbox.h"
#include "ui/ui.h"

class TFormMapView : public TForm {
 public:
  explicit TFormMapView(TComponent* AOwner);
  ~TFormMapView() override;

  TScrollBox* ScrollBox1;
  TPopupMenu* PopupMenu2;
  TMenuItem *ChannelConnect, *ChannelDisconnect;
  TPanel* Panel2;
  TImage* Image1;
  TPanel* ToolBar1;
  TButton *ButtonReturn, *ButtonClose;
  TPanel* Panel1;
  TLabel* Label1;
  TTimer* Timer1;
  TPopupMenu* PopupMenu1;
  TMenuItem* mnuExpand;

  TBookNode CurNode;
  // The recorder whose channel map was built last; null on the top map. The
  // book may change under the map, so the element, not its index, says
  // which recorder it is.
  TBookNode ShownHost;
  std::unique_ptr<TBitmap> Channel1Bmp, Channel2Bmp, Channel3Bmp, HostBmp;
  int HostIndex = -1;
  int Level = 0;
  int SelectIndex = -1;
  TImageStruct* Markers = nullptr;
  TImageStruct* SelMarker = nullptr;

  // Redraws the marker of one channel when the view shows that host's map.
  void UpdateChannelState(int hostIndex, int channelIndex);

  void LoadMap();
  void ShowHeading();
  void SelectMarker(TObject* Sender);
  void MarkerDblClick(TObject* Sender);
  void mnuExpandClick(TObject* Sender);
  void Timer1Timer(TObject* Sender);
  void ButtonReturnClick(TObject* Sender);
  void PopupMenu2Popup(TObject* Sender);
  void ChannelConnectClick(TObject* Sender);
  void ChannelDisconnectClick(TObject* Sender);
  void HighlightMarker(int wParam, int lParam);

 private:
  void CreateMarkers(double scale);
  void FreeMarkers();
  void Draw(TImageStruct* m);
  int IndexOf(const TImageStruct* m) const;
  TImageStruct* MarkerAt(int index) const;
  void Select(TImageStruct* m);
  void RestoreSize();
  void SendToMain(UINT msg, int wParam, int lParam);

  // The file whose picture Image1 holds; empty while it holds a blank map.
  std::wstring pictureFile_;
};

// The e-map view while it exists (the main window creates it).
extern TFormMapView* MapView;
