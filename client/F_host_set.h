// Host book.
#pragma once
#include "client/Placeholder.h"

class THostSetForm : public TPlaceholderForm {
 public:
  explicit THostSetForm(TComponent* AOwner) : TPlaceholderForm(AOwner, "THostSetForm", "Host book") {}
};
