#include "recorder/hostbook/bookxml.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <utility>

namespace bookxml {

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

void Escape(std::string_view v, bool attribute, std::string& out) {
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
    out.append(v.data() + run, i - run);
    out += with;
    run = i + 1;
  }
  out.append(v.data() + run, v.size() - run);
}

void Lines(std::string_view t, std::string& out) {
  for (char c : t) {
    if (c == '\n') out += '\r';
    out += c;
  }
}

void WriteAttributes(const Document& doc, Id n, std::string& out) {
  uint32_t cursor = 0;
  std::string_view name, value;
  while (doc.NextAttr(n, cursor, name, value)) {
    out += ' ';
    out += name;
    out += "=\"";
    Escape(value, true, out);
    out += '"';
  }
}

bool Indented(const Document& doc, Id n, bool format) {
  for (Id c = doc.FirstChild(n); c != kNone; c = doc.Next(c))
    if (doc.KindOf(c) == kText || doc.KindOf(c) == kCData) return false;
  return format;
}

// The DOM's layout: an element none of whose children is a text (or CDATA) has each
// child on a line of its own, indented by tabs, down to the first element
// that holds a text; below that everything is written as it stands.
void WriteNode(const Document& doc, Id n, std::string& out, int level, bool format) {
  switch (doc.KindOf(n)) {
    case kText: Escape(doc.Text(n), false, out); return;
    case kCData:
      out += "<![CDATA[";
      Lines(doc.Text(n), out);
      out += "]]>";
      return;
    case kComment:
      out += "<!--";
      Lines(doc.Text(n), out);
      out += "-->";
      return;
    case kDocumentType: Lines(doc.Text(n), out); return;
    case kInstruction:
      out += "<?";
      out += doc.Name(n);
      if (!doc.Text(n).empty()) out += " ";
      Lines(doc.Text(n), out);
      out += "?>";
      return;
    case kElement: break;
  }
  out += '<';
  out += doc.Name(n);
  WriteAttributes(doc, n, out);
  if (!doc.HasChildren(n)) {
    out += "/>";
    return;
  }
  out += '>';
  const bool indent = Indented(doc, n, format);
  if (indent) out += "\r\n";
  for (Id c = doc.FirstChild(n); c != kNone; c = doc.Next(c)) {
    if (indent) out.append(static_cast<size_t>(level) + 1, '\t');
    WriteNode(doc, c, out, level + 1, indent);
    if (indent) out += "\r\n";
  }
  if (indent) out.append(static_cast<size_t>(level), '\t');
  out += "</";
  out += doc.Name(n);
  out += '>';
}

void WriteHead(const Document& doc, std::string& out) {
  if (doc.declared) {
    out += "<?xml";
    for (const auto& a : doc.declaration) out += " " + a.first + "=\"" + a.second + "\"";
    out += "?>\r\n";
  }
  for (Id n : doc.prolog) {
    WriteNode(doc, n, out, 0, true);
    out += "\r\n";
  }
}

void WriteEpilog(const Document& doc, std::string& out) {
  for (Id n : doc.epilog) {
    WriteNode(doc, n, out, 0, true);
    out += "\r\n";
  }
}

}  // namespace

// ---- the document

std::string Document::AllText(Id n) const {
  const Kind kind = KindOf(n);
  if (kind == kText || kind == kCData) return std::string(Text(n));
  std::string out;
  if (kind == kElement)
    for (Id c = FirstChild(n); c != kNone; c = Next(c)) out += AllText(c);
  return out;
}

std::vector<Id> Document::Children(Id n) const {
  std::vector<Id> out;
  for (Id c = FirstChild(n); c != kNone; c = Next(c)) out.push_back(c);
  return out;
}

std::vector<Id> Document::Elements(Id n) const {
  std::vector<Id> out;
  for (Id c = FirstChild(n); c != kNone; c = Next(c))
    if (KindOf(c) == kElement) out.push_back(c);
  return out;
}

