// Every text of Korvex's windows fits its control and no two controls cover
// each other, in every shipped language: each window is opened as an
// operator opens it, against the simulated recorder, and the program measures
// the form as it shows it (with each control's own font) and tells what does
// not fit. A picture of each window is kept in KX_LAYOUT_SHOTS when it is set.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "client/Mainids.h"
#include "client/Recconfigids.h"
#include "client/Sysconfigids.h"
#include "recorder/config/sysconfig.h"
#include "tests/driver/guidriver.h"
#include "tests/korvex/korvexsession.h"
#include "tests/korvex/localsettings.h"
#include "tests/korvex/programfolder.h"
#include "tests/support/capture.h"
#include "tests/support/hex.h"

using namespace guidriver;
using namespace korvextest;
using namespace testsupport;

namespace {

constexpr int kWaitMs = kRecsimWaitMs;

enum class Window { kMain, kConnect, kSystemConfig, kRecordConfig, kHostBook, kTourSetUp, kMapSettings, kMapView,
                    kStatusPanel, kDisconnectTime, kSearch, kNetBackup };

// The settings submenu's items of the idle disconnect, the tour set-up and
// the e-map settings.
constexpr int kDisconnectTimeItem = 1, kTourSetItem = 2, kMapSetItem = 3;

// A recorder's configuration record with its recording schedules set:
// every period of every timer, alarm input and motion block in force from
// 08:00 to 17:00. (A blank record has every period in force from 00:00 to
// 00:00, which the recording pages refuse to leave, as they refuse any
// period that ends where it starts.)
std::string ScheduledSysConfigHex() {
  uint8_t bytes[korvex::kSysConfigSize] = {};
  korvex::DVRSYSCONFIG r;
  korvex::DecodeSysConfig(bytes, sizeof bytes, &r);
  r.marker = korvex::kSysConfigMarker;
  r.segment_minutes = 60;
  auto set = [](korvex::RECPERIOD& p) {
    p.start_hour = 8, p.start_minute = 0, p.end_hour = 17, p.end_minute = 0, p.off = 0;
  };
  for (int c = 0; c < 16; ++c) {
    for (korvex::RECPERIOD& p : r.timers[c].periods) set(p);
    r.alarm_inputs[c].record_time = 30;
    for (korvex::RECPERIOD& p : r.alarm_inputs[c].periods) set(p);
    r.motion[c].record_time = 30;
    for (korvex::RECPERIOD& p : r.motion[c].periods) set(p);
  }
  korvex::EncodeSysConfig(r, bytes);
  return Hex(bytes, sizeof bytes, "");
}

struct Case {
  const char* name;
  Window window;
  const char* language;  // the name language.ini chooses
};

class korvex_Layout : public KorvexSession, public ::testing::WithParamInterface<Case> {
 protected:
  korvex_Layout() : KorvexSession("layout") {}

  // Korvex started in English (logged in as administrator with `logIn`),
  // then switched to the case's language as the string library's setting
  // dialog switches it: every form follows the notice.
  void Start(bool logIn, const std::string& recorderArgs = "") {
    if (!rec_.Start("--channels 4" + recorderArgs)) GTEST_SKIP() << "no simulated recorder";
    ASSERT_TRUE(folder_.Ok());
    ASSERT_NO_FATAL_FAILURE(StartKorvex(HostBookXml(
        {{"Gate", "127.0.0.1", rec_.port(), 4, {{"Door", 1, 30, 20}, {"Hall", 1, 30, 40}, {"Yard", 1, 30, 60}}}})));
    if (logIn) {
      const int mark = rec_.Mark();
      ASSERT_NO_FATAL_FAILURE(LogInAsAdministrator("1234", mainids::kRemoteConfigBtn));
      ASSERT_NE(rec_.Wait("reports on", kWaitMs, mark), "") << "status reports not switched on";
    }
    ASSERT_TRUE(WriteFile(folder_.Path() + "language.ini",
                          std::string("[Language]\r\nCurrent=") + GetParam().language + "\r\n"));
    PostMessageA(main_, 0x9100, 0, 0);
    ASSERT_TRUE(WaitForPostedTaken(main_));
  }

  // The case's string file's text of `id`.
  std::string Text(const char* id) {
    return ShippedText((std::string(GetParam().language) + ".lng").c_str(), "Korvex", id);
  }

