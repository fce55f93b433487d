// The host book editor as the operator uses it: Korvex started over a host
// book the test writes, the editor opened from the local settings menu, its
// fields typed and its buttons pressed; Korvex.xml checked byte for byte.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/Hostsetids.h"
#include "tests/driver/guidriver.h"
#include "tests/korvex/localsettings.h"
#include "tests/korvex/programfolder.h"
#include "tests/support/smalldisk.h"

using namespace guidriver;
using korvextest::English;
using korvextest::ProgramFolder;

namespace {

// Each test writes a book, starts Korvex over it and works on the real controls from outside the
// process. StartAndOpen() sets the shared state in order: the main window, the baseline bytes in
// saved_, then through Open() the editor and its tree, on which Part(), Select(), Press() and
// Type() rely. What an action did is judged twice, by the texts and states of the controls and by
// File(), which reads the book from the disk again. A button that both starts and confirms an edit
// is followed by its caption, which is the OK text while the panel edits.
constexpr int kWaitMs = 15000;

const char kHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<HostBook Name=\"Site\" DisconnectTime=\"2\" AutoReconnect=\"0\" VideoFormat=\"0\" map=\"\">\r\n";

// The values are chosen to be awkward. The count of 13 does not match the three channels listed,
// CirclePlay takes 1, 0 and an unexpected 7, and the administrator password holds punctuation that
// a rewrite of the file has to keep. Yard and Back have record times of their own, so a panel
// showing the wrong channel is noticed.
const char kGate[] =
    "  <Host Name=\"Gate\" IP=\"127.0.0.1\" Port=\"5000\" Password=\"1234\" Admin=\"Zq9~x|7;\" "
    "num=\"13\" map=\"True\" CoordinateX=\"40\" CoordinateY=\"50\">\r\n"
    "    <channel Name=\"Door\" ChannelState=\"1\" CirclePlay=\"1\" MonitorState=\"0\" AlarmRecord=\"3\" "
    "AlarmRecordTime=\"30\" CoordinateX=\"20\" CoordinateY=\"20\"/>\r\n"
    "    <channel Name=\"Yard\" ChannelState=\"1\" CirclePlay=\"0\" MonitorState=\"0\" AlarmRecord=\"0\" "
    "AlarmRecordTime=\"60\" CoordinateX=\"40\" CoordinateY=\"20\"/>\r\n"
    "    <channel Name=\"Back\" ChannelState=\"1\" CirclePlay=\"7\" MonitorState=\"0\" AlarmRecord=\"0\" "
    "AlarmRecordTime=\"45\" CoordinateX=\"60\" CoordinateY=\"20\"/>\r\n"
    "  </Host>\r\n";

// Hand-edited: six channels, and a recorder without channels, address or a
// numeric count.
const char kOthers[] =
    "  <Host Name=\"Dock\" IP=\"10.0.0.2\" Port=\"6000\" Password=\"\" Admin=\"\" num=\"6\" map=\"True\" "
    "CoordinateX=\"60\" CoordinateY=\"50\">\r\n"
    "    <channel Name=\"Quay\" ChannelState=\"1\" CirclePlay=\"1\" MonitorState=\"0\" AlarmRecord=\"0\" "
    "AlarmRecordTime=\"30\" CoordinateX=\"20\" CoordinateY=\"20\"/>\r\n"
    "  </Host>\r\n"
    "  <Host Name=\"Bare\" num=\"many\"/>\r\n";

const char kTail[] = "</HostBook>\r\n";

std::string Book(const std::string& hosts) { return kHead + hosts + kTail; }

class korvex_HostSet : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so main_ may still be null here. A test that ends Korvex
  // itself sets it back to null.
  void TearDown() override { korvextest::EndKorvex(main_, app_); }

  // A fatal assertion leaves just the function it stands in, so callers wrap this and the other
  // void helpers in ASSERT_NO_FATAL_FAILURE to stop the test as well.
  void StartAndOpen(const std::string& book) {
    main_ = korvextest::StartWithBook(folder_, book, app_);
    ASSERT_NE(main_, nullptr) << "the main window did not appear";
    // The baseline is read back after the start instead of taken from `book`, so anything the
    // start itself writes is not blamed on the editor.
    ASSERT_TRUE(testsupport::ReadFile(Path(), saved_));
    ASSERT_NO_FATAL_FAILURE(Open());
  }