bool Document::NextAttr(Id n, uint32_t& cursor, std::string_view& name, std::string_view& value) const {
  const Rec& r = nodes_[n];
  if (r.kind != kElement) return false;
  if (!(r.b.at & kInPlace)) {
    if (cursor >= r.b.size) return false;
    const Attribute& a = attrs_[r.b.at + cursor++];
    name = View(a.name);
    value = View(a.value);
    return true;
  }
  // In the start tag as the read found it: name, '=', a quoted value, with
  // space around the '=' and between them; the cursor is where the next begins.
  const std::string& t = *text_;
  size_t p = cursor ? cursor : (r.b.at & ~kInPlace);
  while (p < t.size() && IsSpace(t[p])) ++p;
  if (p >= t.size() || !IsNameChar(t[p])) return false;
  const size_t from = p;
  while (p < t.size() && IsNameChar(t[p])) ++p;
  name = std::string_view(t.data() + from, p - from);
  while (p < t.size() && IsSpace(t[p])) ++p;
  ++p;   // '='
  while (p < t.size() && IsSpace(t[p])) ++p;
  if (p >= t.size()) return false;
  const char quote = t[p++];
  const size_t end = t.find(quote, p);
  if (end == std::string::npos) return false;
  value = std::string_view(t.data() + p, end - p);
  cursor = static_cast<uint32_t>(end + 1);
  return true;
}

bool Document::Attr(Id n, std::string_view name, std::string_view& value) const {
  uint32_t cursor = 0;
  std::string_view a, v;
  while (NextAttr(n, cursor, a, v))
    if (a == name) {
      value = v;
      return true;
    }
  return false;
}

std::string_view Document::AttrName(Id n, int i) const {
  uint32_t cursor = 0;
  std::string_view a, v;
  for (int k = 0; NextAttr(n, cursor, a, v); ++k)
    if (k == i) return a;
  return {};
}

std::string_view Document::AttrValue(Id n, int i) const {
  uint32_t cursor = 0;
  std::string_view a, v;
  for (int k = 0; NextAttr(n, cursor, a, v); ++k)
    if (k == i) return v;
  return {};
}

void Document::Materialize(Id n) {
  Rec& r = nodes_[n];
  if (r.kind != kElement || !(r.b.at & kInPlace)) return;
  if (attrs_.size() + r.b.size >= kNone) throw std::length_error("too many attributes");
  const uint32_t first = static_cast<uint32_t>(attrs_.size());
  uint32_t cursor = 0;
  std::string_view a, v;
  while (NextAttr(n, cursor, a, v)) {
    const Span name{static_cast<uint32_t>(a.data() - text_->data()), static_cast<uint32_t>(a.size())};
    const Span value{static_cast<uint32_t>(v.data() - text_->data()), static_cast<uint32_t>(v.size())};
    attrs_.push_back(Attribute{name, value});
  }
  r.b = Span{first, static_cast<uint32_t>(attrs_.size() - first)};
}

Id Document::Add(Kind kind) {
  if (nodes_.size() >= kNone) throw std::length_error("too many nodes");
  nodes_.emplace_back();
  nodes_.back().kind = kind;
  return static_cast<Id>(nodes_.size() - 1);
}

Span Document::Own(std::string_view s) {
  if (own_.size() + s.size() >= Span::kOwn) throw std::length_error("a document's texts too long");
  const Span out{static_cast<uint32_t>(own_.size()) | Span::kOwn, static_cast<uint32_t>(s.size())};
  own_.append(s.data(), s.size());   // s may be part of own_: append copies it before it lets go
  return out;
}

void Document::Drop(Span old) {
  if (old.at & Span::kOwn) dropped_ += old.size;
}

Span Document::Replace(Span old, std::string_view s) {
  if ((old.at & Span::kOwn) && old.size >= s.size()) {
    char* at = &own_[old.at & ~Span::kOwn];
    if (!s.empty()) std::memmove(at, s.data(), s.size());
    dropped_ += old.size - s.size();
    return Span{old.at, static_cast<uint32_t>(s.size())};
  }
  const Span out = Own(s);
  Drop(old);
  return out;
}

