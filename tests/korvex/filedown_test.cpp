// The download thread against the simulated recorder over real sockets: the
// files it writes, the control changes it hands to the dialog and the boxes
// it shows, for a whole run, a refusal, a recorder that closes mid-file, a
// refused login, a folder without free space and a stop while the recorder
// stays silent.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "client/Filedown.h"
#include "tests/driver/guidriver.h"
#include "tests/support/capture.h"
#include "tests/support/files.h"
#include "tests/support/recsim.h"
#include "tests/korvex/recordings.h"
#include "recorder/net/netwait.h"
#include "recorder/records/streamfileheader.h"
#include "recorder/records/streamfilename.h"

using namespace guidriver;
using namespace korvextest;
using namespace testsupport;

namespace {

constexpr int kWaitMs = 20000;

class korvex_FileDown : public ::testing::Test {
 protected:
  void SetUp() override {
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    ASSERT_TRUE(temp_.Ok());
    folder_ = temp_.Path();
    folder_.pop_back();
  }
  void TearDown() override {
    rec_.Quit();
    WSACleanup();
  }

  void StartRecorder(const std::string& args) {
    if (!rec_.Start("--audio 1 --quality 2 --frame-rate-code 0 --standard pal --resolution 0 " + args))
      GTEST_SKIP() << "no simulated recorder";
    recs_ = Recordings(rec_);
  }

  DownloadJob Job() {
    DownloadJob job;
    job.host = "127.0.0.1";
    job.port = rec_.port();
    job.password = "1234";
    job.hostName = "Gate";
    job.folder = folder_;
    for (const Recording& r : recs_) job.files.push_back(RecordOf(r));
    DownloadTexts& t = job.texts;
    t.loginRefused = "login refused";
    t.fileRefused = "file refused";
    t.fileBroken = "file broken";
    t.allDone = "all done";
    t.noSpace = "no space";
    t.createFailed1 = "create";
    t.createFailed2 = "failed";
    t.connectFailed1 = "connect";
    t.connectFailed2 = "failed";
    t.titles.titles[static_cast<int>(ui::BoxKind::Error)] = "Error";
    t.titles.titles[static_cast<int>(ui::BoxKind::Information)] = "Info";
    t.selectAll = "Select all";
    return job;
  }

  // Runs the thread to its end, confirming every box it shows; `whileRunning`
  // acts on the running thread.
  void Run(DownloadJob job, const std::function<void(TFileDown&)>& whileRunning = nullptr) {
    TFileDown t(std::move(job), nullptr, 0);
    std::atomic<bool> done{false};
    std::thread confirmer([&] {
      while (!done) {
        MessageBoxInfo box;
        if (WaitForMessageBox(GetCurrentProcessId(), box, 100)) {
          WaitUntil([&] { return !(box.title = GetText(box.hwnd)).empty(); }, 2000);
          boxes_.push_back(box.title + ": " + box.text);
          PressMessageBoxButton(box, "OK");
          WaitForWindowGone(box.hwnd, 5000);
        }
      }
    });
    t.Start();
    if (whileRunning) whileRunning(t);
    const DWORD t0 = GetTickCount();
    bool ended = false;
    while (!ended && GetTickCount() - t0 < static_cast<DWORD>(kWaitMs)) {
      WaitForSingleObject(t.WakeEvent(), 100);
      for (const DownloadUpdate& u : t.TakeUpdates()) {
        updates_.push_back(u);
        if (u.kind == DownloadUpdate::Ended) ended = true;
      }
    }
    done = true;
    confirmer.join();
    ASSERT_TRUE(ended) << "the thread did not end";
  }


  std::vector<std::string> Files() { return testsupport::FilesIn(folder_); }

