// The alarm-linked recording mask of one channel (AlarmRecord in the host
// book): sixteen boxes, one per channel of the same recorder.
#pragma once
#include <string>

#include "recorder/hostbook/bookdoc.h"
#include "ui/ui.h"

class TAlarmSetForm : public TForm {
 public:
  explicit TAlarmSetForm(TComponent* AOwner);

  TGroupBox* GroupBox1;
  TCheckBox* CB[16];  // CB_1 .. CB_16
  TButton* B_edit2;
  TButton* B_cancel2;

  void FormActivate(TObject* Sender);
  void B_edit2Click(TObject* Sender);
  // The mask of the first host named hostName's channel named channelName
  // among its first num channels; 0 when either is not found or the mask is
  // not a whole number. Names compare in the book's own characters.
  int ReadAlarmRecordMask(const std::wstring& hostName, const std::wstring& channelName);

 private:
  int mask_ = 0;
  int num_ = 0;
  int channelIndex_ = -1;
  TBookNode host_;
};

// The host and channel of the host book editor's alarm-linked recording
// button, as it stored them for this dialog ("0" until the first press).
extern std::wstring AlarmSetHost;
extern std::wstring AlarmSetChannel;
