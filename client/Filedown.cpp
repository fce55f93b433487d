/*
 * Downloads a list of recordings over one connection, on a worker thread started by Start. Execute
 * logs in and then, for each file, checks the disk space, sends a request, reads the reply and
 * streams the body from a SocketSource into a sink. As all files share the connection, the body of
 * an accepted file must be read to its end before the next request goes out. Progress goes through
 * Post into a queue that TakeUpdates empties, while Terminate may come from another thread; mutex_
 * guards what both sides use.
 */
#include "client/Filedown.h"


#include "recorder/net/netwait.h"
#include "recorder/proto/login.h"
#include "recorder/records/download.h"
#include "recorder/records/filerequest.h"
#include "recorder/records/streamfileheader.h"
#include "recorder/records/streamfilename.h"
#include "ui/dialogs.h"

using namespace korvex;

// A failed send, a missing or undecodable reply and a refusal all give false, so the caller cannot
// tell them apart.
bool DownloadLogin(SOCKET s, uint16_t type, const std::string& password) {
  uint8_t request[proto::kLoginRequestSize];
  proto::EncodeLoginRequest(proto::MakeLoginRequest(type, password.c_str()), request);
  if (!SendAll(s, request, sizeof request)) return false;
  uint8_t bytes[proto::kLoginReplySize];
  proto::LOGINREPLY reply;
  return RecvAllWithin(s, bytes, sizeof bytes) && proto::DecodeLoginReply(bytes, sizeof bytes, &reply) &&
         proto::LoginAccepted(reply);
}

namespace {

constexpr int kReceiveBuffer = 131072;
constexpr int kStopPollMs = 100;

// Receive returns the number of bytes, 0 when the recorder has closed the connection, and -1 on a
// stop, a timeout or an error. The object owns neither the socket nor the flag; both must outlive
// it.
class SocketSource : public DownloadSource {
 public:
  SocketSource(SOCKET s, const std::atomic<bool>& stop) : s_(s), stop_(stop) {}
  int Receive(uint8_t* buf, size_t max) override {
    // Waits in short slices so that a stop is taken up even when the socket
    // could not be woken.
    for (int waited = 0; !ReadableWithin(s_, kStopPollMs); waited += kStopPollMs) {
      // The count starts at 0 on each call, so the limit applies to silence and not to the length
      // of a file. With a limit of 500 ms, the sixth empty slice of 100 ms gives up.
      if (stop_ || waited >= RecorderWaitMs()) return -1;
    }
    // Asked again, because the shutdown in Terminate also makes the socket readable.
    if (stop_) return -1;
    const int r = recv(s_, reinterpret_cast<char*>(buf), static_cast<int>(max), 0);
    return r < 0 ? -1 : r;
  }

 private:
  SOCKET s_;
  const std::atomic<bool>& stop_;
};

class FileSink : public DownloadSink {
 public:
  explicit FileSink(HANDLE f) : f_(f) {}
  bool Write(const uint8_t* p, size_t n) override {
    DWORD written = 0;
    // A short write, as on a full disk, counts as a failure even when WriteFile itself reports
    // success.
    return WriteFile(f_, p, static_cast<DWORD>(n), &written, nullptr) && written == n;
  }

 private:
  HANDLE f_;
};

// Takes the bytes of a file that could not be created, to keep the session in step.
class DiscardSink : public DownloadSink {
 public:
  bool Write(const uint8_t*, size_t) override { return true; }
};

}  // namespace

// The event resets itself after one wait and does not count. Several updates may lead to a single
// wake-up, so the reader has to take the whole queue each time.
TFileDown::TFileDown(DownloadJob job, HWND notify, UINT message)
    : job_(std::move(job)), notify_(notify), message_(message), wake_(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}

// The join comes before the socket and the event are closed, because the thread uses both; its
// last act is to post Ended, which signals wake_.
TFileDown::~TFileDown() {
  Terminate();
  if (thread_.joinable()) thread_.join();
  CloseSocket();
  if (wake_) CloseHandle(wake_);
}

// The thread stays joinable after Run has returned, so a second call does nothing and one object
// makes one run.
void TFileDown::Start() {
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
}

// The flag is set before the shutdown, so that the thread, woken by a failing receive, already
// finds it and ends as stopped rather than with a connection error. The lock keeps CloseSocket
// from closing the handle between the test and the shutdown.
void TFileDown::Terminate() {
  terminated_ = true;
  std::lock_guard<std::mutex> lock(mutex_);
  if (socket_ != INVALID_SOCKET) shutdown(socket_, SD_BOTH);
}

void TFileDown::SetFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  job_.folder = folder;
}

std::string TFileDown::Folder() {
  std::lock_guard<std::mutex> lock(mutex_);
  return job_.folder;
}

