#include "client/Adminsession.h"

#include <cstring>

#include "client/Glyphs.h"
#include "client/Livesession.h"
#include "client/Main.h"
#include "recorder/net/netwait.h"
#include "client/Remoteplay.h"
#include "recorder/proto/cmdheader.h"
#include "recorder/proto/commands.h"
#include "recorder/config/clock_exchange.h"
#include "recorder/config/config_exchange.h"
#include "recorder/config/datecheck.h"

korvex::DVRSYSCONFIG g_sysconfig;
korvex::DVRRECCONFIG g_recconfig;

void TRemoteHost::Attach(std::shared_ptr<TSessionSocket> socket) { socket_ = std::move(socket); }

bool TRemoteHost::Connected() const { return socket_ && socket_->Valid(); }

void TRemoteHost::Close() {
  // A worker may still hold the socket: its read ends now, not at its deadline.
  if (Connected()) shutdown(socket_->Get(), SD_BOTH);
  socket_.reset();
  lastTurn_.reset();
}

void TReplyTurn::WaitForPrevious() {
  if (previous_) previous_->WaitDone();
  previous_.reset();
}

void TReplyTurn::Finish() {
  {
    std::lock_guard<std::mutex> lock(m_);
    done_ = true;
  }
  cv_.notify_all();
}

void TReplyTurn::WaitDone() {
  std::unique_lock<std::mutex> lock(m_);
  cv_.wait(lock, [this] { return done_; });
}

std::shared_ptr<TReplyTurn> TRemoteHost::HandReplyToWorker() {
  lastTurn_ = std::make_shared<TReplyTurn>(lastTurn_);
  return lastTurn_;
}

void TRemoteHost::WaitForWorkers() {
  if (!lastTurn_) return;
  lastTurn_->WaitDone();
  lastTurn_.reset();
}

void TRemoteHost::Lost() {
  if (!Connected()) return;
  Close();
  if (OnLost) OnLost();
}

int TRemoteHost::Send(const void* p, int n) {
  if (!Connected() || n <= 0) return 0;
  const int r = send(socket_->Get(), static_cast<const char*>(p), n, 0);
  if (r != n) Lost();
  return r > 0 ? r : 0;
}

int TRemoteHost::Recv(void* p, int n) {
  if (!Connected() || n <= 0) return 0;
  WaitForWorkers();
  const int r =
      ReadableWithin(socket_->Get(), RecorderWaitMs()) ? recv(socket_->Get(), static_cast<char*>(p), n, 0) : 0;
  if (r <= 0) Lost();
  return r > 0 ? r : 0;
}

bool TRemoteHost::SendAll(const void* p, int n) {
  if (!Connected()) return false;
  if (::SendAll(socket_->Get(), static_cast<const uint8_t*>(p), n)) return true;
  Lost();
  return false;
}

bool TRemoteHost::RecvAll(void* p, int n) {
  // The wait for the recorder starts once the replies before this one are read.
  WaitForWorkers();
  return RecvAll(p, n, RecorderDeadline());
}

bool TRemoteHost::RecvAll(void* p, int n, const RecorderDeadline& deadline) {
  if (!Connected()) return false;
  WaitForWorkers();
  if (RecvAllBy(socket_->Get(), static_cast<uint8_t*>(p), n, deadline)) return true;
  Lost();
  return false;
}

