/*
 * Builds the alarm window: two ticker bands above a list of recorders, and beside the list one
 * panel of five views per recorder. recorders_ runs parallel to the rows of LstvIP, so one index
 * serves both and they must change together. Selecting a row attaches and shows that recorder's
 * panel; ShowView then picks view, title and menu mark by one shared index from 0 to 4. Pushed
 * ticker lines go into a TickerRow, Timer1 moves both rows, and ShowTicker carries the result to
 * the labels. After a run of RemoveRecorder calls, SettleSelection has to follow, or the list may
 * be left with nothing selected.
 */
#include "alarmcentre/Alertinfo.h"

#include <shellapi.h>

#include <algorithm>

#include "alarmcentre/Alarm.h"
#include "alarmcentre/Traypictures.h"
#include "alarmcentre/core/recorder_caption.h"
#include "ui/contrast.h"
#include "ui/dialogs.h"
#include "ui/textsource.h"

TFmAlarmInfo* FmAlarmInfo = nullptr;

namespace {
// Indexed as RecorderLogPanel::View and the menu items N are, so a change of order has to be made
// in all three.
const char* const kViewTitles[5] = {"ID_ALARMINFO_LP1", "ID_ALARMINFO_LP2", "ID_ALARMINFO_LP3", "ID_ALARMINFO_LP4",
                                    "ID_ALARMINFO_LP5"};

// Gives the screen's DC back at the end of the scope, whichever way it is left; a DC that was not
// obtained is not released.
struct ScreenDc {
  HDC dc = GetDC(nullptr);
  ~ScreenDc() {
    if (dc) ReleaseDC(nullptr, dc);
  }
};
}  // namespace

