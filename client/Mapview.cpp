#include "client/Mapview.h"

#include "client/Main.h"

TFormMapView::TFormMapView(TComponent* AOwner) : TForm(AOwner, "TFormMapView") {
  SetBorderStyle(bsSingle);
  SetPosition(poScreenCenter);
  SetCaption("Electronic map");
  SetClientSize(640, 480);
  OnShow = [](TObject*) {
    if (MainForm) SendMessageA(MainForm->Handle(), WM_MAP_OPENED, 0, 0);
  };
  OnClose = [this](TObject*, TCloseAction& action) {
    if (MainForm) {
      SendMessageA(MainForm->Handle(), WM_MAP_CLOSED, 0, 0);
      if (MainForm->MapView == this) MainForm->MapView = nullptr;
    }
    action = caFree;
  };
}

void TFormMapView::UpdateChannelState(int hostIndex, int channelIndex) {
  (void)hostIndex;
  (void)channelIndex;
}
