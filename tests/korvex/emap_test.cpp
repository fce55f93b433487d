// The e-map's settings and marker editor as the operator uses them: Korvex
// started over a host book the test writes, the settings opened from the
// local settings menu, the markers dragged by posted mouse messages; Korvex.xml
// checked byte for byte and the editor's picture by pixel.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "client/Mapids.h"
#include "tests/driver/guidriver.h"
#include "tests/korvex/localsettings.h"
#include "tests/korvex/programfolder.h"
#include "tests/support/files.h"

using namespace guidriver;
using korvextest::ProgramFolder;

namespace {

constexpr int kWaitMs = 15000;
constexpr int kMapSetItem = 3;  // in the settings submenu

const char kHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<HostBook Name=\"Site\" DisconnectTime=\"2\" AutoReconnect=\"0\" VideoFormat=\"0\" map=\" C:\\m\\a.bmp \">\r\n"
    "  <Host Name=\"Gate\" IP=\"127.0.0.1\" Port=\"5000\" Password=\"1234\" Admin=\"\" "
    "num=\"2\" map=\"True\" CoordinateX=\"20\" CoordinateY=\"50\">\r\n"
    "    <channel Name=\"Door\" ChannelState=\"1\" CirclePlay=\"1\" MonitorState=\"0\" AlarmRecord=\"0\" "
    "AlarmRecordTime=\"30\" CoordinateX=\"20\" CoordinateY=\"20\"/>\r\n"
    "    <channel Name=\"Yard\" ChannelState=\"0\" CirclePlay=\"0\" MonitorState=\"0\" AlarmRecord=\"0\" "
    "AlarmRecordTime=\"60\" CoordinateX=\"40\" CoordinateY=\"20\"/>\r\n"
    "  </Host>\r\n"
    "  <Host Name=\"Dock\" IP=\"10.0.0.2\" Port=\"6000\" Password=\"\" Admin=\"\" num=\"2\" map=\"true\" "
    "CoordinateX=\"60\" CoordinateY=\"50\"/>\r\n"
    "</HostBook>\r\n";

std::string Replaced(std::string s, const std::string& from, const std::string& to) {
  size_t at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

class korvex_EMap : public ::testing::Test {
 protected:
  void TearDown() override { korvextest::EndKorvex(main_, app_); }

  void StartAndOpen(const std::string& book = kHead) {
    main_ = korvextest::StartWithBook(folder_, book, app_);
    ASSERT_NE(main_, nullptr) << "the main window did not appear";
    settings_ = korvextest::OpenSettingsItem(main_, app_.Pid(), kMapSetItem, "TFormMapSetting");
    ASSERT_NE(settings_, nullptr) << "the e-map settings did not open";
    list_ = Part(settings_, mapids::kSetList);
    ASSERT_NE(list_, nullptr);
  }

  HWND Part(HWND form, int id) {
    ChildQuery q;
    q.id = id;
    return FindChild(form, q);
  }
  std::string Path() const { return folder_.Path() + "Korvex.xml"; }
  std::string File() {
    std::string bytes;
    EXPECT_TRUE(testsupport::ReadFile(Path(), bytes));
    return bytes;
  }
  void CloseSettings(int button) {
    ASSERT_TRUE(Click(Part(settings_, button)));
    ASSERT_TRUE(WaitForWindowGone(settings_, kWaitMs));
    ASSERT_TRUE(Sync(main_));
  }

  // The editor of one row, opened by its button.
  void OpenEditor(int row) {
    ASSERT_TRUE(SelectListViewRow(list_, row));
    ASSERT_TRUE(Sync(settings_));
    ASSERT_TRUE(IsEnabled(Part(settings_, mapids::kSetEdit)));
    ClickAsync(Part(settings_, mapids::kSetEdit));
    WindowQuery q;
    q.cls = "TFormMapEdit";
    q.pid = app_.Pid();
    editor_ = WaitForWindow(q, kWaitMs);
    ASSERT_NE(editor_, nullptr) << "the editor did not open";
    // Maximised before any drag, so that the markers keep their screen place.
    ASSERT_TRUE(WaitUntil([&] { return IsZoomed(editor_) != FALSE; }, kWaitMs));
    ASSERT_TRUE(WaitForPostedTaken(editor_));
    status_ = Part(editor_, mapids::kEditStatus);
    ASSERT_NE(status_, nullptr);
  }
  void CloseEditor(int button) {
    ASSERT_TRUE(Click(Part(editor_, button)));
    ASSERT_TRUE(WaitForWindowGone(editor_, kWaitMs));
    ASSERT_TRUE(Sync(settings_));
  }
  HWND Marker(int i) { return Part(editor_, mapids::kMarker + i); }
  // Where a marker lies on the map.
  POINT MarkerAt(HWND marker) {
    RECT r = ScreenRect(marker);
    RECT map = ScreenRect(Part(editor_, mapids::kEditPicture));
    return {r.left - map.left, r.top - map.top};
  }
  // The drag by the real mouse: press at (x, y) of the marker, move there,
  // release there, each in the marker's own client points (the pointer stops
  // at the screen's edge). Posted button messages would race the real
  // pointer: once the press takes the capture, wherever the lane's pointer
  // happens to rest arrives as a move too.
  void Press(HWND marker, int x, int y) {
    ASSERT_TRUE(RealMouseDown(marker, x, y));
  }
  void MoveTo(HWND marker, int x, int y) {
    ASSERT_TRUE(RealMouseMove(marker, x, y));
  }
  void Release(HWND marker, int x, int y) {
    ASSERT_TRUE(RealMouseUp(marker, x, y));
  }

  ProgramFolder folder_;
  Process app_;
  HWND main_ = nullptr, settings_ = nullptr, list_ = nullptr, editor_ = nullptr, status_ = nullptr;
};

// The window's picture once the pixel at (x, y) shows `want` (the editor may
// still be painting when it is found), or the last capture when it never does.
testsupport::Image PaintedWith(HWND w, int x, int y, uint32_t want) {
  testsupport::Image pic;
  WaitUntil(
      [&] {
        pic = CaptureClient(w);
        return !pic.Empty() && pic.At(x, y) == want;
      },
      kWaitMs);
  return pic;
}

TEST_F(korvex_EMap, SettingsListTheMapsTrimmedAndOkWithoutAChangeWritesNothing) {
  ASSERT_NO_FATAL_FAILURE(StartAndOpen());
  std::vector<std::vector<std::string>> rows = ListViewRows(list_);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][1], "C:\\m\\a.bmp");
  EXPECT_EQ(rows[1][0], "Gate");
  EXPECT_EQ(rows[1][1], "") << "\"True\" means no picture";
  EXPECT_EQ(rows[2][0], "Dock");
  EXPECT_EQ(rows[2][1], "true") << "only \"True\" itself means none";
  EXPECT_FALSE(IsEnabled(Part(settings_, mapids::kSetBrowse)));
  EXPECT_FALSE(IsEnabled(Part(settings_, mapids::kSetEdit)));
  ASSERT_TRUE(SelectListViewRow(list_, 1));
  ASSERT_TRUE(Sync(settings_));
  EXPECT_TRUE(IsEnabled(Part(settings_, mapids::kSetBrowse)));
  EXPECT_TRUE(IsEnabled(Part(settings_, mapids::kSetEdit)));

