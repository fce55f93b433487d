#include "recorder/hostbook/bookxml.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <utility>

namespace bookxml {

void* Pool::Grow(size_t size, size_t align) {
  // Blocks of 1 MiB; a list larger than that has a block of its own, and the
  // block being cut keeps its room.
  constexpr size_t kBlock = size_t(1) << 20;
  if (size + align > kBlock / 4) {
    blocks_.emplace_back(new char[size + align]);
    char* p = blocks_.back().get();
    return p + (align - reinterpret_cast<uintptr_t>(p) % align) % align;
  }
  blocks_.emplace_back(new char[kBlock]);
  at_ = blocks_.back().get();
  left_ = kBlock;
  return Take(size, align);
}

const std::string* Node::Attr(const std::string& n) const {
  for (const auto& a : attrs)
    if (a.first == n) return &a.second;
  return nullptr;
}

void Node::Changed() {
  for (Node* n = this; n; n = n->parent) n->written.reset();
}

void Node::SetAttr(const std::string& n, const std::string& value) {
  Changed();
  for (auto& a : attrs)
    if (a.first == n) {
      a.second = value;
      return;
    }
  attrs.emplace_back(n, value);
}

bool Node::RemoveAttr(const std::string& n) {
  Changed();
  for (auto it = attrs.begin(); it != attrs.end(); ++it)
    if (it->first == n) {
      attrs.erase(it);
      return true;
    }
  return false;
}

std::vector<Node*> Node::Elements() const {
  std::vector<Node*> out;
  for (const auto& c : children)
    if (c->kind == kElement) out.push_back(c.get());
  return out;
}

void Node::Insert(const std::shared_ptr<Node>& child, const Node* before) {
  std::shared_ptr<Node> keep = child;
  if (keep->parent) keep->parent->Remove(keep.get());
  auto at = children.end();
  for (auto it = children.begin(); it != children.end(); ++it)
    if (it->get() == before) at = it;
  children.insert(at, keep);
  keep->parent = this;
  Changed();
}

bool Node::Remove(const Node* child) {
  for (auto it = children.begin(); it != children.end(); ++it)
    if (it->get() == child) {
      (*it)->parent = nullptr;
      children.erase(it);
      Changed();
      return true;
    }
  return false;
}

std::string Node::AllText() const {
  if (kind == kText || kind == kCData) return text;
  std::string out;
  if (kind == kElement)
    for (const auto& c : children) out += c->AllText();
  return out;
}

std::string Document::Encoding() const {
  for (const auto& a : declaration)
    if (a.first == "encoding") return a.second;
  return "";
}

bool SameEncoding(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

namespace {

void PutUtf8(uint32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The next character of UTF-8 text; false for bytes that are not UTF-8.
bool NextUtf8(const std::string& s, size_t& i, uint32_t& c) {
  const unsigned char b = static_cast<unsigned char>(s[i]);
  int n = 0;
  uint32_t min = 0;
  if (b < 0x80) {
    c = b;
    ++i;
    return true;
  } else if ((b & 0xE0) == 0xC0) {
    n = 1, c = b & 0x1F, min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    n = 2, c = b & 0x0F, min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    n = 3, c = b & 0x07, min = 0x10000;
  } else {
    return false;
  }
  if (s.size() - i <= static_cast<size_t>(n)) return false;
  for (int k = 1; k <= n; ++k) {
    const unsigned char t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) return false;
    c = (c << 6) | (t & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return false;
  i += static_cast<size_t>(n) + 1;
  return true;
}

bool ValidUtf8(const std::string& s, size_t from = 0) {
  uint32_t c;
  for (size_t i = from; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;   // most of a book, taken without a call
      continue;
    }
    if (!NextUtf8(s, i, c)) return false;
  }
  return true;
}

// 1 for UTF-16 with the low byte first (as UTF-16 is written), 2 for
// UTF-16BE, 0 for any other encoding.
int Utf16Order(const std::string& enc) {
  if (SameEncoding(enc, "UTF-16") || SameEncoding(enc, "UTF-16LE")) return 1;
  return SameEncoding(enc, "UTF-16BE") ? 2 : 0;
}

bool PortableDecode(const std::string& enc, const std::string& bytes, std::string& utf8) {
  if (enc.empty() || SameEncoding(enc, "UTF-8") || SameEncoding(enc, "UTF8")) {
    utf8 = bytes;
    return ValidUtf8(utf8);
  }
  if (SameEncoding(enc, "US-ASCII")) {
    for (char b : bytes)
      if (static_cast<unsigned char>(b) >= 0x80) return false;
    utf8 = bytes;
    return true;
  }
  if (SameEncoding(enc, "ISO-8859-1") || SameEncoding(enc, "LATIN1")) {
    utf8.clear();
    for (char b : bytes) PutUtf8(static_cast<unsigned char>(b), utf8);
    return true;
  }
  if (const int order = Utf16Order(enc)) {
    if (bytes.size() % 2) return false;
    const size_t lo = order == 2 ? 1 : 0, hi = 1 - lo;
    auto unit = [&](size_t i) {
      return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + lo]) |
                                   static_cast<unsigned char>(bytes[i + hi]) << 8);
    };
    utf8.clear();
    for (size_t i = 0; i < bytes.size(); i += 2) {
      uint32_t c = unit(i);
      if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
        const uint32_t low = unit(i + 2);
        if (low < 0xDC00 || low >= 0xE000) return false;
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      } else if (c >= 0xD800 && c < 0xE000) {
        return false;
      }
      PutUtf8(c, utf8);
    }
    return true;
  }
  return false;
}

