// The dialogs whose contents are still to come: each is its caption and a
// Close button, under a window class of its own so that it can be found.
#pragma once
#include <string>

#include "ui/ui.h"

class TPlaceholderForm : public TForm {
 public:
  TPlaceholderForm(TComponent* AOwner, const std::string& className, const std::string& caption);
  TButton* BtnClose;
};