  ASSERT_NO_FATAL_FAILURE(CloseSettings(mapids::kSetConfirm));
  EXPECT_EQ(File(), kHead);
}

TEST_F(korvex_EMap, BrowseThenOkWritesEveryRowsPathTrimmed) {
  const std::string picture = folder_.Path() + "gate.bmp";
  testsupport::Image blank;
  blank.width = 4;
  blank.height = 4;
  blank.pixels.assign(16, 0x808080);
  ASSERT_TRUE(blank.SaveBmp(picture));
  ASSERT_NO_FATAL_FAILURE(StartAndOpen());
  ASSERT_TRUE(SelectListViewRow(list_, 1));
  ASSERT_TRUE(Sync(settings_));
  ClickAsync(Part(settings_, mapids::kSetBrowse));
  ASSERT_TRUE(AnswerFileDialog(app_.Pid(), picture, kWaitMs)) << "no open dialog";
  ASSERT_TRUE(Sync(settings_));
  EXPECT_EQ(ListViewRows(list_)[1][1], picture);
  EXPECT_EQ(File(), kHead) << "nothing is written before OK";

  ASSERT_NO_FATAL_FAILURE(CloseSettings(mapids::kSetConfirm));
  std::string want = Replaced(kHead, "map=\" C:\\m\\a.bmp \"", "map=\"C:\\m\\a.bmp\"");
  want = Replaced(want, "map=\"True\"", "map=\"" + picture + "\"");
  EXPECT_EQ(File(), want);
}

