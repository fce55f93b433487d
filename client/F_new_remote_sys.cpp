/*
 * Lets the operator choose a firmware image and checks it before the upgrade button is enabled.
 * selfileClick runs the checks in turn; each failed one shows its own box and returns with labels
 * and buttons as they were. Once a file passes, its name, size and date appear and the buttons
 * swap state: upgrade on, choose off. Closing the form empties the labels and allows a choice
 * again.
 */
#include "client/F_new_remote_sys.h"

#include <cstdio>
#include <fstream>

#include "client/Filestamp.h"
#include "recorder/proto/upgrade.h"
#include "ui/dialogs.h"

TNewRemoteSys::TNewRemoteSys(TComponent* AOwner) : TUpgradeForm(AOwner, "TNewRemoteSys", proto::kFirmwareBase) {
  SetCaption("Firmware upgrade");
  Texts.Caption(this, "ID_NEWREMOTE_C");
  OpenDialog1->Filter = "*.img|*.img";
  ChooseButton->OnClick = [this](TObject* s) { selfileClick(s); };
  OnActivate = [this](TObject* s) { FormActivate(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
}

// The boxes of the dialog activate it again; bars and button are set once.
void TNewRemoteSys::FormActivate(TObject*) {
  if (activated_) return;
  activated_ = true;
  FileBar->SetPosition(0);
  RecorderBar->SetPosition(0);
  UpgradeButton->SetEnabled(false);
  Texts.Load();
}

void TNewRemoteSys::selfileClick(TObject*) {
  static const char* const kDays[7] = {"IDS_SUNDAY",   "IDS_MONDAY", "IDS_TUESDAY", "IDS_WEDNESDAY",
                                       "IDS_THURSDAY", "IDS_FRIDAY", "IDS_SATURDAY"};
  if (!OpenDialog1->Execute()) return;
  const std::string path = OpenDialog1->FileName;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    ui::ShowBox(ui::BoxKind::Error, ui::LoadText("IDM_M26") + "  " + path);
    return;
  }
  uint8_t first[4];
  file.read(reinterpret_cast<char*>(first), sizeof first);
  // A file shorter than four bytes is turned away here, so IsFirmwareImage gets a fully filled
  // array.
  if (file.gcount() != 4) {
    ui::ShowBox(ui::BoxKind::Error, ui::LoadText("IDM_M27"));
    return;
  }
  if (!proto::IsFirmwareImage(first)) {
    ui::ShowBox(ui::BoxKind::Error, ui::LoadText("IDM_M28"));
    return;
  }
  file.close();
  TFileStamp stamp;
  // The weekday indexes the seven entries of kDays, so a value above 6 is refused together with an
  // unreadable stamp.
  if (!ReadFileStamp(path, &stamp) || stamp.written.wDayOfWeek > 6) {
    ui::ShowBox(ui::BoxKind::Error, ui::LoadText("IDM_M29"));
    return;
  }
  FileName->SetText(path);
  FileSize->SetText(std::to_string(static_cast<uint32_t>(stamp.size)) + ui::LoadText("IDS_NEWREMOTE_1"));
  char date[64];
  // Month and day are padded, so month 3 reads 03; the trailing blank separates the weekday text.
  std::snprintf(date, sizeof date, "%d-%02d-%02d ", stamp.written.wYear, stamp.written.wMonth, stamp.written.wDay);
  FileDate->SetText(date + ui::LoadText(kDays[stamp.written.wDayOfWeek]));
  UpgradeButton->SetEnabled(true);
  ChooseButton->SetEnabled(false);
}

void TNewRemoteSys::FormClose(TObject*, TCloseAction&) {
  FileSize->SetText("");
  FileName->SetText("");
  FileDate->SetText("");
  ChooseButton->SetEnabled(true);
}
