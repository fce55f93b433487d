// The settings dialog: the receiver's port, the ticker's line count and
// whether receiving starts with the program, kept in Sentova\settings.xml.
#pragma once
#include <string>

#include "ui/ui.h"

class TFmSettings : public TForm {
 public:
  explicit TFmSettings(TComponent* owner);
  ~TFmSettings() override;

  TGroupBox* GroupBox1;
  TLabel* Label1;
  TLabel* Label2;
  TEdit* EdtPort;
  TEdit* EdtInfoCounts;
  TCheckBox* CbxStartWhenRun;
  TButton* OK;
  TButton* Cancel;

  // Loads the file into the edits and the main form (writing the default
  // file first when there is none).
  void FormShow(TObject* Sender);
  void OKClick(TObject* Sender);
  void ApplyLanguage();

 private:
  std::string path_;
};

extern TFmSettings* FmSettings;

// The dialog's own word on a port outside the range it accepts.
void TellPortOutOfRange();