TFmAlarmInfo::TFmAlarmInfo(TComponent* owner) : TForm(owner, "TFmAlarmInfo") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientSize(569, 457);
  SetCaption("\xD0\xC5\xCF\xA2\xCF\xD4\xCA\xBE");
  Texts.Caption(this, "ID_ALARMINFO_CAPTION");
  Panel1 = ui::Make<TPanel>(this, {this, 0, 0, 568, 34});
  Panel2 = ui::Make<TPanel>(this, {this, 0, 34, 568, 33});
  for (TPanel* p : {Panel1, Panel2}) {
    p->SetColor(clBlack);
    p->SetBevelOuter(bvNone);
    p->SetCaption("");
  }
  Label1 = ui::Make<TLabel>(this, {Panel1, 8, 1, 0, 0, "Label1", "ID_ALARMINFO_LABEL1"});
  Label2 = ui::Make<TLabel>(this, {Panel2, 8, 1, 0, 0, "Label2", "ID_ALARMINFO_LABEL2"});
  for (TLabel* l : {Label1, Label2}) l->Font()->SetColor(clYellow);
  ui::Make<TGroupBox>(this, {this, 0, 64, 576, 7});
  GroupBox2 = ui::Make<TGroupBox>(this, {this, 0, 72, 155, 385, "DVR", "ID_ALARMINFO_GROUP2"});
  ImageList1 = new TImageList(this);
  sentova::AddSquares(ImageList1, sentova::kRowImages, 2);
  LstvIP = ui::Make<TListView>(this, {GroupBox2, 3, 14, 149, 367}, [](TListView* v) {
    v->GridLines = true;
    v->RowSelect = true;
    v->HideSelection = false;
  });
  TListColumn* ipColumn = LstvIP->Columns->Add();
  ipColumn->SetWidth(145);
  Texts.Caption(ipColumn, "ID_ALARMINFO_IP");
  SendMessageA(LstvIP->Handle(), LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(ImageList1->Handle()));
  LstvIP->OnSelectItem = [this](TObject* s, TListItem* i, bool sel) { LstvIPSelectItem(s, i, sel); };
  LstvIP->OnClick = [this](TObject* s) { LstvIPClick(s); };

  Panel3 = ui::Make<TPanel>(this, {this, 156, 72, 413, 347});
  Panel3->SetCaption("");
  LabStatename = ui::Make<TLabel>(this, {Panel3, 5, 4, 404, 13, "", "ID_ALARMINFO_LABELSTATE"});
  // Yellow as the headers above, but readable on the panel's face.
  LabStatename->Font()->SetColor(ReadableOn(clYellow, Panel3->Color()));
  // columns and counts go in pairs: counts[i] says how many entries AddViewColumns takes from
  // columns[i], so a column added to one of the tables needs its count raised here.
  const ViewColumn* columns[] = {kExternalColumns, kUserColumns, kRunLogColumns, kChannelColumns, kDiskColumns};
  const int counts[] = {2, 5, 2, 4, 3};
  for (int i = 0; i < 5; ++i) {
    TListView* v = ui::Make<TListView>(this, {Panel3, 1, 20, 412, 324});
    v->SetColor(RGB(255, 251, 240));
    AddViewColumns(v, columns[i], counts[i]);
    v->SetVisible(i == 0);
    templates_.push_back(v);
  }

  // The view button needs little room for its dots; the log buttons take it
  // for their longer texts.
  BtnChangeInfo = ui::Make<TButton>(this, {this, 160, 424, 48, 25, "..."});
  BtnViewRunlog = ui::Make<TButton>(this, {this, 213, 424, 118, 25, "DVR", "ID_ALARMINFO_BTNRUNLOG"});
  BtnViewLogFile = ui::Make<TButton>(this, {this, 336, 424, 157, 25, "Log", "ID_ALARMINFO_BTNLOGFILE"});
  BtnClose = ui::Make<TButton>(this, {this, 498, 424, 67, 25, "Close", "ID_ALARMINFO_BTNCLOSE"});
  MnuChangeInfo = new TPopupMenu(this);
  const char* menuIds[5] = {"ID_MENU_N1", "ID_MENU_N2", "ID_MENU_N3", "ID_MENU_N4", "ID_MENU_N5"};
  for (int i = 0; i < 5; ++i) {
    N[i] = ui::MakeItem(this, MnuChangeInfo->Items, "N" + std::to_string(i + 1), menuIds[i]);
    N[i]->RadioItem = true;
    // i is captured by value, as the loop's variable is gone by the time the item is clicked.
    N[i]->OnClick = [this, i](TObject*) { ShowView(i); };
  }
  BtnChangeInfo->OnClick = [this](TObject*) {
    RECT w;
    GetWindowRect(Handle(), &w);
    RECT b;
    GetWindowRect(BtnChangeInfo->Handle(), &b);
    MnuChangeInfo->Popup(b.right, b.bottom + 1);
  };
  BtnViewRunlog->OnClick = [this](TObject*) { OpenLog("RunTimeInfo@"); };
  BtnViewLogFile->OnClick = [this](TObject*) { OpenLog("ExternalAlarm@"); };
  BtnClose->OnClick = [this](TObject*) { Close(); };
  OnClose = [](TObject*, TCloseAction& a) {
    // Closing only hides the window, so the recorders' panels and the ticker lines are still there
    // when it is shown again.
    a = caHide;
    if (FmMain) FmMain->MinimizeToTray();
  };
  OnPaint = [](TObject*) {
    // Being painted counts as the operator having seen the alarm, so the signal ends here without
    // a click.
    if (FmMain) FmMain->StopAlarmSignal();
  };

  const int lines = sentova::ClampTickerLines(FmMain ? FmMain->ScrollCounts : 5);
  // The rows come before MakeTicker, which asks them how many labels to create. The widths given
  // here are repeated in those calls.
  upper_.row = std::make_unique<sentova::TickerRow>(lines, 380, 450);
  lower_.row = std::make_unique<sentova::TickerRow>(lines, 330, 330);
  MakeTicker(upper_, Panel1, 380, 450);
  MakeTicker(lower_, Panel2, 330, 330);
  upper_.row->Layout();
  ShowTicker(upper_);
  Timer1 = new TTimer(this);
  Timer1->Name = "Timer1";
  Timer1->SetInterval(20);
  Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
  // Two conditions govern the clock separately: held while no line has been pushed, enabled while
  // the window is seen and the pointer is off the bands. It starts disabled, and UpdateTickerPause
  // enables it.
  Timer1->SetHeld(!TickerHasLines());
  Timer1->SetEnabled(false);
  OnShow = [this](TObject*) { ShowPushedTickers(); };
  SetMessageHandler(WM_SETCURSOR, [this](TMessage& m) {
    // This message comes as the mouse moves over the window, which makes it the moment to notice
    // the pointer entering or leaving a band.
    UpdateTickerPause();
    m.Result = TRUE;
    return true;
  });
  // Shown, hidden, minimised or restored: the tickers run only while seen.
  SetMessageHandler(WM_WINDOWPOSCHANGED, [this](TMessage&) {
    UpdateTickerPause();
    // Only listened to: false lets the usual handling of the message go on.
    return false;
  });
  SetMessageHandler(WM_LANGUAGE_CHANGED, [](TMessage&) { return true; });
  if (ui::OpenTextSection()) ApplyLanguage();
}