TEST_F(korvex_EMap, EditorDragsAMarkerShowsWhereAndClampsTheDrop) {
  ASSERT_NO_FATAL_FAILURE(StartAndOpen());
  ASSERT_NO_FATAL_FAILURE(OpenEditor(0));
  // No picture at C:\m\a.bmp: the blank map, white inside a black outline.
  HWND map = Part(editor_, mapids::kEditPicture);
  RECT r = ScreenRect(map);
  EXPECT_EQ(r.right - r.left, 800);
  EXPECT_EQ(r.bottom - r.top, 600);
  testsupport::Image shown = PaintedWith(map, 5, 5, 0xFFFFFFu);
  ASSERT_FALSE(shown.Empty());
  EXPECT_EQ(shown.At(0, 0), 0x000000u);
  EXPECT_EQ(shown.At(0, 100), 0x000000u);
  EXPECT_EQ(shown.At(100, 0), 0x000000u);
  EXPECT_EQ(shown.At(5, 5), 0xFFFFFFu);
  EXPECT_EQ(shown.At(300, 300), 0xFFFFFFu);

  HWND gate = Marker(0), dock = Marker(1);
  ASSERT_NE(gate, nullptr);
  ASSERT_NE(dock, nullptr);
  EXPECT_EQ(Marker(2), nullptr) << "one marker per recorder";
  POINT at = MarkerAt(gate);
  EXPECT_EQ(at.x, 20);
  EXPECT_EQ(at.y, 50);
  RECT mr = ScreenRect(gate);
  const int w = mr.right - mr.left, h = mr.bottom - mr.top;
  EXPECT_EQ(w, 68);
  // The recorder picture's purple box on white shows through at its place.
  testsupport::Image pic = PaintedWith(gate, 10, 15, 0x800080u);
  ASSERT_FALSE(pic.Empty());
  EXPECT_EQ(pic.At(10, 15), 0x800080u);
  EXPECT_EQ(pic.At(1, h - 2), testsupport::Rgb(0xA6, 0xCA, 0xF0)) << "the unselected label's fill";
  EXPECT_EQ(pic.At(0, h - 1), 0x000000u) << "the label's outline";

  ASSERT_NO_FATAL_FAILURE(Press(gate, 5, 5));
  EXPECT_EQ(StatusBarText(status_, 1), "(20,50)");
  EXPECT_EQ(StatusBarText(status_, 2), "");
  ASSERT_NO_FATAL_FAILURE(MoveTo(gate, 105, 35));
  EXPECT_EQ(StatusBarText(status_, 2), "(120,80)");
  ASSERT_NO_FATAL_FAILURE(MoveTo(gate, 125, 45));
  EXPECT_EQ(StatusBarText(status_, 2), "(140,90)");
  EXPECT_EQ(MarkerAt(gate).x, 20) << "the marker waits for the release";
  ASSERT_NO_FATAL_FAILURE(Release(gate, 125, 45));
  at = MarkerAt(gate);
  EXPECT_EQ(at.x, 140);
  EXPECT_EQ(at.y, 90);
  EXPECT_EQ(StatusBarText(status_, 1), "");
  EXPECT_EQ(StatusBarText(status_, 2), "");

  // Beyond the right and the top edge: the drop stays inside the map.
  ASSERT_NO_FATAL_FAILURE(Press(dock, 5, 5));
  ASSERT_NO_FATAL_FAILURE(MoveTo(dock, 2005, -300));
  ASSERT_NO_FATAL_FAILURE(Release(dock, 2005, -300));
  at = MarkerAt(dock);
  EXPECT_EQ(at.x, 800 - w);
  EXPECT_EQ(at.y, 0);

  // Cancel writes nothing; OK writes every marker.
  ASSERT_NO_FATAL_FAILURE(CloseEditor(mapids::kEditConfirm));
  std::string want = Replaced(kHead, "CoordinateX=\"20\" CoordinateY=\"50\"", "CoordinateX=\"140\" CoordinateY=\"90\"");
  want = Replaced(want, "CoordinateX=\"60\" CoordinateY=\"50\"",
                  "CoordinateX=\"" + std::to_string(800 - w) + "\" CoordinateY=\"0\"");
  EXPECT_EQ(File(), want);
  (void)h;

  // Cancelling the settings keeps what the editor saved and writes no map.
  ASSERT_NO_FATAL_FAILURE(CloseSettings(mapids::kSetCancel));
  EXPECT_EQ(File(), want);
}