  // On the recording configuration's alarm page: the alarm input, input type
  // and output rows each show their label, with the language's text, before
  // their list on its line, and the screen shows them painted (the label's
  // text on the page's ground, the list's white field).
  void ExpectAlarmRowsShown(HWND dlg) {
    struct Row {
      const char* labelId;
      int listId;
    };
    const Row rows[] = {{"ID_RCT2_LC1", recconfigids::kAlarmInput},
                        {"ID_SCT1_LC21", recconfigids::kAlarmType},
                        {"ID_RCT2_LC2", recconfigids::kAlarmOutput}};
    for (const Row& row : rows) {
      ChildQuery lq;
      lq.id = row.listId;
      lq.visibleOnly = true;
      HWND list = FindChild(dlg, lq);
      ASSERT_NE(list, nullptr) << "list " << row.listId << " is not shown";
      ChildQuery q;
      q.cls = "Static";
      q.text = Text(row.labelId);
      q.visibleOnly = true;
      HWND label = FindChild(GetParent(list), q);
      ASSERT_NE(label, nullptr) << "no label \"" << q.text << "\" on the alarm page";
      const RECT l = ScreenRect(label), c = ScreenRect(list);
      EXPECT_LE(l.right, c.left) << q.text << ": the label is not before its list";
      EXPECT_TRUE(l.top < c.bottom && c.top < l.bottom) << q.text << ": the label is not on its list's line";
      // Ink: dark pixels, but not a rectangle of them (an unpainted window).
      auto dark = [](const Image& img) {
        int n = 0;
        for (uint32_t p : img.pixels) n += ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60;
        return n;
      };
      const Image text = CaptureWindow(label);
      ASSERT_FALSE(text.Empty());
      const int ink = dark(text);
      EXPECT_TRUE(ink > 0 && 2 * ink < static_cast<int>(text.pixels.size()))
          << q.text << ": the screen does not show the label's text (" << ink << " dark pixels of "
          << text.pixels.size() << ")";
      const Image field = CaptureWindow(list);
      ASSERT_FALSE(field.Empty());
      int white = 0;
      for (uint32_t p : field.pixels) white += p == 0xFFFFFF;
      EXPECT_GT(white, static_cast<int>(field.pixels.size()) / 4) << q.text << ": the screen does not show its list";
    }
  }