// The panels were created with this form as their argument, so they are destroyed here, while the
// form and its other members are still whole.
TFmAlarmInfo::~TFmAlarmInfo() { recorders_.clear(); }

// Needs t.row set. labels and placed grow together, and placed starts with the very bounds the
// label is given; otherwise ShowTicker would compare against a position the label does not have
// and could skip a needed move.
void TFmAlarmInfo::MakeTicker(TickerBand& t, TPanel* band, int createdWidth, int) {
  t.band = band;
  for (int i = 0; i < t.row->lines(); ++i) {
    TLabel* l = new TLabel(this);
    l->AutoSize = false;
    // A label shows only while it holds a line (ShowTicker): the slots of
    // a row without lines lie on one another at the band's left.
    l->SetVisible(false);
    l->SetParent(band);
    l->SetBounds(0, 15, createdWidth, 15);
    l->Font()->SetColor(clLime);
    l->SetCaption("");
    t.labels.push_back(l);
    t.placed.push_back(RECT{0, 15, createdWidth, 30});
  }
}

void TFmAlarmInfo::ShowTicker(TickerBand& t) {
  // Each label is a window of its own: only what changed is moved, and a
  // hidden window's labels follow when it shows again.
  if (!Visible()) return;
  const auto& labels = t.row->labels();
  for (size_t i = 0; i < labels.size() && i < t.labels.size(); ++i) {
    if (t.labels[i]->Caption() != labels[i].text) t.labels[i]->SetCaption(labels[i].text);
    const bool holds = !labels[i].text.empty();
    if (t.labels[i]->Visible() != holds) t.labels[i]->SetVisible(holds);
    const RECT r{labels[i].left, 15, labels[i].left + labels[i].width, 30};
    RECT& placed = t.placed[i];
    // Top and height are the same for every label, so left and right decide. A label at left 100,
    // width 80 is placed as 100 to 180; at left 99 it becomes 99 to 179 and is moved.
    if (r.left == placed.left && r.right == placed.right) continue;
    t.labels[i]->SetBounds(r.left, r.top, labels[i].width, 15);
    placed = r;
  }
}

bool TFmAlarmInfo::TickerHasLines() const {
  for (const TickerBand* t : {&upper_, &lower_})
    for (const std::string& line : t->row->texts())
      if (!line.empty()) return true;
  return false;
}

// Changes the row only; the labels follow at the next ShowTicker. The row gets a function that
// measures a line in pixels with the labels' own font, so that the width it reckons with is the
// width drawn.
void TFmAlarmInfo::PushTicker(TickerBand& t, const std::string& line) {
  HFONT font = t.labels.empty() ? nullptr : t.labels[0]->EffectiveFont();
  t.row->Push(line, [font](const std::string& s) {
    ScreenDc screen;
    HGDIOBJ old = font ? SelectObject(screen.dc, font) : nullptr;
    SIZE size{};
    GetTextExtentPoint32A(screen.dc, s.c_str(), int(s.size()), &size);
    // The font belongs to the label, so it is taken out of the DC before ScreenDc releases that.
    if (old) SelectObject(screen.dc, old);
    return int(size.cx);
  });
  // Rows without a line have nothing to move; the clock waits for the first.
  Timer1->SetHeld(false);
}

void TFmAlarmInfo::ShowPushedTickers() {
  ShowTicker(upper_);
  ShowTicker(lower_);
}

void TFmAlarmInfo::PushExternalTicker(const std::string& line) { PushTicker(upper_, line); }

void TFmAlarmInfo::PushRecorderTicker(const std::string& line) { PushTicker(lower_, line); }

void TFmAlarmInfo::Timer1Timer(TObject*) {
  upper_.row->Tick(0, Panel1->Width());
  lower_.row->Tick(0, Panel2->Width());
  ShowTicker(upper_);
  ShowTicker(lower_);
}

