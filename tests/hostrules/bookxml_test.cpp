// The book's own reader and writer, natively: what it reads from a file, and
// the file it writes back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "recorder/hostbook/bookxml.h"

namespace {

bookxml::Document Read(const std::string& bytes) {
  bookxml::Document doc;
  std::string error;
  EXPECT_TRUE(bookxml::Parse(bytes, doc, error)) << error;
  return doc;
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
  EXPECT_EQ("Book", doc.root->name);
  ASSERT_NE(nullptr, doc.root->Attr("Name"));
  EXPECT_EQ("\xE4\xB8\xAD\xE6\x96\x87 &<>\"'", *doc.root->Attr("Name"));
  std::vector<bookxml::Node*> hosts = doc.root->Elements();
  ASSERT_EQ(1u, hosts.size());
  // In the file's order; a line end or a tab in a value reads as one space.
  ASSERT_EQ(3u, hosts[0]->attrs.size());
  EXPECT_EQ("IP", hosts[0]->attrs[0].first);
  EXPECT_EQ("a b c", hosts[0]->attrs[1].second);
  EXPECT_EQ("", hosts[0]->attrs[2].second);
  ASSERT_EQ(3u, hosts[0]->children.size());
  EXPECT_EQ("\xE4\xB8\xAD", hosts[0]->children[0]->text);
  EXPECT_EQ(bookxml::Node::kCData, hosts[0]->children[1]->kind);
  EXPECT_EQ("&", hosts[0]->children[2]->text);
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
  doc.root->Elements()[0]->SetAttr("MonitorState", "3");
  doc.root->Elements()[0]->SetAttr("New", "\xE4\xB8\xAD");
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
    ASSERT_NE(nullptr, doc.root->Attr("n"));
  }
  EXPECT_EQ("Caf\xC3\xA9 \xE4\xB8\xAD", *Read(cases[0].bytes).root->Attr("n"));
  EXPECT_EQ("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<b n=\"Caf\xE9 &#x4E2D;\"/>\r\n",
            Written(Read(cases[0].bytes)));
  EXPECT_EQ("\xC3\xA9\xE4\xB8\xAD", *Read(cases[2].bytes).root->Attr("n"));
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
    ASSERT_TRUE(doc.root);
    ASSERT_NE(nullptr, doc.root->Attr("Name"));
    EXPECT_EQ("\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80", *doc.root->Attr("Name"));
    ASSERT_EQ(1u, doc.root->Elements().size());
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
    ASSERT_TRUE(doc.root);
    ASSERT_NE(nullptr, doc.root->Attr("n"));
    EXPECT_EQ(g.utf8, *doc.root->Attr("n"));
    EXPECT_EQ(g.utf8, doc.root->AllText());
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
    ASSERT_TRUE(doc.root);
    ASSERT_NE(nullptr, doc.root->Attr("Name"));
    EXPECT_EQ("\xE4\xB8\xAD \xF0\x9F\x98\x80", *doc.root->Attr("Name"));
    doc.root->SetAttr("Name", "\xE5\xA4\xA7");
    const std::string changed = Written(doc);
    bookxml::Document again = Read(changed);
    ASSERT_TRUE(again.root);
    EXPECT_EQ("\xE5\xA4\xA7", *again.root->Attr("Name"));
    again.root->SetAttr("Name", "\xE4\xB8\xAD \xF0\x9F\x98\x80");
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
      {"a channel's counter", [](bookxml::Document& d) { d.root->Elements()[1]->Elements()[0]->SetAttr("MonitorState", "7"); }},
      {"an attribute removed", [](bookxml::Document& d) { d.root->Elements()[0]->RemoveAttr("x"); }},
      {"a host added", [](bookxml::Document& d) {
         auto host = std::make_shared<bookxml::Node>();
         host->name = "Host";
         auto ch = std::make_shared<bookxml::Node>();
         ch->name = "channel";
         host->Insert(ch);
         d.root->Insert(host);
         ch->SetAttr("Name", "new");
       }},
      {"a host taken out", [](bookxml::Document& d) { d.root->Remove(d.root->Elements()[0]); }},
      {"a channel moved to another host", [](bookxml::Document& d) {
         bookxml::Node* from = d.root->Elements()[0];
         d.root->Elements()[1]->Insert(from->children[0], nullptr);
       }},
      {"a text set in place", [](bookxml::Document& d) {
         bookxml::Node* host = d.root->Elements()[1];
         auto t = std::make_shared<bookxml::Node>();
         t->kind = bookxml::Node::kText;
         t->text = "x";
         host->Insert(t);
         t->text = "y & z";
         t->Changed();
       }},
      {"the root's own attribute", [](bookxml::Document& d) { d.root->SetAttr("n", "m"); }},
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