void PutRef(uint32_t c, std::string& out) {
  char ref[16];
  std::snprintf(ref, sizeof ref, "&#x%X;", static_cast<unsigned>(c));
  out += ref;
}

bool PortableEncode(const std::string& enc, const std::string& utf8, std::string& bytes) {
  if (enc.empty() || SameEncoding(enc, "UTF-8") || SameEncoding(enc, "UTF8")) {
    bytes = utf8;
    return true;
  }
  const bool ascii = SameEncoding(enc, "US-ASCII");
  const bool latin = SameEncoding(enc, "ISO-8859-1") || SameEncoding(enc, "LATIN1");
  const int order = Utf16Order(enc);
  const bool utf16 = order != 0;
  if (!ascii && !latin && !utf16) return false;
  bytes.clear();
  // With its byte order mark, which tells the reader the order whatever the name.
  if (utf16) bytes = order == 2 ? "\xFE\xFF" : "\xFF\xFE";
  uint32_t c;
  for (size_t i = 0; i < utf8.size();) {
    if (!NextUtf8(utf8, i, c)) return false;
    if (utf16) {
      auto put = [&bytes, order](uint32_t u) {
        const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
        bytes += order == 2 ? hi : lo;
        bytes += order == 2 ? lo : hi;
      };
      if (c >= 0x10000) {
        put(0xD800 + ((c - 0x10000) >> 10));
        put(0xDC00 + ((c - 0x10000) & 0x3FF));
      } else {
        put(c);
      }
    } else if (c < (ascii ? 0x80u : 0x100u)) {
      bytes += static_cast<char>(c);
    } else {
      PutRef(c, bytes);
    }
  }
  return true;
}

// ---- reading

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsNameChar(char c) {
  return !IsSpace(c) && c != '/' && c != '>' && c != '<' && c != '=' && c != '"' && c != '\'' && c != '&' &&
         c != '?' && c != '!' && c != 0;
}

