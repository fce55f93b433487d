/*
 * Lays out the converter window and runs the batch that turns the selected stream files into AVI
 * files. Choosing an input drive or folder also moves the output side, so both match until the
 * operator picks another output folder. The batch runs inside the Convert click on the window's
 * own thread; the conversion calls back to let messages through, so other handlers can run in the
 * middle of it. The Stop button's enabled state marks a running batch, and Stop and closing only
 * raise flags that the loop and the conversion poll.
 */
#include "converter/Main.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/seam.h"
#include "converter/convert.h"
#include "base/outfile.h"
#include "recorder/records/download.h"
#include "ui/dialogs.h"
#include "ui/make.h"

TFmMain* FmMain = nullptr;

namespace {

// Cuts at the last dot, so "a.b.mp4" gives "a.b.avi" and a name without a dot just gains the
// ending. Pass a bare file name: with a path, a dot in a folder name could be taken for the
// extension.
std::string WithAviExtension(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  return (dot == std::string::npos ? name : name.substr(0, dot)) + ".avi";
}

// What a conversion that was killed left under its partial name goes before
// the batch writes into the folder. A file another converter is writing now
// is open without leave to delete it, and stays.
void RemoveLeftoverParts(const std::string& folder) {
  WIN32_FIND_DATAA found;
  const std::string pattern = ui::WithSeparator(folder) + "*.avi" + converter::kPartialSuffix;
  HANDLE h = FindFirstFileA(pattern.c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return;
  // Names are gathered first and deleted after the search is closed, so the folder does not change
  // under a running search.
  std::vector<std::string> names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
  } while (FindNextFileA(h, &found));
  FindClose(h);
  for (const std::string& n : names) base::RemoveFile(ui::WithSeparator(folder) + n);
}

}  // namespace

// A failed seek also gives -1.
int64_t FileSizeOf(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return -1;
  int64_t size = -1;
  if (_fseeki64(f, 0, SEEK_END) == 0) size = _ftelli64(f);
  std::fclose(f);
  return size;
}

