// The frame view: the operator chooses a recorder and channels in the start
// dialog, and the recorder's channels play side by side in one window. Korvex
// and the simulated recorder run as processes of their own; the requests are
// checked in the recorder's log, the mosaic by its pixels.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "client/Frameids.h"
#include "client/Mainids.h"
#include "tests/driver/guidriver.h"
#include "tests/korvex/korvexsession.h"
#include "tools/streamgen/testpattern.h"

using namespace guidriver;
using namespace korvextest;
using namespace testsupport;

namespace {

constexpr int kWaitMs = kRecsimWaitMs;
// The stream's pictures: 352 x 288 (PAL, resolution 0).
constexpr int kPicW = 352, kPicH = 288;
constexpr int kBlackTile = -2, kOtherTile = -1;
// About how long the frame player waits for a stream to begin on its own.
constexpr long kPlayerOwnWaitMs = 60000;

HostSpec Host(const std::string& name, int port, int num, int channels) {
  HostSpec h{name, "127.0.0.1", port, num, {}};
  for (int c = 0; c < channels; ++c) h.channels.push_back({name + "-cam" + std::to_string(c + 1)});
  return h;
}

std::string Hex2(int v) {
  char b[3];
  std::snprintf(b, sizeof b, "%02x", v & 0xFF);
  return b;
}

bool Dark(uint32_t c) { return ((c >> 16) & 0xff) < 32 && ((c >> 8) & 0xff) < 32 && (c & 0xff) < 32; }

// What tile k (reading order, `columns` per row) of a mosaic of picture-sized
// tiles, scaled into an image of w x h, shows: its mark's channel, black or other.
int TileShows(const Image& img, int columns, int k) {
  const double sx = double(img.width) / (columns * kPicW), sy = double(img.height) / (columns * kPicH);
  const int x0 = (k % columns) * kPicW, y0 = (k / columns) * kPicH;
  auto at = [&](int x, int y) {
    return img.At(int((x0 + x) * sx), int((y0 + y) * sy));
  };
  bool black = true;
  for (int x : {20, 100, 200, 300})
    for (int y : {20, 100, 200, 270}) black = black && Dark(at(x, y));
  if (black) return kBlackTile;
  const int bw = streamgen::BarWidth(kPicW);
  if (!Near(at(bw + bw / 2, 40), Rgb(255, 255, 0), 70)) return kOtherTile;
  if (!Near(at(3 * bw + bw / 2, 40), Rgb(0, 255, 0), 70)) return kOtherTile;
  const int y = streamgen::MarkY(kPicH) + streamgen::kMarkCell / 2;
  int channel = 0;
  for (int cell = 0; cell < streamgen::kMarkCells; ++cell) {
    const uint32_t c = at(streamgen::MarkCellX(cell) + streamgen::kMarkCell / 2, y);
    const int r = int(c >> 16 & 0xff), g = int(c >> 8 & 0xff), b = int(c & 0xff);
    const bool on = r > 170 && g > 170 && b > 170;
    const bool off = r < 120 && g < 120 && b < 120;
    if (on == off || (cell == 0 && !on)) return kOtherTile;
    if (cell > 0) channel = channel * 2 + (on ? 1 : 0);
  }
  return channel;
}

std::string Describe(const std::vector<int>& tiles) {
  std::string s;
  for (int t : tiles) s += (t == kBlackTile ? std::string("black") : t == kOtherTile ? "?" : std::to_string(t)) + " ";
  return s;
}

class korvex_FrameView : public KorvexSession {
 protected:
  korvex_FrameView() : KorvexSession("frameview") {}

  // The recorder with `args` and a host book of a 16-channel host "Wall",
  // a 4-channel "Four" and a 9-channel "Nine", all of them that recorder.
  void StartBoth(const std::string& args) {
    if (!rec_.Start(args)) {
      GTEST_SKIP() << "no simulated recorder";
    }
    ASSERT_NO_FATAL_FAILURE(StartKorvex(HostBookXml(
        {Host("Wall", rec_.port(), 16, 16), Host("Four", rec_.port(), 4, 4), Host("Nine", rec_.port(), 9, 9)})));
  }