bool IsXmlChar(uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// The allocator of the nodes a read makes: each node keeps the pool it was
// cut from, so a node kept after its document went stays whole.
template <class T>
struct PoolKeeper {
  using value_type = T;
  std::shared_ptr<Pool> pool;
  explicit PoolKeeper(std::shared_ptr<Pool> p) : pool(std::move(p)) {}
  template <class U>
  PoolKeeper(const PoolKeeper<U>& o) : pool(o.pool) {}
  T* allocate(size_t n) { return static_cast<T*>(pool->Take(n * sizeof(T), alignof(T))); }
  void deallocate(T*, size_t) {}
  template <class U>
  bool operator==(const PoolKeeper<U>& o) const { return pool == o.pool; }
  template <class U>
  bool operator!=(const PoolKeeper<U>& o) const { return pool != o.pool; }
};

class Reader {
 public:
  // Reads text from `from` on.
  Reader(const std::string& text, size_t from, std::string& error)
      : s_(text), error_(error), from_(from), pos_(from), pool_(std::make_shared<Pool>()), keeper_(pool_) {}

  bool Document(bookxml::Document& doc) {
    if (s_.compare(pos_, 5, "<?xml") == 0 && s_.size() > pos_ + 5 && IsSpace(s_[pos_ + 5])) {
      pos_ += 5;
      if (!PseudoAttributes(doc.declaration)) return false;
      doc.declared = true;
    }
    bool rooted = false, typed = false;
    for (;;) {
      SkipSpace();
      if (pos_ >= s_.size()) break;
      if (s_[pos_] != '<') return Fail("text outside the root element");
      auto n = NewNode();
      if (Starts("<!--")) {
        if (!Comment(*n)) return false;
      } else if (Starts("<?")) {
        if (!Instruction(*n)) return false;
      } else if (Starts("<!DOCTYPE")) {
        if (rooted || typed) return Fail("a document type out of place");
        const size_t from = pos_;
        if (!DocumentType()) return false;
        typed = true;
        // Kept as it stands, to be written back so.
        n->kind = Node::kDocumentType;
        n->text = Normalised(s_.substr(from, pos_ - from));
      } else if (Starts("<!")) {
        return Fail("markup that is not allowed here");
      } else {
        if (rooted) return Fail("a second root element");
        if (!Element(*n, 0)) return false;
        doc.root = n;
        rooted = true;
        continue;
      }
      (rooted ? doc.epilog : doc.prolog).push_back(n);
    }
    if (!rooted) return Fail("the document has no root element");
    return true;
  }

 private:
  bool Fail(const std::string& why) {
    size_t line = 1;
    for (size_t i = 0; i < pos_ && i < s_.size(); ++i) line += s_[i] == '\n';
    error_ = why + ", line " + std::to_string(line);
    return false;
  }
  bool Starts(const char* p) const { return s_.compare(pos_, std::strlen(p), p) == 0; }
  // Past the end of what starts at pos_ and ends with `end`.
  bool SkipPast(const char* end, const char* what) {
    const size_t at = s_.find(end, pos_);
    if (at == std::string::npos) return Fail("an unterminated " + std::string(what));
    pos_ = at + std::strlen(end);
    return true;
  }
  // A document type is kept but not acted on: nothing is validated and no external
  // declaration is fetched. Declarations of its own that would change what
  // the document says (entities, attribute defaults, parameter entities) are
  // refused rather than ignored.
  bool DocumentType() {
    pos_ += 9;
    if (pos_ >= s_.size() || !IsSpace(s_[pos_])) return Fail("a bad document type");
    SkipSpace();
    std::string word;
    if (!Name(word)) return false;
    for (;;) {
      SkipSpace();
      if (pos_ >= s_.size()) return Fail("an unterminated document type");
      const char c = s_[pos_];
      if (c == '>') {
        ++pos_;
        return true;
      }
      if (c == '"' || c == '\'') {
        ++pos_;
        if (!SkipPast(c == '"' ? "\"" : "'", "document type")) return false;
      } else if (c == '[') {
        ++pos_;
        if (!DeclarationsOfItsOwn()) return false;
      } else if (!Name(word)) {
        return false;
      }
    }
  }
  bool DeclarationsOfItsOwn() {
    for (;;) {
      SkipSpace();
      if (pos_ >= s_.size()) return Fail("an unterminated document type");
      if (s_[pos_] == ']') {
        ++pos_;
        return true;
      }
      if (Starts("<!--")) {
        if (!SkipPast("-->", "comment")) return false;
      } else if (Starts("<?")) {
        if (!SkipPast("?>", "instruction")) return false;
      } else if (s_[pos_] == '%' || Starts("<!ENTITY") || Starts("<!ATTLIST")) {
        return Fail("a document type that declares entities or attributes is not read");
      } else if (Starts("<!")) {
        // An element or notation declaration: up to its '>', past quoted texts.
        pos_ += 2;
        while (pos_ < s_.size() && s_[pos_] != '>') {
          const char q = s_[pos_++];
          if ((q == '"' || q == '\'') && !SkipPast(q == '"' ? "\"" : "'", "document type")) return false;
        }
        if (pos_ >= s_.size()) return Fail("an unterminated document type");
        ++pos_;
      } else {
        return Fail("a bad document type");
      }
    }
  }
  void SkipSpace() {
    while (pos_ < s_.size() && IsSpace(s_[pos_])) ++pos_;
  }
  bool Name(std::string& out) {
    size_t b = pos_;
    while (pos_ < s_.size() && IsNameChar(s_[pos_])) ++pos_;
    if (pos_ == b || (s_[b] >= '0' && s_[b] <= '9') || s_[b] == '-' || s_[b] == '.') return Fail("a bad name");
    out.assign(s_, b, pos_ - b);
    return true;
  }
  // A reference after '&', appended to out as UTF-8.
  bool Reference(std::string& out) {
    // A character reference may carry any count of leading zeros.
    size_t semi = pos_ + 1;
    while (semi < s_.size() && s_[semi] != ';' && IsNameChar(s_[semi])) ++semi;
    if (semi >= s_.size() || s_[semi] != ';') return Fail("an unterminated reference");
    std::string r(s_, pos_ + 1, semi - pos_ - 1);
    pos_ = semi + 1;
    if (r == "lt") out += '<';
    else if (r == "gt") out += '>';
    else if (r == "amp") out += '&';
    else if (r == "quot") out += '"';
    else if (r == "apos") out += '\'';
    else if (r.size() > 1 && r[0] == '#') {
      const bool hex = r[1] == 'x';
      const size_t from = hex ? 2 : 1;
      if (from >= r.size()) return Fail("a bad character reference");
      uint32_t c = 0;
      for (size_t i = from; i < r.size(); ++i) {
        char d = r[i];
        int v;
        if (d >= '0' && d <= '9') v = d - '0';
        else if (hex && d >= 'a' && d <= 'f') v = d - 'a' + 10;
        else if (hex && d >= 'A' && d <= 'F') v = d - 'A' + 10;
        else return Fail("a bad character reference");
        c = c * (hex ? 16 : 10) + static_cast<uint32_t>(v);
        if (c > 0x10FFFF) return Fail("a bad character reference");
      }
      if (!IsXmlChar(c)) return Fail("a reference to a character XML does not allow");
      PutUtf8(c, out);
    } else {
      return Fail("an unknown entity &" + r + ";");
    }
    return true;
  }
  bool Value(std::string& out) {
    if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\'')) return Fail("an attribute value without quotes");
    const char q = s_[pos_++];
    out.clear();
    while (pos_ < s_.size() && s_[pos_] != q) {
      char c = s_[pos_];
      if (c == '<') return Fail("'<' in an attribute value");
      if (c == '&') {
        if (!Reference(out)) return false;
        continue;
      }
      // The parser's normalisation: each line end or tab in a value is one space.
      if (c == '\r') {
        out += ' ';
        pos_ += (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\n') ? 2 : 1;
        continue;
      }
      out += (c == '\n' || c == '\t') ? ' ' : c;
      ++pos_;
    }
    if (pos_ >= s_.size()) return Fail("an unterminated attribute value");
    ++pos_;
    return true;
  }
  bool PseudoAttributes(std::vector<std::pair<std::string, std::string>>& out) {
    for (;;) {
      SkipSpace();
      if (Starts("?>")) {
        pos_ += 2;
        return true;
      }
      std::string n, v;
      if (!Name(n)) return false;
      SkipSpace();
      if (pos_ >= s_.size() || s_[pos_] != '=') return Fail("a bad declaration");
      ++pos_;
      SkipSpace();
      if (!Value(v)) return false;
      out.emplace_back(n, v);
    }
  }
  bool Comment(Node& n) {
    size_t end = s_.find("-->", pos_ + 4);
    if (end == std::string::npos) return Fail("an unterminated comment");
    n.kind = Node::kComment;
    n.text = Normalised(s_.substr(pos_ + 4, end - pos_ - 4));
    if (n.text.find("--") != std::string::npos) return Fail("\"--\" in a comment");
    pos_ = end + 3;
    return true;
  }
  bool Instruction(Node& n) {
    pos_ += 2;
    if (!Name(n.name)) return false;
    if (SameEncoding(n.name, "xml")) return Fail("a misplaced XML declaration");
    size_t end = s_.find("?>", pos_);
    if (end == std::string::npos) return Fail("an unterminated instruction");
    if (pos_ < end && !IsSpace(s_[pos_])) return Fail("a bad instruction");
    SkipSpace();
    n.kind = Node::kInstruction;
    n.text = Normalised(s_.substr(pos_ < end ? pos_ : end, pos_ < end ? end - pos_ : 0));
    pos_ = end + 2;
    return true;
  }
  static std::string Normalised(const std::string& t) {
    std::string out;
    out.reserve(t.size());
    for (size_t i = 0; i < t.size(); ++i) {
      if (t[i] == '\r') {
        out += '\n';
        if (i + 1 < t.size() && t[i + 1] == '\n') ++i;
      } else {
        out += t[i];
      }
    }
    return out;
  }
  std::shared_ptr<Node> NewNode() { return std::allocate_shared<Node>(keeper_, pool_.get()); }
  bool Element(Node& el, int depth) {
    if (depth > 256) return Fail("elements nested too deep");
    ++pos_;
    el.kind = Node::kElement;
    if (!Name(el.name)) return false;
    // The attributes and the children are gathered in lists kept for the
    // read (one for each depth) and then moved to the element's own, which
    // takes them in one piece of the exact size.
    if (attrs_.size() <= static_cast<size_t>(depth)) attrs_.resize(static_cast<size_t>(depth) + 1);
    if (children_.size() <= static_cast<size_t>(depth)) children_.resize(static_cast<size_t>(depth) + 1);
    std::vector<Attribute>& attrs = attrs_[static_cast<size_t>(depth)];
    attrs.clear();
    const int tag = Attributes(attrs);
    if (tag < 0) return false;
    if (!attrs.empty()) {
      el.attrs.reserve(attrs.size());
      for (auto& a : attrs) el.attrs.emplace_back(std::move(a.first), std::move(a.second));
      attrs.clear();
    }
    if (tag == kClosed) return true;
    std::vector<std::shared_ptr<Node>>& children = children_[static_cast<size_t>(depth)];
    children.clear();
    const bool ok = Content(el, children, depth);
    if (ok && !children.empty()) {
      el.children.reserve(children.size());
      for (auto& c : children) el.children.push_back(std::move(c));
    }
    children.clear();
    return ok;
  }
  // The attributes up to the tag's end: kClosed for an element closed in its
  // own tag ("/>"), kOpen for one with content, -1 for a bad tag.
  static constexpr int kOpen = 0, kClosed = 1;
  int Attributes(std::vector<Attribute>& attrs) {
    for (;;) {
      const size_t before = pos_;
      SkipSpace();
      if (pos_ >= s_.size()) return Fail("an unterminated tag"), -1;
      if (Starts("/>")) {
        pos_ += 2;
        return kClosed;
      }
      if (s_[pos_] == '>') {
        ++pos_;
        return kOpen;
      }
      if (pos_ == before) return Fail("attributes without space between them"), -1;
      std::string n, v;
      if (!Name(n)) return -1;
      SkipSpace();
      if (pos_ >= s_.size() || s_[pos_] != '=') return Fail("an attribute without a value"), -1;
      ++pos_;
      SkipSpace();
      if (!Value(v)) return -1;
      for (const auto& a : attrs)
        if (a.first == n) return Fail("the attribute \"" + n + "\" twice"), -1;
      attrs.emplace_back(std::move(n), std::move(v));
    }
  }
  // What follows an element's start tag, up to its end tag.
  bool Content(Node& el, std::vector<std::shared_ptr<Node>>& children, int depth) {
    for (;;) {
      if (pos_ >= s_.size()) return Fail("the element <" + el.name + "> is not closed");
      if (Starts("</")) {
        pos_ += 2;
        std::string n;
        if (!Name(n)) return false;
        if (n != el.name) return Fail("</" + n + "> closes <" + el.name + ">");
        SkipSpace();
        if (pos_ >= s_.size() || s_[pos_] != '>') return Fail("a bad end tag");
        ++pos_;
        return true;
      }
      auto child = NewNode();
      Node& c = *child;
      c.parent = &el;
      if (Starts("<!--")) {
        if (!Comment(c)) return false;
      } else if (Starts("<![CDATA[")) {
        size_t end = s_.find("]]>", pos_ + 9);
        if (end == std::string::npos) return Fail("an unterminated CDATA section");
        c.kind = Node::kCData;
        c.text = Normalised(s_.substr(pos_ + 9, end - pos_ - 9));
        pos_ = end + 3;
      } else if (Starts("<?")) {
        if (!Instruction(c)) return false;
      } else if (Starts("<!")) {
        return Fail("markup that is not allowed here");
      } else if (s_[pos_] == '<') {
        if (!Element(c, depth + 1)) return false;
      } else {
        c.kind = Node::kText;
        while (pos_ < s_.size() && s_[pos_] != '<') {
          char ch = s_[pos_];
          if (ch == '&') {
            if (!Reference(c.text)) return false;
            continue;
          }
          if (ch == '\r') {
            c.text += '\n';
            pos_ += (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\n') ? 2 : 1;
            continue;
          }
          if (ch == '>' && pos_ >= from_ + 2 && s_.compare(pos_ - 2, 2, "]]") == 0) return Fail("\"]]>\" in a text");
          c.text += ch;
          ++pos_;
        }
        // A text next to a CDATA section or a reference stays one node.
        if (!children.empty() && children.back()->kind == Node::kText) {
          children.back()->text += c.text;
          continue;
        }
      }
      children.push_back(std::move(child));
    }
  }

  const std::string& s_;
  std::string& error_;
  const size_t from_;
  size_t pos_;
  std::shared_ptr<Pool> pool_;
  PoolKeeper<Node> keeper_;
  // A deque, whose elements stay where they are as it grows: an element's
  // list is held while the elements inside it are read.
  std::deque<std::vector<Attribute>> attrs_;
  std::deque<std::vector<std::shared_ptr<Node>>> children_;
};

// The encoding a file's bytes are in: a byte order mark, else the declaration.
// bigEndian: UTF-16 with the high byte first, which the codecs take swapped.
std::string SniffEncoding(const std::string& bytes, size_t& skip, bool& bigEndian) {
  skip = 0;
  bigEndian = false;
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    skip = 3;
    return "UTF-8";
  }
  if (bytes.compare(0, 2, "\xFF\xFE") == 0) {
    skip = 2;
    return "UTF-16";
  }
  // UTF-16 without a byte order mark shows in the declaration's first two
  // characters, as XML's own detection of the encoding has it.
  if (bytes.compare(0, 4, std::string("<\0?\0", 4)) == 0) return "UTF-16";
  if (bytes.compare(0, 2, "\xFE\xFF") == 0) {
    skip = 2;
    bigEndian = true;
    return "UTF-16";
  }
  if (bytes.compare(0, 4, std::string("\0<\0?", 4)) == 0) {
    bigEndian = true;
    return "UTF-16";
  }
  if (bytes.compare(0, 5, "<?xml") != 0) return "";
  const size_t end = bytes.find("?>");
  size_t e = bytes.find("encoding", 5);
  if (end == std::string::npos || e == std::string::npos || e > end) return "";
  e += 8;
  while (e < end && IsSpace(bytes[e])) ++e;
  if (e >= end || bytes[e] != '=') return "";
  ++e;
  while (e < end && IsSpace(bytes[e])) ++e;
  if (e >= end || (bytes[e] != '"' && bytes[e] != '\'')) return "";
  const size_t close = bytes.find(bytes[e], e + 1);
  if (close == std::string::npos || close > end) return "";
  return bytes.substr(e + 1, close - e - 1);
}

