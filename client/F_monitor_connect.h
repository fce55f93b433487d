// The channel connection dialog: a recorder and one of its enabled channels
// from the host book, and the channel password.
#pragma once
#include <string>

#include "recorder/hostbook/bookdoc.h"
#include "ui/ui.h"

class TMonitorConnect : public TForm {
 public:
  explicit TMonitorConnect(TComponent* AOwner);

  TComboBox* CB_host;
  TComboBox* CB_channels;
  TEdit* EdtPwd;
  TButton* OK;
  TButton* Cancel;
  TLabel* Label1;
  TLabel* Label2;
  TLabel* Label3;

  // Left by OK for the caller.
  char HostIP[256] = {};
  int HostPort = 0;
  int ChannelNumber = 0;
  char HostPassword[8] = {};
  std::string HostName;
  std::string ChannelName;

  void FormActivate(TObject* Sender);
  void CB_hostSelect(TObject* Sender);
  void OKClick(TObject* Sender);
  void CancelClick(TObject* Sender);

 private:
  TBookNode SelectedHost() const;
  void FillHosts();
  void FillChannels();
};

extern TMonitorConnect* MonitorConnect;