  HWND OpenStartDialog() {
    ClickButton(mainids::kRemotePlayBtn);
    HWND dlg = WaitForForm("TStartFrameForm");
    if (dlg) {
      EXPECT_TRUE(Sync(dlg));
    }
    return dlg;
  }

  HWND DialogCtl(HWND dlg, int id) {
    ChildQuery q;
    q.id = id;
    return FindChild(dlg, q);
  }

  HWND Box(HWND dlg, int k) { return DialogCtl(dlg, frameids::kChannelBox + k); }

  // Checks the boxes of `channels` (from 0) and presses OK.
  void StartView(HWND dlg, const std::vector<int>& channels) {
    for (int k : channels) {
      ASSERT_TRUE(Click(Box(dlg, k)));
      ASSERT_TRUE(IsChecked(Box(dlg, k)));
    }
    ClickAsync(DialogCtl(dlg, frameids::kOk));
  }

  // A view of channel 1 started on a recorder that answers its open with
  // transport 7 and sends no stream; the frame-view session and the
  // recorder's line of that answer.
  int StartViewWithoutStream(std::string* answered) {
    StartBoth("--channels 16 --fault open.transport=7");
    if (HasFatalFailure() || IsSkipped()) return -1;
    HWND dlg = OpenStartDialog();
    if (!dlg) return -1;
    StartView(dlg, {0});
    if (HasFatalFailure()) return -1;
    const int session = FrameSession(0);
    if (session <= 0) return -1;
    *answered = rec_.Wait("stream-none session=" + std::to_string(session), kWaitMs);
    return answered->empty() ? -1 : session;
  }

  // The view's window once shown.
  HWND WaitForView() {
    WindowQuery q;
    q.cls = "TF_FramePlay";
    q.pid = app_.Pid();
    q.visibleOnly = true;
    HWND view = WaitForWindow(q, kWaitMs);
    return view;
  }

  // The type-4 login's session byte.
  int FrameSession(int from) {
    const std::string line = rec_.Wait("login type=4 result=accepted", kWaitMs, from);
    if (line.empty()) return -1;
    return std::stoi(Field(line, "session"));
  }

  // The mosaic's tiles, once they show `want` (or whatever they show last).
  std::vector<int> WaitForTiles(HWND view, int columns, const std::vector<int>& want) {
    std::vector<int> got;
    WaitUntil(
        [&] {
          got.clear();
          const Image img = CaptureClient(view);
          if (img.Empty()) return false;
          for (int k = 0; k < columns * columns; ++k) got.push_back(TileShows(img, columns, k));
          return got == want;
        },
        kWaitMs);
    return got;
  }

  // Item `index` of the menu the operator's right click on the view opens;
  // done when `done` holds.
  void ViewMenu(HWND view, int index, const std::function<bool()>& done) {
    ASSERT_TRUE(ChooseFromPopupMenu(
        app_.Pid(), [&] { RealClick(view, 60, 60, true); }, index, done, true, 3, 8000))
        << "the view's menu item " << index << " did nothing";
  }