  // Local settings, then its settings submenu's first item.
  void Open() {
    editor_ = korvextest::OpenSettingsItem(main_, app_.Pid(), 0, "THostSetForm");
    ASSERT_NE(editor_, nullptr) << "the host book editor did not open";
    tree_ = Part(hostsetids::kTree);
    ASSERT_NE(tree_, nullptr);
  }

  std::string Path() const { return folder_.Path() + "Korvex.xml"; }
  std::string File() {
    std::string bytes;
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value. A failed read still fails the test.
    EXPECT_TRUE(testsupport::ReadFile(Path(), bytes));
    return bytes;
  }

  // Finds the control anew on each call within editor_, so Open() has to come first.
  HWND Part(int id) {
    ChildQuery q;
    q.id = id;
    return FindChild(editor_, q);
  }
  std::string TextOf(int id) { return GetText(Part(id)); }
  void Type(int id, const std::string& text) { ASSERT_TRUE(SetText(Part(id), text)); }
  void Press(int id) { ASSERT_TRUE(Click(Part(id))) << "button " << id; }
  void Select(const std::vector<std::string>& path) {
    ASSERT_TRUE(SelectTreeItem(tree_, path));
    // The fields are read right after a selection, so the editor has to be done with the tree's
    // notification first.
    ASSERT_TRUE(Sync(editor_));
  }

  // Presses a button that answers with a message box; returns its text
  // after pressing the box's button.
  std::string PressForBox(int id, const std::string& answer = "OK") {
    // The click must not wait for the handler, which stays inside the modal box until the box is
    // answered below. A missing box gives a text that no expected message equals, so the caller's
    // comparison fails and shows why.
    ClickAsync(Part(id));
    MessageBoxInfo box;
    if (!WaitForMessageBox(app_.Pid(), box, kWaitMs)) return "(no box)";
    EXPECT_TRUE(PressMessageBoxButton(box, answer));
    EXPECT_TRUE(WaitForWindowGone(box.hwnd, kWaitMs));
    EXPECT_TRUE(Sync(editor_));
    return box.title + ": " + box.text;
  }
  // Builds the same "title: text" form that PressForBox() returns, from two text names, so both
  // can be compared as one string.
  std::string Box(const char* title, const char* text) { return English(title) + ": " + English(text); }

  // Declared before app_ and therefore destroyed after it.
  ProgramFolder folder_;
  Process app_;
  HWND main_ = nullptr;
  HWND editor_ = nullptr;
  HWND tree_ = nullptr;
  // Set once by StartAndOpen() and not refreshed by later saves. Once a test has saved something,
  // it needs a fresh File() to compare with.
  std::string saved_;
};

TEST_F(korvex_HostSet, ShowsTheBookWithTourPicturesAndChannelCounts) {
  ASSERT_NO_FATAL_FAILURE(StartAndOpen(Book(std::string(kGate) + kOthers)));
  std::vector<TreeItem> tree = TreeItems(tree_);
  ASSERT_EQ(tree.size(), 1u);
  EXPECT_EQ(tree[0].text, "Site");
  EXPECT_EQ(tree[0].image, 0);
  ASSERT_EQ(tree[0].children.size(), 3u);
  const TreeItem& gate = tree[0].children[0];
  EXPECT_EQ(gate.text, "Gate");
  EXPECT_EQ(gate.image, 1);
  ASSERT_EQ(gate.children.size(), 3u);
  // Picture 2 stands for exactly 1. Any other number, 7 as well as 0, must give picture 3, so the
  // value is not treated as a plain zero or nonzero flag.
  EXPECT_EQ(gate.children[0].image, 2) << "CirclePlay 1";
  EXPECT_EQ(gate.children[1].image, 3) << "CirclePlay 0";
  EXPECT_EQ(gate.children[2].image, 3) << "CirclePlay 7";
  EXPECT_EQ(TextOf(hostsetids::kSysName), "Site");

  // `radio` is the zero-based offset from kRadio1. Gate's 13 checks offset 3, and Dock's 6, which
  // has no button of its own, checks offset 2, the one for 8. Selecting a recorder itself shows
  // its first channel, hence Door and 30 for Gate.
  const struct {
    std::vector<std::string> path;
    const char *name, *ip, *port;
    int radio;
    const char *channel, *time;
  } cases[] = {
      {{"Site", "Gate"}, "Gate", "127.0.0.1", "5000", 3, "Door", "30"},
      {{"Site", "Gate", "Back"}, "Gate", "127.0.0.1", "5000", 3, "Back", "45"},
      {{"Site", "Dock"}, "Dock", "10.0.0.2", "6000", 2, "Quay", "30"},
      // Missing attributes show empty, a count that is no number checks 8,
      // a recorder without channels leaves the channel panel empty.
      {{"Site", "Bare"}, "Bare", "", "", 2, "", ""},
  };
  for (const auto& c : cases) {
    ASSERT_NO_FATAL_FAILURE(Select(c.path));
    EXPECT_EQ(TextOf(hostsetids::kHostName), c.name) << c.path.back();
    EXPECT_EQ(TextOf(hostsetids::kHostIP), c.ip) << c.path.back();
    EXPECT_EQ(TextOf(hostsetids::kHostPort), c.port) << c.path.back();
    // All five buttons are checked, so a second one left on from the previous selection fails too.
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(IsChecked(Part(hostsetids::kRadio1 + i)), i == c.radio) << c.path.back() << " radio " << i;
    EXPECT_EQ(TextOf(hostsetids::kChannelName), c.channel) << c.path.back();
    EXPECT_EQ(TextOf(hostsetids::kRecordTime), c.time) << c.path.back();
  }
  EXPECT_EQ(File(), saved_) << "showing writes nothing";
}

