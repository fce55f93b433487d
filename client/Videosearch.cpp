/*
 * Lists the recordings found for the conditions in the search form and plays the selected ones in
 * a wall window. The first activation starts the search, and Listed takes over the records it
 * brings. The list control gets only the row count and fetches its texts through CellText from
 * records_ and texts_. Play builds a play list from the selected rows, hands it to a window and
 * starts it.
 */
#include "client/Videosearch.h"

#include <cstdio>

#include "client/Channelinfo.h"
#include "client/Wall.h"
#include "client/F_search_condition.h"
#include "client/Adminsession.h"
#include "client/Remoteplay.h"
#include "recorder/proto/cmdheader.h"
#include "recorder/proto/commands.h"
#include "recorder/records/playnode.h"
#include "ui/dialogs.h"
#include "ui/ownerdatalist.h"

using korvex::RECORDINFO;

namespace {

struct Column {
  const char* caption;
  int width;
};
// The order must match the cells of RecordRowTexts, because CellText picks a cell by column index.
// The last three columns have width 0: they take no room but keep their index.
const Column kColumns[korvex::kRecordColumns] = {
    {"No.", 45},         {"Channel", 75},   {"Disk", 38},       {"Start time", 127}, {"End time", 127},
    {"Audio", 70},       {"Type", 62},      {"Quality", 50},    {"File size", 75},   {"File tag", 80},
    {"Frame rate", 0},   {"Format", 0},     {"Resolution", 0},
};

}  // namespace

// The result list: a reply may hold 65535 rows, so the list holds only their
// count and asks for a row's texts when it shows or is asked for them.
class TRecordRows : public TOwnerDataListView {
 public:
  explicit TRecordRows(TComponent* AOwner) : TOwnerDataListView(AOwner) {}
};

TSearchResponse::TSearchResponse(TComponent* AOwner) : TForm(AOwner, "TSearchResponse") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption("Remote recording search");
  Texts.Caption(this, "ID_SEARCHRES_C");
  SetClientSize(700, 400);
  OnActivate = [this](TObject* s) { FormActivate(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };

  Return = ui::Make<TButton>(this, {this, 610, 366, 80, 26, "Return", "IDCANCEL2"});
  Return->SetDefault(true);
  Return->OnClick = [this](TObject* s) { ReturnClick(s); };
  CancelButton = Return;
  Play = ui::Make<TButton>(this, {this, 520, 366, 80, 26, "Play", "ID_SEARCHRES_BC"});
  // Play stays off until a row is selected, and it is switched off again whenever the list is
  // emptied or refilled.
  Play->SetEnabled(false);
  Play->OnClick = [this](TObject* s) { PlayClick(s); };
  Label1 = new TLabel(this);
  Label1->SetParent(this);
  Label1->AutoSize = false;
  Label1->SetBounds(10, 10, 680, 20);
  Label1->SetAlignment(taRightJustify);
  Label1->Font()->SetStyle(fsBold);
  Label1->SetCaption("Recordings found on the recorder");
  Texts.Caption(Label1, "ID_SEARCHRES_LC");
  StaticText1 = ui::Make<TStaticText>(this, {this, 10, 372, 72, 17, "Total ", "ID_LOCALLOG_LC1"});
  TotalRecorder = new TStaticText(this);
  TotalRecorder->SetParent(this);
  TotalRecorder->AutoSize = false;
  TotalRecorder->SetBounds(82, 372, 50, 17);
  TotalRecorder->SetAlignment(taCenter);
  TotalRecorder->SetCaption(" 100 ");
  StaticText2 = ui::Make<TStaticText>(this, {this, 134, 372, 80, 17, " records", "ID_LOCALLOG_LC2"});
  rows_ = ui::Make<TRecordRows>(this, {this, 10, 36, 680, 320}, [](TRecordRows* c) {
    c->ViewStyle = vsReport;
    c->GridLines = true;
    c->MultiSelect = true;
    c->RowSelect = true;
    c->ReadOnly = true;
  });
  VideoResult = rows_;
  rows_->CellText = [this](int row, int column) {
    // Row and column come from the control, so both are checked; anything outside the records
    // gives an empty text.
    if (row < 0 || static_cast<size_t>(row) >= records_.size() || column < 0) return std::string();
    // Builds the texts of the whole row for each cell asked for and returns one of them, so work
    // added to RecordRowTexts is repeated for each visible cell.
    const std::vector<std::string> cells =
        korvex::RecordRowTexts(records_[static_cast<size_t>(row)], row, SearchCondition->ChannelNames, texts_);
    return static_cast<size_t>(column) < cells.size() ? cells[static_cast<size_t>(column)] : std::string();
  };
  int n = 0;
  for (const Column& c : kColumns) {
    TListColumn* col = VideoResult->Columns->Add();
    col->SetCaption(c.caption);
    col->SetWidth(c.width);
    // n goes up before use, so the ids run from ID_SEARCHRES_LV1 for "No." to ID_SEARCHRES_LV13
    // for "Resolution".
    Texts.Caption(col, "ID_SEARCHRES_LV" + std::to_string(++n));
  }
  VideoResult->OnClick = [this](TObject* s) { VideoResultClick(s); };
  // A selection made with the keyboard counts as much as a click.
  VideoResult->OnSelectItem = [this](TObject* s, TListItem*, bool) { VideoResultClick(s); };
}

