/*
 * Runs THostBook against a five-host GB2312 book on disk: settings, lookups by name and address,
 * the MonitorState counters, the connect and disconnect hooks, new hosts, and books that cannot be
 * read or written. The fixture writes and loads the book before a test starts, and its hooks note
 * which channels were redrawn or disconnected. Counter changes are made in memory and written
 * later by a saver thread, so a test has to call Flush, or end the book, before it trusts the
 * file. Results are then read back through a separate TBookDocument, so that the file is checked
 * and not the tree in memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include "tests/support/files.h"
#include "recorder/hostbook/hostbook.h"
#include "ui/docfile.h"
#include "ui/strconv.h"
#include "ui/textsource.h"
#include "ui/xmldoc.h"

namespace {

// GB2312 bytes of two Chinese names and "é" (also in GB2312), with their characters.
const char kZhongwen[] = "\xD6\xD0\xCE\xC4";   // U+4E2D U+6587
const char kTongdao[] = "\xCD\xA8\xB5\xC0";    // U+901A U+9053
const char kEAcute[] = "\xA8\xA6";             // U+00E9
const wchar_t kTongdaoW[] = L"\u901A\u9053";

// Put into output variables before a call, so that a test can tell a value the call wrote from one
// it left alone.
const int kSentinel = 0x7EADBEEF;

// Whether the ANSI code page carries the text (Chinese needs code page 936).
bool InAnsi(const std::wstring& w) { return ui::Widen(ui::Narrow(w)) == w; }

// Writes one channel element. Only the attributes the tests compare vary; the rest are fixed, and
// the layout is the one a saved book has.
std::string Channel(const std::string& name, int monitor, int alarm, int alarmTime, int x) {
  return "    <channel Name=\"" + name + "\" ChannelState=\"1\" CirclePlay=\"1\" MonitorState=\"" +
         std::to_string(monitor) + "\" AlarmRecord=\"" + std::to_string(alarm) + "\" AlarmRecordTime=\"" +
         std::to_string(alarmTime) + "\" CoordinateX=\"" + std::to_string(x) + "\" CoordinateY=\"20\"/>\r\n";
}

// Gives only the opening tag: the caller adds the channels and the closing tag, which lets a host
// say one count in num and carry another.
std::string Host(const std::string& attrs) {
  return "  <Host " + attrs + " map=\"True\" CoordinateX=\"40\" CoordinateY=\"50\">\r\n";
}

// Two hosts share a name and an address (the first counts); dvr2 says it
// has four channels but carries two; "broken" lacks its port.
std::string Book() {
  // The hosts have the indexes 0 to 4: dvr1, dvr2, dvr1 again, the accented name, broken. The
  // comment between them takes no index. The counters start at 3 and 1 for the first host, 0 and 2
  // for the second, and 0 for the others; later tests count on these numbers.
  return std::string("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n") +
         "<Korvex Name=\"" + kZhongwen + "\" DisconnectTime=\"2\" AutoReconnect=\"0\" VideoFormat=\"1\" OSD=\"15\" "
         "ThirdSoft=\"C:\\tools\\x.exe\" map=\"top.bmp\" TimeSetInterval=\"3\">\r\n" +
         Host("Name=\"dvr1\" IP=\"10.0.0.1\" Port=\"5050\" Password=\"111\" Admin=\"a1\" num=\"2\"") +
         Channel("gate", 3, 5, 30, 20) + Channel(kTongdao, 1, 2, 45, 40) + "  </Host>\r\n" +
         Host("Name=\"dvr2\" IP=\"10.0.0.2\" Port=\"6060\" Password=\"222\" Admin=\"a2\" num=\"4\"") +
         Channel("yard", 0, 0, 30, 20) + Channel("gate", 2, 0, 30, 40) + "  </Host>\r\n" +
         "  <!-- kept as it is -->\r\n" +
         Host("Name=\"dvr1\" IP=\"10.0.0.1\" Port=\"7070\" Password=\"333\" Admin=\"a3\" num=\"1\"") +
         Channel("gate", 0, 0, 30, 20) + "  </Host>\r\n" +
         Host(std::string("Name=\"Caf") + kEAcute + "\" IP=\"10.0.0.3\" Port=\"8080\" Password=\"\" Admin=\"\" num=\"1\"") +
         Channel("hall", 0, 0, 30, 20) + "  </Host>\r\n" +
         Host("Name=\"broken\" IP=\"10.0.0.9\" Password=\"9\" Admin=\"\" num=\"1\"") + Channel("x", 0, 0, 30, 20) +
         "  </Host>\r\n"
         "</Korvex>\r\n";
}

// Starts each test with the sample book freshly written and loaded, and with empty lists of hook
// calls.
class HostBookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = ui::ProgramFolder() + "hostbook_test_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".xml";
    // Stands in for the language texts. "Alle" is the answer for all channels at once, and "Kanal
    // " begins the names of a new host's channels; an unknown id gives an empty text.
    ui::SetTextSource([](const std::string&, const std::string& id) -> std::string {
      if (id == "ID_MONITORCONNECT_LC3") return "Alle";
      if (id == "IDS_HOSTSET_CHANNEL") return "Kanal ";
      return "";
    });
    WriteFile(Book());
    ASSERT_TRUE(book_.Load(path_)) << book_.LastError();
    book_.Hooks.ChannelStateChanged = [this](int h, int c) { redraws_.emplace_back(h, c); };
    book_.Hooks.DisconnectByName = [this](const std::string& h, const std::string& c) { disconnects_.emplace_back(h, c); };
  }
  void TearDown() override {
    // The text source is set for the whole program and not for this fixture, so it has to be taken
    // back or it would still answer in later tests.
    ui::SetTextSource(nullptr);
    DeleteFileA(path_.c_str());
    testsupport::RemoveKeptCopies(path_, ".broken-");
  }
  void WriteFile(const std::string& bytes) { ASSERT_TRUE(testsupport::WriteFile(path_, bytes)) << path_; }
  // Empty when the file is not there.
  std::string ReadFile() {
    std::string bytes;
    testsupport::ReadFile(path_, bytes);
    return bytes;
  }
  // The MonitorState of every channel as the file holds it, host by host,
  // once the counters the book still writes are in it.
  std::vector<std::vector<std::string>> SavedStates() {
    // Without this the file may still lack the latest counters, which the saver thread writes in
    // its own time.
    EXPECT_TRUE(book_.Flush()) << book_.LastError();
    TBookDocument doc;
    EXPECT_TRUE(doc.LoadFromFile(path_)) << doc.LastError();
    std::vector<std::vector<std::string>> states;
    // The outer list follows the hosts in document order, so entry 1 is dvr2 and entry 2 the
    // second dvr1. For the untouched sample the result would begin with {"3", "1"}, {"0", "2"}.
    for (const TBookNode& host : doc.DocumentElement().Children()) {
      states.emplace_back();
      for (const TBookNode& ch : host.Children()) states.back().push_back(ch.Attribute("MonitorState"));
    }
    return states;
  }

  std::string path_;
  // Declared before book_, which is built on it: members are destroyed in reverse order, so the
  // document is still there while the book ends and writes its last counters.
  TBookDocument doc_;
  THostBook book_{doc_};
  std::vector<std::pair<int, int>> redraws_;
  std::vector<std::pair<std::string, std::string>> disconnects_;
};

// Every element with all its attributes, in document order, as wide text.
std::vector<std::map<std::string, std::wstring>> Flatten(const TBookNode& node) {
  std::vector<std::map<std::string, std::wstring>> out;
  // No attribute can be called "<tag>", since XML names cannot hold that character, so the
  // element's name fits in the same map without a clash.
  std::map<std::string, std::wstring> attrs{{"<tag>", ui::Widen(node.NodeName())}};
  for (int i = 0; i < node.AttributeCount(); ++i) attrs[node.AttributeName(i)] = node.AttributeW(node.AttributeName(i));
  out.push_back(attrs);
  // Children follow their parent, so two lists are equal only when the elements stand in the same
  // order. Attribute order does not matter, as the map sorts by name. Comments are not in the list
  // and have to be looked for in the bytes.
  for (const TBookNode& c : node.Children())
    for (auto& e : Flatten(c)) out.push_back(std::move(e));
  return out;
}

TEST_F(HostBookTest, SavingKeepsEveryElementAndAttribute) {
  TBookDocument before;
  ASSERT_TRUE(before.LoadFromFile(path_));
  auto expected = Flatten(before.DocumentElement());
  // Only elements that already have the counter are expected to show 0; the root and the hosts
  // must not gain one.
  for (auto& e : expected)
    if (e.count("MonitorState")) e["MonitorState"] = L"0";

  // The reset is just a change that makes the book write itself out; the test is about everything
  // else staying as it was.
  ASSERT_TRUE(book_.ResetMonitorStates()) << book_.LastError();
  ASSERT_TRUE(book_.Flush()) << book_.LastError();

  TBookDocument after;
  ASSERT_TRUE(after.LoadFromFile(path_)) << after.LastError();
  EXPECT_EQ(Flatten(after.DocumentElement()), expected);
  std::string saved = ReadFile();
  EXPECT_EQ(saved.rfind("<?xml version=\"1.0\" encoding=\"GB2312\"?>", 0), 0u) << saved.substr(0, 60);
  EXPECT_NE(saved.find(std::string("Name=\"") + kZhongwen + "\""), std::string::npos);
  EXPECT_NE(saved.find(std::string("Name=\"") + kTongdao + "\""), std::string::npos);
  EXPECT_NE(saved.find("<!-- kept as it is -->"), std::string::npos);
}

TEST_F(HostBookTest, StartupSettings) {
  THostBookSettings s;
  ASSERT_TRUE(book_.ReadSettings(s)) << book_.LastError();
  // The sample says DisconnectTime 2, which becomes 120 ticks.
  EXPECT_EQ(s.DisconnectTicks, 120);
  EXPECT_EQ(s.AutoReconnectOn, 0);
  EXPECT_EQ(s.VideoFormatValue, 1);

  // The values 0, 1, 2 and 3 stand for 0, 60, 120 and 240 ticks, while 5 is taken as it is.
  // Without the attribute, AutoReconnect reads as 1 and VideoFormat as 0. DisconnectTime has no
  // such default: when it is absent or not a number the call fails.
  const struct {
    const char* attrs;
    bool ok;
    int ticks, reconnect, format;
  } cases[] = {
      {"DisconnectTime=\"0\"", true, 0, 1, 0},
      {"DisconnectTime=\"1\"", true, 60, 1, 0},
      {"DisconnectTime=\"3\" AutoReconnect=\"2\"", true, 240, 2, 0},
      {"DisconnectTime=\"5\" VideoFormat=\"0\"", true, 5, 1, 0},
      {"AutoReconnect=\"1\"", false, 0, 0, 0},
      {"DisconnectTime=\"soon\"", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attrs);
    // Replaces the content of the document under book_, which shows that the settings are read
    // from the document as it now stands, and whatever its root is called.
    ASSERT_TRUE(doc_.LoadFromBytes(std::string("<?xml version=\"1.0\"?><Book ") + c.attrs + "/>"));
    THostBookSettings got;
    EXPECT_EQ(book_.ReadSettings(got), c.ok);
    if (c.ok) {
      EXPECT_EQ(got.DisconnectTicks, c.ticks);
      EXPECT_EQ(got.AutoReconnectOn, c.reconnect);
      EXPECT_EQ(got.VideoFormatValue, c.format);
    } else {
      EXPECT_NE(book_.LastError().find("DisconnectTime"), std::string::npos) << book_.LastError();
    }
  }
}

TEST_F(HostBookTest, LoadFailsForAMissingOrMalformedBook) {
  // A document and book of their own, so the failed loads do not disturb the fixture's.
  TBookDocument doc;
  THostBook book(doc);
  EXPECT_FALSE(book.Load(path_ + ".missing"));
  EXPECT_FALSE(book.LastError().empty());
  WriteFile("<?xml version=\"1.0\"?><Korvex DisconnectTime=\"1\"><Host></Korvex>");
  EXPECT_FALSE(book.Load(path_));
  EXPECT_FALSE(book.LastError().empty());
}

// Books the platform's DOM read: a document type without declarations of
// its own, and UTF-16 without a byte order mark. Their hosts are found and a
// counter reaches the file.
TEST_F(HostBookTest, ReadsADocumentTypeAndUtf16WithoutAMark) {
  // Kept to ASCII on purpose, because the conversion below only pairs each character with a zero
  // byte.
  const std::string book =
      "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<!DOCTYPE Korvex SYSTEM \"korvex.dtd\">\r\n"
      "<Korvex DisconnectTime=\"0\">\r\n" +
      Host("Name=\"dvr7\" IP=\"10.0.0.7\" Port=\"5050\" Password=\"7\" Admin=\"\" num=\"1\"") +
      Channel("door", 0, 0, 30, 20) + "  </Host>\r\n</Korvex>\r\n";
  // The first character, 3C, becomes 3C 00 in little-endian and 00 3C in big-endian order. With no
  // mark in front, these opening bytes are all there is to tell the order.
  auto utf16 = [&book](bool bigEndian) {
    std::string out;
    for (char c : book) {
      out += bigEndian ? '\0' : c;
      out += bigEndian ? c : '\0';
    }
    return out;
  };
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {{"little-endian", utf16(false)}, {"big-endian", utf16(true)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(c.bytes);
    TBookDocument doc;
    THostBook book7(doc);
    ASSERT_TRUE(book7.Load(path_)) << book7.LastError();
    EXPECT_EQ(book7.GetHostNameByIP("10.0.0.7"), "dvr7");
    // Named by host and channel, with "0" in place of the address. The count goes from 0 to 1,
    // which the saved file has to show.
    ASSERT_TRUE(book7.AddMonitorState("dvr7", "door", "0", 0, +1)) << book7.LastError();
    ASSERT_TRUE(book7.Flush()) << book7.LastError();
    TBookDocument saved;
    ASSERT_TRUE(saved.LoadFromFile(path_)) << saved.LastError();
    EXPECT_EQ(saved.DocumentElement().Child(0).Child(0).Attribute("MonitorState"), "1");
  }
}

// A book the reader refuses is told as a book that cannot be read, with the
// reason, and is left as it is: no counter, reset or end of the book writes
// over it.
TEST_F(HostBookTest, ARefusedBookIsToldAndLeftAsItIs) {
  // The first book declares an entity of its own inside the document type, the second closes the
  // root while a host is open. The reason is a piece of text that must appear in the message.
  const struct {
    std::string bytes;
    const char* reason;
  } books[] = {
      {"<?xml version=\"1.0\"?>\r\n<!DOCTYPE Korvex [<!ENTITY site \"10.0.0.1\">]>\r\n"
       "<Korvex DisconnectTime=\"0\"><Host Name=\"a\" IP=\"&site;\" num=\"0\"/></Korvex>\r\n",
       "document type"},
      {"<?xml version=\"1.0\"?><Korvex DisconnectTime=\"1\"><Host></Korvex>", "</Korvex>"},
  };
  for (const auto& [bytes, reason] : books) {
    SCOPED_TRACE(bytes);
    WriteFile(bytes);
    {
      // The inner block ends this book before the file is compared, as the end of a book is also a
      // moment when it may write.
      TBookDocument doc;
      THostBook refused(doc);
      EXPECT_FALSE(refused.Load(path_));
      EXPECT_EQ(refused.LastError().rfind("The host book " + path_ + " cannot be read: ", 0), 0u) << refused.LastError();
      EXPECT_NE(refused.LastError().find(reason), std::string::npos) << refused.LastError();
      EXPECT_FALSE(refused.ResetMonitorStates());
      EXPECT_FALSE(refused.AddMonitorState("a", "0", "0", 0, +1));
      // True because nothing waits to be written: the refused counter and reset above left no
      // change behind.
      EXPECT_TRUE(refused.Flush());
    }
    EXPECT_EQ(ReadFile(), bytes);
  }
}

TEST_F(HostBookTest, ChannelSettings) {
  const std::string tongdao = ui::Narrow(kTongdaoW);
  // Port and password are filled in as soon as the host is found, even when the channel is not,
  // which gives the name "0" and leaves time and mask alone. Channel 128 stands for all channels
  // and has time and mask 0. An unknown host leaves every output as it was, and DVR1 is unknown
  // because case counts.
  const struct {
    const char* host;
    int channel;
    std::string result;
    int time, mask, port;
    const char* password;
  } cases[] = {
      {"dvr1", 0, "gate", 30, 5, 5050, "111"},            // the first of two hosts named dvr1
      {"dvr1", 1, tongdao, 45, 2, 5050, "111"},
      {"dvr1", 128, "Alle", 0, 0, 5050, "111"},
      {"dvr1", 2, "0", kSentinel, kSentinel, 5050, "111"},  // no channel element there
      {"dvr2", 3, "0", kSentinel, kSentinel, 6060, "222"},  // num says 4, the host carries 2
      {"dvr1", 16, "0", kSentinel, kSentinel, 5050, "111"},
      {"dvr1", -1, "0", kSentinel, kSentinel, 5050, "111"},
      {"nobody", 0, "", kSentinel, kSentinel, kSentinel, "untouched"},
      {"DVR1", 0, "", kSentinel, kSentinel, kSentinel, "untouched"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.host) + " " + std::to_string(c.channel));
    int time = kSentinel, mask = kSentinel, port = kSentinel;
    std::string password = "untouched";
    EXPECT_EQ(book_.GetChannelSettings(c.host, c.channel, &time, &mask, &port, &password), c.result);
    EXPECT_EQ(time, c.time);
    EXPECT_EQ(mask, c.mask);
    EXPECT_EQ(port, c.port);
    EXPECT_EQ(password, c.password);
    // Not finding a host or channel is an ordinary answer and leaves no error text.
    EXPECT_EQ(book_.LastError(), "");
  }
}

TEST_F(HostBookTest, LookupsTakeTheFirstMatchInDocumentOrder) {
  EXPECT_EQ(book_.GetHostNameByIP("10.0.0.2"), "dvr2");
  EXPECT_EQ(book_.GetHostNameByIP("10.0.0.1"), "dvr1");
  EXPECT_EQ(book_.GetHostNameByIP("10.0.0.7"), "");
  EXPECT_EQ(book_.GetHostNameByIP("10.0.0.3"), ui::Narrow(L"Caf\u00E9"));

  // A known address with an unknown channel still succeeds and gives the host's num as the index:
  // 4 for dvr2, though it carries two channels, and 2 for dvr1. A caller therefore has to compare
  // the index with the channels there are. Only an unknown address returns false, and then the
  // outputs stay untouched.
  const struct {
    const char* ip;
    const char* channel;
    bool found;
    int port, index;
  } byAddress[] = {
      {"10.0.0.1", "gate", true, 5050, 0},
      {"10.0.0.2", "gate", true, 6060, 1},
      {"10.0.0.2", "none", true, 6060, 4},   // not found: num
      {"10.0.0.1", "yard", true, 5050, 2},
      {"10.0.0.8", "gate", false, kSentinel, kSentinel},
  };
  for (const auto& c : byAddress) {
    SCOPED_TRACE(std::string(c.ip) + " " + c.channel);
    int port = kSentinel, index = kSentinel;
    std::string password;
    EXPECT_EQ(book_.FindHostChannel(c.ip, c.channel, &port, &index, &password), c.found);
    EXPECT_EQ(port, c.port);
    EXPECT_EQ(index, c.index);
  }

  // The same rule by name: "x" is not a channel of dvr1, so the index is its num, 2. The accented
  // host has index 3 because the second dvr1 before it is counted too.
  const struct {
    std::string host, channel;
    bool found;
    int hostIndex, index;
  } byName[] = {
      {"dvr1", "gate", true, 0, 0},
      {"dvr2", "yard", true, 1, 0},
      // A name the ANSI code page cannot carry never matches another by its "?".
      {"dvr1", ui::Narrow(kTongdaoW), true, 0, InAnsi(kTongdaoW) ? 1 : 2},
      {"dvr1", "x", true, 0, 2},
      {ui::Narrow(L"Caf\u00E9"), "hall", true, 3, 0},
      {"nobody", "gate", false, kSentinel, kSentinel},
  };
  for (const auto& c : byName) {
    SCOPED_TRACE(c.host + " " + c.channel);
    int hostIndex = kSentinel, index = kSentinel;
    EXPECT_EQ(book_.GetHostChannelIndex(c.host, c.channel, &hostIndex, &index), c.found);
    EXPECT_EQ(hostIndex, c.hostIndex);
    EXPECT_EQ(index, c.index);
  }

  int count = 9;
  EXPECT_TRUE(book_.LoadAdminChannelCount("dvr2", &count));
  // This is the num attribute and not the number of channel elements, of which dvr2 has two.
  EXPECT_EQ(count, 4);
  EXPECT_FALSE(book_.LoadAdminChannelCount("", &count));
  EXPECT_FALSE(book_.LoadAdminChannelCount("nobody", &count));
  // Both failed calls left the earlier result in place.
  EXPECT_EQ(count, 4);
}

TEST_F(HostBookTest, AMissingAttributeIsAFailureToShow) {
  int port = kSentinel, index = kSentinel, time = kSentinel, mask = kSentinel;
  std::string password = "untouched";
  // The host and its channel exist, but the port is needed for the answer, so the whole call fails
  // and the message names the attribute and the host.
  EXPECT_EQ(book_.GetChannelSettings("broken", 0, &time, &mask, &port, &password), "");
  EXPECT_NE(book_.LastError().find("\"Port\""), std::string::npos) << book_.LastError();
  EXPECT_NE(book_.LastError().find("broken"), std::string::npos) << book_.LastError();
  EXPECT_FALSE(book_.FindHostChannel("10.0.0.9", "x", &port, &index, &password));
  EXPECT_FALSE(book_.LastError().empty());
  // The outputs are still untouched after two failures, so a caller never gets the password
  // without the port.
  EXPECT_EQ(port, kSentinel);
  EXPECT_EQ(password, "untouched");
  // The next call that goes well clears it.
  EXPECT_EQ(book_.GetHostNameByIP("10.0.0.9"), "broken");
  EXPECT_EQ(book_.LastError(), "");
}

TEST_F(HostBookTest, MonitorStateCountsAndResets) {
  ASSERT_TRUE(book_.ResetMonitorStates());
  using States = std::vector<std::vector<std::string>>;
  // The second dvr1 is reset as well, although lookups never reach it.
  EXPECT_EQ(SavedStates(), (States{{"0", "0"}, {"0", "0"}, {"0"}, {"0"}, {"0"}}));

  // Up by address and number, as a window connects; down by names.
  EXPECT_TRUE(book_.AddMonitorState("0", "0", "10.0.0.1", 1, +1));
  EXPECT_TRUE(book_.AddMonitorState("0", "0", "10.0.0.1", 1, +1));
  EXPECT_TRUE(book_.AddMonitorState("0", "0", "10.0.0.2", 1, +1));
  EXPECT_EQ(SavedStates(), (States{{"0", "2"}, {"0", "1"}, {"0"}, {"0"}, {"0"}}));
  EXPECT_TRUE(book_.AddMonitorState("dvr2", "gate", "0", 0, -1));
  EXPECT_EQ(SavedStates(), (States{{"0", "2"}, {"0", "0"}, {"0"}, {"0"}, {"0"}}));
  // One redraw for each of the four changes, with host and channel index. The reset before them
  // asked for none.
  EXPECT_EQ(redraws_, (std::vector<std::pair<int, int>>{{0, 1}, {0, 1}, {1, 1}, {1, 1}}));
  // Where the code page lacks these characters the narrowed name no longer matches the channel, so
  // this step would count on the wrong one.
  if (InAnsi(kTongdaoW)) {
    EXPECT_TRUE(book_.AddMonitorState("dvr1", ui::Narrow(kTongdaoW), "0", 0, -1));
    EXPECT_EQ(SavedStates()[0], (std::vector<std::string>{"0", "1"}));
  }

  // A channel name the host does not have counts on the channel number.
  EXPECT_TRUE(book_.AddMonitorState("dvr2", "none", "0", 0, +1));
  // "none" is not a channel of dvr2, so number 0 decides and yard goes up to 1.
  EXPECT_EQ(SavedStates()[1], (std::vector<std::string>{"1", "0"}));
  // Never below zero.
  EXPECT_TRUE(book_.AddMonitorState("dvr2", "gate", "0", 0, -1));
  // The call above still returned true: a count already at 0 stays there without being an error.
  EXPECT_EQ(SavedStates()[1], (std::vector<std::string>{"1", "0"}));

  // All channels, an unknown host and a channel the host lacks change nothing and write nothing.
  std::string file = ReadFile();
  redraws_.clear();
  // Number 128 stands for all channels, and "Alle" in the next call says the same by name; neither
  // has a counter of its own.
  EXPECT_FALSE(book_.AddMonitorState("0", "0", "10.0.0.1", 128, +1));
  EXPECT_FALSE(book_.AddMonitorState("dvr1", "Alle", "0", 0, -1));
  EXPECT_FALSE(book_.AddMonitorState("0", "0", "10.0.0.77", 0, +1));
  // Number 3 lies within the four channels that num announces, but the host has only two elements
  // to count on.
  EXPECT_FALSE(book_.AddMonitorState("0", "0", "10.0.0.2", 3, +1));
  EXPECT_FALSE(book_.LastError().empty());
  EXPECT_EQ(ReadFile(), file);
  EXPECT_TRUE(redraws_.empty());

  // The next run starts from zero whatever the file held.
  TBookDocument doc;
  // A second book on the same file plays the next run. The fixture's book has nothing left to
  // write, so it does not compete with this one, and its Flush inside SavedStates below changes
  // nothing.
  THostBook next(doc);
  ASSERT_TRUE(next.Load(path_));
  ASSERT_TRUE(next.ResetMonitorStates());
  ASSERT_TRUE(next.Flush()) << next.LastError();
  EXPECT_EQ(SavedStates(), (States{{"0", "0"}, {"0", "0"}, {"0"}, {"0"}, {"0"}}));

  // A run after one that ended with every count at 0 finds nothing to reset
  // and leaves the file alone, its last write time too.
  file = ReadFile();
  // An old write time makes any write visible, even one that puts the same bytes back.
  FILETIME old = {0x12345678u, 0x01D70000u};   // some day in 2021
  HANDLE f = CreateFileA(path_.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetFileTime(f, nullptr, nullptr, &old));
  CloseHandle(f);
  TBookDocument quietDoc;
  THostBook quiet(quietDoc);
  ASSERT_TRUE(quiet.Load(path_));
  ASSERT_TRUE(quiet.ResetMonitorStates()) << quiet.LastError();
  // Succeeds with nothing to write, so the result alone does not show that the file was left
  // alone; the bytes and the time below do.
  ASSERT_TRUE(quiet.Flush());
  EXPECT_EQ(ReadFile(), file);
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExA(path_.c_str(), GetFileExInfoStandard, &data));
  EXPECT_EQ(CompareFileTime(&data.ftLastWriteTime, &old), 0);
}

TEST_F(HostBookTest, ClosingAHostDisconnectsItsChannelsOnView) {
  // From the file: dvr1 has gate 3 and its second channel 1; dvr2 gate 2.
  EXPECT_EQ(book_.CloseHostWindows(0, {"dvr2"}), 0);
  // The host at the index must also be among the given names: index 0 is dvr1, so asking with dvr2
  // closed nothing. Here index 1 is dvr2, where only gate has a count above 0.
  EXPECT_EQ(book_.CloseHostWindows(1, {"dvr1", "dvr2"}), 1);
  // Two channels are on view, gate with a count of 3 and the other with 1, and each is
  // disconnected once whatever its count.
  EXPECT_EQ(book_.CloseHostWindows(0, {"dvr1"}), 2);
  // An index outside the book, on either side, closes nothing and is no error.
  EXPECT_EQ(book_.CloseHostWindows(99, {"dvr1"}), 0);
  EXPECT_EQ(book_.CloseHostWindows(-1, {"dvr1"}), 0);
  EXPECT_EQ(disconnects_, (std::vector<std::pair<std::string, std::string>>{
                              {"dvr2", "gate"}, {"dvr1", "gate"}, {"dvr1", ui::Narrow(kTongdaoW)}}));

  disconnects_.clear();
  // By map the channel is disconnected without a look at its counter: yard stands at 0 and is
  // still passed on.
  EXPECT_TRUE(book_.MapDisconnectChannel("dvr2", "yard"));
  EXPECT_EQ(disconnects_, (std::vector<std::pair<std::string, std::string>>{{"dvr2", "yard"}}));
}

TEST_F(HostBookTest, MapConnectsByAddressAndChannelName) {
  std::vector<std::string> calls;
  bool answer = true;
  // Writes each call down as one string, so that the list at the end shows both the arguments and
  // how often the hook ran.
  book_.Hooks.ConnectChannel = [&](const std::string& ip, int port, const std::string& pw, int ch) {
    calls.push_back(ip + " " + std::to_string(port) + " " + pw + " " + std::to_string(ch));
    return answer;
  };
  // The port 6060 and the channel index 1 come from the book, the password from the caller; the
  // stored 222 is not used.
  EXPECT_TRUE(book_.MapConnectChannel("10.0.0.2", "gate", "typed"));
  answer = false;
  // The address is known and the hook is called, so false here is the hook's own answer handed on.
  EXPECT_FALSE(book_.MapConnectChannel("10.0.0.1", "gate", "typed2"));
  // An unknown address fails before the hook, which is why the list below holds two calls and not
  // three.
  EXPECT_FALSE(book_.MapConnectChannel("10.0.0.55", "gate", "typed"));
  EXPECT_FALSE(book_.LastError().empty());
  EXPECT_EQ(calls, (std::vector<std::string>{"10.0.0.2 6060 typed 1", "10.0.0.1 5050 typed2 0"}));
}

TEST_F(HostBookTest, ANewHostGetsEveryAttribute) {
  TBookNode host = book_.AddHost("new", "10.1.1.1", 5050, "p", "a", 13);
  ASSERT_TRUE(host) << book_.LastError();
  TBookDocument doc;
  // Read from the file without a Save or Flush in between: AddHost has already written the host
  // when it returns.
  ASSERT_TRUE(doc.LoadFromFile(path_));
  // The sample has hosts 0 to 4, so the new one is added at the end as number 5.
  TBookNode saved = doc.DocumentElement().Child(5);
  EXPECT_EQ(saved.Attribute("num"), "13");
  EXPECT_EQ(saved.Attribute("map"), "True");
  EXPECT_EQ(saved.Attribute("CoordinateX"), "140");   // six hosts now
  EXPECT_EQ(saved.Attribute("CoordinateY"), "50");
  ASSERT_EQ(saved.ChildCount(), 13);
  TBookNode last = saved.Child(12);
  // The names count from 1 while the indexes count from 0, so index 12 is "Kanal 13" and "Kanal 2"
  // below has index 1. CoordinateX is 260 for this channel, 13 times 20, in step with the 20 and
  // 40 of the sample's first two.
  EXPECT_EQ(last.Attribute("Name"), "Kanal 13");
  for (auto [attr, value] : std::vector<std::pair<const char*, const char*>>{{"ChannelState", "1"},
                                                                            {"CirclePlay", "1"},
                                                                            {"MonitorState", "0"},
                                                                            {"AlarmRecord", "0"},
                                                                            {"AlarmRecordTime", "30"},
                                                                            {"CoordinateX", "260"},
                                                                            {"CoordinateY", "20"}})
    EXPECT_EQ(last.Attribute(attr), value) << attr;
  int port = 0, index = 0;
  std::string password;
  EXPECT_TRUE(book_.FindHostChannel("10.1.1.1", "Kanal 2", &port, &index, &password));
  EXPECT_EQ(index, 1);
}

// The counters are written by the saver thread: many changes in a row end
// in the file as the last of them, a save of the editor that follows is not
// overwritten by a counter written before it, and a book that ends (as at
// the program's exit) leaves its last change in the file.
TEST_F(HostBookTest, CountersReachTheFileInOrderAndAtTheEnd) {
  ASSERT_TRUE(book_.ResetMonitorStates());
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(book_.AddMonitorState("0", "0", "10.0.0.2", 0, +1));
  // All 200 steps must be in the number, however many of them the saver thread put into one write.
  EXPECT_EQ(SavedStates()[1], (std::vector<std::string>{"200", "0"}));

  // Not flushed before the edit and Save that follow, so counter writes may still be waiting. An
  // older one landing after Save would bring back port 6060.
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(book_.AddMonitorState("dvr2", "yard", "0", 0, -1));
  book_.Root().Child(1).SetAttribute("Port", "6061");
  ASSERT_TRUE(book_.Save());
  ASSERT_TRUE(book_.Flush());
  {
    TBookDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(path_));
    EXPECT_EQ(doc.DocumentElement().Child(1).Attribute("Port"), "6061");
    // 200 up and 50 down leave 150, and the same file holds the edited port.
    EXPECT_EQ(doc.DocumentElement().Child(1).Child(0).Attribute("MonitorState"), "150");
  }

  {
    // No Flush here: the book's end at the close of the block must write the waiting change. The
    // document is declared first so that it outlives the book.
    TBookDocument doc;
    THostBook last(doc);
    ASSERT_TRUE(last.Load(path_));
    ASSERT_TRUE(last.AddMonitorState("0", "0", "10.0.0.3", 0, +1));
  }
  TBookDocument doc;
  ASSERT_TRUE(doc.LoadFromFile(path_));
  EXPECT_EQ(doc.DocumentElement().Child(3).Child(0).Attribute("MonitorState"), "1");
  // The last book loaded the file after the 150 was written, so its own save has to keep it.
  EXPECT_EQ(doc.DocumentElement().Child(1).Child(0).Attribute("MonitorState"), "150");
}

}  // namespace


namespace {

// A book broken by hand beside the whole copy a stopped save left: the copy
// is read, but only once the broken file is kept under a name of its own,
// one for its bytes however often they are read; the book itself is not
// written, not even by a save, until the operator agreed.
TEST_F(HostBookTest, ABrokenBookIsKeptUnderANameOfItsOwnBeforeItsCopyIsRead) {
  const std::string whole = ReadFile();
  std::string broken = whole;
  const size_t at = broken.find("</Korvex>");
  broken.insert(at, "  <Host Name=\"hand IP=\"10.0.0.7\"/>\r\n");
  const std::string line = "line " + std::to_string(std::count(broken.begin(), broken.begin() + at, '\n') + 1);
  WriteFile(broken);
  std::ofstream(path_ + ".old", std::ios::binary) << whole;
  std::vector<std::string> kept;
  // Loaded twice to show that the same broken bytes are kept under one name and not under a new
  // one at each load.
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE(load);
    TBookDocument doc;
    THostBook book(doc);
    ASSERT_TRUE(book.Load(path_)) << book.LastError();
    // A reference into doc, good only as long as that document lives; the name is copied into kept
    // for the checks after the loop.
    const ui::DocumentRescue& rescue = doc.Rescue();
    EXPECT_EQ(rescue.copy, path_ + ".old");
    EXPECT_EQ(rescue.why.rfind(path_ + ": ", 0), 0u) << rescue.why;
    EXPECT_NE(rescue.why.find(line), std::string::npos) << rescue.why;
    ASSERT_EQ(rescue.keptAs.rfind(path_ + ".broken-", 0), 0u) << rescue.keptAs;
    kept.push_back(rescue.keptAs);
    EXPECT_EQ(ReadFile(), broken) << "the book was written at its load";
    EXPECT_FALSE(book.Save());
    // The save in the background is refused like the direct ones, so a counter cannot write over
    // the broken file either.
    EXPECT_FALSE(book.SaveLater());
    EXPECT_FALSE(doc.SaveToFile());
    EXPECT_NE(doc.LastError().find(rescue.keptAs), std::string::npos) << doc.LastError();
    EXPECT_EQ(ReadFile(), broken) << "the book was written over without the operator's word";
  }
  EXPECT_EQ(kept[0], kept[1]);
  {
    // The block closes the stream before the kept file is deleted further down.
    std::ifstream f(kept[0], std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    EXPECT_EQ(s.str(), broken) << kept[0];
  }
  {
    TBookDocument doc;
    THostBook book(doc);
    ASSERT_TRUE(book.Load(path_)) << book.LastError();
    doc.AcceptRescue();
    ASSERT_TRUE(book.Save()) << book.LastError();
    // Once accepted, the save puts the copy's content in place of the broken book, without the
    // line added by hand.
    EXPECT_EQ(ReadFile(), whole);
  }
  DeleteFileA(kept[0].c_str());
  // TearDown removes the book and the kept broken files but not this copy.
  DeleteFileA((path_ + ".old").c_str());
}

// The counters' writes that fail are told once, by the first of them; after
// a write that goes well the next failure is told again.
TEST_F(HostBookTest, FailedCounterWritesAreToldOnceUntilOneGoesWell) {
  int told = 0;
  book_.Hooks.SaveFailed = [&told] { ++told; };
  const std::string good = doc_.FileName;
  // The folder does not exist, so a write to this path fails while the real book stays as it is.
  const std::string nowhere = ui::ProgramFolder() + "no such folder\\Korvex.xml";
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    // The book writes to the document's current FileName, so changing it is enough to make the
    // saves fail and, later, to make them work again.
    doc_.FileName = nowhere;
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(book_.AddMonitorState("dvr1", "gate", "0", 0, +1));
      EXPECT_FALSE(book_.Flush());
    }
    // Three failed writes in a round raise the number by one, so after round 2 it is 2 and not 6.
    EXPECT_EQ(told, round);
    EXPECT_EQ(book_.SaveFailure().rfind("The host book " + nowhere + " cannot be written", 0), 0u)
        << book_.SaveFailure();
    doc_.FileName = good;
    // There has to be a real change for a write to happen: gate started at 3 and went up three
    // times, so one step down is not held at zero.
    ASSERT_TRUE(book_.AddMonitorState("dvr1", "gate", "0", 0, -1));
    EXPECT_TRUE(book_.Flush()) << book_.LastError();
    // The good write also clears the stored failure, which lets the next round report again.
    EXPECT_EQ(book_.SaveFailure(), "");
  }
}

}  // namespace
