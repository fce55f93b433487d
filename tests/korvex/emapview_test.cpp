// The e-map view as the operator sees it: Korvex started over a host book and
// map pictures the test writes, the view opened by its button, markers clicked
// and double-clicked by posted mouse messages, what shows checked by pixel.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "client/Hostsetids.h"
#include "client/Mainids.h"
#include "client/Mapids.h"
#include "tests/driver/guidriver.h"
#include "tests/korvex/localsettings.h"
#include "tests/korvex/programfolder.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

using namespace guidriver;
using korvextest::ProgramFolder;
using testsupport::Rgb;

namespace {

constexpr int kWaitMs = 15000;
const uint32_t kLabel = Rgb(0xA6, 0xCA, 0xF0);
const uint32_t kSelected = Rgb(0x00, 0x80, 0x00);

std::string Channel(const std::string& name, int state, int monitor, int x, int y) {
  return "    <channel Name=\"" + name + "\" ChannelState=\"" + std::to_string(state) +
         "\" CirclePlay=\"0\" MonitorState=\"" + std::to_string(monitor) +
         "\" AlarmRecord=\"0\" AlarmRecordTime=\"30\" CoordinateX=\"" + std::to_string(x) + "\" CoordinateY=\"" +
         std::to_string(y) + "\"/>\r\n";
}

std::string Book(const std::string& map, const std::string& hosts) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
         "<HostBook Name=\"Site\" DisconnectTime=\"0\" AutoReconnect=\"0\" VideoFormat=\"0\" map=\"" +
         map + "\">\r\n" + hosts + "</HostBook>\r\n";
}

class korvex_EMapView : public ::testing::Test {
 protected:
  void TearDown() override { korvextest::EndKorvex(main_, app_); }

  void StartAndOpen(const std::string& book) {
    main_ = korvextest::StartWithBook(folder_, book, app_);
    ASSERT_NE(main_, nullptr) << "the main window did not appear";
    ChildQuery b;
    b.id = mainids::kMapConnectBtn;
    HWND button = FindChild(main_, b);
    ASSERT_NE(button, nullptr);
    RECT r;
    GetClientRect(button, &r);
    MouseClick(button, r.right / 2, r.bottom / 2);
    WindowQuery q;
    q.cls = "TFormMapView";
    q.pid = app_.Pid();
    view_ = WaitForWindow(q, kWaitMs);
    ASSERT_NE(view_, nullptr) << "the e-map view did not open";
    ASSERT_TRUE(Sync(view_));
  }