TEST_F(korvex_HostSet, AddsRecordersToAnEmptyBookInTheirAttributeOrder) {
  ASSERT_NO_FATAL_FAILURE(StartAndOpen(Book("")));
  // With no recorder in the book there is nothing to modify or delete. The same three buttons are
  // expected to be enabled at the end, once recorders exist.
  for (int id : {hostsetids::kEdit1, hostsetids::kDelete, hostsetids::kEdit2})
    EXPECT_FALSE(IsEnabled(Part(id))) << "button " << id;
  EXPECT_TRUE(IsEnabled(Part(hostsetids::kInsert)));

  // A cancelled addition writes nothing.
  ASSERT_NO_FATAL_FAILURE(Press(hostsetids::kInsert));
  ASSERT_NO_FATAL_FAILURE(Type(hostsetids::kHostName, "Never"));
  ASSERT_NO_FATAL_FAILURE(Press(hostsetids::kCancel1));
  EXPECT_EQ(File(), saved_);

  const std::string prefix = English("IDS_HOSTSET_CHANNEL");
  // `x` follows the recorder's place in the book, 20 further for each: 40, 60, 80. The name " A "
  // must keep its outer blanks, and 65535 is the highest port that is accepted.
  const struct {
    const char *name, *ip, *port;
    int radio, channels;
    const char* x;
  } adds[] = {{"Front", "10.0.0.5", "8000", 4, 16, "40"},
              {"Side", "10.0.0.6", "8001", 0, 2, "60"},
              {" A ", "10.0.0.7", "65535", 2, 8, "80"}};
  for (const auto& a : adds) {
    // The first press opens an empty addition and turns the caption to OK; the second press,
    // below, confirms it and brings the old caption back.
    ASSERT_NO_FATAL_FAILURE(Press(hostsetids::kInsert));
    EXPECT_EQ(TextOf(hostsetids::kInsert), English("IDOK"));
    // Checked on every round: the 16 channels chosen for Front must not carry over as the start
    // value for Side.
    EXPECT_TRUE(IsChecked(Part(hostsetids::kRadio1 + 2))) << "8 channels to start with";
    ASSERT_NO_FATAL_FAILURE(Type(hostsetids::kHostIP, a.ip));
    ASSERT_NO_FATAL_FAILURE(Type(hostsetids::kHostName, a.name));
    ASSERT_NO_FATAL_FAILURE(Type(hostsetids::kHostPort, a.port));
    ASSERT_NO_FATAL_FAILURE(Press(hostsetids::kRadio1 + a.radio));
    ASSERT_NO_FATAL_FAILURE(Press(hostsetids::kInsert));
    EXPECT_EQ(TextOf(hostsetids::kInsert), English("ID_HOSTSET_BC4"));
    // The expected strings spell out the order in which the editor writes new elements. A new
    // channel has its coordinates straight after the name, unlike the channels in kGate, so the
    // two forms are not interchangeable.
    std::string file = File();
    std::string host = std::string("<Host Name=\"") + a.name + "\" IP=\"" + a.ip + "\" Port=\"" + a.port +
                       "\" Password=\"\" Admin=\"\" num=\"" + std::to_string(a.channels) +
                       "\" map=\"True\" CoordinateX=\"" + a.x + "\" CoordinateY=\"50\">";
    size_t at = file.find(host);
    EXPECT_NE(at, std::string::npos) << host << "\n" << file;
    // Each search starts where the last match was found, so the channels must follow their
    // recorder in rising order. Channel 1 lies at X 20, channel 2 at 40 and channel 16 at 320.
    // After a miss the loop stops, so one gap is not reported again for every later channel.
    for (int i = 0; i < a.channels && at != std::string::npos; ++i) {
      std::string ch = "<channel Name=\"" + prefix + std::to_string(i + 1) + "\" CoordinateX=\"" +
                       std::to_string(20 * i + 20) +
                       "\" CoordinateY=\"20\" ChannelState=\"1\" CirclePlay=\"1\" MonitorState=\"0\" "
                       "AlarmRecordTime=\"30\" AlarmRecord=\"0\"/>";
      size_t next = file.find(ch, at);
      EXPECT_NE(next, std::string::npos) << ch;
      at = next;
    }
  }
  EXPECT_EQ(TreeItems(tree_)[0].children.size(), 3u);
  for (int id : {hostsetids::kEdit1, hostsetids::kDelete, hostsetids::kEdit2})
    EXPECT_TRUE(IsEnabled(Part(id))) << "button " << id;
}

