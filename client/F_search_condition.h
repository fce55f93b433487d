// The search condition of a record search: channels, time range and card number.
#pragma once
#include <string>

#include "ui/ui.h"

class TSearchCondition : public TForm {
 public:
  explicit TSearchCondition(TComponent* AOwner);
  // Names of the recorder's 16 channels, by channel index.
  std::string ChannelName[16];
  TCheckBox* CbxCardno;
  TEdit* EdtCardno;
  TButton* OK;
  TButton* Cancel;
};

extern TSearchCondition* SearchCondition;
