// The suite's XML document on files, as the programs use it: the host book
// in GB2312 and UTF-8, attributes and children, saves that replace the file
// whole, and books a reader meets half-written or torn.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "recorder/hostbook/bookdoc.h"
#include "tests/support/files.h"
#include "ui/strconv.h"

namespace {

// GB2312 bytes of a few Chinese names and the same names as UTF-16.
const char kZhongwen[] = "\xD6\xD0\xCE\xC4";   // U+4E2D U+6587
const char kTongdao[] = "\xCD\xA8\xB5\xC0";    // U+901A U+9053
const char kLuxiang[] = "\xC2\xBC\xCF\xF1";    // U+5F55 U+50CF
// Each wide string spells the same characters as the byte array of its name above, so a test can
// compare what the document decoded from the bytes with what it should say.
const wchar_t kZhongwenW[] = L"\u4E2D\u6587";
const wchar_t kTongdaoW[] = L"\u901A\u9053";
const wchar_t kLuxiangW[] = L"\u5F55\u50CF";

// Gives each test a book path of its own, built from the test's name, so that tests do not meet
// one another's files.
class BookDocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = ui::ProgramFolder() + "bookdoc_test_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".xml";
    // A run that stopped before its TearDown may have left a book here, and the missing-file case
    // needs the path to be free.
    DeleteFileA(path_.c_str());
  }
  void TearDown() override {
    // The empty ending is the book itself; the other two are the copies that the rescue test lays
    // beside it and that a save must not leave behind. Deleting a name that does not exist just
    // fails, so no check is needed.
    for (const char* end : {"", ".new", ".old"}) DeleteFileA((path_ + end).c_str());
    testsupport::RemoveKeptCopies(path_, ".broken-");
  }
  // The ASSERT returns from this helper only, so a failed write is reported but the test body goes
  // on.
  void WriteFile(const std::string& bytes) { ASSERT_TRUE(testsupport::WriteFile(path_, bytes)) << path_; }
  // Empty when the file is not there.
  std::string ReadFile() {
    std::string bytes;
    testsupport::ReadFile(path_, bytes);
    return bytes;
  }
  std::string path_;
};

// The text is already in the form the writer gives: CRLF line ends, double quotes and empty
// elements closed in their tag. UnchangedDocumentSavesTheSameBytes relies on that, so an edit here
// must keep to it.
std::string HostBook() {
  return std::string("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n") +
         "<Korvex Name=\"" + kZhongwen + "\" DisconnectTime=\"1\" AutoReconnect=\"0\">\r\n"
         "  <Host Name=\"dvr1\" IP=\"192.168.1.10\" Port=\"5050\" num=\"2\">\r\n"
         "    <channel Name=\"" + kTongdao + "1\" MonitorState=\"3\"/>\r\n"
         "    <channel Name=\"" + kTongdao + "2\" MonitorState=\"0\"/>\r\n"
         "  </Host>\r\n"
         "  <!-- a note -->\r\n"
         "  <Host Name=\"dvr2\" IP=\"10.0.0.5\" Port=\"5050\" num=\"0\"/>\r\n"
         "</Korvex>\r\n";
}

