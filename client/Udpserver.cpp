#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "client/Udp.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/textsource.h"
#include "recorder/hostbook/locallog.h"
#include "recorder/proto/alarm_report.h"
#include "recorder/proto/commands.h"

namespace {

// The receive waits at most this long, so that a stop is seen in time.
constexpr int kReceiveSliceMs = 200;

class TSocketOwner {
 public:
  explicit TSocketOwner(SOCKET s) : s_(s) {}
  ~TSocketOwner() {
    if (s_ != INVALID_SOCKET) closesocket(s_);
  }
  TSocketOwner(const TSocketOwner&) = delete;
  TSocketOwner& operator=(const TSocketOwner&) = delete;
  SOCKET Get() const { return s_; }

 private:
  SOCKET s_;
};

}  // namespace

TUdpServer::TUdpServer(HWND mainWindow) : mainWindow_(mainWindow) {
  thread_ = std::thread([this] { Execute(); });
}

TUdpServer::~TUdpServer() { StopUdpServer(); }

void TUdpServer::SetAdmin(const TStatusAdmin& admin) {
  std::lock_guard<std::mutex> lock(adminLock_);
  admin_ = admin;
  mask_ = 0;
}

void TUdpServer::ClearAdmin() {
  std::lock_guard<std::mutex> lock(adminLock_);
  admin_ = TStatusAdmin();
  mask_ = 0;
}

void TUdpServer::EndAdmin() {
  std::lock_guard<std::mutex> lock(adminLock_);
  admin_.connected = false;
}

void TUdpServer::StopUdpServer() {
  terminated_ = true;
  if (thread_.joinable()) thread_.join();
}

bool TUdpServer::Accept(uint32_t sender) {
  std::lock_guard<std::mutex> lock(adminLock_);
  return !admin_.connected || sender == admin_.address;
}

void TUdpServer::Execute() {
  TSocketOwner sock(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
  if (sock.Get() != INVALID_SOCKET) {
    // Room for a recorder's burst of reports (a run log sends them a
    // millisecond apart) while this thread waits for the processor.
    int buffer = 4 << 20;
    setsockopt(sock.Get(), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&buffer), sizeof buffer);
  }
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_ANY);
  at.sin_port = htons(kStatusReportPort);
  if (sock.Get() == INVALID_SOCKET || bind(sock.Get(), reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
    // Told by the GUI thread, so that the box opens in front of the window it
    // belongs to; this thread ends at once.
    Application->Queue([] { ui::ShowBox(ui::BoxKind::Error, ui::LoadTextOr("IDM_BIND_ERROR", "Bind Error")); });
    return;
  }
  proto::NotifyAssembler assembler([this](uint32_t sender) { return Accept(sender); });
  std::vector<proto::NotifyReport> done;
  while (!terminated_) {
    int wait = assembler.WaitMs(GetTickCount64());
    if (wait < 0 || wait > kReceiveSliceMs) wait = kReceiveSliceMs;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(sock.Get(), &readable);
    timeval tv{wait / 1000, (wait % 1000) * 1000};
    const int ready = select(0, &readable, nullptr, nullptr, &tv);
    if (terminated_) break;
    if (ready > 0) {
      // One byte more than a report may have: a longer datagram is refused
      // by the decoder, not cut to look like a shorter one.
      uint8_t d[proto::kNotifyDatagramMax + 1];
      sockaddr_in from{};
      int fromLen = sizeof from;
      const int n = recvfrom(sock.Get(), reinterpret_cast<char*>(d), sizeof d, 0, reinterpret_cast<sockaddr*>(&from),
                             &fromLen);
      if (n >= 0) assembler.Feed(ntohl(from.sin_addr.s_addr), d, static_cast<size_t>(n), GetTickCount64(), &done);
    } else {
      assembler.Expire(GetTickCount64(), &done);
    }
    for (auto& r : done) Hand(std::move(r));
    done.clear();
  }
}

// The local-log entries and the alarm notices go out from here; the rows
// follow with the report on the main thread, which gets the mask before it
// as wParam.
void TUdpServer::Hand(proto::NotifyReport&& r) {
  const uint16_t previous = mask_;
  std::vector<proto::AlarmInputChange> changes;
  if (r.type == proto::kCmdReportAlarms) {
    TStatusAdmin admin;
    {
      std::lock_guard<std::mutex> lock(adminLock_);
      admin = admin_;
    }
    proto::ALARM_INPUTS now;
    now.count = static_cast<uint8_t>(admin.channelCount < 0 ? 0 : admin.channelCount > 16 ? 16 : admin.channelCount);
    now.mask = r.mask;
    changes = proto::ChangedAlarmInputs(now, previous);
    for (const auto& c : changes) {
      char head[24];
      std::snprintf(head, sizeof head, " : %d ", c.input);
      AppendLocalLog(admin.hostName + head + (c.active ? admin.risingText : admin.fallingText), llAlarm);
    }
    mask_ = r.mask;
  }
  // The alarm notices go out on their own: they never wait behind rows.
  for (const auto& c : changes)
    if (c.active) PostMessage(mainWindow_, WM_ALARM_INPUT, static_cast<WPARAM>(c.input - 1), 0);
  std::lock_guard<std::mutex> lock(batchLock_);
  batch_.Add(std::move(r), previous);
  if (!posted_) posted_ = PostMessage(mainWindow_, WM_STATUS_REPORT, 0, 0) != FALSE;
}

proto::NotifyBacklog TUdpServer::TakeReports() {
  std::lock_guard<std::mutex> lock(batchLock_);
  proto::NotifyBacklog taken = std::move(batch_);
  batch_ = proto::NotifyBacklog();
  posted_ = false;
  return taken;
}
