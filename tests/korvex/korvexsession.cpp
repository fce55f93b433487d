/*
 * Drives a running Korvex from outside, as a user would, and gives the tests its windows and
 * results. SetUp opens Winsock; StartKorvexIn then writes the host book, starts the program and
 * fills app_ and main_, which the later steps find their controls and forms through. The login,
 * menu and connect steps each wait for the window or state they need before they click, and
 * TearDown ends the program and the recorders. The free functions at the end read the saved host
 * book, run a helper program and fill in the tour's passwords.
 */
#include "tests/korvex/korvexsession.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "client/Mainids.h"
#include "client/Tourids.h"

#include <algorithm>

using namespace guidriver;
using namespace testsupport;

namespace korvextest {

namespace {
// With every test lane starting programs at once on a loaded machine, the
// main window has taken more than 30 s to show.
constexpr int kStartMs = 60000;
constexpr int kWaitMs = kRecsimWaitMs;
}  // namespace

// Builds the file by plain joining: names and addresses go in unescaped, so callers pass text that
// is valid inside an XML attribute. A host without channels still gets its Host element, and an
// empty list gives a HostBook with nothing in it.
std::string HostBookXml(const std::vector<HostSpec>& hosts, int autoReconnect) {
  std::string book =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<HostBook Name=\"Site\" DisconnectTime=\"0\" AutoReconnect=\"" +
      std::to_string(autoReconnect) +
      "\" VideoFormat=\"0\" OSD=\"0\" ThirdSoft=\"\" map=\"\" TimeSetInterval=\"1\">\r\n";
  for (const HostSpec& h : hosts) {
    book += "  <Host Name=\"" + h.name + "\" IP=\"" + h.ip + "\" Port=\"" + std::to_string(h.port) +
            "\" Password=\"1234\" Admin=\"admin\" num=\"" + std::to_string(h.num) + "\" map=\"True\" CoordinateX=\"" +
            std::to_string(h.mapX) + "\" CoordinateY=\"50\">\r\n";
    for (const HostChannel& c : h.channels) {
      book += "    <channel Name=\"" + c.name + "\" ChannelState=\"1\" CirclePlay=\"" + std::to_string(c.circlePlay) +
              "\" MonitorState=\"0\" AlarmRecord=\"" + std::to_string(c.alarmRecord) +
              "\" AlarmRecordTime=\"" + std::to_string(c.alarmRecordTime) +
              "\" CoordinateX=\"" + std::to_string(c.x) + "\" CoordinateY=\"20\"/>\r\n";
    }
    book += "  </Host>\r\n";
  }
  return book + "</HostBook>\r\n";
}

// Pairs with the WSACleanup in TearDown, so Winsock stays open for the whole test.
void KorvexSession::SetUp() {
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  // A Korvex an earlier test left running was ended when folder_ was made.
}

void KorvexSession::TearDown() {
  // The picture has to come first, while the window still exists; a test that failed before main_
  // was found has nothing to show.
  if (HasFailure() && main_) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Beside the program, or where KX_PICTURE_DIR says (a benchmark writes nothing into the build).
    const char* dir = std::getenv("KX_PICTURE_DIR");
    // An empty KX_PICTURE_DIR counts as unset. The variable's folder gets a backslash here, so it
    // is given without one.
    const std::string folder = dir && *dir ? std::string(dir) + "\\" : OwnFolder();
    SaveScreenshot(folder + "korvex_" + suite_ + "_failed_" + info->name() + ".bmp");
  }
  // Korvex ends before the recorders, so it does not run on against recorders that have gone.
  if (app_.Running()) app_.Kill();
  rec_.Quit();
  rec2_.Quit();
  // The environment belongs to the whole test program: left set, a shortened wait would pass to
  // the Korvex of every later test in this run.
  SetEnvironmentVariableA("KX_RECORDER_WAIT_MS", nullptr);
  SetEnvironmentVariableA("KX_KEEPALIVE_MS", nullptr);
  WSACleanup();
}

void KorvexSession::ShortenRecorderWait(int ms) {
  SetEnvironmentVariableA("KX_RECORDER_WAIT_MS", std::to_string(ms).c_str());
}