TEST_F(BookDocTest, Gb2312DocumentRoundTripsWithoutLoss) {
  WriteFile(HostBook());
  {
    // The block ends this document before the file is read back, so the checks below rest on the
    // saved bytes alone.
    TBookDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(path_)) << doc.LastError();
    EXPECT_EQ(doc.Encoding(), "GB2312");
    TBookNode root = doc.DocumentElement();
    ASSERT_TRUE(root);
    EXPECT_EQ(root.NodeName(), "Korvex");
    EXPECT_EQ(root.AttributeW("Name"), kZhongwenW);
    EXPECT_EQ(root.AttributeInt("DisconnectTime"), 1);
    ASSERT_EQ(root.ChildCount(), 2) << "the comment is not a child element";
    TBookNode host = root.Child(0);
    EXPECT_EQ(host.Attribute("IP"), "192.168.1.10");
    ASSERT_EQ(host.ChildCount(), 2);
    EXPECT_EQ(host.Child(1).AttributeW("Name"), std::wstring(kTongdaoW) + L"2");

    // Change, add and remove as the programs do, then save.
    host.Child(0).SetAttribute("MonitorState", 0);
    root.Child(1).SetAttributeW("Name", kLuxiangW);
    // The second host was closed in its own tag, so this also shows that an element without
    // children can take its first one.
    TBookNode added = root.Child(1).AddChild("channel");
    added.SetAttribute("Name", "new");
    added.SetAttribute("CirclePlay", "1");
    root.SetAttribute("ThirdSoft", "C:\\tools\\viewer.exe");
    ASSERT_TRUE(doc.SaveToFile()) << doc.LastError();
  }
  std::string saved = ReadFile();
  // rfind with position 0 can match only at the very start, so a result of 0 means the file begins
  // with this declaration.
  EXPECT_EQ(saved.rfind("<?xml version=\"1.0\" encoding=\"GB2312\"?>", 0), 0u) << saved.substr(0, 60);
  // Untouched and new non-ASCII texts are in GB2312 bytes.
  EXPECT_NE(saved.find(std::string("Name=\"") + kZhongwen + "\""), std::string::npos);
  EXPECT_NE(saved.find(std::string("Name=\"") + kTongdao + "2\""), std::string::npos);
  EXPECT_NE(saved.find(std::string("Name=\"") + kLuxiang + "\""), std::string::npos);
  EXPECT_NE(saved.find("<!-- a note -->"), std::string::npos);

  // A fresh document parses the saved file, which shows that the edits survive as data and not
  // only as matching pieces of text.
  TBookDocument again;
  ASSERT_TRUE(again.LoadFromFile(path_)) << again.LastError();
  TBookNode root = again.DocumentElement();
  EXPECT_EQ(root.AttributeW("Name"), kZhongwenW);
  EXPECT_EQ(root.Attribute("AutoReconnect"), "0");
  EXPECT_EQ(root.Attribute("ThirdSoft"), "C:\\tools\\viewer.exe");
  ASSERT_EQ(root.ChildCount(), 2);
  TBookNode host = root.Child(0);
  EXPECT_EQ(host.Child(0).Attribute("MonitorState"), "0");
  EXPECT_EQ(host.Child(0).AttributeW("Name"), std::wstring(kTongdaoW) + L"1");
  EXPECT_EQ(host.Child(1).Attribute("MonitorState"), "0");
  TBookNode second = root.Child(1);
  EXPECT_EQ(second.AttributeW("Name"), kLuxiangW);
  EXPECT_EQ(second.Attribute("IP"), "10.0.0.5");
  ASSERT_EQ(second.ChildCount(), 1);
  EXPECT_EQ(second.Child(0).Attribute("Name"), "new");
  EXPECT_EQ(second.Child(0).Attribute("CirclePlay"), "1");
}

TEST_F(BookDocTest, UnchangedDocumentSavesTheSameBytes) {
  WriteFile(HostBook());
  TBookDocument doc;
  ASSERT_TRUE(doc.LoadFromFile(path_)) << doc.LastError();
  ASSERT_TRUE(doc.SaveToFile()) << doc.LastError();
  // Holds only because HostBook is written in the writer's own layout; other line ends or quotes
  // would be normalised by a save.
  EXPECT_EQ(ReadFile(), HostBook());
}

TEST_F(BookDocTest, CharactersOutsideTheEncodingBecomeReferences) {
  WriteFile(HostBook());
  TBookDocument doc;
  ASSERT_TRUE(doc.LoadFromFile(path_));
  // U+AC00 has to leave as a numeric reference while U+4E2D beside it leaves as its two bytes D6
  // D0, so the choice is made for each character and not for the whole value.
  doc.DocumentElement().SetAttributeW("map", L"\uAC00\u4E2D.bmp");   // a Hangul syllable has no GBK code
  ASSERT_TRUE(doc.SaveToFile());
  EXPECT_NE(ReadFile().find("map=\"&#xAC00;\xD6\xD0.bmp\""), std::string::npos);
  TBookDocument again;
  ASSERT_TRUE(again.LoadFromFile(path_));
  // The reference reads back as the character itself, so nothing is lost by the detour.
  EXPECT_EQ(again.DocumentElement().AttributeW("map"), L"\uAC00\u4E2D.bmp");
}

