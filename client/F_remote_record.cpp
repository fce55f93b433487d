#include "client/F_remote_record.h"

#include <algorithm>

#include "client/Hostchannels.h"
#include "client/Adminsession.h"
#include "client/Recorderids.h"
#include "recorder/proto/switches.h"

TFmRemoteRecord* FmRemoteRecord = nullptr;

int RecordBoxCount(int recorderChannels) { return std::clamp(recorderChannels, 1, 16); }

TFmRemoteRecord::TFmRemoteRecord(TComponent* AOwner, int mask)
    : TForm(AOwner, "TFmRemoteRecord"), mask_(static_cast<uint16_t>(mask)) {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption("Remote record");
  Texts.Caption(this, "ID_REMOTERECORD_CAP");
  SetClientSize(380, 300);
  GroupBox2 = ui::Make<TGroupBox>(this, {this, 8, 8, 364, 248, "Channels", "ID_REMOTERECORD_GROUP",
                                         recorderids::kRecordGroup});
  for (int i = 0; i < 16; ++i) {
    const int x = i < 8 ? 16 : 192, y = 22 + 27 * (i % 8);
    TCheckBox* box = ui::Make<TCheckBox>(
        this, {GroupBox2, x, y, 160, 20, ui::LoadTextOr("ID_DOWN_LV2", "Channel") + std::to_string(i + 1), nullptr,
               recorderids::kRecordBoxBase + i + 1});
    box->Tag = i + 1;
    box->SetEnabled(false);
    CbxChannel[i] = box;
  }
  BtnStart = ui::Make<TButton>(this, {this, 200, 266, 80, 25, "Start", "ID_REMOTERECORD_START", recorderids::kRecordStart});
  BtnStart->ModalResult = mrOk;
  BtnStart->OnClick = [this](TObject* s) { BtnStartClick(s); };
  BtnClose = ui::Make<TButton>(this, {this, 292, 266, 80, 25, "Close", "ID_REMOTERECORD_CLOSE", recorderids::kRecordClose});
  BtnClose->ModalResult = mrCancel;
  CancelButton = BtnClose;

  // The recorder's own channel count decides which boxes it takes; a failed
  // read keeps the count known before.
  GetSysConfig();
  const int channels = RecordBoxCount(RecorderChannels);
  for (int i = 0; i < channels; ++i) {
    CbxChannel[i]->SetEnabled(true);
    CbxChannel[i]->SetChecked((mask_ >> i & 1) != 0);
  }
  OnActivate = [this](TObject* s) { FormActivate(s); };
}

void TFmRemoteRecord::FormActivate(TObject*) {
  // The captions come from the host book's channel names, when the book has
  // this recorder with a channel count the dialog knows and a name for every
  // channel it counts; otherwise the designed captions stay.
  int num = 0;
  std::vector<std::string> names;
  if (AdminHostChannelNames(&num, &names)) {
    for (int k = 0; k < 16; ++k) {
      if (k < num) CbxChannel[k]->SetCaption(names[static_cast<size_t>(k)]);
      CbxChannel[k]->SetVisible(k < num);
    }
  }
  Texts.Load();
}

void TFmRemoteRecord::BtnStartClick(TObject*) {
  const int channels = RecordBoxCount(RecorderChannels);
  for (int i = 0; i < channels; ++i) {
    uint8_t command[proto::kChannelRecordSize];
    proto::EncodeChannelRecord(CbxChannel[i]->Checked(), static_cast<uint32_t>(i), command);
    RemoteHost.Send(command, sizeof command);
  }
}
