// The book's own reader and writer, natively: what it reads from a file, and
// the file it writes back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "recorder/hostbook/bookxml.h"

namespace {

bookxml::Document Read(const std::string& bytes) {
  bookxml::Document doc;
  std::string error;
  EXPECT_TRUE(bookxml::Parse(bytes, doc, error)) << error;
  return doc;
}

// An attribute's value; "(none)" when the element has none of that name.
std::string Attr(const bookxml::Document& doc, bookxml::Id n, const char* name) {
  std::string_view v;
  return doc.Attr(n, name, v) ? std::string(v) : "(none)";
}

std::string Written(const bookxml::Document& doc) {
  std::string bytes, error;
  EXPECT_TRUE(bookxml::Write(doc, bytes, error)) << error;
  return bytes;
}

TEST(BookXml, ReadsValuesAsTheirCharacters) {
  bookxml::Document doc = Read(
      "\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8'?>\n"
      "<Book Name='&#x4E2D;&#25991; &amp;&lt;&gt;&quot;&apos;' DisconnectTime=\"0\">\n"
      "  <Host IP=\"10.0.0.1\" Name=\"a\r\nb\tc\" Password=\"\">\xE4\xB8\xAD<![CDATA[<x>]]>&amp;</Host>\n"
      "</Book>\n");
  EXPECT_EQ("UTF-8", doc.Encoding());
  EXPECT_EQ("Book", doc.Name(doc.root));
  EXPECT_EQ("\xE4\xB8\xAD\xE6\x96\x87 &<>\"'", Attr(doc, doc.root, "Name"));
  std::vector<bookxml::Id> hosts = doc.Elements(doc.root);
  ASSERT_EQ(1u, hosts.size());
  // In the file's order; a line end or a tab in a value reads as one space.
  ASSERT_EQ(3, doc.AttrCount(hosts[0]));
  EXPECT_EQ("IP", doc.AttrName(hosts[0], 0));
  EXPECT_EQ("a b c", doc.AttrValue(hosts[0], 1));
  EXPECT_EQ("", doc.AttrValue(hosts[0], 2));
  std::vector<bookxml::Id> inside = doc.Children(hosts[0]);
  ASSERT_EQ(3u, inside.size());
  EXPECT_EQ("\xE4\xB8\xAD", doc.Text(inside[0]));
  EXPECT_EQ(bookxml::kCData, doc.KindOf(inside[1]));
  EXPECT_EQ("&", doc.Text(inside[2]));
}

TEST(BookXml, WritesTheSavedLayout) {
  bookxml::Document doc = Read(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- a -->\n<Book n=\"&lt;&amp;&gt;&quot;'&#10;&#9;&#13;\">\n"
      "\t<Host x=\"1\"></Host>\n text &gt; \"q\"\n</Book>\n");
  EXPECT_EQ(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- a -->\r\n"
      "<Book n=\"&lt;&amp;&gt;&quot;'&#10;&#9;&#13;\">\r\n\t<Host x=\"1\"/>\r\n text &gt; \"q\"\r\n</Book>\r\n",
      Written(doc));
}

// Elements without texts between them are written a line each, indented,
// down to an element that holds a text.
TEST(BookXml, ChangedValuesAreWrittenInPlace) {
  bookxml::Document doc = Read(
      "<Book a=\"1\" b=\"2\"><channel MonitorState=\"0\" Name=\"x\"/><!--c--><Host><c/></Host>"
      "<Host>t<c><d/></c></Host></Book>");
  doc.SetAttr(doc.Elements(doc.root)[0], "MonitorState", "3");
  doc.SetAttr(doc.Elements(doc.root)[0], "New", "\xE4\xB8\xAD");
  EXPECT_EQ(
      "<Book a=\"1\" b=\"2\">\r\n\t<channel MonitorState=\"3\" Name=\"x\" New=\"\xE4\xB8\xAD\"/>\r\n\t<!--c-->\r\n"
      "\t<Host>\r\n\t\t<c/>\r\n\t</Host>\r\n\t<Host>t<c><d/></c></Host>\r\n</Book>\r\n",
      Written(doc));
}

TEST(BookXml, EncodingsOfThePortableCodec) {
  struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<b n=\"Caf\xE9 &#x4E2D;\"/>\r\n"},
      {"US-ASCII", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>\r\n<b n=\"&#xE9;\"/>\r\n"},
      {"UTF-16", std::string("\xFF\xFE<\0b\0 \0n\0=\0\"\0\xE9\0\x2D\x4E\"\0/\0>\0", 24)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bookxml::Document doc = Read(c.bytes);
    std::string once = Written(doc);
    EXPECT_EQ(once, Written(Read(once)));
    EXPECT_NE("(none)", Attr(doc, doc.root, "n"));
  }
  bookxml::Document latin = Read(cases[0].bytes);
  EXPECT_EQ("Caf\xC3\xA9 \xE4\xB8\xAD", Attr(latin, latin.root, "n"));
  EXPECT_EQ("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<b n=\"Caf\xE9 &#x4E2D;\"/>\r\n",
            Written(Read(cases[0].bytes)));
  bookxml::Document utf16 = Read(cases[2].bytes);
  EXPECT_EQ("\xC3\xA9\xE4\xB8\xAD", Attr(utf16, utf16.root, "n"));
}

