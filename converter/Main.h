// The converter's window: stream files picked in one folder tree, AVI files
// written to another, one after the other.
#pragma once
#include <cstdint>
#include <string>

#include "ui/filelists.h"
#include "ui/ui.h"

class TFmMain : public TForm {
 public:
  explicit TFmMain(TComponent* owner);

  TGroupBox* GroupBox1;
  TDriveComboBox* DriveComboBoxIn;
  TDirectoryListBox* DirectoryListBoxIn;
  TFileListBox* FileListBoxIn;
  TGroupBox* GroupBox2;
  TDriveComboBox* DriveComboBoxOut;
  TDirectoryListBox* DirectoryListBoxOut;
  TFileListBox* FileListBoxOut;
  TProgressBar* ProgressBar;
  TButton* BtnConvert;
  TButton* BtnStop;
  TButton* BtnClose;
  TGroupBox* grpb;
  TLabel* Label1;
  TEdit* EdtSelCount;
  TLabel* Label2;
  TEdit* EdtConverted;
  TLabel* Label3;
  TEdit* EdtDir;

  void FormShow(TObject* Sender);
  void DriveComboBoxInChange(TObject* Sender);
  void DirectoryListBoxInChange(TObject* Sender);
  void DirectoryListBoxOutChange(TObject* Sender);
  void FileListBoxInClick(TObject* Sender);
  void FileListBoxInMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void BtnConvertClick(TObject* Sender);
  void BtnStopClick(TObject* Sender);
  void BtnCloseClick(TObject* Sender);

 private:
  bool Busy() const { return BtnStop->Enabled(); }
  void ShowSelCount();
  volatile bool stop_ = false;           // the batch loop's
  volatile bool convertStop_ = false;    // the conversion's, between frames
  bool closeAfterBatch_ = false;
};

extern TFmMain* FmMain;

// The size of a file, -1 when it cannot be opened.
int64_t FileSizeOf(const std::string& path);