// ---- writing

void Escape(const std::string& v, bool attribute, std::string& out) {
  size_t run = 0;   // the start of the characters that go out as they are
  for (size_t i = 0; i < v.size(); ++i) {
    const char* with = nullptr;
    switch (v[i]) {
      case '&': with = "&amp;"; break;
      case '<': with = "&lt;"; break;
      case '>': with = "&gt;"; break;
      case '"': with = attribute ? "&quot;" : nullptr; break;
      case '\n': with = attribute ? "&#10;" : "\r\n"; break;
      case '\r': with = "&#13;"; break;
      case '\t': with = attribute ? "&#9;" : nullptr; break;
      default: break;
    }
    if (!with) continue;
    out.append(v, run, i - run);
    out += with;
    run = i + 1;
  }
  out.append(v, run, std::string::npos);
}

void Lines(const std::string& t, std::string& out) {
  for (char c : t) {
    if (c == '\n') out += '\r';
    out += c;
  }
}

void WriteAttributes(const Node& n, std::string& out) {
  for (const auto& a : n.attrs) {
    out += ' ';
    out += a.first;
    out += "=\"";
    Escape(a.second, true, out);
    out += '"';
  }
}

bool Indented(const Node& n, bool format) {
  for (const auto& c : n.children)
    if (c->kind == Node::kText || c->kind == Node::kCData) return false;
  return format;
}

