#include "client/F_connect_progress.h"

#include <thread>

#include "client/Livesession.h"
#include "recorder/net/netwait.h"

// What the worker needs; shared so that a worker still running after a
// cancel keeps its socket and texts alive.
struct TConnectProgress::Job {
  std::shared_ptr<TSessionSocket> socket;
  std::string address;
  int port = 0;
  int type = 0;
  std::string password;
  int window = 0;
  HWND notify = nullptr;
  std::string errorText;  // written before the result is posted
};

namespace {

// The channel-login worker: connect, log in, report.
void ChannelThread(std::shared_ptr<TConnectProgress::Job> job);
// The administrator-login worker: the same with login type 1 and its own message.
void LoginThread(std::shared_ptr<TConnectProgress::Job> job);

}  // namespace

TConnectProgress::TConnectProgress(TComponent* AOwner) : TForm(AOwner, "TConnectProgress") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption("Connecting");
  Texts.Caption(this, "ID_PROGRESS_C");
  SetClientSize(360, 110);
  Label = ui::Make<TLabel>(this, {this, 12, 12, 336, 20});
  KpCoolProgressBar = ui::Make<TKpCoolProgressBar>(this, {this, 12, 40, 336, 18});
  CancelConnectBtn = ui::Make<TButton>(this, {this, 142, 72, 75, 25, "Cancel", "IDCANCEL"});
  CancelConnectBtn->OnClick = [this](TObject* s) { CancelConnectBtnClick(s); };
  CancelButton = CancelConnectBtn;
  OnShow = [this](TObject* s) { FormShow(s); };
  OnActivate = [this](TObject* s) { FormActivate(s); };
  SetMessageHandler(WM_CHANNEL_RESULT, [this](TMessage& m) {
    m.Result = 0;
    return Result(static_cast<int>(m.WParam), false);
  });
  SetMessageHandler(WM_LOGIN_RESULT, [this](TMessage& m) {
    m.Result = 0;
    return Result(static_cast<int>(m.WParam), true);
  });
}

TConnectProgress::TConnectProgress(TComponent* AOwner, const std::string& password,
                                   std::shared_ptr<TSessionSocket> socket)
    : TConnectProgress(AOwner) {
  Password = password;
  Socket = std::move(socket);
  LoginType = 1;
}

void TConnectProgress::FormShow(TObject*) {
  if (job_) return;
  job_ = std::make_shared<Job>();
  job_->socket = Socket;
  job_->address = Address;
  job_->port = Port;
  job_->type = AdminMode ? 1 : LoginType;
  job_->password = Password;
  job_->window = Window;
  job_->notify = Handle();
  std::thread(AdminMode ? LoginThread : ChannelThread, job_).detach();
}

void TConnectProgress::FormActivate(TObject*) { Texts.Load(); }

void TConnectProgress::CancelConnectBtnClick(TObject*) {
  Cancelled = true;
  Close();
}

bool TConnectProgress::Result(int outcome, bool admin) {
  if (Cancelled) {
    Close();
    return true;
  }
  if (outcome == 0) {
    Succeeded = true;
  } else if (outcome == 1) {
    Succeeded = false;
    ErrorText = job_ ? job_->errorText : std::string();
  } else if (admin) {
    Error = true;
    ErrorText = ui::LoadText("IDM_M93");
    ui::ShowMessageBox(ErrorText, ui::LoadText("IDM_TITLE_ERROR"), MB_OK | MB_ICONERROR);
  } else {
    Error = true;
    ui::ShowMessageBox(ui::LoadText("IDM_M66") + " " + HostName + " " + ui::LoadText("IDM_M67"),
                       ui::LoadText("IDM_TITLE_ERROR"), MB_OK | MB_ICONERROR);
  }
  Close();
  return true;
}

namespace {

int ConnectAndLogIn(TConnectProgress::Job& job) {
  if (!job.socket || !ConnectWithin(job.socket->Get(), job.address.c_str(), job.port)) return 2;
  const int r = SessionLogin(job.socket->Get(), job.type, job.password, job.errorText, job.window);
  return r == 1 ? 0 : r == 0 ? 1 : 2;
}

void ChannelThread(std::shared_ptr<TConnectProgress::Job> job) {
  const int outcome = ConnectAndLogIn(*job);
  PostMessage(job->notify, WM_CHANNEL_RESULT, static_cast<WPARAM>(outcome), 0);
}

void LoginThread(std::shared_ptr<TConnectProgress::Job> job) {
  const int outcome = ConnectAndLogIn(*job);
  PostMessage(job->notify, WM_LOGIN_RESULT, static_cast<WPARAM>(outcome), 0);
}

}  // namespace
