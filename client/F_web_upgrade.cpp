/*
 * Prepares the dialog for uploading a package on top of TUpgradeForm and fills in the details of
 * the chosen file. Choosing a file enables the upgrade button first, then ReadFileStamp supplies
 * the size and date. The path is shown last, so it appears only together with a stamp that could
 * be read.
 */
#include "client/F_web_upgrade.h"

#include <cstdio>

#include "client/Filestamp.h"
#include "recorder/proto/upgrade.h"

TFmWebUpgrade* FmWebUpgrade = nullptr;

TFmWebUpgrade::TFmWebUpgrade(TComponent* AOwner) : TUpgradeForm(AOwner, "TFmWebUpgrade", proto::kPackageBase) {
  SetCaption("Upload package");
  Texts.Caption(this, "ID_MAIN_WEBUPGRADE_MI");
  OpenDialog1->Filter = "(*.dat)|*.dat|All files(*.*)|*.*";
  ChooseButton->OnClick = [this](TObject* s) { BtnChooseDirClick(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
}

void TFmWebUpgrade::FormShow(TObject*) { Texts.Load(); }

void TFmWebUpgrade::BtnChooseDirClick(TObject*) {
  if (!OpenDialog1->Execute()) return;
  UpgradeButton->SetEnabled(true);
  const std::string path = OpenDialog1->FileName;
  TFileStamp stamp;
  // A file that cannot be read shows nothing new; the button stays for a retry.
  if (!ReadFileStamp(path, &stamp)) return;
  FileSize->SetText(std::to_string(stamp.size) + " " + ui::LoadTextOr("IDS_NEWREMOTE_1", " Bytes"));
  char date[64];
  // Month, day and time are padded to two digits, so 7 appears as 07. The time is UTC, as
  // ReadFileStamp delivers it.
  std::snprintf(date, sizeof date, "%d-%02d-%02d %02d:%02d:%02d", stamp.written.wYear, stamp.written.wMonth,
                stamp.written.wDay, stamp.written.wHour, stamp.written.wMinute, stamp.written.wSecond);
  FileDate->SetText(date);
  FileName->SetText(path);
}