TEST_F(korvex_EMap, EditorCancelWritesNothingAndAChannelMapShowsBlueCameras) {
  ASSERT_NO_FATAL_FAILURE(StartAndOpen());
  ASSERT_NO_FATAL_FAILURE(OpenEditor(1));
  HWND door = Marker(0), yard = Marker(1);
  ASSERT_NE(door, nullptr);
  ASSERT_NE(yard, nullptr);
  POINT at = MarkerAt(yard);
  EXPECT_EQ(at.x, 40);
  EXPECT_EQ(at.y, 20);
  RECT r = ScreenRect(yard);
  EXPECT_EQ(r.right - r.left, 52);
  // Every channel, in use or not, shows the blue camera.
  for (HWND m : {door, yard}) {
    testsupport::Image pic = PaintedWith(m, 14, 16, 0x0000FFu);
    ASSERT_FALSE(pic.Empty());
    EXPECT_EQ(pic.At(14, 16), 0x0000FFu);
  }
  ASSERT_NO_FATAL_FAILURE(Press(yard, 3, 3));
  ASSERT_NO_FATAL_FAILURE(MoveTo(yard, 53, 63));
  ASSERT_NO_FATAL_FAILURE(Release(yard, 53, 63));
  at = MarkerAt(yard);
  EXPECT_EQ(at.x, 90);
  EXPECT_EQ(at.y, 80);
  ASSERT_NO_FATAL_FAILURE(CloseEditor(mapids::kEditCancel));
  EXPECT_EQ(File(), kHead);
  // An Edit marks the list changed: OK writes the map attributes.
  ASSERT_NO_FATAL_FAILURE(CloseSettings(mapids::kSetConfirm));
  std::string want = Replaced(kHead, "map=\" C:\\m\\a.bmp \"", "map=\"C:\\m\\a.bmp\"");
  want = Replaced(want, "map=\"True\"", "map=\"\"");
  EXPECT_EQ(File(), want);
}

TEST_F(korvex_EMap, AFailedSaveKeepsTheEditorOpenAndTheFileAsItWas) {
  ASSERT_NO_FATAL_FAILURE(StartAndOpen());
  ASSERT_NO_FATAL_FAILURE(OpenEditor(0));
  // A folder where the save puts its new file blocks the save.
  const std::string blocker = folder_.Path() + "Korvex.xml.new";
  ASSERT_TRUE(CreateDirectoryA(blocker.c_str(), nullptr));
  HWND gate = Marker(0);
  ASSERT_NE(gate, nullptr);
  ASSERT_NO_FATAL_FAILURE(Press(gate, 5, 5));
  ASSERT_NO_FATAL_FAILURE(MoveTo(gate, 105, 35));
  ASSERT_NO_FATAL_FAILURE(Release(gate, 105, 35));
  ASSERT_EQ(MarkerAt(gate).x, 120);

  ClickAsync(Part(editor_, mapids::kEditConfirm));
  MessageBoxInfo box;
  ASSERT_TRUE(WaitForMessageBox(app_.Pid(), box, kWaitMs)) << "no error box";
  WaitUntil([&] { return !(box.title = GetText(box.hwnd)).empty(); }, 5000);
  EXPECT_EQ(box.title, korvextest::English("IDM_TITLE_ERROR"));
  ASSERT_TRUE(PressMessageBoxButton(box, "OK"));
  ASSERT_TRUE(WaitForWindowGone(box.hwnd, kWaitMs));
  EXPECT_EQ(File(), kHead);
  EXPECT_TRUE(HoldsFor(500, [&] { return IsWindow(editor_) && IsWindowVisible(editor_); })) << "the editor closed";
  EXPECT_EQ(MarkerAt(gate).x, 120) << "the dragged place was lost";

  // With the folder gone, OK saves the place once.
  ASSERT_TRUE(RemoveDirectoryA(blocker.c_str()));
  ASSERT_NO_FATAL_FAILURE(CloseEditor(mapids::kEditConfirm));
  EXPECT_EQ(File(), Replaced(kHead, "CoordinateX=\"20\" CoordinateY=\"50\"", "CoordinateX=\"120\" CoordinateY=\"80\""));
}

