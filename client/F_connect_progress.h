// The connection progress box: while it is shown a worker thread connects
// the session socket and logs in (and, for a live channel, opens the stream),
// so the window stays responsive and the user can cancel. It serves the live
// login of a video window and, in administrator mode, the administrator
// login. The worker touches neither the box nor the window: it posts what it
// got to the main window, which hands it to the box only while the box's
// attempt is still the current one.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "client/Channelinfo.h"
#include "client/Sessionlogin.h"
#include "client/controls/Kpcoolprogressbar.h"
#include "ui/ui.h"

class TConnectProgress : public TForm {
 public:
  explicit TConnectProgress(TComponent* AOwner);
  // Administrator login over this socket with this password (the caller then
  // sets AdminMode).
  TConnectProgress(TComponent* AOwner, const std::string& password, std::shared_ptr<TSessionSocket> socket);
  ~TConnectProgress() override;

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
  // A window's connect: the attempt the wall's gate gave it. The box's
  // Cancel drops the worker's answer; the window stays taken until its
  // caller has closed what the attempt opened.
  uint32_t Attempt = 0;
  // A live channel connect: the worker also opens this channel's stream (-1: no stream).
  int StreamChannel = -1;
  bool AdminMode = false;
  // An administrator login on a socket of its own (the switch mailbox): its
  // answer leaves the operator's session, level and stored records alone.
  bool OwnSession = false;

  // Read by the caller.
  bool Cancelled = false;
  bool Succeeded = false;
  bool Error = false;
  std::string ErrorText;
  // What the worker got, on success: the session and, when asked for, the
  // stream's datagram socket and reply.
  std::unique_ptr<TSessionResult> Outcome;

  // The label's text, put together from text ids and names: built again on
  // every load of the texts, so a language change reaches it while the box is up.
  void SetLabelText(std::function<std::string()> build);
  // The box on screen, if any: the language notice may reach only the main window.
  static TConnectProgress* Showing;

  void FormShow(TObject* Sender);
  void FormActivate(TObject* Sender);
  void CancelConnectBtnClick(TObject* Sender);

  struct Job;

 private:
  int slot_ = 0;
  uint32_t attempt_ = 0;
  bool waiting_ = false;
  std::function<std::string()> labelText_;
  void GiveUpAttempt();
  void Arrived(TSessionResult& r);
};