// The document's own text is appended to as values change; once most of it
// is no longer pointed to (a long run changes the counters many times), it is
// written afresh with the texts still in use.
void Document::Compact() {
  if (dropped_ < (size_t(1) << 20) || dropped_ < own_.size() / 2) return;
  std::string fresh;
  fresh.reserve(own_.size() - dropped_);
  auto move = [&](Span& s) {
    if (!(s.at & Span::kOwn)) return;
    const uint32_t at = static_cast<uint32_t>(fresh.size()) | Span::kOwn;
    fresh.append(own_, s.at & ~Span::kOwn, s.size);
    s.at = at;
  };
  for (Rec& r : nodes_) {
    move(r.a);
    if (r.kind == kInstruction) move(r.b);
  }
  for (Attribute& a : attrs_) {
    move(a.name);
    move(a.value);
  }
  own_.swap(fresh);
  dropped_ = 0;
}

void Document::Changed(Id n) {
  for (Id m = n; m != kNone; m = nodes_[m].parent) {
    const uint32_t k = nodes_[m].kept;
    if (k == kNone) continue;
    // A text a writer wrote for the node as read is no longer the node's.
    const Part& was = kept_[k].part;
    if (was.asRead && verdicts_ && was.verdict < verdicts_->size &&
        verdicts_->of[was.verdict].load(std::memory_order_relaxed) == Verdicts::kOther) {
      std::lock_guard<std::mutex> hold(verdicts_->lock);
      if (verdicts_->written) verdicts_->written[was.verdict].reset();
    }
    kept_[k] = Kept();
    freeKept_.push_back(k);
    nodes_[m].kept = kNone;
  }
}

// A text given from the document's own (a value read back and set again)
// is copied first: the document's own text moves as it grows.
std::string_view Document::Apart(std::string_view s, std::string& room) const {
  const std::less<const char*> before;
  if (s.empty() || before(s.data(), own_.data()) || !before(s.data(), own_.data() + own_.capacity())) return s;
  room.assign(s.data(), s.size());
  return room;
}

void Document::SetAttr(Id n, std::string_view name, std::string_view value) {
  std::string nameRoom, valueRoom;
  name = Apart(name, nameRoom);
  value = Apart(value, valueRoom);
  Changed(n);
  Materialize(n);
  Rec& r = nodes_[n];
  for (uint32_t i = r.b.at; i < r.b.at + r.b.size; ++i)
    if (View(attrs_[i].name) == name) {
      attrs_[i].value = Replace(attrs_[i].value, value);
      Compact();
      return;
    }
  if (attrs_.size() + r.b.size + 1 >= kNone) throw std::length_error("too many attributes");
  // The element's attributes go on at the end of the list; when others
  // follow them there, they move to the end first.
  if (r.b.size == 0) {
    r.b.at = static_cast<uint32_t>(attrs_.size());
  } else if (r.b.at + r.b.size != attrs_.size()) {
    const uint32_t from = r.b.at;
    r.b.at = static_cast<uint32_t>(attrs_.size());
    for (uint32_t i = 0; i < r.b.size; ++i) {
      const Attribute a = attrs_[from + i];
      attrs_.push_back(a);
      attrs_[from + i] = Attribute();
    }
  }
  Attribute added;
  added.name = Own(name);
  added.value = Own(value);
  attrs_.push_back(added);
  ++r.b.size;
}

bool Document::RemoveAttr(Id n, std::string_view name) {
  Changed(n);
  std::string_view had;
  if (!Attr(n, name, had)) return false;
  Materialize(n);
  Rec& r = nodes_[n];
  for (uint32_t i = r.b.at; i < r.b.at + r.b.size; ++i)
    if (View(attrs_[i].name) == name) {
      Drop(attrs_[i].name);
      Drop(attrs_[i].value);
      for (uint32_t k = i; k + 1 < r.b.at + r.b.size; ++k) attrs_[k] = attrs_[k + 1];
      attrs_[r.b.at + r.b.size - 1] = Attribute();
      --r.b.size;
      Compact();
      return true;
    }
  return false;
}

Id Document::NewElement(std::string_view name) {
  const Span s = Own(name);
  const Id n = Add(kElement);
  nodes_[n].a = s;
  nodes_[n].b = Span{static_cast<uint32_t>(attrs_.size()), 0};
  return n;
}

Id Document::NewText(std::string_view text) {
  const Span s = Own(text);
  const Id n = Add(kText);
  nodes_[n].a = s;
  return n;
}

void Document::SetText(Id n, std::string_view text) {
  Changed(n);
  Rec& r = nodes_[n];
  Span& s = r.kind == kInstruction ? r.b : r.a;
  s = Replace(s, text);
  Compact();
}

