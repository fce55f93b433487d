// The receiver of the recorders' alarm and status reports: one UDP socket on
// the settings' port. A thread of its own reads the datagrams in batches of
// what the socket holds, a few milliseconds' worth at a time, keeps the
// recorder table's order and the inputs' previous masks, and writes the
// recorders' log files at least every 16 datagrams or 10 ms, one write per
// file each time; what it does for a datagram does not grow with the number
// of recorders, the files of thousands of senders stay open, and files to be
// created wait their turn a few at a time rather than keep the socket from
// being read. The main
// thread is told once reports wait and shows them in the information
// window's views, the tickers and the tray's alarm signal, a batch at a time
// and at most one batch per kShowGapMs, each for a bounded slice so that the
// window keeps answering during a flood. Reading and logging never wait for
// the window, and the window never reads the host book (BookCaptions does).
// What the window must show goes first: a recorder's new row (its first
// report) passes everything the recorders already listed sent, and input
// alarms pass every routine report waiting. Routine reports waiting are
// bounded, and beyond kMaxWaiting the window skips the oldest of them. A full
// table gives a row to a newcomer for its first report, in place of a
// recorder silent for kIdleRowMs, or for an input alarm in place of a
// recorder with no input active: so addresses beyond the table's rows that
// keep reporting are logged, not shown, and do not take the rows of others
// by turns, an alarm's row included. The window says how many reports it did
// not show, in its caption and in the lower ticker.
#pragma once
#include <winsock2.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "alarmcentre/core/report_queue.h"
#include "recorder/proto/alarm_report.h"