  // The file under `name`, by default the recording's own.
  void ExpectFile(const Recording& r, size_t bytes, std::string name = "") {
    if (name.empty()) name = DownloadName(r);
    std::string got, want;
    ASSERT_TRUE(testsupport::ReadFile(folder_ + "\\" + name, got)) << name;
    ASSERT_TRUE(testsupport::ReadFile(r.path, want)) << r.path;
    ASSERT_EQ(got.size(), 256u + bytes);
    korvex::STREAMFILEHEADER h;
    ASSERT_TRUE(korvex::DecodeStreamFileHeader(reinterpret_cast<const uint8_t*>(got.data()), got.size(), &h));
    EXPECT_EQ(h.record.file_tag, r.tag);
    EXPECT_EQ(h.record.file_size, r.size);
    EXPECT_EQ(h.host_name, "Gate");
    EXPECT_TRUE(got.compare(256, std::string::npos, want, 0, bytes) == 0) << "recorded bytes differ";
  }

  // The values a kind of update took, in order.
  std::vector<int> Values(DownloadUpdate::Kind kind) const {
    std::vector<int> v;
    for (const DownloadUpdate& u : updates_) {
      if (u.kind == kind) v.push_back(u.value);
    }
    return v;
  }
  // The last enabled state asked for a control (-1: never).
  int LastEnabled(DownControl c) const {
    int v = -1;
    for (const DownloadUpdate& u : updates_) {
      if (u.kind == DownloadUpdate::Enable && u.control == c) v = u.value;
    }
    return v;
  }
  // Ended is the last update, the stop button is off and the rest usable again.
  void ExpectReset() const {
    ASSERT_FALSE(updates_.empty());
    EXPECT_EQ(updates_.back().kind, DownloadUpdate::Ended);
    EXPECT_EQ(LastEnabled(DownControl::Breakdown), 0);
    EXPECT_EQ(LastEnabled(DownControl::ListView), 1);
    EXPECT_EQ(LastEnabled(DownControl::Exit), 1);
    EXPECT_EQ(LastEnabled(DownControl::AllSelect), 1);
    EXPECT_EQ(Values(DownloadUpdate::TotalFile).back(), 0);
    EXPECT_EQ(Values(DownloadUpdate::CurrentFile).back(), 0);
  }

