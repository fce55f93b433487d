#include "usbreader/mainframe.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

#include "outside/language/language.h"
#include "suite/messages.h"
#include "usbreader/copydlg.h"
#include "usbreader/core/records.h"
#include "usbreader/core/texts.h"
#include "usbreader/kestrumlib.h"
#include "usbreader/playdlg.h"
#include "usbreader/selectusb.h"
#include "ui/dialogs.h"

namespace dorrak {
namespace {

constexpr UINT WM_DISK_OPENED = WM_PRIVATE(43);
constexpr UINT WM_FILL_TREE = WM_PRIVATE(44);
// A slice, with the layout of what it added, takes about this long: the
// number of sessions a slice adds follows the time the last one took.
constexpr std::chrono::microseconds kSliceTime(30000);
// Each slice lays out the tree it has grown so far once, so the slices may not
// get small: a busy machine stretches the time a slice took, and slices sized
// down to a few dozen sessions would lay the tree out thousands of times.
constexpr uint32_t kFirstSlice = 256, kLeastSlice = 1024, kMostSlice = 16384;
// Items an emptying slice removes whatever the time it took: each costs the
// control a look through all the others, so the slices of a large tree are
// cut by time alone.
constexpr uint32_t kLeastRemoved = 64;

// Gives up a job: a disk the library has already handed over is closed here,
// one still coming is closed by the worker.
void GiveUp(DiskOpening& job) {
  void* orphan = nullptr;
  {
    std::lock_guard<std::mutex> g(job.lock);
    job.given_up = true;
    std::swap(orphan, job.disk);
  }
  if (orphan) Kestrum().CloseDisk(orphan);
}

void OpenWork(std::shared_ptr<DiskOpening> job, int index, HWND window) {
  void* disk = Kestrum().OpenDisk(index);
  bool kept = false;
  {
    std::lock_guard<std::mutex> g(job->lock);
    if (!job->given_up) {
      job->disk = disk;
      job->answered = kept = true;
      disk = nullptr;
    }
  }
  if (disk) Kestrum().CloseDisk(disk);
  // A window already gone takes no answer: the disk is not left open.
  if (kept && !PostMessageA(window, WM_DISK_OPENED, 0, 0)) GiveUp(*job);
}

// A strip of plain pictures, one colour each, on a transparent ground.
HBITMAP Pictures(const COLORREF* colours, int count, COLORREF ground) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 16 * count, 16);
  HGDIOBJ old = SelectObject(dc, bmp);
  HBRUSH g = CreateSolidBrush(ground);
  RECT all{0, 0, 16 * count, 16};
  FillRect(dc, &all, g);
  DeleteObject(g);
  for (int i = 0; i < count; ++i) {
    HBRUSH b = CreateSolidBrush(colours[i]);
    RECT r{16 * i + 2, 3, 16 * i + 14, 13};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return bmp;
}

bool SectionLoads() { return (OpenStrings("Dorrak") & 0xFF) != 0; }

class TAboutDlg : public TForm {
 public:
  explicit TAboutDlg(TComponent* owner) : TForm(owner, "TAboutDlg") {
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetCaption("About Dorrak");
    SetClientSize(300, 100);
    auto* line1 = ui::Make<TLabel>(this, {this, 60, 14, 230, 16, "Dorrak Version 1.0"});
    auto* line2 = ui::Make<TLabel>(this, {this, 60, 36, 230, 16, "Copyright (C) 2005"});
    auto* ok = ui::Make<TButton>(this, {this, 215, 66, 75, 25, "OK", nullptr, IDOK});
    ok->ModalResult = mrOk;
    ok->SetDefault(true);
    ok->SetCancel(true);
    if (SectionLoads()) {
      SetCaption(ui::LoadText("IDD_ABOUTBOX_TITLE"));
      line1->SetCaption(ui::LoadText("IDD_ABOUTBOX_STATIC_1"));
      line2->SetCaption(ui::LoadText("IDD_ABOUTBOX_STATIC_2"));
      ok->SetCaption(ui::LoadText("ID_BTN_OK"));
    }
  }
};

}  // namespace

