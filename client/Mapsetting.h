// E-map settings: the map picture of the top map and of every recorder.
// Browse and Edit mark the list changed; only then does OK write the `map`
// attributes and save the book. The editor saves its markers itself.
#pragma once
#include <string>
#include <vector>

#include "recorder/hostbook/bookdoc.h"
#include "ui/ui.h"

class TFormMapSetting : public TForm {
 public:
  explicit TFormMapSetting(TComponent* AOwner);

  TListView* ListView1;
  TOpenDialog* OpenDlg;
  TButton *ButtonBrowse, *ButtonEdit, *ButtonConfirm, *ButtonCancel;

  bool Modified = false;
  TBookNode Root;
  TBookNode HostNode;
  // Each row's path in the book's own characters; the list shows them as
  // the code page can.
  std::vector<std::wstring> Paths;

  void FormCreate();
  void FormActivate(TObject* Sender);
  void ListView1SelectItem(TObject* Sender, TListItem* Item, bool Selected);
  void ButtonBrowseClick(TObject* Sender);
  void ButtonEditClick(TObject* Sender);
  void ButtonConfirmClick(TObject* Sender);
  void ButtonCancelClick(TObject* Sender);
};
