#include "recorder/hostbook/bookdoc.h"

#include <cstdio>
#include <cstring>

#include "base/docfile.h"
#include "base/strconv.h"

namespace {

// The UTF-8 of the tree and the ANSI and wide texts of the callers.
std::wstring FromUtf8(const std::string& s) { return base::Widen(s, CP_UTF8); }
std::string ToUtf8(const std::wstring& s) { return base::Narrow(s, CP_UTF8); }

// ASCII is the same bytes in UTF-8 and in every ANSI code page: the names and
// values of a book mostly are, and are taken as they stand, without the two
// turns through wide text (a start reads hundreds of thousands of them).
bool Ascii(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}
std::string ToUtf8(const std::string& ansi) { return Ascii(ansi) ? ansi : ToUtf8(base::Widen(ansi)); }
std::string ToAnsi(const std::string& utf8) { return Ascii(utf8) ? utf8 : base::Narrow(FromUtf8(utf8)); }

bookxml::Node* ParentOf(const bookxml::Node* n) { return n ? n->parent : nullptr; }


}  // namespace

bool hostbook::XmlEncode(const std::wstring& text, const std::string& encoding, std::string& bytes) {
  UINT cp = base::DocumentCodePage(encoding);
  if (!cp) return false;
  bytes = base::EncodeDocumentText(text, cp);
  return true;
}

bool hostbook::XmlDecode(const std::string& encoding, const std::string& bytes, std::wstring& text) {
  text.clear();
  UINT cp = base::DocumentCodePage(encoding);
  if (!cp) return false;
  if (bytes.empty()) return true;
  if (cp == 1200 || cp == 1201) {
    if (bytes.size() % 2) return false;
    text.resize(bytes.size() / 2);
    std::memcpy(&text[0], bytes.data(), bytes.size());
    if (cp == 1201)
      for (wchar_t& c : text) c = static_cast<wchar_t>((c & 0xFF) << 8 | (c >> 8 & 0xFF));
    return true;
  }
  const int n = static_cast<int>(bytes.size());
  int len = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes.data(), n, nullptr, 0);
  if (len <= 0) return false;
  text.resize(static_cast<size_t>(len));
  return MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes.data(), n, &text[0], len) == len;
}

// ---- nodes

// Identity is the element itself: the tree keeps one node for each.
static std::vector<int> PathOf(const TBookNode& n) {
  std::vector<int> path;
  for (TBookNode cur = n; cur; cur = cur.ParentNode()) path.push_back(cur.ElementsBefore());
  return path;
}

int TBookNode::ElementsBefore() const {
  if (!el_) return -1;
  const bookxml::Node* parent = ParentOf(el_.get());
  if (!parent) return 0;
  int before = 0;
  for (const auto& c : parent->children) {
    if (c.get() == el_.get()) break;
    if (c->kind == bookxml::Node::kElement) ++before;
  }
  return before;
}

bool TBookNode::operator==(const TBookNode& o) const {
  if (!el_ || !o.el_) return !el_ && !o.el_;
  return el_ == o.el_ || (PathOf(*this) == PathOf(o) && NodeName() == o.NodeName());
}

std::string TBookNode::NodeName() const { return el_ ? ToAnsi(el_->name) : std::string(); }

bool TBookNode::HasAttribute(const std::string& name) const { return el_ && el_->Attr(ToUtf8(name)); }

std::wstring TBookNode::AttributeW(const std::string& name) const {
  const std::string* v = el_ ? el_->Attr(ToUtf8(name)) : nullptr;
  return v ? FromUtf8(*v) : std::wstring();
}

std::string TBookNode::Attribute(const std::string& name) const {
  const std::string* v = el_ ? el_->Attr(ToUtf8(name)) : nullptr;
  return v ? ToAnsi(*v) : std::string();
}

int TBookNode::AttributeInt(const std::string& name) const {
  const std::string* v = el_ ? el_->Attr(ToUtf8(name)) : nullptr;
  return XmlAttributeInt(name, v != nullptr, v ? ToAnsi(*v) : std::string());
}

int TBookNode::AttributeIntDef(const std::string& name, int def) const {
  return base::StrToIntDef(Attribute(name), def);
}