TEST_F(korvex_HostSet, ChecksRefuseAndKeepThePanelEditing) {
  ASSERT_NO_FATAL_FAILURE(StartAndOpen(Book(kGate)));
  ASSERT_NO_FATAL_FAILURE(Press(hostsetids::kInsert));
  // Typed once for all cases: a refusal must leave the panel editing with its fields kept, so the
  // loop does not enter it again.
  ASSERT_NO_FATAL_FAILURE(Type(hostsetids::kHostIP, "10.0.0.9"));
  // The last two columns are what the fields hold after the refusal. Port 0000 and a name of
  // blanks are cleared, while the other refused texts stay for correction. 1024 and 65536 lie just
  // outside the accepted range of 1025 to 65535 and get different messages; " 8000" is refused for
  // its blank although the number is in range. Gate is refused because the book already has a
  // recorder of that name.
  const struct {
    const char *name, *port, *message, *nameAfter, *portAfter;
  } cases[] = {
      {"New", "0000", "IDM_M40", "New", ""},       {"New", "1024", "IDM_M130", "New", "1024"},
      {"New", "65536", "IDM_M60", "New", "65536"}, {"New", " 8000", "IDM_M60", "New", " 8000"},
      {"   ", "8000", "IDM_M58", "", "8000"},      {"Gate", "8000", "IDM_M51", "Gate", "8000"},
  };
  for (const auto& c : cases) {
    ASSERT_NO_FATAL_FAILURE(Type(hostsetids::kHostName, c.name));
    ASSERT_NO_FATAL_FAILURE(Type(hostsetids::kHostPort, c.port));
    EXPECT_EQ(PressForBox(hostsetids::kInsert), Box("IDM_TITLE_ERROR", c.message)) << c.name << " " << c.port;
    EXPECT_EQ(TextOf(hostsetids::kHostName), c.nameAfter) << c.port;
    EXPECT_EQ(TextOf(hostsetids::kHostPort), c.portAfter) << c.port;
    EXPECT_EQ(TextOf(hostsetids::kInsert), English("IDOK")) << "still adding after " << c.port;
  }
  EXPECT_EQ(File(), saved_);
  ASSERT_NO_FATAL_FAILURE(Press(hostsetids::kCancel1));

  // The channel panel's record time.
  ASSERT_NO_FATAL_FAILURE(Select({"Site", "Gate", "Yard"}));
  ASSERT_NO_FATAL_FAILURE(Press(hostsetids::kEdit2));
  for (auto [time, message] : std::vector<std::pair<const char*, const char*>>{{"9", "IDM_M62"}, {"1a", "IDM_M59"}}) {
    ASSERT_NO_FATAL_FAILURE(Type(hostsetids::kRecordTime, time));
    EXPECT_EQ(PressForBox(hostsetids::kEdit2), Box("IDM_TITLE_ERROR", message)) << time;
    EXPECT_EQ(TextOf(hostsetids::kEdit2), English("IDOK"));
  }
  // Door is the name of another channel of the same recorder. The time is set to a valid 20 first,
  // so that the refusal can come from the name alone.
  ASSERT_NO_FATAL_FAILURE(Type(hostsetids::kChannelName, "Door"));
  ASSERT_NO_FATAL_FAILURE(Type(hostsetids::kRecordTime, "20"));
  EXPECT_EQ(PressForBox(hostsetids::kEdit2), Box("IDM_TITLE_ERROR", "IDM_M53"));
  ASSERT_NO_FATAL_FAILURE(Press(hostsetids::kCancel2));
  // Cancelling brings back the stored values, not the last refused ones.
  EXPECT_EQ(TextOf(hostsetids::kChannelName), "Yard");
  EXPECT_EQ(TextOf(hostsetids::kRecordTime), "60");

  // The system name.
  ASSERT_NO_FATAL_FAILURE(Press(hostsetids::kEdit3));
  ASSERT_NO_FATAL_FAILURE(Type(hostsetids::kSysName, " "));
  // This refusal carries the information title, unlike the error title of the other panels'
  // refusals.
  EXPECT_EQ(PressForBox(hostsetids::kEdit3), Box("IDM_TITLE_INFO", "IDM_M64"));
  EXPECT_EQ(TextOf(hostsetids::kEdit3), English("IDOK"));
  ASSERT_NO_FATAL_FAILURE(Press(hostsetids::kCancel3));
  EXPECT_EQ(TextOf(hostsetids::kSysName), "Site");
  EXPECT_EQ(File(), saved_) << "refused and cancelled edits write nothing";
}

