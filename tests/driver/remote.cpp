// Reading list views, tree views and tooltips of another process: their
// messages carry structure pointers, so the structures and text buffers are
// placed in that process's memory.
#include "tests/driver/guidriver.h"

#include <commctrl.h>

#include <cstring>

namespace guidriver {
namespace {

// Owns one block of memory inside the process of a window. The system does not translate the
// pointers in these control messages, so the control must find the structure at an address valid
// in its own process. The structures written here have this build's layout, so both processes need
// the same pointer size. Callers check Ok() before they use At() for a message.
class RemoteBuffer {
 public:
  RemoteBuffer(HWND owner, size_t size) : size_(size) {
    proc_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_QUERY_INFORMATION, FALSE,
                        ProcessOf(owner));
    if (proc_) mem_ = static_cast<char*>(VirtualAllocEx(proc_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  }
  // The block goes first, since freeing it needs the process handle that is closed next.
  ~RemoteBuffer() {
    if (mem_) VirtualFreeEx(proc_, mem_, 0, MEM_RELEASE);
    if (proc_) CloseHandle(proc_);
  }
  // A copy would free the same block and close the same handle a second time.
  RemoteBuffer(const RemoteBuffer&) = delete;
  RemoteBuffer& operator=(const RemoteBuffer&) = delete;
  bool Ok() const { return mem_ != nullptr; }
  // The address means something only in the other process. It goes into structure fields and
  // message parameters and must not be dereferenced here.
  char* At(size_t offset) const { return mem_ + offset; }
  // Refuses a range that runs past the block, and counts a partial copy as a failure.
  bool Write(size_t offset, const void* data, size_t n) {
    SIZE_T done = 0;
    return offset + n <= size_ && WriteProcessMemory(proc_, mem_ + offset, data, n, &done) && done == n;
  }
  bool Read(size_t offset, void* data, size_t n) const {
    SIZE_T done = 0;
    return offset + n <= size_ && ReadProcessMemory(proc_, mem_ + offset, data, n, &done) && done == n;
  }
  // Copies max bytes and cuts them at the first NUL; without a NUL all max bytes are kept. The
  // whole range must lie inside the block, not just the text, or the result is empty.
  std::string ReadString(size_t offset, size_t max) const {
    std::string s(max, '\0');
    if (!Read(offset, &s[0], max)) return {};
    s.resize(strnlen(s.data(), max));
    return s;
  }

 private:
  HANDLE proc_ = nullptr;
  char* mem_ = nullptr;
  size_t size_;
};

constexpr size_t kText = 1024;   // text buffer after the structure
// Buffers that hold both parts are kText + kTextMax = 5120 bytes: the structure from 0, the text
// from 1024 to 5119.
constexpr size_t kTextMax = 4096;

// Waits at most 5 seconds, so a hung program cannot block the caller for good. A failed or timed
// out call gives 0, which callers cannot tell from a control that answered 0.
LRESULT Send(HWND h, UINT msg, WPARAM w, LPARAM l) {
  DWORD_PTR r = 0;
  SendMessageTimeoutA(h, msg, w, l, SMTO_NORMAL, 5000, &r);
  return static_cast<LRESULT>(r);
}

// Needs a buffer of kText + kTextMax bytes. The row travels in the message's WPARAM, the column in
// the structure.
std::string ItemText(HWND lv, RemoteBuffer& buf, int row, int sub) {
  LVITEMA it{};
  it.iSubItem = sub;
  it.pszText = buf.At(kText);
  it.cchTextMax = static_cast<int>(kTextMax);
  buf.Write(0, &it, sizeof it);
  // The buffer is reused from cell to cell. Ending the text at its first byte makes a call that
  // writes nothing read as empty, not as the cell before it.
  char zero = 0;
  buf.Write(kText, &zero, 1);
  Send(lv, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(buf.At(0)));
  return buf.ReadString(kText, kTextMax);
}

// The item handle is only a value to this process: it is handed back to the tree that gave it out
// and never followed here.
std::string TreeText(HWND tv, RemoteBuffer& buf, HTREEITEM item) {
  TVITEMA it{};
  it.mask = TVIF_TEXT;
  it.hItem = item;
  it.pszText = buf.At(kText);
  it.cchTextMax = static_cast<int>(kTextMax);
  buf.Write(0, &it, sizeof it);
  Send(tv, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(buf.At(0)));
  return buf.ReadString(kText, kTextMax);
}

// The control writes its answer into the structure in its own process, so that is read back after
// the call. A refused call gives -1.
int TreeImage(HWND tv, RemoteBuffer& buf, HTREEITEM item) {
  TVITEMA it{};
  it.mask = TVIF_IMAGE;
  it.hItem = item;
  it.iImage = -1;
  buf.Write(0, &it, sizeof it);
  if (!Send(tv, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(buf.At(0)))) return -1;
  buf.Read(0, &it, sizeof it);
  return it.iImage;
}

// The flag picks the relation: TVGN_NEXT and TVGN_CHILD start from item, while TVGN_ROOT and
// TVGN_CARET are asked with a null item. Null means there is no such item, which is what ends the
// loops over siblings.
HTREEITEM Next(HWND tv, HTREEITEM item, UINT flag) {
  return reinterpret_cast<HTREEITEM>(Send(tv, TVM_GETNEXTITEM, flag, reinterpret_cast<LPARAM>(item)));
}

// Collects first and its following siblings, depth first. A leaf has a null first child, so the
// call for its children returns an empty list and the recursion ends. One buffer serves all depths
// because each text and image is copied out before the next level is read.
std::vector<TreeItem> Level(HWND tv, RemoteBuffer& buf, HTREEITEM first) {
  std::vector<TreeItem> out;
  for (HTREEITEM i = first; i; i = Next(tv, i, TVGN_NEXT)) {
    TreeItem t;
    t.text = TreeText(tv, buf, i);
    t.image = TreeImage(tv, buf, i);
    t.bold = (Send(tv, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(i), TVIS_BOLD) & TVIS_BOLD) != 0;
    t.children = Level(tv, buf, Next(tv, i, TVGN_CHILD));
    out.push_back(std::move(t));
  }
  return out;
}

}  // namespace

// The column count comes from the header control; a list without one gives an empty result.
std::vector<std::string> ListViewColumns(HWND lv) {
  std::vector<std::string> out;
  HWND header = reinterpret_cast<HWND>(Send(lv, LVM_GETHEADER, 0, 0));
  int n = header ? static_cast<int>(Send(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
  RemoteBuffer buf(lv, kText + kTextMax);
  if (!buf.Ok()) return out;
  for (int i = 0; i < n; ++i) {
    LVCOLUMNA col{};
    col.mask = LVCF_TEXT;
    col.pszText = buf.At(kText);
    col.cchTextMax = static_cast<int>(kTextMax);
    buf.Write(0, &col, sizeof col);
    Send(lv, LVM_GETCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf.At(0)));
    out.push_back(buf.ReadString(kText, kTextMax));
  }
  return out;
}

std::vector<std::string> TabTexts(HWND tab) {
  std::vector<std::string> out;
  const int n = static_cast<int>(Send(tab, TCM_GETITEMCOUNT, 0, 0));
  RemoteBuffer buf(tab, kText + kTextMax);
  if (!buf.Ok()) return out;
  for (int i = 0; i < n; ++i) {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = buf.At(kText);
    item.cchTextMax = static_cast<int>(kTextMax);
    buf.Write(0, &item, sizeof item);
    // Clears the text of the previous tab, so that a failed call does not repeat it.
    char zero = 0;
    buf.Write(kText, &zero, 1);
    Send(tab, TCM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf.At(0)));
    out.push_back(buf.ReadString(kText, kTextMax));
  }
  return out;
}

namespace {

// Never less than 1: a list without a header or without columns still has its item text, which is
// read as sub-item 0.
int ListViewColumnCount(HWND lv) {
  HWND header = reinterpret_cast<HWND>(Send(lv, LVM_GETHEADER, 0, 0));
  int cols = header ? static_cast<int>(Send(header, HDM_GETITEMCOUNT, 0, 0)) : 1;
  return cols < 1 ? 1 : cols;
}

}  // namespace

// Each row gets the same number of cells, empty ones included, so a column index holds for all
// rows. The counts are taken once, so the list should not change while it is read.
std::vector<std::vector<std::string>> ListViewRows(HWND lv) {
  std::vector<std::vector<std::string>> rows;
  const int cols = ListViewColumnCount(lv);
  int n = static_cast<int>(Send(lv, LVM_GETITEMCOUNT, 0, 0));
  RemoteBuffer buf(lv, kText + kTextMax);
  if (!buf.Ok()) return rows;
  for (int r = 0; r < n; ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < cols; ++c) row.push_back(ItemText(lv, buf, r, c));
    rows.push_back(std::move(row));
  }
  return rows;
}

int ListViewCount(HWND lv) { return static_cast<int>(Send(lv, LVM_GETITEMCOUNT, 0, 0)); }

std::vector<std::string> ListViewRow(HWND lv, int row) {
  std::vector<std::string> cells;
  RemoteBuffer buf(lv, kText + kTextMax);
  // The row is checked against the current count, so one out of range gives no cells at all,
  // unlike a row of empty texts.
  if (!buf.Ok() || row < 0 || row >= ListViewCount(lv)) return cells;
  const int cols = ListViewColumnCount(lv);
  for (int c = 0; c < cols; ++c) cells.push_back(ItemText(lv, buf, row, c));
  return cells;
}

// Starting from -1 makes the search include row 0. The answer is the first selected row, or -1
// when none is.
int ListViewSelected(HWND lv) {
  return static_cast<int>(Send(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

bool SelectListViewRow(HWND lv, int row) {
  RemoteBuffer buf(lv, sizeof(LVITEMA));
  if (!buf.Ok()) return false;
  LVITEMA it{};
  // The mask names the bits to change and state gives their new values. Other rows are not
  // deselected here, so a list that allows several selections keeps them. A row of -1 addresses
  // all rows.
  it.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  it.state = LVIS_SELECTED | LVIS_FOCUSED;
  buf.Write(0, &it, sizeof it);
  return Send(lv, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(buf.At(0))) != 0;
}

bool DoubleClickListViewRow(HWND lv, int row) {
  RemoteBuffer buf(lv, sizeof(RECT));
  if (!buf.Ok()) return false;
  RECT r{};
  // The rectangle's left field carries the question, which part of the row is wanted, and the
  // control overwrites the same rectangle with the answer. It therefore has to be written before
  // the call and read back after it.
  r.left = LVIR_LABEL;
  buf.Write(0, &r, sizeof r);
  if (!Send(lv, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(buf.At(0)))) return false;
  buf.Read(0, &r, sizeof r);
  // The middle of the label in client coordinates: left 10 and right 50 give x = 30. The row is
  // not scrolled into view first, so it should already be visible.
  int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  DoubleClick(lv, x, y);
  return Sync(lv);
}

std::vector<TreeItem> TreeItems(HWND tv) {
  RemoteBuffer buf(tv, kText + kTextMax);
  if (!buf.Ok()) return {};
  return Level(tv, buf, Next(tv, nullptr, TVGN_ROOT));
}

// Follows one name per level from the root. Names must match exactly, and among siblings of the
// same text the first is taken; SelectTreeItemAt reaches the others by position. Parents need not
// be expanded, as the tree is walked through its item handles.
bool SelectTreeItem(HWND tv, const std::vector<std::string>& path) {
  RemoteBuffer buf(tv, kText + kTextMax);
  if (!buf.Ok() || path.empty()) return false;
  HTREEITEM level = Next(tv, nullptr, TVGN_ROOT);
  HTREEITEM found = nullptr;
  for (const std::string& name : path) {
    found = nullptr;
    for (HTREEITEM i = level; i; i = Next(tv, i, TVGN_NEXT)) {
      if (TreeText(tv, buf, i) == name) {
        found = i;
        break;
      }
    }
    // A name that is not found leaves the selection as it was, because the select message is sent
    // only after the full path has matched.
    if (!found) return false;
    level = Next(tv, found, TVGN_CHILD);
  }
  return Send(tv, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(found)) != 0;
}

// Positions count from 0 among siblings: {1, 0} is the first child of the second root item.
bool SelectTreeItemAt(HWND tv, const std::vector<int>& path) {
  if (path.empty()) return false;
  HTREEITEM level = Next(tv, nullptr, TVGN_ROOT);
  HTREEITEM found = nullptr;
  for (int position : path) {
    found = level;
    for (int i = 0; found && i < position; ++i) found = Next(tv, found, TVGN_NEXT);
    // A negative position never enters the loop and would leave found on the first sibling, hence
    // the separate test.
    if (!found || position < 0) return false;
    level = Next(tv, found, TVGN_CHILD);
  }
  return Send(tv, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(found)) != 0;
}

std::string SelectedTreeItem(HWND tv) {
  HTREEITEM sel = Next(tv, nullptr, TVGN_CARET);
  if (!sel) return {};
  RemoteBuffer buf(tv, kText + kTextMax);
  return buf.Ok() ? TreeText(tv, buf, sel) : std::string();
}

namespace {

// The text of the first tool of a tooltip control that `match` accepts.
bool ToolText(HWND tip, const std::function<bool(const TTTOOLINFOA&)>& match, std::string* text) {
  RemoteBuffer buf(tip, kText + kTextMax);
  if (!buf.Ok()) return false;
  const int n = static_cast<int>(Send(tip, TTM_GETTOOLCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    TTTOOLINFOA ti{};
    // The size without the structure's last, reserved field, which older and newer common controls
    // both accept.
    ti.cbSize = TTTOOLINFOA_V2_SIZE;
    buf.Write(0, &ti, sizeof ti);
    if (!Send(tip, TTM_ENUMTOOLSA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf.At(0)))) continue;
    // The text pointer was null in this first call, so it only tells which tool this is. The text
    // is asked for separately once the tool matches.
    buf.Read(0, &ti, sizeof ti);
    if (!match(ti)) continue;
    // The structure just read back is sent again, since its hwnd and uId are how the control finds
    // the tool. Only the text pointer is replaced, by an address in the control's process.
    ti.lpszText = buf.At(kText);
    buf.Write(0, &ti, sizeof ti);
    char zero = 0;
    buf.Write(kText, &zero, 1);
    Send(tip, TTM_GETTEXTA, kTextMax, reinterpret_cast<LPARAM>(buf.At(0)));
    *text = buf.ReadString(kText, kTextMax);
    return true;
  }
  return false;
}

}  // namespace

std::string ToolBarButtonHint(HWND tb, int command) {
  HWND tip = reinterpret_cast<HWND>(Send(tb, TB_GETTOOLTIPS, 0, 0));
  std::string text;
  // A tool bar registers each button as a tool of its own window, with the command as the id. Both
  // are compared because another window's tool may use the same id.
  auto button = [&](const TTTOOLINFOA& ti) { return ti.hwnd == tb && ti.uId == static_cast<UINT_PTR>(command); };
  if (tip) ToolText(tip, button, &text);
  return text;
}

std::string HintOf(HWND control) {
  WindowQuery q;
  q.cls = TOOLTIPS_CLASSA;
  q.pid = ProcessOf(control);
  // A tooltip window is hidden until its hint is showing, so hidden ones must be searched too.
  q.visibleOnly = false;
  std::string text;
  // Looks for the tool whose id is the control's handle. The first tooltip that has it decides,
  // even if its text is empty.
  for (HWND tip : FindTopWindows(q))
    if (ToolText(tip, [&](const TTTOOLINFOA& ti) { return ti.uId == reinterpret_cast<UINT_PTR>(control); }, &text))
      return text;
  return {};
}

// ---- status bars

std::string StatusBarText(HWND bar, int part) {
  RemoteBuffer buf(bar, kText + kTextMax);
  if (!buf.Ok()) return {};
  const LRESULT info = Send(bar, SB_GETTEXTLENGTHA, static_cast<WPARAM>(part), 0);
  // The low word is the text's length. SB_GETTEXTA takes no buffer size, so the length is checked
  // beforehand: 4095 characters and the NUL just fit, 4096 would not.
  if (LOWORD(info) >= kTextMax) return {};
  char zero = 0;
  buf.Write(kText, &zero, 1);
  Send(bar, SB_GETTEXTA, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(buf.At(kText)));
  return buf.ReadString(kText, kTextMax);
}

}  // namespace guidriver

// ---- tool bars of the other process
namespace guidriver {

// The button is addressed by its command id, not its position. The rectangle comes in the tool
// bar's client coordinates.
bool ToolBarButtonRect(HWND tb, int command, RECT& rect) {
  RemoteBuffer buf(tb, sizeof(RECT));
  if (!buf.Ok()) return false;
  if (!Send(tb, TB_GETRECT, static_cast<WPARAM>(command), reinterpret_cast<LPARAM>(buf.At(0)))) return false;
  return buf.Read(0, &rect, sizeof rect);
}

bool ToolBarButtonEnabled(HWND tb, int command) {
  return Send(tb, TB_ISBUTTONENABLED, static_cast<WPARAM>(command), 0) != 0;
}

bool ClickToolBarButton(HWND tb, int command) {
  RECT r;
  if (!ToolBarButtonRect(tb, command, r)) return false;
  // The pointer is put on the button first, as an operator's is: the bar
  // takes the mouse on the press, and the real pointer's moves reach it
  // until the release.
  POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  // The cursor is set in screen coordinates, while the click is given the tool bar's own, so both
  // points are kept.
  POINT screen = at;
  ClientToScreen(tb, &screen);
  SetCursorPos(screen.x, screen.y);
  MouseClick(tb, at.x, at.y);
  // Returns once the form has taken the click (and run its command, or
  // entered the dialog the command opens).
  return WaitForPostedTaken(GetAncestor(tb, GA_ROOT));
}

}  // namespace guidriver

// ---- status bars and list view headers of the other process
namespace guidriver {

std::vector<std::string> StatusBarTexts(HWND sb) {
  std::vector<std::string> texts;
  // No structure is involved here, so the text starts at offset 0.
  RemoteBuffer buf(sb, kTextMax);
  if (!buf.Ok()) return texts;
  const int parts = static_cast<int>(Send(sb, SB_GETPARTS, 0, 0));
  for (int i = 0; i < parts; ++i) {
    const LRESULT len = Send(sb, SB_GETTEXTLENGTHA, static_cast<WPARAM>(i), 0);
    // One text too long for the buffer drops the whole result, including the parts already read.
    if (LOWORD(len) >= kTextMax) return {};
    Send(sb, SB_GETTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf.At(0)));
    // Exactly the reported length is read, without the NUL; ReadString keeps all of it.
    texts.push_back(buf.ReadString(0, LOWORD(len)));
  }
  return texts;
}

bool ClickListViewHeader(HWND lv, int column) {
  HWND header = reinterpret_cast<HWND>(Send(lv, LVM_GETHEADER, 0, 0));
  // The header belongs to the list view's process, so a buffer opened through the list serves its
  // messages too. The rectangle is in the header's coordinates, which is why the click goes to the
  // header.
  RemoteBuffer buf(lv, sizeof(RECT));
  if (!header || !buf.Ok()) return false;
  RECT r{};
  if (!Send(header, HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(buf.At(0))) ||
      !buf.Read(0, &r, sizeof r)) {
    return false;
  }
  MouseClick(header, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  return Sync(lv);
}

}  // namespace guidriver

// ---- list view rows of the other process
namespace guidriver {

bool ListViewRowRect(HWND lv, int row, RECT& rect) {
  RemoteBuffer buf(lv, sizeof(RECT));
  if (!buf.Ok()) return false;
  RECT r{};
  // LVIR_BOUNDS asks for the whole row, where DoubleClickListViewRow asks for the label only.
  r.left = LVIR_BOUNDS;
  buf.Write(0, &r, sizeof r);
  if (!Send(lv, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(buf.At(0)))) return false;
  return buf.Read(0, &rect, sizeof rect);
}

std::vector<int> ListViewSelectedRows(HWND lv) {
  std::vector<int> rows;
  int i = -1;
  // Each answer is the starting point of the next search, which leaves out the starting row
  // itself. With rows 1 and 3 selected, i goes -1, 1, 3, -1 and the loop ends.
  while ((i = static_cast<int>(Send(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED))) >= 0)
    rows.push_back(i);
  return rows;
}

RECT TrackBarThumb(HWND tb) {
  RECT r{};
  RemoteBuffer buf(tb, sizeof r);
  // TBM_GETTHUMBRECT reports no success, so zeros are written first and an unanswered call reads
  // back as an empty rectangle.
  if (!buf.Ok() || !buf.Write(0, &r, sizeof r)) return r;
  Send(tb, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(buf.At(0)));
  buf.Read(0, &r, sizeof r);
  return r;
}

// A picker whose check box is cleared answers GDT_NONE; that returns false and leaves t alone.
bool DateTimePickerTime(HWND dtp, SYSTEMTIME* t) {
  RemoteBuffer buf(dtp, sizeof(SYSTEMTIME));
  if (!buf.Ok() || Send(dtp, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(buf.At(0))) != GDT_VALID) return false;
  return buf.Read(0, t, sizeof *t);
}

}  // namespace guidriver
