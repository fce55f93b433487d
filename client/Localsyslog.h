// Local event log.
#pragma once
#include "client/Placeholder.h"

class TLocalLogForm : public TPlaceholderForm {
 public:
  explicit TLocalLogForm(TComponent* AOwner) : TPlaceholderForm(AOwner, "TLocalLogForm", "Local event log") {}
};