TEST_F(korvex_HostSet, ModifyWritesOnlyWhatChangedAndDeleteAsksFirst) {
  ASSERT_NO_FATAL_FAILURE(StartAndOpen(Book(std::string(kGate) + kOthers)));
  ASSERT_NO_FATAL_FAILURE(Select({"Site", "Gate"}));
  // The first press starts the edit and a second press of the same button would save it. Here
  // Cancel comes instead, so both the field and the file must go back to port 5000.
  ASSERT_NO_FATAL_FAILURE(Press(hostsetids::kEdit1));
  ASSERT_NO_FATAL_FAILURE(Type(hostsetids::kHostPort, "5050"));
  ASSERT_NO_FATAL_FAILURE(Press(hostsetids::kCancel1));
  EXPECT_EQ(TextOf(hostsetids::kHostPort), "5000");
  EXPECT_EQ(File(), saved_) << "a cancelled modification writes nothing";

  // The scrambled administrator password stays as it was, byte for byte.
  ASSERT_NO_FATAL_FAILURE(Press(hostsetids::kEdit1));
  ASSERT_NO_FATAL_FAILURE(Type(hostsetids::kHostPort, "5050"));
  ASSERT_NO_FATAL_FAILURE(Press(hostsetids::kEdit1));
  std::string file = File();
  EXPECT_NE(file.find("<Host Name=\"Gate\" IP=\"127.0.0.1\" Port=\"5050\" Password=\"1234\" "
                      "Admin=\"Zq9~x|7;\" num=\"13\""),
            std::string::npos)
      << file;

  // Delete: Cancel keeps the file, OK removes the recorder shown.
  ASSERT_NO_FATAL_FAILURE(Select({"Site", "Dock"}));
  // Read again because the port change above has already made saved_ out of date.
  std::string before = File();
  EXPECT_EQ(PressForBox(hostsetids::kDelete, "Cancel"), Box("IDM_TITLE_ALARM", "IDM_M63"));
  EXPECT_EQ(File(), before);
  EXPECT_EQ(PressForBox(hostsetids::kDelete, "OK"), Box("IDM_TITLE_ALARM", "IDM_M63"));
  file = File();
  EXPECT_EQ(file.find("Dock"), std::string::npos) << file;
  EXPECT_NE(file.find("Gate"), std::string::npos);
  EXPECT_NE(file.find("Bare"), std::string::npos);
  // No recorder is selected in place of the deleted one, so the panel must be empty.
  EXPECT_EQ(TextOf(hostsetids::kHostName), "");
  ASSERT_EQ(TreeItems(tree_)[0].children.size(), 2u);
}