namespace {

void ErrorBox(const char* id) {
  ui::ShowMessageBox(ui::LoadText(id), ui::LoadText("IDM_TITLE_ERROR"), MB_OK | MB_ICONERROR);
}

// A command that is only its header, with one send.
bool SendCommand(TRemoteHost& host, uint16_t code) {
  uint8_t h[proto::kCmdHeaderSize];
  proto::EncodeBareCommand(code, h);
  return host.Send(h, sizeof h) == static_cast<int>(sizeof h);
}

// Receives a whole reply part by the deadline; a failure ends the session
// (TRemoteHost::OnLost).
bool Receive(TRemoteHost& host, void* p, size_t n, const RecorderDeadline& deadline) {
  return host.RecvAll(p, static_cast<int>(n), deadline);
}

bool Receive(TRemoteHost& host, void* p, size_t n) { return Receive(host, p, n, RecorderDeadline()); }

// The command of the next reply header; 0 when none came (closed or silent).
uint16_t ReplyCode(TRemoteHost& host) {
  uint8_t h[proto::kCmdHeaderSize];
  if (!Receive(host, h, sizeof h)) return 0;
  return proto::CommandCodeOf(h);
}

// Header and the reply code in one go; 0 when either failed.
uint16_t Exchange(TRemoteHost& host, uint16_t code) {
  if (!SendCommand(host, code)) return 0;
  return ReplyCode(host);
}

// The logout; the reboot does the same but keeps the connection for its
// command, and a talk of its own.
void EndSession(TMainForm* f, bool closeConnection) {
  // The talk runs on the administrator's recorder and ends before its session.
  if (closeConnection) {
    if (f->Talking) f->StopTalking();
    f->AbandonTalkConnect();
  }
  // Reports go off first: StopStatusReport sends only while the session is
  // marked connected.
  f->StopStatusReport();
  for (int w = 0; w < kWindowSlots; ++w) {
    const _CHANNEL_INFO* c = GetChannelInfo(w);
    if (c && (c->state == kWindowPlayback || c->state == kWindowPlaybackEnded || c->state == kWindowPaused))
      StopPlayback(w);
  }
  if (closeConnection) f->RemoteHost.Close();
  f->UserLevel = 0;
  f->RemoteConfigBtn->SetEnabled(false);
  f->RemoteTalkBtn->SetEnabled(false);
  f->RemoteUpdateBtn->SetEnabled(false);
  f->RemoteResetBtn->SetEnabled(false);
  f->RemotePlay->SetEnabled(false);
  f->NetBackupBtn->SetEnabled(false);
  f->StatusPanel->Hide();
  g_sysconfig.marker = 0;
  f->AdminConnected = false;
  // However the session ended, the listener hears every sender again before
  // the button shows the logout.
  if (f->UdpServer) f->UdpServer->EndAdmin();
  SetConnectButtonLook(false);
}

}  // namespace

void ShowAdminFailure(const char* textId, const char* lostTextId, UINT icon) {
  const bool lost = MainForm && MainForm->TakeSessionLostNotice();
  const char* shown = lost && lostTextId ? lostTextId : textId;
  ui::ShowMessageBox(ui::LoadText(shown), ui::LoadText("IDM_TITLE_ERROR"), MB_OK | icon);
}

void SetConnectButtonLook(bool loggedIn) {
  if (!MainForm) return;
  MainForm->RemoteConnectBtn->SetHint(
      ui::LoadText(loggedIn ? "ID_MAIN_REMOTECONNECT_BH2" : "ID_MAIN_REMOTECONNECT_BH1"));
  glyphs::SetButtonImages(MainForm->RemoteConnectBtn, 40, 36, loggedIn ? "Out" : "Login", RGBColor(52, 84, 140));
}

void AdminLogout() {
  if (MainForm) EndSession(MainForm, true);
}

bool RebootRecorder() {
  TMainForm* f = MainForm;
  if (!f) return false;
  for (int w = 0; w < kWindowSlots; ++w) {
    const _CHANNEL_INFO* c = GetChannelInfo(w);
    if (c && c->state == kWindowLive && c->hostName == f->AdminHostName) DisconnectWindow(w);
  }
  // The tour would only open the rebooting recorder's windows again.
  if (f->Touring || f->TourSuspended) f->StopTour();
  if (f->AdminConnected) EndSession(f, false);
  const uint16_t reply = Exchange(f->RemoteHost, proto::kCmdReboot);
  f->RemoteHost.Close();
  f->StartPlayBack->SetEnabled(false);
  f->StopPlayBack->SetEnabled(false);
  f->NoAutoReconnect = true;
  if (reply == proto::kCmdReboot + 1) {
    ui::ShowMessageBox(ui::LoadText("IDM_M69"), ui::LoadText("IDM_TITLE_INFO"), MB_OK | MB_ICONINFORMATION);
    return true;
  }
  ErrorBox("IDM_M70");
  return false;
}

