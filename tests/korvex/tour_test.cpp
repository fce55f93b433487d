// The camera tour's set-up dialog and start as the operator meets them:
// Korvex started over a host book the test writes, the dialog opened from
// the local settings menu, the tour button pressed; Korvex.xml and
// CircleMonitorParam.xml checked byte for byte.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "client/Mainids.h"
#include "client/Tourids.h"
#include "tests/driver/guidriver.h"
#include "tests/korvex/localsettings.h"
#include "tests/korvex/programfolder.h"

using namespace guidriver;
using korvextest::English;
using korvextest::ProgramFolder;

namespace {

// Longest wait, in milliseconds, for something that should happen. Checks that something does not
// happen hold for 1000 instead, since those always cost their whole time.
constexpr int kWaitMs = 15000;
constexpr int kTourSetItem = 2;  // in the settings submenu

// Compared as a whole with the file the set-up creates, so line ends, attribute order and the
// encoding name count. Other tests hand it to Korvex as a valid parameter file.
const char kDefaultParams[] =
    "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<Param Totaltime=\"30\" staytime=\"60\" num=\"4\">\r\n"
    "</Param>\r\n";

// Only the name and CirclePlay vary. The other attributes are part of the whole-file comparison
// after OK, so a change here alters both the book Korvex starts with and the book expected back.
std::string Channel(const std::string& name, const std::string& play) {
  return "    <channel Name=\"" + name + "\" ChannelState=\"1\" CirclePlay=\"" + play +
         "\" MonitorState=\"0\" AlarmRecord=\"0\" AlarmRecordTime=\"30\" CoordinateX=\"20\" CoordinateY=\"20\"/>\r\n";
}

// A recorder with channels of these names and CirclePlay values.
std::string Host(const std::string& name, const std::vector<std::pair<std::string, std::string>>& channels) {
  // The num attribute is derived from the list, so three channels give num="3". A test that needs
  // a count that disagrees with the channels has to patch the finished text.
  std::string s = "  <Host Name=\"" + name + "\" IP=\"127.0.0.1\" Port=\"5000\" Password=\"1\" Admin=\"\" num=\"" +
                  std::to_string(channels.size()) + "\" map=\"True\" CoordinateX=\"40\" CoordinateY=\"50\">\r\n";
  for (const auto& c : channels) s += Channel(c.first, c.second);
  return s + "  </Host>\r\n";
}

// The hosts text goes in as it is; an empty one gives a book with a root element and no recorder.
std::string Book(const std::string& hosts) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
         "<HostBook Name=\"Site\" DisconnectTime=\"0\" AutoReconnect=\"0\" VideoFormat=\"0\" map=\"\">\r\n" +
         hosts + "</HostBook>\r\n";
}

// Gate: Door and Back in the tour, Yard not; Dock: Quay in the tour.
std::string TwoHosts() {
  return Book(Host("Gate", {{"Door", "1"}, {"Yard", "0"}, {"Back", "1"}}) + Host("Dock", {{"Quay", "1"}}));
}

// Flattens a two-level tree to one line, so a whole tree is compared in one check. Hosts follow
// each other without a separator, as in "Gate(Door,Back)Dock(Quay)". An empty tree gives "", while
// a host left without channels would show as "Gate()", so a node that should have gone is noticed.
std::string Tree(const std::vector<TreeItem>& items) {
  std::string s;
  for (const TreeItem& host : items) {
    s += host.text + "(";
    for (size_t i = 0; i < host.children.size(); ++i) s += (i ? "," : "") + host.children[i].text;
    s += ")";
  }
  return s;
}

