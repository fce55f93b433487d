// The suite's XML reader and writer on the host book: for each file the
// bytes it writes, before and after the changes the programs make, are the
// bytes the platform's DOM (MSXML 3) wrote for it when the programs saved
// their documents through it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recorder/hostbook/bookdoc.h"

namespace {

// GB2312 bytes of Chinese names, and the same characters in UTF-8.
const char kZhongwenGb[] = "\xD6\xD0\xCE\xC4";   // U+4E2D U+6587
const char kTongdaoGb[] = "\xCD\xA8\xB5\xC0";    // U+901A U+9053
const char kZhongwenU8[] = "\xE4\xB8\xAD\xE6\x96\x87";
const char kTongdaoU8[] = "\xE9\x80\x9A\xE9\x81\x93";

std::string Channel(const std::string& name, const std::string& eol) {
  return "    <channel Name=\"" + name +
         "\" ChannelState=\"1\" CirclePlay=\"0\" MonitorState=\"2\" AlarmRecord=\"65535\" AlarmRecordTime=\"30\" "
         "CoordinateX=\"20\" CoordinateY=\"20\"/>" + eol;
}

// A book with every attribute, names in the encoding's characters, the
// characters markup needs escaped, empty fields and a comment.
std::string Book(const std::string& decl, const std::string& zhong, const std::string& tong, const std::string& eol) {
  return decl + "<Korvex Name=\"" + zhong + " &amp; &lt;site&gt; &quot;A&quot; &apos;B&apos;\" DisconnectTime=\"3\" "
         "AutoReconnect=\"1\" VideoFormat=\"0\" OSD=\"15\" ThirdSoft=\"C:\\Program Files\\x.exe\" map=\"\" "
         "TimeSetInterval=\"2\">" + eol +
         "  <Host Name=\"" + zhong + "1\" IP=\"192.168.1.10\" Port=\"5050\" Password=\"p&amp;w&lt;&gt;\" Admin=\"\" "
         "num=\"2\" map=\"True\" CoordinateX=\"40\" CoordinateY=\"50\">" + eol +
         Channel(tong + "1", eol) + Channel("", eol) + "  </Host>" + eol + "  <!-- note " + zhong + " -->" + eol +
         "  <Host Name=\"\" IP=\"\" Port=\"0\" Password=\"\" Admin=\"'\" num=\"0\" map=\"\" CoordinateX=\"0\" "
         "CoordinateY=\"0\"></Host>" + eol + "</Korvex>" + eol;
}

// Saved unchanged: the declaration and the line ends as CRLF, a reference to
// an apostrophe as the character, an empty element closed in its tag.
std::string SavedBook(const std::string& decl, const std::string& zhong, const std::string& tong) {
  std::string book = Book(decl, zhong, tong, "\r\n");
  auto replace = [&book](const std::string& from, const std::string& to) {
    book.replace(book.find(from), from.size(), to);
  };
  replace("&apos;B&apos;", "'B'");
  replace("CoordinateY=\"0\"></Host>", "CoordinateY=\"0\"/>");
  return book;
}

// After Change: the root's map gone, the first counter at 17, the empty host
// taken out between the texts around it, the new host written unindented
// among them, as the texts beside it leave no room for the DOM's layout.
std::string ChangedBook(const std::string& decl, const std::string& zhong, const std::string& tong,
                        const std::string& xin) {
  std::string book = SavedBook(decl, zhong, tong);
  auto replace = [&book](const std::string& from, const std::string& to) {
    book.replace(book.find(from), from.size(), to);
  };
  replace(" map=\"\" TimeSetInterval", " TimeSetInterval");
  replace("MonitorState=\"2\"", "MonitorState=\"17\"");
  book.erase(book.find(" -->\r\n") + 6);
  return book + "  \r\n<Host Name=\"" + xin + " &amp; &lt;new&gt;\" num=\"1\"><channel Name=\"c&quot;1&quot;\"/></Host></Korvex>\r\n";
}

struct Case {
  const char* what;
  std::string bytes;
  std::string saved;     // as read, saved again
  std::string changed;   // and after Change
};

std::vector<Case> Cases() {
  const std::string gb = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n";
  const std::string u8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  const std::string u8s = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\r\n";
  const char kXinGb[] = "\xD0\xC2";         // U+65B0
  const char kXinU8[] = "\xE6\x96\xB0";
  const std::string newHost = "\t<Host Name=\"" + std::string(kXinU8) +
                              " &amp; &lt;new&gt;\" num=\"1\">\r\n\t\t<channel Name=\"c&quot;1&quot;\"/>\r\n\t</Host>\r\n";
  return {
      {"GB2312, CRLF", Book(gb, kZhongwenGb, kTongdaoGb, "\r\n"), SavedBook(gb, kZhongwenGb, kTongdaoGb),
       ChangedBook(gb, kZhongwenGb, kTongdaoGb, kXinGb)},
      {"GB2312, LF", Book("<?xml version=\"1.0\" encoding=\"GB2312\"?>\n", kZhongwenGb, kTongdaoGb, "\n"),
       SavedBook(gb, kZhongwenGb, kTongdaoGb), ChangedBook(gb, kZhongwenGb, kTongdaoGb, kXinGb)},
      {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" + Book(u8, kZhongwenU8, kTongdaoU8, "\r\n"),
       SavedBook(u8, kZhongwenU8, kTongdaoU8), ChangedBook(u8, kZhongwenU8, kTongdaoU8, kXinU8)},
      {"UTF-8, standalone, lower-case name",
       Book("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n", kZhongwenU8, kTongdaoU8, "\n"),
       SavedBook(u8s, kZhongwenU8, kTongdaoU8), ChangedBook(u8s, kZhongwenU8, kTongdaoU8, kXinU8)},
      {"no declaration", Book("", kZhongwenU8, kTongdaoU8, "\r\n"), SavedBook("", kZhongwenU8, kTongdaoU8),
       ChangedBook("", kZhongwenU8, kTongdaoU8, kXinU8)},
      {"single quotes, references, other attribute order, line ends in values",
       u8 + "<Korvex DisconnectTime='0' Name='&#x4E2D;&#25991; \"q\"'>\r\n"
            "\t<Host num=\"1\" Name=\"a\r\nb\tc\" IP='10.0.0.1' Port=\"1\" Password=\"&#10;&#13;&#9;\" Admin=\"\" map=\"\" "
            "CoordinateX=\"1\" CoordinateY=\"2\"><channel MonitorState=\"0\" Name=\"x\"/></Host>\r\n"
            "<Host Name=\"t\">text &amp; &lt;more&gt; ]] \"q\" 'a'</Host><?pi some data?>\r\n"
            "</Korvex>\r\n<!-- after -->\r\n",
       u8 + "<Korvex DisconnectTime=\"0\" Name=\"" + kZhongwenU8 + " &quot;q&quot;\">\r\n"
            "\t<Host num=\"1\" Name=\"a b c\" IP=\"10.0.0.1\" Port=\"1\" Password=\"&#10;&#13;&#9;\" Admin=\"\" map=\"\" "
            "CoordinateX=\"1\" CoordinateY=\"2\"><channel MonitorState=\"0\" Name=\"x\"/></Host>\r\n"
            "<Host Name=\"t\">text &amp; &lt;more&gt; ]] \"q\" 'a'</Host><?pi some data?>\r\n"
            "</Korvex>\r\n<!-- after -->\r\n",
       u8 + "<Korvex DisconnectTime=\"0\" Name=\"" + kZhongwenU8 + " &quot;q&quot;\">\r\n"
            "\t<Host num=\"1\" Name=\"a b c\" IP=\"10.0.0.1\" Port=\"1\" Password=\"&#10;&#13;&#9;\" Admin=\"\" map=\"\" "
            "CoordinateX=\"1\" CoordinateY=\"2\"><channel MonitorState=\"17\" Name=\"x\"/></Host>\r\n"
            "<?pi some data?>\r\n"
            "<Host Name=\"" + kXinU8 + " &amp; &lt;new&gt;\" num=\"1\"><channel Name=\"c&quot;1&quot;\"/></Host></Korvex>\r\n"
            "<!-- after -->\r\n"},
      {"characters GB2312 cannot carry",
       gb + "<Korvex Name=\"&#xAC00;&#x1F600;" + kZhongwenGb + "\" DisconnectTime=\"0\"/>\r\n",
       gb + "<Korvex Name=\"&#xAC00;&#x1F600;" + kZhongwenGb + "\" DisconnectTime=\"0\"/>\r\n",
       gb + "<Korvex Name=\"&#xAC00;&#x1F600;" + kZhongwenGb + "\" DisconnectTime=\"0\">\r\n\t<Host Name=\"" + kXinGb +
           " &amp; &lt;new&gt;\" num=\"1\">\r\n\t\t<channel Name=\"c&quot;1&quot;\"/>\r\n\t</Host>\r\n</Korvex>\r\n"},
      {"comment and instruction before the root",
       u8 + "<!-- head -->\r\n<?app x=\"1\"?>\r\n<Korvex DisconnectTime=\"0\"/>",
       u8 + "<!-- head -->\r\n<?app x=\"1\"?>\r\n<Korvex DisconnectTime=\"0\"/>\r\n",
       u8 + "<!-- head -->\r\n<?app x=\"1\"?>\r\n<Korvex DisconnectTime=\"0\">\r\n" + newHost + "</Korvex>\r\n"},
      {"elements without texts between them",
       u8 + "<Book map=\"m\"><Host Name=\"a\"><channel Name=\"x\"/><!--c--><![CDATA[d]]></Host>"
            "<Host Name=\"b\"><?pi x?><channel Name=\"y\">t<e><f/></e></channel></Host><Host/></Book>",
       u8 + "<Book map=\"m\">\r\n"
            "\t<Host Name=\"a\"><channel Name=\"x\"/><!--c--><![CDATA[d]]></Host>\r\n"
            "\t<Host Name=\"b\">\r\n\t\t<?pi x?>\r\n\t\t<channel Name=\"y\">t<e><f/></e></channel>\r\n\t</Host>\r\n"
            "\t<Host/>\r\n"
            "</Book>\r\n",
       u8 + "<Book>\r\n"
            "\t<Host Name=\"a\"><channel Name=\"x\" MonitorState=\"17\"/><!--c--><![CDATA[d]]></Host>\r\n"
            "\t<Host/>\r\n" + newHost +
            "</Book>\r\n"},
  };
}

// The changes the programs make: a counter, a new host with a channel, an
// attribute removed, a host taken out.
template <class Document>
void Change(Document& doc) {
  auto root = doc.DocumentElement();
  auto host = root.Child(0);
  if (host && host.Child(0)) host.Child(0).SetAttribute("MonitorState", "17");
  auto added = root.AddChild("Host");
  added.SetAttributeW("Name", L"\u65B0 & <new>");
  added.SetAttribute("num", "1");
  added.AddChild("channel").SetAttribute("Name", "c\"1\"");
  root.RemoveAttribute("map");
  if (root.ChildCount() > 2) root.RemoveChild(root.Child(1));
}

TEST(BookFile, WritesTheBytesTheDomWroteForTheSameBook) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    TBookDocument own;
    ASSERT_TRUE(own.LoadFromBytes(c.bytes)) << own.LastError();
    std::string written;
    ASSERT_TRUE(own.SaveToBytes(written)) << own.LastError();
    EXPECT_EQ(written, c.saved);
    Change(own);
    ASSERT_TRUE(own.SaveToBytes(written)) << own.LastError();
    EXPECT_EQ(written, c.changed) << "after the changes";
    // What it wrote reads back to the same bytes.
    TBookDocument again;
    ASSERT_TRUE(again.LoadFromBytes(written)) << again.LastError();
    std::string rewritten;
    ASSERT_TRUE(again.SaveToBytes(rewritten));
    EXPECT_EQ(written, rewritten);
  }
}

