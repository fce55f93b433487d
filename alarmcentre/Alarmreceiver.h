// The receiver of the recorders' alarm and status reports: one UDP socket on
// the settings' port, read on the main thread when the platform says that
// datagrams wait; each report goes to the information window's views, the
// recorder's log files, the tickers and the tray's alarm signal.
#pragma once
#include <winsock2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "recorder/proto/alarm_report.h"

class AlarmReceiver {
 public:
  // Throws std::runtime_error with the text the operator sees.
  AlarmReceiver(int port, HWND window, const std::string& logFolder);
  ~AlarmReceiver();
  AlarmReceiver(const AlarmReceiver&) = delete;
  AlarmReceiver& operator=(const AlarmReceiver&) = delete;

  void EnableReadNotice();
  void DisableReadNotice();
  // Reads what waits (up to a bound, so that the window keeps answering
  // during a flood; the platform posts again while data remains).
  void ReceiveWaiting();
  void LoadReportTexts();

 private:
  void Handle(const uint8_t* data, size_t n, const std::string& address);
  bool AddReportingRecorder(const std::string& address);
  void HandleChannelState(const std::string& address, const proto::ALARM_CHANNEL& r);
  void HandleExternalAlarm(const std::string& address, const proto::ALARM_INPUTS& r);
  void HandleRunLog(const std::string& address, const proto::ALARM_RUNLOG& r);
  void HandleOnlineUser(const std::string& address, const proto::ALARM_USER& r);
  void HandleDiskInfo(const std::string& address, const proto::ALARM_DISK& r);
  void Append(const std::string& file, const std::string& line);
  std::string Text(const char* id) const;

  SOCKET socket_ = INVALID_SOCKET;
  bool wsa_ = false;
  HWND window_;
  std::string logFolder_;
  std::vector<uint16_t> previousMasks_;   // by recorder row
  std::vector<uint64_t> lastHeard_;       // by recorder row: the number of its latest report
  uint64_t reports_ = 0;
  int lastUserCounter_ = 0;
};