// Start has to come first, then OpenSetUp, because Part and the helpers built on it search below
// dlg_. The helpers that assert return only from themselves on failure, so tests call them inside
// ASSERT_NO_FATAL_FAILURE to stop as well.
class korvex_Tour : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so main_ can still be null here when Start did not get as
  // far as a main window.
  void TearDown() override { korvextest::EndKorvex(main_, app_); }

  // Without params no parameter file is written, which leaves it to Korvex to make one.
  void Start(const std::string& book, const char* params = nullptr) {
    // In a second Start within one test this drops the former folder object, so the Korvex that
    // ran from it has to be ended before.
    folder_ = std::make_unique<ProgramFolder>();
    // Written before Korvex starts, so the file is in place whenever it is first read.
    if (params) {
      ASSERT_TRUE(testsupport::WriteFile(ParamPath(), params));
    }
    main_ = korvextest::StartWithBook(*folder_, book, app_);
    ASSERT_NE(main_, nullptr) << "the main window did not appear";
  }

  void OpenSetUp() {
    dlg_ = korvextest::OpenSettingsItem(main_, app_.Pid(), kTourSetItem, "TFmCircleMonitorSet");
    ASSERT_NE(dlg_, nullptr) << "the tour set-up did not open";
  }

  // Looks the control up by id on each call, so no handle is kept from one dialog to the next.
  HWND Part(int id) {
    ChildQuery q;
    q.id = id;
    return FindChild(dlg_, q);
  }
  // The left tree holds the channels outside the tour, the right tree those in it. A host with
  // both kinds appears in both.
  std::string Left() { return Tree(TreeItems(Part(tourids::kDisabledTree))); }
  std::string Right() { return Tree(TreeItems(Part(tourids::kEnabledTree))); }
  // The Sync after the click lets the dialog finish its work before a test reads the trees or
  // fields.
  void Press(int id) {
    ASSERT_TRUE(Click(Part(id))) << id;
    ASSERT_TRUE(Sync(dlg_));
  }
  // The click is not waited for, as it ends the dialog it is sent to; the wait for the window to
  // go takes its place. dlg_ keeps the old handle, so Part is of no use afterwards until OpenSetUp
  // runs again.
  void Close(int id) {
    ClickAsync(Part(id));
    ASSERT_TRUE(WaitForWindowGone(dlg_, kWaitMs));
    ASSERT_TRUE(Sync(main_));
  }
  // Focus moves from one field to another by a click, so the first one's
  // check runs; returns the box that check showed ("" when none came).
  std::string LeaveField(int from, int to, bool boxExpected) {
    // The first click and the wait give `from` the focus for certain. Without them the second
    // click might not leave that field, and its check would not run.
    MouseClick(Part(from), 5, 5);
    EXPECT_TRUE(WaitForFocus(Part(from), kWaitMs));
    MouseClick(Part(to), 5, 5);
    MessageBoxInfo box;
    if (!boxExpected) {
      // Each poll asks with a timeout of 0, and the answer must stay "no box" for a full second,
      // so a box that comes a little late is still caught.
      EXPECT_TRUE(testsupport::HoldsFor(1000, [&] { return !WaitForMessageBox(app_.Pid(), box, 0); }));
      EXPECT_TRUE(WaitForFocus(Part(to), kWaitMs));
      return "";
    }
    // A box that was expected but did not come also gives "", which the caller's comparison with
    // the expected text then reports.
    if (!WaitForMessageBox(app_.Pid(), box, kWaitMs)) return "";
    EXPECT_TRUE(PressMessageBoxButton(box, "OK"));
    EXPECT_TRUE(WaitForWindowGone(box.hwnd, kWaitMs));
    EXPECT_TRUE(Sync(dlg_));
    return box.title + ": " + box.text;
  }

  // No separator is added between folder and file name, so Path() has to end with one.
  std::string ParamPath() const { return folder_->Path() + "CircleMonitorParam.xml"; }
  std::string BookPath() const { return folder_->Path() + "Korvex.xml"; }
  // A function that returns a value cannot use ASSERT, so an unreadable file marks the test as
  // failed and the test runs on with whatever bytes there are.
  std::string Read(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(testsupport::ReadFile(path, bytes)) << path;
    return bytes;
  }

  std::unique_ptr<ProgramFolder> folder_;
  Process app_;
  HWND main_ = nullptr;
  HWND dlg_ = nullptr;
};

