/*
 * Drives the backup window from search to finished files. searchClick hands a query to search_,
 * Listed puts the reply into rows_ and the list together, and downloadClick turns the selected
 * rows into a DownloadJob for a TFileDown thread. Control changes that the thread queues are
 * announced by WM_DOWNLOAD_UPDATE and carried out by ApplyDownloadUpdates. DownloadThread stays
 * set until the thread's Ended update has been applied, so stopping means applying updates until
 * the pointer is null, as StopDownload does. Status reports are switched off when the operator
 * activates the window and on again when it closes.
 */
#include "client/Down.h"

#include <cstdio>
#include <cstring>

#include "client/Downids.h"
#include "client/F_admin_connect.h"
#include "client/Filedown.h"
#include "client/Adminsession.h"
#include "suite/messages.h"
#include "client/Recordsearch.h"
#include "recorder/records/record_texts.h"
#include "outside/yarrow/yarrow.h"
#include "recorder/proto/cmdheader.h"
#include "recorder/proto/commands.h"
#include "ui/dialogs.h"

using namespace korvex;

TFileDown* DownloadThread = nullptr;

namespace {

// Posted by the download thread whenever it queued control changes.
constexpr UINT WM_DOWNLOAD_UPDATE = WM_PRIVATE(0);

// The column order is the order in which AddRow fills a row: the first column is the item's
// caption, the other 12 are its sub-items. Adding or moving a column means changing both places.
constexpr int kColumnCount = 13;
// A width of 0 keeps a column out of sight although AddRow still fills it, as with the last three.
const struct {
  const char* id;
  const char* design;
  int width;
} kColumns[kColumnCount] = {
    {"ID_DOWN_LV1", "No.", 40},          {"ID_DOWN_LV2", "Channel", 55},     {"ID_DOWN_LV3", "Disk", 38},
    {"ID_DOWN_LV4", "Start", 120},       {"ID_DOWN_LV5", "End", 120},        {"ID_DOWN_LV6", "Audio", 70},
    {"ID_DOWN_LV7", "Type", 70},         {"ID_DOWN_LV8", "Quality", 60},     {"ID_DOWN_LV9", "File size", 95},
    {"ID_DOWN_LV10", "File tag", 95},    {"ID_DOWN_LV11", "Frame rate", 0},  {"ID_DOWN_LV12", "Standard", 0},
    {"ID_DOWN_LV13", "Resolution", 0},
};

// Decimal text of a signed 32-bit number: sizes of 2^31 and above show negative.
std::string AnsiStringOfInt(int n) { return std::to_string(n); }

// Month, day and clock parts are padded to two digits: 5 March 2009, 7:04 gives "2009-03-05
// 07:04:00".
std::string TimeText(const proto::DVRTIME& t) {
  char s[48];
  std::snprintf(s, sizeof s, "%d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return s;
}

// For tables that hold string ids. A value without an id gives an empty cell; an id whose text
// cannot be loaded is shown itself.
std::string TextOf(const TextTable& table, unsigned value) {
  const char* id = table.At(value);
  return id ? ui::LoadTextOr(id, id) : std::string();
}

// For tables that hold the shown text directly, so nothing is looked up in the language strings.
std::string FixedTextOf(const TextTable& table, unsigned value) {
  const char* text = table.At(value);
  return text ? text : "";
}

// Joins the day of one picker with the clock of the other. Seconds are dropped, so both ends of a
// search fall on whole minutes: 10:30:45 becomes 10:30:00.
proto::DVRTIME PickedTime(const TDateTimePicker* date, const TDateTimePicker* time) {
  const SYSTEMTIME d = date->DateTime(), t = time->DateTime();
  proto::DVRTIME r;
  r.year = d.wYear;
  r.month = static_cast<uint8_t>(d.wMonth);
  r.day = static_cast<uint8_t>(d.wDay);
  r.hour = static_cast<uint8_t>(t.wHour);
  r.minute = static_cast<uint8_t>(t.wMinute);
  r.second = 0;
  return r;
}

// Folds date and time into one number, so that two moments can be compared with a single <=.
uint32_t LongTime(const proto::DVRTIME& t) {
  media::LOCAL_DATE d{t.year, t.month, t.day};
  media::LOCAL_TIME c{t.hour, t.minute, t.second};
  return NetTimeToLong(&d, &c);
}

// The password of the administrator login, which the download session uses too.
std::string AdminPassword() {
  // The length is bounded by the field's size, so a password that fills the field without a
  // terminating zero is not read past its end.
  const char* p = AdminConnect->HostPassword;
  return std::string(p, strnlen(p, sizeof AdminConnect->HostPassword));
}

}  // namespace

TFormDown* NetBackupForm = nullptr;

TFormDown::TFormDown(TComponent* AOwner) : TForm(AOwner, "TFormDown") {
  DownloadThread = nullptr;
  SetBorderStyle(bsSingle);
  SetPosition(poMainFormCenter);
  SetCaption("Network backup");
  Texts.Caption(this, "ID_DOWN_C");
  // An id the section lacks keeps the design text here.
  Texts.KeepDesignText = true;
  // The entries of the channel box are put together from a text and a number, so they are rebuilt
  // here after a load instead of being registered as captions.
  Texts.AfterLoad = [this] { ApplyChannelTexts(); };
  SetClientSize(640, 500);
  CreateControls();
  // All four pickers take the same moment, so an untouched range is empty and searchClick refuses
  // it until one end is moved.
  SYSTEMTIME now;
  GetLocalTime(&now);
  dBegin->SetDateTime(now);
  dEnd->SetDateTime(now);
  tBegin->SetDateTime(now);
  tEnd->SetDateTime(now);
  OnActivate = [this](TObject* s) { FormActivate(s); };
  // Which window the activation comes from or goes to: the dialog's own
  // boxes and folder chooser are no activation by the operator.
  SetMessageHandler(WM_ACTIVATE, [this](TMessage& m) {
    // LParam names the window at the other side of the switch: the one being activated when this
    // form loses activation, the one being left when it gains it.
    const HWND other = reinterpret_cast<HWND>(m.LParam);
    if (LOWORD(m.WParam) == WA_INACTIVE) {
      handedToOwnWindow_ = OwnsWindow(other);
      fromOwnWindow_ = false;
    } else {
      // A box that has just closed may no longer exist, and then its owner cannot be looked up.
      // The note taken at the deactivation decides in that case: a box opens, the flag is set, the
      // box is destroyed, and the return still counts as coming from the dialog's own window.
      fromOwnWindow_ = OwnsWindow(other) || (handedToOwnWindow_ && !IsWindow(other));
      handedToOwnWindow_ = false;
    }
    // FormActivate reads fromOwnWindow_, so the flag has to be settled here before the activation
    // is handled.
    return false;
  });
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  OnDestroy = [this](TObject* s) { FormDestroy(s); };
  SetMessageHandler(WM_DOWNLOAD_UPDATE, [this](TMessage&) {
    ApplyDownloadUpdates();
    return true;
  });
  // Shown last, because the activation that follows runs FormActivate, which needs the controls
  // and the handlers above.
  Show();
}

// StopDownload returns at once when no thread is left, so it does no harm that exitClick or
// FormDestroy may have called it before.
TFormDown::~TFormDown() { StopDownload(); }

void TFormDown::CreateControls() {
  condition = ui::Make<TGroupBox>(
      this, {this, 8, 4, 624, 104, "Search conditions", "ID_DOWN_CONDITION_C", downids::kCondition});
  Label4 = ui::Make<TLabel>(this, {condition, 12, 24, 80, 17, "Channel", "ID_DOWN_CONDITION_LC1", -1});
  ChannelSelect = ui::Make<TComboBox>(this, {condition, 96, 20, 120, 200, "", nullptr, downids::kChannelSelect},
                                      [](TComboBox* c) { c->SetStyle(csDropDownList); });
  ApplyChannelTexts();
  Label5 = ui::Make<TLabel>(this, {condition, 232, 24, 70, 17, "Start", "ID_DOWN_CONDITION_LC2", -1});
  dBegin = ui::Make<TDateTimePicker>(this, {condition, 304, 20, 110, 22, "", nullptr, downids::kDateBegin},
                                     [](TDateTimePicker* c) { c->Kind = dtkDate; });
  tBegin = ui::Make<TDateTimePicker>(this, {condition, 420, 20, 90, 22, "", nullptr, downids::kTimeBegin},
                                     [](TDateTimePicker* c) { c->Kind = dtkTime; });
  Label6 = ui::Make<TLabel>(this, {condition, 232, 52, 70, 17, "End", "ID_DOWN_CONDITION_LC3", -1});
  dEnd = ui::Make<TDateTimePicker>(this, {condition, 304, 48, 110, 22, "", nullptr, downids::kDateEnd},
                                   [](TDateTimePicker* c) { c->Kind = dtkDate; });
  tEnd = ui::Make<TDateTimePicker>(this, {condition, 420, 48, 90, 22, "", nullptr, downids::kTimeEnd},
                                   [](TDateTimePicker* c) { c->Kind = dtkTime; });
  CbxCardno = ui::Make<TCheckBox>(
      this, {condition, 12, 76, 100, 20, "Card number:", "ID_SEARCHCOND_CARDNO", downids::kCbxCardno});
  CbxCardno->OnClick = [this](TObject* s) { CbxCardnoClick(s); };
  EdtCardno = ui::Make<TEdit>(this, {condition, 132, 76, 180, 21, "", nullptr, downids::kEdtCardno});
  EdtCardno->SetMaxLength(static_cast<int>(kCardNumberMaxChars));
  EdtCardno->SetEnabled(false);
  search = ui::Make<TButton>(this, {condition, 528, 20, 80, 25, "Search", "ID_DOWN_CONDITION_BC", downids::kSearch});
  search->OnClick = [this](TObject* s) { searchClick(s); };

  ListView = ui::Make<TListView>(this, {this, 8, 114, 624, 196, "", nullptr, downids::kListView}, [](TListView* c) {
    c->MultiSelect = true;
    c->RowSelect = true;
    c->ReadOnly = true;
    c->HideSelection = false;
  });
  for (const auto& c : kColumns) {
    TListColumn* col = ListView->Columns->Add();
    col->SetCaption(c.design);
    col->SetWidth(c.width);
    Texts.Caption(col, c.id);
  }
  // Off until a first search has come back; Listed switches it on.
  ListView->SetEnabled(false);
  ListView->OnClick = [this](TObject* s) { ListViewClick(s); };
  ListView->OnSelectItem = [this](TObject* s, TListItem* i, bool sel) { ListViewSelectItem(s, i, sel); };
  TotalRecorder = ui::Make<TLabel>(this, {this, 8, 316, 300, 17, "", nullptr, downids::kTotalRecorder});

  GroupBox3 = ui::Make<TGroupBox>(
      this, {this, 8, 336, 624, 116, "Download progress", "ID_DOWN_PROGRESS_C", downids::kProgressGroup});
  Label7 = ui::Make<TLabel>(this, {GroupBox3, 12, 22, 150, 17, "Overall progress", "ID_DOWN_PROGRESS_LC1", -1});
  TotalFile = ui::Make<TProgressBar>(this, {GroupBox3, 170, 20, 440, 18, "", nullptr, downids::kTotalFile});
  Label8 = ui::Make<TLabel>(this, {GroupBox3, 12, 46, 150, 17, "Current file", "ID_DOWN_PROGRESS_LC3", -1});
  CurrentFile = ui::Make<TProgressBar>(this, {GroupBox3, 170, 44, 440, 18, "", nullptr, downids::kCurrentFile});
  Label11 = ui::Make<TLabel>(this, {GroupBox3, 12, 70, 150, 17, "Current file name:", "ID_DOWN_PROGRESS_LC4", -1});
  Label10 = ui::Make<TLabel>(this, {GroupBox3, 170, 70, 440, 17, "", nullptr, downids::kFileNameLabel});
  Label12 = ui::Make<TLabel>(this, {GroupBox3, 12, 92, 150, 17, "Download folder:", "ID_DOWN_PROGRESS_LC2", -1});
  Label9 = ui::Make<TLabel>(this, {GroupBox3, 170, 92, 440, 17, "", nullptr, downids::kFolderLabel});
  GroupBox3->SetEnabled(false);

  selectdir = ui::Make<TButton>(this, {this, 8, 464, 110, 25, "Choose folder", "ID_DOWN_BC1", downids::kSelectDir});
  selectdir->OnClick = [this](TObject* s) { selectdirClick(s); };
  allselect = ui::Make<TButton>(this, {this, 128, 464, 110, 25, "Select all", "ID_DOWN_BC2", downids::kAllSelect});
  allselect->SetEnabled(false);
  allselect->OnClick = [this](TObject* s) { allselectClick(s); };
  download = ui::Make<TButton>(this, {this, 248, 464, 110, 25, "Download", "ID_DOWN_BC4", downids::kDownload});
  download->SetEnabled(false);
  download->OnClick = [this](TObject* s) { downloadClick(s); };
  breakdown = ui::Make<TButton>(this, {this, 368, 464, 110, 25, "Stop", "ID_DOWN_BC3", downids::kBreakdown});
  breakdown->SetEnabled(false);
  breakdown->OnClick = [this](TObject* s) { breakdownClick(s); };
  exit = ui::Make<TButton>(this, {this, 522, 464, 110, 25, "Back", "IDCANCEL2", downids::kExit});
  exit->OnClick = [this](TObject* s) { exitClick(s); };
  // Back serves as both default and cancel button; its handler ends a running download before the
  // form closes.
  DefaultButton = exit;
  CancelButton = exit;
}

// The dialog's own caption is the probe: if it cannot be loaded, the texts now on the controls
// stay.
void TFormDown::ApplyTexts() {
  if (ui::LoadText("ID_DOWN_C").empty()) return;  // the string section did not open
  Texts.Apply();
}

// Clearing the list loses the choice, so the index is kept and set again. Index 0 is all channels
// and index k is channel k, which searchClick relies on. On the first fill nothing is chosen yet
// and index 0 is taken.
void TFormDown::ApplyChannelTexts() {
  const int chosen = ChannelSelect->ItemIndex();
  ChannelSelect->Items->Clear();
  ChannelSelect->Items->Add(ui::LoadTextOr("ID_DOWN_LV0", "All channels"));
  const std::string channel = ui::LoadTextOr("ID_DOWN_LV2", "Channel");
  for (int k = 1; k <= kSearchMaxChannels; ++k) ChannelSelect->Items->Add(channel + std::to_string(k));
  ChannelSelect->SetItemIndex(chosen >= 0 ? chosen : 0);
}

// Climbs the chain of owners, so a box opened by one of the dialog's boxes counts too. The dialog
// itself does not count, since the climb starts at the owner of h.
bool TFormDown::OwnsWindow(HWND h) {
  if (!h || !HandleAllocated()) return false;
  for (HWND owner = GetWindow(h, GW_OWNER); owner; owner = GetWindow(owner, GW_OWNER))
    if (owner == Handle()) return true;
  return false;
}

// The operator coming back from another window may have had the reports
// switched on there; coming back from one of the dialog's own boxes changes
// nothing.
void TFormDown::FormActivate(TObject*) {
  if (fromOwnWindow_) return;
  ApplyTexts();
  StopStatusReport();
}

// Adds one record to rows_ and one item to the list, which keeps list row i and rows_[i] the same
// recording; downloadClick depends on that. The record is stored as ListedRecord returns it, so
// what is downloaded is what was shown. Row numbers start at 1 because the caption is taken after
// the push.
void TFormDown::AddRow(const RECORDINFO& record) {
  const RECORDINFO r = ListedRecord(record);
  rows_.push_back(r);
  TListItem* item = ListView->Items->Add();
  char tag[16];
  // Always eight hex digits: a tag of 0x1A2B is shown as "0x00001A2B".
  std::snprintf(tag, sizeof tag, "0x%08X", static_cast<unsigned>(r.file_tag));
  item->SetCaption(std::to_string(rows_.size()));
  TStrings* s = item->SubItems;
  s->Add(std::to_string(r.channel));
  s->Add(AnsiStringOfInt(static_cast<int>(r.hard_disk)));
  s->Add(TimeText(r.start));
  s->Add(TimeText(r.end));
  s->Add(TextOf(kAudioTextIds, r.audio));
  s->Add(TextOf(kRecordTypeTextIds, r.record_type));
  s->Add(TextOf(kQualityTextIds, r.quality));
  s->Add(AnsiStringOfInt(static_cast<int>(r.file_size)));
  s->Add(tag);
  s->Add(FixedTextOf(kFrameRateTexts, r.frame_rate));
  s->Add(FixedTextOf(kVideoStandardTexts, r.video_standard));
  s->Add(FixedTextOf(kResolutionTexts, r.resolution));
}

void TFormDown::searchClick(TObject*) {
  SearchQuery q;
  q.start = PickedTime(dBegin, tBegin);
  q.end = PickedTime(dEnd, tEnd);
  // Equal times are refused as well as reversed ones: 10:30 to 10:30 covers nothing.
  if (LongTime(q.end) <= LongTime(q.start)) {
    ui::ShowBoxById(ui::BoxKind::Error, "IDM_M94");
    return;
  }
  // A ticked box without a number would ask for an empty card, so the box is cleared and the
  // search runs without the card condition.
  if (CbxCardno->Checked() && EdtCardno->Caption().empty()) {
    CbxCardno->SetChecked(false);
    EdtCardno->SetEnabled(false);
  }
  const int channel = ChannelSelect->ItemIndex();
  // One bit per channel, channel 1 being bit 0: index 3 gives 1 << 2 = 0x0004. Index 0, all
  // channels, gives a mask of 0. The range check also keeps an index of -1 away from the shift.
  q.channel_mask = channel >= 1 && channel <= kSearchMaxChannels ? static_cast<uint16_t>(1u << (channel - 1)) : 0;
  q.by_card = CbxCardno->Checked();
  if (q.by_card) q.card_number = EdtCardno->Caption();
  // The reports went off when the dialog became active; a wrong reply is told
  // and the session goes on.
  RecordSearchRules rules;
  rules.reportsOffFirst = false;
  rules.wrongReplyEndsSession = false;
  // One search at a time: the button is back once the reply is in.
  if (!search_.Start(q, rules, [this](bool, std::vector<RECORDINFO>& records) { Listed(records); })) return;
  // Reached only when Start accepted the search. The callback ignores its success flag, so Listed
  // gives the button back after a failed search too.
  search->SetEnabled(false);
}

// Replaces the earlier result as a whole. The list and rows_ are emptied and filled together,
// because a row left over in one of them would shift the match between them.
void TFormDown::Listed(std::vector<RECORDINFO>& records) {
  search->SetEnabled(true);
  ListView->SetEnabled(true);
  ListView->Items->Clear();
  rows_.clear();
  // Holds back repainting while the rows go in, which matters with long results.
  ListView->Items->BeginUpdate();
  for (const RECORDINFO& r : records) AddRow(r);
  ListView->Items->EndUpdate();
  char count[32];
  std::snprintf(count, sizeof count, " %d ", static_cast<int>(records.size()));
  TotalRecorder->SetCaption(ui::LoadText("IDS_DOWN_2") + count + ui::LoadText("IDS_DOWN_3"));
  // The new rows start unselected, so there is nothing to download yet.
  download->SetEnabled(false);
  if (!records.empty()) allselect->SetEnabled(true);
}

// Opens on the folder already shown. Cancelling returns false and leaves the label and a running
// download as they are.
bool TFormDown::ChooseFolder() {
  std::string folder = Label9->Caption();
  if (!ui::SelectDirectory(ui::LoadTextOr("IDS_DOWN_1", "Choose the download folder"), folder)) return false;
  Label9->SetCaption(folder);
  // A download under way is told of the new folder too, not only the next job.
  if (DownloadThread) DownloadThread->SetFolder(folder);
  return true;
}

void TFormDown::selectdirClick(TObject*) { ChooseFolder(); }

void TFormDown::downloadClick(TObject*) {
  if (Label9->Caption().empty() && !ChooseFolder()) return;
  // The pointer is overwritten below, so an earlier thread must have ended and been released
  // first.
  if (DownloadThread) StopDownload();
  DownloadJob job;
  // Bounded by the list and by rows_, so an index is valid in both.
  for (int i = 0; i < ListView->Items->Count() && i < static_cast<int>(rows_.size()); ++i) {
    if (ListView->Items->Item(i)->Selected()) job.files.push_back(rows_[static_cast<size_t>(i)]);
  }
  // The overall bar counts files: five selected rows give it a maximum of 5.
  TotalFile->SetMax(static_cast<int>(job.files.size()));
  job.host = RemoteHost.Host;
  job.port = RemoteHost.Port;
  job.password = AdminPassword();
  job.hostName = AdminHostName;
  job.cardChecked = CbxCardno->Checked();
  job.cardNumber = EdtCardno->Caption();
  job.folder = Label9->Caption();
  // The texts are loaded here on the window thread and travel with the job.
  DownloadTexts& t = job.texts;
  t.loginRefused = ui::LoadTextOr("IDM_M89", "IDM_M89");
  t.fileRefused = ui::LoadTextOr("IDM_M90", "IDM_M90");
  t.fileBroken = ui::LoadTextOr("IDM_M91", "IDM_M91");
  t.allDone = ui::LoadTextOr("IDM_M92", "IDM_M92");
  t.noSpace = ui::LoadTextOr("IDM_M119", "IDM_M119");
  t.createFailed1 = ui::LoadTextOr("IDM_M75", "IDM_M75");
  t.createFailed2 = ui::LoadTextOr("IDM_M76", "IDM_M76");
  t.connectFailed1 = ui::LoadTextOr("IDM_M66", "IDM_M66");
  t.connectFailed2 = ui::LoadTextOr("IDM_M67", "IDM_M67");
  t.titles = ui::BoxTitles::Now();
  t.selectAll = ui::LoadTextOr("IDS_DOWN_4", "Select all");
  DownloadThread = new TFileDown(std::move(job), Handle(), WM_DOWNLOAD_UPDATE);
  DownloadThread->Start();
  // The conditions and both buttons stay off while the download runs. Stop is not switched on
  // here; only an Enable update does that.
  condition->SetEnabled(false);
  download->SetEnabled(false);
  allselect->SetEnabled(false);
}

// Runs for the posted message and also from the waiting loop of StopDownload. A message that
// arrives after the thread was released finds a null pointer and does nothing.
void TFormDown::ApplyDownloadUpdates() {
  if (!DownloadThread) return;
  for (const DownloadUpdate& u : DownloadThread->TakeUpdates()) {
    switch (u.kind) {
      case DownloadUpdate::TotalFile: TotalFile->SetPosition(u.value); break;
      case DownloadUpdate::CurrentFile: CurrentFile->SetPosition(u.value); break;
      case DownloadUpdate::FileName: Label10->SetCaption(u.text); break;
      case DownloadUpdate::AllSelectCaption: allselect->SetCaption(u.text); break;
      case DownloadUpdate::Enable: {
        // The casts give the branches one common type. A control that is not named here falls
        // through to the select-all button.
        TControl* c = u.control == DownControl::Condition   ? static_cast<TControl*>(condition)
                      : u.control == DownControl::ListView  ? static_cast<TControl*>(ListView)
                      : u.control == DownControl::Exit      ? static_cast<TControl*>(exit)
                      : u.control == DownControl::Breakdown ? static_cast<TControl*>(breakdown)
                                                            : static_cast<TControl*>(allselect);
        c->SetEnabled(u.value != 0);
        break;
      }
      case DownloadUpdate::Ended: {
        // Nothing follows this one: the thread is at its end.
        TFileDown* t = DownloadThread;
        // Cleared before the delete, which is also what ends the loop in StopDownload.
        DownloadThread = nullptr;
        delete t;
        return;
      }
    }
  }
}

// Terminate only asks the thread to end. The loop goes on until the Ended update has been applied,
// which deletes the thread and clears the pointer, so on return no download exists.
void TFormDown::StopDownload() {
  if (!DownloadThread) return;
  DownloadThread->Terminate();
  while (DownloadThread) {
    // The wait lasts at most 100 ms, and the updates are looked at after every pass, whatever
    // ended it.
    HANDLE wake = DownloadThread->WakeEvent();
    // Takes no input meanwhile, but lets calls sent from other threads through.
    if (MsgWaitForMultipleObjects(1, &wake, FALSE, 100, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
      MSG m;
      // Peeking without removing lets Windows deliver calls sent by other threads, while posted
      // messages stay queued. Without it, a thread blocked in such a call and this loop could wait
      // for each other.
      PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    ApplyDownloadUpdates();
  }
}

// The controls are switched on after the stop, so these settings win over updates applied while
// the thread was ending.
void TFormDown::breakdownClick(TObject*) {
  TotalFile->SetPosition(0);
  StopDownload();
  condition->SetEnabled(true);
  download->SetEnabled(true);
  allselect->SetEnabled(true);
}

void TFormDown::exitClick(TObject*) {
  StopDownload();
  Close();
}

void TFormDown::FormClose(TObject*, TCloseAction& Action) {
  Action = caFree;
  // The search callback holds this form, so a late reply must not reach Listed once the form is
  // freed.
  search_.Abandon();
  // Cleared only if it still points here, so another dialog's entry is left alone.
  if (NetBackupForm == this) NetBackupForm = nullptr;
  // Status reports on again; nothing is awaited.
  uint8_t header[proto::kCmdHeaderSize];
  proto::EncodeBareCommand(proto::kCmdReportsOn, header);
  RemoteHost.Send(header, sizeof header);
}

void TFormDown::FormDestroy(TObject*) { StopDownload(); }

void TFormDown::ListViewClick(TObject*) { download->SetEnabled(ListView->Selected() != nullptr); }

// Follows selection changes made without the mouse as well; ListViewClick covers the clicks.
void TFormDown::ListViewSelectItem(TObject*, TListItem*, bool) { download->SetEnabled(ListView->SelCount() > 0); }

// One selected row is enough to make the button clear: with 1 of 20 selected, it empties the
// selection instead of adding the other 19.
void TFormDown::allselectClick(TObject*) {
  const bool any = ListView->SelCount() > 0;
  ListView->SetFocus();
  if (any) {
    ListView->ClearSelection();
    allselect->SetCaption(ui::LoadTextOr("IDS_DOWN_4", "Select all"));
    download->SetEnabled(false);
  } else {
    for (int i = 0; i < ListView->Items->Count(); ++i) ListView->Items->Item(i)->SetSelected(true);
    allselect->SetCaption(ui::LoadTextOr("IDS_DOWN_5", "Select none"));
    download->SetEnabled(true);
  }
}

void TFormDown::CbxCardnoClick(TObject*) {
  // Enabled first, since a disabled box cannot take the focus.
  EdtCardno->SetEnabled(CbxCardno->Checked());
  if (CbxCardno->Checked()) EdtCardno->SetFocus();
}
