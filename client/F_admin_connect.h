// The administrator login dialog: a recorder of the host book and the
// administrator password. The fields stay filled by the last OK; other
// connections to the same recorder read them.
#pragma once
#include <string>

#include "recorder/hostbook/bookdoc.h"
#include "ui/ui.h"

class TAdminConnect : public TForm {
 public:
  explicit TAdminConnect(TComponent* AOwner);

  TComboBox* CB_server;
  TEdit* Password;
  TButton* OK;
  TButton* Cancel;
  TLabel* Label2;
  TLabel* Label3;

  // Left by OK for the caller.
  char HostIP[256] = {};
  int HostPort = 0;
  char HostPassword[8] = {};
  std::string HostName;

  void FormActivate(TObject* Sender);
  void OKClick(TObject* Sender);
  void CancelClick(TObject* Sender);
  void FillServerList();

 private:
  TBookNode Root() const;
};

extern TAdminConnect* AdminConnect;
