// Administrator login.
#pragma once
#include "ui/ui.h"

class TAdminConnect : public TForm {
 public:
  explicit TAdminConnect(TComponent* AOwner);
  TButton* BtnClose;
};

extern TAdminConnect* AdminConnect;
