// The download thread: copies the selected recordings from the recorder to
// stream files, one after another, on a recorder session of its own (login
// type 2). It never touches the dialog's controls: every change it asks for
// is queued and the dialog applies it on its own thread, also while it waits
// for the thread to end.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "recorder/records/download.h"
#include "recorder/records/search.h"
#include "ui/dialogs.h"

using korvex::DiskFreeBytes;

// The download session's login exchange: true when the recorder accepted it.
bool DownloadLogin(SOCKET s, uint16_t type, const std::string& password);

// The texts the thread shows, fetched on the dialog's thread before it starts.
struct DownloadTexts {
  std::string loginRefused;   // IDM_M89
  std::string fileRefused;    // IDM_M90
  std::string fileBroken;     // IDM_M91
  std::string allDone;        // IDM_M92
  std::string noSpace;        // IDM_M119
  std::string createFailed1;  // IDM_M75
  std::string createFailed2;  // IDM_M76
  std::string connectFailed1; // IDM_M66
  std::string connectFailed2; // IDM_M67
  ui::BoxTitles titles;
  std::string selectAll;      // IDS_DOWN_4
};

// What one run downloads and where from.
struct DownloadJob {
  std::string host;       // the administrator session's recorder, dotted
  int port = 0;
  std::string password;   // the administrator login's password
  std::string hostName;   // its host-book name, for the file header
  bool cardChecked = false;
  std::string cardNumber;
  std::string folder;     // may change during the run (SetFolder)
  std::vector<korvex::RECORDINFO> files;  // the selected rows in list order, as listed
  DownloadTexts texts;
};

// The dialog's controls the thread changes.
enum class DownControl { Condition, ListView, Exit, Breakdown, AllSelect };

struct DownloadUpdate {
  enum Kind { TotalFile, CurrentFile, FileName, Enable, AllSelectCaption, Ended };
  explicit DownloadUpdate(Kind k) : kind(k) {}
  Kind kind;
  DownControl control = DownControl::Condition;
  int value = 0;
  std::string text;
};

class TFileDown {
 public:
  // Created suspended; `notify` gets `message` posted whenever updates wait.
  TFileDown(DownloadJob job, HWND notify, UINT message);
  ~TFileDown();  // waits for the thread
  TFileDown(const TFileDown&) = delete;
  TFileDown& operator=(const TFileDown&) = delete;

  void Start();
  // The stop request: taken up before each receive; the socket is shut down
  // so that a receive that waits for the recorder returns at once.
  void Terminate();
  bool Terminated() const { return terminated_; }
  // A folder chosen during the run is used from the next file on.
  void SetFolder(const std::string& folder);

  // The changes asked for since the last call, in order. The last of a run is
  // Ended, after which the thread does nothing more.
  std::vector<DownloadUpdate> TakeUpdates();
  // Signalled whenever an update is queued.
  HANDLE WakeEvent() const { return wake_; }

  // The handle of the file being written, or all bits set.
  uint32_t FileHandle = 0xFFFFFFFFu;

 private:
  void Run();
  void Execute();
  void Post(DownloadUpdate u);
  void SetEnabled(DownControl c, bool on);
  void SetBar(DownloadUpdate::Kind bar, int value);
  void ResetControls(bool condition);
  void StopPath();
  void CloseSocket();
  int Box(ui::BoxKind kind, const std::string& text);
  std::string Folder();
  // Exactly n bytes within the recorder wait; false on failure or stop.
  bool ReceiveExact(uint8_t* p, int n);

  DownloadJob job_;
  HWND notify_;
  UINT message_;
  HANDLE wake_;
  std::thread thread_;
  std::atomic<bool> terminated_{false};
  std::mutex mutex_;  // the queue, the folder and the socket
  std::vector<DownloadUpdate> queue_;
  SOCKET socket_ = INVALID_SOCKET;
};
