// Korvex's writes of the live counters to its host book on a disk that
// fills up: Korvex runs from a program folder on a small tmpfs of its own,
// which the test fills and frees, and plays a channel of the simulated
// recorder, each connect and disconnect writing the counters.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/Mainids.h"
#include "tests/driver/guidriver.h"
#include "tests/korvex/korvexsession.h"
#include "tests/support/recsim.h"
#include "tests/support/smalldisk.h"

using namespace guidriver;
using namespace korvextest;
using namespace testsupport;

namespace {

constexpr int kWaitMs = kRecsimWaitMs;
constexpr int kStartMs = 60000;

uint64_t BytesUnder(const std::string& folder) {
  uint64_t sum = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder, ec))
    if (e.is_regular_file(ec)) sum += e.file_size(ec);
  return sum;
}

class korvex_HostBookSave : public KorvexSession {
 protected:
  korvex_HostBookSave() : KorvexSession("hostbooksave") {}
  void TearDown() override {
    KorvexSession::TearDown();
    if (app_.Running()) {
      app_.Kill();
      app_.WaitExit(kWaitMs);
    }
  }
  // Any message box Korvex shows now.
  bool BoxShown() {
    WindowQuery q;
    q.cls = "#32770";
    q.pid = app_.Pid();
    return !FindTopWindows(q).empty();
  }
};

// The first counter write that the full disk refuses is told; the ones after
// it are not, each connect and disconnect again, and once there is room the
// next write puts the counters in the file.
TEST_F(korvex_HostBookSave, AFailedCounterWriteIsToldOnceAndTheNextWithRoomWrites) {
  if (!rec_.Start("--transport tcp --password 1234:3")) GTEST_SKIP() << "no simulated recorder";
  ASSERT_TRUE(folder_.Ok());
  SmallDisk disk(BytesUnder(folder_.Path()) + (4 << 20));
  ASSERT_TRUE(disk.Ok()) << "no tmpfs (the test mounts one and must run as root)";
  testsupport::ProgramFolder onDisk("Korvex.exe", "korvex", disk.Path());
  ASSERT_TRUE(onDisk.Ok());
  const std::string book = onDisk.Path() + "Korvex.xml";
  ASSERT_NO_FATAL_FAILURE(
      StartKorvexIn(onDisk, HostBookXml({{"Gate", "127.0.0.1", rec_.port(), 2, {{"Door", 1, 30, 20}, {"Yard", 0, 60, 40}}}})));
  ASSERT_NO_FATAL_FAILURE(FindFirstWallWindow());
  ASSERT_EQ(MonitorStateInFile(book, "Door"), "0");

  const std::string filler = onDisk.Path() + "filler.bin";
  ASSERT_TRUE(FillDisk(filler)) << "the disk did not fill";
  ASSERT_NO_FATAL_FAILURE(ConnectLive(first_, "Gate", "Door"));
  MessageBoxInfo box;
  ASSERT_TRUE(WaitForMessageBox(app_.Pid(), box, kWaitMs)) << "the failed write was not told";
  EXPECT_EQ(box.title, English("IDM_TITLE_ERROR"));
  EXPECT_NE(box.text.find(book), std::string::npos) << box.text;
  EXPECT_NE(box.text.find("cannot be written"), std::string::npos) << box.text;
  ASSERT_TRUE(PressMessageBoxButton(box, "OK"));
  ASSERT_TRUE(WaitForWindowGone(box.hwnd, kWaitMs));
  EXPECT_EQ(MonitorStateInFile(book, "Door"), "0");

  // Disconnect and connect again on the full disk: the writes fail untold.
  ASSERT_NO_FATAL_FAILURE(WindowMenu(1));
  ASSERT_NO_FATAL_FAILURE(ConnectLive(first_, "Gate", "Door"));

  // With room again the next writes go in: the disconnect's, then the connect's.
  ASSERT_TRUE(DeleteFileA(filler.c_str()));
  ASSERT_NO_FATAL_FAILURE(WindowMenu(1));
  ASSERT_NO_FATAL_FAILURE(ConnectLive(first_, "Gate", "Door"));
  EXPECT_TRUE(WaitUntil([&] { return MonitorStateInFile(book, "Door") == "1"; }, kWaitMs));
  // Every failed write was handled before the last one went in, and what it
  // posted to the main window is taken by now.
  ASSERT_TRUE(Sync(main_));
  EXPECT_FALSE(BoxShown()) << "a failed write was told again";
  app_.Kill();
  app_.WaitExit(kWaitMs);
}

// Started from a folder whose disk is full, Korvex leaves none of the files it
// makes at its start cut or under a temporary name: the local event log that
// cannot be created is told, the serial port's and the tour's defaults are
// not there, and the host book is as it was.
TEST_F(korvex_HostBookSave, StartedOnAFullDiskItLeavesNoCutFileAndTellsTheLogCannotBeCreated) {
  ASSERT_TRUE(folder_.Ok());
  SmallDisk disk(BytesUnder(folder_.Path()) + (4 << 20));
  ASSERT_TRUE(disk.Ok()) << "no tmpfs (the test mounts one and must run as root)";
  testsupport::ProgramFolder onDisk("Korvex.exe", "korvex", disk.Path());
  ASSERT_TRUE(onDisk.Ok());
  const std::string book = onDisk.Path() + "Korvex.xml";
  ASSERT_TRUE(WriteFile(book, HostBookXml({{"Gate", "127.0.0.1", 5000, 2, {{"Door", 1, 30, 20}}}})));
  std::string before;
  ASSERT_TRUE(ReadFile(book, before));
  ASSERT_TRUE(FillDisk(onDisk.Path() + "filler.bin")) << "the disk did not fill";

  app_ = Process::Start(onDisk.Exe(), "", onDisk.Path());
  ASSERT_TRUE(app_.Valid());
  MessageBoxInfo box;
  ASSERT_TRUE(WaitForMessageBox(app_.Pid(), box, kStartMs)) << "the log that cannot be created was not told";
  EXPECT_EQ(box.title, English("IDM_TITLE_ERROR"));
  EXPECT_EQ(box.text, English("IDM_M77"));
  ASSERT_TRUE(PressMessageBoxButton(box, "OK"));
  WindowQuery q;
  q.cls = "TMainForm";
  main_ = WaitForWindowOf(app_, q, kStartMs);
  ASSERT_NE(main_, nullptr) << WhyNoWindow(app_, "Korvex.exe");
  ASSERT_TRUE(Sync(main_));

  for (const char* name : {"LocalLog.ini", "SerialPort.ini", "CircleMonitorParam.xml"})
    EXPECT_EQ(GetFileAttributesA((onDisk.Path() + name).c_str()), INVALID_FILE_ATTRIBUTES) << name;
  for (const char* pattern : {"*.writing", "*.new", "*.old"}) {
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((onDisk.Path() + pattern).c_str(), &found);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE) << "left behind: " << found.cFileName;
    if (h != INVALID_HANDLE_VALUE) FindClose(h);
  }
  std::string after;
  ASSERT_TRUE(ReadFile(book, after));
  EXPECT_EQ(after, before);
  EXPECT_FALSE(BoxShown());
  app_.Kill();
  app_.WaitExit(kWaitMs);
}

}  // namespace
