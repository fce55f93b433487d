/*
 * Connects and logs in on a detached thread while a small box waits for the answer. FormShow
 * copies the request into a Job, registers Arrived as the receiver for its slot and attempt, and
 * starts the thread; the result is posted to the main window and comes back to Arrived, which
 * sorts it into success, refusal or error and closes the box. waiting_ is true from the
 * registration until the answer or the giving up, so an attempt is given up at most once.
 */
#include "client/F_connect_progress.h"

#include <thread>

#include "client/Sessionlogin.h"
#include "client/Shell.h"
#include "recorder/proto/login.h"
#include "ui/dialogs.h"

// What the worker needs, copied: the box may be gone before the worker ends.
struct TConnectProgress::Job {
  // Shared with the box, so the socket lives until the last of its holders lets go.
  std::shared_ptr<TSessionSocket> socket;
  std::string address;
  int port = 0;
  int type = 0;
  std::string password;
  int window = 0;
  int streamChannel = -1;
  int slot = 0;
  uint32_t attempt = 0;
  HWND notify = nullptr;
};

namespace {

// Connect and log in, then, for a live channel, open its stream; report to the main window.
void Worker(std::shared_ptr<TConnectProgress::Job> job);

}  // namespace

TConnectProgress::TConnectProgress(TComponent* AOwner) : TForm(AOwner, "TConnectProgress") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption("Connecting");
  Texts.Caption(this, "ID_PROGRESS_C");
  SetClientSize(360, 110);
  Label = ui::Make<TLabel>(this, {this, 12, 12, 336, 20});
  // A band that slides in and then scrolls round while the worker connects:
  // it tells that something runs, not how far it got.
  KpCoolProgressBar = ui::Make<TKpCoolProgressBar>(this, {this, 70, 42, 220, 14}, [](TKpCoolProgressBar* bar) {
    bar->SetProgressBarStyle(kpMultiGradient);
    bar->SetAutoRunMode(kpCycle);
    bar->SetAutoRunInterval(10);
  });
  KpCoolProgressBar->SetAutoRun(true);
  CancelConnectBtn = ui::Make<TButton>(this, {this, 142, 72, 75, 25, "Cancel", "IDCANCEL"});
  CancelConnectBtn->OnClick = [this](TObject* s) { CancelConnectBtnClick(s); };
  CancelButton = CancelConnectBtn;
  Texts.AfterLoad = [this] {
    if (labelText_) Label->SetCaption(labelText_());
  };
  // The title bar's close button, Alt+F4 and Esc give up the attempt as
  // Cancel does: the worker's answer never arrives, so nothing may be read
  // as a refusal.
  OnClose = [this](TObject*, TCloseAction&) {
    // Arrived clears waiting_ before it closes the box, so a close after an answer is not taken
    // for a cancel.
    if (waiting_) Cancelled = true;
    GiveUpAttempt();
  };
  OnShow = [this](TObject* s) { FormShow(s); };
  OnActivate = [this](TObject* s) { FormActivate(s); };
}

TConnectProgress::TConnectProgress(TComponent* AOwner, const std::string& password,
                                   std::shared_ptr<TSessionSocket> socket)
    : TConnectProgress(AOwner) {
  Password = password;
  Socket = std::move(socket);
  LoginType = 1;
}

TConnectProgress* TConnectProgress::Showing = nullptr;

TConnectProgress::~TConnectProgress() {
  if (Showing == this) Showing = nullptr;
  // The registered callback holds this box's pointer, so the wait has to end before the box is
  // gone.
  GiveUpAttempt();
}

void TConnectProgress::SetLabelText(std::function<std::string()> build) {
  labelText_ = std::move(build);
  if (labelText_) Label->SetCaption(labelText_());
}

void TConnectProgress::FormShow(TObject*) {
  Showing = this;
  // A box shown again keeps its running attempt; otherwise a second thread would start on the same
  // socket.
  if (attempt_ != 0) return;
  slot_ = AdminMode ? kAdminAttemptSlot : Window;
  // A window's connect uses the number its caller brought; an administrator login, or a caller
  // with Attempt 0, draws a new one.
  attempt_ = !AdminMode && Attempt != 0 ? Attempt : NewAttempt(slot_);
  auto job = std::make_shared<Job>();
  job->socket = Socket;
  job->address = Address;
  job->port = Port;
  job->type = AdminMode ? proto::kLoginAdmin : LoginType;
  job->password = Password;
  job->window = Window;
  job->streamChannel = AdminMode ? -1 : StreamChannel;
  job->slot = slot_;
  job->attempt = attempt_;
  job->notify = MainWindowForm() ? MainWindowHandle() : nullptr;
  waiting_ = true;
  // Registered before the thread starts, so that even a very quick answer finds its receiver.
  WaitForLoginResult(slot_, attempt_, [this](TSessionResult& r) { Arrived(r); });
  std::thread(Worker, job).detach();
}

void TConnectProgress::FormActivate(TObject*) { Texts.Load(); }

void TConnectProgress::GiveUpAttempt() {
  if (!waiting_) return;
  waiting_ = false;
  StopWaitingForLoginResult(slot_);
  // Only a number that FormShow drew itself is abandoned here; one given by the caller is left to
  // the caller.
  if (AdminMode || Attempt == 0) AbandonAttempt(slot_);
}

void TConnectProgress::CancelConnectBtnClick(TObject*) {
  // Set directly, because GiveUpAttempt clears waiting_ and the close handler would then leave
  // Cancelled alone.
  Cancelled = true;
  GiveUpAttempt();
  Close();
}

void TConnectProgress::Arrived(TSessionResult& r) {
  waiting_ = false;
  const int type = AdminMode ? proto::kLoginAdmin : LoginType;
  // 0 is success, 1 a refused login, 2 a failure. A connection with login result 1 gives 0, result
  // 0 gives 1, and any other result or no connection gives 2.
  const int outcome = !r.connected ? 2 : r.login.result == 1 ? 0 : r.login.result == 0 ? 1 : 2;
  // Has to come before r is moved into Outcome below.
  if (outcome != 2 && !OwnSession) ApplyLogin(type, Window, r.login, &ErrorText);
  if (outcome == 0) {
    Succeeded = true;
    Outcome = std::make_unique<TSessionResult>(std::move(r));
  } else if (outcome == 1) {
    // Error stays false here, which lets the caller tell a refusal from a failed connection.
    Succeeded = false;
  } else if (AdminMode) {
    Error = true;
    ErrorText = ui::LoadText("IDM_M93");
    ui::ShowBox(ui::BoxKind::Error, ErrorText);
  } else {
    Error = true;
    ui::ShowBox(ui::BoxKind::Error, ui::LoadText("IDM_M66") + " " + HostName + " " + ui::LoadText("IDM_M67"));
  }
  Close();
}

namespace {

void Worker(std::shared_ptr<TConnectProgress::Job> job) {
  auto r = std::make_unique<TSessionResult>();
  r->work = TSessionWork::Login;
  r->slot = job->slot;
  r->attempt = job->attempt;
  r->socket = job->socket;
  // The stream is opened only after a successful login and for a channel of 0 or above.
  if (job->socket && ConnectAndLogIn(*r, job->address, job->port, job->type, job->password) &&
      job->streamChannel >= 0) {
    OpenWorkerStream(*r, job->window, job->address, job->port, job->streamChannel);
  }
  // Posted after a failure too, since the box waits for an answer before it closes by itself.
  PostSessionResult(job->notify, std::move(r));
}

}  // namespace
