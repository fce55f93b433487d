// Drives the windows of a program running in another process as a user would:
// finds windows, clicks, types, chooses, reads back texts, rows and pixels.
// Every wait has a time-out; functions that find nothing return null/false.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/capture.h"
#include "tests/support/wait.h"

namespace guidriver {

// Polls cond until it holds or timeoutMs passed; HoldsFor(ms, cond): cond
// held for the whole time (the check that something does not happen).
using testsupport::HoldsFor;
using testsupport::WaitUntil;

// A started program; killed by the destructor if it still runs.
class Process {
 public:
  Process() = default;
  ~Process();
  Process(Process&& o) noexcept;
  Process& operator=(Process&& o) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // args are appended to the quoted program path; cwd empty: the program's folder.
  static Process Start(const std::string& exe, const std::string& args = "", const std::string& cwd = "");
  bool Valid() const { return process_ != nullptr; }
  DWORD Pid() const { return pid_; }
  HANDLE Handle() const { return process_; }
  bool Running() const;
  // True when the program ended within the time (stretched with the load,
  // testsupport::Stretched); code receives its exit code.
  bool WaitExit(int timeoutMs, DWORD* code = nullptr);
  void Kill();

 private:
  HANDLE process_ = nullptr;
  DWORD pid_ = 0;
};

// Ends every process of this wine prefix whose program file is `exeName`
// (e.g. "Dorrak.exe"): one left by a test that was stopped from outside would
// hold a single-instance program's place. The number ended.
int KillProcessesNamed(const std::string& exeName);

// Why `app` (whose program file is `exeName`) shows no window a test waited
// for: it ended, with what code, after how long and with how much processor
// time; it shows a box, and what it says; or it runs without it. Names the
// other processes of that program in this prefix, which would hold a
// single-instance program's place.
std::string WhyNoWindow(Process& app, const std::string& exeName);

// The folder of the running test program (with a trailing '\').
std::string OwnFolder();

// ---- finding windows

struct WindowQuery {
  std::string title;        // exact window text; empty: any
  std::string cls;          // window class; empty: any
  DWORD pid = 0;            // owning process; 0: any
  bool visibleOnly = true;
};
std::vector<HWND> FindTopWindows(const WindowQuery& q);
HWND WaitForWindow(const WindowQuery& q, int timeoutMs = 5000);
// The first window of q (its pid set to app's) once it shows; null after the
// time, or as soon as app has ended: a program that ended shows none.
HWND WaitForWindowOf(const Process& app, WindowQuery q, int timeoutMs);

bool WaitForWindowGone(HWND h, int timeoutMs = 5000);

struct ChildQuery {
  std::string cls;          // empty: any
  std::string text;         // exact text; empty: any
  int id = -1;              // control id; -1: any
  int index = 0;            // the index-th match, depth first in z order
  bool visibleOnly = false;
};
std::vector<HWND> FindChildren(HWND parent, const ChildQuery& q);
HWND FindChild(HWND parent, const ChildQuery& q);
HWND WaitForChild(HWND parent, const ChildQuery& q, int timeoutMs = 5000);

// The window that has the keyboard focus in h's thread (null: none).
HWND FocusOf(HWND h);
// Waits until h or a child of it has the keyboard focus of its thread.
bool WaitForFocus(HWND h, int timeoutMs = 5000);

std::string ClassOf(HWND h);
// For a failure's message: the shown top-level windows over h, topmost
// first (class, caption, rectangle), and which window is the foreground one.
std::string DescribeWindowsAbove(HWND h);
std::string GetText(HWND h);                  // WM_GETTEXT
bool SetText(HWND h, const std::string& text);  // WM_SETTEXT
RECT ScreenRect(HWND h);
DWORD ProcessOf(HWND h);
bool IsEnabled(HWND h);
bool IsShown(HWND h);

// ---- acting

// BM_CLICK, returning when the program has handled it.
bool Click(HWND button, int timeoutMs = testsupport::kHangBoundMs);
// BM_CLICK posted: for a handler that opens a modal window and so does not return.
void ClickAsync(HWND button);
// Posted mouse messages at a client point (image buttons, panels, images).
void MouseDown(HWND w, int x, int y, bool right = false);
void MouseUp(HWND w, int x, int y, bool right = false);
void MouseClick(HWND w, int x, int y, bool right = false);
void DoubleClick(HWND w, int x, int y);
// Waits until the program's GUI thread has handled what was posted to w. The
// default bound is for a hang only: a starved machine may hold a thread that
// builds a form or opens a stream for seconds.
bool Sync(HWND w, int timeoutMs = testsupport::kHangBoundMs);
// Whether w's thread answers a message within boundMs, unstretched: a look
// for a thread held by a wait of the program's own (give half that wait),
// not for how fast it answers. `took` gets the time it took.
bool AnswersWithin(HWND w, DWORD boundMs, DWORD* took = nullptr);
// Whether w's thread answered a message (within the stretched hang bound)
// while `pending` still held once the answer had come: a thread held by what
// `pending` waits for answers only after it ended, however fast the machine.
// `pending` reads what ends the wait from outside the program (the
// simulator's log line written before its reply goes out).
bool AnswersWhile(HWND w, const std::function<bool()>& pending, DWORD* took = nullptr);
// WM_CHAR for each character, sent.
void TypeText(HWND w, const std::string& text);
// WM_KEYDOWN and WM_KEYUP of a virtual key, sent.
void PressKey(HWND w, WORD vk);
// Moves the slider and tells the parent as a drag would (TB_THUMBPOSITION).
void SetTrackBar(HWND tb, int pos);
int TrackBarPos(HWND tb);
// The thumb in the track bar's client points.
RECT TrackBarThumb(HWND tb);
// CB_SETCURSEL, then the CBN_SELCHANGE notification a user's choice sends.
bool SelectCombo(HWND cb, int index);
bool SelectComboText(HWND cb, const std::string& text);
int ComboIndex(HWND cb);
std::vector<std::string> ComboItems(HWND cb);
// The number of items, and one item's text ("" outside the list): each read
// is a round trip to the program, so long lists are better read item by item.
int ComboCount(HWND cb);
std::string ComboItem(HWND cb, int index);
// List boxes: the item texts; a click on an item as the mouse gives it
// (with Ctrl held: the item added to or taken from a multiple selection,
// and the owner told as after a click; it returns once a form of the ui
// layer has taken that notice).
std::vector<std::string> ListBoxItems(HWND lb);
bool ClickListBoxItem(HWND lb, int index, bool control = false);
bool DoubleClickListBoxItem(HWND lb, int index);
bool SelectTab(HWND tab, int index);          // TCM_SETCURFOCUS
int CurrentTab(HWND tab);
bool IsChecked(HWND button);                  // check boxes and radio buttons

// ---- real pointer input
// SendInput moves wine's own cursor and presses its buttons, so the program
// meets what an operator's mouse goes through and posted messages skip:
// ClipCursor, capture, hit-testing, the position GetCursorPos reports. Use it
// for every control that confines the pointer, captures it or is dragged.
// Points are client coordinates of w (they may lie outside it); each call
// returns once the GUI thread of w's form has taken the input, false after
// the time. The pointer lands where the system lets it: a confined pointer
// stops at the edge of its confinement, as a real one does.
bool RealMouseMove(HWND w, int x, int y, int timeoutMs = 5000);
bool RealMouseDown(HWND w, int x, int y, bool right = false, int timeoutMs = 5000);
bool RealMouseUp(HWND w, int x, int y, bool right = false, int timeoutMs = 5000);
bool RealClick(HWND w, int x, int y, bool right = false, int timeoutMs = 5000);
// A left click and a press at (x, y), the button left down: the press
// completes a double-click on any machine.
bool RealDoubleClickPress(HWND w, int x, int y, int timeoutMs = 5000);
// A real left click on a window of no form of ours (a system dialog, the
// string library's dialog), which cannot say when it took the input: true
// once the click is in the input queue; the caller waits for what it does.
bool RealClickForeign(HWND w, int x, int y);
// Press at from, moves in `steps` even steps to `to` (each taken before the
// next), release at `to`.
bool RealDrag(HWND w, POINT from, POINT to, int steps = 8, int timeoutMs = 5000);
// Asks until w is the foreground window; false after the time. Messages of
// the calling thread's own windows are handled meanwhile.
bool BringToFront(HWND w, int timeoutMs = 5000);
// Real keys: form is brought to the foreground, the keys go down in order and
// up in reverse (a chord such as {VK_MENU, VK_F4}), then the wait as above.
bool RealKeys(HWND form, std::initializer_list<WORD> keys, int timeoutMs = 5000);
// The pointer's position in w's client coordinates, as wine keeps it (the
// position the programs' mouse messages carry).
POINT PointerIn(HWND w);
// The window holding the mouse capture in w's thread (null: none).
HWND CaptureOf(HWND w);
// The rectangle the pointer is confined to, in screen coordinates (the whole
// screen when nothing confines it).
RECT PointerConfinement();
bool SameRect(const RECT& a, const RECT& b);
// Waits until no mouse or key input waits in the queue of form's GUI thread
// and what was taken last has been handled (form: a window of a ui program).
bool WaitForInputTaken(HWND form, int timeoutMs = 5000);

// ---- list views and tree views of the other process

std::vector<std::string> ListViewColumns(HWND lv);
// The texts of a tab control's tabs, in order.
std::vector<std::string> TabTexts(HWND tab);
// Every row: the first column's text, then the sub-items.
std::vector<std::vector<std::string>> ListViewRows(HWND lv);
int ListViewCount(HWND lv);
std::vector<std::string> ListViewRow(HWND lv, int row);  // empty when there is no such row
int ListViewSelected(HWND lv);                // -1: none
bool SelectListViewRow(HWND lv, int row);     // the program sees the selection change
bool DoubleClickListViewRow(HWND lv, int row);

struct TreeItem {
  std::string text;
  std::vector<TreeItem> children;
  int image = -1;   // the item's image index
  bool bold = false;
};
std::vector<TreeItem> TreeItems(HWND tv);
// Selects the item at the path of texts from a root ({"root", "child"}).
bool SelectTreeItem(HWND tv, const std::vector<std::string>& path);
// Selects the item at the path of positions from a root ({0, 1}: the root's
// second child), for items whose texts do not tell them apart.
bool SelectTreeItemAt(HWND tv, const std::vector<int>& path);
std::string SelectedTreeItem(HWND tv);
// The date and time a date-time picker holds; false when it holds none.
bool DateTimePickerTime(HWND dtp, SYSTEMTIME* t);

// The hint that a control shows (its tooltip's text); empty when none.
std::string HintOf(HWND control);
// The text of one part of a status bar.
std::string StatusBarText(HWND bar, int part);

// ---- tool bars of the other process: buttons by their command
bool ToolBarButtonRect(HWND tb, int command, RECT& rect);   // client coordinates
bool ToolBarButtonEnabled(HWND tb, int command);
bool ClickToolBarButton(HWND tb, int command);              // at the button's centre; true once the form took it
std::string ToolBarButtonHint(HWND tb, int command);         // its tip's text; empty when none

// ---- status bars and list view headers of the other process
std::vector<std::string> StatusBarTexts(HWND sb);   // every pane's text
bool ClickListViewHeader(HWND lv, int column);      // a click on the column's header
bool ListViewRowRect(HWND lv, int row, RECT& rect);  // client coordinates
std::vector<int> ListViewSelectedRows(HWND lv);

// ---- the state the program's ui layer tells (programs written against ui/)

struct UiState {
  bool answers = false;      // the window belongs to a ui program that answered
  bool menuOpen = false;     // a popup menu or the menu bar is tracked
  bool modal = false;        // a form's ShowModal loop runs
  bool messageBox = false;   // a message box's loop runs
  HWND modalForm = nullptr;  // the innermost modal form
  HWND activeForm = nullptr;
};
// Asks a top-level form of the program (any one: the state is its GUI thread's).
UiState QueryUiState(HWND form, int timeoutMs = 5000);
// The program's timer of that design name: 0 none (or no answer), 1 stopped, 2 running.
int TimerState(HWND form, const std::string& name, int timeoutMs = 5000);
// An item of the popup menu the program tracks now, as its ui layer tells it.
struct PopupItem {
  std::string caption;
  bool enabled = false;
  bool checked = false;
};
// One question (ui/uistate.h) to the ui layer of form's thread; false when
// it gave no answer in time.
bool AskUi(HWND form, WPARAM question, LPARAM arg, int timeoutMs, DWORD_PTR* answer);
// The digest of every item of a tree view of a ui program (ui::kAskTreeDigest),
// for a tree too large to read item by item; false when it gave no answer.
bool TreeDigest(HWND tv, uint32_t* digest, int timeoutMs = testsupport::kHangBoundMs);
// False when no popup menu is tracked or it has no item at that position.
bool QueryPopupItem(HWND form, int position, PopupItem* item, int timeoutMs = 5000);
// Every item of the popup menu the program tracks now, in order (empty: none).
std::vector<PopupItem> PopupItems(HWND form);
// What the program's ui layer finds wrong in the layout of its shown form
// `form` as it shows now (ui/layoutcheck.h): a text wider or taller than its
// control's room, or an item of a drop-down list wider than the room its list
// shows it in, measured in the program with the control's own font, or two
// shown controls of one parent that overlap. One line a fault; answered is
// false when the form did not answer.
std::vector<std::string> LayoutFaults(HWND form, bool* answered = nullptr, int timeoutMs = testsupport::kHangBoundMs);
// Has the program paint now whatever of its shown form `form` waits to be
// painted and put it on the screen (ui::kAskPaintNow): a picture taken after
// it shows every control of the form, not those painted so far. False when
// the form did not answer.
bool PaintNow(HWND form, int timeoutMs = testsupport::kHangBoundMs);
// Waits for the form's posted work and its painting, keeps its picture as
// `shot` (testsupport::KeepShot) and expects no layout fault in it; `what`
// names it in a failure.
void ExpectLayoutFits(HWND form, const std::string& shot, const std::string& what);
// A top-level window of the process that answers, a visible one first; null
// when none does.
HWND UiFormOf(DWORD pid);
bool WaitForMenuOpen(HWND form, int timeoutMs = 5000);
bool WaitForMenuClosed(HWND form, int timeoutMs = 5000);
// The form whose modal loop runs, once one runs; null after the time.
HWND WaitForModal(HWND form, int timeoutMs = 5000);
// Waits until this window class is the program's active window.
HWND WaitForActiveForm(HWND form, const std::string& cls, int timeoutMs = 5000);
// Waits until the program's GUI thread has taken every message posted to it
// before this call (mouse and keys posted by this driver included): a mark
// posted behind them comes back.
bool WaitForPostedTaken(HWND form, int timeoutMs = 5000);

// ---- message boxes and popup menus

struct MessageBoxInfo {
  HWND hwnd = nullptr;
  std::string title;
  std::string text;
  std::vector<std::string> buttons;
};
// The first message box (class #32770) of the process that appears.
bool WaitForMessageBox(DWORD pid, MessageBoxInfo& box, int timeoutMs = 5000);
// Presses the button with that caption ('&' ignored, case-insensitive).
bool PressMessageBoxButton(const MessageBoxInfo& box, const std::string& caption);
// The icon a box shows, told from its pixels against the system's own
// icons: "error", "warning", "information", "question", or "none".
std::string BoxIcon(HWND box);
// Waits for the process's open or save dialog (a #32770 with a file-name
// edit), types `name` into it, presses OK and waits until the dialog is gone.
bool AnswerFileDialog(DWORD pid, const std::string& name, int timeoutMs = 5000);

// Opens a form's main menu as Alt with the top item's underlined letter
// does, and returns the popup of that item (null when none opens).
HWND OpenMainMenu(HWND form, char accelerator, int timeoutMs = 5000);
// The open popup menu (class #32768) of the process.
HWND WaitForPopupMenu(DWORD pid, int timeoutMs = 5000);
// Moves to the first item (Home), then down index items (separators are skipped) and presses Enter.
// settle: first waits until the program has taken the input queued while the
// menu opened (a button's release moves the pointer once the menu is up; taken
// after the keys, that move clears their selection); false when the menu
// closed meanwhile.
bool ChoosePopupMenuItem(HWND menu, int index, bool settle = false);
// Opens a popup menu of process pid with `open` and returns it, or null when
// none opened in `attempts` tries: under wine the input that opens a menu can
// be lost on a loaded machine, or the menu can close on its own. In a ui
// program the menu returned is still tracked after it took the input that
// opened it.
HWND OpenPopupMenu(DWORD pid, const std::function<void()>& open, int attempts = 3);
// Opens a popup menu of process pid with `open` (as OpenPopupMenu), chooses
// item `index`, waits up to doneMs for the menu to end and then for `done`.
// A menu that closed without its choice is opened again, up to `attempts`
// times in all: under wine a menu opened from posted input can close on its
// own before the keys reach it.
bool ChooseFromPopupMenu(DWORD pid, const std::function<void()>& open, int index, const std::function<bool()>& done,
                         bool settle = false, int attempts = 3, int doneMs = 3000);
void ClosePopupMenu(HWND menu);

// ---- pixels

using testsupport::CaptureClient;
using testsupport::CaptureScreen;
using testsupport::CaptureWindow;
using testsupport::Image;
using testsupport::Rgb;

bool SaveScreenshot(const std::string& path);
// A window paints some time after its state changed: waits until the pixel
// at a client point shows the colour.
bool WaitForClientPixel(HWND w, int x, int y, uint32_t rgb, int timeoutMs = 10000);

// ---- string grids of the ui layer (ui/stringgrid.h), asked cell by cell

int GridRowCount(HWND grid);
std::string GridCell(HWND grid, int col, int row);
// The edited cell (col, row), or (-1, -1) when no editor shows.
std::pair<int, int> GridEditedCell(HWND grid);
// A click at the cell's centre, taken by the program when this returns true.
bool ClickGridCell(HWND grid, int col, int row);
// The grid's in-place editor, null before it was first shown.
HWND GridEditor(HWND grid);

}  // namespace guidriver
