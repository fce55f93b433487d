/*
 * Collects the conditions of a recorder search and hands over to a result list. The constructor
 * builds the controls and presets the last 24 hours; activation then names and enables the channel
 * boxes from the host book entry whose name equals AdminHostName. OKClick copies the four pickers
 * into Request, checks both ends and only then calls ShowResults, so that callback must be set for
 * a search to run. The channel choice is not part of what OKClick stores: GetChannelMask reads it
 * from the boxes at the moment it is called.
 */
#include "client/F_search_condition.h"

#include "client/Adminsession.h"
#include "client/Dialogparts.h"
#include "client/Shell.h"
#include "recorder/hostbook/hostbook.h"
#include "ui/dialogs.h"

TSearchCondition* SearchCondition = nullptr;

namespace {

// Local time moved back by whole days. FILETIME counts steps of 100 ns, so one day is 24 * 3600 *
// 10000000 = 864000000000 of them; subtracting there leaves month and year ends to the conversion
// back, as from 1 January to 31 December.
SYSTEMTIME Today(int daysBack) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  if (daysBack == 0) return now;
  FILETIME ft;
  SystemTimeToFileTime(&now, &ft);
  ULARGE_INTEGER v;
  v.LowPart = ft.dwLowDateTime;
  v.HighPart = ft.dwHighDateTime;
  v.QuadPart -= static_cast<ULONGLONG>(daysBack) * 24ULL * 3600ULL * 10000000ULL;
  ft.dwLowDateTime = v.LowPart;
  ft.dwHighDateTime = v.HighPart;
  SYSTEMTIME out;
  FileTimeToSystemTime(&ft, &out);
  return out;
}

// The counts for which FormActivate opens channel boxes. A host without a "num" attribute is read
// as 0, which fails here and leaves the boxes blank and disabled.
bool IsRecorderChannelCount(int n) { return n == 2 || n == 4 || n == 8 || n == 13 || n == 16; }

}  // namespace

TSearchCondition::TSearchCondition(TComponent* AOwner) : TForm(AOwner, "TSearchCondition") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption("Remote file playback search");
  Texts.Caption(this, "ID_SEARCHCOND_C");
  SetClientSize(420, 300);
  OnActivate = [this](TObject* s) { FormActivate(s); };

  GroupBox1 = ui::Make<TGroupBox>(this, {this, 8, 8, 196, 244, "Channels", "ID_SEARCHCOND_GC"});
  StaticText2 = ui::Make<TStaticText>(this, {this, 216, 16, 190, 17, "File start time:", "ID_SEARCHCOND_LC1"});
  StaticText1 = ui::Make<TStaticText>(this, {this, 216, 94, 190, 17, "File end time:", "ID_SEARCHCOND_LC2"});
  Cancel = ui::Make<TButton>(this, {this, 330, 264, 80, 26, "Cancel", "IDCANCEL"});
  Cancel->ModalResult = mrCancel;
  CancelButton = Cancel;
  OK = ui::Make<TButton>(this, {this, 240, 264, 80, 26, "OK", "IDOK"});
  OK->SetDefault(true);
  // OK gets no ModalResult here, unlike Cancel: OKClick decides whether the dialog closes.
  OK->OnClick = [this](TObject* s) { OKClick(s); };
  for (int k = 0; k < 16; ++k) {
    // Two columns, filled row by row: k = 5 is column 1, row 2, so x = 18 + 92 = 110 and y = 30 +
    // 54 = 84.
    CB[k] = ui::Make<TCheckBox>(this, {this, 18 + (k % 2) * 92, 30 + (k / 2) * 27, 86, 21});
    CB[k]->SetCaption(ui::LoadTextOr("IDS_HOSTSET_CHANNEL", "Channel ") + std::to_string(k + 1));
  }
  dBegin = ui::Make<TDateTimePicker>(this, {this, 216, 38, 110, 23}, [](TDateTimePicker* c) { c->Kind = dtkDate; });
  tBegin = ui::Make<TDateTimePicker>(this, {this, 216, 64, 110, 23}, [](TDateTimePicker* c) { c->Kind = dtkTime; });
  dEnd = ui::Make<TDateTimePicker>(this, {this, 216, 116, 110, 23}, [](TDateTimePicker* c) { c->Kind = dtkDate; });
  tEnd = ui::Make<TDateTimePicker>(this, {this, 216, 142, 110, 23}, [](TDateTimePicker* c) { c->Kind = dtkTime; });
  EdtCardno = ui::Make<TEdit>(this, {this, 216, 204, 190, 23});
  EdtCardno->SetMaxLength(20);
  EdtCardno->SetEnabled(false);
  CbxCardno = ui::Make<TCheckBox>(this, {this, 216, 178, 190, 21, "Card number:", "ID_SEARCHCOND_CARDNO"});
  CbxCardno->OnClick = [this](TObject* s) { CbxCardnoClick(s); };

  const SYSTEMTIME yesterday = Today(1), now = Today(0);
  dBegin->SetDateTime(yesterday);
  tBegin->SetDateTime(now);
  dEnd->SetDateTime(now);
  tEnd->SetDateTime(now);
}

