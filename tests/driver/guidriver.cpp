#include "tests/driver/guidriver.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "tests/support/layoutshots.h"
#include "tests/support/startprocess.h"
#include "ui/uistate.h"

namespace guidriver {

HWND FocusOf(HWND h) {
  GUITHREADINFO gi{};
  gi.cbSize = sizeof gi;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(h, nullptr), &gi)) return nullptr;
  return gi.hwndFocus;
}

bool WaitForFocus(HWND h, int timeoutMs) {
  return WaitUntil(
      [&] {
        HWND f = FocusOf(h);
        return f && (f == h || IsChild(h, f));
      },
      timeoutMs);
}

// ---- processes

Process::~Process() { Kill(); }

Process::Process(Process&& o) noexcept : process_(o.process_), pid_(o.pid_) {
  o.process_ = nullptr;
  o.pid_ = 0;
}

Process& Process::operator=(Process&& o) noexcept {
  if (this != &o) {
    Kill();
    process_ = o.process_;
    pid_ = o.pid_;
    o.process_ = nullptr;
    o.pid_ = 0;
  }
  return *this;
}

namespace {

// The processes of this prefix whose program file is `exeName`, but this one.
std::vector<DWORD> PidsNamed(const std::string& exeName) {
  std::vector<DWORD> pids;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return pids;
  PROCESSENTRY32 e{};
  e.dwSize = sizeof e;
  for (BOOL more = Process32First(snap, &e); more; more = Process32Next(snap, &e))
    if (lstrcmpiA(e.szExeFile, exeName.c_str()) == 0 && e.th32ProcessID != GetCurrentProcessId())
      pids.push_back(e.th32ProcessID);
  CloseHandle(snap);
  return pids;
}

}  // namespace

int KillProcessesNamed(const std::string& exeName) {
  int ended = 0;
  for (DWORD pid : PidsNamed(exeName)) {
    HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    if (!h) continue;
    if (TerminateProcess(h, 1)) {
      const int bound = testsupport::Stretched(testsupport::kHangBoundMs);
      if (WaitForSingleObject(h, static_cast<DWORD>(bound)) != WAIT_OBJECT_0) {
        // Said at once, beside the test's own lines: the wait was silent.
        std::printf("KillProcessesNamed: %s (process %lu) was still running %d ms after it was ended\n",
                    exeName.c_str(), static_cast<unsigned long>(pid), bound);
        std::fflush(stdout);
      }
      ++ended;
    }
    CloseHandle(h);
  }
  return ended;
}