void Document::Insert(Id parent, Id child, Id before) {
  if (nodes_[child].parent != kNone) Remove(nodes_[child].parent, child);
  Rec& p = nodes_[parent];
  Rec& c = nodes_[child];
  Id prev = kNone, at = kNone;
  if (before != kNone)
    for (Id i = p.first; i != kNone; prev = i, i = nodes_[i].next)
      if (i == before) {
        at = i;
        break;
      }
  if (at == kNone) {
    c.next = kNone;
    if (p.last == kNone) p.first = child;
    else nodes_[p.last].next = child;
    p.last = child;
  } else {
    c.next = at;
    if (prev == kNone) p.first = child;
    else nodes_[prev].next = child;
  }
  c.parent = parent;
  Changed(parent);
}

bool Document::Remove(Id parent, Id child) {
  Rec& p = nodes_[parent];
  Id prev = kNone;
  for (Id i = p.first; i != kNone; prev = i, i = nodes_[i].next) {
    if (i != child) continue;
    Rec& c = nodes_[child];
    if (prev == kNone) p.first = c.next;
    else nodes_[prev].next = c.next;
    if (p.last == child) p.last = prev;
    c.next = kNone;
    c.parent = kNone;
    Changed(parent);
    return true;
  }
  return false;
}

void Document::RemoveChildren(Id n) {
  Changed(n);
  Rec& p = nodes_[n];
  for (Id i = p.first; i != kNone;) {
    const Id next = nodes_[i].next;
    nodes_[i].parent = kNone;
    nodes_[i].next = kNone;
    i = next;
  }
  p.first = p.last = kNone;
}

uint32_t Document::KeptSlot(Id n) const {
  uint32_t k = nodes_[n].kept;
  if (k != kNone) return k;
  if (!freeKept_.empty()) {
    k = freeKept_.back();
    freeKept_.pop_back();
  } else {
    k = static_cast<uint32_t>(kept_.size());
    kept_.emplace_back();
  }
  nodes_[n].kept = k;
  return k;
}

// ---- reading

// Reads the document's text (from `from` on) into its nodes. Names, and
// values and texts that stand in the file as they read, point into the text.
class Reader {
 public:
  // The document keeps the text.
  static bool Read(Document& doc, std::string&& text, size_t from, std::string& error) {
    doc.text_ = std::make_shared<const std::string>(std::move(text));
    return Reader(doc, from, error).Read();
  }

 private:
  Reader(Document& doc, size_t from, std::string& error)
      : d_(doc), s_(*doc.text_), error_(error), from_(from), pos_(from) {}