uint16_t TSearchCondition::GetChannelMask() const {
  uint16_t mask = 0;
  // A box counts when checked, enabled or not.
  for (int k = 0; k < 16; ++k) {
    // Channels 1 and 3 checked give 1 | 4 = 5.
    if (CB[k]->Checked()) mask = static_cast<uint16_t>(mask | (1u << k));
  }
  return mask;
}

void TSearchCondition::FormActivate(TObject*) {
  int count = 0;
  TBookNode recorder;
  TBookNode root = MainHostBook()->Root();
  for (const TBookNode& host : root ? root.Children() : std::vector<TBookNode>()) {
    if (host.Attribute("Name") == AdminHostName) {
      recorder = host;
      count = host.AttributeIntDef("num", 0);
      break;
    }
  }
  for (TCheckBox* box : CB) {
    // Blank boxes first, so that no caption of an earlier recorder stays when the lookup found no
    // match.
    box->SetEnabled(false);
    box->SetCaption("");
  }
  CbxCardno->SetEnabled(false);
  CbxCardno->SetCaption("");
  CbxCardno->SetEnabled(true);
  // A recorder missing from the host book, or with fewer channel entries
  // than its count, leaves its channels unnamed instead of failing.
  if (recorder && IsRecorderChannelCount(count)) {
    const std::vector<TBookNode> channels = recorder.Children();
    for (int k = 0; k < 16; ++k) {
      if (k >= count) {
        ChannelNames[k].clear();
        continue;
      }
      // Entries are matched by position: child k names channel k + 1. With a count of 8 and 6
      // children, boxes 7 and 8 are still enabled, with an empty name.
      TBookNode channel = k < static_cast<int>(channels.size()) ? channels[static_cast<size_t>(k)] : TBookNode();
      const std::string name = channel ? channel.Attribute("Name") : std::string();
      CB[k]->SetEnabled(true);
      CB[k]->SetCaption(ShownName(name));
      // Keeps the book's own text, not the ShownName form used for the caption.
      ChannelNames[k] = name;
    }
  }
  Texts.Load();
}

void TSearchCondition::CbxCardnoClick(TObject*) {
  EdtCardno->SetEnabled(CbxCardno->Checked());
  if (CbxCardno->Checked()) EdtCardno->SetFocus();
}

void TSearchCondition::OKClick(TObject*) {
  struct Side {
    TDateTimePicker* date;
    TDateTimePicker* time;
    proto::DVRTIME* into;
  } sides[] = {{dBegin, tBegin, &Request.start}, {dEnd, tEnd, &Request.end}};
  Request.constant = 1;
  for (const Side& s : sides) {
    const SYSTEMTIME d = s.date->DateTime(), t = s.time->DateTime();
    *s.into = proto::DVRTIME{d.wYear, static_cast<uint8_t>(d.wMonth), static_cast<uint8_t>(d.wDay),
                              static_cast<uint8_t>(t.wHour), static_cast<uint8_t>(t.wMinute),
                              static_cast<uint8_t>(t.wSecond)};
    const TDvrDate date{d.wYear, static_cast<uint8_t>(d.wMonth), static_cast<uint8_t>(d.wDay)};
    const TDvrClock clock{static_cast<uint8_t>(t.wHour), static_cast<uint8_t>(t.wMinute)};
    // Only date, hour and minute are checked. A refusal returns before any result list opens and
    // puts the focus on the date of the side at fault.
    if (!IsValidDateTime(&date, &clock)) {
      ui::ShowBoxById(ui::BoxKind::Error, "IDM_M32");
      s.date->SetFocus();
      return;
    }
  }
  if (EdtCardno->Text().empty()) {
    CbxCardno->SetChecked(false);
    EdtCardno->SetEnabled(false);
  }
  // Without a callback this counts as a cancel. Anything but mrOk keeps the dialog open, so the
  // conditions can be changed and searched again.
  const TModalResult r = ShowResults ? ShowResults(this) : mrCancel;
  if (r == mrOk) SetModalResult(mrOk);
}
