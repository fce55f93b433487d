// What every test that drives Korvex against the simulated recorder shares:
// the recorders, Korvex started from a program folder of its own with a host
// book, the main window's controls and the administrator login.
#pragma once
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/driver/guidriver.h"
#include "tests/korvex/programfolder.h"
#include "tests/support/capture.h"
#include "tests/support/recsim.h"

namespace korvextest {

struct HostChannel {
  std::string name;
  int circlePlay = 0;
  int alarmRecordTime = 30;
  int x = 20;
  int alarmRecord = 0;
};

struct HostSpec {
  std::string name;
  std::string ip;
  int port = 0;
  int num = 1;
  std::vector<HostChannel> channels;
  int mapX = 40;  // where the e-map's top level places its marker
};

// How long Korvex waits for the recorder in the tests that wait out a silent
// one (its own wait is 8 s).
constexpr int kShortRecorderWaitMs = 2000;

// Korvex.xml naming `hosts` in that order.
std::string HostBookXml(const std::vector<HostSpec>& hosts, int autoReconnect = 0);

class KorvexSession : public ::testing::Test {
 protected:
  // `suite` names the picture kept of a failed test: korvex_<suite>_failed_<test>.bmp,
  // beside the test program or in the folder KX_PICTURE_DIR names.
  explicit KorvexSession(const char* suite) : suite_(suite) {}

  void SetUp() override;
  void TearDown() override;

  // Korvex started after this waits `ms` for a recorder's connect or reply
  // (KX_RECORDER_WAIT_MS in the environment it inherits).
  void ShortenRecorderWait(int ms = kShortRecorderWaitMs);
  // Writes the host book and starts Korvex, up to its synchronised main window.
  void StartKorvex(const std::string& hostBookXml) { StartKorvexIn(folder_, hostBookXml); }
  // The same from another program folder.
  void StartKorvexIn(const testsupport::ProgramFolder& folder, const std::string& hostBookXml);

  HWND Ctl(int id);
  HWND WaitForForm(const char* cls, int ms = testsupport::kRecsimWaitMs);
  // A click in a main-window button's middle, posted: the handler may open a modal window.
  void ClickButton(int id);

  // Opens the login dialog through the main window's connect button and types
  // the password; returns the dialog.
  HWND OpenLoginDialog(const std::string& password);
  void PressLoginOk(HWND dlg);
  // Presses a form's button of that text; done when the form is gone.
  void PressToClose(HWND form, const std::string& buttonText);
  // Item `row` of the administration menu (-1: the upgrade button), which
  // opens a form of class `cls`; null when no form came (a box came instead,
  // which the caller answers, or nothing at all).
  HWND ChooseAdminItem(int row, const char* cls);
  // The message box the program shows now: its text (and title), then OK.
  std::string AnswerBox(std::string* title = nullptr, int waitMs = testsupport::kRecsimWaitMs);
  // The whole administrator login; done when the main-window control
  // `unlockedId` becomes enabled.
  void LogInAsAdministrator(const std::string& password, int unlockedId);

  // Window 1 of the wall (the top left one) and its video panel.
  void FindFirstWallWindow();
  // Item `index` of the right-click menu of wall window 1. With opensForm, the
  // item opens a form of that class: the menu is opened again when it closed
  // without its choice.
  void WindowMenu(int index, const std::string& opensForm = "");
  // Wall window k (from 0) where the nine-window layout places it; null
  // when no shown window lies there.
  HWND WallWindow(int k);
  // A wall window live on `channel` of `host`, through its window menu and
  // the connect dialog; done when the dialog has gone.
  void ConnectLive(HWND window, const std::string& host, const std::string& channel,
                   const std::string& password = "1234");

  testsupport::Recsim rec_;
  testsupport::Recsim rec2_;
  ProgramFolder folder_;
  guidriver::Process app_;
  HWND main_ = nullptr;
  HWND panel_ = nullptr;
  HWND first_ = nullptr;

 private:
  std::string suite_;
};

// kxmailbox (beside the tests) with these arguments, to its end; its exit
// code (-1 when it did not end).
int Mailbox(const std::string& args);

// Types each of the first `rows` rows' password into the tour's password
// dialog (which the tour button opened) and starts the tour.
void EnterTourPasswords(DWORD pid, int rows, const std::string& password);

// The live count the host book file keeps for the first channel named `channel`;
// "" when the file or the attribute cannot be found.
std::string MonitorStateInFile(const std::string& path, const std::string& channel);

}  // namespace korvextest
