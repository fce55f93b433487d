// The channels an alarm input records when it fires: one box per channel of
// the recorder, named after the host book's channels. Sends nothing; the
// recording configuration dialog takes the mask back.
#pragma once
#include <cstdint>

#include "ui/ui.h"

class TFmSetRecordChannel : public TForm {
 public:
  TFmSetRecordChannel(TComponent* AOwner, uint16_t mask);

  TCheckBox* Cbx[16];  // box n + 1 stands for bit n
  TGroupBox* GroupBox1;
  TButton *BtnOK, *BtnCancel;
  // Bit n: channel n + 1 records. Rebuilt by OK from all 16 boxes, hidden ones
  // included, so channels beyond the count come back as they went in.
  uint16_t RecordMask;

  void FormCreate();
  void BtnOKClick(TObject* Sender);
};

extern TFmSetRecordChannel* FmSetRecordChannel;
