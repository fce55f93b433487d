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

void TRemoteHost::Close() { socket_.reset(); }

int TRemoteHost::Send(const void* p, int n) {
  if (!Connected() || n <= 0) return 0;
  const int r = send(socket_->Get(), static_cast<const char*>(p), n, 0);
  return r > 0 ? r : 0;
}

int TRemoteHost::Recv(void* p, int n) {
  if (!Connected() || n <= 0) return 0;
  if (!ReadableWithin(socket_->Get(), RecorderWaitMs())) return 0;
  const int r = recv(socket_->Get(), static_cast<char*>(p), n, 0);
  return r > 0 ? r : 0;
}

bool TRemoteHost::SendAll(const void* p, int n) {
  return Connected() && ::SendAll(socket_->Get(), static_cast<const uint8_t*>(p), n);
}

bool TRemoteHost::RecvAll(void* p, int n) {
  return Connected() && RecvAllWithin(socket_->Get(), static_cast<uint8_t*>(p), n);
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

// Receives a whole reply part. A recorder that stayed silent or broke off
// leaves the connection out of step (a late reply would be read as the answer
// to the next command), so the connection is closed and every later command
// of the session fails at once.
bool Receive(TRemoteHost& host, void* p, size_t n) {
  if (host.RecvAll(p, static_cast<int>(n))) return true;
  host.Close();
  return false;
}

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
// command.
void EndSession(TMainForm* f, bool closeConnection) {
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
  SetConnectButtonLook(false);
}

}  // namespace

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
  if (Exchange(RemoteHost, korvex::kCmdGetSysConfig) != korvex::kCmdSysConfigReply) return false;
  int channels = 1;
  korvex::DVRSYSCONFIG fetched;
  const bool ok = korvex::ReadSysConfigReplyBody(
      [this](uint8_t* buf, size_t n) { return Receive(RemoteHost, buf, n); }, &channels, &fetched);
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
    ErrorBox("IDM_M9");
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
  UserMessageLV->Items->Clear();
  ChannelStatusLV->Items->Clear();
}

void TMainForm::StopStatusReport() {
  if (!AdminConnected) return;
  SendCommand(RemoteHost, proto::kCmdReportsOff);
}