void TFmAlarmInfo::UpdateTickerPause() {
  // A hidden or minimised window's tickers stand still: nobody sees them
  // move, and their clock would cost the idle tray program its time.
  if (!IsWindowVisible(Handle()) || IsIconic(Handle())) {
    Timer1->SetEnabled(false);
    return;
  }
  POINT p{};
  GetCursorPos(&p);
  RECT w;
  GetWindowRect(Handle(), &w);
  auto over = [&](TPanel* band) { return p.y > w.top + band->Top() && p.y < w.top + band->Top() + band->Height(); };
  // One timer drives both rows, so the pointer on either band stops both.
  Timer1->SetEnabled(!over(Panel1) && !over(Panel2));
}

// Searches from the front and gives -1 for an unknown address. The result is also the row in
// LstvIP, good until the next removal.
int TFmAlarmInfo::RecorderIndex(const std::string& address) const {
  for (size_t i = 0; i < recorders_.size(); ++i)
    if (recorders_[i].address == address) return int(i);
  return -1;
}

// The panel stays where it is when recorders_ grows, as only the pointer to it moves;
// RemoveRecorder destroys it, so the result must not be kept beyond that.
RecorderLogPanel* TFmAlarmInfo::FindRecorderPanel(const std::string& address) const {
  const int i = RecorderIndex(address);
  return i < 0 ? nullptr : recorders_[size_t(i)].panel.get();
}

void TFmAlarmInfo::AddRecorder(const std::string& caption, const std::string& address) {
  TListItem* row = LstvIP->Items->Add();
  row->SetCaption(caption);
  recorders_.push_back({std::make_unique<RecorderLogPanel>(this), address});
  // The first recorder is selected at once. This comes after push_back because the selection
  // handler looks the panel up in recorders_. The address is not checked for being listed already.
  if (recorders_.size() == 1) LstvIP->SetItemIndex(0);
}

// Rows out of range are ignored. reselect_ remembers where the selection was and moves up with the
// rows: if selected row 5 goes, it is 5, and if row 2 goes next, it is 4.
void TFmAlarmInfo::RemoveRecorder(int row) {
  if (row < 0 || size_t(row) >= recorders_.size()) return;
  // Selecting shows the recorder's panel, which builds its windows: a run of
  // removals selects once, at SettleSelection, not once per removal.
  if (LstvIP->ItemIndex() == row)
    reselect_ = row;
  else if (reselect_ > row)
    --reselect_;
  LstvIP->Items->Item(row)->Delete();
  recorders_.erase(recorders_.begin() + row);
}

// Does nothing if no selected row was removed or another has been selected since. Otherwise the
// row that moved into the gap is selected, or the last one: with reselect_ 4 and four recorders
// left, row 3.
void TFmAlarmInfo::SettleSelection() {
  const int row = reselect_;
  reselect_ = -1;
  if (row < 0 || recorders_.empty() || LstvIP->ItemIndex() >= 0) return;
  LstvIP->SetItemIndex(std::min(row, int(recorders_.size()) - 1));
}