std::string WhyNoWindow(Process& app, const std::string& exeName) {
  std::string why;
  DWORD code = 0;
  MessageBoxInfo box;
  if (!app.Valid()) {
    why = exeName + " did not start";
  } else if (app.WaitExit(0, &code)) {
    why = exeName + " ended with exit code " + std::to_string(code);
    // How long it lived and what it ran tell a program that ended on its own
    // from one whose start never reached its code.
    FILETIME created, ended, kernel, user;
    if (GetProcessTimes(app.Handle(), &created, &ended, &kernel, &user)) {
      auto ticks = [](const FILETIME& f) { return (ULONGLONG(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
      char t[96];
      std::snprintf(t, sizeof t, " after %llu ms, %llu ms of processor time",
                    (ticks(ended) - ticks(created)) / 10000, (ticks(kernel) + ticks(user)) / 10000);
      why += t;
    }
  } else if (WaitForMessageBox(app.Pid(), box, 0)) {
    why = exeName + " shows a box \"" + box.title + "\": " + box.text;
  } else {
    why = exeName + " runs without that window";
  }
  const std::vector<DWORD> pids = PidsNamed(exeName);
  const auto others = std::count_if(pids.begin(), pids.end(), [&](DWORD pid) { return pid != app.Pid(); });
  return why + "; " + std::to_string(others) + " other " + exeName + " running in this prefix";
}

Process Process::Start(const std::string& exe, const std::string& args, const std::string& cwd) {
  Process p;
  std::string cmd = "\"" + exe + "\"" + (args.empty() ? "" : " " + args);
  std::string dir = cwd;
  if (dir.empty()) {
    size_t slash = exe.find_last_of("\\/");
    if (slash != std::string::npos) dir = exe.substr(0, slash);
  }
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::vector<char> line(cmd.begin(), cmd.end());
  line.push_back('\0');
  if (!testsupport::StartProcess([&] {
        return CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              dir.empty() ? nullptr : dir.c_str(), &si, &pi);
      }))
    return p;
  CloseHandle(pi.hThread);
  p.process_ = pi.hProcess;
  p.pid_ = pi.dwProcessId;
  return p;
}

bool Process::Running() const { return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

bool Process::WaitExit(int timeoutMs, DWORD* code) {
  if (!process_) return true;
  const DWORD bound = timeoutMs > 0 ? static_cast<DWORD>(testsupport::Stretched(timeoutMs)) : 0;
  if (WaitForSingleObject(process_, bound) != WAIT_OBJECT_0) return false;
  if (code) GetExitCodeProcess(process_, code);
  return true;
}

void Process::Kill() {
  if (!process_) return;
  if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_, 1);
    // Until it is gone: a program still ending holds what the next start
    // needs (Korvex's one-instance mutex: a second copy says so and ends), and
    // on a starved machine the end takes seconds.
    WaitForSingleObject(process_, static_cast<DWORD>(testsupport::Stretched(testsupport::kHangBoundMs)));
  }
  CloseHandle(process_);
  process_ = nullptr;
  pid_ = 0;
}

std::string OwnFolder() {
  char buf[MAX_PATH * 2];
  DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
  std::string p(buf, n);
  size_t slash = p.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

// ---- finding

std::string ClassOf(HWND h) {
  char buf[256] = {};
  GetClassNameA(h, buf, sizeof buf);
  return buf;
}

std::string DescribeWindowsAbove(HWND h) {
  auto describe = [](HWND w) {
    char caption[128] = {};
    GetWindowTextA(w, caption, sizeof caption);
    RECT r{};
    GetWindowRect(w, &r);
    return ClassOf(w) + " \"" + caption + "\" (" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
  };
  std::vector<std::string> above;
  for (HWND w = GetWindow(h, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV))
    if (IsWindowVisible(w)) above.insert(above.begin(), describe(w));
  std::string s = "over " + describe(h) + ":";
  if (above.empty()) s += " none";
  for (const std::string& a : above) s += "\n  " + a;
  const HWND fg = GetForegroundWindow();
  s += "\n  foreground: " + (fg ? describe(fg) : std::string("none"));
  return s;
}

namespace {
// A text asked of or given to a window whose thread is busy: wine counts a
// thread that has not looked at its queue for five seconds as hung, as one
// does at the end of a long set-up on a loaded machine (the open dialog's),
// so only the hang bound ends the wait.
bool SendTextMessage(HWND h, UINT msg, WPARAM w, LPARAM l, DWORD_PTR* r) {
  return SendMessageTimeoutA(h, msg, w, l, SMTO_NORMAL, static_cast<UINT>(testsupport::Stretched(testsupport::kHangBoundMs)),
                             r) != 0;
}
}  // namespace

std::string GetText(HWND h) {
  DWORD_PTR len = 0;
  if (!SendTextMessage(h, WM_GETTEXTLENGTH, 0, 0, &len)) return {};
  std::string s(static_cast<size_t>(len) + 1, '\0');
  DWORD_PTR got = 0;
  if (!SendTextMessage(h, WM_GETTEXT, s.size(), reinterpret_cast<LPARAM>(&s[0]), &got)) return {};
  s.resize(static_cast<size_t>(got));
  return s;
}

bool SetText(HWND h, const std::string& text) {
  DWORD_PTR r = 0;
  return SendTextMessage(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), &r) && r;
}

RECT ScreenRect(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return r;
}

DWORD ProcessOf(HWND h) {
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  return pid;
}

bool IsEnabled(HWND h) { return IsWindowEnabled(h) != FALSE; }
bool IsShown(HWND h) { return IsWindowVisible(h) != FALSE; }

namespace {
struct TopSearch {
  const WindowQuery* q;
  std::vector<HWND> found;
};

BOOL CALLBACK TopProc(HWND h, LPARAM l) {
  auto* s = reinterpret_cast<TopSearch*>(l);
  const WindowQuery& q = *s->q;
  if (q.visibleOnly && !IsWindowVisible(h)) return TRUE;
  if (q.pid && ProcessOf(h) != q.pid) return TRUE;
  if (!q.cls.empty() && ClassOf(h) != q.cls) return TRUE;
  if (!q.title.empty() && GetText(h) != q.title) return TRUE;
  s->found.push_back(h);
  return TRUE;
}

bool Matches(HWND h, const ChildQuery& q) {
  if (q.visibleOnly && !IsWindowVisible(h)) return false;
  if (q.id >= 0 && GetDlgCtrlID(h) != q.id) return false;
  if (!q.cls.empty() && lstrcmpiA(ClassOf(h).c_str(), q.cls.c_str()) != 0) return false;
  if (!q.text.empty() && GetText(h) != q.text) return false;
  return true;
}

void Walk(HWND parent, const ChildQuery& q, std::vector<HWND>& out) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (Matches(c, q)) out.push_back(c);
    Walk(c, q, out);
  }
}