class BookCaptions;
class RecorderLogPanel;
class TListView;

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
  static constexpr DWORD kShowGapMs = 50;
  static constexpr size_t kMaxWaiting = 50000;
  // A recorder silent this long gives its row to a newcomer.
  static constexpr uint64_t kIdleRowMs = 60000;
  // Addresses remembered as having reported; beyond, a new one's first
  // report no longer takes a row by itself.
  static constexpr size_t kRememberedMax = 65536;
  // Rows a newest-first view of a recorder keeps.
  static constexpr int kViewRows = 1000;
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
    bool urgent = false;   // shown ahead of routine reports
    int image = -1;        // the row's picture after it, -1: as it was
    uint64_t seq = 0;      // in the order read
    bool newListing = false;   // a user report whose counter went back
    proto::ALARM_REPORT r;
    std::vector<InputEvent> inputs;
  };
  struct Recorder {
    uint64_t lastHeard = 0;
    uint64_t heardAt = 0;   // GetTickCount64
    uint16_t mask = 0;
    int image = -1;   // the row's picture once what waits is shown
  };
  class LogFile {
   public:
    LogFile(const std::string& name, const std::string& path);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;
    // Lines wait until Flush, which writes them with one call. What the
    // system does not take (the disk full, the file not to be opened) is
    // kept for the next Flush, its oldest whole lines given up beyond
    // kKeptMax bytes; a line begun in the file is always ended. False while
    // lines are left.
    void Append(const std::string& line);
    bool Flush();
    const std::string& Name() const { return name_; }
    bool Open() const { return h_ != INVALID_HANDLE_VALUE; }
    // Gives the lines waiting up, counted as lost.
    void GiveUp();
    DWORD Error() const { return error_; }
    // Lines given up since last asked.
    uint64_t TakeLost();
    bool queued = false;   // in the batch's list of logs to write

   private:
    void Keep();
    std::string name_, path_;
    std::string pending_;
    bool torn_ = false;   // pending_ begins with the rest of a line begun in the file
    DWORD error_ = 0;
    uint64_t lost_ = 0;
    HANDLE h_ = INVALID_HANDLE_VALUE;
  };
  static constexpr size_t kKeptMax = 16384;
  // A log that could not be written is tried again this often while no new
  // line comes for it.
  static constexpr DWORD kRetryMs = 1000;

  void Run();
  void ReadWaiting(bool closing = false);
  void Take(const uint8_t* data, size_t n, const std::string& address);
  void Append(const std::string& file, const std::string& line);
  // all: every file still to be opened is opened now.
  void FlushLogs(bool all = false, DWORD openWithinMs = kOpenWithinMs);
  void WriteLog(LogFile& log);
  // The log file goes out of the open ones, unless lines of it wait to be
  // written.
  void CloseLog(const std::string& name);
  void TellLogTrouble();
  void ShowLogTrouble();
  void Publish();
  void CheckInputNames();
  std::string InputName(const std::string& section, const std::string& key);

  void Show(const Report& report);
  // A routine report asks for the normal tray picture, unless an alarm read
  // after it was shown already.
  void AskNormalIcon();
  void HoldRedraw(TListView* view);
  // Draws the held views again: all of them, or those of one panel.
  void ReleaseRedraw(RecorderLogPanel* panel = nullptr);
  void AddReportingRecorder(const Report& report);
  // Rows captioned before the host book as it is now was read get their
  // names once it has been.
  void CaptionWaitingRows();
  void RemoveEvicted(const Report& report);
  void HandleChannelState(const std::string& address, const proto::ALARM_CHANNEL& r);
  void HandleExternalAlarm(const Report& report);
  void HandleRunLog(const std::string& address, const proto::ALARM_RUNLOG& r);
  void HandleOnlineUser(const Report& report);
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
  std::unordered_map<std::string, Recorder> recorders_;   // the rows of the window, by address
  // The same addresses, the one to give its row up first foremost: those
  // without an input active, then the one heard longest ago.
  std::map<std::pair<bool, uint64_t>, std::string> byAge_;
  std::map<std::string, std::unique_ptr<LogFile>> logs_;
  std::vector<LogFile*> written_;   // logs with lines of the batch being read
  // Logs whose files are still to be opened (created, mostly), newest last.
  // Under wine a file not there yet costs a look through the whole folder,
  // thousands of logs: each flush opens one, and more only within
  // kOpenWithinMs, so that new senders by the thousand do not keep the
  // socket from being read. Their lines wait meanwhile; beyond kUnopenedMax
  // logs the oldest give theirs up, counted and told. Once the socket has
  // nothing waiting, the reader opens them for kOpenIdleMs at a time and
  // comes back for the rest without waiting for the next datagram.
  std::deque<LogFile*> unopened_;
  static constexpr DWORD kOpenWithinMs = 2;
  static constexpr DWORD kOpenIdleMs = 50;
  static constexpr size_t kUnopenedMax = 16384;
  std::set<std::string> failing_;    // logs with lines the system did not take
  DWORD retriedAt_ = 0;
  uint64_t lostLines_ = 0;           // given up, not yet told
  bool toldFailing_ = false;         // as the window was last told
  std::deque<Report> batch_;        // read and logged, not yet handed over
  uint64_t reports_ = 0;
  // The user-list counter, one for all recorders: compared in the order the
  // reports came, whatever order the window shows them in.
  int lastUserCounter_ = 0;
  uint64_t notShown_ = 0;   // of the batch: reports with no row to show them in
  std::unordered_set<std::string> seen_;   // addresses that have reported
  std::vector<std::string> rowless_;   // of the batch: addresses logged without a row
  static constexpr size_t kRowlessOpen = 4096;
  std::unordered_set<std::string> rowlessOpen_;   // those whose files are held open
  std::deque<std::string> rowlessOrder_;          // the same, oldest first
  // AlarmConfig.ini's names as read, while the file stays as it was.
  bool iniExists_ = false;
  FILETIME iniWritten_{};
  uint64_t iniSize_ = 0;
  std::map<std::string, std::string> iniNames_;

  // Between the two threads.
  std::mutex mutex_;
  sentova::ReportQueue<Report> waiting_{kMaxWaiting};
  std::string raisedText_, clearedText_;
  bool told_ = false;   // the window was told of reports and has not yet caught up
  std::unordered_set<std::string> tabled_;   // the addresses with a row in the reading thread's table
  // The log files' trouble, for the window's lower ticker.
  struct LogTrouble {
    bool changed = false;
    bool failing = false;
    std::string file;
    DWORD error = 0;
    uint64_t lost = 0;
  } trouble_;

  // Main thread.
  std::unique_ptr<BookCaptions> book_;
  bool bookChecked_ = false;   // in this slice
  std::vector<std::string> uncaptioned_;   // rows whose names wait for the book
  bool signal_ = false, normalIcon_ = false;
  DWORD shownAt_ = 0;   // when the last batch was shown, 0: none yet
  uint64_t untold_ = 0;   // skipped reports the ticker has not yet told
  uint64_t notShownTotal_ = 0;   // skipped reports, said in the caption
  bool skippedTold_ = false;
  DWORD skippedToldAt_ = 0;
  uint64_t alarmSeq_ = 0;   // the newest report shown that started the alarm signal
  uint64_t showing_ = 0;    // the report being shown
  static constexpr DWORD kSkippedToldMs = 10000;
  std::vector<TListView*> held_;   // views drawn once at the batch's end
  bool logFailingShown_ = false;   // the ticker last said the logs cannot be written
};