// The host book must be on disk before the process starts. A failed ASSERT leaves only this
// method, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop the test as well.
void KorvexSession::StartKorvexIn(const testsupport::ProgramFolder& folder, const std::string& hostBookXml) {
  ASSERT_TRUE(folder.Ok());
  ASSERT_TRUE(WriteFile(folder.Path() + "Korvex.xml", hostBookXml));
  app_ = Process::Start(folder.Exe(), "", folder.Path());
  ASSERT_TRUE(app_.Valid());
  WindowQuery q;
  q.cls = "TMainForm";
  main_ = WaitForWindowOf(app_, q, kStartMs);
  ASSERT_NE(main_, nullptr) << WhyNoWindow(app_, "Korvex.exe");
  ASSERT_TRUE(Sync(main_));
}

HWND KorvexSession::Ctl(int id) {
  ChildQuery q;
  q.id = id;
  return FindChild(main_, q);
}

HWND KorvexSession::WaitForForm(const char* cls, int ms) {
  WindowQuery q;
  q.cls = cls;
  q.pid = app_.Pid();
  return WaitForWindow(q, ms);
}

void KorvexSession::ClickButton(int id) {
  // While a modal form or box is up the main window is disabled, so a click straight after closing
  // one waits here until it is usable.
  ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(main_) != FALSE; }, kWaitMs));
  HWND b = Ctl(id);
  ASSERT_NE(b, nullptr) << "no control " << id;
  RECT r;
  GetClientRect(b, &r);
  // Client coordinates start at 0,0, so half of right and bottom is the middle: a button of 80 by
  // 24 is clicked at 40,12.
  MouseClick(b, r.right / 2, r.bottom / 2);
}

HWND KorvexSession::OpenLoginDialog(const std::string& password) {
  ClickButton(mainids::kRemoteConnectBtn);
  HWND dlg = WaitForForm("TAdminConnect");
  if (!dlg) return nullptr;
  ChildQuery ed;
  ed.cls = "Edit";
  HWND pwd = FindChild(dlg, ed);
  // EXPECT and not ASSERT, since a fatal assertion can only stand in a function that returns void.
  // The dialog is returned even without its edit field, with the test already marked failed.
  EXPECT_NE(pwd, nullptr);
  if (pwd) TypeText(pwd, password);
  return dlg;
}

void KorvexSession::PressLoginOk(HWND dlg) {
  ChildQuery ok;
  ok.cls = "Button";
  // The button is found by its English text, so the login belongs before any switch of the
  // program's language.
  ok.text = English("IDOK2");
  HWND b = FindChild(dlg, ok);
  ASSERT_NE(b, nullptr);
  ClickAsync(b);
}

void KorvexSession::PressToClose(HWND form, const std::string& buttonText) {
  ChildQuery q;
  q.cls = "Button";
  q.text = buttonText;
  HWND b = FindChild(form, q);
  ASSERT_NE(b, nullptr) << "no button " << buttonText;
  ClickAsync(b);
  ASSERT_TRUE(WaitForWindowGone(form, kWaitMs));
}

// Opens the form in two waits: the menu choice counts as taken once the form, a box or a disabled
// main window is seen, and then the form or box itself is awaited. Only a form that also answers
// Sync is returned.
HWND KorvexSession::ChooseAdminItem(int row, const char* cls) {
  if (!Sync(main_)) return nullptr;
  WindowQuery q;
  q.cls = cls;
  q.pid = app_.Pid();
  // Filled only to notice that a box is showing; the box stays open, so the caller can still read
  // it with AnswerBox.
  MessageBoxInfo box;
  // The form may come after fetches, which a loaded machine makes slow; the
  // main window is disabled just before the form or a box shows. A menu
  // that closed without its choice is opened again.
  auto shown = [&] { return !FindTopWindows(q).empty() || WaitForMessageBox(app_.Pid(), box, 0); };
  if (row < 0) {
    ClickButton(mainids::kRemoteUpdateBtn);
  } else if (!ChooseFromPopupMenu(
                 app_.Pid(), [&] { ClickButton(mainids::kRemoteConfigBtn); }, row,
                 [&] { return shown() || !IsWindowEnabled(main_); }, true, 3, testsupport::kRecsimWaitMs)) {
    return nullptr;
  }
  // The result is not needed: a box ends this wait too, and the search below tells a form from a
  // box or a timeout.
  WaitUntil(shown, testsupport::kRecsimWaitMs);
  const std::vector<HWND> forms = FindTopWindows(q);
  if (forms.empty()) return nullptr;
  return Sync(forms.front()) ? forms.front() : nullptr;
}

