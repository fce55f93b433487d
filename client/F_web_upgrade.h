// Upload of an upgrade package: any file the operator chooses goes to the
// recorder, which reports how far it has processed it.
#pragma once
#include "client/Upgradeform.h"

class TFmWebUpgrade : public TUpgradeForm {
 public:
  explicit TFmWebUpgrade(TComponent* AOwner);

  void FormShow(TObject* Sender);
  void BtnChooseDirClick(TObject* Sender);

 protected:
  void StartAccepted() override {
    FileBar->SetPosition(0);
    RecorderBar->SetPosition(0);
  }
};

extern TFmWebUpgrade* FmWebUpgrade;
