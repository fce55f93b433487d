// The connection progress box: while it is shown a worker thread connects
// the session socket and logs in, so the window stays responsive and the user
// can cancel. It serves the live login of a video window and, in
// administrator mode, the administrator login.
#pragma once
#include <memory>
#include <string>

#include "client/Channelinfo.h"
#include "client/controls/Kpcoolprogressbar.h"
#include "ui/ui.h"

class TConnectProgress : public TForm {
 public:
  explicit TConnectProgress(TComponent* AOwner);
  // Administrator login over this socket with this password (the caller then
  // sets AdminMode).
  TConnectProgress(TComponent* AOwner, const std::string& password, std::shared_ptr<TSessionSocket> socket);

  TLabel* Label;
  TKpCoolProgressBar* KpCoolProgressBar;
  TButton* CancelConnectBtn;

  // Set by the caller.
  std::shared_ptr<TSessionSocket> Socket;
  std::string Address;
  int Port = 0;
  int LoginType = 0;
  std::string Password;
  std::string HostName;
  int Window = 0;
  bool AdminMode = false;

  // Read by the caller.
  bool Cancelled = false;
  bool Succeeded = false;
  bool Error = false;
  std::string ErrorText;

  void FormShow(TObject* Sender);
  void FormActivate(TObject* Sender);
  void CancelConnectBtnClick(TObject* Sender);

  struct Job;

 private:
  std::shared_ptr<Job> job_;
  bool Result(int outcome, bool admin);
};