void TBookNode::SetAttributeW(const std::string& name, const std::wstring& value) {
  if (!el_) throw EXMLError("no element to set \"" + name + "\" on");
  if (name.empty()) throw EXMLError("setAttribute failed");
  el_->SetAttr(ToUtf8(name), ToUtf8(value));
}

void TBookNode::SetAttribute(const std::string& name, const std::string& value) {
  if (!Ascii(value)) return SetAttributeW(name, base::Widen(value));
  if (!el_) throw EXMLError("no element to set \"" + name + "\" on");
  if (name.empty()) throw EXMLError("setAttribute failed");
  el_->SetAttr(ToUtf8(name), value);
}

void TBookNode::SetAttribute(const std::string& name, int value) { SetAttribute(name, std::to_string(value)); }

void TBookNode::RemoveAttribute(const std::string& name) {
  if (el_) el_->RemoveAttr(ToUtf8(name));
}

int TBookNode::AttributeCount() const { return el_ ? static_cast<int>(el_->attrs.size()) : 0; }

std::string TBookNode::AttributeName(int i) const {
  if (!el_ || i < 0 || i >= static_cast<int>(el_->attrs.size())) return {};
  return ToAnsi(el_->attrs[static_cast<size_t>(i)].first);
}

std::vector<TBookNode> TBookNode::Children(const std::string& name) const {
  std::vector<TBookNode> out;
  if (!el_) return out;
  const std::string key = name.empty() ? std::string() : ToUtf8(name);
  for (const auto& c : el_->children)
    if (c->kind == bookxml::Node::kElement && (key.empty() || c->name == key)) out.push_back(TBookNode(c));
  return out;
}

int TBookNode::ChildCount() const {
  if (!el_) return 0;
  int n = 0;
  for (const auto& c : el_->children) n += c->kind == bookxml::Node::kElement;
  return n;
}

TBookNode TBookNode::Child(int i) const {
  if (!el_ || i < 0) return TBookNode();
  for (const auto& c : el_->children)
    if (c->kind == bookxml::Node::kElement && i-- == 0) return TBookNode(c);
  return TBookNode();
}

TBookNode TBookNode::FindChild(const std::string& name) const {
  if (!el_) return TBookNode();
  const std::string key = ToUtf8(name);
  for (const auto& c : el_->children)
    if (c->kind == bookxml::Node::kElement && c->name == key) return TBookNode(c);
  return TBookNode();
}

TBookNode TBookNode::AddChild(const std::string& name) {
  if (!el_) throw EXMLError("no element to add \"" + name + "\" to");
  if (name.empty()) throw EXMLError("createElement failed");
  auto created = std::make_shared<bookxml::Node>();
  created->name = ToUtf8(name);
  el_->Insert(created);
  return TBookNode(created);
}

bool TBookNode::RemoveChild(const TBookNode& child) {
  return el_ && child.el_ && el_->Remove(child.el_.get());
}

void TBookNode::InsertBefore(const TBookNode& child, const TBookNode& before) {
  if (!el_ || !child.el_) return;
  el_->Insert(child.el_, before.el_.get());
}

TBookNode TBookNode::ParentNode() const {
  bookxml::Node* p = el_ ? el_->parent : nullptr;
  return p ? TBookNode(p->shared_from_this()) : TBookNode();
}

std::wstring TBookNode::TextW() const { return el_ ? FromUtf8(el_->AllText()) : std::wstring(); }

std::string TBookNode::Text() const { return el_ ? ToAnsi(el_->AllText()) : std::string(); }

void TBookNode::SetText(const std::string& text) {
  if (!el_) throw EXMLError("no element to set a text on");
  el_->Changed();
  for (const auto& c : el_->children) c->parent = nullptr;
  el_->children.clear();
  if (text.empty()) return;
  auto t = std::make_shared<bookxml::Node>();
  t->kind = bookxml::Node::kText;
  t->text = ToUtf8(text);
  el_->Insert(t);
}

// ---- document

TBookDocument::TBookDocument(TComponent* AOwner) : TComponent(AOwner) {}

TBookDocument::~TBookDocument() = default;

void TBookDocument::SetActive(bool active) {
  if (!active) {
    doc_.reset();
    return;
  }
  if (Active()) return;
  if (!LoadFromFile(FileName)) throw EXMLError(lastError_);
}

