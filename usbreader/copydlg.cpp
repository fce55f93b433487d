/*
 * Runs the dialog that copies the chosen disk files into a folder. Start puts the inputs into a
 * shared CopyJob and hands it to a worker thread, which runs CopyFiles through three small
 * adapters: one reads the disk, one writes the folder, one records progress on the job's board.
 * The worker touches no control; it posts messages, and their handlers update the bars or report
 * the result on the dialog's thread. Results may be read only once the job's done flag is set.
 * Each way out goes through EndCopy, which stops the worker and either joins it or leaves it
 * behind with its own share of the job.
 */
#include "usbreader/copydlg.h"

#include <cstdlib>
#include <system_error>

#include "base/seam.h"
#include "suite/messages.h"
#include "usbreader/browsefolder.h"
#include "usbreader/core/copy.h"
#include "usbreader/core/records.h"
#include "usbreader/kestrumlib.h"
#include "ui/dialogs.h"

namespace dorrak {
namespace {

// From the worker: its progress changed (read from the board); and its end
// (wParam the outcome, lParam failures).
constexpr UINT WM_COPY_PROGRESS = WM_PRIVATE(40);
constexpr UINT WM_COPY_END = WM_PRIVATE(41);
// Cancel never waits longer for a read in hand.
constexpr DWORD kCancelWaitMs = 4500;

// A test seam: a positive number of bytes in KX_WRITE_LIMIT_BYTES is all the
// copies may write, as on a disk that is that full; unset, no limit.
uint64_t WriteLimit() { return base::SeamValue("KX_WRITE_LIMIT_BYTES", UINT64_MAX); }

// Lets CopyFiles read through the Kestrum library. It keeps only the disk pointer, so the disk has
// to stay open as long as a worker uses this object.
class DiskSource : public CopySource {
 public:
  explicit DiskSource(void* disk) : disk_(disk) {}
  const void* File(uint32_t session, uint32_t file) override {
    // The casts lose nothing for numbers taken from a list row, where session and file have 16
    // bits each.
    return Kestrum().GetFile(disk_, static_cast<int>(session), static_cast<int>(file));
  }
  uint32_t Open(uint32_t session, uint32_t file) override {
    return Kestrum().OpenFile(disk_, static_cast<int>(session), static_cast<int>(file));
  }
  bool Read(uint32_t stream, uint32_t sector, uint8_t* buffer) override {
    return Kestrum().ReadSector(stream, sector, buffer, 1) != 0;
  }

