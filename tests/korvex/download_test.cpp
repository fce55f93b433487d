// An operator downloads recordings of the simulated recorder through the
// network-backup dialog: Korvex is driven from here, the recorder runs as a
// process of its own and the files it recorded are compared with what landed
// in the download folder.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "client/Downids.h"
#include "client/Mainids.h"
#include "tests/driver/guidriver.h"
#include "tests/korvex/korvexsession.h"
#include "tests/korvex/netbackup.h"
#include "tests/korvex/recordings.h"
#include "recorder/records/streamfileheader.h"
#include "recorder/records/streamfilename.h"
#include "tests/support/smalldisk.h"

using namespace guidriver;
using namespace korvextest;
using namespace testsupport;

namespace {

constexpr int kWaitMs = kRecsimWaitMs;

std::string HostBook(int port, const std::string& ip) {
  return HostBookXml({{"Gate", ip, port, 2, {{"Door", 1, 30, 20}, {"Yard", 0, 60, 40}}}});
}

// A window of the test's own, standing for another program the operator
// switches to. Its messages are pumped while the test waits.
struct OtherWindow {
  HWND hwnd = nullptr;
  OtherWindow(int x, int y, int w, int h) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "kxOtherProgram";
    RegisterClassA(&wc);
    hwnd = CreateWindowExA(0, wc.lpszClassName, "other", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr,
                           wc.hInstance, nullptr);
    Pump();
  }
  ~OtherWindow() {
    if (hwnd) DestroyWindow(hwnd);
  }
  OtherWindow(const OtherWindow&) = delete;
  OtherWindow& operator=(const OtherWindow&) = delete;
  void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  bool WaitUntil(const std::function<bool()>& cond, int timeoutMs) {
    return testsupport::WaitUntil(
        [&] {
          Pump();
          return cond();
        },
        timeoutMs);
  }
  // A real click in its middle.
  bool Click() {
    RECT r;
    GetWindowRect(hwnd, &r);
    const LONG cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    INPUT in[2] = {};
    for (INPUT& i : in) {
      i.type = INPUT_MOUSE;
      i.mi.dx = static_cast<LONG>((static_cast<long long>((r.left + r.right) / 2) * 65536 + cx - 1) / cx);
      i.mi.dy = static_cast<LONG>((static_cast<long long>((r.top + r.bottom) / 2) * 65536 + cy - 1) / cy);
    }
    in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTUP;
    return SendInput(2, in, sizeof(INPUT)) == 2;
  }
};

class korvex_Download : public NetBackupSession {
 protected:
  korvex_Download() : NetBackupSession("download") {}

  void StartBoth(const std::string& recorderArgs) {
    if (!rec_.Start("--audio 1 --quality 2 --frame-rate-code 0 --standard pal --resolution 0 --password 1234:3 " +
                    recorderArgs))
      GTEST_SKIP() << "no simulated recorder";
    ASSERT_NO_FATAL_FAILURE(MakeDownloadFolder());
    ASSERT_NO_FATAL_FAILURE(StartKorvex(HostBook(rec_.port(), hostIp_)));
  }

  void LoginAdmin() { ASSERT_NO_FATAL_FAILURE(LogInAsAdministrator("1234", mainids::kNetBackupBtn)); }

  // As an operator downloads everything: the login, the dialog, a search
  // that lists `rows` recordings, the folder, and Download on every row.
  void DownloadEverything(size_t rows) {
    ASSERT_NO_FATAL_FAILURE(LoginAdmin());
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    ASSERT_NO_FATAL_FAILURE(SearchAll(rows));
    ASSERT_NO_FATAL_FAILURE(ChooseFolder());
    ASSERT_NO_FATAL_FAILURE(DownloadAll());
  }