  Recsim rec_;
  std::vector<Recording> recs_;
  testsupport::TempFolder temp_{"kx-filedown"};
  std::string folder_;   // without a trailing separator
  std::vector<DownloadUpdate> updates_;
  std::vector<std::string> boxes_;
};

TEST_F(korvex_FileDown, EveryFileArrivesWholeThenTheRunReportsDone) {
  ASSERT_NO_FATAL_FAILURE(StartRecorder("--channels 2 --recordings 1"));
  if (IsSkipped()) return;
  ASSERT_EQ(recs_.size(), 2u);
  ASSERT_NO_FATAL_FAILURE(Run(Job()));
  for (const Recording& r : recs_) ExpectFile(r, r.size);
  EXPECT_EQ(boxes_, std::vector<std::string>{"Info: all done"});
  ExpectReset();
  const std::vector<int> total = Values(DownloadUpdate::TotalFile);
  EXPECT_EQ(std::vector<int>(total.begin(), total.end() - 1), (std::vector<int>{1, 2}));
  // The file bar climbs to 100 for each file, never past it.
  const std::vector<int> current = Values(DownloadUpdate::CurrentFile);
  EXPECT_EQ(std::count(current.begin(), current.end(), 100), 2);
  for (size_t i = 1; i < current.size(); ++i) {
    if (current[i - 1] != 100 && current[i] != 0) {
      EXPECT_GE(current[i], current[i - 1]);
    }
  }
  EXPECT_EQ(rec_.Count("login type=2 result=accepted"), 1);
  EXPECT_EQ(rec_.Count("violation"), 0);
}

TEST_F(korvex_FileDown, RefusedFileIsSkippedAndACutFileStaysIncomplete) {
  ASSERT_NO_FATAL_FAILURE(StartRecorder("--channels 3 --recordings 1"));
  if (IsSkipped()) return;
  ASSERT_EQ(recs_.size(), 3u);
  ASSERT_GT(recs_[1].size, 5000u);
  ASSERT_EQ(rec_.Control("fault file.refuse channel=0").rfind("ok", 0), 0u);
  ASSERT_EQ(rec_.Control("fault file.close-after=5000 channel=1").rfind("ok", 0), 0u);
  ASSERT_NO_FATAL_FAILURE(Run(Job()));
  // The cut file stays under its incomplete name, never the recording's.
  const std::string cut = korvex::IncompleteName(DownloadName(recs_[1]));
  EXPECT_EQ(boxes_, (std::vector<std::string>{"Error: file refused", "Error: file broken\n" + cut}));
  EXPECT_EQ(Files(), std::vector<std::string>{cut});
  ExpectFile(recs_[1], 5000, cut);
  ExpectReset();
  EXPECT_EQ(LastEnabled(DownControl::Condition), 1);
  // Neither the cut file nor the refused one counted as done; the third was not asked for.
  EXPECT_EQ(Values(DownloadUpdate::TotalFile), std::vector<int>{0});
  EXPECT_EQ(rec_.Count("rx cmd=0x1032"), 2);
}

TEST_F(korvex_FileDown, RefusedLoginAndMissingSpaceEndTheRun) {
  ASSERT_NO_FATAL_FAILURE(StartRecorder("--channels 1 --recordings 1"));
  if (IsSkipped()) return;
  ASSERT_EQ(rec_.Control("fault login.refuse type=2").rfind("ok", 0), 0u);
  ASSERT_NO_FATAL_FAILURE(Run(Job()));
  EXPECT_EQ(boxes_, std::vector<std::string>{"Error: login refused"});
  ExpectReset();
  EXPECT_EQ(LastEnabled(DownControl::Condition), -1);  // the search stays off after a refused login

  // A folder on a share has no free space to count on: nothing is requested,
  // and the run is not told as finished.
  boxes_.clear();
  updates_.clear();
  DownloadJob job = Job();
  job.folder = "\\\\server\\share";
  ASSERT_NO_FATAL_FAILURE(Run(std::move(job)));
  EXPECT_EQ(boxes_, std::vector<std::string>{"Info: no space"});
  EXPECT_EQ(rec_.Count("rx cmd=0x1032"), 0);
  ExpectReset();
}

TEST_F(korvex_FileDown, StopEndsAWaitForASilentRecorderAtOnce) {
  ASSERT_NO_FATAL_FAILURE(StartRecorder("--channels 1 --recordings 2"));
  if (IsSkipped()) return;
  ASSERT_EQ(rec_.Control("fault file.silent").rfind("ok", 0), 0u);
  // The recorder never answers: the stop must end the wait, before the reply
  // wait runs out, on the recorder's own clock from the request's fault to
  // the connection's end.
  std::string silent;
  const int mark = rec_.Mark();
  ASSERT_NO_FATAL_FAILURE(Run(Job(), [&](TFileDown& t) {
    silent = rec_.Wait("fault file.silent");
    ASSERT_FALSE(silent.empty());
    t.Terminate();
  }));
  const std::string gone = rec_.Wait("disconnect peer=*", kWaitMs, mark);
  ASSERT_FALSE(gone.empty()) << "the connection stays";
  EXPECT_LT(LogStampMs(gone) - LogStampMs(silent), RecorderWaitMs()) << "the stop waited for the reply wait";
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  EXPECT_TRUE(Files().empty());
  ExpectReset();
  EXPECT_EQ(LastEnabled(DownControl::Condition), 0);  // the dialog's stop handler enables it
}

TEST(korvex_DiskFree, DriveOfAPath) {
  EXPECT_GT(DiskFreeBytes("C:\\"), 0);
  EXPECT_GT(DiskFreeBytes("  c:\\windows "), 0);
  EXPECT_GT(DiskFreeBytes("relative\\folder"), 0);  // the current drive
  EXPECT_EQ(DiskFreeBytes("\\\\server\\share\\x"), -1);
  EXPECT_EQ(DiskFreeBytes("Q:\\nothing"), -1);
}

}  // namespace
