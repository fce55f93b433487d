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
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace bookxml {

// The memory a read cuts its nodes and their lists from: a few large blocks
// instead of a million small allocations (the platform's heap made the
// reading of a large book mostly allocating). Nothing is given back before
// the pool goes, which is when the last node read into it goes. One thread
// at a time, as the document itself.
class Pool {
 public:
  void* Take(size_t size, size_t align) {
    size_t skip = (align - reinterpret_cast<uintptr_t>(at_) % align) % align;
    if (skip + size > left_) return Grow(size, align);
    void* p = at_ + skip;
    at_ += skip + size;
    left_ -= skip + size;
    return p;
  }

 private:
  void* Grow(size_t size, size_t align);
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* at_ = nullptr;
  size_t left_ = 0;
};

// A list's allocator: from the pool of the read that made the node, or from
// the heap for a node made apart from a read.
template <class T>
struct Pooled {
  using value_type = T;
  Pool* pool = nullptr;
  Pooled() = default;
  explicit Pooled(Pool* p) : pool(p) {}
  template <class U>
  Pooled(const Pooled<U>& o) : pool(o.pool) {}
  T* allocate(size_t n) {
    return pool ? static_cast<T*>(pool->Take(n * sizeof(T), alignof(T))) : std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, size_t n) {
    if (!pool) std::allocator<T>().deallocate(p, n);
  }
  template <class U>
  bool operator==(const Pooled<U>& o) const { return pool == o.pool; }
  template <class U>
  bool operator!=(const Pooled<U>& o) const { return pool != o.pool; }
};

struct Node;
using Attribute = std::pair<std::string, std::string>;
using Attributes = std::vector<Attribute, Pooled<Attribute>>;
using Children = std::vector<std::shared_ptr<Node>, Pooled<std::shared_ptr<Node>>>;

struct Node : std::enable_shared_from_this<Node> {
  enum Kind { kElement, kText, kCData, kComment, kInstruction, kDocumentType };
  Node() = default;
  explicit Node(Pool* pool) : attrs(Pooled<Attribute>(pool)), children(Pooled<std::shared_ptr<Node>>(pool)) {}
  Kind kind = kElement;
  std::string name;                                         // tag, or an instruction's target
  Attributes attrs;                                         // in the file's order
  std::string text;                                         // text, comment or instruction data; a document type as read
  // Shared, so that a holder of a node keeps it after it leaves the tree.
  Children children;
  Node* parent = nullptr;                                   // null for the root and for a node out of the tree
  // This node's text as Take wrote it (for the root's children), until it changes.
  mutable std::shared_ptr<const std::string> written;
  mutable bool writtenIndented = false;

  const std::string* Attr(const std::string& n) const;
  // Adds the attribute at the end or changes its value in place.
  void SetAttr(const std::string& n, const std::string& value);
  bool RemoveAttr(const std::string& n);
  // The element children, in order.
  std::vector<Node*> Elements() const;
  // Puts child before `before` (at the end when null or not a child); it
  // leaves the parent it had.
  void Insert(const std::shared_ptr<Node>& child, const Node* before = nullptr);
  // Takes a child out of the tree; false when it is not a child of this node.
  bool Remove(const Node* child);
  // Drops the text kept for this node and for every node above it; the
  // changes above call it, and so must a change made to the fields directly.
  void Changed();
  // The texts of the node and of every node below it, in order.
  std::string AllText() const;
};

struct Document {
  bool declared = false;                                    // an XML declaration heads the file
  std::vector<std::pair<std::string, std::string>> declaration;   // version, encoding, standalone as written
  std::vector<std::shared_ptr<Node>> prolog;                // comments, instructions and the document type before the root
  std::shared_ptr<Node> root;
  std::vector<std::shared_ptr<Node>> epilog;                // and after it
  std::string Encoding() const;                             // as declared; "" when not declared
  std::string readIn;                                       // the encoding the bytes were read in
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
// is not a well-formed document of one root element.
bool Parse(const std::string& bytes, Document& doc, std::string& error, const Codec& codec = PortableCodec());
// The file's bytes for the document, in its declared encoding; one the codec
// cannot write is written in the encoding the file was read in, which a
// byte order mark names to the reader.
bool Write(const Document& doc, std::string& bytes, std::string& error, const Codec& codec = PortableCodec());
// The document as UTF-8 text, before the encoding.
std::string WriteText(const Document& doc);

// A document as the pieces of its text: the part before the root's children,
// each of the root's children (a host of the book with its channels) as it
// is written, and the part after them. A child's piece is kept in the node
// until the node or one below it changes, so taking a book of tens of
// thousands of hosts after a change writes the changed host alone and shares
// the rest: the window's thread takes it in a few milliseconds, and a writer
// on another thread joins the pieces.
struct Snapshot {
  std::string head, tail;
  std::vector<std::shared_ptr<const std::string>> parts;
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