TMainFrame::TMainFrame(TComponent* owner) : TForm(owner, "TDorrakFrame") {
  SetCaption("Dorrak");
  SetBounds(0, 0, 800, 560);
  // The section is open before any text is asked for; without it the ids stay unanswered.
  const bool texts = SectionLoads();
  SetPosition(poScreenCenter);

  auto* menu = new TMainMenu(this);
  fileMenu_ = menu->Items->AddItem("&File");
  open_ = fileMenu_->AddItem("&Open", [this](TObject*) { OpenDisk(); });
  open_->SetCommand(kCommandOpen);
  close_ = fileMenu_->AddItem("&Close", [this](TObject*) { CloseDisk(); });
  close_->SetCommand(kCommandClose);
  clear_ = fileMenu_->AddItem("C&lear", [this](TObject*) { ClearDisk(); });
  clear_->SetCommand(kCommandClear);
  fileMenu_->AddItem("-");
  exit_ = fileMenu_->AddItem("E&xit", [this](TObject*) { Close(); });
  exit_->SetCommand(kCommandExit);
  helpMenu_ = menu->Items->AddItem("&Help");
  about_ = helpMenu_->AddItem("&About", [this](TObject*) { About(); });
  about_->SetCommand(kCommandAbout);
  SetMenu(menu);

  auto* barImages = new TImageList(this);
  const COLORREF barColours[] = {RGB(0, 128, 0), RGB(128, 0, 0), RGB(64, 64, 64), RGB(0, 0, 160)};
  HBITMAP strip = Pictures(barColours, 4, RGB(255, 0, 255));
  barImages->AddMasked(strip, RGB(255, 0, 255));
  DeleteObject(strip);
  bar_ = new TToolBar(this);
  bar_->SetCtlId(kToolBarId);
  bar_->SetImages(barImages);
  bar_->AddButton(kCommandOpen, 0);
  bar_->AddButton(kCommandClose, 1);
  bar_->AddSeparator();
  bar_->AddButton(kCommandExit, 2);
  bar_->AddSeparator();
  bar_->AddButton(kCommandAbout, 3);
  bar_->SetParent(this);

  status_ = new TStatusBar(this);
  status_->SetCtlId(kStatusBarId);
  status_->SetPanels({150, 150, 150, 150, -1});
  status_->SetParent(this);
  OnResize = [this](TObject*) { LayPanes(); };

  treeImages_ = new TImageList(this);
  const COLORREF treeColours[] = {RGB(96, 96, 96), RGB(0, 0, 200)};
  strip = Pictures(treeColours, 2, RGB(0, 255, 0));
  treeImages_->AddMasked(strip, RGB(0, 255, 0));
  DeleteObject(strip);
  tree_ = new TTreeView(this);
  tree_->SetCtlId(kTreeId);
  tree_->SetAlign(alLeft);
  tree_->SetWidth(200);
  tree_->SetImages(treeImages_->Handle());
  tree_->SetParent(this);
  tree_->SetHint(ui::LoadText("IDD_M_TOOL1"));
  tree_->SetShowHint(true);
  tree_->OnChange = [this](TObject*, TTreeNode* node) { TreeChanged(node); };

  (new TSplitter(this))->SetParent(this);   // between tree and list, by creation order
  files_.reset(new TFileView(this, this));
  files_->OnDownload = [this](const std::vector<uint32_t>& rows) {
    TCopyDlg dlg(this, disk_, rows, AppFolder + "Mpeg\\");
    dlg.ShowModal();
  };
  files_->OnPlay = [this](uint32_t row) {
    TPlayDlg dlg(this, disk_, static_cast<int>(RowSession(row)), static_cast<int>(RowFile(row)), AppFolder);
    playing_ = dlg.Handle();
    dlg.ShowModal();
    playing_ = nullptr;
  };
  files_->List()->SetHint(ui::LoadText("IDD_M_TOOL2"));
  files_->List()->SetShowHint(true);

  if (texts) LocaliseMenu();
  SetMessageHandler(WM_LANGUAGE_CHANGED, [this](TMessage&) {
    if (!SectionLoads()) return true;
    LocaliseMenu();
    if (treeDisk_) FillTree(treeDisk_);
    files_->ReloadTexts();
    ShowStatus(statusSession_);
    // An open playback dialog stays in front of the frame it disables.
    if (playing_) {
      SendMessageA(playing_, WM_LANGUAGE_CHANGED, 0, 0);
      SetForegroundWindow(playing_);
    } else {
      SetForegroundWindow(Handle());
    }
    return true;
  });
  // The wait cursor stands over the window while a disk is being opened;
  // the window keeps answering meanwhile.
  SetMessageHandler(WM_SETCURSOR, [this](TMessage& m) {
    if (!opening_ || LOWORD(m.LParam) != HTCLIENT) return false;
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    m.Result = TRUE;
    return true;
  });
  SetMessageHandler(WM_DISK_OPENED, [this](TMessage&) {
    DiskOpened();
    return true;
  });
  treeSlices_.reset(new TSlices(this, WM_FILL_TREE, [this] { return TreeSlice(); }));
  FillTree(nullptr);
  ShowStatus(-1);
  SetDiskCommands();
}

