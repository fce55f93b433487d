// One recorder's place in the information window: a panel with a title and
// five views, of which one shows at a time.
#pragma once
#include "ui/ui.h"

class TForm;

class RecorderLogPanel {
 public:
  explicit RecorderLogPanel(TForm* owner);
  ~RecorderLogPanel();
  RecorderLogPanel(const RecorderLogPanel&) = delete;
  RecorderLogPanel& operator=(const RecorderLogPanel&) = delete;

  // Gives the panel (and its views) windows on the owner; until then they
  // keep their rows without.
  void Attach();
  // Column captions from the text section.
  void ApplyColumnTexts();
  TListView* View(int item) const;   // 0..4 in the order of the view menu

  TForm* Owner;
  TPanel* Panel;
  TLabel* Title;
  TListView* ExternalAlarms;
  TListView* Users;
  TListView* RunLog;
  TListView* Channels;
  TListView* Disks;
};

// The columns of the five views: text id and width.
struct ViewColumn {
  const char* id;
  int width;
};
void AddViewColumns(TListView* view, const ViewColumn* columns, int count);
extern const ViewColumn kExternalColumns[2], kUserColumns[5], kRunLogColumns[2], kChannelColumns[4],
    kDiskColumns[3];