// "Map" and "door" in a UTF-8 book: paths that the western code page cannot
// carry stay the book's own after OK, the one with blanks around it trimmed.
TEST_F(korvex_EMap, OkKeepsMapPathsInTheBooksOwnCharacters) {
  const std::string map = "\xE5\x9C\xB0\xE5\x9B\xBE", door = "\xE9\x97\xA8";
  const std::string book =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<HostBook Name=\"Site\" DisconnectTime=\"2\" AutoReconnect=\"0\" VideoFormat=\"0\" map=\"C:\\" + map +
      "\\all.bmp\">\r\n"
      "  <Host Name=\"\xE5\xA4\xA7" + door + "\" IP=\"127.0.0.1\" Port=\"5000\" Password=\"\" Admin=\"\" num=\"0\" "
      "map=\" C:\\" + map + "\\" + door + ".bmp \" CoordinateX=\"20\" CoordinateY=\"50\"/>\r\n"
      "  <Host Name=\"Dock\" IP=\"10.0.0.2\" Port=\"6000\" Password=\"\" Admin=\"\" num=\"0\" map=\"D:\\" + map +
      "\\" + door + "2.bmp\" CoordinateX=\"60\" CoordinateY=\"50\"/>\r\n"
      "</HostBook>\r\n";
  ASSERT_NO_FATAL_FAILURE(StartAndOpen(book));
  ASSERT_EQ(ListViewRows(list_).size(), 3u);
  // An Edit marks the list changed, so OK writes.
  ASSERT_NO_FATAL_FAILURE(OpenEditor(2));
  ASSERT_NO_FATAL_FAILURE(CloseEditor(mapids::kEditCancel));
  ASSERT_NO_FATAL_FAILURE(CloseSettings(mapids::kSetConfirm));
  EXPECT_EQ(File(), Replaced(book, "map=\" C:\\" + map + "\\" + door + ".bmp \"",
                             "map=\"C:\\" + map + "\\" + door + ".bmp\""));
}

TEST_F(korvex_EMap, AMapFileThatHoldsLessThanItsHeaderClaimsGivesTheBlankMapWithItsMarkers) {
  // 4000 x 3000 pixels of 24 bits claimed, 100 bytes of them held.
  std::string lie = "BM";
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) lie.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  const uint32_t width = 4000, height = 3000, size = width * 3 * height;
  for (uint32_t v : {54 + size, 0u, 54u, 40u, width, height}) put(v, 4);
  put(1, 2);
  put(24, 2);
  for (uint32_t v : {0u, size, 0u, 0u, 0u, 0u}) put(v, 4);
  lie.append(100, '\x40');
  const std::string path = folder_.Path() + "short.bmp";
  ASSERT_TRUE(testsupport::WriteFile(path, lie));
  ASSERT_NO_FATAL_FAILURE(StartAndOpen(Replaced(kHead, "map=\" C:\\m\\a.bmp \"", "map=\"" + path + "\"")));
  ASSERT_NO_FATAL_FAILURE(OpenEditor(0));
  RECT r = ScreenRect(Part(editor_, mapids::kEditPicture));
  EXPECT_EQ(r.right - r.left, 800);
  EXPECT_EQ(r.bottom - r.top, 600);
  testsupport::Image shown = PaintedWith(Part(editor_, mapids::kEditPicture), 300, 300, 0xFFFFFFu);
  ASSERT_FALSE(shown.Empty());
  EXPECT_EQ(shown.At(0, 0), 0x000000u) << "the blank map's outline";
  EXPECT_EQ(shown.At(300, 300), 0xFFFFFFu);
  const POINT places[] = {{20, 50}, {60, 50}};
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(Marker(i), nullptr) << i;
    EXPECT_EQ(MarkerAt(Marker(i)).x, places[i].x) << i;
    EXPECT_EQ(MarkerAt(Marker(i)).y, places[i].y) << i;
    testsupport::Image pic = PaintedWith(Marker(i), 10, 15, 0x800080u);
    ASSERT_FALSE(pic.Empty());
    EXPECT_EQ(pic.At(10, 15), 0x800080u) << i;
  }
  ASSERT_NO_FATAL_FAILURE(CloseEditor(mapids::kEditCancel));
}

