// What the firmware upgrade and the package upload share: the layout (two
// bars, the file's size, name and date, the choose and upgrade buttons) and
// the exchange that sends the file over the administrator session.
#pragma once
#include <cstdint>
#include <string>

#include "ui/ui.h"

class TUpgradeForm : public TForm {
 public:
  TUpgradeForm(TComponent* AOwner, const char* className, uint16_t base);

  TProgressBar *FileBar, *RecorderBar;  // bytes sent, bytes the recorder processed
  TEdit *FileSize, *FileName, *FileDate;
  TButton *ChooseButton, *UpgradeButton;
  TOpenDialog* OpenDialog1;

 protected:
  // Sends the file named in the name field and ends the dialog, or stops
  // before the first packet (a file that cannot be read) with the dialog open.
  void RunExchange();
  // The firmware dialog disables its upgrade button once the file is open.
  virtual void FileOpened() {}
  // The package dialog sets both bars to 0 when the start is accepted.
  virtual void StartAccepted() {}

 private:
  uint16_t base_;
};

// How long the dialog waits for each progress report: 30 s, or the recorder
// wait when a test shortened it.
int UpgradeProgressWaitMs();