TEST_F(korvex_HostSet, AChangedPortKeepsTheChineseBookByteForByte) {
  // "Station", "gate" and "doorway" in GB2312.
  const std::string book =
      "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n"
      "<HostBook Name=\"\xD5\xBE\xB5\xE3\" DisconnectTime=\"5\" VideoFormat=\"0\">\r\n"
      "  <Host Name=\"\xB4\xF3\xC3\xC5\" IP=\"127.0.0.1\" Port=\"5000\" Password=\"\" Admin=\"\" num=\"1\" "
      "map=\"True\" CoordinateX=\"40\" CoordinateY=\"50\">\r\n"
      "    <channel Name=\"\xC3\xC5\xBF\xDA\" ChannelState=\"1\" CirclePlay=\"1\" MonitorState=\"0\" "
      "AlarmRecord=\"0\" AlarmRecordTime=\"30\" CoordinateX=\"20\" CoordinateY=\"20\"/>\r\n"
      "  </Host>\r\n"
      "</HostBook>\r\n";
  ASSERT_NO_FATAL_FAILURE(StartAndOpen(book));
  std::vector<TreeItem> tree = TreeItems(tree_);
  ASSERT_EQ(tree.size(), 1u);
  ASSERT_EQ(tree[0].children.size(), 1u);
  // Whatever the code page makes of the name, the node shown is the one acted on.
  TreeItem host = tree[0].children[0];
  // The path is built from the texts the tree itself reports, because the bytes in the book may be
  // displayed differently under the system's code page.
  ASSERT_NO_FATAL_FAILURE(Select({tree[0].text, host.text}));
  ASSERT_NO_FATAL_FAILURE(Press(hostsetids::kEdit1));
  ASSERT_NO_FATAL_FAILURE(Type(hostsetids::kHostPort, "6060"));
  ASSERT_NO_FATAL_FAILURE(Press(hostsetids::kEdit1));
  std::string expected = book;
  // 11 is the length of the replaced text Port="5000", quotes included. The new port has as many
  // digits, but the comparison covers the whole file. An attribute that this book lacks, such as
  // AutoReconnect, must therefore not be added by the save either.
  expected.replace(expected.find("Port=\"5000\""), 11, "Port=\"6060\"");
  std::string file = File();
  EXPECT_EQ(file, expected);
  EXPECT_EQ(file.substr(0, file.find("?>") + 2), "<?xml version=\"1.0\" encoding=\"GB2312\"?>");
  // Covered by the full comparison already; when that fails, these tell which name was damaged.
  for (const char* name :
       {"\xD5\xBE\xB5\xE3", "Name=\"\xB4\xF3\xC3\xC5\" IP=\"127.0.0.1\" Port=\"6060\"", "\xC3\xC5\xBF\xDA"})
    EXPECT_NE(file.find(name), std::string::npos) << name;
}

TEST_F(korvex_HostSet, AFailedSaveChangesNothingAndTheEditGoesOn) {
  ASSERT_NO_FATAL_FAILURE(StartAndOpen(Book(kGate)));
  // A folder where the save puts its new file blocks the save.
  const std::string blocker = Path() + ".new";
  // Made after Korvex is up, so that it stands in the way of the save and not of the start. A file
  // cannot be created under a name that a folder holds.
  ASSERT_TRUE(CreateDirectoryA(blocker.c_str(), nullptr));
  ASSERT_NO_FATAL_FAILURE(Select({"Site", "Gate"}));
  ASSERT_NO_FATAL_FAILURE(Press(hostsetids::kEdit1));
  ASSERT_NO_FATAL_FAILURE(Type(hostsetids::kHostPort, "7070"));
  std::string box = PressForBox(hostsetids::kEdit1);
  // Just the title and the two characters ": " are compared, as the rest of the message is left
  // open here.
  EXPECT_EQ(box.substr(0, English("IDM_TITLE_ERROR").size() + 2), English("IDM_TITLE_ERROR") + ": ") << box;
  EXPECT_EQ(File(), saved_);
  EXPECT_EQ(TextOf(hostsetids::kEdit1), English("IDOK")) << "the panel still edits";
  EXPECT_EQ(TextOf(hostsetids::kHostPort), "7070");

  ASSERT_TRUE(RemoveDirectoryA(blocker.c_str()));
  // Nothing is typed again: the refused edit has to be still alive in the panel, and once the way
  // is free the same press saves port 7070.
  ASSERT_NO_FATAL_FAILURE(Press(hostsetids::kEdit1));
  EXPECT_EQ(TextOf(hostsetids::kEdit1), English("ID_HOSTSET_BC2"));
  std::string file = File();
  EXPECT_NE(file.find("Port=\"7070\""), std::string::npos) << file;
}