  bool Read() {
    // Room for every node the text can hold, taken once: a node begins at
    // each '<' or after it. Room not written to is never touched.
    const auto marks = std::count(s_.begin() + static_cast<std::ptrdiff_t>(from_), s_.end(), '<');
    d_.nodes_.reserve(2 * static_cast<size_t>(marks) + 1);
    Document& doc = d_;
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
      Id n = kNone;
      if (Starts("<!--")) {
        n = Comment();
      } else if (Starts("<?")) {
        n = Instruction();
      } else if (Starts("<!DOCTYPE")) {
        if (rooted || typed) return Fail("a document type out of place");
        const size_t from = pos_;
        if (!DocumentType()) return false;
        typed = true;
        // Kept as it stands, to be written back so.
        n = d_.Add(kDocumentType);
        d_.nodes_[n].a = Normalised(from, pos_);
      } else if (Starts("<!")) {
        return Fail("markup that is not allowed here");
      } else {
        if (rooted) return Fail("a second root element");
        const Id root = Element(0);
        if (root == kNone) return false;
        doc.root = root;
        rooted = true;
        continue;
      }
      if (n == kNone) return false;
      (rooted ? doc.epilog : doc.prolog).push_back(n);
    }
    if (!rooted) return Fail("the document has no root element");
    d_.verdicts_ = std::make_shared<Verdicts>(read_);
    return true;
  }

 private:
  bool Fail(const std::string& why) {
    size_t line = 1;
    for (size_t i = 0; i < pos_ && i < s_.size(); ++i) line += s_[i] == '\n';
    error_ = why + ", line " + std::to_string(line);
    return false;
  }
  Id FailNode(const std::string& why) { return Fail(why), kNone; }
  bool Starts(const char* p) const { return s_.compare(pos_, std::strlen(p), p) == 0; }
  std::string Str(Span s) const { return std::string(d_.View(s)); }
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
    Span word;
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
  bool Name(Span& out) {
    size_t b = pos_;
    while (pos_ < s_.size() && IsNameChar(s_[pos_])) ++pos_;
    if (pos_ == b || (s_[b] >= '0' && s_[b] <= '9') || s_[b] == '-' || s_[b] == '.') return Fail("a bad name");
    out = Span{static_cast<uint32_t>(b), static_cast<uint32_t>(pos_ - b)};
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
  bool Value(Span& out) {
    if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\'')) return Fail("an attribute value without quotes");
    const char q = s_[pos_++];
    // Most values read as they stand: they point into the text.
    size_t i = pos_;
    for (; i < s_.size() && s_[i] != q; ++i) {
      const char c = s_[i];
      if (c == '&' || c == '\r' || c == '\n' || c == '\t') break;
      if (c == '<') {
        pos_ = i;
        return Fail("'<' in an attribute value");
      }
    }
    if (i >= s_.size()) {
      pos_ = i;
      return Fail("an unterminated attribute value");
    }
    if (s_[i] == q) {
      out = Span{static_cast<uint32_t>(pos_), static_cast<uint32_t>(i - pos_)};
      pos_ = i + 1;
      return true;
    }
    std::string v;
    while (pos_ < s_.size() && s_[pos_] != q) {
      char c = s_[pos_];
      if (c == '<') return Fail("'<' in an attribute value");
      if (c == '&') {
        if (!Reference(v)) return false;
        continue;
      }
      // The parser's normalisation: each line end or tab in a value is one space.
      if (c == '\r') {
        v += ' ';
        pos_ += (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\n') ? 2 : 1;
        continue;
      }
      v += (c == '\n' || c == '\t') ? ' ' : c;
      ++pos_;
    }
    if (pos_ >= s_.size()) return Fail("an unterminated attribute value");
    ++pos_;
    out = d_.Own(v);
    return true;
  }
  bool PseudoAttributes(std::vector<std::pair<std::string, std::string>>& out) {
    for (;;) {
      SkipSpace();
      if (Starts("?>")) {
        pos_ += 2;
        return true;
      }
      Span n, v;
      if (!Name(n)) return false;
      SkipSpace();
      if (pos_ >= s_.size() || s_[pos_] != '=') return Fail("a bad declaration");
      ++pos_;
      SkipSpace();
      if (!Value(v)) return false;
      out.emplace_back(Str(n), Str(v));
    }
  }
  // The text from..to with each line end as one '\n'; in place when it has none other.
  Span Normalised(size_t from, size_t to) {
    if (std::memchr(s_.data() + from, '\r', to - from) == nullptr)
      return Span{static_cast<uint32_t>(from), static_cast<uint32_t>(to - from)};
    std::string out;
    out.reserve(to - from);
    for (size_t i = from; i < to; ++i) {
      if (s_[i] == '\r') {
        out += '\n';
        if (i + 1 < to && s_[i + 1] == '\n') ++i;
      } else {
        out += s_[i];
      }
    }
    return d_.Own(out);
  }
  Id Comment() {
    size_t end = s_.find("-->", pos_ + 4);
    if (end == std::string::npos) return FailNode("an unterminated comment");
    if (std::string_view(s_.data() + pos_ + 4, end - pos_ - 4).find("--") != std::string_view::npos)
      return FailNode("\"--\" in a comment");
    const Id n = d_.Add(kComment);
    d_.nodes_[n].a = Normalised(pos_ + 4, end);
    pos_ = end + 3;
    return n;
  }
  Id Instruction() {
    pos_ += 2;
    Span name;
    if (!Name(name)) return kNone;
    if (SameEncoding(Str(name), "xml")) return FailNode("a misplaced XML declaration");
    size_t end = s_.find("?>", pos_);
    if (end == std::string::npos) return FailNode("an unterminated instruction");
    if (pos_ < end && !IsSpace(s_[pos_])) return FailNode("a bad instruction");
    SkipSpace();
    const Id n = d_.Add(kInstruction);
    d_.nodes_[n].a = name;
    d_.nodes_[n].b = pos_ < end ? Normalised(pos_, end) : Span{static_cast<uint32_t>(end), 0};
    pos_ = end + 2;
    return n;
  }
  // Appends child to parent's children.
  void Append(Id parent, Id child) {
    Document::Rec& p = d_.nodes_[parent];
    d_.nodes_[child].parent = parent;
    if (p.last == kNone) p.first = child;
    else d_.nodes_[p.last].next = child;
    p.last = child;
  }
  Id Element(int depth) {
    if (depth > 256) return FailNode("elements nested too deep");
    ++pos_;
    Span name;
    if (!Name(name)) return kNone;
    const Id el = d_.Add(kElement);
    d_.nodes_[el].a = name;
    // The start tag is read whole before anything inside the element: its
    // attributes follow each other in the document's list. When every value
    // reads as it stands, they are left where they are in the text instead
    // (most of a book: a list of them took more memory than the file).
    const size_t tagAt = pos_;
    const uint32_t first = static_cast<uint32_t>(d_.attrs_.size());
    const int tag = Attributes(first);
    if (tag < 0) return kNone;
    const uint32_t count = static_cast<uint32_t>(d_.attrs_.size() - first);
    bool inPlace = count > 0;
    for (uint32_t i = first; i < first + count && inPlace; ++i) inPlace = !(d_.attrs_[i].value.at & Span::kOwn);
    if (inPlace) {
      d_.attrs_.resize(first);
      d_.nodes_[el].b = Span{static_cast<uint32_t>(tagAt) | Document::kInPlace, count};
    } else {
      d_.nodes_[el].b = Span{first, count};
    }
    if (tag == kClosed) return el;
    return Content(el, depth) ? el : kNone;
  }
  // The attributes up to the tag's end: kClosed for an element closed in its
  // own tag ("/>"), kOpen for one with content, -1 for a bad tag.
  static constexpr int kOpen = 0, kClosed = 1;
  int Attributes(uint32_t first) {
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
      Span n, v;
      if (!Name(n)) return -1;
      SkipSpace();
      if (pos_ >= s_.size() || s_[pos_] != '=') return Fail("an attribute without a value"), -1;
      ++pos_;
      SkipSpace();
      if (!Value(v)) return -1;
      const std::string_view name = d_.View(n);
      for (size_t i = first; i < d_.attrs_.size(); ++i)
        if (d_.View(d_.attrs_[i].name) == name) return Fail("the attribute \"" + Str(n) + "\" twice"), -1;
      d_.attrs_.push_back(Document::Attribute{n, v});
    }
  }
  // A text up to the next '<'.
  Id Text() {
    size_t i = pos_;
    for (; i < s_.size() && s_[i] != '<'; ++i) {
      const char ch = s_[i];
      if (ch == '&' || ch == '\r') break;
      if (ch == '>' && i >= from_ + 2 && s_.compare(i - 2, 2, "]]") == 0) {
        pos_ = i;
        return FailNode("\"]]>\" in a text");
      }
    }
    const Id n = d_.Add(kText);
    if (i >= s_.size() || s_[i] == '<') {
      d_.nodes_[n].a = Span{static_cast<uint32_t>(pos_), static_cast<uint32_t>(i - pos_)};
      pos_ = i;
      return n;
    }
    std::string t(s_, pos_, i - pos_);
    pos_ = i;
    while (pos_ < s_.size() && s_[pos_] != '<') {
      char ch = s_[pos_];
      if (ch == '&') {
        if (!Reference(t)) return kNone;
        continue;
      }
      if (ch == '\r') {
        t += '\n';
        pos_ += (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\n') ? 2 : 1;
        continue;
      }
      if (ch == '>' && pos_ >= from_ + 2 && s_.compare(pos_ - 2, 2, "]]") == 0) return FailNode("\"]]>\" in a text");
      t += ch;
      ++pos_;
    }
    d_.nodes_[n].a = d_.Own(t);
    return n;
  }
  // What follows an element's start tag, up to its end tag. The root's
  // children keep where they stand in the text, which is what a save writes
  // for each while it stays as it was read (Take finds whether it is).
  bool Content(Id el, int depth) {
    for (;;) {
      if (pos_ >= s_.size()) return Fail("the element <" + Str(d_.nodes_[el].a) + "> is not closed");
      if (Starts("</")) {
        pos_ += 2;
        Span n;
        if (!Name(n)) return false;
        if (d_.View(n) != d_.View(d_.nodes_[el].a))
          return Fail("</" + Str(n) + "> closes <" + Str(d_.nodes_[el].a) + ">");
        SkipSpace();
        if (pos_ >= s_.size() || s_[pos_] != '>') return Fail("a bad end tag");
        ++pos_;
        return true;
      }
      const size_t from = pos_;
      Id c = kNone;
      if (Starts("<!--")) {
        c = Comment();
      } else if (Starts("<![CDATA[")) {
        size_t end = s_.find("]]>", pos_ + 9);
        if (end == std::string::npos) return Fail("an unterminated CDATA section");
        c = d_.Add(kCData);
        d_.nodes_[c].a = Normalised(pos_ + 9, end);
        pos_ = end + 3;
      } else if (Starts("<?")) {
        c = Instruction();
      } else if (Starts("<!")) {
        return Fail("markup that is not allowed here");
      } else if (s_[pos_] == '<') {
        c = Element(depth + 1);
      } else {
        c = Text();
      }
      if (c == kNone) return false;
      Append(el, c);
      if (depth == 0) {
        Document::Kept& kept = d_.kept_[d_.KeptSlot(c)];
        kept.part = Part{d_.text_, static_cast<uint32_t>(from), static_cast<uint32_t>(pos_ - from)};
        kept.part.asRead = true;
        kept.part.verdict = static_cast<uint32_t>(read_++);
        kept.checked = false;
      }
    }
  }

  Document& d_;
  const std::string& s_;
  std::string& error_;
  const size_t from_;
  size_t pos_;
  size_t read_ = 0;   // the root's children read
};