bool SameCaption(std::string a, std::string b) {
  auto clean = [](std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '&'), s.end());
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  return clean(std::move(a)) == clean(std::move(b));
}
}  // namespace

std::vector<HWND> FindTopWindows(const WindowQuery& q) {
  TopSearch s{&q, {}};
  EnumWindows(TopProc, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

HWND WaitForWindow(const WindowQuery& q, int timeoutMs) {
  HWND found = nullptr;
  WaitUntil(
      [&] {
        auto v = FindTopWindows(q);
        found = v.empty() ? nullptr : v.front();
        return found != nullptr;
      },
      timeoutMs);
  return found;
}

HWND WaitForWindowOf(const Process& app, WindowQuery q, int timeoutMs) {
  q.pid = app.Pid();
  HWND found = nullptr;
  WaitUntil(
      [&] {
        // Looked at once more after the end: the window may have shown just before.
        const bool ended = !app.Running();
        auto v = FindTopWindows(q);
        found = v.empty() ? nullptr : v.front();
        return found != nullptr || ended;
      },
      timeoutMs);
  return found;
}

bool WaitForWindowGone(HWND h, int timeoutMs) {
  return WaitUntil([&] { return !IsWindow(h) || !IsWindowVisible(h); }, timeoutMs);
}

std::vector<HWND> FindChildren(HWND parent, const ChildQuery& q) {
  std::vector<HWND> out;
  Walk(parent, q, out);
  return out;
}

HWND FindChild(HWND parent, const ChildQuery& q) {
  std::vector<HWND> v = FindChildren(parent, q);
  return q.index >= 0 && q.index < static_cast<int>(v.size()) ? v[static_cast<size_t>(q.index)] : nullptr;
}

HWND WaitForChild(HWND parent, const ChildQuery& q, int timeoutMs) {
  HWND found = nullptr;
  WaitUntil(
      [&] {
        found = FindChild(parent, q);
        return found != nullptr;
      },
      timeoutMs);
  return found;
}

// ---- acting

bool Click(HWND button, int timeoutMs) {
  DWORD_PTR r = 0;
  return SendMessageTimeoutA(button, BM_CLICK, 0, 0, SMTO_NORMAL, static_cast<UINT>(timeoutMs), &r) != 0;
}

void ClickAsync(HWND button) { PostMessageA(button, BM_CLICK, 0, 0); }

void MouseDown(HWND w, int x, int y, bool right) {
  LPARAM pt = MAKELPARAM(x, y);
  PostMessageA(w, WM_MOUSEMOVE, 0, pt);
  PostMessageA(w, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, right ? MK_RBUTTON : MK_LBUTTON, pt);
}

void MouseUp(HWND w, int x, int y, bool right) {
  PostMessageA(w, right ? WM_RBUTTONUP : WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

void MouseClick(HWND w, int x, int y, bool right) {
  MouseDown(w, x, y, right);
  MouseUp(w, x, y, right);
}

void DoubleClick(HWND w, int x, int y) {
  LPARAM pt = MAKELPARAM(x, y);
  MouseClick(w, x, y);
  PostMessageA(w, WM_LBUTTONDBLCLK, MK_LBUTTON, pt);
  PostMessageA(w, WM_LBUTTONUP, 0, pt);
}

bool AnswersWithin(HWND w, DWORD boundMs, DWORD* took) {
  DWORD_PTR r = 0;
  const DWORD t0 = GetTickCount();
  const bool answered = SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_NORMAL, boundMs, &r) != 0;
  if (took) *took = GetTickCount() - t0;
  return answered;
}

bool AnswersWhile(HWND w, const std::function<bool()>& pending, DWORD* took) {
  const bool answered = AnswersWithin(w, DWORD(testsupport::Stretched(testsupport::kHangBoundMs)), took);
  return answered && pending();
}

bool Sync(HWND w, int timeoutMs) {
  // Each sent message is handled at the receiver's next look at its queue,
  // after at most one posted message: a few round trips drain what we posted.
  for (int i = 0; i < 6; ++i) {
    DWORD_PTR r = 0;
    if (!SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_NORMAL, static_cast<UINT>(testsupport::Stretched(timeoutMs)), &r))
      return false;
  }
  // A busy thread may still hold posted input behind its own messages; where
  // the window's form can say so, wait until a mark posted behind it is taken.
  HWND root = GetAncestor(w, GA_ROOT);
  if (root && GetWindowThreadProcessId(root, nullptr) == GetWindowThreadProcessId(w, nullptr) &&
      QueryUiState(root, 1000).answers)
    return WaitForPostedTaken(root, timeoutMs);
  return true;
}

void TypeText(HWND w, const std::string& text) {
  for (unsigned char c : text) {
    DWORD_PTR r = 0;
    SendMessageTimeoutA(w, WM_CHAR, c, 1, SMTO_NORMAL, 5000, &r);
  }
}

void PressKey(HWND w, WORD vk) {
  DWORD_PTR r = 0;
  UINT scan = MapVirtualKeyA(vk, MAPVK_VK_TO_VSC);
  SendMessageTimeoutA(w, WM_KEYDOWN, vk, 1 | (scan << 16), SMTO_NORMAL, 5000, &r);
  SendMessageTimeoutA(w, WM_KEYUP, vk, 1 | (scan << 16) | (3u << 30), SMTO_NORMAL, 5000, &r);
}

void SetTrackBar(HWND tb, int pos) {
  DWORD_PTR r = 0;
  SendMessageTimeoutA(tb, TBM_SETPOS, TRUE, pos, SMTO_NORMAL, 5000, &r);
  bool vertical = (GetWindowLongPtrA(tb, GWL_STYLE) & TBS_VERT) != 0;
  HWND parent = GetParent(tb);
  SendMessageTimeoutA(parent, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, pos),
                      reinterpret_cast<LPARAM>(tb), SMTO_NORMAL, 5000, &r);
  SendMessageTimeoutA(parent, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0),
                      reinterpret_cast<LPARAM>(tb), SMTO_NORMAL, 5000, &r);
}

