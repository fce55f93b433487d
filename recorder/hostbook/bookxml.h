// The host book's file (Korvex.xml) read and
// written without the platform's DOM: a small tree of elements, texts,
// comments and instructions, parsed from the file's bytes and written back in
// the layout the DOM gave a saved document, so a file saved either way is the
// same. The DOM grew worse than linearly with the file; this does not.
// Portable: tested and fuzzed natively.
//
// Texts inside the tree are UTF-8. The file's own encoding is turned to and
// from UTF-8 by a codec: the portable one knows UTF-8, US-ASCII, ISO-8859-1
// and UTF-16; the client adds the code pages of the platform.
//
// The tree is compact, since Korvex holds a book of tens of thousands of
// hosts for its whole run and every fresh megabyte costs the start: the
// document keeps the file's text, and its nodes are records of a few 32-bit
// indexes in one list, whose names and texts point into that text; an
// element's attributes are read where they stand in its start tag. Only a
// value that the file writes with references or line ends, or that a change
// sets, is held apart, in the document's own text.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bookxml {

// A node: its place in its document's list of nodes. A node stays where it
// is as long as its document: one taken out of the tree can be put back.
using Id = uint32_t;
constexpr Id kNone = 0xFFFFFFFFu;

enum Kind : uint8_t { kElement, kText, kCData, kComment, kInstruction, kDocumentType };

// A piece of a text: in the file's text, or with kOwn in `at`, in the
// document's own.
struct Span {
  static constexpr uint32_t kOwn = 0x80000000u;
  uint32_t at = 0;
  uint32_t size = 0;
};

// A piece of text shared with a writer on another thread: the text it is
// part of is never changed while it is shared. A piece `asRead` is a node as
// it stands in the file, which the writer reads again and writes in the
// layout of a save (indented or not); unless the file already has that
// layout, the writer tells Take through the verdict.
struct Part {
  std::shared_ptr<const std::string> text;
  uint32_t at = 0;
  uint32_t size = 0;
  uint32_t verdict = 0xFFFFFFFFu;   // its place in the document's Verdicts; none when not as read
  bool asRead = false;
  bool indented = false;
  std::string_view View() const { return std::string_view(text->data() + at, size); }
};

// What the writers found of the root's children as read: for each, whether
// it writes as it stands in the file (kSame) or not (kOther, with the text
// written, which the document's next Take keeps for the node); kUnknown
// until a writer wrote it. A snapshot shares them with the document.
struct Verdicts {
  enum : uint8_t { kUnknown, kSame, kOther };
  explicit Verdicts(size_t n) : of(new std::atomic<uint8_t>[n]()), size(n) {}
  std::unique_ptr<std::atomic<uint8_t>[]> of;
  std::mutex lock;                                                // for `written`
  std::unique_ptr<std::shared_ptr<const std::string>[]> written;   // made with the first kOther
  const size_t size;
};

struct Snapshot;
class Reader;

class Document {
 public:
  Document() = default;
  Document(Document&&) = default;
  Document& operator=(Document&&) = default;

  bool declared = false;                                    // an XML declaration heads the file
  std::vector<std::pair<std::string, std::string>> declaration;   // version, encoding, standalone as written
  std::vector<Id> prolog;                                   // comments, instructions and the document type before the root
  Id root = kNone;
  std::vector<Id> epilog;                                   // and after it
  std::string readIn;                                       // the encoding the bytes were read in
  std::string Encoding() const;                             // as declared; "" when not declared
  // About the length of the document's text as a save writes it.
  size_t SizeHint() const {
    return std::max(text_ ? text_->size() : size_t(0), nodes_.size() * 24 + attrs_.size() * 16);
  }

  // The views below stand until the next change of the document.
  Kind KindOf(Id n) const { return static_cast<Kind>(nodes_[n].kind); }
  // An element's tag or an instruction's target.
  std::string_view Name(Id n) const { return View(nodes_[n].a); }
  // A text's, CDATA section's, comment's or instruction's text; a document type as read.
  std::string_view Text(Id n) const { return View(nodes_[n].kind == kInstruction ? nodes_[n].b : nodes_[n].a); }
  // The texts of the node and of every node below it, in order.
  std::string AllText(Id n) const;
  Id Parent(Id n) const { return nodes_[n].parent; }
  Id FirstChild(Id n) const { return nodes_[n].first; }
  Id Next(Id n) const { return nodes_[n].next; }
  bool HasChildren(Id n) const { return nodes_[n].first != kNone; }
  // The child nodes of every kind, and the element children, in order.
  std::vector<Id> Children(Id n) const;
  std::vector<Id> Elements(Id n) const;

  // An element's attributes, in the file's order.
  int AttrCount(Id n) const { return nodes_[n].kind == kElement ? static_cast<int>(nodes_[n].b.size) : 0; }
  std::string_view AttrName(Id n, int i) const;
  std::string_view AttrValue(Id n, int i) const;
  // The attributes one after the other, from a cursor of 0; false past the last.
  bool NextAttr(Id n, uint32_t& cursor, std::string_view& name, std::string_view& value) const;
  // false when the element has no attribute of that name.
  bool Attr(Id n, std::string_view name, std::string_view& value) const;
  // Adds the attribute at the end or changes its value in place.
  void SetAttr(Id n, std::string_view name, std::string_view value);
  bool RemoveAttr(Id n, std::string_view name);

