// The host book's window side: what the e-map and the book's operations ask
// of the video wall.
#include "client/Channelinfo.h"
#include "client/Livesession.h"
#include "client/Main.h"
#include "client/Mapview.h"
#include "client/Wall.h"
#include "recorder/hostbook/hostbook.h"
#include "ui/dialogs.h"

// Gives the host book its ways to act on the map view and the video wall. Channel state changes
// reach the map only while it is open. Disconnecting by name checks nine windows and closes each
// live one whose host and channel names both match. Connecting uses the first free window within
// WindowCount and reports success only when ConnectWindow returns 0.
void TMainForm::BindMapHooks() {
  THostBookHooks& hooks = HostBook->Hooks;
  hooks.ChannelStateChanged = [this](int hostIndex, int channelIndex) {
    if (MapViewOpen && MapView) MapView->UpdateChannelState(hostIndex, channelIndex);
  };
  hooks.DisconnectByName = [](const std::string& hostName, const std::string& channelName) {
    for (int w = 0; w < 9; ++w) {
      _CHANNEL_INFO* c = GetChannelInfo(w);
      if (c && Wall().StateOf(w) == TWallState::Live && c->hostName == hostName && c->channelName == channelName)
        DisconnectWindow(w);
    }
  };
  hooks.ConnectChannel = [this](const std::string& hostIP, int port, const std::string& password, int channel) {
    const int w = Wall().FirstFree(WindowCount);
    if (w >= 0) {
      SetFocusWindow(w);
      return ConnectWindow(w, TWallCaller::Map, hostIP, port, password, channel, false) == 0;
    }
    ui::ShowBox(ui::BoxKind::Error, ui::LoadTextOr("IDM_M79", "No video window is free."));
    return false;
  };
}