int TrackBarPos(HWND tb) {
  DWORD_PTR r = 0;
  SendMessageTimeoutA(tb, TBM_GETPOS, 0, 0, SMTO_NORMAL, 5000, &r);
  return static_cast<int>(r);
}

bool SelectCombo(HWND cb, int index) {
  DWORD_PTR r = 0;
  if (!SendMessageTimeoutA(cb, CB_SETCURSEL, static_cast<WPARAM>(index), 0, SMTO_NORMAL, 5000, &r)) return false;
  if (static_cast<int>(r) != index) return false;
  int id = GetDlgCtrlID(cb);
  return SendMessageTimeoutA(GetParent(cb), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(cb),
                             SMTO_NORMAL, 5000, &r) != 0;
}

int ComboCount(HWND cb) {
  DWORD_PTR n = 0;
  if (!SendMessageTimeoutW(cb, CB_GETCOUNT, 0, 0, SMTO_NORMAL, 5000, &n)) return 0;
  return static_cast<int>(static_cast<LRESULT>(n));
}

std::string ComboItem(HWND cb, int index) {
  // The item texts cross the process boundary as UTF-16 whatever was asked.
  DWORD_PTR len = 0;
  if (!SendMessageTimeoutW(cb, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0, SMTO_NORMAL, 5000, &len) ||
      static_cast<LRESULT>(len) <= 0)
    return "";
  std::wstring w(static_cast<size_t>(len) + 1, L'\0');
  DWORD_PTR got = 0;
  SendMessageTimeoutW(cb, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&w[0]), SMTO_NORMAL, 5000,
                      &got);
  w.resize(static_cast<LRESULT>(got) > 0 && got <= len ? static_cast<size_t>(got) : 0);
  int bytes = WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), &s[0], bytes, nullptr, nullptr);
  return s;
}

std::vector<std::string> ComboItems(HWND cb) {
  std::vector<std::string> out;
  const int n = ComboCount(cb);
  for (int i = 0; i < n; ++i) out.push_back(ComboItem(cb, i));
  return out;
}

std::vector<std::string> ListBoxItems(HWND lb) {
  std::vector<std::string> out;
  DWORD_PTR n = 0;
  if (!SendMessageTimeoutW(lb, LB_GETCOUNT, 0, 0, SMTO_NORMAL, 5000, &n)) return out;
  for (int i = 0; i < static_cast<int>(n); ++i) {
    DWORD_PTR len = 0;
    SendMessageTimeoutW(lb, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0, SMTO_NORMAL, 5000, &len);
    std::wstring w(static_cast<size_t>(len) + 1, L'\0');
    DWORD_PTR got = 0;
    SendMessageTimeoutW(lb, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&w[0]), SMTO_NORMAL, 5000,
                        &got);
    w.resize(static_cast<LRESULT>(got) > 0 && got <= len ? static_cast<size_t>(got) : 0);
    const int bytes = WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), &s[0], bytes, nullptr, nullptr);
    out.push_back(s);
  }
  return out;
}