// Korvex's program folder on a small tmpfs of its own, full when the edit is
// saved: the book stays as it was, no copy of the new or old bytes is left
// beside it, the operator is told, and once there is room the edit saves.
TEST_F(korvex_HostSet, ASaveOntoAFullDiskKeepsTheBookByteForByteLeavesNoCopyAndIsTold) {
  uint64_t need = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder_.Path(), ec))
    if (e.is_regular_file(ec)) need += e.file_size(ec);
  // Room for a copy of the program folder plus 4 MiB (4 << 20 bytes), which leaves space for the
  // book and for what Korvex writes while it starts.
  testsupport::SmallDisk disk(need + (4 << 20));
  ASSERT_TRUE(disk.Ok()) << "no tmpfs (the test mounts one and must run as root)";
  testsupport::ProgramFolder onDisk("Korvex.exe", "korvex", disk.Path());
  ASSERT_TRUE(onDisk.Ok());
  const std::string book = onDisk.Path() + "Korvex.xml";
  // StartAndOpen() would start from folder_, so its steps are done by hand on the small disk and
  // `before` takes the place of saved_.
  main_ = korvextest::StartWithBook(onDisk, Book(kGate), app_);
  ASSERT_NE(main_, nullptr) << "the main window did not appear";
  std::string before;
  ASSERT_TRUE(testsupport::ReadFile(book, before));
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(Select({"Site", "Gate"}));
  ASSERT_NO_FATAL_FAILURE(Press(hostsetids::kEdit1));
  ASSERT_NO_FATAL_FAILURE(Type(hostsetids::kHostPort, "7070"));

  const std::string filler = onDisk.Path() + "filler.bin";
  // Filled when the edit is already typed, so that the start and the opening of the editor still
  // had room and the save is the step that fails.
  ASSERT_TRUE(testsupport::FillDisk(filler)) << "the disk did not fill";
  const std::string box = PressForBox(hostsetids::kEdit1);
  EXPECT_EQ(box.substr(0, English("IDM_TITLE_ERROR").size() + 2), English("IDM_TITLE_ERROR") + ": ") << box;
  // The message has to name the file that could not be saved, by its full path.
  EXPECT_NE(box.find(book), std::string::npos) << box;
  std::string after;
  ASSERT_TRUE(testsupport::ReadFile(book, after));
  EXPECT_EQ(after, before);
  for (const char* left : {".new", ".old"})
    EXPECT_EQ(GetFileAttributesA((book + left).c_str()), INVALID_FILE_ATTRIBUTES) << left;
  EXPECT_EQ(TextOf(hostsetids::kEdit1), English("IDOK")) << "the panel still edits";

  ASSERT_TRUE(DeleteFileA(filler.c_str()));
  ASSERT_NO_FATAL_FAILURE(Press(hostsetids::kEdit1));
  EXPECT_EQ(TextOf(hostsetids::kEdit1), English("ID_HOSTSET_BC2"));
  ASSERT_TRUE(testsupport::ReadFile(book, after));
  EXPECT_NE(after.find("Port=\"7070\""), std::string::npos) << after;
  // Korvex is ended inside the test because onDisk and disk are locals, destroyed before
  // TearDown() runs, and the program still runs from that folder. Clearing main_ keeps TearDown()
  // from being handed a window that is gone.
  korvextest::EndKorvex(main_, app_);
  app_.WaitExit(kWaitMs);
  main_ = nullptr;
}

