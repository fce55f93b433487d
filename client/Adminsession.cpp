#include "Adminsession.h"

#include "Main.h"
#include "Netwait.h"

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
  if (!ReadableWithin(socket_->Get(), kRecorderWaitMs)) return 0;
  const int r = recv(socket_->Get(), static_cast<char*>(p), n, 0);
  return r > 0 ? r : 0;
}

bool TRemoteHost::SendAll(const void* p, int n) {
  return Connected() && ::SendAll(socket_->Get(), static_cast<const uint8_t*>(p), n);
}

bool TRemoteHost::RecvAll(void* p, int n) {
  return Connected() && RecvAllWithin(socket_->Get(), static_cast<uint8_t*>(p), n);
}

// ---- to be filled in by the administrator session work
void AdminLogout() {}
bool RebootRecorder() { return false; }
int RestoreFactoryDefaults() { return -1; }
bool IsValidDateTime(const TDvrDate*, const TDvrClock*) { return false; }
bool TMainForm::GetSysConfig() { return false; }
bool TMainForm::SetSysConfig() { return false; }
bool TMainForm::GetRecordConfig() { return false; }
bool TMainForm::SetRecordConfig() { return false; }
bool TMainForm::GetRemoteTime(uint32_t*, uint32_t*) { return false; }
bool TMainForm::SetRemoteTime(uint32_t*, uint32_t*) { return false; }
void TMainForm::StartStatusReport() {}
void TMainForm::StopStatusReport() {}