// The DOM's layout: an element none of whose children is a text (or CDATA) has each
// child on a line of its own, indented by tabs, down to the first element
// that holds a text; below that everything is written as it stands.
void WriteNode(const Node& n, std::string& out, int level, bool format) {
  switch (n.kind) {
    case Node::kText: Escape(n.text, false, out); return;
    case Node::kCData:
      out += "<![CDATA[";
      Lines(n.text, out);
      out += "]]>";
      return;
    case Node::kComment:
      out += "<!--";
      Lines(n.text, out);
      out += "-->";
      return;
    case Node::kDocumentType: Lines(n.text, out); return;
    case Node::kInstruction:
      out += "<?" + n.name;
      if (!n.text.empty()) out += " ";
      Lines(n.text, out);
      out += "?>";
      return;
    case Node::kElement: break;
  }
  out += '<';
  out += n.name;
  WriteAttributes(n, out);
  if (n.children.empty()) {
    out += "/>";
    return;
  }
  out += '>';
  const bool indent = Indented(n, format);
  if (indent) out += "\r\n";
  for (const auto& c : n.children) {
    if (indent) out.append(static_cast<size_t>(level) + 1, '\t');
    WriteNode(*c, out, level + 1, indent);
    if (indent) out += "\r\n";
  }
  if (indent) out.append(static_cast<size_t>(level), '\t');
  out += "</";
  out += n.name;
  out += '>';
}

}  // namespace