// Dragged with the operator's own mouse: the marker holds the pointer from
// its press, so a drag whose pointer leaves the marker at once, one that
// begins with the press that ends a double-click, and one released over the
// status bar all end where the button came up.
TEST_F(korvex_EMap, MarkersDraggedByTheMouseLandWhereTheButtonComesUp) {
  auto host = [](const char* name, int x) {
    return std::string("  <Host Name=\"") + name + "\" IP=\"10.0.0.9\" Port=\"5000\" Password=\"\" Admin=\"\" "
           "num=\"0\" map=\"True\" CoordinateX=\"" + std::to_string(x) + "\" CoordinateY=\"50\"/>\r\n";
  };
  const std::string book =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<HostBook Name=\"Site\" DisconnectTime=\"2\" AutoReconnect=\"0\" VideoFormat=\"0\" map=\"\">\r\n" +
      host("A", 20) + host("B", 120) + host("C", 220) + "</HostBook>\r\n";
  ASSERT_NO_FATAL_FAILURE(StartAndOpen(book));
  ASSERT_NO_FATAL_FAILURE(OpenEditor(0));
  HWND map = Part(editor_, mapids::kEditPicture);
  const RECT mapRect = ScreenRect(map);
  const RECT bar = ScreenRect(status_);
  RECT mr = ScreenRect(Marker(0));
  const int w = mr.right - mr.left, h = mr.bottom - mr.top;

  const struct {
    const char* name;
    bool doubleClick;  // a click first, so the press completes a double-click
    bool overBar;      // released over the status bar, outside the map's window
    POINT to;          // the release, in map pixels (overBar: x only)
  } cases[] = {
      {"one quick jump", false, false, {405, 305}},
      {"after a double-click", true, false, {505, 405}},
      {"released over the status bar", true, true, {305, 0}},
  };
  std::string want = book;
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HWND marker = Marker(i);
    ASSERT_NE(marker, nullptr);
    const POINT from = MarkerAt(marker);
    // Where the marker is pressed, in its own pixels.
    POINT grab{5, 5};
    if (c.doubleClick) {
      ASSERT_TRUE(RealDoubleClickPress(marker, grab.x, grab.y));
    } else {
      ASSERT_TRUE(RealMouseDown(marker, grab.x, grab.y));
    }
    // The release in the marker's own client points.
    POINT to{c.to.x - from.x, c.to.y - from.y};
    if (c.overBar) to.y = (bar.top + bar.bottom) / 2 - mapRect.top - from.y;
    const int dropX = static_cast<int>(c.to.x - grab.x);
    const int dropY = c.overBar ? 600 - h : static_cast<int>(c.to.y - grab.y);
    const POINT landed{std::max(0, std::min(dropX, 800 - w)), std::max(0, std::min(dropY, 600 - h))};

    EXPECT_EQ(CaptureOf(editor_), marker) << "the pressed marker holds the mouse";
    EXPECT_EQ(StatusBarText(status_, 1), "(" + std::to_string(from.x) + "," + std::to_string(from.y) + ")");
    ASSERT_TRUE(RealMouseMove(marker, to.x, to.y));
    EXPECT_EQ(CaptureOf(editor_), marker);
    if (!c.overBar) {
      EXPECT_EQ(StatusBarText(status_, 2),
                "(" + std::to_string(c.to.x - grab.x) + "," + std::to_string(c.to.y - grab.y) + ")");
    }
    ASSERT_TRUE(RealMouseUp(marker, to.x, to.y));
    ASSERT_TRUE(WaitForInputTaken(editor_));
    EXPECT_EQ(CaptureOf(editor_), nullptr) << "the release lets the mouse go";
    POINT at = MarkerAt(marker);
    EXPECT_EQ(at.x, landed.x);
    EXPECT_EQ(at.y, landed.y);
    EXPECT_EQ(StatusBarText(status_, 1), "");
    EXPECT_EQ(StatusBarText(status_, 2), "");
    // The drag is over: the pointer crossing the map moves nothing.
    ASSERT_TRUE(RealMouseMove(map, 700, 500));
    ASSERT_TRUE(RealMouseMove(marker, 3, 3));
    EXPECT_EQ(StatusBarText(status_, 2), "");
    EXPECT_EQ(MarkerAt(marker).x, landed.x);

    const std::string was = "CoordinateX=\"" + std::to_string(from.x) + "\" CoordinateY=\"" + std::to_string(from.y);
    want = Replaced(want, was, "CoordinateX=\"" + std::to_string(landed.x) + "\" CoordinateY=\"" +
                                   std::to_string(landed.y));
    ++i;
  }
  ASSERT_NO_FATAL_FAILURE(CloseEditor(mapids::kEditConfirm));
  EXPECT_EQ(File(), want);
}

}  // namespace