 private:
  void* disk_;
};

// Writes the copies as files whose path is the folder text directly followed by the name, so the
// folder must already end with a backslash. One file is open at a time: Create closes the one
// before, and the destructor closes the last.
class FolderTarget : public CopyTarget {
 public:
  explicit FolderTarget(std::string folder) : folder_(std::move(folder)) {}
  ~FolderTarget() override { Close(); }
  bool Create(const std::string& name) override {
    Close();
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    // An existing file of this name is emptied. Others may read or write the file while it is
    // open, but sharing for delete is not granted, so it must be closed before Rename can move it.
    file_ = CreateFileA((folder_ + name).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) Failed();
    return file_ != INVALID_HANDLE_VALUE;
  }
  bool Write(const uint8_t* data, size_t n) override {
    if (file_ == INVALID_HANDLE_VALUE) return false;
    // The limit covers all copies of one run together, since Create does not reset written_. With
    // a limit of 5000 and 3000 bytes already written, a write of 4096 puts down 2000 and then
    // fails as a full disk.
    const uint64_t room = written_ < limit_ ? limit_ - written_ : 0;
    const DWORD put = static_cast<DWORD>(std::min<uint64_t>(n, room));
    DWORD done = 0;
    // A write of zero bytes skips the system call; when the limit has left no room, the count
    // check below turns it into a failure.
    if (put > 0 && !::WriteFile(file_, data, put, &done, nullptr)) {
      Failed();
      return false;
    }
    written_ += done;
    // A short write sets no system error of its own, so the disk-full code is set here before
    // Failed picks it up.
    if (done != n) {
      SetLastError(ERROR_DISK_FULL);
      Failed();
    }
    return done == n;
  }
  // Why the first create or write failed (the system's error), or 0.
  DWORD Error() const { return error_; }
  void Close() override {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }
  bool Rename(const std::string& from, const std::string& to) override {
    // A failure here does not change Error(): the copy is counted and listed as incomplete, but no
    // system cause is kept for it.
    return MoveFileExA((folder_ + from).c_str(), (folder_ + to).c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
  }

 private:
  // Has to follow the failing call directly, before another system call can replace the thread's
  // last error. Only the first error is kept, as later failures often just follow from it.
  void Failed() {
    if (error_ == 0) error_ = GetLastError();
  }
  std::string folder_;
  DWORD error_ = 0;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  uint64_t limit_ = WriteLimit();
  uint64_t written_ = 0;
};

// Turns the copy loop's events into changes of the board's state. A range and its reset position
// are set in one Update, under one lock, so the dialog cannot take a new range together with the
// old file's position.
class BoardEvents : public CopyEvents {
 public:
  explicit BoardEvents(CopyProgressBoard& board) : board_(board) {}
  void TotalRange(uint32_t files) override {
    board_.Update([&](CopyProgress& p) {
      p.files = files;
      p.copied = 0;
    });
  }
  void FileRange(uint32_t units) override {
    board_.Update([&](CopyProgress& p) {
      p.fileUnits = units;
      p.filePosition = 0;
    });
  }
  void FilePosition(uint32_t units) override { board_.Update([&](CopyProgress& p) { p.filePosition = units; }); }
  void Copied(uint32_t files) override { board_.Update([&](CopyProgress& p) { p.copied = files; }); }