TEST_F(BookDocTest, AttributesAndChildren) {
  TBookDocument doc;
  ASSERT_TRUE(doc.CreateNew("Param"));
  TBookNode root = doc.DocumentElement();
  EXPECT_FALSE(root.HasAttribute("Interval"));
  // An absent attribute shows in three ways: as an empty string here, as an exception from
  // AttributeInt, and as the caller's default from AttributeIntDef.
  EXPECT_EQ(root.Attribute("Interval"), "");
  EXPECT_THROW(root.AttributeInt("Interval"), EXMLError);
  EXPECT_EQ(root.AttributeIntDef("Interval", 5), 5);
  // Digits followed by anything else are refused, not read as 12.
  root.SetAttribute("Interval", "12x");
  EXPECT_THROW(root.AttributeInt("Interval"), EXMLError);
  root.SetAttribute("Interval", 30);
  EXPECT_EQ(root.AttributeInt("Interval"), 30);
  root.SetAttribute("Other", "a&b<\"c\">");
  // In memory the value keeps its plain characters; escaping belongs to the written form.
  EXPECT_EQ(root.Attribute("Other"), "a&b<\"c\">");
  // Interval was set twice and still counts once, so setting an attribute that exists replaces its
  // value.
  EXPECT_EQ(root.AttributeCount(), 2);
  EXPECT_EQ(root.AttributeName(1), "Other");
  root.RemoveAttribute("Other");
  EXPECT_FALSE(root.HasAttribute("Other"));

  TBookNode a = root.AddChild("Host");
  TBookNode b = root.AddChild("Host");
  root.AddChild("Other");
  a.SetAttribute("Name", "first");
  b.SetAttribute("Name", "second");
  EXPECT_EQ(root.ChildCount(), 3);
  EXPECT_EQ(root.Children("Host").size(), 2u);
  EXPECT_EQ(root.FindChild("Host").Attribute("Name"), "first");
  EXPECT_TRUE(root.FindChild("Missing").IsNull());
  // The children are numbered 0 to 2, and an index past the end gives a null node instead of an
  // exception.
  EXPECT_TRUE(root.Child(3).IsNull());
  EXPECT_TRUE(a.ParentNode() == root);
  EXPECT_TRUE(root.ParentNode().IsNull());
  EXPECT_TRUE(root.RemoveChild(a));
  // With the first host gone, the second moves from index 1 to 0, and the handle b taken before
  // the removal still refers to it below.
  EXPECT_EQ(root.Child(0).Attribute("Name"), "second");
  b.SetText("body");
  EXPECT_EQ(b.Text(), "body");

  std::string bytes;
  ASSERT_TRUE(doc.SaveToBytes(bytes));
  TBookDocument copy;
  ASSERT_TRUE(copy.LoadFromBytes(bytes)) << copy.LastError();
  EXPECT_EQ(copy.DocumentElement().AttributeInt("Interval"), 30);
  // Child 0 of the copy is the former second host, as the first was removed before the save.
  EXPECT_EQ(copy.DocumentElement().Child(0).Text(), "body");
}

TEST_F(BookDocTest, NewGb2312DocumentKeepsItsDeclaration) {
  TBookDocument doc;
  ASSERT_TRUE(doc.CreateNew("Korvex", "GB2312")) << doc.LastError();
  doc.DocumentElement().SetAttributeW("Name", kZhongwenW);
  // This document was created and not loaded, so the save is told which file to write.
  ASSERT_TRUE(doc.SaveToFile(path_)) << doc.LastError();
  std::string saved = ReadFile();
  EXPECT_EQ(saved.rfind("<?xml version=\"1.0\" encoding=\"GB2312\"?>", 0), 0u);
  EXPECT_NE(saved.find(kZhongwen), std::string::npos);
}