  static bool Placed(HWND view, int left, int top, int width, int height) {
    RECT w, c;
    GetWindowRect(view, &w);
    GetClientRect(view, &c);
    return w.left == left && w.top == top && c.right == width && c.bottom == height;
  }
};

// The channel boxes follow the host chosen: names for a host of 16 and of 4
// channels, none for 9; OK without a channel asks for one and keeps the dialog.
TEST_F(korvex_FrameView, ChannelBoxesFollowTheHostAndOkWantsAChannel) {
  ASSERT_NO_FATAL_FAILURE(StartBoth("--channels 16"));
  HWND dlg = OpenStartDialog();
  ASSERT_NE(dlg, nullptr);
  HWND hosts = DialogCtl(dlg, frameids::kHost);
  EXPECT_EQ(ComboItems(hosts), (std::vector<std::string>{"Wall", "Four", "Nine"}));
  EXPECT_EQ(ComboIndex(hosts), 0);

  struct Case {
    int host, named;
  };
  for (const Case& c : {Case{0, 16}, Case{1, 4}, Case{2, 0}}) {
    ASSERT_TRUE(SelectCombo(hosts, c.host));
    ASSERT_TRUE(Sync(dlg));
    const std::string name = ComboItem(hosts, c.host);
    for (int k = 0; k < 16; ++k) {
      SCOPED_TRACE(name + " box " + std::to_string(k + 1));
      if (k < c.named) {
        EXPECT_TRUE(IsEnabled(Box(dlg, k)));
        EXPECT_EQ(GetText(Box(dlg, k)), name + "-cam" + std::to_string(k + 1));
      } else {
        EXPECT_FALSE(IsEnabled(Box(dlg, k)));
        EXPECT_EQ(GetText(Box(dlg, k)), "");
      }
    }
  }

  // "Nine" has no box to check: OK asks for a channel and the dialog stays.
  const int mark = rec_.Mark();
  ClickAsync(DialogCtl(dlg, frameids::kOk));
  std::string title;
  EXPECT_EQ(AnswerBox(&title), English("IDM_M101"));
  EXPECT_EQ(title, English("IDM_TITLE_ERROR"));
  EXPECT_TRUE(IsWindow(dlg) && IsShown(dlg));
  EXPECT_EQ(rec_.Count("login type=4 from=" + std::to_string(mark)), 0);
  PressToClose(dlg, English("IDCANCEL"));
}

// Over UDP: CB_1 and CB_16 ask for the mask 0x8001, the channels tile 2 x 2
// (0 top left, 15 top right), the keep-alive goes every 5 s and the stop
// closes the stream with 0x1065.
TEST_F(korvex_FrameView, UdpViewShowsTheChosenChannelsKeepsAliveAndClosesAtStop) {
  ASSERT_NO_FATAL_FAILURE(StartBoth("--channels 16 --transport udp"));
  const int mark = rec_.Mark();
  HWND dlg = OpenStartDialog();
  ASSERT_NE(dlg, nullptr);
  ASSERT_NO_FATAL_FAILURE(StartView(dlg, {0, 15}));
  const int session = FrameSession(mark);
  ASSERT_GT(session, 0);
  const std::string open = rec_.Wait("rx proto=udp cmd=0x1064", kWaitMs, mark);
  EXPECT_EQ(Field(open, "hex"), "00001064" + Hex2(session) + "00008001");
  EXPECT_FALSE(rec_.Wait("stream-start transport=udp session=" + std::to_string(session), kWaitMs, mark).empty());

  HWND view = WaitForView();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(Placed(view, 256, 192, 512, 384));
  const std::vector<int> want{0, 15, kBlackTile, kBlackTile};
  EXPECT_EQ(WaitForTiles(view, 2, want), want) << Describe(WaitForTiles(view, 2, want));
  EXPECT_EQ(TimerState(main_, "TmFrame"), 2);

  // Two keep-alives of the frame session, at least 4 s apart.
  const std::string token = "rx proto=udp name=keep-alive session=" + std::to_string(session);
  const std::string first = rec_.Wait(token, kWaitMs, mark);
  ASSERT_FALSE(first.empty());
  const int after = std::stoi(first.substr(0, first.find(' '))) + 1;
  const std::string second = rec_.Wait(token, kWaitMs, after);
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(Field(second, "hex"), "0000106a" + Hex2(session) + "00000000");
  EXPECT_GE(std::stod(Field(second, "t")) - std::stod(Field(first, "t")), 4.0);

  const int stopMark = rec_.Mark();
  ASSERT_NO_FATAL_FAILURE(ViewMenu(view, 0, [&] { return !IsWindowVisible(view); }));
  const std::string close = rec_.Wait("rx proto=udp cmd=0x1065", kWaitMs, stopMark);
  EXPECT_EQ(Field(close, "hex"), "00001065" + Hex2(session) + "00000000");
  EXPECT_FALSE(rec_.Wait("stream-stop reason=close session=" + std::to_string(session), kWaitMs, stopMark).empty());
  EXPECT_EQ(TimerState(main_, "TmFrame"), 1);
}

// A reply announcing transport 2 gets the stream on the TCP session: four
// channels tile 2 x 2, full and half screen place the window, and the stop's
// 0x1065 goes on that connection.
TEST_F(korvex_FrameView, TransportTwoPlaysOverTcpAndClosesOnTheConnection) {
  ASSERT_NO_FATAL_FAILURE(StartBoth("--channels 16 --transport multicast"));
  const int mark = rec_.Mark();
  HWND dlg = OpenStartDialog();
  ASSERT_NE(dlg, nullptr);
  ASSERT_NO_FATAL_FAILURE(StartView(dlg, {0, 1, 2, 3}));
  const int session = FrameSession(mark);
  ASSERT_GT(session, 0);
  EXPECT_EQ(Field(rec_.Wait("rx proto=udp cmd=0x1064", kWaitMs, mark), "hex"),
            "00001064" + Hex2(session) + "0000000f");
  EXPECT_FALSE(rec_.Wait("stream-start transport=tcp session=" + std::to_string(session), kWaitMs, mark).empty());

  HWND view = WaitForView();
  ASSERT_NE(view, nullptr);
  const std::vector<int> want{0, 1, 2, 3};
  EXPECT_EQ(WaitForTiles(view, 2, want), want) << DescribeWindowsAbove(view);
  EXPECT_EQ(TimerState(main_, "TmFrame"), 1);

  ASSERT_NO_FATAL_FAILURE(ViewMenu(view, 1, [&] { return Placed(view, -2, -2, 1024, 768); }));
  EXPECT_EQ(WaitForTiles(view, 2, want), want) << DescribeWindowsAbove(view);
  ASSERT_NO_FATAL_FAILURE(ViewMenu(view, 2, [&] { return Placed(view, 256, 192, 512, 384); }));

  const int stopMark = rec_.Mark();
  ASSERT_NO_FATAL_FAILURE(ViewMenu(view, 0, [&] { return !IsWindowVisible(view); }));
  const std::string close = rec_.Wait("rx proto=tcp cmd=0x1065", kWaitMs, stopMark);
  EXPECT_EQ(Field(close, "len"), "9");
  EXPECT_EQ(Field(close, "hex"), "00001065" + Hex2(session) + "00000000");
  EXPECT_EQ(rec_.Count("rx proto=udp cmd=0x1065 from=" + std::to_string(stopMark)), 0);
}

// A recorder that never answers the open: "IDM_M102" within the recorder
// wait, the dialog closes and no view opens.
TEST_F(korvex_FrameView, SilentRecorderGivesItsBoxAndNoView) {
  ShortenRecorderWait();
  ASSERT_NO_FATAL_FAILURE(StartBoth("--channels 16 --fault open.silent"));
  HWND dlg = OpenStartDialog();
  ASSERT_NE(dlg, nullptr);
  ASSERT_NO_FATAL_FAILURE(StartView(dlg, {2}));
  const int session = FrameSession(0);
  ASSERT_GT(session, 0);
  std::string title;
  EXPECT_EQ(AnswerBox(&title), English("IDM_M102"));
  EXPECT_EQ(title, English("IDM_TITLE_ERROR"));
  EXPECT_TRUE(WaitForWindowGone(dlg, kWaitMs));
  WindowQuery q;
  q.cls = "TF_FramePlay";
  q.pid = app_.Pid();
  q.visibleOnly = true;
  EXPECT_TRUE(FindTopWindows(q).empty());
  // The session's connection was closed with the failure.
  EXPECT_FALSE(rec_.Wait("session-end session=" + std::to_string(session), kWaitMs).empty());
}

// The open's reply lost on the way, though the request came through and the
// recorder streams: the operator gets "IDM_M102" as for a silent recorder,
// and Korvex closes the stream it gave up rather than leave the recorder
// sending it to a port nobody reads.
TEST_F(korvex_FrameView, LostOpenReplyGivesItsBoxAndLeavesNoStreamBehind) {
  ShortenRecorderWait();
  ASSERT_NO_FATAL_FAILURE(StartBoth("--channels 16 --transport udp"));
  const int mark = rec_.Mark();
  ASSERT_EQ(rec_.Control("fault datagram.drop cmd=0x105a"), "ok");
  HWND dlg = OpenStartDialog();
  ASSERT_NE(dlg, nullptr);
  ASSERT_NO_FATAL_FAILURE(StartView(dlg, {1}));
  const int session = FrameSession(mark);
  ASSERT_GT(session, 0);
  ASSERT_NE(rec_.Wait("drop cmd=0x105a", kWaitMs, mark), "") << "no open reply was lost";
  ASSERT_NE(rec_.Wait("stream-start transport=udp session=" + std::to_string(session), kWaitMs, mark), "");
  std::string title;
  EXPECT_EQ(AnswerBox(&title), English("IDM_M102"));
  EXPECT_EQ(title, English("IDM_TITLE_ERROR"));
  EXPECT_NE(rec_.Wait("stream-stop reason=close session=" + std::to_string(session), kWaitMs, mark), "")
      << "the stream of the open Korvex gave up goes on to nobody";
  WindowQuery q;
  q.cls = "TF_FramePlay";
  q.pid = app_.Pid();
  q.visibleOnly = true;
  EXPECT_TRUE(FindTopWindows(q).empty());
  EXPECT_EQ(rec_.Count("violation"), 0) << rec_.Wait("violation", 0, 0);
}

// A recorder that answers the open with a transport it does not serve, so
// that no stream ever comes on the view's connection: the player waits for
// the stream as long as Korvex tells it, then the view gives up and the
// connection goes. Korvex hands the player a shortened recorder wait; without
// one the player keeps its own minute (below).
TEST_F(korvex_FrameView, StreamThatNeverComesIsGivenUpAfterTheShortenedRecorderWait) {
  ShortenRecorderWait();
  std::string answered;
  const int session = StartViewWithoutStream(&answered);
  if (IsSkipped()) return;
  ASSERT_GT(session, 0);
  const std::string gone = rec_.Wait("session-end session=" + std::to_string(session), kWaitMs);
  ASSERT_NE(gone, "") << "the view still waits for the stream";
  // A hang bound: the player's own wait is a minute, the shortened one 2 s.
  EXPECT_LT(LogStampMs(gone) - LogStampMs(answered), kPlayerOwnWaitMs) << "the player waited its own minute";
}

TEST_F(korvex_FrameView, StreamThatNeverComesIsWaitedForPastTheShortWaitWithoutTheSeam) {
  std::string answered;
  const int session = StartViewWithoutStream(&answered);
  if (IsSkipped()) return;
  ASSERT_GT(session, 0);
  EXPECT_TRUE(HoldsFor(3 * kShortRecorderWaitMs, [&] {
    return rec_.Count("session-end session=" + std::to_string(session)) == 0;
  })) << "the player gave its open up long before its own minute";
}

// A TCP stream cut off while the view plays: the view stops and the fixed
// text shows, caption "Error".
TEST_F(korvex_FrameView, CutTcpStreamStopsTheViewWithItsText) {
  ASSERT_NO_FATAL_FAILURE(StartBoth("--channels 16 --transport tcp"));
  HWND dlg = OpenStartDialog();
  ASSERT_NE(dlg, nullptr);
  ASSERT_EQ(rec_.Control("fault stream.close-after=150"), "ok");
  ASSERT_NO_FATAL_FAILURE(StartView(dlg, {0}));
  HWND view = WaitForView();
  ASSERT_NE(view, nullptr);

  MessageBoxInfo box;
  ASSERT_TRUE(WaitForMessageBox(app_.Pid(), box, kWaitMs));
  EXPECT_EQ(box.title, "Error");
  std::wstring text;
  ChildQuery statics;
  statics.cls = "Static";
  for (HWND h : FindChildren(box.hwnd, statics)) {
    wchar_t buf[256] = {};
    GetWindowTextW(h, buf, 256);
    if (buf[0]) text = buf;
  }
  EXPECT_EQ(text, std::wstring(L"\x5E27\x653E\x6570\x636E\x7B49\x5F85\x8D85\x65F6\xFF0C\x8BF7\x68C0\x67E5\x4E0E\x4E3B"
                               L"\x673A\x95F4\x8FDE\x63A5\x4EE5\x53CA\x4E3B\x673A\x89C6\x9891\x6E90\x72B6\x6001\xFF01"));
  EXPECT_FALSE(IsWindowVisible(view));
  PressMessageBoxButton(box, "OK");
  EXPECT_TRUE(WaitForWindowGone(box.hwnd, kWaitMs));
}

}  // namespace
