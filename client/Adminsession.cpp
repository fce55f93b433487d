#include "client/Adminsession.h"

#include <cstring>

#include "client/Shell.h"
#include "recorder/net/netwait.h"
#include "recorder/proto/cmdheader.h"
#include "recorder/proto/commands.h"
#include "recorder/config/clock_exchange.h"
#include "recorder/config/config_exchange.h"
#include "recorder/config/datecheck.h"

korvex::DVRSYSCONFIG g_sysconfig;
korvex::DVRRECCONFIG g_recconfig;

TRemoteHost RemoteHost;
bool AdminConnected = false;
std::string AdminHostName;
int AdminChannelCount = 0;
int UserLevel = 0;
int RecorderChannels = 1;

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

}  // namespace

uint16_t AdminExchange(uint16_t code) { return Exchange(RemoteHost, code); }

bool IsValidDateTime(const TDvrDate* date, const TDvrClock* time) {
  if (date && !korvex::IsValidDvrDate(date->year, date->month, date->day)) return false;
  if (time && !korvex::IsValidDvrClock(time->hour, time->minute)) return false;
  return true;
}

bool GetSysConfig() {
  // Until a fetch succeeds the record is no one's: a dialog must never show,
  // nor Apply write back, what an earlier fetch left.
  g_sysconfig.marker = 0;
  if (Exchange(RemoteHost, korvex::kCmdGetSysConfig) != korvex::kCmdSysConfigReply) return false;
  int channels = 1;
  korvex::DVRSYSCONFIG fetched;
  // The body, and a long one's tail that is read only to be dropped, are one reply.
  const RecorderDeadline deadline;
  const bool ok = korvex::ReadSysConfigReplyBody(
      [&deadline](uint8_t* buf, size_t n) { return Receive(RemoteHost, buf, n, deadline); }, &channels,
      &fetched);
  if (!ok) return false;
  RecorderChannels = channels;
  g_sysconfig = fetched;
  return true;
}

bool SetSysConfig() {
  uint8_t block[korvex::kSysConfigMessageSize];
  korvex::BuildSetSysConfigRequest(&g_sysconfig, RecorderChannels, block);
  if (!RemoteHost.SendAll(block, sizeof block)) return false;
  return ReplyCode(RemoteHost) == korvex::kCmdSetSysConfigReply;
}

bool GetRecordConfig() {
  if (Exchange(RemoteHost, korvex::kCmdGetRecConfig) != korvex::kCmdRecConfigReply) return false;
  uint8_t body[korvex::kRecConfigSize];
  if (!Receive(RemoteHost, body, sizeof body)) return false;
  return korvex::DecodeRecConfig(body, sizeof body, &g_recconfig);
}

bool SetRecordConfig() {
  return korvex::WriteRecConfig(
      [](const uint8_t* p, size_t n) { return RemoteHost.Send(p, static_cast<int>(n)) == static_cast<int>(n); },
      [](const uint8_t* p, size_t n) { return RemoteHost.SendAll(p, static_cast<int>(n)); },
      [](uint8_t* p, size_t n) { return Receive(RemoteHost, p, n); }, g_recconfig);
}

bool GetRemoteTime(uint32_t* dateHalf, uint32_t* timeHalf) {
  const bool ok = SendCommand(RemoteHost, korvex::kCmdGetTime) &&
                  korvex::ReadTimeReply(
                      [](uint8_t* buf, size_t n) { return Receive(RemoteHost, buf, n); },
                      dateHalf, timeHalf);
  if (!ok) {
    ShowAdminFailure("IDM_M9");
    AdminLogout();
  }
  return ok;
}

bool SetRemoteTime(uint32_t* dateHalf, uint32_t* timeHalf) {
  uint8_t request[korvex::kSetTimeMessageSize];
  korvex::BuildSetTimeRequest(*dateHalf, *timeHalf, request);
  if (RemoteHost.Send(request, sizeof request) != static_cast<int>(sizeof request)) return false;
  return ReplyCode(RemoteHost) == korvex::kCmdSetTimeReply;
}

void SendReportsOn() {
  if (!AdminConnected) return;
  SendCommand(RemoteHost, proto::kCmdReportsOn);
}

void StopStatusReport() {
  if (!AdminConnected) return;
  SendCommand(RemoteHost, proto::kCmdReportsOff);
}