std::string KorvexSession::AnswerBox(std::string* title, int waitMs) {
  MessageBoxInfo box;
  // The fixed text lets a caller's comparison fail with a readable value when no box came.
  if (!WaitForMessageBox(app_.Pid(), box, waitMs)) return "no box";
  if (title) *title = box.title;
  PressMessageBoxButton(box, "OK");
  WaitForWindowGone(box.hwnd, testsupport::kRecsimWaitMs);
  return box.text;
}

void KorvexSession::LogInAsAdministrator(const std::string& password, int unlockedId) {
  HWND dlg = OpenLoginDialog(password);
  ASSERT_NE(dlg, nullptr) << "no login dialog";
  ASSERT_NO_FATAL_FAILURE(PressLoginOk(dlg));
  ASSERT_TRUE(WaitForWindowGone(dlg, kWaitMs));
  // The dialog closing does not by itself prove the login; the control becoming enabled does.
  ASSERT_TRUE(WaitUntil([&] { return IsEnabled(Ctl(unlockedId)); }, kWaitMs)) << "not logged in";
}

// Call this after StartKorvex and before WindowMenu, which clicks in first_.
void KorvexSession::FindFirstWallWindow() {
  panel_ = Ctl(mainids::kVideoPanel);
  ASSERT_NE(panel_, nullptr);
  first_ = WallWindow(0);
  ASSERT_NE(first_, nullptr);
}

void KorvexSession::WindowMenu(int index, const std::string& opensForm) {
  // After a box the main window takes a moment to be usable again.
  ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(main_) != FALSE; }, kWaitMs));
  ASSERT_TRUE(Sync(main_));
  // With a form to expect, success is judged by that form showing. Without one there is nothing to
  // watch for, so the menu is opened and its item chosen in two separate steps below.
  if (!opensForm.empty()) {
    WindowQuery q;
    q.cls = opensForm;
    q.pid = app_.Pid();
    ASSERT_TRUE(ChooseFromPopupMenu(
        app_.Pid(), [&] { MouseClick(first_, 30, 30, true); }, index,
        [&] { return !FindTopWindows(q).empty(); }, false, 3, 8000))
        << "no " << opensForm << " from the window menu";
    return;
  }
  // The menu counts once it took the click's release and is still open: a
  // release that reached it later would clear the keys' selection.
  HWND menu = OpenPopupMenu(app_.Pid(), [&] { MouseClick(first_, 30, 30, true); }, 3);
  ASSERT_NE(menu, nullptr) << "no window menu";
  ASSERT_TRUE(ChoosePopupMenuItem(menu, index, true));
}

// Finds a window by its place in a grid of three by three, not by its order among the children. In
// a panel of 900 by 600, k = 5 is column 2, row 1, so its corner must lie exactly at 600,200.
// Multiplying before dividing matters for the rounding: at a width of 1001 column 2 starts at 667,
// not at twice 333.
HWND KorvexSession::WallWindow(int k) {
  HWND panel = Ctl(mainids::kVideoPanel);
  RECT pc;
  GetClientRect(panel, &pc);
  ChildQuery wq;
  wq.cls = "YarrowVideoWindow";
  for (HWND h : FindChildren(panel, wq)) {
    RECT r;
    GetWindowRect(h, &r);
    // GetWindowRect gives screen coordinates; the two corners are converted to the panel's own, in
    // which the grid is reckoned.
    MapWindowPoints(nullptr, panel, reinterpret_cast<POINT*>(&r), 2);
    if (IsWindowVisible(h) && r.left == (k % 3) * pc.right / 3 && r.top == (k / 3) * pc.bottom / 3) return h;
  }
  return nullptr;
}