const Codec& PortableCodec() {
  static const Codec codec{PortableDecode, PortableEncode};
  return codec;
}

bool Parse(const std::string& bytes, Document& doc, std::string& error, const Codec& codec) {
  doc = Document();
  size_t skip = 0;
  bool bigEndian = false;
  std::string encoding = SniffEncoding(bytes, skip, bigEndian);
  // UTF-8 is the tree's own form: the file's bytes are read where they are,
  // checked but not copied (a copy of a large book costs as much again in
  // fresh memory as the reading). Any other encoding is turned by the codec.
  const bool own = !bigEndian && (encoding.empty() || SameEncoding(encoding, "UTF-8") || SameEncoding(encoding, "UTF8"));
  std::string text;
  size_t from = 0;
  if (own) {
    from = skip;
    if (!ValidUtf8(bytes, from)) {
      error = encoding.empty() ? "the bytes are not UTF-8" : "the bytes are not " + encoding;
      return false;
    }
  } else {
    std::string body = bytes.substr(skip);
    if (bigEndian)
      for (size_t i = 0; i + 1 < body.size(); i += 2) std::swap(body[i], body[i + 1]);
    if (!codec.Decode(encoding, body, text)) {
      error = encoding.empty() ? "the bytes are not UTF-8" : "the bytes are not " + encoding;
      return false;
    }
  }
  const std::string& source = own ? bytes : text;
  doc.readIn = encoding;
  uint32_t c;
  for (size_t i = from; i < source.size();) {
    const unsigned char b = static_cast<unsigned char>(source[i]);
    if (b >= 0x20 && b < 0x80) {
      ++i;
      continue;
    }
    if (!NextUtf8(source, i, c) || !IsXmlChar(c)) {
      error = "a character XML does not allow";
      return false;
    }
  }
  return Reader(source, from, error).Document(doc);
}

