// Video standard.
#pragma once
#include "client/Placeholder.h"

class TVideoFormatForm : public TPlaceholderForm {
 public:
  explicit TVideoFormatForm(TComponent* AOwner) : TPlaceholderForm(AOwner, "TVideoFormatForm", "Video standard") {}
};

inline TVideoFormatForm* VideoFormatForm = nullptr;