TEST_F(BookDocTest, Utf8DocumentRoundTrips) {
  // The name holds the UTF-8 bytes of U+4E2D U+6587, the same characters that the GB2312 tests
  // write as four bytes.
  WriteFile("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root Name=\"\xE4\xB8\xAD\xE6\x96\x87\"><a/></root>\n");
  TBookDocument doc;
  ASSERT_TRUE(doc.LoadFromFile(path_)) << doc.LastError();
  EXPECT_EQ(doc.DocumentElement().AttributeW("Name"), kZhongwenW);
  doc.DocumentElement().Child(0).SetAttribute("x", 1);
  ASSERT_TRUE(doc.SaveToFile());
  std::string saved = ReadFile();
  EXPECT_NE(saved.find("encoding=\"UTF-8\""), std::string::npos);
  EXPECT_NE(saved.find("Name=\"\xE4\xB8\xAD\xE6\x96\x87\""), std::string::npos);
  EXPECT_NE(saved.find("<a x=\"1\"/>"), std::string::npos);
}

TEST_F(BookDocTest, BadInputIsRefusedWithAReason) {
  TBookDocument doc;
  // SetUp deleted the path, so there is nothing to open.
  EXPECT_FALSE(doc.LoadFromFile(path_)) << "missing file";
  EXPECT_NE(doc.LastError().find("cannot open"), std::string::npos);
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"unclosed", "<?xml version=\"1.0\"?><root><a></root>"},
      {"empty", ""},
      {"text only", "hello"},
      {"two roots", "<a/><b/>"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(doc.LoadFromBytes(c.bytes)) << c.name;
    EXPECT_FALSE(doc.LastError().empty()) << c.name;
  }
  EXPECT_FALSE(doc.Active());
  doc.FileName = path_;
  // Where LoadFromFile returns false, activating the document by its FileName reports the missing
  // file by throwing.
  EXPECT_THROW(doc.SetActive(true), EXMLError);
  std::string out;
  // After nothing but failed loads there is no document, and a save says so instead of giving
  // empty bytes.
  EXPECT_FALSE(doc.SaveToBytes(out));
}

TEST_F(BookDocTest, FailedSaveLeavesTheFileAlone) {
  WriteFile(HostBook());
  TBookDocument doc;
  ASSERT_TRUE(doc.LoadFromFile(path_));
  // A folder of that name stands in the way of the new file.
  std::string blocked = path_ + ".new";
  // A save goes through a file with this ending first, so a folder under that name makes it fail
  // before the book is touched.
  ASSERT_TRUE(CreateDirectoryA(blocked.c_str(), nullptr));
  doc.DocumentElement().SetAttribute("DisconnectTime", 2);
  EXPECT_FALSE(doc.SaveToFile());
  // TearDown deletes files only, and DeleteFileA does not remove a folder.
  RemoveDirectoryA(blocked.c_str());
  EXPECT_EQ(ReadFile(), HostBook());
}

