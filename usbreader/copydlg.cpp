#include "usbreader/copydlg.h"

#include <system_error>

#include "suite/messages.h"
#include "usbreader/browsefolder.h"
#include "usbreader/core/copy.h"
#include "usbreader/core/records.h"
#include "usbreader/kestrumlib.h"

namespace dorrak {
namespace {

// From the worker: its progress changed (read from the board); and its end
// (wParam the outcome, lParam failures).
constexpr UINT WM_COPY_PROGRESS = WM_PRIVATE(40);
constexpr UINT WM_COPY_END = WM_PRIVATE(41);

class DiskSource : public CopySource {
 public:
  explicit DiskSource(void* disk) : disk_(disk) {}
  const void* File(uint32_t session, uint32_t file) override {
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

class FolderTarget : public CopyTarget {
 public:
  explicit FolderTarget(std::string folder) : folder_(std::move(folder)) {}
  ~FolderTarget() override { Close(); }
  bool Create(const std::string& name) override {
    Close();
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    file_ = CreateFileA((folder_ + name).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file_ != INVALID_HANDLE_VALUE;
  }
  bool Write(const uint8_t* data, size_t n) override {
    DWORD done = 0;
    return file_ != INVALID_HANDLE_VALUE && ::WriteFile(file_, data, static_cast<DWORD>(n), &done, nullptr) &&
           done == n;
  }
  void Close() override {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }

 private:
  std::string folder_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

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

TCopyDlg::TCopyDlg(TComponent* owner, void* disk, std::vector<uint32_t> rows, const std::string& folder)
    : TForm(owner, "TCopyDlg"), disk_(disk), rows_(std::move(rows)), folder_(folder) {
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetCaption("Copy");
  SetClientSize(360, 190);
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
  cancel->ModalResult = mrCancel;
  cancel->SetCancel(true);
  Texts.Caption(this, "IDD_COPY_TITLE");
  Texts.KeepDesignText = true;
  OnShow = [this](TObject*) { Texts.Load(); };
  // Every way out (Cancel, the close box, the worker's end) passes here.
  OnCloseQuery = [this](TObject*, bool&) { EndCopy(); };

  SetMessageHandler(WM_COPY_PROGRESS, [this](TMessage&) {
    if (progress_) ShowProgress(progress_->Take());
    return true;
  });
  SetMessageHandler(WM_COPY_END, [this](TMessage& m) {
    Finished(static_cast<int>(m.WParam), static_cast<uint32_t>(m.LParam));
    return true;
  });
}

TCopyDlg::~TCopyDlg() { EndCopy(); }

void TCopyDlg::ChooseFolder() {
  BrowseFolder(ui::LoadTextOr("IDD_COPY_STATIC6", "Choose the folder for the copies"), folder_);
}

void TCopyDlg::Start() {
  total_->SetMax(0);
  total_->SetPosition(0);
  file_->SetMax(0);
  file_->SetPosition(0);
  shown_ = CopyProgress{};
  start_->SetEnabled(false);
  folderButton_->SetEnabled(false);
  window_ = Handle();
  progress_ = std::make_unique<CopyProgressBoard>(window_, WM_COPY_PROGRESS);
  stop_ = false;
  done_ = false;
  try {
    worker_ = std::thread([this] { Work(); });
  } catch (const std::system_error&) {
    ui::MessageBoxById("IDD_M_1", "IDD_M_TITLE1", MB_OK | MB_ICONINFORMATION);
  }
}

void TCopyDlg::Work() {
  const uint32_t sectorSize = ReadDisk(disk_).sector_size;
  DiskSource source(disk_);
  FolderTarget target(folder_);
  BoardEvents events(*progress_);
  const CopyResult r = CopyFiles(rows_, sectorSize, source, target, events, stop_);
  target.Close();
  done_ = true;
  PostMessageA(window_, WM_COPY_END, static_cast<WPARAM>(r.outcome), static_cast<LPARAM>(r.failures));
}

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

void TCopyDlg::EndCopy() {
  if (!worker_.joinable()) return;
  stop_ = true;
  // The worker never waits for this thread; the pump keeps the window
  // answering while it finishes the sector in hand.
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  while (!done_) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    MSG msg;
    while (!done_ && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // An end posted meanwhile belongs to the copy being ended here.
      if (msg.message == WM_COPY_END) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  worker_.join();
  SetCursor(old);
}

void TCopyDlg::Finished(int outcome, uint32_t failures) {
  if (worker_.joinable()) worker_.join();
  if (outcome == CopyResult::kCannotCreate) {
    // The dialog stays in its copying look until Cancel.
    MessageBoxA(nullptr, ui::LoadTextOr("IDD_M_2", "IDD_M_2").c_str(), ui::LoadText("IDD_M_TITLE1").c_str(),
                MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (outcome == CopyResult::kStopped) return;
  if (failures == 0) ui::MessageBoxById("IDM_M_14", "IDD_M_TITLE1", MB_OK | MB_ICONINFORMATION);
  SetModalResult(mrOk);
}

}  // namespace dorrak