TMainFrame::~TMainFrame() {
  GiveUpOpening();
  if (disk_) Kestrum().CloseDisk(disk_);
}

void TMainFrame::LocaliseMenu() {
  fileMenu_->SetCaption(ui::LoadText("IDS_MENU_FILE"));
  open_->SetCaption(ui::LoadText("ID_USB_OPEN"));
  close_->SetCaption(ui::LoadText("ID_USB_CLOSE"));
  exit_->SetCaption(ui::LoadText("ID_APP_EXIT"));
  clear_->SetCaption(ui::LoadText("ID_USB_CLEAR"));
  helpMenu_->SetCaption(ui::LoadText("IDS_MENU_HELP"));
  about_->SetCaption(ui::LoadText("ID_APP_ABOUT"));
  // The buttons' tips name their menu commands, without the accelerator mark
  // and the dots of a command that asks more.
  struct Tip {
    int command;
    const char* id;
  };
  for (const Tip& t : {Tip{kCommandOpen, "ID_USB_OPEN"}, Tip{kCommandClose, "ID_USB_CLOSE"},
                       Tip{kCommandExit, "ID_APP_EXIT"}, Tip{kCommandAbout, "ID_APP_ABOUT"}}) {
    std::string text;
    for (char c : ui::LoadText(t.id))
      if (c != '&') text += c;
    while (!text.empty() && text.back() == '.') text.pop_back();
    bar_->SetButtonHint(t.command, text);
  }
}

void TMainFrame::SetDiskCommands() {
  const bool open = disk_ != nullptr;
  open_->SetEnabled(!open);
  close_->SetEnabled(open);
  clear_->SetEnabled(open);
  bar_->SetButtonEnabled(kCommandOpen, !open);
  bar_->SetButtonEnabled(kCommandClose, open);
}

void TMainFrame::FillTree(void* disk) {
  // A fill under way ends here; its slice already asked for is let go.
  treeSlices_->Stop();
  fill_.root = nullptr;
  // The items of the tree that was are removed a slice at a time: emptying
  // a tree of tens of thousands of sessions at once would hold the window
  // for seconds. The new disk's fill begins once they are gone, on an empty
  // control, where each of its items is found among its own only.
  tree_->Items->ClearLater();
  treeDisk_ = disk;
  fill_.waiting = disk != nullptr;
  // A disk of a few sessions, after a tree of a few, is in the tree before
  // this returns.
  treeSlices_->Restart();
}