  // The dialog is back in its resting state: stop off, the rest usable.
  void ExpectResting() {
    EXPECT_TRUE(WaitUntil([&] { return !IsEnabled(DlgCtl(downids::kBreakdown)); }, kWaitMs));
    EXPECT_TRUE(WaitUntil([&] { return IsEnabled(DlgCtl(downids::kExit)); }, kWaitMs));
    EXPECT_TRUE(WaitUntil([&] { return IsEnabled(DlgCtl(downids::kListView)); }, kWaitMs));
    EXPECT_TRUE(WaitUntil([&] { return IsEnabled(DlgCtl(downids::kAllSelect)); }, kWaitMs));
    EXPECT_EQ(GetText(DlgCtl(downids::kAllSelect)), English("IDS_DOWN_4"));
    EXPECT_EQ(SendMessageA(DlgCtl(downids::kTotalFile), PBM_GETPOS, 0, 0), 0);
    EXPECT_EQ(SendMessageA(DlgCtl(downids::kCurrentFile), PBM_GETPOS, 0, 0), 0);
  }

  // The downloaded file: a header that describes the recording, then the
  // recorder's bytes; `bytes` of them when the download broke off.
  // The file under `name`, by default the recording's own.
  void ExpectFile(const Recording& r, size_t bytes, std::string name = "") {
    if (name.empty()) name = DownloadName(r);
    std::string got, want;
    ASSERT_TRUE(testsupport::ReadFile(downFolder_ + "\\" + name, got)) << name;
    ASSERT_TRUE(testsupport::ReadFile(r.path, want)) << r.path;
    ASSERT_EQ(want.size(), r.size);
    ASSERT_EQ(got.size(), 256u + bytes);
    korvex::STREAMFILEHEADER h;
    ASSERT_TRUE(korvex::DecodeStreamFileHeader(reinterpret_cast<const uint8_t*>(got.data()), got.size(), &h));
    EXPECT_EQ(h.header_length, 256u);
    EXPECT_EQ(h.record.file_tag, r.tag);
    EXPECT_EQ(h.record.channel, r.channel);
    EXPECT_EQ(h.record.hard_disk, static_cast<uint32_t>(r.disk));
    EXPECT_EQ(h.record.record_type, r.type);
    EXPECT_EQ(h.record.file_size, r.size);
    EXPECT_TRUE(h.record.start == r.start);
    EXPECT_TRUE(h.record.end == r.end);
    EXPECT_EQ(h.record.audio, 1);
    EXPECT_EQ(h.record.quality, 2);
    EXPECT_EQ(h.host_name, "Gate");
    EXPECT_EQ(h.channel_name, " Channel" + std::to_string(r.channel));
    EXPECT_EQ(h.card_number, "");
    for (size_t i = 201; i < 256; ++i) ASSERT_EQ(got[i], 0) << "reserved byte " << i;
    EXPECT_TRUE(got.compare(256, std::string::npos, want, 0, bytes) == 0) << "recorded bytes differ";
  }

  std::string hostIp_ = "127.0.0.1";
};

// The administrator login through the main window's connect button and the
// login dialog; the download logs in with the same password.
TEST_F(korvex_Download, TwoRecordingsArriveByteForByteBehindTheirHeader) {
  ASSERT_NO_FATAL_FAILURE(StartBoth("--channels 1 --recordings 2"));
  if (IsSkipped()) return;
  const std::vector<Recording> recs = Recordings(rec_);
  ASSERT_EQ(recs.size(), 2u);
  ASSERT_NO_FATAL_FAILURE(LoginAdmin());
  ASSERT_NO_FATAL_FAILURE(OpenDialog());
  ASSERT_NO_FATAL_FAILURE(SearchAll(2));
  EXPECT_FALSE(rec_.Wait("search by=time found=2").empty());
  // The rows as listed: number, channel, ..., audio, ..., file size, file tag.
  const auto rows = ListViewRows(DlgCtl(downids::kListView));
  for (size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 13u);
    char tag[16];
    std::snprintf(tag, sizeof tag, "0x%08X", static_cast<unsigned>(recs[i].tag));
    EXPECT_EQ(rows[i][0], std::to_string(i + 1));
    EXPECT_EQ(rows[i][1], std::to_string(recs[i].channel));
    EXPECT_EQ(rows[i][5], English("IDS_AUDIO_YES"));
    EXPECT_EQ(rows[i][8], std::to_string(recs[i].size));
    EXPECT_EQ(rows[i][9], tag);
  }
  EXPECT_EQ(GetText(DlgCtl(downids::kTotalRecorder)), English("IDS_DOWN_2") + " 2 " + English("IDS_DOWN_3"));
  ASSERT_NO_FATAL_FAILURE(ChooseFolder());
  ASSERT_NO_FATAL_FAILURE(DownloadAll());
  ASSERT_NO_FATAL_FAILURE(ExpectBox(English("IDM_TITLE_INFO"), English("IDM_M92")));
  ExpectResting();
  for (const Recording& r : recs) ExpectFile(r, r.size);
  EXPECT_EQ(FolderFiles().size(), 2u);
  // Both requests went out on one session of type 2, each answered with the file.
  // Only the administrator's password is accepted; the log masks it.
  EXPECT_EQ(rec_.Count("login type=2 password=**** result=accepted"), 1);
  EXPECT_EQ(rec_.Count("file-end mode=download reason=done"), 2);
  EXPECT_EQ(rec_.Count("violation"), 0);
  EXPECT_EQ(GetText(DlgCtl(downids::kFileNameLabel)), DownloadName(recs.back()));
}

