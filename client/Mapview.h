// The electronic map view (modeless). Tells the main window when it opens
// and closes; closing frees it.
#pragma once
#include "ui/ui.h"

class TFormMapView : public TForm {
 public:
  explicit TFormMapView(TComponent* AOwner);
  // Redraws the marker of one channel when the view shows that host's map.
  void UpdateChannelState(int hostIndex, int channelIndex);
};