namespace {

// The middle of a list box item in client coordinates, scrolled into view.
bool ListBoxItemPoint(HWND lb, int index, int* x, int* y) {
  DWORD_PTR height = 0, top = 0;
  SendMessageTimeoutW(lb, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0, SMTO_NORMAL, 5000, &top);
  if (!SendMessageTimeoutW(lb, LB_GETITEMHEIGHT, 0, 0, SMTO_NORMAL, 5000, &height) ||
      !SendMessageTimeoutW(lb, LB_GETTOPINDEX, 0, 0, SMTO_NORMAL, 5000, &top) || height == 0) {
    return false;
  }
  *x = 10;
  *y = (index - static_cast<int>(top)) * static_cast<int>(height) + static_cast<int>(height) / 2;
  return *y >= 0;
}

}  // namespace

bool ClickListBoxItem(HWND lb, int index, bool control) {
  if (control) {
    // Posted clicks carry no key state the list trusts: toggle the item and
    // tell the owner as the list itself does after a Ctrl click.
    DWORD_PTR selected = 0, r = 0;
    if (!SendMessageTimeoutW(lb, LB_GETSEL, static_cast<WPARAM>(index), 0, SMTO_NORMAL, 5000, &selected) ||
        !SendMessageTimeoutW(lb, LB_SETSEL, static_cast<LRESULT>(selected) > 0 ? FALSE : TRUE,
                             static_cast<LPARAM>(index), SMTO_NORMAL, 5000, &r)) {
      return false;
    }
    PostMessageA(GetParent(lb), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(lb), LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(lb));
    // The owner answers the notice (a converter resets its counters on it):
    // a sent message can overtake it, so the notice itself must be taken
    // before the next input, as an operator's click is.
    return WaitForPostedTaken(GetAncestor(lb, GA_ROOT));
  }
  int x = 0, y = 0;
  if (!ListBoxItemPoint(lb, index, &x, &y)) return false;
  const LPARAM pt = MAKELPARAM(x, y);
  PostMessageA(lb, WM_MOUSEMOVE, 0, pt);
  PostMessageA(lb, WM_LBUTTONDOWN, MK_LBUTTON, pt);
  PostMessageA(lb, WM_LBUTTONUP, 0, pt);
  return Sync(lb);
}

bool DoubleClickListBoxItem(HWND lb, int index) {
  int x = 0, y = 0;
  if (!ListBoxItemPoint(lb, index, &x, &y)) return false;
  DoubleClick(lb, x, y);
  return true;
}

bool SelectComboText(HWND cb, const std::string& text) {
  std::vector<std::string> items = ComboItems(cb);
  auto it = std::find(items.begin(), items.end(), text);
  return it != items.end() && SelectCombo(cb, static_cast<int>(it - items.begin()));
}

int ComboIndex(HWND cb) {
  DWORD_PTR r = 0;
  SendMessageTimeoutA(cb, CB_GETCURSEL, 0, 0, SMTO_NORMAL, 5000, &r);
  return static_cast<int>(static_cast<LRESULT>(r));
}

bool SelectTab(HWND tab, int index) {
  DWORD_PTR r = 0;
  return SendMessageTimeoutA(tab, TCM_SETCURFOCUS, static_cast<WPARAM>(index), 0, SMTO_NORMAL, 5000, &r) != 0;
}

int CurrentTab(HWND tab) {
  DWORD_PTR r = 0;
  SendMessageTimeoutA(tab, TCM_GETCURSEL, 0, 0, SMTO_NORMAL, 5000, &r);
  return static_cast<int>(static_cast<LRESULT>(r));
}

bool IsChecked(HWND button) {
  DWORD_PTR r = 0;
  SendMessageTimeoutA(button, BM_GETCHECK, 0, 0, SMTO_NORMAL, 5000, &r);
  return r == BST_CHECKED;
}

// ---- message boxes and menus