std::vector<DownloadUpdate> TFileDown::TakeUpdates() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<DownloadUpdate> out;
  out.swap(queue_);
  return out;
}

void TFileDown::Post(DownloadUpdate u) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(u));
  }
  // Signalled only after the update is in the queue, so that a reader woken by it finds something
  // to take.
  SetEvent(wake_);
  PostMessageA(notify_, message_, 0, 0);
}

void TFileDown::SetEnabled(DownControl c, bool on) {
  DownloadUpdate u{DownloadUpdate::Enable};
  u.control = c;
  u.value = on ? 1 : 0;
  Post(u);
}

void TFileDown::SetBar(DownloadUpdate::Kind bar, int value) {
  DownloadUpdate u{bar};
  u.value = value;
  Post(u);
}

// May be called again at no cost. INVALID_SOCKET keeps Terminate from shutting down a handle value
// that Windows may have given to another socket since.
void TFileDown::CloseSocket() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (socket_ != INVALID_SOCKET) closesocket(socket_);
  socket_ = INVALID_SOCKET;
}

int TFileDown::Box(ui::BoxKind kind, const std::string& text) {
  // The box has no owner window and could open behind the dialog, hence the topmost and foreground
  // flags. The thread waits here until the box is answered.
  return ui::ShowBoxOver(nullptr, kind, text, MB_OK | MB_SETFOREGROUND | MB_TOPMOST, job_.texts.titles);
}

// TCP may deliver the n bytes in pieces, so this loops until all are there. A connection closed
// halfway gives r = 0 and counts as a failure.
bool TFileDown::ReceiveExact(uint8_t* p, int n) {
  SocketSource source(socket_, terminated_);
  while (n > 0) {
    const int r = source.Receive(p, static_cast<size_t>(n));
    if (r <= 0) return false;
    p += r;
    n -= r;
  }
  return true;
}

// Bars to 0, the stop button off, the list, exit and select-all usable again.
void TFileDown::ResetControls(bool condition) {
  // After a stop or a refused login the callers pass false, and this control keeps the state it
  // has.
  if (condition) SetEnabled(DownControl::Condition, true);
  SetBar(DownloadUpdate::TotalFile, 0);
  SetBar(DownloadUpdate::CurrentFile, 0);
  SetEnabled(DownControl::Breakdown, false);
  SetEnabled(DownControl::ListView, true);
  SetEnabled(DownControl::Exit, true);
  SetEnabled(DownControl::AllSelect, true);
  DownloadUpdate caption{DownloadUpdate::AllSelectCaption};
  caption.text = job_.texts.selectAll;
  Post(caption);
}

void TFileDown::StopPath() {
  CloseSocket();
  ResetControls(false);
}

// Execute returns from many places. Posting Ended here puts it after each of them and makes it the
// last update of the run.
void TFileDown::Run() {
  Execute();
  Post(DownloadUpdate{DownloadUpdate::Ended});
}