const Codec& PortableCodec() {
  static const Codec codec{PortableDecode, PortableEncode};
  return codec;
}

bool Parse(const std::string& bytes, Document& doc, std::string& error, const Codec& codec) {
  return Parse(std::string(bytes), doc, error, codec);
}

bool Parse(std::string&& bytes, Document& doc, std::string& error, const Codec& codec) {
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
    text = std::move(bytes);
  } else {
    std::string body = bytes.substr(skip);
    if (bigEndian)
      for (size_t i = 0; i + 1 < body.size(); i += 2) std::swap(body[i], body[i + 1]);
    if (!codec.Decode(encoding, body, text)) {
      error = encoding.empty() ? "the bytes are not UTF-8" : "the bytes are not " + encoding;
      return false;
    }
  }
  bytes.clear();
  // The nodes point into the text with 32 bits, the highest telling their own texts apart.
  if (text.size() >= Span::kOwn) {
    error = "the document is too large";
    return false;
  }
  doc.readIn = encoding;
  uint32_t c;
  for (size_t i = from; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b >= 0x20 && b < 0x80) {
      ++i;
      continue;
    }
    if (!NextUtf8(text, i, c) || !IsXmlChar(c)) {
      error = "a character XML does not allow";
      return false;
    }
  }
  return Reader::Read(doc, std::move(text), from, error);
}

