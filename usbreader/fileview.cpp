#include "usbreader/fileview.h"

#include <algorithm>
#include <cstdio>

#include "usbreader/core/records.h"
#include "usbreader/core/texts.h"
#include "usbreader/kestrumlib.h"

namespace dorrak {
namespace {
struct Column {
  const char* id;
  int width;
};
const Column kColumns[] = {{"IDS_LIST_NUM", 40},
                           {"IDS_CHANNEL_NUM", 75},
                           {"IDD_SEARCHCONDITION_STATIC_3", 128},
                           {"IDD_SEARCHCONDITION_STATIC_4", 128},
                           {"IDS_RECORDE_TYPE", 70},
                           {"IDS_RECORDE_QUALITY", 68},
                           {"IDS_LIST_AUDIO", 40}};

std::string ValueText(const char* id, uint32_t value) {
  return id ? ui::LoadText(id) : std::to_string(value);
}

void Inform(const char* id) { ui::MessageBoxById(id, "IDD_M_TITLE1", MB_OK | MB_ICONINFORMATION); }
}  // namespace

TFileView::TFileView(TForm* form, TControl* parent) : form_(form) {
  list_ = new TListView(form);
  list_->SetCtlId(0xE901);
  list_->MultiSelect = true;
  list_->HideSelection = false;
  list_->SetAlign(alClient);
  list_->SetParent(parent);
  AddColumns();
  list_->OnColumnClick = [this](TObject*, TListColumn* c) { Sort(c->Index()); };

  menu_ = new TPopupMenu(form);
  play_ = menu_->Items->AddItem("Play", [this](TObject*) { Play(); });
  play_->SetCommand(kCommandPlay);
  download_ = menu_->Items->AddItem("Download", [this](TObject*) { Download(); });
  download_->SetCommand(kCommandDownload);
  // The menu comes after the list's own handling of the press (it selects the row pressed).
  list_->SetMessageHandler(WM_RBUTTONDOWN, [this](TMessage& m) {
    list_->CallDefault(m);
    play_->SetCaption(ui::LoadTextOr("IDD_CONTROL_PLAY", "Play"));
    download_->SetCaption(ui::LoadTextOr("ID_USB_DOWNLOAD", "Download"));
    TPoint p = list_->ClientToScreen(TPoint(static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam))));
    menu_->Popup(p.X, p.Y);
    return true;
  });
}

void TFileView::AddColumns() {
  list_->Columns->Clear();
  for (const Column& c : kColumns) {
    TListColumn* col = list_->Columns->Add();
    col->SetCaption(ui::LoadText(c.id));
    col->SetWidth(c.width);
  }
}

void TFileView::ReloadTexts() {
  AddColumns();
  if (disk_ && session_ != -1) ShowFiles(disk_, session_);
}

void TFileView::ShowFiles(void* disk, int session) {
  list_->Items->Clear();
  disk_ = disk;
  session_ = session;
  sortColumn_ = 0;
  ascending_ = true;
  sorted_ = false;
  if (!disk || session < 0) return;
  const void* s = Kestrum().GetSession(disk, session);
  if (!s) return;
  const uint32_t count = std::min(ReadSession(s).file_count, kMaxFiles);
  list_->Items->BeginUpdate();
  for (uint32_t i = 0; i < count; ++i) {
    const void* f = Kestrum().GetFile(disk, session, static_cast<int>(i));
    if (!f) break;
    const FileInfo file = ReadFile(f);
    TListItem* row = list_->Items->Add();
    row->SetCaption(std::to_string(i));
    row->SubItems->Add(std::to_string(file.channel));
    row->SubItems->Add(DateTimeText(file.start));
    row->SubItems->Add(DateTimeText(file.end));
    row->SubItems->Add(ValueText(TypeTextId(file.type), file.type));
    row->SubItems->Add(ValueText(QualityTextId(file.quality), file.quality));
    row->SubItems->Add(ValueText(AudioTextId(file.audio), file.audio));
    row->Data = reinterpret_cast<void*>(static_cast<uintptr_t>(RowData(static_cast<uint32_t>(session), i)));
  }
  list_->Items->EndUpdate();
}

void TFileView::Sort(int column) {
  if (sorted_ && column == sortColumn_) {
    ascending_ = !ascending_;
  } else {
    sortColumn_ = column;
    ascending_ = true;
  }
  sorted_ = true;
  struct Row {
    std::vector<std::string> cells;
    void* data;
    bool selected;
  };
  std::vector<Row> rows;
  for (int i = 0; i < list_->Items->Count(); ++i) {
    TListItem* it = list_->Items->Item(i);
    Row r{{it->Caption()}, it->Data, it->Selected()};
    for (int s = 0; s < it->SubItems->Count(); ++s) r.cells.push_back(it->SubItems->Strings(s));
    rows.push_back(std::move(r));
  }
  const size_t col = static_cast<size_t>(column);
  std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
    const std::string& x = col < a.cells.size() ? a.cells[col] : std::string();
    const std::string& y = col < b.cells.size() ? b.cells[col] : std::string();
    const int c = CompareCells(column, x, y);
    return ascending_ ? c < 0 : c > 0;
  });
  list_->Items->BeginUpdate();
  list_->Items->Clear();
  for (const Row& r : rows) {
    TListItem* it = list_->Items->Add();
    it->SetCaption(r.cells[0]);
    for (size_t s = 1; s < r.cells.size(); ++s) it->SubItems->Add(r.cells[s]);
    it->Data = r.data;
    if (r.selected) it->SetSelected(true);
  }
  list_->Items->EndUpdate();
}

void TFileView::Play() {
  const int n = list_->SelCount();
  if (n == 0) return Inform("IDD_M_11");
  if (n > 1) return Inform("IDD_M_12");
  if (OnPlay) OnPlay(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(list_->Selected()->Data)));
}

void TFileView::Download() {
  std::vector<uint32_t> rows;
  for (int i = 0; i < list_->Items->Count(); ++i)
    if (list_->Items->Item(i)->Selected())
      rows.push_back(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(list_->Items->Item(i)->Data)));
  if (rows.empty()) return Inform("IDD_M_10");
  if (OnDownload) OnDownload(rows);
}

}  // namespace dorrak