TEST(BookFile, RefusesWhatIsNotAWellFormedDocument) {
  const char* const bad[] = {
      "",
      "<?xml version=\"1.0\"?>",
      "<a>",
      "<a></b>",
      "<a x=\"1\" x=\"2\"/>",
      "<a x=1/>",
      "<a>&nbsp;</a>",
      "<a/><b/>",
      "text<a/>",
      "<a x=\"<\"/>",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a n=\"\xFF\"/>",
      "<a>&#0;</a>",
  };
  for (const char* b : bad) {
    SCOPED_TRACE(b);
    TBookDocument own;
    EXPECT_FALSE(own.LoadFromBytes(b));
    EXPECT_FALSE(own.LastError().empty());
  }
}

// Books in the encodings the platform converts, under their usual names and
// aliases: the names read as their characters, and the book is written back
// as it was read.
TEST(BookFile, ReadsAndWritesEveryEncodingThePlatformConverts) {
  const struct {
    const char* encoding;
    std::string name;     // in that encoding
    std::wstring chars;   // what it says
  } cases[] = {
      {"windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2", L"\u041F\u0440\u0438\u0432\u0435\u0442"},
      {"CP1251", "\xCF\xF0\xE8\xE2\xE5\xF2", L"\u041F\u0440\u0438\u0432\u0435\u0442"},
      {"windows-1250", "\xA3\xF3\x64\x9F", L"\u0141\u00F3d\u017A"},
      {"ISO-8859-15", "\xA4\xBD\xA6", L"\u20AC\u0153\u0160"},
      {"latin-9", "\xA4", L"\u20AC"},
      {"ISO-8859-2", "\xA3\xF3\x64\xBC", L"\u0141\u00F3d\u017A"},
      {"ISO-8859-5", "\xBC\xD8\xE0", L"\u041C\u0438\u0440"},
      {"KOI8-R", "\xED\xC9\xD2", L"\u041C\u0438\u0440"},
      {"windows-1253", "\xC1\xE8\xDE\xED\xE1", L"\u0391\u03B8\u03AE\u03BD\u03B1"},
      {"Shift_JIS", "\x93\xFA\x96\x7B", L"\u65E5\u672C"},
      {"Big5", "\xA4\xA4\xA4\xE5", L"\u4E2D\u6587"},
      {"EUC-KR", "\xC7\xD1\xB1\xB9", L"\uD55C\uAD6D"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    const std::string book = "<?xml version=\"1.0\" encoding=\"" + std::string(c.encoding) + "\"?>\r\n<Korvex Name=\"" +
                             c.name + "\" DisconnectTime=\"0\">\r\n\t<Host Name=\"" + c.name + "\"/>\r\n</Korvex>\r\n";
    TBookDocument own;
    ASSERT_TRUE(own.LoadFromBytes(book)) << own.LastError();
    EXPECT_EQ(own.DocumentElement().AttributeW("Name"), c.chars);
    EXPECT_EQ(own.DocumentElement().Child(0).AttributeW("Name"), c.chars);
    std::string written;
    ASSERT_TRUE(own.SaveToBytes(written)) << own.LastError();
    EXPECT_EQ(written, book);
  }
}

// A character reference may carry any count of leading zeros, as the DOM took it.
TEST(BookFile, ReadsCharacterReferencesWithLeadingZeros) {
  TBookDocument own;
  ASSERT_TRUE(own.LoadFromBytes("<Korvex Name=\"&#x00000000005927;&#000000000000000000020154;\"/>")) << own.LastError();
  EXPECT_EQ(own.DocumentElement().AttributeW("Name"), L"\u5927\u4EBA");
  EXPECT_FALSE(own.LoadFromBytes("<Korvex Name=\"&#x0000000000110000;\"/>"));
}

// A book the reader takes is a book a save writes: UTF-16 under its other
// names, and a name nothing writes on bytes whose order mark says UTF-16.
TEST(BookFile, ABookThatLoadsSavesAndReadsBack) {
  auto utf16 = [](const std::string& ascii, bool bigEndian) {
    std::string out;
    for (char c : ascii) {
      out += bigEndian ? '\0' : c;
      out += bigEndian ? c : '\0';
    }
    return out;
  };
  auto book = [](const char* encoding) {
    return "<?xml version=\"1.0\" encoding=\"" + std::string(encoding) +
           "\"?>\r\n<Korvex Name=\"Site\" DisconnectTime=\"0\">\r\n\t<Host Name=\"a\"/>\r\n</Korvex>\r\n";
  };
  const struct {
    const char* what;
    std::string bytes;
    std::string saved;
  } cases[] = {
      {"UTF-16LE", "\xFF\xFE" + utf16(book("UTF-16LE"), false), "\xFF\xFE" + utf16(book("UTF-16LE"), false)},
      {"UTF-16LE without a mark", utf16(book("UTF-16LE"), false), "\xFF\xFE" + utf16(book("UTF-16LE"), false)},
      {"UTF-16BE", "\xFE\xFF" + utf16(book("UTF-16BE"), true), "\xFE\xFF" + utf16(book("UTF-16BE"), true)},
      {"UCS-2", "\xFF\xFE" + utf16(book("UCS-2"), false), "\xFF\xFE" + utf16(book("UCS-2"), false)},
      {"UTF-32 on UTF-16 bytes", "\xFF\xFE" + utf16(book("UTF-32"), false), "\xFF\xFE" + utf16(book("UTF-32"), false)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TBookDocument own;
    ASSERT_TRUE(own.LoadFromBytes(c.bytes)) << own.LastError();
    std::string written;
    ASSERT_TRUE(own.SaveToBytes(written)) << own.LastError();
    EXPECT_EQ(written, c.saved);
    TBookDocument again;
    ASSERT_TRUE(again.LoadFromBytes(written)) << again.LastError();
    EXPECT_EQ(again.DocumentElement().AttributeW("Name"), L"Site");
  }
}

}  // namespace