void TMainFrame::BeginFill() {
  fill_.waiting = false;
  const DiskInfo info = ReadDisk(treeDisk_);
  TTreeNode* root = tree_->Items->AddChildObject(
      nullptr, SectionLoads() ? ui::LoadText("IDD_TREEVIEW_TITLE") : std::string("USB\xC9\xE8\xB1\xB8"), nullptr);
  root->SetImageIndex(0);
  TreeView_SetItemState(tree_->Handle(), root->ItemId(), TVIS_BOLD, TVIS_BOLD);
  fill_.root = root;
  fill_.node = ui::LoadText("IDD_TREEVIEW_NODE");
  fill_.next = 0;
  fill_.opened = false;
  fill_.slice = kFirstSlice;
  fill_.count = info.sessions > 0 ? std::min(static_cast<uint32_t>(info.sessions), kMaxSessions) : 0;
}

// A slice of the emptying under way, then, once it is done, of the fill.
bool TMainFrame::TreeSlice() {
  const auto start = std::chrono::steady_clock::now();
  // A tree of a few sessions goes in one slice whatever the time.
  uint32_t removed = 0;
  if (tree_->Items->Emptying())
    tree_->Items->DeleteSome(
        [&] { return ++removed < kLeastRemoved || std::chrono::steady_clock::now() - start < kSliceTime; });
  if (!tree_->Items->Emptying()) {
    if (fill_.waiting) BeginFill();
    if (fill_.root) FillSlice();
  }
  return tree_->Items->Emptying() || fill_.root;
}

// The root is opened with the first slice, so that each session's width is
// measured as its slice goes in, not all at once by the opening. The tree's
// drawing is held during a slice: the control lays its items out once a slice
// instead of once a session.
void TMainFrame::FillSlice() {
  if (!fill_.root) return;
  const auto start = std::chrono::steady_clock::now();
  const uint32_t end = std::min(fill_.count, fill_.next + fill_.slice);
  tree_->Items->BeginUpdate();
  for (uint32_t i = fill_.next; i < end; ++i) {
    tree_->Items->AddChildObject(fill_.root, fill_.node + std::to_string(i),
                                 reinterpret_cast<void*>(static_cast<uintptr_t>(i)), 1);
  }
  if (!fill_.opened) {
    fill_.opened = true;
    fill_.root->Expand();
  }
  tree_->Items->EndUpdate();
  const uint32_t added = end - fill_.next;
  fill_.next = end;
  if (fill_.next < fill_.count) {
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    // One slice that went quickly (the machine let the thread be) does not
    // make the next many times its size: the items' cost grows with the tree.
    const uint64_t next = std::min<uint64_t>(
        static_cast<uint64_t>(added) * kSliceTime.count() / std::max<int64_t>(took.count(), 1), 2ull * added);
    fill_.slice = static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(next, kLeastSlice), kMostSlice));
    return;
  }
  // The fill ends with the root open, also when the operator closed it meanwhile.
  TTreeNode* root = fill_.root;
  fill_.root = nullptr;
  root->Expand();
}

void TMainFrame::TreeChanged(TTreeNode* node) {
  if (!node) return;
  const int session = node->Level() == 0 ? -1 : static_cast<int>(reinterpret_cast<uintptr_t>(node->Data));
  ShowStatus(session);
  files_->ShowFiles(disk_, session);
}

void TMainFrame::ShowStatus(int session) {
  statusSession_ = session;
  if (session == -1 && !disk_) {
    for (int i = 0; i < 5; ++i) status_->SetPanelText(i, "");
    LayPanes();
    return;
  }
  if (!disk_) return;
  const DiskInfo disk = ReadDisk(disk_);
  if (session == -1) {
    status_->SetPanelText(0, ui::LoadText("IDS_DISK_INFO") + SizeText(disk.total_sectors, disk.sector_size));
    status_->SetPanelText(1, ui::LoadText("IDS_USED_INFO") + SizeText(disk.used_sectors, disk.sector_size));
    status_->SetPanelText(2, ui::LoadText("IDS_COPY_NUM") + " " + std::to_string(disk.sessions) + " ");
    status_->SetPanelText(3, "");
    status_->SetPanelText(4, "");
    LayPanes();
    return;
  }
  const void* record = Kestrum().GetSession(disk_, session);
  if (!record) return;
  const SessionInfo s = ReadSession(record);
  status_->SetPanelText(0, ui::LoadText("IDS_COPY_TIME") + " " + DateTimeText(s.backup));
  status_->SetPanelText(1, ui::LoadText("IDD_SEARCHCONDITION_STATIC_3") + " " + DateTimeText(s.begin));
  status_->SetPanelText(2, ui::LoadText("IDD_SEARCHCONDITION_STATIC_4") + " " + DateTimeText(s.end));
  status_->SetPanelText(3, ui::LoadText("IDS_COPY_FILE") + " " + std::to_string(s.file_count));
  status_->SetPanelText(4, ui::LoadText("IDS_COPY_ALL") + SizeText(s.sectors, disk.sector_size));
  LayPanes();
}