TEST_F(korvex_HostSet, GermanTextsNameTheNewChannelsAndTheRefusals) {
  // Written before the start so that Korvex comes up in German. The expected texts below are
  // spelled out as literals, since English() gives the English ones.
  ASSERT_TRUE(testsupport::WriteFile(folder_.Path() + "language.ini", "[Language]\r\nCurrent=Deutsch\r\n"));
  ASSERT_NO_FATAL_FAILURE(StartAndOpen(Book("")));
  EXPECT_EQ(TextOf(hostsetids::kAlarmSet), "Einstellen");
  // The byte C4 is a capital A umlaut in the Western Windows code page. The escape ends there
  // because the next letter, n, is not a hex digit.
  EXPECT_EQ(TextOf(hostsetids::kEdit1), "\xC4ndern");
  for (const char* group : {"System", "Rekorder", "Kanal"}) {
    ChildQuery q;
    q.cls = "Button";
    q.text = group;
    EXPECT_NE(FindChild(editor_, q), nullptr) << group;
  }

  ASSERT_NO_FATAL_FAILURE(Press(hostsetids::kInsert));
  ASSERT_NO_FATAL_FAILURE(Type(hostsetids::kHostIP, "10.0.0.5"));
  ASSERT_NO_FATAL_FAILURE(Type(hostsetids::kHostName, "Front"));
  ASSERT_NO_FATAL_FAILURE(Type(hostsetids::kHostPort, "65536"));
  EXPECT_EQ(PressForBox(hostsetids::kInsert), "Fehler: Der Serverport muss eine Zahl von 1025 bis 65535 sein.");
  ASSERT_NO_FATAL_FAILURE(Type(hostsetids::kHostPort, "8000"));
  ASSERT_NO_FATAL_FAILURE(Press(hostsetids::kRadio1));
  ASSERT_NO_FATAL_FAILURE(Press(hostsetids::kInsert));
  const std::string file = File();
  // The first radio button means two channels. Their names take the German word for the prefix,
  // and their X coordinates are 20 and 40.
  for (int i = 1; i <= 2; ++i) {
    const std::string ch =
        "<channel Name=\"Kanal " + std::to_string(i) + "\" CoordinateX=\"" + std::to_string(20 * i) + "\"";
    EXPECT_NE(file.find(ch), std::string::npos) << ch << "\n" << file;
  }
}

// A recorder added while the tree shows another one starts with no passwords
// of its own, not the shown recorder's; the carried passwords sit in masked
// edits.
TEST_F(korvex_HostSet, ANewRecorderNeverCarriesTheShownRecordersPasswords) {
  ASSERT_NO_FATAL_FAILURE(StartAndOpen(Book(kGate)));
  ChildQuery edits;
  edits.cls = "Edit";
  int masked = 0;
  for (HWND e : FindChildren(editor_, edits))
    if (GetWindowLongA(e, GWL_STYLE) & ES_PASSWORD) ++masked;
  // Two edits, for the recorder's two passwords, must have the password style, which shows that
  // the values are carried in the form without being readable on it.
  EXPECT_EQ(masked, 2) << "the two carried passwords are not masked";

  ASSERT_NO_FATAL_FAILURE(Press(hostsetids::kInsert));
  // Selecting Gate in the middle of the addition is the point of the test, since Gate has both
  // passwords set. The fields are typed afterwards, so that whatever the selection puts into them
  // is replaced.
  ASSERT_NO_FATAL_FAILURE(Select({"Site", "Gate"}));
  ASSERT_NO_FATAL_FAILURE(Type(hostsetids::kHostIP, "10.0.0.9"));
  ASSERT_NO_FATAL_FAILURE(Type(hostsetids::kHostName, "Front"));
  ASSERT_NO_FATAL_FAILURE(Type(hostsetids::kHostPort, "8000"));
  ASSERT_NO_FATAL_FAILURE(Press(hostsetids::kInsert));
  const std::string file = File();
  EXPECT_NE(file.find("<Host Name=\"Front\" IP=\"10.0.0.9\" Port=\"8000\" Password=\"\" Admin=\"\" "),
            std::string::npos)
      << file;
  // Gate's whole block is searched for, channels included, so the addition must not have written
  // into the recorder that was shown.
  EXPECT_NE(file.find(kGate), std::string::npos) << "Gate changed:\n" << file;
}

}  // namespace