bool WaitForMessageBox(DWORD pid, MessageBoxInfo& box, int timeoutMs) {
  WindowQuery q;
  q.cls = "#32770";
  q.pid = pid;
  HWND h = WaitForWindow(q, timeoutMs);
  if (!h) return false;
  box = MessageBoxInfo{};
  box.hwnd = h;
  // A box just created may not carry its caption yet.
  testsupport::WaitUntil([&] { return !(box.title = GetText(h)).empty(); }, 5000);
  for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    std::string cls = ClassOf(c);
    if (lstrcmpiA(cls.c_str(), "Button") == 0) {
      if (IsWindowVisible(c)) box.buttons.push_back(GetText(c));
    } else if (lstrcmpiA(cls.c_str(), "Static") == 0) {
      std::string t = GetText(c);
      if (!t.empty() && box.text.empty()) box.text = t;
    }
  }
  return true;
}

bool PressMessageBoxButton(const MessageBoxInfo& box, const std::string& caption) {
  for (HWND c = GetWindow(box.hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (lstrcmpiA(ClassOf(c).c_str(), "Button") == 0 && SameCaption(GetText(c), caption)) {
      // The box closes and the program's handler goes on: do not wait for it.
      PostMessageA(box.hwnd, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(c), BN_CLICKED), reinterpret_cast<LPARAM>(c));
      return true;
    }
  }
  return false;
}

bool AnswerFileDialog(DWORD pid, const std::string& name, int timeoutMs) {
  ChildQuery edit;
  edit.cls = "Edit";
  HWND open = nullptr;
  const bool shown = WaitUntil(
      [&] {
        WindowQuery q;
        q.cls = "#32770";
        q.pid = pid;
        for (HWND w : FindTopWindows(q))
          if (FindChild(w, edit)) open = w;
        return open != nullptr;
      },
      timeoutMs);
  if (!shown || !SetText(FindChild(open, edit), name)) return false;
  ChildQuery ok;
  ok.id = IDOK;
  ok.cls = "Button";
  const HWND button = FindChild(open, ok);
  if (!button) return false;
  ClickAsync(button);
  return WaitForWindowGone(open, timeoutMs);
}

// ---- the ui layer's state

bool AskUi(HWND form, WPARAM question, LPARAM arg, int timeoutMs, DWORD_PTR* answer) {
  *answer = 0;
  return SendMessageTimeoutA(form, ui::UiStateMessage(), question, arg, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                             static_cast<UINT>(timeoutMs), answer) != 0;
}

bool TreeDigest(HWND tv, uint32_t* digest, int timeoutMs) {
  DWORD_PTR r = 0;
  if (!AskUi(GetAncestor(tv, GA_ROOT), ui::kAskTreeDigest, reinterpret_cast<LPARAM>(tv), timeoutMs, &r)) return false;
  *digest = static_cast<uint32_t>(r);
  return true;
}

UiState QueryUiState(HWND form, int timeoutMs) {
  UiState st;
  auto ask = [&](WPARAM question, DWORD_PTR& r) { return AskUi(form, question, 0, timeoutMs, &r); };
  DWORD_PTR bits = 0;
  if (!ask(ui::kAskState, bits) || !(bits & ui::kUiAnswers)) return st;
  st.answers = true;
  st.menuOpen = (bits & ui::kMenuOpen) != 0;
  st.modal = (bits & ui::kModalRunning) != 0;
  st.messageBox = (bits & ui::kMessageBoxOpen) != 0;
  DWORD_PTR r = 0;
  if (ask(ui::kAskModalForm, r)) st.modalForm = reinterpret_cast<HWND>(r);
  if (ask(ui::kAskActiveForm, r)) st.activeForm = reinterpret_cast<HWND>(r);
  return st;
}

int TimerState(HWND form, const std::string& name, int timeoutMs) {
  const ATOM atom = GlobalAddAtomA(name.c_str());
  if (!atom) return 0;
  DWORD_PTR r = 0;
  const bool answered = AskUi(form, ui::kAskTimer, atom, timeoutMs, &r);
  GlobalDeleteAtom(atom);
  return answered ? static_cast<int>(r) : 0;
}

bool QueryPopupItem(HWND form, int position, PopupItem* item, int timeoutMs) {
  DWORD_PTR r = 0;
  if (!AskUi(form, ui::kAskPopupItem, position, timeoutMs, &r) || r == 0) return false;
  const ATOM atom = static_cast<ATOM>(r);
  char name[256] = {};
  const UINT n = GlobalGetAtomNameA(atom, name, sizeof name);
  GlobalDeleteAtom(atom);
  if (n < 3 || name[2] != ':') return false;
  item->enabled = name[0] == 'e';
  item->checked = name[1] == 'c';
  item->caption.assign(name + 3, n - 3);
  return true;
}

