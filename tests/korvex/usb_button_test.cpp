// Korvex's USB button starts the USB backup reader from the program folder.
#include <gtest/gtest.h>

#include <windows.h>

#include "client/Mainids.h"
#include "tests/driver/guidriver.h"
#include "tests/korvex/programfolder.h"

using namespace guidriver;

namespace {

// With every test lane starting programs at once on a loaded machine, the
// main window has taken more than 30 s to show.
constexpr int kStartMs = 60000;
// A host book of one host that no recorder answers: Korvex needs one to start.
const char kHostBook[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<HostBook Name=\"Site\" DisconnectTime=\"2\" AutoReconnect=\"0\" VideoFormat=\"0\" OSD=\"15\" ThirdSoft=\"\" "
    "map=\"\" TimeSetInterval=\"1\">\r\n"
    "  <Host Name=\"Gate\" IP=\"127.0.0.1\" Port=\"5000\" Password=\"1234\" Admin=\"admin\" num=\"1\" map=\"False\" "
    "CoordinateX=\"40\" CoordinateY=\"50\">\r\n"
    "    <channel Name=\"Door\" ChannelState=\"1\" CirclePlay=\"0\" MonitorState=\"0\" AlarmRecord=\"0\" "
    "AlarmRecordTime=\"30\" CoordinateX=\"20\" CoordinateY=\"20\"/>\r\n"
    "  </Host>\r\n"
    "</HostBook>\r\n";

TEST(korvex_UsbButton, StartsTheBackupReader) {
  korvextest::ProgramFolder folder;
  ASSERT_TRUE(folder.Ok());
  ASSERT_TRUE(CopyFileA((OwnFolder() + "Dorrak.exe").c_str(), (folder.Path() + "Dorrak.exe").c_str(), FALSE));
  ASSERT_TRUE(testsupport::WriteFile(folder.Path() + "Korvex.xml", kHostBook));
  Process korvex = Process::Start(folder.Exe(), "", folder.Path());
  ASSERT_TRUE(korvex.Valid());
  WindowQuery q;
  q.cls = "TMainForm";
  q.pid = korvex.Pid();
  HWND main = WaitForWindow(q, kStartMs);
  ASSERT_NE(main, nullptr) << "Korvex's main window did not appear";
  ASSERT_TRUE(Sync(main));
  ChildQuery c;
  c.id = mainids::kKestrumBtn;
  HWND usb = FindChild(main, c);
  ASSERT_NE(usb, nullptr);
  RECT r;
  GetClientRect(usb, &r);
  MouseClick(usb, r.right / 2, r.bottom / 2);

  WindowQuery d;
  d.cls = "TDorrakFrame";
  d.title = "Dorrak";
  HWND dorrak = WaitForWindow(d, kStartMs);
  ASSERT_NE(dorrak, nullptr) << "Dorrak.exe was not started";
  const DWORD pid = ProcessOf(dorrak);
  EXPECT_NE(pid, korvex.Pid());
  PostMessageA(dorrak, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitForWindowGone(dorrak, 10000));
  korvex.Kill();
}

}  // namespace
