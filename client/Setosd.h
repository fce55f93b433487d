// Which overlay items every player draws.
#pragma once
#include "recorder/hostbook/bookdoc.h"
#include "ui/ui.h"

class TOSDSetForm : public TForm {
 public:
  explicit TOSDSetForm(TComponent* AOwner);
  TCheckBox* CB_HostTime;
  TCheckBox* CB_BitRate;
  TCheckBox* CB_HostName;
  TCheckBox* CB_ChannelInfo;
  TPanel* Bevel1;
  TButton* OK;
  TButton* Cancel;

  void FormActivate(TObject* Sender);
  void OKClick(TObject* Sender);

 private:
  // Fetched once in the constructor; FormActivate reads the setting through it and OKClick writes
  // to the same node.
  TBookNode root_;
};
