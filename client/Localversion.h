// The version box.
#pragma once
#include "ui/ui.h"

// A dialog showing the version text, closed by its Return button.
class TLocalVersionFM : public TForm {
 public:
  explicit TLocalVersionFM(TComponent* AOwner);
  TGroupBox* GroupBox1;
  TLabel* VersionInfo;
  TButton* Return;
};