TEST_F(korvex_Tour, SetUpMakesTheDefaultFileAndCancelWritesNothing) {
  ASSERT_NO_FATAL_FAILURE(Start(TwoHosts()));
  const std::string book = Read(BookPath());
  // Shows that the file found further down was made by opening the dialog and was not there
  // before.
  ASSERT_EQ(GetFileAttributesA(ParamPath().c_str()), INVALID_FILE_ATTRIBUTES);
  ASSERT_NO_FATAL_FAILURE(OpenSetUp());
  // Read while the dialog is still open: the default file is written on opening, not on OK.
  EXPECT_EQ(Read(ParamPath()), kDefaultParams);
  EXPECT_EQ(GetText(Part(tourids::kTotal)), "30");
  EXPECT_EQ(GetText(Part(tourids::kStay)), "60");
  EXPECT_EQ(ComboItems(Part(tourids::kPictures)), (std::vector<std::string>{"8", "4", "1"}));
  EXPECT_EQ(ComboItem(Part(tourids::kPictures), ComboIndex(Part(tourids::kPictures))), "4");
  // Yard alone has CirclePlay 0, so Gate is split over both trees, and Dock, whose one channel is
  // chosen, is missing on the left.
  EXPECT_EQ(Left(), "Gate(Yard)");
  EXPECT_EQ(Right(), "Gate(Door,Back)Dock(Quay)");
  // Moves and edits, then Cancel: both files as they were.
  ASSERT_NO_FATAL_FAILURE(Press(tourids::kMoveAllLeft));
  ASSERT_TRUE(SetText(Part(tourids::kTotal), "45"));
  ASSERT_NO_FATAL_FAILURE(Close(tourids::kSetCancel));
  EXPECT_EQ(Read(BookPath()), book);
  EXPECT_EQ(Read(ParamPath()), kDefaultParams);
}

// A move in the set-up, then OK: both files as the trees show them. Each case
// starts Korvex of its own, so each is a test of its own and keeps its own
// time limit.
struct TourMove {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores,
  // and must differ from case to case.
  const char* name;
  const char* params;
  std::vector<int> presses;         // buttons, after selecting `select` in the right tree
  std::vector<std::string> select;  // empty: nothing selected
  const char* left;
  const char* right;
  const char* pictures;                  // the item shown, then written
  std::vector<std::string> circlePlays;  // Door, Yard, Back, Quay after OK
};

// The num values 6 and x are not among the offered 8, 4 and 1, and both come up as "8". Moving one
// host appends its channels behind those already there, giving "Gate(Yard,Door,Back)", whereas
// moving everything gives the order of the book.
const TourMove kTourMoves[] = {
    {"EverythingToTheLeft",
     "<?xml version=\"1.0\"?><Param Totaltime=\"20\" staytime=\"30\" num=\"6\"/>",
     {tourids::kMoveAllLeft},
     {},
     "Gate(Door,Yard,Back)Dock(Quay)",
     "",
     "8",
     {"0", "0", "0", "0"}},
    {"AHostsLastChannelMovesAndItsNodeGoes",
     "<?xml version=\"1.0\"?><Param Totaltime=\"20\" staytime=\"30\" num=\"1\"/>",
     {tourids::kMoveLeft},
     {"Dock", "Quay"},
     "Gate(Yard)Dock(Quay)",
     "Gate(Door,Back)",
     "1",
     {"1", "0", "1", "0"}},
    {"AWholeHostMoves",
     "<?xml version=\"1.0\"?><Param Totaltime=\"20\" staytime=\"30\" num=\"4\"/>",
     {tourids::kMoveLeft},
     {"Gate"},
     "Gate(Yard,Door,Back)",
     "Dock(Quay)",
     "4",
     {"0", "0", "0", "1"}},
    {"EverythingToTheRight",
     "<?xml version=\"1.0\"?><Param Totaltime=\"20\" staytime=\"30\" num=\"x\"/>",
     {tourids::kMoveAllRight},
     {},
     "",
     "Gate(Door,Yard,Back)Dock(Quay)",
     "8",
     {"1", "1", "1", "1"}},
};

// The case's name in a test's listing, in place of its bytes.
void PrintTo(const TourMove& m, std::ostream* os) { *os << m.name; }

class korvex_TourMove : public korvex_Tour, public ::testing::WithParamInterface<TourMove> {};

