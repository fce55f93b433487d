// The video standard of the wall; it takes effect at the next start.
#pragma once
#include "recorder/hostbook/bookdoc.h"
#include "ui/ui.h"

class TVideoFormatForm : public TForm {
 public:
  explicit TVideoFormatForm(TComponent* AOwner);
  TRadioButton* RadioButton1;  // PAL
  TRadioButton* RadioButton2;  // NTSC
  TPanel* Bevel1;
  TButton* OK;
  TButton* Cancel;

  void FormActivate(TObject* Sender);
  void OKClick(TObject* Sender);

 private:
  TBookNode root_;
  int shown_ = 0;
};

inline TVideoFormatForm* VideoFormatForm = nullptr;