std::string WriteText(const Document& doc) {
  std::string out;
  // A saved book is about as long as the text it was read from, or as its
  // count of nodes allows; growing a string of megabytes step by step costs
  // more than the writing.
  out.reserve(doc.SizeHint() + 256);
  WriteHead(doc, out);
  if (doc.root != kNone) {
    WriteNode(doc, doc.root, out, 0, true);
    out += "\r\n";
  }
  WriteEpilog(doc, out);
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
  WriteHead(doc, head);
  std::string& tail = into.tail;
  if (doc.root != kNone) {
    const Id root = doc.root;
    // As WriteNode writes the root, with its children's texts kept.
    head += '<';
    head += doc.Name(root);
    WriteAttributes(doc, root, head);
    if (!doc.HasChildren(root)) {
      head += "/>";
    } else {
      head += '>';
      const bool indent = Indented(doc, root, true);
      if (indent) head += "\r\n";
      std::string text;
      for (Id c = doc.FirstChild(root); c != kNone; c = doc.Next(c)) {
        const uint32_t was = doc.nodes_[c].kept;
        if (was != kNone) {
          Document::Kept& kept = doc.kept_[was];
          if (kept.checked && kept.indented == indent) {
            into.parts.push_back(kept.part);
            continue;
          }
          if (!kept.checked) {
            // As read: the file's text once a writer found it writes so, or
            // the text the writer wrote; until then the writer writes it.
            const Part& read = kept.part;
            Verdicts* verdicts = doc.verdicts_.get();
            const uint8_t verdict = !indent && verdicts && read.verdict < verdicts->size
                                        ? verdicts->of[read.verdict].load(std::memory_order_relaxed)
                                        : static_cast<uint8_t>(Verdicts::kUnknown);
            std::shared_ptr<const std::string> written;
            if (verdict == Verdicts::kOther) {
              std::lock_guard<std::mutex> hold(verdicts->lock);
              if (verdicts->written) written = std::move(verdicts->written[read.verdict]);
            }
            if (verdict == Verdicts::kSame || written) {
              if (written) kept.part = Part{written, 0, static_cast<uint32_t>(written->size())};
              kept.part.asRead = false;
              kept.checked = true;
              kept.indented = false;
              into.parts.push_back(kept.part);
              continue;
            }
            into.parts.push_back(read);
            into.parts.back().indented = indent;
            continue;
          }
        }
        text.clear();
        if (indent) text += '\t';
        WriteNode(doc, c, text, 1, indent);
        if (indent) text += "\r\n";
        // Kept at its exact size.
        Document::Kept& kept = doc.kept_[doc.KeptSlot(c)];
        auto own = std::make_shared<const std::string>(text);
        kept.part = Part{own, 0, static_cast<uint32_t>(own->size())};
        kept.checked = true;
        kept.indented = indent;
        into.parts.push_back(kept.part);
      }
      tail += "</";
      tail += doc.Name(root);
      tail += '>';
    }
    tail += "\r\n";
  }
  WriteEpilog(doc, tail);
  into.verdicts = doc.verdicts_;
}