void KorvexSession::ConnectLive(HWND window, const std::string& host, const std::string& channel,
                                const std::string& password) {
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(main_) != FALSE; }, kWaitMs));
  ASSERT_TRUE(Sync(main_));
  WindowQuery dq;
  dq.cls = "TMonitorConnect";
  dq.pid = app_.Pid();
  ASSERT_TRUE(ChooseFromPopupMenu(
      app_.Pid(), [&] { MouseClick(window, 30, 30, true); }, 0, [&] { return !FindTopWindows(dq).empty(); }, false, 3,
      8000))
      << "no connect dialog from the window menu";
  HWND dlg = WaitForForm("TMonitorConnect");
  ASSERT_NE(dlg, nullptr);
  ChildQuery cb;
  cb.cls = "ComboBox";
  std::vector<HWND> lists = FindChildren(dlg, cb);
  ASSERT_EQ(lists.size(), 2u);
  auto holds = [](HWND list, const std::string& text) {
    const std::vector<std::string> items = ComboItems(list);
    return std::find(items.begin(), items.end(), text) != items.end();
  };
  // The host list is the one naming the recorder before one is chosen.
  if (!holds(lists[0], host)) std::swap(lists[0], lists[1]);
  ASSERT_TRUE(SelectComboText(lists[0], host));
  // The channel list depends on the chosen host, so the channel is awaited there before it is
  // selected.
  ASSERT_TRUE(WaitUntil([&] { return holds(lists[1], channel); }, kWaitMs)) << "the channels of " << host;
  ASSERT_TRUE(SelectComboText(lists[1], channel));
  ChildQuery ed;
  ed.cls = "Edit";
  TypeText(FindChild(dlg, ed), password);
  ChildQuery ok;
  ok.cls = "Button";
  ok.text = English("IDOK1");
  ClickAsync(FindChild(dlg, ok));
  ASSERT_TRUE(WaitForWindowGone(dlg, kWaitMs));
}

// The live count the host book file keeps for the first channel named `channel`;
// "" when the file or the attribute cannot be found.
std::string MonitorStateInFile(const std::string& path, const std::string& channel) {
  // Read with every sharing right: Korvex replaces the file on each save,
  // which a reader holding it without delete sharing would make fail.
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return "";
  std::string xml;
  char buf[65536];
  // The file is read in pieces until a read fails or brings no bytes, so its size does not matter.
  DWORD got = 0;
  while (::ReadFile(f, buf, sizeof buf, &got, nullptr) && got > 0) xml.append(buf, got);
  CloseHandle(f);
  // The closing quote is part of the search, so "Door" does not match a channel named "Door 2".
  const size_t at = xml.find("<channel Name=\"" + channel + "\"");
  if (at == std::string::npos) return "";
  const std::string key = "MonitorState=\"";
  const size_t v = xml.find(key, at);
  if (v == std::string::npos) return "";
  const size_t end = xml.find('"', v + key.size());
  // The key is 14 characters long, so for MonitorState="2" the value starts at v + 14 and runs up
  // to the next quote, giving 2.
  return end == std::string::npos ? "" : xml.substr(v + key.size(), end - v - key.size());
}

// Gives -1 as well when the program could not be started; the wait for its end is limited to 90
// seconds.
int Mailbox(const std::string& args) {
  Process p = Process::Start(OwnFolder() + "kxmailbox.exe", args);
  DWORD code = 0;
  if (!p.Valid() || !p.WaitExit(90000, &code)) return -1;
  return static_cast<int>(code);
}

void EnterTourPasswords(DWORD pid, int rows, const std::string& password) {
  WindowQuery d;
  d.cls = "TFmSetCircleMonitorPwd";
  d.pid = pid;
  HWND dlg = WaitForWindow(d, kWaitMs);
  ASSERT_NE(dlg, nullptr) << "no password dialog";
  ASSERT_TRUE(Sync(dlg));
  ChildQuery g;
  g.id = tourids::kPasswordGrid;
  HWND grid = FindChild(dlg, g);
  // The grid has one row more than there are passwords, but at least 7: 3 passwords give 7 rows, 8
  // give 9. Row 0 takes no password, so the loop starts at 1.
  ASSERT_EQ(GridRowCount(grid), std::max(rows + 1, 7));
  for (int r = 1; r <= rows; ++r) {
    ASSERT_TRUE(ClickGridCell(grid, 1, r));
    ASSERT_TRUE(Sync(dlg));
    // The editor is looked up anew for each row, once the dialog has dealt with the click on that
    // row's cell.
    TypeText(GridEditor(grid), password);
    ASSERT_TRUE(Sync(dlg));
  }
  ChildQuery s;
  s.id = tourids::kPasswordStart;
  ClickAsync(FindChild(dlg, s));
  ASSERT_TRUE(WaitForWindowGone(dlg, kWaitMs));
}

}  // namespace korvextest