TFmMain::TFmMain(TComponent* owner) : TForm(owner, "TFmMain") {
  SetBorderStyle(bsSingle);
  SetPosition(poScreenCenter);
  SetBounds(0, 0, 674, 397);
  SetCaption("Stream file converter");

  GroupBox1 = ui::Make<TGroupBox>(this, {this, 8, 4, 322, 242, "Stream files to convert (*.mp4)", "ID_GRPBX1_CAPTION"});
  DriveComboBoxIn = ui::Make<TDriveComboBox>(this, {GroupBox1, 10, 20, 302, 21});
  DirectoryListBoxIn = ui::Make<TDirectoryListBox>(this, {GroupBox1, 10, 48, 150, 184});
  FileListBoxIn = ui::Make<TFileListBox>(this, {GroupBox1, 166, 48, 146, 184}, [](TFileListBox* l) {
    l->MultiSelect = true;
    l->Mask = "*.mp4";
  });

  GroupBox2 = ui::Make<TGroupBox>(this, {this, 338, 4, 322, 242, "Folder for the AVI files", "ID_GRPBX2_CAPTION"});
  DriveComboBoxOut = ui::Make<TDriveComboBox>(this, {GroupBox2, 10, 20, 302, 21});
  DirectoryListBoxOut = ui::Make<TDirectoryListBox>(this, {GroupBox2, 10, 48, 150, 184});
  FileListBoxOut =
      ui::Make<TFileListBox>(this, {GroupBox2, 166, 48, 146, 184}, [](TFileListBox* l) { l->Mask = "*.avi"; });

  // Bound the way the operator reads them: drive, folder, files.
  DriveComboBoxIn->DirList = DirectoryListBoxIn;
  DirectoryListBoxIn->FileList = FileListBoxIn;
  DriveComboBoxOut->DirList = DirectoryListBoxOut;
  DirectoryListBoxOut->FileList = FileListBoxOut;

  ProgressBar = ui::Make<TProgressBar>(this, {this, 8, 252, 652, 16}, [](TProgressBar* b) { b->Smooth = true; });

  grpb = ui::Make<TGroupBox>(this, {this, 8, 274, 490, 86, "Information", "ID_GRPBX3_CAPTION"});
  Label1 = ui::Make<TLabel>(this, {grpb, 10, 22, 150, 16, "Files selected:", "ID_LABEL1"});
  EdtSelCount = ui::Make<TEdit>(this, {grpb, 164, 18, 60, 21});
  Label2 = ui::Make<TLabel>(this, {grpb, 240, 22, 150, 16, "Files converted:", "ID_LABEL2"});
  EdtConverted = ui::Make<TEdit>(this, {grpb, 394, 18, 60, 21});
  Label3 = ui::Make<TLabel>(this, {grpb, 10, 52, 150, 16, "AVI files go to:", "ID_LABEL3"});
  EdtDir = ui::Make<TEdit>(this, {grpb, 164, 48, 316, 21});
  for (TEdit* e : {EdtSelCount, EdtConverted, EdtDir}) e->SetReadOnly(true);

  BtnConvert = ui::Make<TButton>(this, {this, 510, 280, 150, 24, "Convert", "ID_BTN_CONVERT"});
  BtnStop = ui::Make<TButton>(this, {this, 510, 308, 150, 24, "Stop", "ID_BTN_STOP"});
  // Busy() reads this state, so it has to start disabled or Convert would refuse to run.
  BtnStop->SetEnabled(false);
  BtnClose = ui::Make<TButton>(this, {this, 510, 336, 150, 24, "Close", "ID_BTN_CLOSE"});
  CancelButton = BtnClose;
  Texts.Caption(this, "ID_MAIN_CAPTION");

  DirectoryListBoxOut->OnChange = [this](TObject* s) { DirectoryListBoxOutChange(s); };
  char current[MAX_PATH];
  // On success the result is the length without the terminator; when the buffer is too small it is
  // the size needed, and 0 means failure. The test below accepts only the first case.
  const DWORD n = GetCurrentDirectoryA(sizeof current, current);
  const std::string start = n > 0 && n < sizeof current ? std::string(current, n) : std::string("c:\\");
  DriveComboBoxIn->ShowDrive(start[0]);
  DriveComboBoxOut->ShowDrive(start[0]);
  DirectoryListBoxIn->SetDirectory(start);
  DirectoryListBoxOut->SetDirectory(start);
  // The input handlers are attached only after the starting folder is set, so setting it does not
  // run them.
  DriveComboBoxIn->OnChange = [this](TObject* s) { DriveComboBoxInChange(s); };
  DirectoryListBoxIn->OnChange = [this](TObject* s) { DirectoryListBoxInChange(s); };

  FileListBoxIn->OnClick = [this](TObject* s) { FileListBoxInClick(s); };
  FileListBoxIn->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { FileListBoxInMouseMove(s, sh, x, y); };
  FileListBoxIn->OnDblClick = [this](TObject* s) { BtnConvertClick(s); };
  BtnConvert->OnClick = [this](TObject* s) { BtnConvertClick(s); };
  BtnStop->OnClick = [this](TObject* s) { BtnStopClick(s); };
  BtnClose->OnClick = [this](TObject* s) { BtnCloseClick(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
  // Closing while a batch runs stops it; the window goes once the loop is out.
  OnCloseQuery = [this](TObject*, bool& canClose) {
    if (!Busy()) return;
    // Both flags are needed: one ends the running conversion, the other keeps the loop from
    // starting the next file. The form must outlive this call, because BtnConvertClick is still on
    // the stack.
    stop_ = convertStop_ = true;
    closeAfterBatch_ = true;
    canClose = false;
  };

  EdtSelCount->SetText("0");
  EdtConverted->SetText("0");
}

void TFmMain::FormShow(TObject*) { Texts.Load(); }

void TFmMain::DriveComboBoxInChange(TObject*) { DriveComboBoxOut->SetDrive(DriveComboBoxIn->Drive()); }

void TFmMain::DirectoryListBoxInChange(TObject*) {
  const std::string folder = DirectoryListBoxIn->Directory();
  if (!folder.empty()) DriveComboBoxOut->ShowDrive(folder[0]);
  DirectoryListBoxOut->SetDirectory(folder);
}

void TFmMain::DirectoryListBoxOutChange(TObject*) {
  EdtDir->SetText(ui::WithSeparator(DirectoryListBoxOut->Directory()));
}

void TFmMain::ShowSelCount() { EdtSelCount->SetText(std::to_string(FileListBoxIn->SelCount())); }

void TFmMain::FileListBoxInClick(TObject*) {
  // During a batch these fields belong to it, so a click must not reset them.
  if (Busy()) return;
  ShowSelCount();
  EdtConverted->SetText("0");
  ProgressBar->SetPosition(0);
}

void TFmMain::FileListBoxInMouseMove(TObject*, TShiftState, int, int) {
  if (!Busy()) ShowSelCount();
}

// Works through the selected files one at a time. Since messages are let through meanwhile, a
// second click or a double-click can arrive here again; the Busy() test turns it away.
void TFmMain::BtnConvertClick(TObject*) {
  if (Busy()) return;
  FileListBoxIn->Invalidate();
  FileListBoxOut->Invalidate();
  ProgressBar->SetMin(0);
  ProgressBar->SetMax(FileListBoxIn->SelCount());
  ProgressBar->SetPosition(0);
  stop_ = convertStop_ = false;
  int converted = 0, processed = 0;
  EdtConverted->SetText("0");
  // From here Busy() is true.
  BtnStop->SetEnabled(true);

  converter::ConvertHooks hooks;
  hooks.stop = &convertStop_;
  hooks.pump = [] { Application->ProcessMessages(); };
  hooks.now_ms = [] { return static_cast<uint32_t>(GetTickCount()); };
  hooks.message = [](const char* text) { ui::ShowBox(ui::BoxKind::Error, text); };
  // Test seams: a lower AVI size limit, and a disk that takes no byte past
  // an offset, as a full one does.
  hooks.max_file_size = base::SeamValue("KX_AVI_MAX_BYTES", converter::kAviMaxFileSize);
  hooks.write_limit = base::SeamValue("KX_AVI_WRITE_LIMIT", UINT64_MAX);
  // Read once, so the batch writes to one folder even if another is picked while it runs.
  const std::string in = DirectoryListBoxIn->Directory(), out = DirectoryListBoxOut->Directory();
  RemoveLeftoverParts(out);
  // The loop also ends when fewer files are still selected than were done, for example two
  // selected after three done.
  for (int i = 0; i < FileListBoxIn->Items->Count(); ++i) {
    // The selection may change meanwhile: the conversion lets messages through.
    if (stop_ || FileListBoxIn->SelCount() < processed) break;
    if (!FileListBoxIn->Selected(i)) continue;
    const std::string name = FileListBoxIn->Items->Get(i);
    const std::string source = ui::WithSeparator(in) + name;
    const std::string destination = ui::WithSeparator(out) + WithAviExtension(name);
    const int64_t room = korvex::DiskFreeBytes(destination);
    // An unreadable source needs -1 and so passes this test when room is 0 or more;
    // ConvertStreamFile then fails on it. Lack of space ends the whole batch, not just this file.
    if (converter::ConversionSpaceNeeded(source.c_str(), room) > room) {
        ui::ShowBoxById(ui::BoxKind::Error, "ID_NOTENOUGHSPACE");
        break;
    }
    const int result = converter::ConvertStreamFile(source.c_str(), destination.c_str(), hooks);
    // A conversion cut short by Stop can also return kConverted and is then counted.
    if (result == converter::kConverted) ++converted;
    // The file is finished over what it holds, but it is not the whole
    // stream; or there is no file at all.
    const char* why = result == converter::kWriteFailed     ? "ID_WRITEFAILED"
                      : result == converter::kTooLarge      ? "ID_FILETOOLARGE"
                      : result == converter::kNothingWritten ? "ID_NOTHINGWRITTEN"
                                                             : nullptr;
    // An exception leaves why null because the conversion has already shown its own box through
    // hooks.message.
    if (why != nullptr) {
        ui::ShowBox(ui::BoxKind::Error, WithAviExtension(name) + ": " + ui::LoadText(why));
    }
    ProgressBar->SetPosition(ProgressBar->Position() + 1);
    ++processed;
  }
  FileListBoxOut->Update();
  // Must come before Close() below: while Busy() is true, OnCloseQuery refuses to close.
  BtnStop->SetEnabled(false);
  EdtConverted->SetText(std::to_string(converted));
  if (closeAfterBatch_) Close();
}

// Runs from inside the message pump of the conversion it stops, so it takes effect at the next
// check of the flags, not at once.
void TFmMain::BtnStopClick(TObject*) { stop_ = convertStop_ = true; }

void TFmMain::BtnCloseClick(TObject*) { Close(); }