std::string WriteText(const Document& doc) {
  std::string out;
  // A saved book is about as long as its count of nodes allows; growing a
  // string of megabytes step by step costs more than the writing.
  size_t nodes = 0;
  if (doc.root) {
    std::vector<const Node*> walk{doc.root.get()};
    while (!walk.empty()) {
      const Node* n = walk.back();
      walk.pop_back();
      nodes += 1 + n->attrs.size();
      for (const auto& c : n->children) walk.push_back(c.get());
    }
  }
  out.reserve(nodes * 24 + 256);
  if (doc.declared) {
    out += "<?xml";
    for (const auto& a : doc.declaration) out += " " + a.first + "=\"" + a.second + "\"";
    out += "?>\r\n";
  }
  for (const auto& n : doc.prolog) {
    WriteNode(*n, out, 0, true);
    out += "\r\n";
  }
  if (doc.root) {
    WriteNode(*doc.root, out, 0, true);
    out += "\r\n";
  }
  for (const auto& n : doc.epilog) {
    WriteNode(*n, out, 0, true);
    out += "\r\n";
  }
  return out;
}

std::string WritingEncoding(const Document& doc, const Codec& codec) {
  std::string declared = doc.Encoding(), ignored;
  if (codec.Encode(declared, std::string(), ignored)) return declared;
  return doc.readIn;
}

