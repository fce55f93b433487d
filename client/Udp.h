// The status listener: receives the recorders' status reports on UDP port 999
// and hands them to the main window.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "recorder/proto/notify_listener.h"
#include "suite/messages.h"

// Reports wait for the main window: the handler of this message takes all
// that are waiting (TUdpServer::TakeReports). At most one is posted at a time.
constexpr UINT WM_STATUS_REPORT = WM_PRIVATE(24);
// The newest rows the alarm and run-log lists keep.
constexpr size_t kStatusRowsKept = proto::kNotifyRowsKept;
// The 999 socket could not be bound; the thread shows "Bind Error" and ends.
constexpr uint16_t kStatusReportPort = 999;

// What the listener knows of the administrator session: set by the main
// thread at each login (the address resolved once) and cleared at logout.
struct TStatusAdmin {
  bool connected = false;
  uint32_t address = 0;   // host order
  std::string hostName;   // for the local-log entries
  int channelCount = 0;
  std::string risingText, fallingText;  // "IDS_UDP_S18", "IDS_UDP_S19" as loaded
};

class TUdpServer {
 public:
  // Starts the thread at once.
  explicit TUdpServer(HWND mainWindow);
  ~TUdpServer();
  TUdpServer(const TUdpServer&) = delete;
  TUdpServer& operator=(const TUdpServer&) = delete;

  void SetAdmin(const TStatusAdmin& admin);
  // Logout: reports from every sender are heard again; the alarm mask is forgotten.
  void ClearAdmin();
  // Any end of the session: every sender is heard again; the mask and the
  // recorder's texts stay until the next login or a logout by the button.
  void EndAdmin();
  // Ends the thread; it notices within a receive slice and the call waits for it.
  void StopUdpServer();
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }
  // The alarm inputs last reported, cleared at each login and logout.
  uint16_t AlarmMask() const { return mask_; }
  // The main thread's side of WM_STATUS_REPORT: every report waiting.
  proto::NotifyBacklog TakeReports();

 private:
  void Execute();
  bool Accept(uint32_t sender);
  void Hand(proto::NotifyReport&& r);

  HWND mainWindow_;
  std::atomic<bool> terminated_{false};
  std::atomic<uint16_t> mask_{0};
  std::mutex adminLock_;
  TStatusAdmin admin_;
  std::mutex batchLock_;
  proto::NotifyBacklog batch_;
  bool posted_ = false;  // under batchLock_
  std::thread thread_;
};