  HWND Part(int id) {
    ChildQuery q;
    q.id = id;
    return FindChild(view_, q);
  }
  HWND Marker(int i) { return Part(mapids::kMarker + i); }
  SIZE MapSize() {
    RECT r = ScreenRect(Part(mapids::kViewPicture));
    return {r.right - r.left, r.bottom - r.top};
  }
  POINT MarkerAt(int i) {
    RECT r = ScreenRect(Marker(i));
    RECT map = ScreenRect(Part(mapids::kViewPicture));
    return {r.left - map.left, r.top - map.top};
  }
  // A recorder's marker double-clicked: its channel map shows.
  void ExpandMarker(int i) {
    HWND marker = Marker(i);
    ASSERT_NE(marker, nullptr);
    PostMessageA(marker, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    PostMessageA(marker, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    PostMessageA(marker, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(4, 4));
    PostMessageA(marker, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return IsShown(Part(mapids::kViewReturn)); }, kWaitMs));
  }
  // Two recorders on the map, Gate and Dock; Dock's channel map is shown.
  void ShowDocksChannels() {
    ASSERT_NO_FATAL_FAILURE(StartAndOpen(Book(
        "", "  <Host Name=\"Gate\" IP=\"127.0.0.1\" Port=\"5000\" Password=\"\" Admin=\"\" num=\"2\" map=\"True\" "
            "CoordinateX=\"40\" CoordinateY=\"50\">\r\n" +
                Channel("Door", 1, 0, 20, 20) + Channel("Yard", 1, 0, 60, 20) +
                "  </Host>\r\n"
                "  <Host Name=\"Dock\" IP=\"10.0.0.2\" Port=\"6000\" Password=\"\" Admin=\"\" num=\"1\" map=\"True\" "
                "CoordinateX=\"120\" CoordinateY=\"50\">\r\n" +
                Channel("Quay", 1, 0, 20, 20) + "  </Host>\r\n")));
    // Dock's channels are shown.
    ASSERT_NO_FATAL_FAILURE(ExpandMarker(1));
    ASSERT_TRUE(WaitForPostedTaken(view_));
    ASSERT_NE(Marker(0), nullptr);
    ASSERT_EQ(Marker(1), nullptr) << "Dock has one channel";
  }
  // Deletes a recorder in the host book editor opened from the local
  // settings menu, and closes the editor.
  void DeleteInEditor(const char* name) {
    HWND editor = korvextest::OpenSettingsItem(main_, app_.Pid(), 0, "THostSetForm");
    ASSERT_NE(editor, nullptr) << "the host book editor did not open";
    ASSERT_TRUE(Sync(editor));
    ChildQuery tq;
    tq.id = hostsetids::kTree;
    ASSERT_TRUE(SelectTreeItem(FindChild(editor, tq), {"Site", name}));
    ASSERT_TRUE(Sync(editor));
    ChildQuery dq;
    dq.id = hostsetids::kDelete;
    ClickAsync(FindChild(editor, dq));
    MessageBoxInfo box;
    ASSERT_TRUE(WaitForMessageBox(app_.Pid(), box, kWaitMs));
    ASSERT_TRUE(PressMessageBoxButton(box, "OK"));
    ASSERT_TRUE(WaitForWindowGone(box.hwnd, kWaitMs));
    ChildQuery rq;
    rq.id = hostsetids::kReturn;
    ASSERT_TRUE(Sync(editor));
    ClickAsync(FindChild(editor, rq));
    ASSERT_TRUE(WaitForWindowGone(editor, kWaitMs));
  }
  // With `want`, the pixel once it shows that colour: a marker may be read
  // between its ground and its picture.
  uint32_t PaintedPixel(HWND w, int x, int y, bool fromBottom = false, std::optional<uint32_t> want = {}) {
    uint32_t px = 0xFFFFFFFFu;
    testsupport::WaitUntil(
        [&] {
          testsupport::Image pic = CaptureClient(w);
          px = pic.Empty() ? 0xFFFFFFFFu : pic.At(x, fromBottom ? pic.height - 2 : y);
          return !pic.Empty() && px != 0 && (!want || px == *want);
        },
        kWaitMs);
    return px;
  }
  // The label's ground; with `want`, waited for until it shows that colour
  // (a repaint comes after the message that asked for it).
  uint32_t LabelFill(int i, std::optional<uint32_t> want = {}) { return PaintedPixel(Marker(i), 1, 0, true, want); }
  uint32_t MarkerPixel(int i, int x, int y, std::optional<uint32_t> want = {}) {
    return PaintedPixel(Marker(i), x, y, false, want);
  }
  void ClickMarker(int i) {
    HWND m = Marker(i);
    PostMessageA(m, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    PostMessageA(m, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    ASSERT_TRUE(WaitForPostedTaken(view_));
  }
  // A picture of two halves, red and green.
  std::string WriteMap(const char* name, int w, int h) {
    testsupport::Image img;
    img.width = w;
    img.height = h;
    img.pixels.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) img.pixels[static_cast<size_t>(y) * w + x] = x < w / 2 ? 0xFF0000u : 0x00FF00u;
    std::string path = folder_.Path() + name;
    EXPECT_TRUE(img.SaveBmp(path));
    return path;
  }
  // The picture's pixel at (x, y) once it shows `want`, or the last one read;
  // read alone, as the picture may reach beyond the screen.
  uint32_t MapPixel(int x, int y, uint32_t want) {
    uint32_t px = 0xFFFFFFFFu;
    testsupport::WaitUntil(
        [&] {
          POINT p{x, y};
          ClientToScreen(Part(mapids::kViewPicture), &p);
          testsupport::Image pic = testsupport::CaptureScreenRect(p.x, p.y, 1, 1);
          px = pic.Empty() ? 0xFFFFFFFFu : pic.At(0, 0);
          return testsupport::Near(px, want, 8);
        },
        kWaitMs);
    return px;
  }

  ProgramFolder folder_;
  Process app_;
  HWND main_ = nullptr, view_ = nullptr;
};

TEST_F(korvex_EMapView, StaysOnTopAtTheBottomRightAndFitsTheMapUntilMaximised) {
  ASSERT_TRUE(folder_.Ok());
  const std::string map = WriteMap("top.bmp", 1600, 600);
  ASSERT_NO_FATAL_FAILURE(StartAndOpen(Book(
      map, "  <Host Name=\"Gate\" IP=\"127.0.0.1\" Port=\"5000\" Password=\"\" Admin=\"\" num=\"1\" map=\"True\" "
           "CoordinateX=\"800\" CoordinateY=\"300\"/>\r\n")));
  EXPECT_TRUE(GetWindowLongA(view_, GWL_EXSTYLE) & WS_EX_TOPMOST);
  RECT w = ScreenRect(view_);
  EXPECT_EQ(w.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(w.bottom, GetSystemMetrics(SM_CYSCREEN) - 60);

  SIZE s = MapSize();
  EXPECT_EQ(s.cx, 400);
  EXPECT_EQ(s.cy, 150);
  POINT at = MarkerAt(0);
  EXPECT_EQ(at.x, 200);
  EXPECT_EQ(at.y, 75);
  // The map as painted: on a busy machine its paint may come after the layout.
  EXPECT_TRUE(testsupport::Near(MapPixel(100, 20, 0xFF0000u), 0xFF0000u, 8));
  EXPECT_TRUE(testsupport::Near(MapPixel(300, 20, 0x00FF00u), 0x00FF00u, 8));
  // The marker: the recorder's purple box, white shows the map through.
  EXPECT_EQ(MarkerPixel(0, 10, 15, 0x800080u), 0x800080u);
  EXPECT_TRUE(testsupport::Near(MarkerPixel(0, 0, 0), 0x00FF00u, 8)) << "white is transparent";
  EXPECT_EQ(LabelFill(0, kLabel), kLabel);

  PostMessageA(view_, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return MapSize().cx == 1600; }, kWaitMs)) << MapSize().cx;
  ASSERT_TRUE(Sync(view_));
  EXPECT_EQ(MapSize().cy, 600);
  at = MarkerAt(0);
  EXPECT_EQ(at.x, 800);
  EXPECT_EQ(at.y, 300);
  PostMessageA(view_, WM_SYSCOMMAND, SC_RESTORE, 0);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return MapSize().cx == 400; }, kWaitMs)) << MapSize().cx;
  ASSERT_TRUE(Sync(view_));
  EXPECT_EQ(MarkerAt(0).x, 200);
}