TEST_P(korvex_TourMove, SetUpMovesChannelsAndOkWritesBothFiles) {
  const TourMove& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start(TwoHosts(), c.params));
  ASSERT_NO_FATAL_FAILURE(OpenSetUp());
  EXPECT_EQ(GetText(Part(tourids::kTotal)), "20");
  EXPECT_EQ(GetText(Part(tourids::kStay)), "30");
  // The path is given by node texts: {"Gate"} picks a whole host, {"Dock", "Quay"} one channel
  // below it. The buttons that move everything need no selection.
  if (!c.select.empty()) {
    ASSERT_TRUE(SelectTreeItem(Part(tourids::kEnabledTree), c.select));
    ASSERT_TRUE(Sync(dlg_));
  }
  for (int b : c.presses) ASSERT_NO_FATAL_FAILURE(Press(b));
  EXPECT_EQ(Left(), c.left);
  EXPECT_EQ(Right(), c.right);
  EXPECT_EQ(ComboItem(Part(tourids::kPictures), ComboIndex(Part(tourids::kPictures))), c.pictures);
  ASSERT_NO_FATAL_FAILURE(Close(tourids::kSetOk));
  const std::string book = Read(BookPath());
  // Built in the book's own channel order whatever order the trees show, so OK may change the
  // CirclePlay values and nothing else. For AWholeHostMoves the left tree reads Yard, Door, Back,
  // yet the file must keep Door, Yard, Back.
  std::string expected =
      Book(Host("Gate", {{"Door", c.circlePlays[0]}, {"Yard", c.circlePlays[1]}, {"Back", c.circlePlays[2]}}) +
           Host("Dock", {{"Quay", c.circlePlays[3]}}));
  EXPECT_EQ(book, expected);
  const std::string params = Read(ParamPath());
  // The parameter file is searched for its three values rather than compared whole, so its layout
  // after OK is left open here.
  EXPECT_NE(params.find("Totaltime=\"20\""), std::string::npos) << params;
  EXPECT_NE(params.find("staytime=\"30\""), std::string::npos) << params;
  EXPECT_NE(params.find(std::string("num=\"") + c.pictures + "\""), std::string::npos) << params;
}

INSTANTIATE_TEST_SUITE_P(Moves, korvex_TourMove, ::testing::ValuesIn(kTourMoves),
                         [](const ::testing::TestParamInfo<TourMove>& info) { return std::string(info.param.name); });

TEST_F(korvex_Tour, SetUpFieldsAreCheckedOnLeaving) {
  ASSERT_NO_FATAL_FAILURE(Start(TwoHosts(), kDefaultParams));
  ASSERT_NO_FATAL_FAILURE(OpenSetUp());
  const std::string m124 = English("IDM_TITLE_ERROR") + ": " + English("IDM_M124");
  // A stay time of "10", "" or "1.5" brings the box and becomes 15, while 20 is kept. An empty or
  // zero total becomes 30 without a box. The box column only tells whether one is expected; its
  // text is always compared with m124.
  const struct {
    int field;
    const char* typed;
    const char* box;  // "" none
    const char* after;
  } cases[] = {
      {tourids::kStay, "10", "m124", "15"}, {tourids::kStay, "", "m124", "15"}, {tourids::kStay, "1.5", "m124", "15"},
      {tourids::kStay, "20", "", "20"},     {tourids::kTotal, "", "", "30"},    {tourids::kTotal, "0", "", "30"},
      {tourids::kTotal, "45", "", "45"},
  };
  // All cases share one dialog, and clicking into a field leaves the other one, whose check then
  // runs. The total cases therefore need an accepted stay time, which the 20 of the case before
  // them provides.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.field) + " " + c.typed);
    ASSERT_TRUE(SetText(Part(c.field), c.typed));
    const int other = c.field == tourids::kStay ? tourids::kTotal : tourids::kStay;
    const std::string box = LeaveField(c.field, other, *c.box != 0);
    EXPECT_EQ(box, *c.box ? m124 : "");
    EXPECT_EQ(GetText(Part(c.field)), c.after);
    if (!box.empty()) {
      EXPECT_TRUE(WaitForFocus(Part(c.field), kWaitMs)) << "the focus goes back to the field";
    }
  }
  // The key filter lets digits, Backspace and "." through, nothing else.
  ASSERT_TRUE(SetText(Part(tourids::kTotal), ""));
  // Of the five characters typed, "a" and "-" are dropped, which leaves "1.2". The field is
  // emptied first because typing adds to what is there.
  TypeText(Part(tourids::kTotal), "1a.-2");
  ASSERT_TRUE(Sync(dlg_));
  EXPECT_EQ(GetText(Part(tourids::kTotal)), "1.2");
  ASSERT_NO_FATAL_FAILURE(Close(tourids::kSetCancel));
}