  // The form's faults as the program measures them; `where` names the page.
  void ExpectFits(HWND form, const std::string& where) {
    ExpectLayoutFits(form, std::string("korvex_") + GetParam().name + (where.empty() ? "" : "_" + where),
                     GetText(form) + (where.empty() ? "" : " / " + where));
  }
};

TEST_P(korvex_Layout, EveryTextFitsItsControl) {
  const Case& c = GetParam();
  switch (c.window) {
    case Window::kMain:
      ASSERT_NO_FATAL_FAILURE(Start(false));
      ExpectFits(main_, "");
      break;
    case Window::kConnect: {
      ASSERT_NO_FATAL_FAILURE(Start(false));
      ASSERT_NO_FATAL_FAILURE(FindFirstWallWindow());
      ASSERT_NO_FATAL_FAILURE(WindowMenu(0, "TMonitorConnect"));
      HWND dlg = WaitForForm("TMonitorConnect");
      ASSERT_NE(dlg, nullptr);
      ExpectFits(dlg, "");
      break;
    }
    case Window::kSystemConfig:
    case Window::kRecordConfig: {
      // Every page of the dialog in turn.
      const bool system = c.window == Window::kSystemConfig;
      ASSERT_NO_FATAL_FAILURE(Start(true));
      if (!system) {
        ASSERT_EQ(rec_.Control("config sys " + ScheduledSysConfigHex()), "ok");
      }
      HWND dlg = system ? ChooseAdminItem(0, "TSystemConfig") : ChooseAdminItem(1, "TRecorderConfig");
      ASSERT_NE(dlg, nullptr) << "no configuration dialog";
      ChildQuery q;
      q.id = system ? static_cast<int>(sysconfigids::kPageControl) : static_cast<int>(recconfigids::kPages);
      HWND pages = FindChild(dlg, q);
      ASSERT_NE(pages, nullptr);
      const int count = static_cast<int>(SendMessageA(pages, TCM_GETITEMCOUNT, 0, 0));
      ASSERT_GT(count, 1);
      for (int i = 0; i < count; ++i) {
        if (!SelectTab(pages, i) || !WaitUntil([&] { return CurrentTab(pages) == i; }, kWaitMs)) {
          // A page the dialog refuses to leave says why in a box.
          MessageBoxInfo box;
          const bool told = WaitForMessageBox(app_.Pid(), box, 1000);
          FAIL() << "page " << i << " was not shown" << (told ? ": the dialog said \"" + box.text + "\"" : "");
        }
        ExpectFits(dlg, "page" + std::to_string(i));
        if (!system && i == 1) {
          ASSERT_NO_FATAL_FAILURE(ExpectAlarmRowsShown(dlg));
        }
      }
      break;
    }
    case Window::kHostBook: {
      ASSERT_NO_FATAL_FAILURE(Start(false));
      HWND editor = OpenSettingsItem(main_, app_.Pid(), 0, "THostSetForm");
      ASSERT_NE(editor, nullptr) << "the host book editor did not open";
      ExpectFits(editor, "");
      break;
    }
    case Window::kTourSetUp:
    case Window::kMapSettings: {
      const bool tour = c.window == Window::kTourSetUp;
      ASSERT_NO_FATAL_FAILURE(Start(false));
      HWND dlg = OpenSettingsItem(main_, app_.Pid(), tour ? kTourSetItem : kMapSetItem,
                                  tour ? "TFmCircleMonitorSet" : "TFormMapSetting");
      ASSERT_NE(dlg, nullptr) << "the dialog did not open";
      ExpectFits(dlg, "");
      break;
    }
    case Window::kMapView: {
      ASSERT_NO_FATAL_FAILURE(Start(false));
      ClickButton(mainids::kMapConnectBtn);
      HWND view = WaitForForm("TFormMapView");
      ASSERT_NE(view, nullptr) << "the e-map view did not open";
      ExpectFits(view, "");
      break;
    }
    case Window::kDisconnectTime: {
      ASSERT_NO_FATAL_FAILURE(Start(false));
      HWND dlg = OpenSettingsItem(main_, app_.Pid(), kDisconnectTimeItem, "TDisconnectTimeForm");
      ASSERT_NE(dlg, nullptr) << "the idle-disconnect dialog did not open";
      ExpectFits(dlg, "");
      break;
    }
    case Window::kSearch: {
      // The condition dialog, then the list its search fills.
      ASSERT_NO_FATAL_FAILURE(Start(true, " --recordings 1 --recording-seconds 30"));
      ASSERT_FALSE(rec_.Wait("recordings count=4", 60000).empty());
      ASSERT_NO_FATAL_FAILURE(FindFirstWallWindow());
      ASSERT_NO_FATAL_FAILURE(WindowMenu(2, "TSearchCondition"));
      HWND cond = WaitForForm("TSearchCondition");
      ASSERT_NE(cond, nullptr) << "no search condition dialog";
      ExpectFits(cond, "condition");
      ChildQuery door;
      door.cls = "Button";
      door.text = "Door";
      HWND channel = FindChild(cond, door);
      ASSERT_NE(channel, nullptr);
      ASSERT_TRUE(Click(channel));
      ChildQuery ok;
      ok.cls = "Button";
      ok.text = Text("IDOK");
      HWND okButton = FindChild(cond, ok);
      ASSERT_NE(okButton, nullptr);
      ClickAsync(okButton);
      HWND list = WaitForForm("TSearchResponse");
      ASSERT_NE(list, nullptr) << "no result list";
      ChildQuery lq;
      lq.cls = "SysListView32";
      HWND lv = FindChild(list, lq);
      ASSERT_NE(lv, nullptr);
      ASSERT_TRUE(WaitUntil([&] { return ListViewCount(lv) > 0; }, kWaitMs)) << "no recording listed";
      ExpectFits(list, "list");
      break;
    }
    case Window::kNetBackup: {
      ASSERT_NO_FATAL_FAILURE(Start(true));
      HWND btn = Ctl(mainids::kNetBackupBtn);
      ASSERT_NE(btn, nullptr);
      ASSERT_TRUE(WaitUntil([&] { return IsEnabled(btn); }, kWaitMs)) << "network backup not enabled";
      ClickButton(mainids::kNetBackupBtn);
      HWND dlg = WaitForForm("TFormDown");
      ASSERT_NE(dlg, nullptr) << "no network backup dialog";
      ExpectFits(dlg, "");
      break;
    }
    case Window::kStatusPanel:
      ASSERT_NO_FATAL_FAILURE(Start(true));
      ASSERT_TRUE(WaitUntil([&] { return IsShown(Ctl(mainids::kStatusPanel)); }, kWaitMs));
      ASSERT_EQ(rec_.Control("report log layout"), "ok");
      ASSERT_TRUE(WaitUntil([&] { return ListViewCount(Ctl(mainids::kRemoteLogLV)) > 0; }, kWaitMs))
          << "no run-log row";
      ExpectFits(main_, "");
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, korvex_Layout,
    ::testing::Values(Case{"main_en", Window::kMain, "English"}, Case{"main_de", Window::kMain, "Deutsch"},
                      Case{"connect_en", Window::kConnect, "English"},
                      Case{"connect_de", Window::kConnect, "Deutsch"},
                      Case{"sysconfig_en", Window::kSystemConfig, "English"},
                      Case{"sysconfig_de", Window::kSystemConfig, "Deutsch"},
                      Case{"recconfig_en", Window::kRecordConfig, "English"},
                      Case{"recconfig_de", Window::kRecordConfig, "Deutsch"},
                      Case{"toursetup_en", Window::kTourSetUp, "English"},
                      Case{"toursetup_de", Window::kTourSetUp, "Deutsch"},
                      Case{"emap_en", Window::kMapSettings, "English"},
                      Case{"emap_de", Window::kMapSettings, "Deutsch"},
                      Case{"emapview_en", Window::kMapView, "English"},
                      Case{"emapview_de", Window::kMapView, "Deutsch"},
                      Case{"hostbook_en", Window::kHostBook, "English"},
                      Case{"hostbook_de", Window::kHostBook, "Deutsch"},
                      Case{"status_en", Window::kStatusPanel, "English"},
                      Case{"status_de", Window::kStatusPanel, "Deutsch"},
                      Case{"disconnecttime_en", Window::kDisconnectTime, "English"},
                      Case{"disconnecttime_de", Window::kDisconnectTime, "Deutsch"},
                      Case{"search_en", Window::kSearch, "English"}, Case{"search_de", Window::kSearch, "Deutsch"},
                      Case{"netbackup_en", Window::kNetBackup, "English"},
                      Case{"netbackup_de", Window::kNetBackup, "Deutsch"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