// A recorder the host book names by a host name: the administrator login,
// the search and the download session all reach it.
TEST_F(korvex_Download, RecorderNamedByHostNameDownloads) {
  hostIp_ = "localhost";
  ASSERT_NO_FATAL_FAILURE(StartBoth("--channels 1 --recordings 1"));
  if (IsSkipped()) return;
  const std::vector<Recording> recs = Recordings(rec_);
  ASSERT_EQ(recs.size(), 1u);
  ASSERT_NO_FATAL_FAILURE(DownloadEverything(1));
  ASSERT_NO_FATAL_FAILURE(ExpectBox(English("IDM_TITLE_INFO"), English("IDM_M92")));
  ExpectResting();
  ExpectFile(recs[0], recs[0].size);
  EXPECT_EQ(rec_.Count("login type=2 password=**** result=accepted"), 1);
}

TEST_F(korvex_Download, RefusedFileAndRecorderClosingMidFile) {
  // One recording on each channel: the first is refused, the second breaks off.
  ASSERT_NO_FATAL_FAILURE(StartBoth("--channels 2 --recordings 1"));
  if (IsSkipped()) return;
  const std::vector<Recording> recs = Recordings(rec_);
  ASSERT_EQ(recs.size(), 2u);
  ASSERT_GT(recs[1].size, 5000u);
  ASSERT_EQ(rec_.Control("fault file.refuse channel=0").rfind("ok", 0), 0u);
  ASSERT_EQ(rec_.Control("fault file.close-after=5000 channel=1").rfind("ok", 0), 0u);
  ASSERT_NO_FATAL_FAILURE(DownloadEverything(2));
  ASSERT_NO_FATAL_FAILURE(ExpectBox(English("IDM_TITLE_ERROR"), English("IDM_M90")));
  // What arrived stays, exactly, under the incomplete name the box gives.
  const std::string cut = korvex::IncompleteName(DownloadName(recs[1]));
  ASSERT_NO_FATAL_FAILURE(ExpectBox(English("IDM_TITLE_ERROR"), English("IDM_M91") + "\n" + cut));
  ExpectResting();
  // Not reported as done, and nothing else landed.
  MessageBoxInfo box;
  EXPECT_FALSE(WaitForMessageBox(app_.Pid(), box, 1000)) << box.text;
  EXPECT_EQ(FolderFiles(), std::vector<std::string>{cut});
  ExpectFile(recs[1], 5000, cut);
  EXPECT_TRUE(IsEnabled(DlgCtl(downids::kCondition)));
}

