// The talk button: two-way audio with the administered recorder through the
// Talk engine, on a session of its own.
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "client/F_admin_connect.h"
#include "client/Floatbar.h"
#include "client/Glyphs.h"
#include "client/Livesession.h"
#include "client/Main.h"
#include "media/talk/talk.h"
#include "recorder/proto/login.h"
#include "ui/dialogs.h"

namespace {

void TalkBox(const char* textId) { ui::ShowBox(ui::BoxKind::Error, textId ? ui::LoadText(textId) : std::string()); }

// The button's face while not talking (false) and while talking (true).
void SetTalkLook(TMainForm* f, bool talking) {
  f->RemoteTalkBtn->SetHint(ui::LoadText(talking ? "IDS_TALK_S2" : "IDS_TALK_S1"));
  glyphs::SetButtonImages(f->RemoteTalkBtn, 40, 36, talking ? "Stop" : "Talk", RGBColor(52, 84, 140));
}

}  // namespace

void TMainForm::BindTalkHandlers() {
  RemoteTalkBtn->OnClick = [this](TObject* s) { RemoteTalkBtnClick(s); };
  SetMessageHandler(WM_TALK_NOTICE, [this](TMessage& m) {
    OnTalkNotice(static_cast<int>(m.WParam));
    m.Result = 0;
    return true;
  });
}

void TMainForm::RemoteTalkBtnClick(TObject*) {
  if (Talking)
    StopTalking();
  else
    StartTalking();
}

void TMainForm::StartTalking() {
  if (!AdminConnect || TalkConnecting) return;
  auto socket = NewSessionSocket();
  if (!socket) {
    TalkBox("IDS_TALK_S4");
    return;
  }
  // The connect and the login may take a silent recorder's whole wait: a
  // worker runs them and the window goes on meanwhile, its button off until
  // the answer.
  TalkConnecting = true;
  TalkSocket = socket;
  RemoteTalkBtn->SetEnabled(false);
  const uint32_t attempt = NewAttempt(kTalkAttemptSlot);
  WaitForLoginResult(kTalkAttemptSlot, attempt, [this](TSessionResult& r) { TalkLoginArrived(r); });
  std::string address(AdminConnect->HostIP, strnlen(AdminConnect->HostIP, sizeof AdminConnect->HostIP));
  std::string password(AdminConnect->HostPassword,
                       strnlen(AdminConnect->HostPassword, sizeof AdminConnect->HostPassword));
  std::thread([socket, address = std::move(address), port = AdminConnect->HostPort,
               password = std::move(password), attempt, notify = Handle()] {
    auto r = std::make_unique<TSessionResult>();
    r->work = TSessionWork::Login;
    r->slot = kTalkAttemptSlot;
    r->attempt = attempt;
    r->socket = socket;
    ConnectAndLogIn(*r, address, port, proto::kLoginTalk, password);
    PostSessionResult(notify, std::move(r));
  }).detach();
}

void TMainForm::AbandonTalkConnect() {
  if (!TalkConnecting) return;
  TalkConnecting = false;
  StopWaitingForLoginResult(kTalkAttemptSlot);
  AbandonAttempt(kTalkAttemptSlot);
  // Ends the worker's wait at once; it keeps the socket until it is done.
  if (TalkSocket && TalkSocket->Valid()) shutdown(TalkSocket->Get(), SD_BOTH);
  TalkSocket.reset();
}

void TMainForm::TalkLoginArrived(TSessionResult& r) {
  TalkConnecting = false;
  RemoteTalkBtn->SetEnabled(true);
  if (!r.connected || r.login.result != 1) {
    TalkSocket.reset();
    TalkBox(r.connected && r.login.result == 0 ? "IDS_TALK_S3" : "IDS_TALK_S4");
    return;
  }
  if (TalkStartup() == 0) {
    TalkBox("IDM_M100");
    TalkSocket.reset();
    return;
  }
  TalkHandle = ::StartTalk(TalkSocket->Get(), Handle());
  if (TalkHandle < 0) {
    TalkBox("IDM_M100");
    TalkCleanup();
    TalkSocket.reset();
    return;
  }
  SetTalkLook(this, true);
  Talking = true;
  SetWindowMute(FocusWindow, true);
}

void TMainForm::StopTalking() {
  Talking = false;
  // The engine's stop ends its session and its player before it returns.
  StopTalk(TalkHandle);
  TalkSocket.reset();
  if (TalkCleanup() != 0) {
    SetTalkLook(this, false);
    Talking = false;
    SetWindowMute(FocusWindow, false);
  }
}

void TMainForm::OnTalkNotice(int reason) {
  // The engines keep posting after the first notice: only the first counts.
  if (!Talking) return;
  static const char* const kReasons[] = {"IDM_M95", "IDM_M96", "IDM_M97", "IDM_M98", "IDM_M99"};
  const char* textId = reason >= 1 && reason <= 5 ? kReasons[reason - 1] : nullptr;
  StopTalking();
  TalkBox(textId);
}