// The tour button, answered by a box (its title and text) or by the password dialog.
class korvex_TourStart : public korvex_Tour {
 protected:
  HWND TourButton() {
    ChildQuery q;
    q.id = mainids::kCircleMonitorBtn;
    return FindChild(main_, q);
  }
  void PressTour() {
    RECT r;
    // A client rectangle starts at 0,0, so half of right and bottom is the middle of the button.
    GetClientRect(TourButton(), &r);
    MouseClick(TourButton(), r.right / 2, r.bottom / 2);
  }
  // Without a box it returns a text that no expected message equals, so the failed comparison
  // itself says what was missing.
  std::string AnswerBox() {
    MessageBoxInfo box;
    if (!WaitForMessageBox(app_.Pid(), box, kWaitMs)) return "(no box)";
    EXPECT_TRUE(PressMessageBoxButton(box, "OK"));
    EXPECT_TRUE(WaitForWindowGone(box.hwnd, kWaitMs));
    return box.title + ": " + box.text;
  }
  // The process id keeps a dialog of another running Korvex from being taken. The result is null
  // after the time limit, so callers check it before use.
  HWND WaitForPasswords() {
    WindowQuery q;
    q.cls = "TFmSetCircleMonitorPwd";
    q.pid = app_.Pid();
    HWND dlg = WaitForWindow(q, kWaitMs);
    if (dlg) {
      EXPECT_TRUE(Sync(dlg));
    }
    return dlg;
  }
  static HWND PartOf(HWND form, int id) {
    ChildQuery q;
    q.id = id;
    return FindChild(form, q);
  }
};

TEST_F(korvex_TourStart, AnEmptyBookOrNothingToShowStartsNoTour) {
  ASSERT_NO_FATAL_FAILURE(Start(Book(""), kDefaultParams));
  PressTour();
  EXPECT_EQ(AnswerBox(), English("IDM_TITLE_ERROR") + ": " + English("IDM_M80"));
  ASSERT_TRUE(Sync(main_));
  // The button's hint serves as the sign of the tour's state: the tests read it after a refusal or
  // Cancel to show that no tour runs.
  EXPECT_EQ(HintOf(TourButton()), English("ID_MAIN_CIRCLEMONITOR_BH"));
  korvextest::EndKorvex(main_, app_);
  // Start can fail before it sets main_ again, and TearDown would then be given the window of the
  // Korvex already ended.
  main_ = nullptr;

  // A chosen channel of a recorder whose count is 0: the pass shows nothing.
  std::string book = Book(Host("Gate", {{"Door", "1"}}));
  // The text num="1" is 7 characters long, and its first match is the host's own count, as the
  // host's attributes stand before its channels.
  book.replace(book.find("num=\"1\""), 7, "num=\"0\"");
  ASSERT_NO_FATAL_FAILURE(Start(book, kDefaultParams));
  PressTour();
  HWND dlg = WaitForPasswords();
  ASSERT_NE(dlg, nullptr);
  HWND grid = PartOf(dlg, tourids::kPasswordGrid);
  ASSERT_TRUE(ClickGridCell(grid, 1, 1));
  ASSERT_TRUE(Sync(dlg));
  TypeText(GridEditor(grid), "12");
  ASSERT_TRUE(Sync(dlg));
  // The press is not waited for, because the box it brings up has to be answered first.
  ClickAsync(PartOf(dlg, tourids::kPasswordStart));
  EXPECT_EQ(AnswerBox(), English("IDM_TITLE_ALARM") + ": " + English("IDM_M83"));
  ASSERT_TRUE(Sync(main_));
  EXPECT_EQ(HintOf(TourButton()), English("ID_MAIN_CIRCLEMONITOR_BH"));
}

