// The result list of one record search: runs the search when it becomes
// active, lists one row per recorded file and plays the chosen rows in an
// idle video window.
#pragma once
#include <vector>

#include "client/Recordsearch.h"
#include "recorder/records/playnode.h"
#include "recorder/records/search.h"
#include "ui/ui.h"

class TSearchResponse : public TForm {
 public:
  explicit TSearchResponse(TComponent* AOwner);

  TButton* Return;
  TButton* Play;
  TLabel* Label1;
  TStaticText* TotalRecorder;
  TListView* VideoResult;
  TStaticText* StaticText1;
  TStaticText* StaticText2;

  int RecordCount = 0;

  void FormActivate(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void VideoResultClick(TObject* Sender);
  void PlayClick(TObject* Sender);
  void ReturnClick(TObject* Sender);

 private:
  // The records of the reply, one per row in row order: Play builds the
  // playback list from them.
  std::vector<korvex::RECORDINFO> records_;
  korvex::RecordTexts texts_;
  bool searched_ = false;
  // VideoResult, as the list of a reply's rows.
  class TRecordRows* rows_ = nullptr;
  // Runs from activation until the reply is in; closing the list drops it.
  TRecordSearch search_;
  void Listed(std::vector<korvex::RECORDINFO>& records);
};