// Korvex killed while a recording arrives: the folder holds the bytes that
// landed under the incomplete name, and nothing under the recording's name.
// A download that then runs to its end replaces the leftover with the file.
TEST_F(korvex_Download, KilledMidFileLeavesNothingUnderTheRecordingsName) {
  ASSERT_NO_FATAL_FAILURE(StartBoth("--channels 1 --recordings 1"));
  if (IsSkipped()) return;
  const std::vector<Recording> recs = Recordings(rec_);
  ASSERT_EQ(recs.size(), 1u);
  ASSERT_GT(recs[0].size, 6000u);
  ASSERT_EQ(rec_.Control("fault file.hold-after=6000").rfind("ok", 0), 0u);
  ASSERT_NO_FATAL_FAILURE(DownloadEverything(1));
  ASSERT_FALSE(rec_.Wait("file-hold", kWaitMs).empty());
  // Every byte sent has reached the disk before the kill.
  const std::string name = DownloadName(recs[0]);
  auto sizeOf = [&](const std::string& file) {
    WIN32_FILE_ATTRIBUTE_DATA a{};
    if (!GetFileAttributesExA((downFolder_ + "\\" + file).c_str(), GetFileExInfoStandard, &a)) return -1LL;
    return static_cast<long long>(a.nFileSizeLow) | static_cast<long long>(a.nFileSizeHigh) << 32;
  };
  const bool landed = WaitUntil(
      [&] {
        for (const std::string& f : FolderFiles())
          if (sizeOf(f) == 256 + 6000) return true;
        return false;
      },
      kWaitMs);
  ASSERT_TRUE(landed) << "the held download did not reach the disk";
  app_.Kill();
  EXPECT_FALSE(rec_.Wait("reason=client-closed", kWaitMs).empty());
  const std::string cut = korvex::IncompleteName(name);
  EXPECT_EQ(FolderFiles(), std::vector<std::string>{cut});
  ExpectFile(recs[0], 6000, cut);

  // The next Korvex downloads the recording whole; the leftover goes with it.
  ASSERT_NO_FATAL_FAILURE(StartKorvex(HostBook(rec_.port(), hostIp_)));
  ASSERT_NO_FATAL_FAILURE(DownloadEverything(1));
  ASSERT_NO_FATAL_FAILURE(ExpectBox(English("IDM_TITLE_INFO"), English("IDM_M92")));
  EXPECT_EQ(FolderFiles(), std::vector<std::string>{name});
  ExpectFile(recs[0], recs[0].size);
}

// The download folder on a disk with no room, or too little for the
// recording: Korvex asks the recorder for nothing, leaves no file, says why
// in the operator's language and does not tell the download as finished.
class korvex_DownloadOntoAFullDisk : public korvex_Download, public ::testing::WithParamInterface<uint64_t> {};

TEST_P(korvex_DownloadOntoAFullDisk, LeavesNoFileAndTellsThereIsNoRoom) {
  ASSERT_NO_FATAL_FAILURE(StartBoth("--channels 1 --recordings 1"));
  if (IsSkipped()) return;
  const std::vector<Recording> recs = Recordings(rec_);
  ASSERT_EQ(recs.size(), 1u);
  const uint64_t free = GetParam();
  ASSERT_GT(recs[0].size + 256u, free) << "the recording fits";
  NearlyFullDisk disk(free, downFolder_);
  if (!disk.Ok()) GTEST_SKIP() << "no small disk could be mounted on the download folder";
  ASSERT_NO_FATAL_FAILURE(DownloadEverything(1));
  ASSERT_NO_FATAL_FAILURE(ExpectBox(English("IDM_TITLE_INFO"), English("IDM_M119")));
  ExpectResting();
  MessageBoxInfo box;
  EXPECT_FALSE(WaitForMessageBox(app_.Pid(), box, 1000)) << "told after the refusal: " << box.text;
  EXPECT_TRUE(disk.Files().empty());
  EXPECT_EQ(rec_.Count("file-request"), 0) << "a file was asked for";
  EXPECT_EQ(rec_.Count("violation"), 0);
}

INSTANTIATE_TEST_SUITE_P(Room, korvex_DownloadOntoAFullDisk, ::testing::Values(uint64_t{0}, uint64_t{4096}),
                         [](const ::testing::TestParamInfo<uint64_t>& i) {
                           return i.param == 0 ? std::string("Full") : "Free" + std::to_string(i.param);
                         });