void TFmAlarmInfo::SetRecorderImage(int row, int image) {
  LVITEMA item{};
  // The mask names the picture alone, so the row's caption is left as it is.
  item.mask = LVIF_IMAGE;
  item.iItem = row;
  item.iImage = image;
  SendMessageA(LstvIP->Handle(), LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

void TFmAlarmInfo::SetRecorderCaption(int row, const std::string& caption) {
  if (row < 0 || row >= LstvIP->Items->Count()) return;
  TListItem* item = LstvIP->Items->Item(row);
  if (item->Caption() != caption) item->SetCaption(caption);
}

void TFmAlarmInfo::SetNotShown(uint64_t count) {
  // The plain caption is saved only while no count is in it, so later counts replace the earlier
  // one instead of adding to it.
  if (notShown_ == 0) caption_ = Caption();
  notShown_ = count;
  if (count == 0) {
    SetCaption(caption_);
    return;
  }
  std::string said = ui::LoadText("ID_ALARMINFO_NOTSHOWN");
  // Replaced by hand rather than used as a format, so other percent signs in a translated text do
  // no harm. With 12, "%d skipped" gives "12 skipped"; a text without "%d" gets the number in
  // front.
  const size_t at = said.find("%d");
  if (at == std::string::npos) said = std::to_string(count) + " " + said;
  else said.replace(at, 2, std::to_string(count));
  SetCaption(caption_ + "  -  " + said);
}

void TFmAlarmInfo::ApplyLanguage() {
  // The template views' headers too, which show until a recorder is chosen.
  ApplyTexts();
  if (notShown_) {
    // Taken anew after ApplyTexts, since the caption saved before is in the previous language.
    caption_ = Caption();
    SetNotShown(notShown_);
  }
  for (Recorder& r : recorders_) {
    // Rows already listed are not translated but dropped; the log files are untouched.
    r.panel->ExternalAlarms->Items->Clear();
    r.panel->Users->Items->Clear();
    r.panel->RunLog->Items->Clear();
    r.panel->Disks->Items->Clear();
    r.panel->Title->SetWidth(404);
    r.panel->Title->SetCaption(ui::LoadText("ID_ALARMINFO_LP1"));
    r.panel->ApplyColumnTexts();
  }
  ShowView(0);
}

// Acts on the selected recorder only; with none selected, not even the menu mark changes.
void TFmAlarmInfo::ShowView(int item) {
  TListItem* selected = LstvIP->Selected();
  if (!selected) return;
  const int i = selected->Index();
  if (i < 0 || size_t(i) >= recorders_.size()) return;
  RecorderLogPanel* panel = recorders_[size_t(i)].panel.get();
  for (int v = 0; v < 5; ++v) panel->View(v)->SetVisible(v == item);
  const std::string title = ui::LoadText(kViewTitles[item]);
  panel->Title->SetWidth(404);
  panel->Title->SetCaption(title);
  LabStatename->SetCaption(title);
  for (int k = 0; k < 5; ++k) N[k]->SetChecked(k == item);
}

void TFmAlarmInfo::LstvIPSelectItem(TObject*, TListItem*, bool selected) {
  // The list reports a row losing the selection as well as one gaining it, so the handler goes by
  // what is selected now. With nothing selected, the panel last shown stays.
  TListItem* row = LstvIP->Selected();
  if (!selected && !row) return;
  if (!row) return;
  for (Recorder& r : recorders_)
    if (r.panel->Panel->Visible()) r.panel->Panel->SetVisible(false);
  const int i = row->Index();
  if (i < 0 || size_t(i) >= recorders_.size()) return;
  // Attach comes before the panel is made visible, and only for the recorder chosen, so recorders
  // never looked at do not cost their windows.
  recorders_[size_t(i)].panel->Attach();
  recorders_[size_t(i)].panel->Panel->SetVisible(true);
  Panel3->SetVisible(false);
  for (int k = 0; k < 5; ++k)
    if (N[k]->Checked()) {
      // The view follows the menu mark, so the operator keeps the same kind of view when going
      // from one recorder to the next.
      ShowView(k);
      break;
    }
}

void TFmAlarmInfo::LstvIPClick(TObject*) {
  // A click on the list's empty part clears the selection; the first row is taken then.
  if (!LstvIP->Selected() && LstvIP->Items->Count() > 0) LstvIP->SetItemIndex(0);
}

// The file is the log folder, the prefix, the recorder's address and ".log" joined as they are, so
// LogFolder has to end with its separator. Needs FmMain.
void TFmAlarmInfo::OpenLog(const std::string& prefix) {
  if (LstvIP->Items->Count() == 0) {
    ui::ShowBox(ui::BoxKind::Information, ui::LoadText("ID_ALARMINFO_MSGCAP1"));
    return;
  }
  if (!LstvIP->Selected()) LstvIP->SetItemIndex(0);
  const int i = LstvIP->ItemIndex();
  if (i < 0 || size_t(i) >= recorders_.size()) return;
  const std::string path = FmMain->LogFolder() + prefix + recorders_[size_t(i)].address + ".log";
  // Checked first because Notepad would otherwise ask whether to create the missing file; the
  // operator is told there is no log instead.
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
    // Quoted: a program folder with a space would otherwise split the path.
    const std::string parameter = "\"" + path + "\"";
    ShellExecuteA(Handle(), "open", "notepad.exe", parameter.c_str(), nullptr, SW_SHOWNORMAL);
  } else {
    ui::ShowBox(ui::BoxKind::Information, ui::LoadText("ID_ALARMINFO_MSGCAP2"));
  }
}