 private:
  CopyProgressBoard& board_;
};

}  // namespace

// Builds the window only; no thread runs and job_ stays null until Start. The rows are kept in the
// order given, which is also the order of copying.
TCopyDlg::TCopyDlg(TComponent* owner, void* disk, std::vector<uint32_t> rows, const std::string& folder)
    : TForm(owner, "TCopyDlg"), disk_(disk), rows_(std::move(rows)), folder_(folder) {
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetCaption("Copy");
  SetClientSize(360, 190);
  // A text id lets the label's text be loaded for the current language; the number labels pass
  // null because their text is a value.
  auto label = [this](int id, int x, int y, int w, const char* textId, const std::string& text) {
    return ui::Make<TLabel>(this, {this, x, y, w, 16, text, textId, id});
  };
  label(kCopyFilesLabel, 10, 10, 110, "IDD_COPY_STATIC1", "Files to copy:");
  label(kCopyCount, 125, 10, 50, nullptr, std::to_string(rows_.size()));
  label(kCopyFilesLabel2, 180, 10, 60, "IDD_COPY_STATIC2", "files");
  label(kCopiedLabel, 10, 30, 110, "IDD_COPY_STATIC3", "Copied:");
  copied_ = label(kCopiedCount, 125, 30, 50, nullptr, "0");
  label(kCopiedLabel2, 180, 30, 60, "IDD_COPY_STATIC2", "files");
  label(kCopyTotalLabel, 10, 55, 340, "IDD_COPY_STATIC4", "Total progress:");
  total_ = ui::Make<TProgressBar>(this, {this, 10, 73, 340, 16, "", nullptr, kCopyTotalBar});
  label(kCopyFileLabel, 10, 97, 340, "IDD_COPY_STATIC5", "Progress of the file:");
  file_ = ui::Make<TProgressBar>(this, {this, 10, 115, 340, 16, "", nullptr, kCopyFileBar});
  folderButton_ = ui::Make<TButton>(this, {this, 10, 155, 90, 25, "Folder...", "IDD_COPY_BTNSET", kCopyFolderButton});
  folderButton_->OnClick = [this](TObject*) { ChooseFolder(); };
  start_ = ui::Make<TButton>(this, {this, 175, 155, 85, 25, "Start", "IDD_COPY_BTNSTART", kCopyStartButton});
  start_->SetDefault(true);
  start_->OnClick = [this](TObject*) { Start(); };
  auto* cancel = ui::Make<TButton>(this, {this, 265, 155, 85, 25, "Cancel", "ID_BTN_CANCEL", kCopyCancelButton});
  // Cancel does not stop the worker itself: the modal result closes the dialog, and the close
  // query then calls EndCopy.
  cancel->ModalResult = mrCancel;
  cancel->SetCancel(true);
  Texts.Caption(this, "IDD_COPY_TITLE");
  Texts.KeepDesignText = true;
  OnShow = [this](TObject*) { Texts.Load(); };
  // Every way out (Cancel, the close box, the worker's end) passes here.
  OnCloseQuery = [this](TObject*, bool&) { EndCopy(); };

  // Take also clears the board's pending mark, which allows the worker's next change to post
  // again. Without it the bars would stop after the first notice.
  SetMessageHandler(WM_COPY_PROGRESS, [this](TMessage&) {
    if (job_) ShowProgress(job_->board.Take());
    return true;
  });
  SetMessageHandler(WM_COPY_END, [this](TMessage&) {
    Finished();
    return true;
  });
}

// Covers destruction without a close query, since destroying a std::thread that is still joinable
// ends the program. After an earlier EndCopy this returns at once.
TCopyDlg::~TCopyDlg() { EndCopy(); }

void TCopyDlg::ChooseFolder() {
    BrowseFolder(Handle(), ui::LoadTextOr("IDD_COPY_STATIC6", "Choose the folder for the copies"), folder_);
}

// Resets the bars and shown_ together, because ShowProgress sets only what differs from shown_.
// The buttons are disabled so that neither a second worker nor another folder can come in during
// the copy.
void TCopyDlg::Start() {
  total_->SetMax(0);
  total_->SetPosition(0);
  file_->SetMax(0);
  file_->SetPosition(0);
  shown_ = CopyProgress{};
  start_->SetEnabled(false);
  folderButton_->SetEnabled(false);
  // The job is filled before the thread exists, so the worker needs no lock to read its inputs. It
  // gets copies of the rows and the folder and uses no member of the dialog.
  job_ = std::make_shared<CopyJob>(Handle(), WM_COPY_PROGRESS);
  job_->disk = disk_;
  job_->rows = rows_;
  job_->folder = folder_;
  try {
    worker_ = std::thread(&TCopyDlg::Work, job_);
  } catch (const std::system_error&) {
      ui::ShowBoxById(ui::BoxKind::Information, "IDD_M_1");
  }
}

// The worker's whole life. It is static and holds the job by shared pointer, so it can outlast the
// dialog.
void TCopyDlg::Work(std::shared_ptr<CopyJob> job) {
  const uint32_t sectorSize = ReadDisk(job->disk).sector_size;
  DiskSource source(job->disk);
  FolderTarget target(job->folder);
  BoardEvents events(job->board);
  const CopyResult r = CopyFiles(job->rows, sectorSize, source, target, events, job->stop);
  target.Close();
  job->outcome = r.outcome;
  job->failures = r.failures;
  job->incomplete = r.incomplete;
  job->writeError = target.Error();
  // The order matters: the results come first, since the dialog reads them once done is true, and
  // the end message comes last, so a join after it waits only for the thread to return.
  job->done = true;
  job->board.Post(WM_COPY_END, 0, 0);
}

// Takes the newest state, which may have skipped several steps. Each range is set before its
// position, and a changed range sets the position again even when that number is the same, as with
// 0 for a new file.
void TCopyDlg::ShowProgress(const CopyProgress& p) {
  if (p == shown_) return;
  if (p.files != shown_.files) total_->SetMax(static_cast<int>(p.files));
  if (p.files != shown_.files || p.copied != shown_.copied) {
    total_->SetPosition(static_cast<int>(p.copied));
    copied_->SetCaption(std::to_string(p.copied));
  }
  if (p.fileUnits != shown_.fileUnits) file_->SetMax(static_cast<int>(p.fileUnits));
  if (p.fileUnits != shown_.fileUnits || p.filePosition != shown_.filePosition)
    file_->SetPosition(static_cast<int>(p.filePosition));
  shown_ = p;
}

// Ends a running copy and may be called repeatedly: without a joinable worker it does nothing. On
// return worker_ has been joined or detached.
void TCopyDlg::EndCopy() {
  if (!worker_.joinable()) return;
  job_->stop = true;
  // The worker never waits for this thread; the pump keeps the window
  // answering while it finishes the sector in hand.
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const DWORD start = GetTickCount();
  // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to 0x00000100
  // it gives 512 ms.
  while (!job_->done && GetTickCount() - start < kCancelWaitMs) {
    // Waits on no handle, only for input or 20 ms, so the done flag is looked at again even when
    // no message arrives.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    MSG msg;
    while (!job_->done && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // An end posted meanwhile belongs to the copy being ended here.
      if (msg.message == WM_COPY_END) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  if (job_->done) {
    worker_.join();
  } else {
    // A read that does not return: the worker keeps its job (and the copy
    // it cut, under its incomplete name) and ends whenever the read does.
    job_->board.LetGo();
    worker_.detach();
  }
  SetCursor(old);
}

// What the operator is told of a copy that could not be created or written:
// a missing folder as before, the other causes by name.
static std::string WriteFailure(uint32_t error) {
  // Zero means that no create or write failed, and the empty text tells Finished to leave the
  // cause out.
  switch (error) {
    case 0:
      return std::string();
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      return ui::LoadTextOr("IDD_M_2", "IDD_M_2");
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ui::LoadTextOr("IDS_COPY_DISK_FULL", "The disk of the folder for the copies is full.");
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
      return ui::LoadTextOr("IDS_COPY_NOT_WRITABLE", "The folder for the copies cannot be written to.");
    default: {
      // The buffer starts zeroed, so when the system has no text for the code it stays empty and
      // the number is shown, as in "error 1234". Inserts are ignored because no arguments are
      // passed for them.
      char text[512] = {};
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text, sizeof text,
                     nullptr);
      std::string s = text;
      while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
      return ui::LoadTextOr("IDS_COPY_NOT_WRITTEN", "The copies could not be written:") + " " +
             (s.empty() ? "error " + std::to_string(error) : s);
    }
  }
}

// Runs on the dialog's thread when the worker's end message arrives. The join is short because
// that message is the worker's last act.
void TCopyDlg::Finished() {
  if (worker_.joinable()) worker_.join();
  if (!job_) return;
  const int outcome = job_->outcome;
  const uint32_t failures = job_->failures;
  if (outcome == CopyResult::kCannotCreate) {
    // The dialog stays in its copying look until Cancel.
    const std::string why = WriteFailure(job_->writeError);
    // The cause is the first error of the whole run, so an earlier failed write can be the one
    // named here.
    ui::ShowBoxOver(Handle(), ui::BoxKind::Information, why.empty() ? ui::LoadTextOr("IDD_M_2", "IDD_M_2") : why);
    return;
  }
  // A stopped copy gets no message, and its modal result is left as the way out set it.
  if (outcome == CopyResult::kStopped) return;
  if (failures == 0) {
      ui::ShowBoxById(ui::BoxKind::Information, "IDM_M_14");
  } else {
    std::string text = ui::LoadTextOr("IDS_COPY_INCOMPLETE", "Not every file was copied whole.");
    // Can be empty although files failed: unreadable sectors, missing records and failed renames
    // leave no write error. The text then has only the general line and any incomplete names.
    const std::string why = WriteFailure(job_->writeError);
    if (!why.empty()) text += "\n" + why;
    if (!job_->incomplete.empty()) {
      text += "\n" + ui::LoadTextOr("IDS_COPY_INCOMPLETE_NAMES", "These copies are incomplete:");
      for (const std::string& name : job_->incomplete) text += "\n" + name;
    }
    ui::ShowBoxOver(Handle(), ui::BoxKind::Warning, text);
  }
  // Set after the box, so the dialog stays open behind the message until it is answered.
  SetModalResult(mrOk);
}

}  // namespace dorrak