// The dialog switched the reports off when it became active; its searches do
// not do it again, and a wrong reply is told without ending the session.
TEST_F(korvex_Download, SearchesKeepTheSessionAndLeaveTheReportsAlone) {
  ASSERT_NO_FATAL_FAILURE(StartBoth("--channels 1 --recordings 2"));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(LoginAdmin());
  const int opened = rec_.Mark();
  ASSERT_NO_FATAL_FAILURE(OpenDialog());
  EXPECT_FALSE(rec_.Wait("cmd=0x1083", kWaitMs, opened).empty()) << "reports left on while the dialog is open";
  ASSERT_NO_FATAL_FAILURE(SearchAll(2));

  // Searches of the active dialog: each one answered, no report switch among them.
  const int searching = rec_.Mark();
  for (int i = 0; i < 2; ++i) {
    const int before = rec_.Mark();
    // The button is back once the answer before is listed.
    ASSERT_TRUE(WaitUntil([&] { return IsEnabled(DlgCtl(downids::kSearch)); }, kWaitMs));
    ASSERT_TRUE(Click(DlgCtl(downids::kSearch)));
    ASSERT_FALSE(rec_.Wait("search by=time found=2", kWaitMs, before).empty());
  }
  ASSERT_TRUE(Sync(dlg_));
  EXPECT_EQ(rec_.Count("search found=2 from=" + std::to_string(searching)), 2);
  EXPECT_EQ(rec_.Count("cmd=0x1083 from=" + std::to_string(searching)), 0);

  const int wrong = rec_.Mark();
  ASSERT_EQ(rec_.Control("fault search.wrong-reply").rfind("ok", 0), 0u);
  ASSERT_TRUE(WaitUntil([&] { return IsEnabled(DlgCtl(downids::kSearch)); }, kWaitMs));
  ClickAsync(DlgCtl(downids::kSearch));
  ASSERT_NO_FATAL_FAILURE(ExpectBox(English("IDM_TITLE_ERROR"), English("IDM_M48")));
  HWND lv = DlgCtl(downids::kListView);
  EXPECT_TRUE(WaitUntil([&] { return ListViewRows(lv).empty(); }, kWaitMs));
  EXPECT_EQ(GetText(DlgCtl(downids::kTotalRecorder)), English("IDS_DOWN_2") + " 0 " + English("IDS_DOWN_3"));
  // Still logged in: the main window's controls, the connection, and the next search.
  EXPECT_TRUE(IsEnabled(Ctl(mainids::kRemoteConfigBtn)));
  EXPECT_TRUE(IsEnabled(Ctl(mainids::kNetBackupBtn)));
  ASSERT_TRUE(WaitUntil([&] { return IsEnabled(DlgCtl(downids::kSearch)); }, kWaitMs));
  ASSERT_TRUE(Click(DlgCtl(downids::kSearch)));
  EXPECT_TRUE(WaitUntil([&] { return ListViewRows(lv).size() == 2; }, kWaitMs));
  EXPECT_EQ(rec_.Count("disconnect from=" + std::to_string(wrong)), 0);
  EXPECT_EQ(rec_.Count("fault search.wrong-reply"), 1);

  // Closing the dialog switches them on again.
  const int closing = rec_.Mark();
  ASSERT_TRUE(Click(DlgCtl(downids::kExit)));
  EXPECT_TRUE(WaitForWindowGone(dlg_, kWaitMs));
  EXPECT_FALSE(rec_.Wait("cmd=0x1082", kWaitMs, closing).empty());
  EXPECT_EQ(rec_.Count("violation"), 0);
}