TEST_F(korvex_TourStart, PasswordGridMasksAndChecksEveryRow) {
  std::string hosts;
  // R3 has A switched off but B on, which shows that one chosen channel is enough for a row.
  for (int i = 1; i <= 7; ++i) hosts += Host("R" + std::to_string(i), {{"A", i == 3 ? "0" : "1"}, {"B", "1"}});
  // A recorder without a chosen channel gets no row.
  hosts += Host("Off", {{"A", "0"}});
  ASSERT_NO_FATAL_FAILURE(Start(Book(hosts), kDefaultParams));
  PressTour();
  HWND dlg = WaitForPasswords();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(GetText(dlg), English("ID_SETCIRCLE_C"));
  HWND grid = PartOf(dlg, tourids::kPasswordGrid);
  ASSERT_NE(grid, nullptr);
  // One heading row and seven recorders make 8; Off would have made it 9.
  ASSERT_EQ(GridRowCount(grid), 8) << "a seventh recorder gets a row";
  EXPECT_EQ(GridCell(grid, 0, 0), English("ID_ADMINCONNECT_LC1"));
  EXPECT_EQ(GridCell(grid, 1, 0), English("ID_ADMINCONNECT_LC2"));
  for (int r = 1; r <= 7; ++r) EXPECT_EQ(GridCell(grid, 0, r), "R" + std::to_string(r));
  // Names are not edited.
  ASSERT_TRUE(ClickGridCell(grid, 0, 2));
  ASSERT_TRUE(Sync(dlg));
  // The pair is column and row, and -1, -1 stands for no cell being edited.
  EXPECT_EQ(GridEditedCell(grid), std::make_pair(-1, -1));

  const std::string m125 = English("IDM_TITLE_ERROR") + ": " + English("IDM_M125");
  const std::string m126 = English("IDM_TITLE_ERROR") + ": " + English("IDM_M126");
  // The steps build on each other. Start gives m125 as long as a row is still empty, and m126 once
  // row 2 holds seven characters. Backspace cuts these to six, which pass, so m125 returns because
  // of row 3. After row 7 nothing is left to refuse, and Start is not pressed.
  const struct {
    int row;
    const char* typed;
    const char* shown;
    const char* start;  // the box of Start afterwards
  } steps[] = {
      {1, "ab", "**", "m125"},     {2, "1234567", "*******", "m126"},
      {2, "\b", "******", "m125"}, {3, "x", "*", "m125"},
      {4, "y", "*", "m125"},       {5, "z", "*", "m125"},
      {6, "w", "*", "m125"},       {7, "v", "*", ""},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(std::to_string(s.row) + " " + s.typed);
    ASSERT_TRUE(ClickGridCell(grid, 1, s.row));
    ASSERT_TRUE(Sync(dlg));
    ASSERT_EQ(GridEditedCell(grid), std::make_pair(1, s.row));
    HWND edit = GridEditor(grid);
    ASSERT_NE(edit, nullptr);
    // End puts the caret behind the text already in the cell, so the Backspace step removes the
    // last character of "1234567".
    PressKey(edit, VK_END);
    TypeText(edit, s.typed);
    ASSERT_TRUE(Sync(dlg));
    EXPECT_EQ(GridCell(grid, 1, s.row), s.shown);
    if (*s.start) {
      ClickAsync(PartOf(dlg, tourids::kPasswordStart));
      EXPECT_EQ(AnswerBox(), std::string(s.start) == "m125" ? m125 : m126);
      ASSERT_TRUE(Sync(dlg));
      EXPECT_TRUE(IsShown(dlg)) << "the dialog stays open";
    }
  }
  // Cancel: no tour.
  ClickAsync(PartOf(dlg, tourids::kPasswordCancel));
  ASSERT_TRUE(WaitForWindowGone(dlg, kWaitMs));
  ASSERT_TRUE(Sync(main_));
  EXPECT_EQ(HintOf(TourButton()), English("ID_MAIN_CIRCLEMONITOR_BH"));
}

