/*
 * Shows two logs from one ini file on two tabs. The constructor builds both pages with one local
 * function and wires their OnShow handlers; no log row is read until its page is shown. Each
 * handler then calls FillPage with its own section, total section and controls, and sets a flag so
 * that later switches between the tabs leave the grid as it is.
 */
#include "client/Localsyslog.h"

#include "client/Localsyslogids.h"
#include "client/Reportlist.h"
#include "recorder/hostbook/locallog.h"
#include "recorder/hostbook/logrows.h"

namespace {

constexpr int kPageWidth = 620, kPageHeight = 372;

}  // namespace

TLocalLogForm::TLocalLogForm(TComponent* AOwner) : TForm(AOwner, "TLocalLogForm"), ini_(LocalLogPath()) {
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetCaption("Local system log");
  Texts.Caption(this, "ID_LOCALLOG_C");
  SetClientSize(kPageWidth + 16, kPageHeight + 52);
  OnActivate = [this](TObject* s) { FormActivate(s); };

  PageControl1 = ui::Make<TPageControl>(this, {this, 8, 8, kPageWidth, kPageHeight, "", nullptr,
                                               localsyslogids::kPages});
  // One page: its grid with the header row and one empty row, and its count
  // between the two words.
  auto page = [this](const char* caption, const char* textId, int widthLast, int gridId, int totalId,
                     TListView*& grid, TStaticText*& total, TStaticText*& before, TStaticText*& after) {
    TTabSheet* sheet = new TTabSheet(this);
    sheet->SetPageControl(PageControl1);
    sheet->SetCaption(caption);
    Texts.Caption(sheet, textId);
    grid = MakeReportList(this, {sheet, 4, 4, kPageWidth - 16, kPageHeight - 72, "", nullptr, gridId},
                          {{"No.", "IDS_LOCALLOG1", 72},
                           {"Time", "IDS_LOCALLOG2", 149},
                           {"Event", "IDS_LOCALLOG3", widthLast}},
                          true);
    // The empty row is what an empty log keeps showing; FillPage clears it only when there are
    // records.
    grid->Items->Add();
    // The grid ends at 4 + 300 = 304, so the count line at 372 - 60 = 312 sits 8 pixels below it.
    int y = kPageHeight - 60;
    before = ui::Make<TStaticText>(this, {sheet, 200, y, 60, 17, "Total ", "ID_LOCALLOG_LC1"});
    before->SetAlignment(taRightJustify);
    total = ui::Make<TStaticText>(this, {sheet, 262, y, 60, 17, "", nullptr, totalId}, [](TStaticText* t) {
      t->AutoSize = false;
    });
    total->SetAlignment(taCenter);
    after = ui::Make<TStaticText>(this, {sheet, 324, y, 80, 17, " records", "ID_LOCALLOG_LC2"});
    return sheet;
  };
  TabSheet1 = page("Run-time log", "ID_LOCALLOG_TC1", 366, localsyslogids::kRunLog, localsyslogids::kRunTotal,
                   runLog, runTotal, StaticText1, StaticText2);
  TabSheet2 = page("Alarm log", "ID_LOCALLOG_TC2", 367, localsyslogids::kAlarmLog, localsyslogids::kAlarmTotal,
                   alarmLog, alarmTotal, StaticText4, StaticText5);
  runTotal->SetCaption(" 00 ");
  alarmTotal->SetCaption("00");
  // The handlers are set before a page is made active below, so a show raised by that step finds
  // them.
  TabSheet1->OnShow = [this](TObject* s) { TabSheet1Show(s); };
  TabSheet2->OnShow = [this](TObject* s) { TabSheet2Show(s); };

  Return = ui::Make<TButton>(this, {this, kPageWidth + 8 - 80, kPageHeight + 18, 80, 26, "Return", "IDCANCEL2",
                                    localsyslogids::kReturn});
  Return->ModalResult = mrCancel;
  Return->SetDefault(true);
  CancelButton = Return;
  DefaultButton = Return;

  PageControl1->SetActivePage(TabSheet2);
}

void TLocalLogForm::FormActivate(TObject*) { Texts.Load(); }

void TLocalLogForm::TabSheet1Show(TObject*) {
  if (runLoaded_) return;
  FillPage("RUNTIME", "RUNTIMETOTAL", runLog, runTotal);
  // Set only after FillPage returns: if it throws, the next show of the page tries again.
  runLoaded_ = true;
}

void TLocalLogForm::TabSheet2Show(TObject*) {
  if (alarmLoaded_) return;
  FillPage("ALARM", "ALARMTOTAL", alarmLog, alarmTotal);
  alarmLoaded_ = true;
}

void TLocalLogForm::FillPage(const char* section, const char* totalSection, TListView* grid, TStaticText* total) {
  int n = LocalLogCount(ini_.ReadString(totalSection, "Total", ""));
  total->SetCaption(" " + std::to_string(n) + " ");
  if (n == 0) return;   // the grid keeps its empty row
  // The rows are built before the grid is touched, and the lambda looks up each key that
  // LocalLogRows asks for in this page's section.
  std::vector<TLocalLogRow> rows =
      LocalLogRows(n, [&](const std::string& key) { return ini_.ReadString(section, key, ""); });
  grid->Items->BeginUpdate();
  grid->Items->Clear();
  for (const TLocalLogRow& r : rows) {
    TListItem* item = grid->Items->Add();
    // The caption fills the No. column; the sub-items must be added in the order of the remaining
    // headers, Time and then Event.
    item->SetCaption(r.Number);
    item->SubItems->Add(r.Time);
    item->SubItems->Add(r.Text);
  }
  grid->Items->EndUpdate();
}