// A search whose answer trickles in (two rows, 1.5 s apart): the search button
// rests until the rows are listed, so a second click starts no second search;
// the dialog closed while another such answer comes goes at once, and the
// session stays in step for the next dialog's search.
TEST_F(korvex_Download, SearchButtonRestsWhileItsAnswerComes) {
  ASSERT_NO_FATAL_FAILURE(StartBoth("--channels 1 --recordings 2"));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(LoginAdmin());
  ASSERT_NO_FATAL_FAILURE(OpenDialog());
  ASSERT_NO_FATAL_FAILURE(SearchAll(2));
  HWND search = DlgCtl(downids::kSearch);
  HWND lv = DlgCtl(downids::kListView);
  ASSERT_TRUE(WaitUntil([&] { return IsEnabled(search); }, kWaitMs));

  const int trickled = rec_.Mark();
  ASSERT_EQ(rec_.Control("fault search.trickle=1500").rfind("ok", 0), 0u);
  ClickAsync(search);
  ASSERT_FALSE(rec_.Wait("fault search.trickle=1500", kWaitMs, trickled).empty());
  EXPECT_TRUE(WaitUntil([&] { return !IsEnabled(search); }, 1000)) << "the button took a click during the search";
  ClickAsync(search);
  ASSERT_TRUE(WaitUntil([&] { return IsEnabled(search) && ListViewRows(lv).size() == 2; }, kWaitMs));
  EXPECT_FALSE(rec_.Wait("search-trickle rows=2 of=2", kWaitMs, trickled).empty());
  ASSERT_TRUE(Sync(dlg_));
  EXPECT_EQ(rec_.Count("by=time found=2 from=" + std::to_string(trickled)), 1) << "a second search started";

  const int closing = rec_.Mark();
  ASSERT_EQ(rec_.Control("fault search.trickle=1500").rfind("ok", 0), 0u);
  ClickAsync(search);
  ASSERT_FALSE(rec_.Wait("fault search.trickle=1500", kWaitMs, closing).empty());
  ASSERT_TRUE(Click(DlgCtl(downids::kExit)));
  EXPECT_TRUE(WaitForWindowGone(dlg_, 1000)) << "the dialog stayed while the answer came";
  EXPECT_EQ(rec_.Count("search-trickle from=" + std::to_string(closing)), 0) << "the answer was whole before the close";
  EXPECT_FALSE(rec_.Wait("search-trickle rows=2 of=2", kWaitMs, closing).empty());
  EXPECT_FALSE(rec_.Wait("cmd=0x1082", kWaitMs, closing).empty());
  EXPECT_TRUE(IsEnabled(Ctl(mainids::kNetBackupBtn))) << "the session ended";
  ASSERT_NO_FATAL_FAILURE(OpenDialog());
  ASSERT_NO_FATAL_FAILURE(SearchAll(2));
  EXPECT_EQ(rec_.Count("disconnect from=" + std::to_string(trickled)), 0);
  EXPECT_EQ(rec_.Count("violation"), 0);
}