// A parameter file that is not XML: the start says what is wrong with which
// file and asks for no passwords.
TEST_F(korvex_TourStart, AnUnreadableParameterFileIsToldAndStartsNoTour) {
  // The closing ">" of the Param tag is left out, so the file has readable attributes but does not
  // parse.
  const char broken[] = "<?xml version=\"1.0\"?>\r\n<Param Totaltime=\"30\" staytime=\"60\" num=\"4\"\r\n";
  ASSERT_NO_FATAL_FAILURE(Start(Book(Host("Gate", {{"Door", "1"}})), broken));
  PressTour();
  MessageBoxInfo box;
  ASSERT_TRUE(WaitForMessageBox(app_.Pid(), box, kWaitMs)) << "nothing told";
  EXPECT_EQ(box.title, English("IDM_TITLE_ERROR"));
  const std::string file = "CircleMonitorParam.xml";
  const size_t named = box.text.find(file);
  EXPECT_NE(named, std::string::npos) << box.text;
  // The text must run on for more than one character after the file name, so a lone full stop or
  // colon does not count as a reason.
  EXPECT_GT(box.text.size(), named + file.size() + 1) << "no reason given: " << box.text;
  ASSERT_TRUE(PressMessageBoxButton(box, "OK"));
  ASSERT_TRUE(WaitForWindowGone(box.hwnd, kWaitMs));
  WindowQuery pq;
  pq.cls = "TFmSetCircleMonitorPwd";
  pq.pid = app_.Pid();
  // Watched for a second, since a password dialog could still open after the box is gone.
  EXPECT_TRUE(testsupport::HoldsFor(1000, [&] { return FindTopWindows(pq).empty(); })) << "the tour went on";
  ASSERT_TRUE(Sync(main_));
  EXPECT_EQ(HintOf(TourButton()), English("ID_MAIN_CIRCLEMONITOR_BH"));
}

// Korvex on a machine with room for four wall windows.
class FourWindowWall {
 public:
  // A process gets a copy of its parent's environment when it is created, so this must exist
  // before Korvex is started. Changing or removing the variable later does not reach a Korvex
  // already running.
  FourWindowWall() { SetEnvironmentVariableA("KX_WALL_WINDOWS", "4"); }
  // A null value removes the variable, so tests that run later in this process start Korvex
  // without it.
  ~FourWindowWall() { SetEnvironmentVariableA("KX_WALL_WINDOWS", nullptr); }
  // A copy would remove the variable when it ends, while the first object still counts on it.
  FourWindowWall(const FourWindowWall&) = delete;
  FourWindowWall& operator=(const FourWindowWall&) = delete;
};

// Eight pictures do not fit a wall of four windows: "8" and "IDM_M127", and
// no tour; four pictures do.
TEST_F(korvex_TourStart, EightPicturesAreRefusedOnAWallOfFourWindows) {
  const char eight[] =
      "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<Param Totaltime=\"30\" staytime=\"60\" num=\"8\">\r\n"
      "</Param>\r\n";
  {
    // Needed only while Korvex is being started. The block also removes the variable when the
    // assertion leaves the test early.
    FourWindowWall wall;
    ASSERT_NO_FATAL_FAILURE(Start(TwoHosts(), eight));
  }
  // The wall has four windows: the larger layouts and windows 5 to 9 are out of reach.
  ChildQuery q;
  q.id = mainids::kSplit9Btn;
  EXPECT_FALSE(IsEnabled(FindChild(main_, q)));
  // The button ids run on from the first window, so + 4 is the fifth window, out of reach, and + 3
  // the fourth, the last one allowed.
  q.id = mainids::kChannelBtn1 + 4;
  EXPECT_FALSE(IsEnabled(FindChild(main_, q)));
  q.id = mainids::kChannelBtn1 + 3;
  EXPECT_TRUE(IsEnabled(FindChild(main_, q)));

  PressTour();
  EXPECT_EQ(AnswerBox(), English("IDM_TITLE_ERROR") + ": 8" + English("IDM_M127"));
  ASSERT_TRUE(Sync(main_));
  WindowQuery pq;
  pq.cls = "TFmSetCircleMonitorPwd";
  pq.pid = app_.Pid();
  EXPECT_TRUE(testsupport::HoldsFor(1000, [&] { return FindTopWindows(pq).empty(); }));
  EXPECT_EQ(HintOf(TourButton()), English("ID_MAIN_CIRCLEMONITOR_BH"));

  // Four pictures per screenful fit: the tour asks for its passwords.
  ASSERT_TRUE(testsupport::WriteFile(ParamPath(), kDefaultParams));
  // The same Korvex is still running, so this also shows that each press reads the parameter file
  // anew.
  PressTour();
  HWND dlg = WaitForPasswords();
  ASSERT_NE(dlg, nullptr) << "four pictures were refused too";
  ClickAsync(PartOf(dlg, tourids::kPasswordCancel));
  ASSERT_TRUE(WaitForWindowGone(dlg, kWaitMs));
}

}  // namespace
