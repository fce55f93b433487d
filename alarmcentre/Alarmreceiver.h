// The receiver of the recorders' alarm and status reports: one UDP socket on
// the settings' port. A thread of its own reads every datagram as it comes,
// keeps the recorder table's order and the inputs' previous masks, and
// writes the recorders' log files; the main thread is told once reports
// wait and shows them in the information window's views, the tickers and the
// tray's alarm signal, a bounded slice at a time so that the window keeps
// answering during a flood.
#pragma once
#include <winsock2.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "recorder/proto/alarm_report.h"

class AlarmReceiver {
 public:
  // Throws std::runtime_error with the text the operator sees.
  AlarmReceiver(int port, HWND window, const std::string& logFolder);
  ~AlarmReceiver();
  AlarmReceiver(const AlarmReceiver&) = delete;
  AlarmReceiver& operator=(const AlarmReceiver&) = delete;

  // Reading starts and stops; while stopped, datagrams wait in the socket.
  void EnableReadNotice();
  void DisableReadNotice();
  // Main thread: shows the reports read so far, for a bounded time; when
  // some are left, a timer on the window (WM_TIMER, kContinueTimer) asks
  // again once the window's input and painting have had their turn.
  void ReceiveWaiting();
  static constexpr UINT_PTR kContinueTimer = 0x5E7;
  void LoadReportTexts();

 private:
  struct InputEvent {
    int input = 0;
    bool active = false;
    bool silent = false;
    std::string name;   // empty: unnamed
    std::string event;  // "K text" as logged
  };
  // One report as read and logged, waiting to be shown.
  struct Report {
    std::string address;
    std::string received;  // "yyyy-mm-dd hh:nn:ss"
    std::string evicted;   // the recorder whose row this one takes, if any
    bool added = false;    // a new row for this address
    proto::ALARM_REPORT r;
    std::vector<InputEvent> inputs;
  };
  struct Recorder {
    std::string address;
    uint64_t lastHeard = 0;
    uint16_t mask = 0;
  };
  class LogFile {
   public:
    explicit LogFile(const std::string& path);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;
    void Append(const std::string& line);

   private:
    std::string path_;
    HANDLE h_ = INVALID_HANDLE_VALUE;
  };

  void Run();
  void ReadWaiting();
  void Take(const uint8_t* data, size_t n, const std::string& address);
  void Append(const std::string& file, const std::string& line);

  void Show(const Report& report);
  void AddReportingRecorder(const Report& report);
  void HandleChannelState(const std::string& address, const proto::ALARM_CHANNEL& r);
  void HandleExternalAlarm(const Report& report);
  void HandleRunLog(const std::string& address, const proto::ALARM_RUNLOG& r);
  void HandleOnlineUser(const std::string& address, const proto::ALARM_USER& r);
  void HandleDiskInfo(const Report& report);
  std::string Text(const char* id) const;

  SOCKET socket_ = INVALID_SOCKET;
  bool wsa_ = false;
  HWND window_;
  std::string logFolder_;
  std::string ini_;   // AlarmConfig.ini: the inputs' names

  // Reading thread.
  std::thread thread_;
  WSAEVENT readable_ = WSA_INVALID_EVENT;
  HANDLE wake_ = nullptr;
  std::atomic<bool> reading_{false};
  std::atomic<bool> quit_{false};
  std::vector<Recorder> recorders_;   // in the order of the window's rows
  std::map<std::string, std::unique_ptr<LogFile>> logs_;
  uint64_t reports_ = 0;

  // Between the two threads.
  std::mutex mutex_;
  std::deque<Report> waiting_;
  std::string raisedText_, clearedText_;

  // Main thread.
  int lastUserCounter_ = 0;
  bool signal_ = false, normalIcon_ = false;
};
