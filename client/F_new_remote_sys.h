// Firmware upgrade: a firmware image chosen by the operator goes to the
// recorder, which reports how far it has processed it.
#pragma once
#include "client/Upgradeform.h"

class TNewRemoteSys : public TUpgradeForm {
 public:
  explicit TNewRemoteSys(TComponent* AOwner);

  void FormActivate(TObject* Sender);
  void selfileClick(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);

 protected:
  void FileOpened() override { UpgradeButton->SetEnabled(false); }

 private:
  bool activated_ = false;
};