std::vector<PopupItem> PopupItems(HWND form) {
  std::vector<PopupItem> items;
  PopupItem item;
  while (QueryPopupItem(form, static_cast<int>(items.size()), &item)) items.push_back(item);
  return items;
}

std::vector<std::string> LayoutFaults(HWND form, bool* answered, int timeoutMs) {
  std::vector<std::string> faults;
  DWORD_PTR count = 0;
  const bool ok = AskUi(form, ui::kAskLayoutFaults, reinterpret_cast<LPARAM>(form), timeoutMs, &count);
  if (answered) *answered = ok;
  if (!ok) return faults;
  for (DWORD_PTR i = 0; i < count; ++i) {
    DWORD_PTR r = 0;
    if (!AskUi(form, ui::kAskLayoutFault, static_cast<LPARAM>(i), timeoutMs, &r) || r == 0) {
      faults.push_back("(fault " + std::to_string(i) + " not told)");
      continue;
    }
    const ATOM atom = static_cast<ATOM>(r);
    char name[256] = {};
    const UINT n = GlobalGetAtomNameA(atom, name, sizeof name);
    GlobalDeleteAtom(atom);
    faults.emplace_back(name, n);
  }
  return faults;
}

HWND UiFormOf(DWORD pid) {
  WindowQuery q;
  q.pid = pid;
  for (HWND h : FindTopWindows(q)) {
    if (ClassOf(h) == "#32768") continue;
    if (QueryUiState(h, 1000).answers) return h;
  }
  // A program that lives in the tray may show no form; a hidden one answers
  // for its thread as well.
  q.visibleOnly = false;
  for (HWND h : FindTopWindows(q)) {
    if (ClassOf(h) == "#32768" || IsWindowVisible(h)) continue;
    if (QueryUiState(h, 1000).answers) return h;
  }
  return nullptr;
}

bool WaitForMenuOpen(HWND form, int timeoutMs) {
  return WaitUntil([&] { return QueryUiState(form).menuOpen; }, timeoutMs);
}

bool WaitForMenuClosed(HWND form, int timeoutMs) {
  return WaitUntil([&] { return !QueryUiState(form).menuOpen; }, timeoutMs);
}

HWND WaitForModal(HWND form, int timeoutMs) {
  HWND modal = nullptr;
  WaitUntil([&] { return (modal = QueryUiState(form).modalForm) != nullptr; }, timeoutMs);
  return modal;
}

HWND WaitForActiveForm(HWND form, const std::string& cls, int timeoutMs) {
  HWND active = nullptr;
  WaitUntil(
      [&] {
        active = QueryUiState(form).activeForm;
        return active && ClassOf(active) == cls;
      },
      timeoutMs);
  return active && ClassOf(active) == cls ? active : nullptr;
}

bool WaitForPostedTaken(HWND form, int timeoutMs) {
  static LPARAM serial = 0;
  const LPARAM mark = ++serial;
  if (!PostMessageA(form, ui::UiStateMessage(), ui::kMark, mark)) return false;
  return WaitUntil(
      [&] {
        DWORD_PTR r = 0;
        return AskUi(form, ui::kAskMark, 0, 1000, &r) && static_cast<LPARAM>(r) == mark;
      },
      timeoutMs);
}

HWND WaitForPopupMenu(DWORD pid, int timeoutMs) {
  WindowQuery q;
  q.cls = "#32768";
  q.pid = pid;
  return WaitForWindow(q, timeoutMs);
}

HWND OpenMainMenu(HWND form, char accelerator, int timeoutMs) {
  PostMessageA(form, WM_SYSCOMMAND, SC_KEYMENU, static_cast<unsigned char>(accelerator));
  return WaitForPopupMenu(ProcessOf(form), timeoutMs);
}

