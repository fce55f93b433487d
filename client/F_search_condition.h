// The search condition of a record search on the recorder of the
// administrator session: channels, time range and bank card number. One
// instance lives for the whole run; each OK opens a result list.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "recorder/records/search.h"
#include "ui/ui.h"

class TSearchCondition : public TForm {
 public:
  explicit TSearchCondition(TComponent* AOwner);

  TGroupBox* GroupBox1;
  TStaticText* StaticText2;  // start label
  TStaticText* StaticText1;  // end label
  TButton* Cancel;
  TButton* OK;
  TCheckBox* CB[16];         // CB_1 .. CB_16
  TDateTimePicker* dBegin;
  TDateTimePicker* tBegin;
  TDateTimePicker* dEnd;
  TDateTimePicker* tEnd;
  TEdit* EdtCardno;
  TCheckBox* CbxCardno;

  // Start, end and the constant as the last OK left them.
  korvex::SEARCHREQUEST Request;
  // Names of the logged-in recorder's channels by channel index; "" beyond
  // its channel count.
  std::string ChannelNames[16];

  // The checked channel boxes as a mask (bit k-1 for channel k); 0 when none
  // is checked, which searches all channels.
  uint16_t GetChannelMask() const;

  void FormActivate(TObject* Sender);
  void CbxCardnoClick(TObject* Sender);
  void OKClick(TObject* Sender);

  // OK's result list, shown modally over the dialog (the main window's
  // playback sets it); its result closes the dialog when it is mrOk.
  std::function<TModalResult(TForm* owner)> ShowResults;
};

extern TSearchCondition* SearchCondition;