// Another program reading the book holds it open while the change is saved:
// the change reaches the file all the same, and no temporary file is left.
TEST_F(BookDocTest, ASaveReachesTheFileWhileAReaderHoldsIt) {
  // The first reader lets others rename or delete the file while it is open. The second does not,
  // so Windows refuses to replace the file under it and the save has to get its bytes in another
  // way.
  const DWORD sharings[] = {FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE};
  for (DWORD sharing : sharings) {
    SCOPED_TRACE(sharing);
    WriteFile(HostBook());
    TBookDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(path_)) << doc.LastError();
    doc.DocumentElement().Child(0).Child(1).SetAttribute("MonitorState", 7);
    std::string expected;
    // Taken from memory before the save, so the file can be compared with exactly what the
    // document meant to write.
    ASSERT_TRUE(doc.SaveToBytes(expected));
    HANDLE reader = CreateFileA(path_.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(doc.SaveToFile()) << doc.LastError();
    // Held open across the whole save; closing it earlier would leave nothing to test.
    CloseHandle(reader);
    EXPECT_EQ(ReadFile(), expected);
    EXPECT_EQ(GetFileAttributesA((path_ + ".new").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA((path_ + ".old").c_str()), INVALID_FILE_ATTRIBUTES);
  }
}

// A reader that meets the book while another program is still writing it
// reads it again, and gets the whole book once the writer is done.
TEST_F(BookDocTest, AHalfWrittenBookIsReadOnceItsWriterIsDone) {
  const std::string whole = HostBook();
  WriteFile(whole.substr(0, whole.size() / 2));
  std::thread writer([&] {
    Sleep(150);   // the other program's write, finishing later
    // The temporary stream is closed at the end of this statement, so the whole text is on disk
    // when the thread ends.
    std::ofstream(path_, std::ios::binary) << whole;
  });
  TBookDocument doc;
  const bool loaded = doc.LoadFromFile(path_);
  // Joined before the assertion, because ASSERT_TRUE may return, and destroying a thread that is
  // still joinable ends the program.
  writer.join();
  ASSERT_TRUE(loaded) << doc.LastError();
  std::string bytes;
  ASSERT_TRUE(doc.SaveToBytes(bytes));
  EXPECT_EQ(bytes, whole);
}

// A save cut off half-way (a crash while the book was written in place)
// leaves a whole copy beside the torn file; the newest whole copy is read,
// and once the operator agreed, the next save writes the book itself again.
TEST_F(BookDocTest, ABookTornByAnInterruptedSaveIsReadFromTheCopyBesideIt) {
  const std::string older = HostBook();
  std::string newer = older;
  // DisconnectTime="1" is 18 characters long: 14 for the name, one for the equals sign and three
  // for the quoted digit.
  newer.replace(newer.find("DisconnectTime=\"1\""), 18, "DisconnectTime=\"5\"");
  // Only the counter tells the two copies apart, so the expected bytes show which one was read;
  // with both present it must be the newer.
  struct Case {
    const char* name;
    bool newCopy, oldCopy;
    std::string expected;
  } cases[] = {
      {"new and old copies", true, true, newer},
      {"old copy only", false, true, older},
      {"new copy only", true, false, newer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first 100 bytes are the declaration with its line end (41) and the root's opening tag
    // with its own (59), so the file stops with the root still open.
    WriteFile(newer.substr(0, 100));
    if (c.newCopy) std::ofstream(path_ + ".new", std::ios::binary) << newer;
    if (c.oldCopy) std::ofstream(path_ + ".old", std::ios::binary) << older;
    TBookDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(path_)) << doc.LastError();
    std::string bytes;
    ASSERT_TRUE(doc.SaveToBytes(bytes));
    EXPECT_EQ(bytes, c.expected);
    // Reading from a copy does not allow writing: until AcceptRescue the save is refused and the
    // torn file keeps its bytes.
    EXPECT_FALSE(doc.SaveToFile());
    EXPECT_EQ(ReadFile(), newer.substr(0, 100));
    doc.AcceptRescue();
    ASSERT_TRUE(doc.SaveToFile()) << doc.LastError();
    EXPECT_EQ(ReadFile(), c.expected);
    // The next case must find only the copies it lays down itself; a leftover .new would be read
    // in the case that has the old copy only.
    DeleteFileA((path_ + ".new").c_str());
    DeleteFileA((path_ + ".old").c_str());
  }
  // Torn with no copy beside it: an error, not an empty book.
  WriteFile(older.substr(0, 100));
  TBookDocument doc;
  EXPECT_FALSE(doc.LoadFromFile(path_));
  EXPECT_NE(doc.LastError().find(path_), std::string::npos) << doc.LastError();
}

}  // namespace