bool ChoosePopupMenuItem(HWND menu, int index, bool settle) {
  if (!IsWindow(menu)) return false;
  // A menu opened by a button click gets a mouse move after the button let the
  // capture go; taken after the keys, it clears their selection (the pointer
  // is not over the menu) and Return then closes the menu without a choice.
  if (settle) {
    if (HWND form = UiFormOf(ProcessOf(menu))) {
      if (!WaitForInputTaken(form) || !QueryUiState(form).menuOpen) return false;
    }
  }
  // Home selects the first item whether or not one was selected on opening.
  PostMessageA(menu, WM_KEYDOWN, VK_HOME, 0);
  PostMessageA(menu, WM_KEYUP, VK_HOME, 0xC0000001);
  for (int i = 0; i < index; ++i) {
    PostMessageA(menu, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageA(menu, WM_KEYUP, VK_DOWN, 0xC0000001);
  }
  PostMessageA(menu, WM_KEYDOWN, VK_RETURN, 0);
  PostMessageA(menu, WM_KEYUP, VK_RETURN, 0xC0000001);
  return true;
}

HWND OpenPopupMenu(DWORD pid, const std::function<void()>& open, int attempts) {
  for (int attempt = 0; attempt < attempts; ++attempt) {
    open();
    HWND menu = WaitForPopupMenu(pid);
    if (!menu) continue;
    // What opened the menu may reach it after it opened (a button's release):
    // the menu counts only when it took all of that and is still tracked.
    if (HWND form = UiFormOf(pid)) {
      if (!WaitForInputTaken(form) || !QueryUiState(form).menuOpen) {
        if (IsWindow(menu) && IsWindowVisible(menu)) {
          ClosePopupMenu(menu);
          WaitForWindowGone(menu);
        }
        continue;
      }
    }
    return menu;
  }
  return nullptr;
}

namespace {

// How many popup menus the form's GUI thread ended, and with a choice.
struct PopupCounts {
  DWORD_PTR ended = 0;
  DWORD_PTR chosen = 0;
};
bool AskPopupCounts(HWND form, PopupCounts* counts) {
  return AskUi(form, ui::kAskPopupsEnded, 0, 1000, &counts->ended) &&
         AskUi(form, ui::kAskPopupsChosen, 0, 1000, &counts->chosen);
}

}  // namespace

bool ChooseFromPopupMenu(DWORD pid, const std::function<void()>& open, int index, const std::function<bool()>& done,
                         bool settle, int attempts, int doneMs) {
  // Keys went to a menu that may yet run their choice: only then can `done`
  // come true late. A menu that ended without them leaves `done` telling the
  // state from before.
  bool pending = false;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (pending && done()) return true;  // it came late
    HWND menu = OpenPopupMenu(pid, open, 1);
    if (!menu) continue;
    // A menu can end before its keys reach it (under wine a menu opened from
    // posted input can close on its own): the keys are then lost with its
    // window. A ui program counts the menus that ended and those chosen
    // from, which tells that case from a choice made.
    const HWND form = UiFormOf(pid);
    PopupCounts before;
    const bool counted = form && AskPopupCounts(form, &before);
    if (ChoosePopupMenuItem(menu, index, settle)) {
      // The menu runs its choice on the character that its Return key makes,
      // which the program posts behind whatever was posted meanwhile: until
      // the menu is gone, a mark posted to the program's window can be
      // answered from inside the menu, before the choice ran.
      WaitUntil([&] { return !IsWindow(menu) || !IsWindowVisible(menu); }, doneMs);
      PopupCounts after;
      if (counted &&
          WaitUntil([&] { return AskPopupCounts(form, &after) && after.ended != before.ended; }, doneMs) &&
          after.chosen == before.chosen) {
        std::fprintf(stderr, "guidriver: the popup menu ended without choosing item %d; opening it again\n", index);
        continue;
      }
      pending = true;
      if (WaitUntil(done, doneMs)) return true;
    }
    if (IsWindow(menu) && IsWindowVisible(menu)) {
      ClosePopupMenu(menu);
      WaitForWindowGone(menu);
    }
  }
  return false;
}

void ClosePopupMenu(HWND menu) {
  PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
  PostMessageA(menu, WM_KEYUP, VK_ESCAPE, 0xC0000001);
}

bool PaintNow(HWND form, int timeoutMs) {
  DWORD_PTR painted = 0;
  return AskUi(form, ui::kAskPaintNow, reinterpret_cast<LPARAM>(form), timeoutMs, &painted) && painted == 1;
}

void ExpectLayoutFits(HWND form, const std::string& shot, const std::string& what) {
  ASSERT_TRUE(Sync(form));
  ASSERT_TRUE(PaintNow(form)) << what << ": the form did not paint";
  testsupport::KeepShot(form, shot);
  bool answered = false;
  const std::vector<std::string> faults = LayoutFaults(form, &answered);
  ASSERT_TRUE(answered) << what << ": the form did not answer";
  std::string all;
  for (const std::string& f : faults) all += "\n  " + f;
  EXPECT_TRUE(faults.empty()) << what << ":" << all;
}

}  // namespace guidriver