void TMainFrame::LayPanes() {
  // Each pane's text in the bar's font, with the pane's edges and some air.
  constexpr int kPaneMargin = 12;
  std::vector<int> needs;
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, status_->EffectiveFont());
  for (int i = 0; i < 5; ++i) {
    const std::string text = status_->PanelText(i);
    SIZE size{};
    if (!text.empty()) GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    needs.push_back(text.empty() ? 0 : size.cx + kPaneMargin);
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  const std::vector<int> widths = PaneWidths(needs, ClientWidth());
  if (widths != panes_) {
    panes_ = widths;
    status_->SetPanels(widths);
  }
}

void TMainFrame::OpenDisk() {
  TSelectUsbDlg dlg(this);
  if (dlg.ShowModal() != mrOk || dlg.Result < 0) return;
  // Another disk chosen while one is still being opened replaces it, also
  // when that one came while the device dialog was shown.
  GiveUpOpening();
  CloseDisk();
  auto job = std::make_shared<DiskOpening>();
  try {
    std::thread(OpenWork, job, dlg.Result, Handle()).detach();
  } catch (const std::system_error&) {
    // No worker to be had: the disk is opened here, as the window waits.
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    job->disk = Kestrum().OpenDisk(dlg.Result);
    job->answered = true;
    SetCursor(old);
    opening_ = job;
    DiskOpened();
    return;
  }
  opening_ = job;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
}

void TMainFrame::GiveUpOpening() {
  if (!opening_) return;
  GiveUp(*opening_);
  opening_.reset();
}

void TMainFrame::DiskOpened() {
  if (!opening_) return;
  void* disk = nullptr;
  {
    std::lock_guard<std::mutex> g(opening_->lock);
    // An answer posted by a job given up earlier, before this one's own.
    if (!opening_->answered) return;
    std::swap(disk, opening_->disk);
  }
  opening_.reset();
  POINT at;
  HWND under = GetCursorPos(&at) ? WindowFromPoint(at) : nullptr;
  if (under && GetAncestor(under, GA_ROOT) == Handle()) SetCursor(LoadCursor(nullptr, IDC_ARROW));
  // Sector buffers hold 2048 bytes: a disk of larger sectors, or of none,
  // could not be played or copied, so it is not opened at all.
  if (disk && !SectorSizeUsable(ReadDisk(disk).sector_size)) {
    Kestrum().CloseDisk(disk);
    disk = nullptr;
  }
  if (!disk) {
      ui::ShowBoxById(ui::BoxKind::Warning, "IDD_M_3");
      return;
  }
  disk_ = disk;
  FillTree(disk_);
  SetDiskCommands();
}

void TMainFrame::CloseDisk() {
  if (!disk_) return;
  Kestrum().CloseDisk(disk_);
  disk_ = nullptr;
  FillTree(nullptr);
  files_->ShowFiles(nullptr, -1);
  ShowStatus(-1);
  SetDiskCommands();
}

void TMainFrame::ClearDisk() {
  if (!disk_) return;
  if (ui::ShowBoxById(ui::BoxKind::Warning, "IDD_M_13", MB_YESNO) != IDYES) return;
  Kestrum().ClearDisk(disk_);
  disk_ = nullptr;
  ShowStatus(-1);
  files_->ShowFiles(nullptr, -1);
  FillTree(nullptr);
  SetDiskCommands();
}

void TMainFrame::About() {
  TAboutDlg dlg(this);
  dlg.ShowModal();
}

}  // namespace dorrak
