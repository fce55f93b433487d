/*
 * Lets the operator pick channels as a sixteen-bit mask. The constructor takes the mask and builds
 * sixteen hidden boxes, and FormCreate then names and shows those the recorder has. OK rebuilds
 * RecordMask for the caller to read; Cancel leaves it as it was passed in.
 */
#include "client/Setrecordchannel.h"

#include <string>
#include <vector>

#include "client/Hostchannels.h"
#include "client/Recconfigids.h"

TFmSetRecordChannel* FmSetRecordChannel = nullptr;

TFmSetRecordChannel::TFmSetRecordChannel(TComponent* AOwner, uint16_t mask)
    : TForm(AOwner, "TFmSetRecordChannel"), RecordMask(mask) {
  SetBorderStyle(bsDialog);
  SetPosition(poOwnerFormCenter);
  SetCaption("Record channels");
  Texts.Caption(this, "BOX_TITLE_QUESTION");
  Texts.KeepDesignText = true;
  SetClientSize(232, 259);
  for (int n = 0; n < 16; ++n) {
    // Two columns filled row by row: n = 5, channel 6, lands at x 128, y 64.
    const int x = n % 2 == 0 ? 16 : 128, y = 16 + 24 * (n / 2);
    Cbx[n] = ui::Make<TCheckBox>(
        this, {this, x, y, 97, 17, ui::LoadTextOr("ID_DOWN_LV2", "Channel") + std::to_string(n + 1), nullptr,
               recconfigids::kRecChannelBoxBase + n + 1});
    Cbx[n]->SetVisible(false);
  }
  GroupBox1 = ui::Make<TGroupBox>(this, {this, 8, 212, 216, 2});
  BtnOK = ui::Make<TButton>(this, {this, 40, 224, 75, 25, "OK", "IDOK", recconfigids::kRecChannelOK});
  BtnOK->ModalResult = mrOk;
  BtnOK->SetDefault(true);
  BtnOK->OnClick = [this](TObject* s) { BtnOKClick(s); };
  BtnCancel = ui::Make<TButton>(this, {this, 128, 224, 75, 25, "Cancel", "IDCANCEL", recconfigids::kRecChannelCancel});
  BtnCancel->ModalResult = mrCancel;
  CancelButton = BtnCancel;
  // Comes last because it works on the boxes created above.
  FormCreate();
}

void TFmSetRecordChannel::FormCreate() {
  Texts.Load();
  // Without the recorder in the host book, or with a count the book does not
  // offer, no box is shown and OK gives the mask back as it came.
  int num = 0;
  std::vector<std::string> names;
  // The loop relies on num being at most 16 and on names holding an entry for each channel.
  if (AdminHostChannelNames(&num, &names)) {
    for (int n = 0; n < num; ++n) {
      Cbx[n]->SetCaption(names[static_cast<size_t>(n)]);
      Cbx[n]->SetVisible(true);
    }
  }
  // Bit n ticks box n: 0x0005 ticks boxes 0 and 2, channels 1 and 3.
  for (int n = 0; n < 16; ++n) Cbx[n]->SetChecked((RecordMask >> n & 1) != 0);
}

void TFmSetRecordChannel::BtnOKClick(TObject*) {
  uint16_t mask = 0;
  for (int n = 0; n < 16; ++n)
    if (Cbx[n]->Checked()) mask = static_cast<uint16_t>(mask | (1u << n));
  RecordMask = mask;
}