void TFileDown::Execute() {
  const DownloadTexts& t = job_.texts;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket_ == INVALID_SOCKET) return;
  }
  // Usable without the lock: during the run only this thread closes the socket, and the destructor
  // does so after the join.
  const SOCKET s = socket_;
  int rcvbuf = kReceiveBuffer;
  // Set before connecting, because TCP agrees on window scaling in the handshake, and a window
  // above 64 KiB needs it.
  setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&rcvbuf), sizeof rcvbuf);

  // A connection that breaks outside a file ends the run with the controls
  // usable again (the session cannot be trusted for the rows still to come).
  auto connectionFailed = [&] {
    // Asked first, since a stop breaks the connection too and should not be reported as an error.
    if (terminated_) return StopPath();
    CloseSocket();
    ResetControls(true);
    Box(ui::BoxKind::Error, t.connectFailed1 + " " + job_.host + " " + t.connectFailed2);
  };

  // The flag may have been set before the socket existed, when Terminate had nothing to shut down.
  if (terminated_ || !ConnectWithin(s, job_.host.c_str(), job_.port)) return connectionFailed();
  if (!DownloadLogin(s, proto::kLoginPlayback, job_.password)) {
    if (terminated_) return StopPath();
    Box(ui::BoxKind::Error, t.loginRefused);
    CloseSocket();
    ResetControls(false);
    return;
  }
  SetEnabled(DownControl::Breakdown, true);
  SetEnabled(DownControl::Condition, false);
  SetEnabled(DownControl::ListView, false);
  SetEnabled(DownControl::Exit, false);

  // Counts finished files only; refused files and those that could not be created do not advance
  // the total.
  int done = 0;
  for (const RECORDINFO& record : job_.files) {
    if (terminated_) return StopPath();
    const uint32_t size = record.file_size;
    // One copy serves the whole file, so the space check and the path agree even if SetFolder is
    // called in between.
    const std::string folder = Folder();
    // The header is stored in front of the recording and needs room too. The sum is made in 64
    // bits, since a size close to 4 GiB plus the header would wrap around in 32.
    if (static_cast<int64_t>(size) + static_cast<int64_t>(kStreamFileHeaderSize) > DiskFreeBytes(folder)) {
      // Nothing more is asked for, and the run is not told as finished.
      Box(ui::BoxKind::Information, t.noSpace);
      CloseSocket();
      ResetControls(true);
      return;
    }
    uint8_t request[kFileRequestSize];
    FILEREQUEST fr;
    fr.command = kCmdDownloadFile;
    fr.file_tag = record.file_tag;
    EncodeFileRequest(fr, request);
    if (!SendAll(s, request, sizeof request)) return connectionFailed();
    uint8_t reply[kFileReplySize];
    if (!ReceiveExact(reply, sizeof reply)) return connectionFailed();
    if (IsDownloadRefused(reply)) {
      Box(ui::BoxKind::Error, t.fileRefused);
      continue;
    }

    const std::string name = FormatStreamFileName(StreamFileInfoFromRecord(record));
    const std::string path = (!folder.empty() && folder.back() == '\\' ? folder : folder + "\\") + name;
    DownloadUpdate label{DownloadUpdate::FileName};
    label.text = name;
    Post(label);

    SocketSource source(s, terminated_);
    // Starts at a value that is no percentage, so that 0 is shown as well. After that only a
    // changed percentage is queued, not one update for every block received.
    int shown = -1;
    auto progress = [&](int percent) {
      if (percent != shown) SetBar(DownloadUpdate::CurrentFile, shown = percent);
    };
    auto stop = [&] { return terminated_.load(); };
    // The file is written under its incomplete name and takes the
    // recording's name only once whole, so neither a cut connection nor a
    // killed Korvex leaves a cut file that passes for a recording.
    const std::string partPath = IncompleteName(path);
    HANDLE f =
        CreateFileA(partPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
      Box(ui::BoxKind::Error, t.createFailed1 + " " + path + " " + t.createFailed2);
      // The recorder sends the file all the same: take it so that the next
      // request finds the session in step.
      DiscardSink discard;
      const DownloadResult r = ReceiveFile(source, discard, size, stop, nullptr, nullptr);
      if (r == DownloadResult::Stopped) return StopPath();
      if (r != DownloadResult::Complete) return connectionFailed();
      continue;
    }
    FileHandle = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(f));
    STREAMFILEHEADER header =
        MakeDownloadHeader(record, job_.hostName, job_.cardChecked ? &job_.cardNumber : nullptr);
    header.file_handle = FileHandle;
    uint8_t bytes[kStreamFileHeaderSize];
    EncodeStreamFileHeader(header, bytes);
    FileSink sink(f);
    const bool headerWritten = sink.Write(bytes, sizeof bytes);
    // If the header cannot be written, the body is never read. That leaves the session out of
    // step, which is acceptable only because WriteFailed ends the run below.
    DownloadResult r =
        headerWritten ? ReceiveFile(source, sink, size, stop, progress, nullptr) : DownloadResult::WriteFailed;
    // Flushed before the rename, so that the final name never stands for data still waiting in the
    // cache. The handle must also be closed first: the file was opened without sharing, and the
    // move would fail while it is open.
    if (r == DownloadResult::Complete && !FlushFileBuffers(f)) r = DownloadResult::WriteFailed;
    CloseHandle(f);
    FileHandle = 0xFFFFFFFFu;
    if (r == DownloadResult::Complete &&
        !MoveFileExA(partPath.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      r = DownloadResult::WriteFailed;
    if (r == DownloadResult::Complete) {
      SetBar(DownloadUpdate::CurrentFile, 100);
      SetBar(DownloadUpdate::TotalFile, ++done);
      continue;
    }
    // The flag is asked as well, because the shutdown may make ReceiveFile report a broken
    // connection instead of a stop.
    if (r == DownloadResult::Stopped || terminated_) return StopPath();
    // The file stays on disk with what arrived, under its incomplete name;
    // the connection is closed or out of step, so the run ends here.
    Box(ui::BoxKind::Error, t.fileBroken + "\n" + IncompleteName(name));
    CloseSocket();
    ResetControls(true);
    return;
  }

  // Done before the box, which holds the thread until the operator answers; the dialog is usable
  // and the session closed meanwhile.
  ResetControls(true);
  CloseSocket();
  Box(ui::BoxKind::Information, t.allDone);
}