bool Write(const Document& doc, std::string& bytes, std::string& error, const Codec& codec) {
  const std::string encoding = WritingEncoding(doc, codec);
  if (!codec.Encode(encoding, WriteText(doc), bytes)) {
    error = "cannot write the encoding " + encoding;
    return false;
  }
  return true;
}

void Take(const Document& doc, Snapshot& into) {
  into.head.clear();
  into.tail.clear();
  into.parts.clear();
  std::string& head = into.head;
  if (doc.declared) {
    head += "<?xml";
    for (const auto& a : doc.declaration) head += " " + a.first + "=\"" + a.second + "\"";
    head += "?>\r\n";
  }
  for (const auto& n : doc.prolog) {
    WriteNode(*n, head, 0, true);
    head += "\r\n";
  }
  std::string& tail = into.tail;
  if (const Node* root = doc.root.get()) {
    // As WriteNode writes the root, with its children's texts kept.
    head += '<';
    head += root->name;
    WriteAttributes(*root, head);
    if (root->children.empty()) {
      head += "/>";
    } else {
      head += '>';
      const bool indent = Indented(*root, true);
      if (indent) head += "\r\n";
      into.parts.reserve(root->children.size());
      // Written in one room and kept at its exact size: no growing steps for each.
      std::string text;
      for (const auto& c : root->children) {
        if (!c->written || c->writtenIndented != indent) {
          text.clear();
          if (indent) text += '\t';
          WriteNode(*c, text, 1, indent);
          if (indent) text += "\r\n";
          c->written = std::make_shared<const std::string>(text);
          c->writtenIndented = indent;
        }
        into.parts.push_back(c->written);
      }
      tail += "</";
      tail += root->name;
      tail += '>';
    }
    tail += "\r\n";
  }
  for (const auto& n : doc.epilog) {
    WriteNode(*n, tail, 0, true);
    tail += "\r\n";
  }
}

std::string WriteText(const Snapshot& snap) {
  size_t size = snap.head.size() + snap.tail.size();
  for (const auto& p : snap.parts) size += p->size();
  std::string out;
  out.reserve(size);
  out += snap.head;
  for (const auto& p : snap.parts) out += *p;
  out += snap.tail;
  return out;
}

}  // namespace bookxml