TEST_F(korvex_EMapView, ABookWithoutRecordersShowsABlankMap) {
  ASSERT_NO_FATAL_FAILURE(StartAndOpen(Book("", "")));
  SIZE s = MapSize();
  EXPECT_EQ(s.cx, 270);
  EXPECT_EQ(s.cy, 200);
  EXPECT_EQ(Marker(0), nullptr);
  testsupport::Image shown;
  testsupport::WaitUntil(
      [&] {
        shown = CaptureClient(Part(mapids::kViewPicture));
        return !shown.Empty() && shown.At(135, 100) != 0;
      },
      kWaitMs);
  ASSERT_FALSE(shown.Empty());
  EXPECT_EQ(shown.At(0, 0), 0xFFFFFFu) << "no outline";
  EXPECT_EQ(shown.At(135, 100), 0xFFFFFFu);
}

// The heading is no text of the form's own: a new language reaches it while
// the view stays open, at the top map and at a recorder's channels alike.
TEST_F(korvex_EMapView, TheHeadingFollowsALanguageChange) {
  ASSERT_NO_FATAL_FAILURE(StartAndOpen(Book(
      "", "  <Host Name=\"Dock\" IP=\"10.0.0.2\" Port=\"6000\" Password=\"\" Admin=\"\" num=\"1\" map=\"True\" "
          "CoordinateX=\"120\" CoordinateY=\"50\">\r\n" +
              Channel("Quay", 1, 0, 20, 20) + "  </Host>\r\n")));
  HWND heading = Part(mapids::kViewHeading);
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(GetText(heading), korvextest::English("IDS_MAPSET_1"));
  const auto german = [](const char* id) { return testsupport::ShippedText("Deutsch.lng", "Korvex", id); };
  // The string library tells the main window; the open view follows it.
  ASSERT_TRUE(testsupport::WriteFile(folder_.Path() + "language.ini", "[Language]\r\nCurrent=Deutsch\r\n"));
  PostMessageA(main_, 0x9100, 0, 0);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return GetText(heading) == german("IDS_MAPSET_1"); }, kWaitMs))
      << GetText(heading);
  // Back to English, told to the view itself, at the recorder's channels.
  ASSERT_NO_FATAL_FAILURE(ExpandMarker(0));
  EXPECT_EQ(GetText(heading), "Dock " + german("IDS_MAPVIEW_1"));
  ASSERT_TRUE(testsupport::WriteFile(folder_.Path() + "language.ini", "[Language]\r\nCurrent=English\r\n"));
  PostMessageA(view_, 0x9100, 0, 0);
  EXPECT_TRUE(testsupport::WaitUntil(
      [&] { return GetText(heading) == "Dock " + korvextest::English("IDS_MAPVIEW_1"); }, kWaitMs))
      << GetText(heading);
}

