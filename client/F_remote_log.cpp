/*
 * Reads the recorder's alarm log and run log over the shared RemoteHost connection and shows each
 * on its own tab. The constructor builds two like pages with a blank row and a zero count; the
 * first activation then calls QueryLog for the logs in turn. QueryLog sends a command, takes a
 * reply header, a count and that many records, and fills the grid only when all have arrived. A
 * failure ends the admin session, so the run log is not asked for once the alarm log has failed.
 */
#include "client/F_remote_log.h"

#include <cstdio>
#include <vector>

#include "client/Adminsession.h"
#include "client/Shell.h"
#include "client/Tabpage.h"
#include "client/Recorderids.h"
#include "recorder/proto/cmdheader.h"
#include "recorder/proto/commands.h"
#include "recorder/proto/recorderlog.h"

namespace {

constexpr int kPageWidth = 600;
constexpr int kPageHeight = 330;

TListView* AddGrid(TForm* form, TTabSheet* page, int id) {
  TListView* grid = ui::Make<TListView>(form, {page, 4, 4, kPageWidth - 16, kPageHeight - 64, "", nullptr, id},
                                        [](TListView* c) { c->GridLines = true; });
  const int widths[3] = {50, 148, 366};
  const char* ids[3] = {"IDS_LOCALLOG1", "IDS_LOCALLOG2", "IDS_LOCALLOG3"};
  const char* design[3] = {"No.", "Time", "Event"};
  for (int i = 0; i < 3; ++i) {
    TListColumn* column = grid->Columns->Add();
    column->SetWidth(widths[i]);
    column->SetCaption(design[i]);
    form->Texts.Caption(column, ids[i]);
  }
  return grid;
}

// Only the middle label is returned, since QueryLog rewrites just the number between the two fixed
// words.
TLabel* AddCount(TForm* form, TTabSheet* page, int id) {
  const int y = kPageHeight - 52;
  ui::Make<TLabel>(form, {page, 8, y, 60, 16, "Total ", "ID_LOCALLOG_LC1"});
  TLabel* count = ui::Make<TLabel>(form, {page, 70, y, 60, 16, " 0 ", nullptr, id});
  ui::Make<TLabel>(form, {page, 132, y, 80, 16, " records", "ID_LOCALLOG_LC2"});
  return count;
}

// The heading and one empty row, as the grid stands before and without a list.
void ResetGrid(TListView* grid) {
  grid->Items->Clear();
  TListItem* row = grid->Items->Add();
  row->SubItems->Add("");
  row->SubItems->Add("");
}

}  // namespace

TRemoteLog::TRemoteLog(TComponent* AOwner) : TForm(AOwner, "TRemoteLog") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption("Recorder log");
  Texts.Caption(this, "ID_REMOTELOG_C");
  SetClientSize(kPageWidth + 16, kPageHeight + 52);
  PageControl1 = ui::Make<TPageControl>(this, {this, 8, 8, kPageWidth, kPageHeight, "", nullptr, recorderids::kLogPages});
  auto page = [this](const char* design, const char* id) { return AddTabPage(this, PageControl1, design, id); };
  TabSheet1 = page("Run log", "ID_LOCALLOG_TC1");
  TabSheet2 = page("Alarm log", "ID_LOCALLOG_TC2");
  RunLogGrid = AddGrid(this, TabSheet1, recorderids::kRunLogGrid);
  RunCount = AddCount(this, TabSheet1, recorderids::kRunLogCount);
  AlarmLogGrid = AddGrid(this, TabSheet2, recorderids::kAlarmLogGrid);
  AlarmCount = AddCount(this, TabSheet2, recorderids::kAlarmLogCount);
  ResetGrid(RunLogGrid);
  ResetGrid(AlarmLogGrid);
  PageControl1->SetActivePage(TabSheet2);

  Return = ui::Make<TButton>(this, {this, kPageWidth - 72, kPageHeight + 18, 80, 25, "Return", "IDCANCEL2",
                                    recorderids::kLogReturn});
  Return->ModalResult = mrCancel;
  Return->SetDefault(true);
  DefaultButton = Return;
  CancelButton = Return;
  OnActivate = [this](TObject* s) { FormActivate(s); };
}

// The failure box activates the dialog again; the recorder is asked once.
void TRemoteLog::FormActivate(TObject*) {
  if (!queried_) {
    queried_ = true;
    if (QueryLog(proto::kCmdReadAlarmLog, AlarmLogGrid, AlarmCount))
      QueryLog(proto::kCmdReadRunLog, RunLogGrid, RunCount);
  }
  Texts.Load();
}

bool TRemoteLog::QueryLog(uint16_t command, TListView* grid, TLabel* count) {
  // Done before asking, so a failed or empty answer leaves the single blank row.
  ResetGrid(grid);
  TRemoteHost& host = RemoteHost;
  uint8_t head[proto::kCmdHeaderSize];
  proto::EncodeBareCommand(command, head);
  uint8_t block[proto::kLogCountBlockSize];
  // The reply carries the code of the request plus one. The chain stops at the first failing step,
  // so block is read only after a matching header and decoded only when ok is true.
  bool ok = host.Send(head, sizeof head) == static_cast<int>(sizeof head) && host.RecvAll(head, sizeof head) &&
            proto::CommandCodeOf(head) == command + 1 && host.RecvAll(block, sizeof block);
  // The whole list comes in before the grid shows any of it.
  std::vector<proto::LOGRECORD> records;
  if (ok) {
    records.resize(proto::DecodeLogCount(block));
    // ok is part of the loop condition, so the first record that fails to arrive ends the reading,
    // and the partly filled list is never shown.
    for (size_t i = 0; ok && i < records.size(); ++i) {
      uint8_t raw[proto::kLogRecordSize];
      ok = host.RecvAll(raw, sizeof raw);
      if (ok) proto::DecodeLogRecord(raw, &records[i]);
    }
  }
  if (!ok) {
    count->SetCaption(" 0 ");
    ShowAdminFailure("IDM_M48");
    AdminLogout();
    return false;
  }
  char text[16];
  // The blanks match the initial caption. Even the longest int, 11 characters, needs only 14 bytes
  // with them and the terminator.
  std::snprintf(text, sizeof text, " %d ", static_cast<int>(records.size()));
  count->SetCaption(text);
  if (records.empty()) return true;
  grid->Items->BeginUpdate();
  grid->Items->Clear();
  // The first record received goes to the last row; the numbers count rows from the top.
  const int n = static_cast<int>(records.size());
  // With three records, row 1 takes records[2] and row 3 takes records[0]. The number goes into
  // the caption, time and text into the sub-items, in the order of the columns AddGrid made.
  for (int row = 1; row <= n; ++row) {
    const proto::LOGRECORD& r = records[static_cast<size_t>(n - row)];
    TListItem* item = grid->Items->Add();
    item->SetCaption(std::to_string(row));
    item->SubItems->Add(proto::LogTimeText(r.time));
    item->SubItems->Add(r.text);
  }
  grid->Items->EndUpdate();
  return true;
}
