// The recorder's manual recording per channel: one box per channel, checked
// while the channel records; the start button sends every channel's state.
#pragma once
#include <cstdint>

#include "ui/ui.h"

class TFmRemoteRecord : public TForm {
 public:
  explicit TFmRemoteRecord(TComponent* AOwner) : TFmRemoteRecord(AOwner, 0) {}
  TFmRemoteRecord(TComponent* AOwner, int mask);

  TGroupBox* GroupBox2;
  TCheckBox* CbxChannel[16];  // in channel order; Tag 1..16
  TButton *BtnStart, *BtnClose;

  void FormActivate(TObject* Sender);
  void BtnStartClick(TObject* Sender);

 private:
  uint16_t mask_;
};

extern TFmRemoteRecord* FmRemoteRecord;

// The recorder's channel count as the channel boxes use it: 1..16.
int RecordBoxCount(int recorderChannels);