TEST_F(korvex_EMapView, MarkersSelectExpandToChannelsByStateAndReturn) {
  const std::string longName = "Loading bay camera at the north gate";
  ASSERT_NO_FATAL_FAILURE(StartAndOpen(Book(
      "True",
      "  <Host Name=\"Gate\" IP=\"127.0.0.1\" Port=\"5000\" Password=\"\" Admin=\"\" num=\"4\" map=\"True\" "
      "CoordinateX=\"20\" CoordinateY=\"50\">\r\n" +
          Channel("Idle", 1, 0, 20, 20) + Channel("Off", 0, 0, 80, 20) + Channel("Live", 1, 2, 140, 20) +
          Channel(longName, 1, 0, 20, 100) +
          "  </Host>\r\n"
          "  <Host Name=\"Dock\" IP=\"10.0.0.2\" Port=\"6000\" Password=\"\" Admin=\"\" num=\"1\" map=\"\" "
          "CoordinateX=\"120\" CoordinateY=\"50\"/>\r\n")));
  // A blank top map: room for the markers beyond the largest position.
  SIZE s = MapSize();
  EXPECT_EQ(s.cx, 390);
  EXPECT_EQ(s.cy, 250);
  ASSERT_NE(Marker(1), nullptr);
  EXPECT_EQ(LabelFill(0, kLabel), kLabel);

  // A click selects: a green label; another click moves the selection.
  ASSERT_NO_FATAL_FAILURE(ClickMarker(1));
  EXPECT_EQ(LabelFill(1, kSelected), kSelected);
  EXPECT_EQ(LabelFill(0, kLabel), kLabel);
  // Asked by message, the view selects the other recorder.
  PostMessageA(view_, 0x9004, 0, static_cast<LPARAM>(-1));
  ASSERT_TRUE(WaitForPostedTaken(view_));
  EXPECT_EQ(LabelFill(0, kSelected), kSelected);
  EXPECT_EQ(LabelFill(1, kLabel), kLabel);

  // A double-click opens Gate's channels.
  EXPECT_FALSE(IsShown(Part(mapids::kViewReturn)));
  HWND gate = Marker(0);
  PostMessageA(gate, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
  PostMessageA(gate, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
  PostMessageA(gate, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(4, 4));
  PostMessageA(gate, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return IsShown(Part(mapids::kViewReturn)); }, kWaitMs));
  ASSERT_TRUE(Sync(view_));
  ASSERT_NE(Marker(3), nullptr);
  EXPECT_EQ(Marker(4), nullptr);
  EXPECT_EQ(MapSize().cx, 270 + 140);
  EXPECT_EQ(MapSize().cy, 200 + 100);
  POINT at = MarkerAt(2);
  EXPECT_EQ(at.x, 140);
  EXPECT_EQ(at.y, 20);
  const uint32_t grey = Rgb(0x80, 0x80, 0x80), red = Rgb(0xFF, 0x00, 0x00);
  EXPECT_EQ(MarkerPixel(0, 14, 16, grey), grey) << "in use, not shown: the grey camera";
  EXPECT_EQ(MarkerPixel(1, 16, 19, red), red) << "not in use: crossed out in red";
  EXPECT_EQ(MarkerPixel(2, 14, 16, grey), grey) << "the live counts start at 0 with Korvex";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(LabelFill(i, kLabel), kLabel) << i;
  // A short name keeps the picture's width and 20 more; a long one is as wide as it measures.
  RECT shortOne = ScreenRect(Marker(0)), longOne = ScreenRect(Marker(3));
  EXPECT_EQ(shortOne.right - shortOne.left, 52);
  EXPECT_GT(longOne.right - longOne.left, 52 + 100);
  EXPECT_TRUE(testsupport::WaitUntil(
      [&] {
        const testsupport::Image pic = CaptureClient(Marker(3));
        return !pic.Empty() && pic.At(0, 45) == 0x000000u;
      },
      kWaitMs))
      << "the label's outline";

  // A channel's click selects it.
  ASSERT_NO_FATAL_FAILURE(ClickMarker(1));
  EXPECT_EQ(LabelFill(1, kSelected), kSelected);

  // Return: the top map again, nothing selected.
  ASSERT_TRUE(Click(Part(mapids::kViewReturn)));
  ASSERT_TRUE(Sync(view_));
  EXPECT_FALSE(IsShown(Part(mapids::kViewReturn)));
  EXPECT_EQ(Marker(2), nullptr);
  // The top map's markers are new windows: their first paint may come late.
  for (int i : {0, 1})
    EXPECT_TRUE(testsupport::WaitUntil([&] { return LabelFill(i) == kLabel; }, kWaitMs)) << i << ": " << LabelFill(i);
  EXPECT_EQ(MapSize().cx, 390);
}