  // A node out of the tree: an element of that name, or a text.
  Id NewElement(std::string_view name);
  Id NewText(std::string_view text);
  // Changes a text node's text.
  void SetText(Id n, std::string_view text);
  // Puts child under parent before `before` (at the end when none or not a
  // child); it leaves the parent it had.
  void Insert(Id parent, Id child, Id before = kNone);
  // Takes a child out of the tree; false when it is not a child of parent.
  bool Remove(Id parent, Id child);
  // Takes every child of n out of the tree.
  void RemoveChildren(Id n);

 private:
  friend class Reader;
  friend void Take(const Document& doc, Snapshot& into);
  // A node: its names and texts, and its place in the tree.
  struct Rec {
    Span a;                  // element, instruction: the name; the other kinds: the text
    Span b;                  // instruction: the text; element: its attributes (first in attrs_, count),
                             // or with kInPlace, where they stand in the file's text
                             // (values that read as they stand, none changed)
    Id parent = kNone;       // none for the root and for a node out of the tree
    Id first = kNone, last = kNone, next = kNone;
    mutable uint32_t kept = kNone;   // the node's text as Take wrote it, until it changes (kept_)
    uint8_t kind = kElement;
  };
  struct Attribute {
    Span name, value;
  };
  static constexpr uint32_t kInPlace = 0x80000000u;

  // A node's text as Take last wrote it, or for a node as read (not
  // checked), its place in the file's text until a writer finds that it
  // writes as it stands there.
  struct Kept {
    Part part;
    bool indented = false;
    bool checked = false;
  };
  std::string_view View(Span s) const {
    return s.at & Span::kOwn ? std::string_view(own_.data() + (s.at & ~Span::kOwn), s.size)
                             : std::string_view(text_->data() + s.at, s.size);
  }
  Span Own(std::string_view s);
  std::string_view Apart(std::string_view s, std::string& room) const;
  // Puts s where old was, in place when it fits in the document's own text.
  Span Replace(Span old, std::string_view s);
  void Drop(Span old);
  void Compact();
  // Drops the text kept for the node and for every node above it.
  void Changed(Id n);
  Id Add(Kind kind);
  // An element's attributes in place become entries of attrs_, to be changed.
  void Materialize(Id n);
  // The place in kept_ of the node's text, taken when it has none.
  uint32_t KeptSlot(Id n) const;

  std::shared_ptr<const std::string> text_ = std::make_shared<const std::string>();   // the file's text
  std::string own_;
  size_t dropped_ = 0;                      // bytes of own_ no longer pointed to
  std::vector<Rec> nodes_;
  std::vector<Attribute> attrs_;
  mutable std::vector<Kept> kept_;
  std::shared_ptr<Verdicts> verdicts_;
  mutable std::vector<uint32_t> freeKept_;   // places in kept_ no node holds
};

struct Codec {
  // The file's bytes, in the named encoding, as UTF-8; false when they are not valid in it.
  std::function<bool(const std::string& encoding, const std::string& bytes, std::string& utf8)> Decode;
  // UTF-8 as bytes in the named encoding; characters it cannot carry become
  // character references. false for an encoding it does not know.
  std::function<bool(const std::string& encoding, const std::string& utf8, std::string& bytes)> Encode;
};

// UTF-8 (also undeclared), US-ASCII, ISO-8859-1 and UTF-16 (also as UTF-16LE
// and UTF-16BE).
const Codec& PortableCodec();

// Parses a whole file. false, with the reason in `error`, for anything that
// is not a well-formed document of one root element. The second form keeps
// the bytes themselves (UTF-8 is read where it stands) and leaves `bytes` empty.
bool Parse(const std::string& bytes, Document& doc, std::string& error, const Codec& codec = PortableCodec());
bool Parse(std::string&& bytes, Document& doc, std::string& error, const Codec& codec = PortableCodec());
// The file's bytes for the document, in its declared encoding; one the codec
// cannot write is written in the encoding the file was read in, which a
// byte order mark names to the reader.
bool Write(const Document& doc, std::string& bytes, std::string& error, const Codec& codec = PortableCodec());
// The document as UTF-8 text, before the encoding.
std::string WriteText(const Document& doc);

// A document as the pieces of its text: the part before the root's children,
// each of the root's children (a host of the book with its channels) as it
// is written, and the part after them. A child's piece is kept until the
// node or one below it changes, and one that has not changed since the read
// is its place in the file's text, so taking a book of tens of thousands of
// hosts after a change writes the changed host alone and shares the rest:
// the window's thread takes it in a few milliseconds, and a writer on
// another thread joins the pieces (writing afresh those of a file that was
// not in the layout of a save).
struct Snapshot {
  std::string head, tail;
  std::vector<Part> parts;
  std::shared_ptr<Verdicts> verdicts;   // for the parts as read
};

// The snapshot of the document, in `into`'s room; refreshes the pieces the
// nodes keep. Not safe alongside another change or Take of the same document.
void Take(const Document& doc, Snapshot& into);
// The text the snapshot stands for: WriteText of the document as it was.
std::string WriteText(const Snapshot& snap);

// The name an encoding is declared by, for the codecs' comparisons.
bool SameEncoding(const std::string& a, const char* b);
// The encoding a document is written in: as declared, or when the codec
// cannot write that, the one it was read in.
std::string WritingEncoding(const Document& doc, const Codec& codec = PortableCodec());

}  // namespace bookxml
