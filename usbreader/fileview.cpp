#include "usbreader/fileview.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "suite/messages.h"
#include "ui/dialogs.h"
#include "ui/ownerdatalist.h"
#include "usbreader/core/records.h"
#include "usbreader/core/texts.h"
#include "usbreader/kestrumlib.h"

namespace dorrak {
namespace {
constexpr UINT WM_LIST_FILES = WM_PRIVATE(45);
// What a slice of rows takes at most, so that the window answers within
// 100 ms also on a busy machine. The first comes with the session's choice,
// which costs the tree and the status bar their own time.
constexpr std::chrono::milliseconds kSliceTime(20), kFirstSliceTime(5);
// Each new row count costs the list about as much as a slice (its scroll bar
// is laid anew), so the rows come into sight with the second slice, then at
// this pace and at the end; a session listed in its first slice at once.
constexpr std::chrono::milliseconds kShowEvery(250);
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

void Inform(const char* id) { ui::ShowBoxById(ui::BoxKind::Information, id); }
}  // namespace

// The list asks for the cells it shows, so a session of tens of thousands of
// files is listed and sorted without a window item per row.
class TFileList : public TOwnerDataListView {
 public:
  explicit TFileList(TComponent* owner) : TOwnerDataListView(owner) {}
};

TFileView::TFileView(TForm* form, TControl* parent) : form_(form) {
  list_ = new TFileList(form);
  list_->CellText = [this](int row, int column) { return Cell(row, column); };
  list_->SetCtlId(0xE901);
  list_->MultiSelect = true;
  list_->HideSelection = false;
  list_->SetAlign(alClient);
  list_->SetParent(parent);
  AddColumns();
  list_->OnColumnClick = [this](TObject*, TListColumn* c) { Sort(c->Index()); };
  slices_.reset(new TSlices(list_, WM_LIST_FILES, [this] {
    return AddRows(std::chrono::steady_clock::now() + (rows_.empty() ? kFirstSliceTime : kSliceTime));
  }));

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

TListView* TFileView::List() const { return list_; }

const std::string* TFileView::ValueText(const char* id, uint32_t value) {
  std::string key = id ? std::string(id) : "#" + std::to_string(value);
  for (const auto& v : valueIndex_)
    if (v.first == key) return v.second;
  valueTexts_.push_back(std::make_unique<std::string>(id ? ui::LoadText(id) : std::to_string(value)));
  valueIndex_.emplace_back(std::move(key), valueTexts_.back().get());
  return valueTexts_.back().get();
}

std::string TFileView::Cell(int row, int column) const {
  if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return std::string();
  const FileRow& r = rows_[static_cast<size_t>(row)];
  switch (column) {
    case 0: return std::to_string(RowFile(r.data));
    case 1: return std::to_string(r.channel);
    case 2: return r.start;
    case 3: return r.end;
    case 4: return *r.type;
    case 5: return *r.quality;
    case 6: return *r.audio;
    default: return std::string();
  }
}

void TFileView::ShowFiles(void* disk, int session) {
  slices_->Stop();
  listing_ = false;
  shownRows_ = 0;
  list_->SelectOnly({});
  list_->SetRowCount(0);
  rows_.clear();
  valueTexts_.clear();
  valueIndex_.clear();
  disk_ = disk;
  session_ = session;
  sortColumn_ = 0;
  ascending_ = true;
  sorted_ = false;
  if (!disk || session < 0) return;
  const void* s = Kestrum().GetSession(disk, session);
  if (!s) return;
  count_ = std::min(ReadSession(s).file_count, kMaxFiles);
  rows_.reserve(count_);
  listing_ = true;
  slices_->Restart();
}

bool TFileView::AddRows(std::chrono::steady_clock::time_point until) {
  if (!listing_) return false;
  // The clock is read every few rows: a row takes microseconds.
  constexpr uint32_t kRowsBetweenLooks = 64;
  const uint32_t first = static_cast<uint32_t>(rows_.size());
  for (uint32_t i = first; i < count_; ++i) {
    if (i % kRowsBetweenLooks == 0 && i > first && std::chrono::steady_clock::now() >= until) break;
    const void* f = Kestrum().GetFile(disk_, session_, static_cast<int>(i));
    if (!f) {
      count_ = i;
      break;
    }
    const FileInfo file = ReadFile(f);
    FileRow row;
    row.data = RowData(static_cast<uint32_t>(session_), i);
    row.channel = file.channel;
    row.channelKey = std::strtol(std::to_string(file.channel).c_str(), nullptr, 10);
    row.start = DateTimeText(file.start);
    row.end = DateTimeText(file.end);
    row.type = ValueText(TypeTextId(file.type), file.type);
    row.quality = ValueText(QualityTextId(file.quality), file.quality);
    row.audio = ValueText(AudioTextId(file.audio), file.audio);
    rows_.push_back(std::move(row));
  }
  listing_ = rows_.size() < count_;
  const auto now = std::chrono::steady_clock::now();
  if (!listing_ || (first > 0 && (shownRows_ == 0 || now - shown_ >= kShowEvery))) {
    shownRows_ = static_cast<uint32_t>(rows_.size());
    list_->SetRowCount(static_cast<int>(shownRows_));
    shown_ = now;
  }
  return listing_;
}

void TFileView::Sort(int column) {
  // The rows still to come are listed first: a sort orders them all.
  if (listing_) {
    slices_->Stop();
    AddRows(std::chrono::steady_clock::time_point::max());
  }
  if (sorted_ && column == sortColumn_) {
    ascending_ = !ascending_;
  } else {
    sortColumn_ = column;
    ascending_ = true;
  }
  sorted_ = true;
  const std::vector<uint32_t> chosen = SelectedRows();
  auto compare = [column](const FileRow& a, const FileRow& b) -> int {
    switch (column) {
      case 0: {
        const uint32_t x = RowFile(a.data), y = RowFile(b.data);
        return x < y ? -1 : x > y ? 1 : 0;
      }
      case 1: return a.channelKey < b.channelKey ? -1 : a.channelKey > b.channelKey ? 1 : 0;
      case 2: return CompareCells(column, a.start, b.start);
      case 3: return CompareCells(column, a.end, b.end);
      case 4: return a.type == b.type ? 0 : CompareCells(column, *a.type, *b.type);
      case 5: return a.quality == b.quality ? 0 : CompareCells(column, *a.quality, *b.quality);
      case 6: return a.audio == b.audio ? 0 : CompareCells(column, *a.audio, *b.audio);
      default: return 0;
    }
  };
  const bool up = ascending_;
  std::stable_sort(rows_.begin(), rows_.end(), [&](const FileRow& a, const FileRow& b) {
    const int c = compare(a, b);
    return up ? c < 0 : c > 0;
  });
  // The chosen rows stay chosen where they went.
  std::vector<int> at;
  if (!chosen.empty()) {
    std::vector<uint32_t> sortedChosen(chosen);
    std::sort(sortedChosen.begin(), sortedChosen.end());
    for (size_t i = 0; i < rows_.size(); ++i)
      if (std::binary_search(sortedChosen.begin(), sortedChosen.end(), rows_[i].data)) at.push_back(static_cast<int>(i));
  }
  list_->SelectOnly(at);
  list_->Invalidate();
}

std::vector<uint32_t> TFileView::SelectedRows() const {
  std::vector<uint32_t> rows;
  for (int i : list_->SelectedRows())
    if (static_cast<size_t>(i) < rows_.size()) rows.push_back(rows_[static_cast<size_t>(i)].data);
  return rows;
}

void TFileView::Play() {
  const std::vector<uint32_t> rows = SelectedRows();
  if (rows.empty()) return Inform("IDD_M_11");
  if (rows.size() > 1) return Inform("IDD_M_12");
  if (OnPlay) OnPlay(rows[0]);
}

void TFileView::Download() {
  const std::vector<uint32_t> rows = SelectedRows();
  if (rows.empty()) return Inform("IDD_M_10");
  if (OnDownload) OnDownload(rows);
}

}  // namespace dorrak