TEST_F(korvex_EMapView, MaximisingAfterTheShownRecorderWasDeletedShowsTheTopMap) {
  ASSERT_NO_FATAL_FAILURE(ShowDocksChannels());
  ASSERT_NO_FATAL_FAILURE(DeleteInEditor("Dock"));

  // Maximised, the view shows the top map with the one recorder left.
  PostMessageA(view_, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return !IsShown(Part(mapids::kViewReturn)); }, kWaitMs))
      << "the deleted recorder's channels stay";
  ASSERT_TRUE(WaitForPostedTaken(view_));
  ASSERT_NE(Marker(0), nullptr);
  EXPECT_EQ(Marker(1), nullptr);
  EXPECT_EQ(MarkerAt(0).x, 40);
  EXPECT_EQ(MarkerAt(0).y, 50);
}

// A recorder before the shown one goes: the shown recorder keeps its channel
// map, though its place in the book moved.
TEST_F(korvex_EMapView, MaximisingAfterAnEarlierRecorderWasDeletedKeepsTheShownChannels) {
  ASSERT_NO_FATAL_FAILURE(ShowDocksChannels());
  ASSERT_NO_FATAL_FAILURE(DeleteInEditor("Gate"));
  PostMessageA(view_, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return IsZoomed(view_) != FALSE; }, kWaitMs));
  ASSERT_TRUE(WaitForPostedTaken(view_));
  EXPECT_TRUE(IsShown(Part(mapids::kViewReturn))) << "the top map shows";
  ASSERT_NE(Marker(0), nullptr);
  EXPECT_EQ(Marker(1), nullptr) << "Dock has one channel, Gate had two";
  EXPECT_EQ(MarkerAt(0).x, 20);
  EXPECT_EQ(MarkerAt(0).y, 20);
}

// A map file whose header claims 4000 x 3000 pixels of 24 bits and holds
// 100 bytes of them.
std::string LyingBitmap() {
  std::string b;
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  const uint32_t width = 4000, height = 3000, stride = width * 3;
  b += "BM";
  put(54 + stride * height, 4);
  put(0, 4);
  put(54, 4);
  put(40, 4);
  put(width, 4);
  put(height, 4);
  put(1, 2);
  put(24, 2);
  put(0, 4);
  put(stride * height, 4);
  put(0, 16);
  b.append(100, '\x40');
  return b;
}