namespace {

// A root's child as it stands in the file, read again apart from the rest
// (it reads the same there: a document declares no entities of its own) and
// written as a save writes it; the verdict tells whether that is the file's
// text itself.
void WriteAsRead(const Part& p, Verdicts* verdicts, std::string& out) {
  const size_t at = out.size();
  std::string wrapped;
  wrapped.reserve(p.size + 8);
  wrapped += "<_>";
  wrapped += p.View();
  wrapped += "</_>";
  Document piece;
  std::string error;
  if (!Parse(std::move(wrapped), piece, error)) {
    out += p.View();   // it was read once, as part of the whole
    return;
  }
  if (p.indented) out += '\t';
  for (Id c = piece.FirstChild(piece.root); c != kNone; c = piece.Next(c)) WriteNode(piece, c, out, 1, p.indented);
  if (p.indented) out += "\r\n";
  if (verdicts && !p.indented && p.verdict < verdicts->size) {
    if (out.compare(at, std::string::npos, p.View()) == 0) {
      verdicts->of[p.verdict].store(Verdicts::kSame, std::memory_order_relaxed);
      return;
    }
    auto written = std::make_shared<const std::string>(out, at);
    std::lock_guard<std::mutex> hold(verdicts->lock);
    if (!verdicts->written) verdicts->written.reset(new std::shared_ptr<const std::string>[verdicts->size]);
    verdicts->written[p.verdict] = std::move(written);
    verdicts->of[p.verdict].store(Verdicts::kOther, std::memory_order_relaxed);
  }
}

}  // namespace

std::string WriteText(const Snapshot& snap) {
  size_t size = snap.head.size() + snap.tail.size();
  // A part as read may grow as it is written (line ends of two characters).
  for (const auto& p : snap.parts) size += p.asRead ? p.size + p.size / 8 + 8 : p.size;
  std::string out;
  out.reserve(size);
  out += snap.head;
  for (const auto& p : snap.parts) {
    if (p.asRead) WriteAsRead(p, snap.verdicts.get(), out);
    else out += p.View();
  }
  out += snap.tail;
  return out;
}

}  // namespace bookxml