// The dialog's own boxes and a look at another program leave the operator's
// choices and the reports as they were; coming back from the main window is
// an activation and switches the reports off once more.
TEST_F(korvex_Download, OwnBoxesKeepTheChoicesAndOnlyTheOperatorActivates) {
  ASSERT_NO_FATAL_FAILURE(StartBoth("--channels 1 --recordings 2"));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(LoginAdmin());
  const int opened = rec_.Mark();
  ASSERT_NO_FATAL_FAILURE(OpenDialog());
  EXPECT_FALSE(rec_.Wait("cmd=0x1083", kWaitMs, opened).empty()) << "reports left on while the dialog is open";
  HWND channel = DlgCtl(downids::kChannelSelect);
  ASSERT_TRUE(SelectCombo(channel, 1));
  ASSERT_TRUE(Sync(dlg_));
  auto offSince = [&](int mark) { return rec_.Count("cmd=0x1083 from=" + std::to_string(mark)); };

  // Start and end still both now: the dialog refuses the search with its box.
  int mark = rec_.Mark();
  ClickAsync(DlgCtl(downids::kSearch));
  ASSERT_NO_FATAL_FAILURE(ExpectBox(English("IDM_TITLE_ERROR"), English("IDM_M94")));
  ASSERT_TRUE(Sync(dlg_));
  EXPECT_EQ(ComboIndex(channel), 1);
  EXPECT_TRUE(HoldsFor(1000, [&] { return offSince(mark) == 0; })) << "the box counted as an activation";

  ASSERT_NO_FATAL_FAILURE(SearchAll(2));
  mark = rec_.Mark();
  ASSERT_EQ(rec_.Control("fault search.wrong-reply").rfind("ok", 0), 0u);
  ClickAsync(DlgCtl(downids::kSearch));
  ASSERT_NO_FATAL_FAILURE(ExpectBox(English("IDM_TITLE_ERROR"), English("IDM_M48")));
  ASSERT_TRUE(Sync(dlg_));
  EXPECT_EQ(ComboIndex(channel), 1);
  EXPECT_TRUE(HoldsFor(1000, [&] { return offSince(mark) == 0; })) << "the box counted as an activation";

  // The operator clicks another program's window beside the dialog, then the
  // dialog's start date.
  RECT dlgRect;
  GetWindowRect(dlg_, &dlgRect);
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  const int otherX = dlgRect.right + 90 <= screenW ? dlgRect.right + 10 : dlgRect.left - 90;
  ASSERT_GE(otherX, 0) << "no room beside the dialog on a screen of " << screenW << "x" << screenH;
  OtherWindow other(otherX, dlgRect.top, 80, 60);
  ASSERT_NE(other.hwnd, nullptr);
  mark = rec_.Mark();
  ASSERT_TRUE(other.Click());
  ASSERT_TRUE(other.WaitUntil([&] { return GetForegroundWindow() == other.hwnd; }, kWaitMs));
  HWND date = DlgCtl(downids::kDateBegin);
  const RECT picker = ScreenRect(date);
  ASSERT_TRUE(RealClick(date, 8, (picker.bottom - picker.top) / 2));
  ASSERT_TRUE(other.WaitUntil([&] { return GetForegroundWindow() == dlg_; }, kWaitMs));
  ASSERT_TRUE(Sync(dlg_));
  EXPECT_TRUE(HoldsFor(1000, [&] { return offSince(mark) == 0; })) << "another program counted as an activation";
  EXPECT_EQ(ComboIndex(channel), 1);

  // The main window, then the dialog again.
  mark = rec_.Mark();
  ASSERT_TRUE(BringToFront(main_, kWaitMs));
  ASSERT_TRUE(BringToFront(dlg_, kWaitMs));
  EXPECT_FALSE(rec_.Wait("cmd=0x1083", kWaitMs, mark).empty()) << "coming back left the reports on";
  EXPECT_TRUE(HoldsFor(1000, [&] { return offSince(mark) == 1; })) << offSince(mark) << " switches";
  EXPECT_EQ(ComboIndex(channel), 1);
}

TEST_F(korvex_Download, StopEndsADownloadThatWaitsForASilentRecorder) {
  // A wait far beyond the test's bounds: only the stop can end it within them.
  ShortenRecorderWait(120000);
  ASSERT_NO_FATAL_FAILURE(StartBoth("--channels 1 --recordings 2"));
  if (IsSkipped()) return;
  ASSERT_EQ(rec_.Control("fault file.silent").rfind("ok", 0), 0u);
  ASSERT_NO_FATAL_FAILURE(DownloadEverything(2));
  ASSERT_FALSE(rec_.Wait("fault file.silent").empty());
  const int mark = rec_.Mark();
  HWND stop = DlgCtl(downids::kBreakdown);
  ASSERT_TRUE(WaitUntil([&] { return IsEnabled(stop); }, kWaitMs));
  EXPECT_FALSE(IsEnabled(DlgCtl(downids::kExit)));
  ASSERT_TRUE(Click(stop, 3000)) << "the window hangs on Stop";
  ExpectResting();
  EXPECT_TRUE(IsEnabled(DlgCtl(downids::kDownload)));
  EXPECT_TRUE(IsEnabled(DlgCtl(downids::kCondition)));
  // The session is ended, no box, and no file came of the unanswered request.
  EXPECT_FALSE(rec_.Wait("disconnect", kWaitMs, mark).empty());
  MessageBoxInfo box;
  EXPECT_FALSE(WaitForMessageBox(app_.Pid(), box, 1000)) << box.text;
  EXPECT_TRUE(FolderFiles().empty());
  // The dialog closes normally afterwards.
  ASSERT_TRUE(Click(DlgCtl(downids::kExit)));
  EXPECT_TRUE(WaitForWindowGone(dlg_, kWaitMs));
}

}  // namespace