void TSearchResponse::FormActivate(TObject*) {
  // A later activation (after another form of the program) does not search again.
  if (searched_) return;
  // Set before the search starts, so that an activation while the reply is still coming in cannot
  // start a second one.
  searched_ = true;
  Texts.Load();

  korvex::SearchQuery query;
  query.start = SearchCondition->Request.start;
  query.end = SearchCondition->Request.end;
  query.channel_mask = SearchCondition->GetChannelMask();
  query.by_card = SearchCondition->CbxCardno->Checked();
  query.card_number = SearchCondition->EdtCardno->Text();
  // The count shows an ellipsis while the reply comes in.
  TotalRecorder->SetCaption(" ...");
  Play->SetEnabled(false);
  rows_->SetRowCount(0);
  // The callback ignores its bool, so Listed shows whatever records came, even none.
  search_.Start(query, {}, [this](bool, std::vector<RECORDINFO>& records) { Listed(records); });
}

void TSearchResponse::Listed(std::vector<RECORDINFO>& records) {
  // Moving avoids copying what may be a very long list, and leaves the caller's vector without its
  // records. records_ and texts_ are both filled before SetRowCount, since the control may ask for
  // cells as soon as it has rows.
  records_ = std::move(records);
  RecordCount = static_cast<int>(records_.size());
  texts_ = korvex::LoadRecordTexts([](const char* id) { return ui::LoadText(id); });
  rows_->SetRowCount(RecordCount);
  char total[16];
  // A space, at most 11 characters for a 32-bit int and the closing zero make 13, which fits in
  // 16.
  std::snprintf(total, sizeof total, " %d", RecordCount);
  TotalRecorder->SetCaption(total);
  Play->SetEnabled(false);
}

void TSearchResponse::FormClose(TObject*, TCloseAction&) {
  // A reply still coming is read to its end by its worker and dropped.
  search_.Abandon();
  // Status reports back on; nothing goes out on a closed session.
  uint8_t on[proto::kCmdHeaderSize];
  proto::EncodeBareCommand(proto::kCmdReportsOn, on);
  RemoteHost.Send(on, sizeof on);
}

// Also reached through OnSelectItem, so a deselection turns Play off again.
void TSearchResponse::VideoResultClick(TObject*) { Play->SetEnabled(VideoResult->SelCount() > 0); }

void TSearchResponse::ReturnClick(TObject*) { SetModalResult(mrCancel); }

void TSearchResponse::PlayClick(TObject*) {
  // The numbers are indexes into records_, which BuildPlayList uses to find the recordings.
  const std::vector<int> chosen = rows_->SelectedRows();
  if (chosen.empty()) return;

  int w = -1;
  // The focused window is preferred. If window 2 has the focus but is in use, the search goes over
  // the first WindowCount windows, and a negative result means that none is free.
  if (Wall().Free(FocusWindow)) {
    w = FocusWindow;
  } else {
    w = Wall().FirstFree(WindowCount);
  }
  if (w < 0) {
    // No modal result is set here, so the dialog stays open with its selection and the user can
    // try again.
    ui::ShowBoxById(ui::BoxKind::Error, "IDM_M65");
    return;
  }

  _CHANNEL_INFO* c = GetChannelInfo(w);
  // A list the window still holds is released before the new one replaces it.
  FreePlayList(w);
  const korvex::RecordTexts texts = korvex::LoadRecordTexts([](const char* id) { return ui::LoadText(id); });
  int count = 0;
  korvex::PLAYNODE* head = korvex::BuildPlayList(records_, chosen, texts, &count);
  TWallWindow& x = Wall().At(w);
  // From here the window holds the list, which stays with it until FreePlayList releases it;
  // playing marks the current node and starts at the head.
  x.playList = head;
  c->playNodeCount = count;
  SetFocusWindow(w);
  // Setting the result does not leave the method: playback is still started below, and the dialog
  // ends with mrOk whatever comes of it.
  SetModalResult(mrOk);
  x.playPending = false;
  x.playing = head;
  // Only the result 3 resets the window; after any other result the list and the current node stay
  // in place.
  if (StartRemotePlay(w, head) == 3) ResetPlayback(w);
}