bool TBookDocument::LoadFromFile(const std::string& path) {
  std::string error;
  rescue_ = base::DocumentRescue();
  const bool ok = base::ReadDocumentFile(
      path,
      [this](const std::string& bytes, std::string* why) {
        if (LoadFromBytes(bytes)) return true;
        *why = lastError_;
        return false;
      },
      &error, &rescue_);
  if (ok) FileName = path;
  else lastError_ = error;
  return ok;
}

namespace {

// UTF-8, declared or not, is the tree's own form: its bytes are taken and
// written as they are (checked on the way in), not turned to wide text and
// back, which on a book of tens of thousands of hosts took as long as reading
// the tree itself.
bool TreeForm(const std::string& encoding) { return base::DocumentCodePage(encoding) == CP_UTF8; }

// The file's encodings as the platform knows them.
const bookxml::Codec& PlatformCodec() {
  static const bookxml::Codec codec{
      [](const std::string& encoding, const std::string& bytes, std::string& utf8) {
        if (TreeForm(encoding)) return bookxml::PortableCodec().Decode("UTF-8", bytes, utf8);
        std::wstring text;
        if (!hostbook::XmlDecode(encoding, bytes, text)) return false;
        utf8 = ToUtf8(text);
        return true;
      },
      [](const std::string& encoding, const std::string& utf8, std::string& bytes) {
        if (TreeForm(encoding)) {
          bytes = utf8;
          return true;
        }
        return hostbook::XmlEncode(FromUtf8(utf8), encoding, bytes);
      }};
  return codec;
}

}  // namespace

bool TBookDocument::LoadFromBytes(const std::string& bytes) {
  auto doc = std::make_shared<bookxml::Document>();
  std::string why;
  if (!bookxml::Parse(bytes, *doc, why, PlatformCodec())) {
    lastError_ = "not a well-formed XML document (" + why + ")";
    return false;
  }
  // Every host's piece of the text is written now, with the load, so that the
  // first connect's snapshot writes only its own host.
  bookxml::Snapshot warm;
  bookxml::Take(*doc, warm);
  doc_ = doc;
  lastError_.clear();
  return true;
}

bool TBookDocument::CreateNew(const std::string& rootName, const std::string& encoding) {
  return LoadFromBytes("<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\r\n<" + rootName + "/>\r\n");
}

TBookNode TBookDocument::DocumentElement() const { return doc_ ? TBookNode(doc_->root) : TBookNode(); }

bool TBookDocument::SaveToText(std::string& utf8) {
  if (!Active()) {
    lastError_ = "no document";
    return false;
  }
  bookxml::Snapshot snap;
  bookxml::Take(*doc_, snap);
  utf8 = bookxml::WriteText(snap);
  return true;
}

bool TBookDocument::SaveToSnapshot(bookxml::Snapshot& snap) {
  if (!Active()) {
    lastError_ = "no document";
    return false;
  }
  bookxml::Take(*doc_, snap);
  return true;
}

std::string TBookDocument::WritingEncoding() const {
  return doc_ ? bookxml::WritingEncoding(*doc_, PlatformCodec()) : std::string();
}

bool TBookDocument::SaveToBytes(std::string& bytes) {
  std::string text;
  if (!SaveToText(text)) return false;
  if (!PlatformCodec().Encode(WritingEncoding(), text, bytes)) {
    lastError_ = "cannot write the encoding " + WritingEncoding();
    return false;
  }
  return true;
}

bool TBookDocument::WriteText(const std::string& path, const std::string& utf8, const std::string& encoding,
                             std::string& error) {
  if (path.empty()) {
    error = "no file name";
    return false;
  }
  std::string bytes;
  if (!PlatformCodec().Encode(encoding, utf8, bytes)) {
    error = "cannot write the encoding " + encoding;
    return false;
  }
  // The new bytes are whole on the disk before the old file is touched.
  if (!base::WriteDocumentFile(path, bytes)) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

bool TBookDocument::SaveToFile(const std::string& path) {
  std::string text;
  if (!SaveToText(text)) return false;
  return WriteText(path.empty() ? FileName : path, text, WritingEncoding(), lastError_);
}