TEST_F(korvex_EMapView, AMapFileThatHoldsLessThanItsHeaderClaimsShowsTheBlankMapWithItsMarkers) {
  ASSERT_TRUE(folder_.Ok());
  const std::string map = folder_.Path() + "short.bmp";
  ASSERT_TRUE(testsupport::WriteFile(map, LyingBitmap()));
  ASSERT_NO_FATAL_FAILURE(StartAndOpen(Book(
      map, "  <Host Name=\"Gate\" IP=\"127.0.0.1\" Port=\"5000\" Password=\"\" Admin=\"\" num=\"1\" map=\"True\" "
           "CoordinateX=\"40\" CoordinateY=\"50\"/>\r\n"
           "  <Host Name=\"Dock\" IP=\"10.0.0.2\" Port=\"6000\" Password=\"\" Admin=\"\" num=\"1\" map=\"True\" "
           "CoordinateX=\"120\" CoordinateY=\"60\"/>\r\n")));
  // The blank map's room beyond the largest position, never scaled.
  SIZE s = MapSize();
  EXPECT_EQ(s.cx, 270 + 120);
  EXPECT_EQ(s.cy, 200 + 60);
  EXPECT_EQ(MapPixel(300, 200, 0xFFFFFFu), 0xFFFFFFu);
  EXPECT_EQ(MapPixel(2, 2, 0xFFFFFFu), 0xFFFFFFu);
  const POINT places[] = {{40, 50}, {120, 60}};
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(Marker(i), nullptr) << i;
    EXPECT_EQ(MarkerAt(i).x, places[i].x) << i;
    EXPECT_EQ(MarkerAt(i).y, places[i].y) << i;
    EXPECT_EQ(MarkerPixel(i, 10, 15, 0x800080u), 0x800080u) << i;
    EXPECT_EQ(LabelFill(i, kLabel), kLabel) << i;
  }
  EXPECT_EQ(Marker(2), nullptr);
  EXPECT_TRUE(app_.Running());
}

// The map's file named in the book's own characters (\u5730\u56fe.bmp, UTF-8
// in the book) is read once: gone after it was shown, it still shows when
// the view is maximised and restored.
TEST_F(korvex_EMapView, AMapIsReadOnceAndOnlyScaledWhenTheViewChangesSize) {
  ASSERT_TRUE(folder_.Ok());
  const std::string drawn = WriteMap("drawn.bmp", 1600, 600);
  std::string bytes;
  ASSERT_TRUE(testsupport::ReadFile(drawn, bytes));
  const std::filesystem::path file = std::filesystem::path(folder_.Path()) / L"\u5730\u56fe.bmp";
  ASSERT_TRUE(testsupport::WriteFile(file, bytes));
  ASSERT_NO_FATAL_FAILURE(StartAndOpen(Book(
      folder_.Path() + "\xE5\x9C\xB0\xE5\x9B\xBE.bmp",
      "  <Host Name=\"Gate\" IP=\"127.0.0.1\" Port=\"5000\" Password=\"\" Admin=\"\" num=\"1\" map=\"True\" "
      "CoordinateX=\"800\" CoordinateY=\"300\"/>\r\n")));
  SIZE s = MapSize();
  EXPECT_EQ(s.cx, 400);
  EXPECT_EQ(s.cy, 150);
  EXPECT_TRUE(testsupport::Near(MapPixel(100, 20, 0xFF0000u), 0xFF0000u, 8));
  EXPECT_TRUE(testsupport::Near(MapPixel(300, 20, 0x00FF00u), 0x00FF00u, 8));

  std::error_code gone;
  ASSERT_TRUE(std::filesystem::remove(file, gone)) << gone.message();
  const struct {
    const char* name;
    WPARAM command;
    int width, height;
    int greenX;  // a point of the right half that the screen shows
  } steps[] = {
      {"maximised: the whole picture", SC_MAXIMIZE, 1600, 600, 1000},
      {"restored: fitted again", SC_RESTORE, 400, 150, 300},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    PostMessageA(view_, WM_SYSCOMMAND, step.command, 0);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return MapSize().cx == step.width; }, kWaitMs)) << MapSize().cx;
    ASSERT_TRUE(Sync(view_));
    EXPECT_EQ(MapSize().cy, step.height);
    const uint32_t red = MapPixel(100, 20, 0xFF0000u), green = MapPixel(step.greenX, 20, 0x00FF00u);
    EXPECT_TRUE(testsupport::Near(red, 0xFF0000u, 8)) << std::hex << red;
    EXPECT_TRUE(testsupport::Near(green, 0x00FF00u, 8)) << std::hex << green;
    EXPECT_EQ(MarkerAt(0).x, step.width / 2);
  }
}

}  // namespace
