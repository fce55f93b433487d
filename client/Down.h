// The network-backup dialog: searches the recordings of the administered
// recorder on one channel or all, and downloads the selected ones to stream
// files in a folder of the PC with the download thread.
#pragma once
#include <vector>

#include "client/Recordsearch.h"
#include "recorder/records/search.h"
#include "ui/ui.h"

class TFileDown;

// The download that runs, null when none does; set and cleared on the
// dialog's thread only.
extern TFileDown* DownloadThread;

class TFormDown : public TForm {
 public:
  explicit TFormDown(TComponent* AOwner);
  ~TFormDown() override;

  TGroupBox* condition;
  TButton* download;
  TButton* selectdir;
  TLabel* Label4;
  TLabel* Label5;
  TLabel* Label6;
  TGroupBox* GroupBox3;
  TProgressBar* TotalFile;
  TProgressBar* CurrentFile;
  TLabel* Label7;
  TLabel* Label8;
  TComboBox* ChannelSelect;
  TButton* search;
  TLabel* Label9;
  TLabel* TotalRecorder;
  TLabel* Label10;
  TButton* breakdown;
  TListView* ListView;
  TButton* exit;
  TLabel* Label11;
  TLabel* Label12;
  TButton* allselect;
  TDateTimePicker* dBegin;
  TDateTimePicker* tBegin;
  TDateTimePicker* dEnd;
  TDateTimePicker* tEnd;
  TEdit* EdtCardno;
  TCheckBox* CbxCardno;

  void FormActivate(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormDestroy(TObject* Sender);
  void searchClick(TObject* Sender);
  void selectdirClick(TObject* Sender);
  void downloadClick(TObject* Sender);
  void breakdownClick(TObject* Sender);
  void exitClick(TObject* Sender);
  void ListViewClick(TObject* Sender);
  void ListViewSelectItem(TObject* Sender, TListItem* Item, bool Selected);
  void allselectClick(TObject* Sender);
  void CbxCardnoClick(TObject* Sender);

 private:
  void CreateControls();
  void ApplyTexts();
  void ApplyChannelTexts();
  void AddRow(const korvex::RECORDINFO& record);
  bool ChooseFolder();
  // Carries out the control changes the download thread asked for.
  void ApplyDownloadUpdates();
  // Stops the download, carrying out its control changes until it has ended,
  // and releases it.
  void StopDownload();
  void Listed(std::vector<korvex::RECORDINFO>& records);
  // The records of the rows, as listed, by row.
  std::vector<korvex::RECORDINFO> rows_;
  // A search whose reply is still coming; the dialog's end drops it.
  TRecordSearch search_;
  bool OwnsWindow(HWND h);
  bool handedToOwnWindow_ = false;  // the last deactivation went to a window of the dialog
  bool fromOwnWindow_ = false;      // the current activation came from one
};

// The network backup dialog while it exists (the main window creates it).
extern TFormDown* NetBackupForm;
