// The device dialog: the USB disks Windows has enumerated, by the number of
// their registry value, which is the disk index the library opens.
#pragma once
#include "ui/ui.h"

namespace dorrak {

constexpr int kSelectUsbLabelId = 1023;
constexpr int kSelectUsbListId = 1022;

class TSelectUsbDlg : public TForm {
 public:
  explicit TSelectUsbDlg(TComponent* owner);
  int Result = -1;   // the chosen disk index after OK

 private:
  int FillList();
  void Ok();
  void Inform(const char* id);
  TLabel* label_;
  TListBox* list_;
};

}  // namespace dorrak