TEST(BookXml, RefusesWhatIsNotOneWellFormedDocument) {
  const char* const bad[] = {
      "",          "<?xml version=\"1.0\"?>", "<a>",         "<a></b>",        "<a x=\"1\" x=\"2\"/>",
      "<a x=1/>",  "<a>&nbsp;</a>",           "<a/><b/>",    "text<a/>",       "<a x=\"<\"/>",
      "<a n=\"\xFF\"/>", "<a>&#0;</a>",      "<a><!-- x -- y --></a>", "<a x=\"1\"y=\"2\"/>",
      "<a>]]></a>", "<?xml version=\"1.0\" encoding=\"KOI8-R\"?><a/>", "<a>\x01</a>",
  };
  for (const char* b : bad) {
    SCOPED_TRACE(b);
    bookxml::Document doc;
    std::string error;
    EXPECT_FALSE(bookxml::Parse(b, doc, error));
    EXPECT_FALSE(error.empty());
  }
}

// UTF-16 as UTF-16LE or UTF-16BE bytes, without a byte order mark.
std::string Utf16(const std::u16string& text, bool bigEndian) {
  std::string out;
  for (char16_t c : text) {
    const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
  return out;
}

// A file in UTF-16 without a byte order mark is known by its declaration's
// first two characters; it is read, and written back as UTF-16 is written.
TEST(BookXml, ReadsUtf16WithoutAByteOrderMark) {
  const std::u16string text =
      u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<Book Name=\"\u4E2D\u6587 \U0001F600\">\r\n"
      u"\t<Host IP=\"10.0.0.1\"/>\r\n</Book>\r\n";
  const std::string marked = "\xFF\xFE" + Utf16(text, false);
  for (bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
    bookxml::Document doc = Read(Utf16(text, bigEndian));
    ASSERT_NE(bookxml::kNone, doc.root);
    EXPECT_EQ("\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80", Attr(doc, doc.root, "Name"));
    ASSERT_EQ(1u, doc.Elements(doc.root).size());
    EXPECT_EQ(marked, Written(doc));
  }
  // With its mark, big-endian reads the same.
  EXPECT_EQ(marked, Written(Read("\xFE\xFF" + Utf16(text, true))));
}

// A document type is kept and written back as it was read, among the
// comments around it; one that declares entities or attribute defaults of
// its own would change what the book says, and is refused.
TEST(BookXml, DocumentTypes) {
  const std::string body = "<Book DisconnectTime=\"0\"><Host Name=\"a\"/></Book>\r\n";
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  const std::string root = "<Book DisconnectTime=\"0\">\r\n\t<Host Name=\"a\"/>\r\n</Book>\r\n";
  const char* const kept[] = {
      "<!DOCTYPE Book>",
      "<!DOCTYPE Book SYSTEM \"book.dtd\">",
      "<!DOCTYPE\r\n  Book PUBLIC '-//Site//Book//EN' \"http://x/b>ook.dtd\" >",
      "<!DOCTYPE Book [ <!ELEMENT Book (Host)*> <!-- ] > --> <?pi ]>?> <!NOTATION n SYSTEM \"]>\"> ]>",
      "<!DOCTYPE Book [\r\n  <!ELEMENT Book (Host)*>\r\n  <!ELEMENT Host EMPTY>\r\n]>",
  };
  for (const char* type : kept) {
    SCOPED_TRACE(type);
    const std::string once = Written(Read(head + type + "\r\n" + body));
    EXPECT_EQ(head + type + "\r\n" + root, once);
    EXPECT_EQ(once, Written(Read(once)));
    EXPECT_EQ(head + "<!-- a -->\r\n" + type + "\r\n<!-- b -->\r\n" + root,
              Written(Read(head + "<!-- a -->" + type + "<!-- b -->" + body)));
  }
  const char* const refused[] = {
      "<!DOCTYPE Book [<!ENTITY site \"Gate\">]>",
      "<!DOCTYPE Book [<!ATTLIST Book DisconnectTime CDATA \"3\">]>",
      "<!DOCTYPE Book [%defs;]>",
  };
  for (const char* type : refused) {
    SCOPED_TRACE(type);
    bookxml::Document doc;
    std::string error;
    EXPECT_FALSE(bookxml::Parse(head + type + "\r\n" + body, doc, error));
    EXPECT_NE(std::string::npos, error.find("document type that declares entities")) << error;
  }
  const std::string malformed[] = {
      head + "<!DOCTYPE Book>\r\n<!DOCTYPE Book>\r\n" + body,
      head + body + "<!DOCTYPE Book>\r\n",
      head + "<!DOCTYPE Book [<!ELEMENT Book ANY>\r\n" + body,
      head + "<!DOCTYPE Book SYSTEM \"book.dtd>\r\n" + body,
      head + "<!DOCTYPEBook>\r\n" + body,
  };
  for (const std::string& bytes : malformed) {
    SCOPED_TRACE(bytes);
    bookxml::Document doc;
    std::string error;
    EXPECT_FALSE(bookxml::Parse(bytes, doc, error));
    EXPECT_FALSE(error.empty());
  }
}

// A character reference names its code point with any count of leading
// zeros; one that names no character XML allows is refused.
TEST(BookXml, CharacterReferences) {
  const struct {
    const char* ref;
    const char* utf8;
  } good[] = {
      {"&#x00000000005927;", "\xE5\xA4\xA7"},
      {"&#0000000000000000000000000000000000022823;", "\xE5\xA4\xA7"},
      {"&#x5927;", "\xE5\xA4\xA7"},
      {"&#x000000000000000010FFFF;", "\xF4\x8F\xBF\xBF"},
      {"&#x0041;&#065;", "AA"},
      {"&#x000000000000009;", "\t"},
  };
  for (const auto& g : good) {
    SCOPED_TRACE(g.ref);
    bookxml::Document doc = Read(std::string("<a n=\"") + g.ref + "\">" + g.ref + "</a>");
    ASSERT_NE(bookxml::kNone, doc.root);
    EXPECT_EQ(g.utf8, Attr(doc, doc.root, "n"));
    EXPECT_EQ(g.utf8, doc.AllText(doc.root));
  }
  const char* const bad[] = {
      "&#x0000000000110000;", "&#x110000;", "&#1114112;", "&#x00000000000000000000;", "&#0000;", "&#xD800;",
      "&#x000000000000DFFF;", "&#x0000000000000FFFE;", "&#x;", "&#;", "&#x00000000000000000000000000005927",
      "&#x5927 ;", "&#X5927;", "&#x59g27;", "&#99999999999999999999;",
  };
  for (const char* b : bad) {
    SCOPED_TRACE(b);
    bookxml::Document doc;
    std::string error;
    EXPECT_FALSE(bookxml::Parse(std::string("<a>") + b + "</a>", doc, error));
    EXPECT_FALSE(error.empty());
  }
}

// A book declared UTF-16LE or UTF-16BE is written back in that encoding,
// with the byte order mark that tells the reader; a declared encoding that
// cannot be written is written as the bytes were read in.
TEST(BookXml, WritesInTheEncodingItReadIn) {
  const std::u16string body = u"<Book Name=\"\u4E2D \U0001F600\">\r\n\t<Host IP=\"10.0.0.1\"/>\r\n</Book>\r\n";
  auto declared = [](const std::u16string& name) {
    return u"<?xml version=\"1.0\" encoding=\"" + name + u"\"?>\r\n";
  };
  const struct {
    const char* what;
    std::string bytes;
    std::string written;
  } cases[] = {
      {"UTF-16LE with its mark", "\xFF\xFE" + Utf16(declared(u"UTF-16LE") + body, false),
       "\xFF\xFE" + Utf16(declared(u"UTF-16LE") + body, false)},
      {"UTF-16LE without a mark", Utf16(declared(u"UTF-16LE") + body, false),
       "\xFF\xFE" + Utf16(declared(u"UTF-16LE") + body, false)},
      {"UTF-16BE without a mark", Utf16(declared(u"UTF-16BE") + body, true),
       "\xFE\xFF" + Utf16(declared(u"UTF-16BE") + body, true)},
      {"UTF-16BE with its mark", "\xFE\xFF" + Utf16(declared(u"utf-16be") + body, true),
       "\xFE\xFF" + Utf16(declared(u"utf-16be") + body, true)},
      {"a name the codec cannot write", "\xFF\xFE" + Utf16(declared(u"UTF-32") + body, false),
       "\xFF\xFE" + Utf16(declared(u"UTF-32") + body, false)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bookxml::Document doc = Read(c.bytes);
    ASSERT_NE(bookxml::kNone, doc.root);
    EXPECT_EQ("\xE4\xB8\xAD \xF0\x9F\x98\x80", Attr(doc, doc.root, "Name"));
    doc.SetAttr(doc.root, "Name", "\xE5\xA4\xA7");
    const std::string changed = Written(doc);
    bookxml::Document again = Read(changed);
    ASSERT_NE(bookxml::kNone, again.root);
    EXPECT_EQ("\xE5\xA4\xA7", Attr(again, again.root, "Name"));
    again.SetAttr(again.root, "Name", "\xE4\xB8\xAD \xF0\x9F\x98\x80");
    EXPECT_EQ(c.written, Written(again));
  }
}

// A snapshot stands for the text the document writes, after any change the
// programs make; one taken before a change still stands for the text before it.
TEST(BookXml, SnapshotsWriteAsTheDocumentThroughChanges) {
  const std::string books[] = {
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n<!-- a -->\n<?app x?>\n"
      "<Book n=\"&lt;&amp;\xE9\">\n<Host x=\"1\"><channel Name=\"\" MonitorState=\"2\"/></Host>\n"
      "<Host x=\"2\"><channel Name=\"b\" MonitorState=\"0\"/><channel Name=\"c\"/></Host><!-- c --></Book>\n"
      "<!-- after --><?end?>\n",
      "<Book a=\"1\"><Host x=\"1\"><channel Name=\"a\"/></Host><Host x=\"2\">t<c><d/></c></Host>"
      "<Host x=\"3\"><channel Name=\"c\"/></Host></Book>",
  };
  using Change = void (*)(bookxml::Document&);
  const struct {
    const char* what;
    Change change;
  } changes[] = {
      {"a channel's counter", [](bookxml::Document& d) {
         d.SetAttr(d.Elements(d.Elements(d.root)[1])[0], "MonitorState", "7");
       }},
      {"an attribute removed", [](bookxml::Document& d) { d.RemoveAttr(d.Elements(d.root)[0], "x"); }},
      {"a host added", [](bookxml::Document& d) {
         const bookxml::Id host = d.NewElement("Host");
         const bookxml::Id ch = d.NewElement("channel");
         d.Insert(host, ch);
         d.Insert(d.root, host);
         d.SetAttr(ch, "Name", "new");
       }},
      {"a host taken out", [](bookxml::Document& d) { d.Remove(d.root, d.Elements(d.root)[0]); }},
      {"a channel moved to another host", [](bookxml::Document& d) {
         const bookxml::Id from = d.Elements(d.root)[0];
         d.Insert(d.Elements(d.root)[1], d.FirstChild(from));
       }},
      {"a text set in place", [](bookxml::Document& d) {
         const bookxml::Id host = d.Elements(d.root)[1];
         const bookxml::Id t = d.NewText("x");
         d.Insert(host, t);
         d.SetText(t, "y & z");
       }},
      {"the root's own attribute", [](bookxml::Document& d) { d.SetAttr(d.root, "n", "m"); }},
  };
  for (const std::string& bytes : books) {
    for (const auto& c : changes) {
      SCOPED_TRACE(bytes + " / " + c.what);
      bookxml::Document doc = Read(bytes);
      bookxml::Snapshot before;
      bookxml::Take(doc, before);
      const std::string old = bookxml::WriteText(doc);
      EXPECT_EQ(old, bookxml::WriteText(before));
      c.change(doc);
      bookxml::Snapshot after;
      bookxml::Take(doc, after);
      const std::string changed = bookxml::WriteText(doc);
      EXPECT_NE(old, changed);
      EXPECT_EQ(changed, bookxml::WriteText(after));
      EXPECT_EQ(old, bookxml::WriteText(before));
      // Taken again, into the room of the first.
      bookxml::Take(doc, before);
      EXPECT_EQ(changed, bookxml::WriteText(before));
    }
  }
}

}  // namespace

namespace {

// Values changed many times over (a long run counting live windows) stay
// each their own, as do the attributes added to an element whose neighbours
// gained attributes after it, and those taken away.
TEST(BookXml, ValuesThroughManyChanges) {
  bookxml::Document doc = Read(
      "<Book>\r\n\t<Host a=\"1\" b=\"&amp;x\">\r\n\t\t<channel MonitorState=\"0\"/>\r\n\t</Host>\r\n"
      "\t<Host c = '3\"'\td=\"4\"/>\r\n</Book>\r\n");
  const std::vector<bookxml::Id> hosts = doc.Elements(doc.root);
  ASSERT_EQ(2u, hosts.size());
  ASSERT_EQ(2, doc.AttrCount(hosts[1]));
  EXPECT_EQ("c", doc.AttrName(hosts[1], 0));
  EXPECT_EQ("3\"", doc.AttrValue(hosts[1], 0));
  EXPECT_EQ("d", doc.AttrName(hosts[1], 1));
  EXPECT_EQ("4", Attr(doc, hosts[1], "d"));
  EXPECT_EQ("(none)", Attr(doc, hosts[1], "e"));
  const bookxml::Id channel = doc.Elements(hosts[0])[0];
  std::string last;
  for (int i = 0; i < 200000; ++i) {
    last = std::string(static_cast<size_t>(i % 40), 'x') + std::to_string(i);
    doc.SetAttr(channel, "MonitorState", last);
    if (i % 50000 == 0) {
      doc.SetAttr(hosts[0], "n" + std::to_string(i), "first " + std::to_string(i));
      doc.SetAttr(hosts[1], "n" + std::to_string(i), "second " + std::to_string(i));
    }
  }
  std::string_view b;
  ASSERT_TRUE(doc.Attr(hosts[0], "b", b));
  doc.SetAttr(hosts[0], "copy", b);   // a value of the document set again
  EXPECT_TRUE(doc.RemoveAttr(hosts[0], "a"));
  EXPECT_FALSE(doc.RemoveAttr(hosts[0], "a"));
  EXPECT_EQ(
      "<Book>\r\n\t<Host b=\"&amp;x\" n0=\"first 0\" n50000=\"first 50000\" n100000=\"first 100000\" "
      "n150000=\"first 150000\" copy=\"&amp;x\">\r\n\t\t<channel MonitorState=\"" + last + "\"/>\r\n\t</Host>\r\n"
      "\t<Host c=\"3&quot;\" d=\"4\" n0=\"second 0\" n50000=\"second 50000\" n100000=\"second 100000\" n150000=\"second 150000\"/>"
      "\r\n</Book>\r\n",
      Written(doc));
}

// A host that has not changed since the read is written as it stands in
// the file once a writer found that the file has the layout of a save; in a
// file of another layout, as the writer wrote it the first time.
TEST(BookXml, UnchangedHostsShareTheFileText) {
  const std::string saved =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Book>\r\n\t<Host Name=\"a\">\r\n\t\t<channel Name=\"1\"/>\r\n"
      "\t</Host>\r\n\t<Host Name=\"b\"/>\r\n</Book>\r\n";
  std::string other = saved;
  for (size_t at; (at = other.find("\r\n")) != std::string::npos;) other.replace(at, 2, "\n");
  for (const std::string& bytes : {saved, other}) {
    SCOPED_TRACE(bytes == saved ? "the layout of a save" : "line ends of one character");
    bookxml::Document doc = Read(bytes);
    bookxml::Snapshot first, second;
    bookxml::Take(doc, first);
    for (const bookxml::Part& p : first.parts) EXPECT_TRUE(p.asRead);
    EXPECT_EQ(saved, bookxml::WriteText(first));
    // The second host has no line end: it writes as it stands in either file.
    bookxml::Take(doc, second);
    ASSERT_EQ(5u, second.parts.size());
    for (size_t i = 0; i < second.parts.size(); ++i) {
      EXPECT_FALSE(second.parts[i].asRead) << i;
      EXPECT_EQ(bytes == saved || i == 3, second.parts[i].text == first.parts[i].text) << i;   // the text read
    }
    EXPECT_EQ(saved, bookxml::WriteText(second));
    // The second host changed: its piece is written anew, the others stay.
    const bookxml::Snapshot before = second;
    doc.SetAttr(doc.Elements(doc.root)[1], "Name", "c");
    bookxml::Take(doc, second);
    for (size_t i = 0; i < second.parts.size(); ++i) {
      EXPECT_FALSE(second.parts[i].asRead) << i;
      EXPECT_EQ(i != 3, second.parts[i].text == before.parts[i].text) << i;
    }
    EXPECT_EQ("<Host Name=\"c\"/>", std::string(second.parts[3].View()));
    std::string changed = saved;
    changed.replace(changed.find("\"b\""), 3, "\"c\"");
    EXPECT_EQ(changed, bookxml::WriteText(second));
    EXPECT_EQ(changed, bookxml::WriteText(doc));
  }
}

}  // namespace
