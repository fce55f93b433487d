// An operator searches the simulated recorder's recordings from Korvex's
// window menu, reads the result list and plays two recordings one after the
// other in an idle video window, driving the playback from the floating bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "client/Floatids.h"
#include "client/Mainids.h"
#include "media/common/longtime.h"
#include "outside/yarrow/yarrow.h"
#include "tests/driver/guidriver.h"
#include "tests/korvex/korvexsession.h"

using namespace guidriver;
using namespace korvextest;
using namespace testsupport;

namespace {

constexpr int kWaitMs = kRecsimWaitMs;

std::string HostBook(int port, const std::string& ip) {
  std::vector<HostChannel> channels;
  for (const char* n : {"Door", "Yard", "Hall", "Roof"}) channels.push_back({n, 0, 30, 20});
  return HostBookXml({{"Gate", ip, port, 4, channels}});
}

// One recorded file as the recorder lists it.
struct Recording {
  std::string tag, channel, start, end, type, disk, size;
};

std::vector<Recording> Recordings(Recsim& rec) {
  std::vector<Recording> out;
  for (const std::string& listed : rec.ControlList("recordings")) {
    const std::string line = " " + listed;
    if (listed.rfind("tag=", 0) != 0) continue;
    Recording r{Field(line, "tag"), Field(line, "channel"), Field(line, "start"), Field(line, "end"),
                Field(line, "type"), Field(line, "disk"), Field(line, "size")};
    for (std::string* t : {&r.start, &r.end}) std::replace(t->begin(), t->end(), 'T', ' ');
    out.push_back(r);
  }
  return out;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

class korvex_Records : public KorvexSession {
 protected:
  korvex_Records() : KorvexSession("records") {}

  void StartBoth(const std::string& recorderArgs) {
    if (!rec_.Start(recorderArgs)) GTEST_SKIP() << "no simulated recorder";
    ASSERT_NO_FATAL_FAILURE(StartKorvex(HostBook(rec_.port(), hostIp_)));
    ASSERT_NO_FATAL_FAILURE(FindFirstWallWindow());
  }

  HWND Top(const char* cls) { return WaitForForm(cls); }

  // The administrator login through the main window's login button.
  void AdminLogin() {
    ASSERT_NO_FATAL_FAILURE(LogInAsAdministrator("admin", mainids::kRemoteConfigBtn));
    ASSERT_FALSE(rec_.Wait("login type=1 result=accepted").empty());
  }

  HWND Child(HWND parent, const char* cls, const std::string& text) {
    ChildQuery q;
    q.cls = cls;
    q.text = text;
    return FindChild(parent, q);
  }

  HWND FloatButton(int id) {
    ChildQuery q;
    q.id = id;
    return FindChild(float_, q);
  }

  // Window 1 shows the same picture for a while.
  bool PictureHolds() {
    const Image a = CaptureClient(first_);
    return !a.Empty() && HoldsFor(1200, [&] { return CaptureClient(first_).pixels == a.pixels; });
  }

  // Logged in, the condition dialog opened from window 1's menu, channels
  // Door and Yard chosen and the search run: the result list is open.
  void SearchDoorAndYard(const std::string& fault = "", const std::vector<std::string>& moreFaults = {}) {
    ASSERT_FALSE(rec_.Wait("recordings count=8", 60000).empty());
    ASSERT_NO_FATAL_FAILURE(AdminLogin());
    ASSERT_NO_FATAL_FAILURE(WindowMenu(2, "TSearchCondition"));
    cond_ = Top("TSearchCondition");
    ASSERT_NE(cond_, nullptr) << "no search condition dialog";
    EXPECT_EQ(GetText(cond_), English("ID_SEARCHCOND_C"));
    HWND door = Child(cond_, "Button", "Door");
    HWND yard = Child(cond_, "Button", "Yard");
    ASSERT_NE(door, nullptr);
    ASSERT_NE(yard, nullptr);
    EXPECT_NE(Child(cond_, "Button", "Roof"), nullptr);
    ASSERT_TRUE(Click(door));
    ASSERT_TRUE(Click(yard));
    mark_ = rec_.Mark();
    if (!fault.empty()) {
      EXPECT_EQ(rec_.Control("fault " + fault).rfind("ok", 0), 0u);
    }
    for (const std::string& f : moreFaults) EXPECT_EQ(rec_.Control("fault " + f).rfind("ok", 0), 0u) << f;
    ClickAsync(Child(cond_, "Button", English("IDOK")));
    list_ = Top("TSearchResponse");
    ASSERT_NE(list_, nullptr) << "no result list";
    ChildQuery lq;
    lq.cls = "SysListView32";
    lv_ = FindChild(list_, lq);
    ASSERT_NE(lv_, nullptr);
    if (!fault.empty()) return;
    ASSERT_TRUE(WaitUntil([&] { return (rows_ = ListViewRows(lv_)).size() == 4; }, kWaitMs));
    for (const Recording& r : Recordings(rec_)) {
      if (r.channel == "1" || r.channel == "2") recorded_.push_back(r);
    }
    std::sort(recorded_.begin(), recorded_.end(), [](const Recording& a, const Recording& b) {
      return a.start != b.start ? a.start < b.start : a.channel < b.channel;
    });
    ASSERT_EQ(recorded_.size(), 4u);
  }

  // Rows 1 and 2 chosen and played: both dialogs close.
  void PlayFirstTwoRows() {
    HWND play = Child(list_, "Button", English("ID_SEARCHRES_BC"));
    ASSERT_NE(play, nullptr);
    EXPECT_FALSE(IsEnabled(play));
    ASSERT_TRUE(SelectListViewRow(lv_, 0));
    ASSERT_TRUE(SelectListViewRow(lv_, 1));
    ASSERT_TRUE(WaitUntil([&] { return IsEnabled(play); }, 5000));
    ClickAsync(play);
  }

  void ExpectSearchEndsTheSession(const std::string& fault);
  void ExpectSessionEndedBySearch();
  // A search answered with 65535 made-up rows, paced over `paceMs`, with
  // `fault` on top: the main window is asked a message every so often until
  // the recorder has sent what it sends, and answers each within 200 ms.
  void SearchLargeWhileProbing(const std::string& fault, int paceMs, const char* sentLine);

  void ExpectDialogsClosed() {
    ASSERT_TRUE(WaitForWindowGone(list_, kWaitMs));
    ASSERT_TRUE(WaitForWindowGone(cond_, kWaitMs));
  }

  void ExpectErrorBox(const std::string& text) {
    MessageBoxInfo box;
    ASSERT_TRUE(WaitForMessageBox(app_.Pid(), box, kWaitMs)) << "no error box";
    WaitUntil([&] { return !(box.title = GetText(box.hwnd)).empty(); }, 5000);
    EXPECT_EQ(box.title, English("IDM_TITLE_ERROR"));
    EXPECT_EQ(box.text, text);
    ASSERT_TRUE(PressMessageBoxButton(box, "OK"));
  }

  std::string hostIp_ = "127.0.0.1";
  HWND float_ = nullptr;
  HWND cond_ = nullptr, list_ = nullptr, lv_ = nullptr;
  int mark_ = 0;
  std::vector<std::vector<std::string>> rows_;
  std::vector<Recording> recorded_;
};

TEST_F(korvex_Records, SearchListsTheRecordingsAndPlaysTwoInAnIdleWindow) {
  ASSERT_NO_FATAL_FAILURE(StartBoth("--transport tcp --channels 4 --recordings 2 --recording-seconds 30 --password admin:3"));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(SearchDoorAndYard());

  // One row per recording of channels 1 and 2, as the recorder keeps them.
  const int mark = mark_;
  const std::string search = rec_.Wait("search by=time", kWaitMs, mark);
  EXPECT_EQ(Field(search, "mask"), "0x0003");
  EXPECT_EQ(Field(search, "found"), "4");
  EXPECT_NE(Child(list_, "Static", " 4"), nullptr);
  const std::vector<Recording>& recorded = recorded_;
  const char* typeIds[] = {"IDS_TYPE_HAND", "IDS_TYPE_ALARM", "IDS_TYPE_TIME"};
  for (size_t i = 0; i < 4; ++i) {
    const Recording& r = recorded[i];
    const std::vector<std::string> want = {std::to_string(i + 1), r.channel == "1" ? "Door" : "Yard", r.disk, r.start,
                                           r.end, English("IDS_AUDIO_YES"), English(typeIds[std::stoi(r.type)]),
                                           English("IDS_QUALITY_GOOD"), r.size, "0x" + Upper(r.tag.substr(2)), "FULL",
                                           "PAL", "D1"};
    EXPECT_EQ(rows_[i], want) << "row " << i + 1;
  }

  // Play the first two rows: both dialogs close, window 1 plays the first file.
  ASSERT_NO_FATAL_FAILURE(PlayFirstTwoRows());
  ASSERT_NO_FATAL_FAILURE(ExpectDialogsClosed());
  const std::string firstTag = recorded[0].tag, secondTag = recorded[1].tag;
  ASSERT_FALSE(rec_.Wait("file-request mode=playback tag=" + firstTag + " result=accepted", kWaitMs, mark).empty());
  EXPECT_TRUE(WaitUntil([&] { return ShowsColourBars(first_); }, 30000)) << "no picture of the first recording";

  // The floating bar of the playback window.
  DoubleClick(first_, 40, 40);
  float_ = Top("TFloat");
  ASSERT_NE(float_, nullptr) << "no floating bar";
  HWND playBtn = FloatButton(floatids::kPlayBtn), pauseBtn = FloatButton(floatids::kPauseBtn),
       speedBtn = FloatButton(floatids::kSpeedBtn);
  ChildQuery tq;
  tq.id = floatids::kTrackBar;
  HWND slider = FindChild(float_, tq);
  ASSERT_TRUE(playBtn && pauseBtn && speedBtn && slider);
  EXPECT_FALSE(IsEnabled(playBtn));
  EXPECT_TRUE(IsEnabled(pauseBtn));
  EXPECT_FALSE(PictureHolds()) << "the clock of the recording does not run";

  // Pause: the picture holds; play now steps one picture; pause again resumes.
  MouseClick(pauseBtn, 8, 8);
  ASSERT_TRUE(Sync(float_));
  EXPECT_EQ(HintOf(playBtn), English("ID_FLOAT_STEP_BH"));
  EXPECT_EQ(HintOf(pauseBtn), English("ID_FLOAT_PLAY_BH"));
  EXPECT_TRUE(IsEnabled(playBtn));
  // Pictures already on their way may still show: the picture comes to rest.
  EXPECT_TRUE(WaitUntil([&] { return PictureHolds(); }, 2000)) << "the picture moves while paused";
  const Image before = CaptureClient(first_);
  MouseClick(playBtn, 8, 8);
  ASSERT_TRUE(Sync(float_));
  EXPECT_TRUE(WaitUntil([&] { return CaptureClient(first_).pixels != before.pixels; }, 5000)) << "no step";
  EXPECT_TRUE(PictureHolds()) << "a step went on playing";
  MouseClick(pauseBtn, 8, 8);
  ASSERT_TRUE(Sync(float_));
  EXPECT_EQ(HintOf(pauseBtn), English("ID_FLOAT_PAUSE_BH"));
  EXPECT_FALSE(PictureHolds()) << "no resume";
  // The slider follows the play time.
  EXPECT_TRUE(WaitUntil([&] { return TrackBarPos(slider) > 0; }, 8000)) << "the slider stays at the start";

  // Five presses of the speed button go round its steps.
  for (const char* hint : {"X2", "X4", "X1/2", "X1/4", "X1"}) {
    MouseClick(speedBtn, 8, 8);
    ASSERT_TRUE(Sync(float_));
    EXPECT_EQ(HintOf(speedBtn), hint);
  }

  // A press at the slider's left end jumps back to the file's start: the play
  // time falls back. The press alone seeks: the pointer dragged on to beyond
  // the bar's right edge and let go there neither moves the slider nor seeks.
  auto playTime = [&] {
    DWORD_PTR r = 0;
    return SendMessageTimeoutA(first_, YARROW_WM_QUERY, kCmdPlayTime, 0, SMTO_ABORTIFHUNG, 5000, &r)
               ? static_cast<long long>(static_cast<uint32_t>(r))
               : 0LL;
  };
  const long long playedFrom = playTime();
  ASSERT_TRUE(WaitUntil([&] { return playTime() >= playedFrom + 3; }, 10000)) << playTime();
  const long long ran = playTime();
  const int sliderWidth = ScreenRect(slider).right - ScreenRect(slider).left;
  const int beyond = ScreenRect(float_).right - ScreenRect(slider).left + 30;
  ASSERT_TRUE(RealMouseDown(slider, 0, 7));
  EXPECT_EQ(TrackBarPos(slider), 0);
  for (int x : {sliderWidth / 2, sliderWidth - 1, beyond}) {
    ASSERT_TRUE(RealMouseMove(slider, x, 7));
    EXPECT_LT(TrackBarPos(slider), 10) << "at " << x;
  }
  ASSERT_TRUE(RealMouseUp(slider, beyond, 7));
  EXPECT_EQ(CaptureOf(slider), nullptr);
  EXPECT_LT(TrackBarPos(slider), 10);
  EXPECT_TRUE(WaitUntil([&] { return playTime() > 0 && playTime() <= ran - 3; }, 10000)) << ran << " " << playTime();

  // The slider near its end, paused: a step shows the picture there and the
  // play time has leapt (played out instead, it would go up a second at a
  // time, as the player's own clock goes); resumed, the first file's last
  // moments play and the second file follows. Paused, the leapt time stands
  // until it is read: while playing, it lasts only until the first file ends.
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  ASSERT_EQ(std::sscanf(recorded[0].end.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s), 6) << recorded[0].end;
  const long long firstEnd = media::TimeToLong({uint16_t(y), uint8_t(mo), uint8_t(d)}, {uint8_t(h), uint8_t(mi), uint8_t(s)});
  const std::string secondOpened = "file-request mode=playback tag=" + secondTag + " result=accepted";
  MouseClick(pauseBtn, 8, 8);
  ASSERT_TRUE(Sync(float_));
  EXPECT_TRUE(WaitUntil([&] { return PictureHolds(); }, 2000)) << "the picture moves while paused";
  const long long pausedAt = playTime();
  const long long rest = firstEnd - pausedAt;
  ASSERT_GE(rest, 15) << "the first file is nearly played out before the slider moves";
  SetTrackBar(slider, 90);
  ASSERT_TRUE(Sync(float_));
  MouseClick(playBtn, 8, 8);
  ASSERT_TRUE(Sync(float_));
  EXPECT_TRUE(WaitUntil([&] {
    const long long t = playTime();
    return t >= pausedAt + rest / 2 && t <= firstEnd;
  }, kWaitMs)) << "the play time never leapt: the slider did not move the playback (paused at " << pausedAt
               << ", now " << playTime() << ", the file ends at " << firstEnd << ")";
  EXPECT_EQ(rec_.Count(secondOpened), 0) << "the second recording opened while the first was paused";
  MouseClick(pauseBtn, 8, 8);
  ASSERT_TRUE(Sync(float_));
  EXPECT_EQ(HintOf(pauseBtn), English("ID_FLOAT_PAUSE_BH"));
  ASSERT_TRUE(WaitUntil([&] { return rec_.Count(secondOpened) > 0; }, kWaitMs)) << "the second recording was not opened";
  EXPECT_FALSE(rec_.Wait("file-end mode=playback tag=" + firstTag, kWaitMs, mark).empty());
  EXPECT_TRUE(WaitUntil([&] { return ShowsColourBars(first_); }, 30000)) << "no picture of the second recording";
  EXPECT_FALSE(PictureHolds()) << "the second recording does not run";
  SaveScreenshot(OwnFolder() + "korvex_records_playback.bmp");

  // Previous and next file of the list.
  HWND previousBtn = FloatButton(floatids::kPreviewBtn), nextBtn = FloatButton(floatids::kNextBtn);
  ASSERT_TRUE(WaitUntil([&] { return IsEnabled(previousBtn) && !IsEnabled(nextBtn); }, 5000));
  int from = rec_.Mark();
  MouseClick(previousBtn, 8, 8);
  EXPECT_FALSE(rec_.Wait("file-request mode=playback tag=" + firstTag + " result=accepted", kWaitMs, from).empty());
  ASSERT_TRUE(WaitUntil([&] { return IsEnabled(nextBtn) && !IsEnabled(previousBtn); }, 5000));
  from = rec_.Mark();
  MouseClick(nextBtn, 8, 8);
  EXPECT_FALSE(rec_.Wait("file-request mode=playback tag=" + secondTag + " result=accepted", kWaitMs, from).empty());
  EXPECT_TRUE(WaitUntil([&] { return ShowsColourBars(first_); }, 30000));

  // Near the end of the last file: the window stops, goes black and the bar hides.
  SetTrackBar(slider, 95);
  ASSERT_TRUE(Sync(float_));
  EXPECT_TRUE(WaitUntil([&] { return !ShowsColourBars(first_); }, 10000)) << "the playback did not end";
  EXPECT_TRUE(WaitUntil([&] { return !IsShown(float_); }, 5000));
  EXPECT_FALSE(rec_.Wait("file-end mode=playback tag=" + secondTag, kWaitMs, mark).empty());
  EXPECT_EQ(rec_.Count("file-request mode=playback"), 4);
  EXPECT_EQ(rec_.Count("violation"), 0);
}

// The condition dialog opens on its first field and Tab follows its layout,
// top to bottom and left to right, OK before Cancel; Enter at once searches.
TEST_F(korvex_Records, ConditionDialogOpensOnItsFirstFieldAndTabsAsItIsLaidOut) {
  ASSERT_NO_FATAL_FAILURE(StartBoth("--transport tcp --channels 4 --recordings 2 --recording-seconds 30 --password admin:3"));
  if (IsSkipped()) return;
  ASSERT_FALSE(rec_.Wait("recordings count=8", 60000).empty());
  ASSERT_NO_FATAL_FAILURE(AdminLogin());
  ASSERT_NO_FATAL_FAILURE(WindowMenu(2, "TSearchCondition"));
  cond_ = Top("TSearchCondition");
  ASSERT_NE(cond_, nullptr) << "no search condition dialog";
  std::vector<HWND> order;
  for (const char* name : {"Door", "Yard", "Hall", "Roof"}) order.push_back(Child(cond_, "Button", name));
  ChildQuery pickerQuery;
  pickerQuery.cls = "SysDateTimePick32";
  std::vector<HWND> pickers = FindChildren(cond_, pickerQuery);
  ASSERT_EQ(pickers.size(), 4u);
  std::sort(pickers.begin(), pickers.end(), [](HWND a, HWND b) { return ScreenRect(a).top < ScreenRect(b).top; });
  order.insert(order.end(), pickers.begin(), pickers.end());
  // The card number's edit is off until its box is checked.
  order.push_back(Child(cond_, "Button", English("ID_SEARCHCOND_CARDNO")));
  order.push_back(Child(cond_, "Button", English("IDOK")));
  order.push_back(Child(cond_, "Button", English("IDCANCEL")));
  for (size_t i = 0; i < order.size(); ++i) ASSERT_NE(order[i], nullptr) << i;
  auto focused = [&] { return GetText(FocusOf(cond_)) + " (" + ClassOf(FocusOf(cond_)) + ")"; };
  EXPECT_TRUE(WaitForFocus(order[0])) << "opened on " << focused();
  for (size_t i = 1; i <= order.size(); ++i) {
    ASSERT_TRUE(RealKeys(cond_, {VK_TAB}));
    EXPECT_TRUE(WaitForFocus(order[i % order.size()])) << "Tab " << i << " reached " << focused();
  }
  ASSERT_TRUE(RealKeys(cond_, {VK_SHIFT, VK_TAB}));
  EXPECT_TRUE(WaitForFocus(order.back())) << "Shift+Tab reached " << focused();
  ASSERT_TRUE(RealKeys(cond_, {VK_ESCAPE}));
  ASSERT_TRUE(WaitForWindowGone(cond_, kWaitMs));

  // Opened anew, Enter searches every channel: OK's path, not Cancel's.
  mark_ = rec_.Mark();
  ASSERT_NO_FATAL_FAILURE(WindowMenu(2, "TSearchCondition"));
  cond_ = Top("TSearchCondition");
  ASSERT_NE(cond_, nullptr);
  ASSERT_TRUE(WaitForFocus(order[0])) << "opened on " << focused();
  ASSERT_TRUE(RealKeys(cond_, {VK_RETURN}));
  list_ = Top("TSearchResponse");
  ASSERT_NE(list_, nullptr) << "Enter did not search";
  EXPECT_FALSE(rec_.Wait("search by=time", kWaitMs, mark_).empty());
}

TEST_F(korvex_Records, RefusedFileIsSkippedForTheNextOfTheList) {
  ASSERT_NO_FATAL_FAILURE(StartBoth("--transport tcp --channels 4 --recordings 2 --recording-seconds 30 --password admin:3"));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(SearchDoorAndYard());
  EXPECT_EQ(rec_.Control("fault file.refuse channel=0").rfind("ok", 0), 0u);
  ASSERT_NO_FATAL_FAILURE(PlayFirstTwoRows());
  ASSERT_NO_FATAL_FAILURE(ExpectErrorBox(English("IDM_M73")));
  ASSERT_NO_FATAL_FAILURE(ExpectDialogsClosed());
  EXPECT_FALSE(rec_.Wait("file-request mode=playback tag=" + recorded_[0].tag + " result=refused", kWaitMs, mark_).empty());
  EXPECT_FALSE(rec_.Wait("file-request mode=playback tag=" + recorded_[1].tag + " result=accepted", kWaitMs, mark_).empty());
  EXPECT_TRUE(WaitUntil([&] { return ShowsColourBars(first_); }, 30000)) << "no picture of the second recording";
  EXPECT_EQ(rec_.Count("violation"), 0);
}

// A recorder slow to take the playback login (5 s of Korvex's 8 s wait):
// the main window answers all the while, then the file plays. Each answer is
// checked against the recorder's log: it came while the recorder still held
// the login's reply, which a window waiting for that reply could not give.
TEST_F(korvex_Records, MainWindowAnswersWhileAPlaybackLoginWaits) {
  ASSERT_NO_FATAL_FAILURE(StartBoth("--transport tcp --channels 4 --recordings 2 --recording-seconds 30 --password admin:3"));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(SearchDoorAndYard());
  EXPECT_EQ(rec_.Control("fault login.delay=5000 type=2").rfind("ok", 0), 0u);
  ASSERT_NO_FATAL_FAILURE(PlayFirstTwoRows());
  const std::string held = rec_.Wait("fault login.delay*", kWaitMs, mark_);
  ASSERT_FALSE(held.empty()) << "no playback login";
  // The reply to that login, on the same connection.
  const size_t peerAt = held.find(" peer=");
  ASSERT_NE(peerAt, std::string::npos) << held;
  const std::string peer = held.substr(peerAt + 1, held.find(' ', peerAt + 1) - peerAt - 1);
  const std::string replied = "login " + peer + " result=* from=" + held.substr(0, held.find(' '));
  int answersWhileHeld = 0;
  ASSERT_EQ(rec_.Count(replied), 0) << "the login's reply went out at once";
  WaitUntil(
      [&] {
        if (rec_.Count(replied) != 0) return true;
        if (AnswersWhile(main_, [&] { return rec_.Count(replied) == 0; })) ++answersWhileHeld;
        return false;
      },
      kWaitMs);
  EXPECT_GE(answersWhileHeld, 3) << "the main window answered only " << answersWhileHeld
                                 << " times before the recorder replied to the login";
  EXPECT_NE(rec_.Count(replied), 0) << "the recorder never replied to the login";
  ASSERT_NO_FATAL_FAILURE(ExpectDialogsClosed());
  EXPECT_FALSE(
      rec_.Wait("file-request mode=playback tag=" + recorded_[0].tag + " result=accepted", kWaitMs, mark_).empty());
  EXPECT_TRUE(WaitUntil([&] { return ShowsColourBars(first_); }, 30000)) << "no picture of the recording";
  EXPECT_EQ(rec_.Count("violation"), 0);
}

// The administrator session, the search and the playback sessions all reach a
// recorder the host book names by a host name.
TEST_F(korvex_Records, RecorderNamedByHostNameIsSearchedAndPlayed) {
  hostIp_ = "localhost";
  ASSERT_NO_FATAL_FAILURE(StartBoth("--transport tcp --channels 4 --recordings 2 --recording-seconds 30 --password admin:3"));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(SearchDoorAndYard());
  EXPECT_EQ(GetText(Ctl(mainids::kHostLable)), "Gate");
  EXPECT_FALSE(rec_.Wait("search by=time found=4", kWaitMs, mark_).empty());
  ASSERT_NO_FATAL_FAILURE(PlayFirstTwoRows());
  ASSERT_NO_FATAL_FAILURE(ExpectDialogsClosed());
  EXPECT_FALSE(
      rec_.Wait("file-request mode=playback tag=" + recorded_[0].tag + " result=accepted", kWaitMs, mark_).empty());
  EXPECT_TRUE(WaitUntil([&] { return ShowsColourBars(first_); }, 30000)) << "no picture of the recording";
  EXPECT_EQ(rec_.Count("violation"), 0);
}

// A search answer that does not come whole within the recorder wait (2 s
// here) ends the administrator session, however its rows trickle in.
void korvex_Records::ExpectSearchEndsTheSession(const std::string& fault) {
  ShortenRecorderWait();
  ASSERT_NO_FATAL_FAILURE(StartBoth("--transport tcp --channels 4 --recordings 2 --recording-seconds 3 --password admin:3"));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(SearchDoorAndYard(fault));
  ASSERT_NO_FATAL_FAILURE(ExpectSessionEndedBySearch());
}

// The error box of the search, then logged out: the list stays empty and
// closing it sends nothing.
void korvex_Records::ExpectSessionEndedBySearch() {
  ASSERT_NO_FATAL_FAILURE(ExpectErrorBox(English("IDM_M48")));
  ChildQuery cq;
  cq.id = mainids::kRemoteConfigBtn;
  EXPECT_TRUE(WaitUntil([&] { return !IsEnabled(FindChild(main_, cq)); }, kWaitMs));
  EXPECT_TRUE(WaitUntil([&] { return Child(list_, "Static", " 0") != nullptr; }, kWaitMs));
  EXPECT_EQ(ListViewCount(lv_), 0);
  EXPECT_FALSE(rec_.Wait("disconnect", kWaitMs, mark_).empty());
  const int closing = rec_.Mark();
  ASSERT_TRUE(Click(Child(list_, "Button", English("IDCANCEL2"))));
  ASSERT_TRUE(WaitForWindowGone(list_, kWaitMs));
  EXPECT_TRUE(IsShown(cond_)) << "the condition dialog stays for another search";
  ASSERT_TRUE(Click(Child(cond_, "Button", English("IDCANCEL"))));
  ASSERT_TRUE(WaitForWindowGone(cond_, kWaitMs));
  EXPECT_EQ(rec_.Count("cmd=0x1082 from=" + std::to_string(closing)), 0);
  EXPECT_EQ(rec_.Count("violation"), 0);
}

void korvex_Records::SearchLargeWhileProbing(const std::string& fault, int paceMs, const char* sentLine) {
  ASSERT_NO_FATAL_FAILURE(StartBoth("--transport tcp --channels 4 --recordings 2 --recording-seconds 3 --password admin:3"));
  if (IsSkipped()) return;
  std::vector<std::string> faults = {"search.pace=" + std::to_string(paceMs)};
  if (!fault.empty()) faults.push_back(fault);
  ASSERT_NO_FATAL_FAILURE(SearchDoorAndYard("search.rows=65535", faults));
  ASSERT_FALSE(rec_.Wait("search-rows rows=65535", kWaitMs, mark_).empty()) << "no search";
  // The looks start once the list is open and waits for the reply: the
  // window's first show of the list is not the reply, and on a busy machine
  // it alone may take longer than the bound.
  ASSERT_TRUE(WaitUntil([&] { return Child(list_, "Static", " ...") != nullptr; }, kWaitMs)) << "no waiting list";
  ASSERT_TRUE(Sync(main_));
  // A window thread that read the reply itself would stand still while it
  // comes, paced over paceMs, and answer only after the recorder sent its
  // last row: the window answers again and again before. (How fast it
  // answers is scripts/bench-search.sh's measure, not a test's.)
  const std::string sent = std::string(sentLine) + " from=" + std::to_string(mark_);
  int looks = 0;
  DWORD took = 0, slowest = 0;
  WaitUntil(
      [&] {
        if (rec_.Count(sent) != 0) return true;
        if (AnswersWhile(main_, [&] { return rec_.Count(sent) == 0; }, &took)) ++looks;
        slowest = std::max(slowest, took);
        return false;
      },
      paceMs + kWaitMs);
  EXPECT_GE(looks, 2) << "the main window answered " << looks << " times while the reply came (slowest look "
                      << slowest << " ms)";
  EXPECT_FALSE(rec_.Wait(sentLine, kWaitMs, mark_).empty());
  RecordProperty("slowest_answer_ms", static_cast<int>(slowest));
}

// 65535 rows, the most a reply can announce, paced over 3 s: every row is
// listed in reply order (the first and the last as the recorder made them),
// and the main window answers all the while.
TEST_F(korvex_Records, LargestSearchAnswerIsListedWhileTheWindowAnswers) {
  ASSERT_NO_FATAL_FAILURE(SearchLargeWhileProbing("", 3000, "search-paced rows=65535 of=65535"));
  if (IsSkipped() || HasFatalFailure()) return;
  const std::string made = rec_.Wait("search-rows", kWaitMs, mark_);
  const int count = std::atoi(Field(made, "rows").c_str());
  ASSERT_EQ(count, 65535) << made;
  EXPECT_TRUE(WaitUntil([&] { return Child(list_, "Static", " " + std::to_string(count)) != nullptr; }, kWaitMs))
      << "the total does not show " << count;
  ASSERT_EQ(ListViewCount(lv_), count);
  // TAG@YYYY-MM-DDTHH:MM:SS as the recorder logged it, against row `row`.
  auto expectRow = [&](const std::string& logged, int row) {
    const size_t at = logged.find('@');
    ASSERT_NE(at, std::string::npos) << logged;
    std::string start = logged.substr(at + 1);
    std::replace(start.begin(), start.end(), 'T', ' ');
    const std::vector<std::string> cells = ListViewRow(lv_, row);
    ASSERT_EQ(cells.size(), 13u);
    EXPECT_EQ(cells[0], std::to_string(row + 1));
    EXPECT_EQ(cells[3], start) << "row " << row + 1;
    EXPECT_EQ(cells[9], "0x" + Upper(logged.substr(2, at - 2))) << "row " << row + 1;
  };
  expectRow(Field(made, "first"), 0);
  expectRow(Field(made, "last"), count - 1);
  EXPECT_TRUE(IsEnabled(Ctl(mainids::kRemoteConfigBtn))) << "the session ended";
  ASSERT_TRUE(Click(Child(list_, "Button", English("IDCANCEL2"))));
  ASSERT_TRUE(WaitForWindowGone(list_, kWaitMs));
  EXPECT_FALSE(rec_.Wait("cmd=0x1082", kWaitMs, mark_).empty()) << "reports not switched on again";
  EXPECT_EQ(rec_.Count("violation"), 0);
}

// The same answer breaking off in the middle of row 40001: the search's error
// box, and the session is over (its connection is gone).
TEST_F(korvex_Records, LargeSearchAnswerCutShortEndsTheSessionWhileTheWindowAnswers) {
  ASSERT_NO_FATAL_FAILURE(SearchLargeWhileProbing("search.close-after=40000", 3000, "search-cut rows=40000 of=65535"));
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_NO_FATAL_FAILURE(ExpectSessionEndedBySearch());
}

// The list closed while a paced answer of 65535 rows comes: it goes at once,
// nothing of the answer is listed anywhere, the session stays, and the next
// search of the condition dialog gets its own answer.
TEST_F(korvex_Records, ClosingTheListWhileTheAnswerComesKeepsTheSessionInStep) {
  ASSERT_NO_FATAL_FAILURE(StartBoth("--transport tcp --channels 4 --recordings 2 --recording-seconds 3 --password admin:3"));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(SearchDoorAndYard("search.rows=65535", {"search.pace=6000"}));
  ASSERT_FALSE(rec_.Wait("search-rows rows=65535", kWaitMs, mark_).empty()) << "no search";
  const std::string paced = "search-paced rows=65535 of=65535";
  ASSERT_TRUE(Click(Child(list_, "Button", English("IDCANCEL2"))));
  ASSERT_TRUE(WaitForWindowGone(list_, 5000)) << "the list stayed while the answer came";
  EXPECT_EQ(rec_.Count(paced + " from=" + std::to_string(mark_)), 0) << "the answer was whole before the list went";
  EXPECT_FALSE(rec_.Wait("cmd=0x1082", kWaitMs, mark_).empty()) << "reports not switched on again";
  ASSERT_TRUE(IsShown(cond_));
  EXPECT_TRUE(IsEnabled(Ctl(mainids::kRemoteConfigBtn))) << "the session ended";

  // Searched again at once: the answer comes after the rest of the first one.
  const int again = rec_.Mark();
  ClickAsync(Child(cond_, "Button", English("IDOK")));
  list_ = Top("TSearchResponse");
  ASSERT_NE(list_, nullptr) << "no second result list";
  ChildQuery lq;
  lq.cls = "SysListView32";
  lv_ = FindChild(list_, lq);
  ASSERT_NE(lv_, nullptr);
  EXPECT_FALSE(rec_.Wait(paced, 6000 + kWaitMs, mark_).empty()) << "the first answer was not read to its end";
  EXPECT_FALSE(rec_.Wait("search by=time found=4", kWaitMs, again).empty());
  ASSERT_TRUE(WaitUntil([&] { return ListViewCount(lv_) == 4; }, kWaitMs)) << ListViewCount(lv_) << " rows";
  EXPECT_TRUE(Child(list_, "Static", " 4") != nullptr);
  EXPECT_EQ(ListViewRow(lv_, 0)[1], "Door");
  EXPECT_TRUE(IsEnabled(Ctl(mainids::kRemoteConfigBtn)));
  EXPECT_EQ(rec_.Count("disconnect from=" + std::to_string(mark_)), 0);
  EXPECT_EQ(rec_.Count("violation"), 0);
}

TEST_F(korvex_Records, UnansweredSearchEndsTheAdministratorSession) {
  ExpectSearchEndsTheSession("search.silent");
}

TEST_F(korvex_Records, SearchAnswerTricklingPastTheWaitEndsTheAdministratorSession) {
  // Four rows, one every 1.5 s: each comes well within the wait, the whole
  // answer does not.
  ExpectSearchEndsTheSession("search.trickle=1500");
  if (IsSkipped() || HasFatalFailure()) return;
  const std::string trickle = rec_.Wait("search-trickle", kWaitMs, mark_);
  ASSERT_FALSE(trickle.empty());
  EXPECT_EQ(Field(trickle, "of"), "4");
  EXPECT_LT(std::atoi(Field(trickle, "rows").c_str()), 4) << "the client read the whole answer";
}

// The window menu offers remote playback only once an administrator is logged
// in: before that, its search dialog would open with no session to search.
TEST_F(korvex_Records, PlaybackIsOfferedOnlyAfterAnAdministratorLogin) {
  ASSERT_NO_FATAL_FAILURE(StartBoth("--transport tcp --channels 4 --recordings 2 --password admin:3"));
  // The items of window 1's menu, as Korvex holds them while it shows.
  auto windowMenu = [&] {
    std::vector<PopupItem> items;
    for (int attempt = 0; attempt < 3 && items.empty(); ++attempt) {
      HWND menu = OpenPopupMenu(app_.Pid(), [&] { MouseClick(first_, 30, 30, true); }, 1);
      if (!menu) continue;
      items = PopupItems(main_);
      // A menu that closed while it was read is read again.
      if (!QueryUiState(main_).menuOpen) items.clear();
      ClosePopupMenu(menu);
      EXPECT_TRUE(WaitForMenuClosed(main_, kWaitMs));
    }
    return items;
  };
  const std::vector<PopupItem> before = windowMenu();
  ASSERT_EQ(before.size(), 4u);
  EXPECT_EQ(before[2].caption, English("ID_MAIN_STARTPLAYBACK_MC"));
  EXPECT_EQ(before[3].caption, English("ID_MAIN_STOPPLAYBACK_MC"));
  EXPECT_FALSE(before[2].enabled) << "playback offered with no administrator session";
  EXPECT_FALSE(before[3].enabled);
  ASSERT_NO_FATAL_FAILURE(AdminLogin());
  const std::vector<PopupItem> after = windowMenu();
  ASSERT_EQ(after.size(), 4u);
  EXPECT_TRUE(after[2].enabled);
  EXPECT_FALSE(after[3].enabled);
}

}  // namespace