int RestoreFactoryDefaults() {
  if (!MainForm) return -1;
  return Exchange(MainForm->RemoteHost, proto::kCmdFactoryDefaults) == proto::kCmdFactoryDefaults + 1 ? 0 : -1;
}

bool IsValidDateTime(const TDvrDate* date, const TDvrClock* time) {
  if (date && !korvex::IsValidDvrDate(date->year, date->month, date->day)) return false;
  if (time && !korvex::IsValidDvrClock(time->hour, time->minute)) return false;
  return true;
}

bool TMainForm::GetSysConfig() {
  // Until a fetch succeeds the record is no one's: a dialog must never show,
  // nor Apply write back, what an earlier fetch left.
  g_sysconfig.marker = 0;
  if (Exchange(RemoteHost, korvex::kCmdGetSysConfig) != korvex::kCmdSysConfigReply) return false;
  int channels = 1;
  korvex::DVRSYSCONFIG fetched;
  // The body, and a long one's tail that is read only to be dropped, are one reply.
  const RecorderDeadline deadline;
  const bool ok = korvex::ReadSysConfigReplyBody(
      [this, &deadline](uint8_t* buf, size_t n) { return Receive(RemoteHost, buf, n, deadline); }, &channels,
      &fetched);
  if (!ok) return false;
  RecorderChannels = channels;
  g_sysconfig = fetched;
  return true;
}

bool TMainForm::SetSysConfig() {
  uint8_t block[korvex::kSysConfigMessageSize];
  korvex::BuildSetSysConfigRequest(&g_sysconfig, RecorderChannels, block);
  if (!RemoteHost.SendAll(block, sizeof block)) return false;
  return ReplyCode(RemoteHost) == korvex::kCmdSetSysConfigReply;
}

bool TMainForm::GetRecordConfig() {
  if (Exchange(RemoteHost, korvex::kCmdGetRecConfig) != korvex::kCmdRecConfigReply) return false;
  uint8_t body[korvex::kRecConfigSize];
  if (!Receive(RemoteHost, body, sizeof body)) return false;
  return korvex::DecodeRecConfig(body, sizeof body, &g_recconfig);
}

bool TMainForm::SetRecordConfig() {
  return korvex::WriteRecConfig(
      [this](const uint8_t* p, size_t n) { return RemoteHost.Send(p, static_cast<int>(n)) == static_cast<int>(n); },
      [this](const uint8_t* p, size_t n) { return RemoteHost.SendAll(p, static_cast<int>(n)); },
      [this](uint8_t* p, size_t n) { return Receive(RemoteHost, p, n); }, g_recconfig);
}

bool TMainForm::GetRemoteTime(uint32_t* dateHalf, uint32_t* timeHalf) {
  const bool ok = SendCommand(RemoteHost, korvex::kCmdGetTime) &&
                  korvex::ReadTimeReply(
                      [this](uint8_t* buf, size_t n) { return Receive(RemoteHost, buf, n); },
                      dateHalf, timeHalf);
  if (!ok) {
    ShowAdminFailure("IDM_M9");
    AdminLogout();
  }
  return ok;
}

bool TMainForm::SetRemoteTime(uint32_t* dateHalf, uint32_t* timeHalf) {
  uint8_t request[korvex::kSetTimeMessageSize];
  korvex::BuildSetTimeRequest(*dateHalf, *timeHalf, request);
  if (RemoteHost.Send(request, sizeof request) != static_cast<int>(sizeof request)) return false;
  return ReplyCode(RemoteHost) == korvex::kCmdSetTimeReply;
}

void TMainForm::StartStatusReport() {
  if (!AdminConnected) return;
  SendCommand(RemoteHost, proto::kCmdReportsOn);
  ResetStatusLists();
  UserMessageLV->Items->Clear();
  ChannelStatusLV->Items->Clear();
}

void TMainForm::StopStatusReport() {
  if (!AdminConnected) return;
  SendCommand(RemoteHost, proto::kCmdReportsOff);
}
