/*
 * Parses XML through the MSXML DOM, hands out its elements as TXMLNode handles, and writes the
 * text back in the encoding the document declared. LoadFromFile and CreateNew both go through
 * LoadFromBytes, which may swap a refused encoding name for an accepted one before LoadDom parses;
 * SaveToFile goes through SaveToBytes, which swaps it back. A failed load leaves the earlier
 * document and its two encoding names in place. Loading and saving report failure with false and
 * lastError_, while SetActive and the node setters throw EXMLError.
 */
#include "ui/xmldoc.h"

#include <cstdio>
#include <cstring>

#include "ui/docfile.h"
#include "ui/strconv.h"

namespace {

// MSXML 3's document class: not in every import library.
const CLSID kClsidDomDocument30 = {0xf5078f32, 0xc551, 0x11d3, {0x89, 0xb9, 0x00, 0x00, 0xf8, 0x1f, 0xe2, 0x21}};

// Owns one BSTR. Copying is deleted because two owners would free the same string twice.
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(const std::wstring& s) : b_(SysAllocStringLen(s.data(), static_cast<UINT>(s.size()))) {}
  explicit Bstr(const std::string& ansi) : Bstr(ui::Widen(ansi)) {}
  ~Bstr() { SysFreeString(b_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR Get() const { return b_; }
  // For out parameters: a COM call overwrites the pointer without freeing it, so the old string
  // has to go first.
  BSTR* Put() {
    SysFreeString(b_);
    b_ = nullptr;
    return &b_;
  }
  // A null BSTR stands for an empty string in COM, and the stored length keeps any embedded nulls.
  std::wstring Str() const { return b_ ? std::wstring(b_, SysStringLen(b_)) : std::wstring(); }

 private:
  BSTR b_ = nullptr;
};

// Frees whatever the VARIANT holds at the end of the scope, such as the BSTR that getAttribute
// returns.
class Variant {
 public:
  Variant() { VariantInit(&v); }
  ~Variant() { VariantClear(&v); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  VARIANT v;
};

// Encodings that the DOM refuses by name, with a name it takes for the same
// bytes (GBK is a superset of GB2312 and encodes its characters identically).
struct Alias {
  const char* declared;
  const char* accepted;
};
const Alias kAliases[] = {{"GB2312", "GBK"}};

// Where the encoding name of the XML declaration lies in the bytes.
struct Declaration {
  // start and length cover the name without its quotes, counted in bytes from the start of the
  // input, a byte order mark included.
  bool found = false;
  size_t start = 0, length = 0;
};

// In <?xml version="1.0" encoding="GB2312"?> the word is found at 20, the equals sign is at 28 and
// the quote at 29, so start is 30 and length is 6. Any departure from this form returns found as
// false.
Declaration FindEncoding(const std::string& b) {
  Declaration d;
  size_t p = 0;
  // p becomes 3 only when all three bytes are there, so the compare that follows never starts
  // beyond the end of the string.
  if (b.compare(0, 3, "\xEF\xBB\xBF") == 0) p = 3;
  if (b.compare(p, 5, "<?xml") != 0) return d;
  size_t end = b.find("?>", p);
  if (end == std::string::npos) return d;
  size_t e = b.find("encoding", p);
  // A match after the closing mark belongs to the content, not to the declaration.
  if (e == std::string::npos || e > end) return d;
  e += 8;
  while (e < end && (b[e] == ' ' || b[e] == '\t' || b[e] == '\r' || b[e] == '\n')) ++e;
  if (e >= end || b[e] != '=') return d;
  ++e;
  while (e < end && (b[e] == ' ' || b[e] == '\t' || b[e] == '\r' || b[e] == '\n')) ++e;
  if (e >= end || (b[e] != '"' && b[e] != '\'')) return d;
  char q = b[e++];
  size_t close = b.find(q, e);
  if (close == std::string::npos || close > end) return d;
  d.found = true;
  d.start = e;
  d.length = close - e;
  return d;
}

// Ignores case, so a file that declares gb2312 matches the table too.
bool SameName(const std::string& a, const char* b) { return lstrcmpiA(a.c_str(), b) == 0; }

com::ComPtr<IXMLDOMDocument> OwnerDocument(IXMLDOMElement* el) {
  com::ComPtr<IXMLDOMDocument> doc;
  if (el) el->get_ownerDocument(doc.Put());
  return doc;
}

// Only failure codes throw; S_FALSE counts as success here.
void Check(HRESULT hr, const char* what) {
  if (FAILED(hr)) throw EXMLError(std::string(what) + " failed");
}

}  // namespace

// ---- nodes

// The DOM hands out a new wrapper for each access, so identity is the
// element's place: the count of element siblings before it, at every level.
static std::vector<int> PathOf(const TXMLNode& n) {
  // The innermost level comes first: the third element child of the root gives {2, 0}. The loop
  // ends above the root, because the document node is not an element.
  std::vector<int> path;
  for (TXMLNode cur = n; cur; cur = cur.ParentNode()) path.push_back(cur.ElementsBefore());
  return path;
}

// Comments and text between the elements are stepped over without being counted, so changing them
// does not move a node's place. An empty node gives -1, which no real place has.
int TXMLNode::ElementsBefore() const {
  if (!el_) return -1;
  int before = 0;
  com::ComPtr<IXMLDOMNode> walk;
  el_->get_previousSibling(walk.Put());
  while (walk) {
    DOMNodeType type;
    if (walk->get_nodeType(&type) == S_OK && type == NODE_ELEMENT) ++before;
    com::ComPtr<IXMLDOMNode> prev;
    walk->get_previousSibling(prev.Put());
    walk = prev;
  }
  return before;
}

bool TXMLNode::operator==(const TXMLNode& o) const {
  // Two empty nodes are equal; an empty one never equals a real one.
  if (!el_ || !o.el_) return !el_ && !o.el_;
  return PathOf(*this) == PathOf(o) && NodeName() == o.NodeName();
}

std::string TXMLNode::NodeName() const {
  Bstr n;
  if (el_) el_->get_nodeName(n.Put());
  return ui::Narrow(n.Str());
}

bool TXMLNode::HasAttribute(const std::string& name) const {
  if (!el_) return false;
  com::ComPtr<IXMLDOMAttribute> a;
  // A missing attribute gives S_FALSE, which SUCCEEDED would let through, hence the exact test for
  // S_OK.
  return el_->getAttributeNode(Bstr(name).Get(), a.Put()) == S_OK && a;
}

std::wstring TXMLNode::AttributeW(const std::string& name) const {
  if (!el_) return {};
  Variant v;
  if (el_->getAttribute(Bstr(name).Get(), &v.v) != S_OK || v.v.vt != VT_BSTR) return {};
  return std::wstring(v.v.bstrVal, SysStringLen(v.v.bstrVal));
}

std::string TXMLNode::Attribute(const std::string& name) const { return ui::Narrow(AttributeW(name)); }

int TXMLNode::AttributeInt(const std::string& name) const {
  const bool present = HasAttribute(name);
  // Presence is passed separately because a missing attribute and an empty one both read as an
  // empty string.
  return XmlAttributeInt(name, present, present ? Attribute(name) : std::string());
}

int TXMLNode::AttributeIntDef(const std::string& name, int def) const {
  return ui::StrToIntDef(Attribute(name), def);
}

void TXMLNode::SetAttributeW(const std::string& name, const std::wstring& value) {
  if (!el_) throw EXMLError("no element to set \"" + name + "\" on");
  Variant v;
  v.v.vt = VT_BSTR;
  // The variant owns this string, so its destructor frees it after the call, also when Check
  // throws.
  v.v.bstrVal = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
  Check(el_->setAttribute(Bstr(name).Get(), v.v), "setAttribute");
}

void TXMLNode::SetAttribute(const std::string& name, const std::string& value) {
  SetAttributeW(name, ui::Widen(value));
}

void TXMLNode::SetAttribute(const std::string& name, int value) { SetAttribute(name, std::to_string(value)); }

void TXMLNode::RemoveAttribute(const std::string& name) {
  if (el_) el_->removeAttribute(Bstr(name).Get());
}

int TXMLNode::AttributeCount() const {
  if (!el_) return 0;
  com::ComPtr<IXMLDOMNamedNodeMap> map;
  long n = 0;
  if (el_->get_attributes(map.Put()) == S_OK && map) map->get_length(&n);
  return static_cast<int>(n);
}

std::string TXMLNode::AttributeName(int i) const {
  if (!el_) return {};
  com::ComPtr<IXMLDOMNamedNodeMap> map;
  com::ComPtr<IXMLDOMNode> node;
  Bstr n;
  // An index out of range yields no node, and the name stays empty.
  if (el_->get_attributes(map.Put()) == S_OK && map && map->get_item(i, node.Put()) == S_OK && node)
    node->get_nodeName(n.Put());
  return ui::Narrow(n.Str());
}

// Returns the direct element children in document order; an empty name selects all of them,
// otherwise the name must match exactly.
std::vector<TXMLNode> TXMLNode::Children(const std::string& name) const {
  // One walk along the sibling links: an indexed list of child nodes may walk
  // from the first child for every item, which a book of thousands of hosts
  // cannot afford.
  std::vector<TXMLNode> out;
  if (!el_) return out;
  com::ComPtr<IXMLDOMNode> node;
  if (el_->get_firstChild(node.Put()) != S_OK) return out;
  while (node) {
    DOMNodeType type;
    // White space is preserved on load, so the line breaks between elements are text nodes of
    // their own and have to be skipped.
    if (node->get_nodeType(&type) == S_OK && type == NODE_ELEMENT) {
      TXMLNode child(node.As<IXMLDOMElement>(IID_IXMLDOMElement));
      if (child && (name.empty() || child.NodeName() == name)) out.push_back(child);
    }
    com::ComPtr<IXMLDOMNode> next;
    if (node->get_nextSibling(next.Put()) != S_OK) break;
    node = std::move(next);
  }
  return out;
}

int TXMLNode::ChildCount() const { return static_cast<int>(Children().size()); }

// The index counts elements only. Each call builds the whole list, so a loop over the children
// should call Children once instead.
TXMLNode TXMLNode::Child(int i) const {
  if (i < 0) return TXMLNode();
  std::vector<TXMLNode> c = Children();
  return i < static_cast<int>(c.size()) ? c[static_cast<size_t>(i)] : TXMLNode();
}

TXMLNode TXMLNode::FindChild(const std::string& name) const {
  std::vector<TXMLNode> c = Children(name);
  return c.empty() ? TXMLNode() : c.front();
}

TXMLNode TXMLNode::AddChild(const std::string& name) {
  com::ComPtr<IXMLDOMDocument> doc = OwnerDocument(el_.Get());
  if (!doc) throw EXMLError("no element to add \"" + name + "\" to");
  com::ComPtr<IXMLDOMElement> created;
  // The new element belongs to the document but has no place in the tree until appendChild puts it
  // behind the last child.
  Check(doc->createElement(Bstr(name).Get(), created.Put()), "createElement");
  com::ComPtr<IXMLDOMNode> added;
  Check(el_->appendChild(created.Get(), added.Put()), "appendChild");
  return TXMLNode(added.As<IXMLDOMElement>(IID_IXMLDOMElement));
}

// Only a direct child can be removed; for any other node the DOM reports an error and the result
// is false.
bool TXMLNode::RemoveChild(const TXMLNode& child) {
  if (!el_ || !child.el_) return false;
  com::ComPtr<IXMLDOMNode> removed;
  return el_->removeChild(child.el_.Get(), removed.Put()) == S_OK;
}

// The root's parent is the document node, which is no element, so the root yields an empty node.
// PathOf relies on this to stop.
TXMLNode TXMLNode::ParentNode() const {
  if (!el_) return {};
  com::ComPtr<IXMLDOMNode> p;
  if (el_->get_parentNode(p.Put()) != S_OK || !p) return {};
  return TXMLNode(p.As<IXMLDOMElement>(IID_IXMLDOMElement));
}

std::wstring TXMLNode::TextW() const {
  Bstr t;
  if (el_) el_->get_text(t.Put());
  return t.Str();
}

std::string TXMLNode::Text() const { return ui::Narrow(TextW()); }

// Replaces the whole content of the element, child elements included.
void TXMLNode::SetText(const std::string& text) {
  if (!el_) throw EXMLError("no element to set a text on");
  Check(el_->put_text(Bstr(text).Get()), "put_text");
}

// ---- document

TXMLDocument::TXMLDocument(TComponent* AOwner) : TComponent(AOwner) {
  // S_FALSE, for a thread already initialised in this mode, also counts and needs its own
  // CoUninitialize. A thread in the other mode makes the call fail, and then there is nothing to
  // balance.
  comInit_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

TXMLDocument::~TXMLDocument() {
  // The DOM object must be released while COM is still up; left to the member's own destructor,
  // the release would come after CoUninitialize.
  doc_.Reset();
  if (comInit_) CoUninitialize();
}

void TXMLDocument::SetActive(bool active) {
  if (!active) {
    doc_.Reset();
    return;
  }
  // Activating a loaded document does not read the file again; it has to be set inactive first.
  if (doc_) return;
  if (!LoadFromFile(FileName)) throw EXMLError(lastError_);
}

bool TXMLDocument::LoadFromFile(const std::string& path) {
  std::string error;
  const bool ok = ui::ReadDocumentFile(
      path,
      [this](const std::string& bytes, std::string* why) {
        if (LoadFromBytes(bytes)) return true;
        *why = lastError_;
        return false;
      },
      &error);
  // The name changes only on success, so after a failed load a save without a path still goes to
  // the earlier file.
  if (ok) FileName = path;
  else lastError_ = error;
  return ok;
}

bool TXMLDocument::LoadFromBytes(const std::string& bytes) {
  Declaration d = FindEncoding(bytes);
  std::string declared = d.found ? bytes.substr(d.start, d.length) : std::string();
  std::string accepted;
  std::string input = bytes;
  for (const Alias& a : kAliases) {
    if (d.found && SameName(declared, a.declared)) {
      accepted = a.accepted;
      // The offsets in d describe the original bytes, so no two entries of the table may match the
      // same declared name. With the example above, the 6 bytes at 30 become GBK in the copy,
      // while declared keeps the file's own spelling.
      input.replace(d.start, d.length, accepted);
    }
  }
  // The names are stored only after the parse, so they always belong to the document in doc_.
  if (!LoadDom(input)) return false;
  encoding_ = declared;
  loadedAs_ = accepted;
  return true;
}

bool TXMLDocument::CreateNew(const std::string& rootName, const std::string& encoding) {
  // The root name goes in unescaped; one that is not a valid XML name makes the parse fail.
  return LoadFromBytes("<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\r\n<" + rootName + "/>\r\n");
}

bool TXMLDocument::LoadDom(const std::string& bytes) {
  com::ComPtr<IXMLDOMDocument> doc;
  HRESULT hr = CoCreateInstance(kClsidDomDocument30, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                doc.PutVoid());
  if (FAILED(hr) || !doc) {
    lastError_ = "the XML DOM is not available";
    return false;
  }
  // Without this, load could return before the parse is finished and the checks below would come
  // too early.
  doc->put_async(VARIANT_FALSE);
  doc->put_validateOnParse(VARIANT_FALSE);
  doc->put_resolveExternals(VARIANT_FALSE);
  // Keep the layout of the file: a save then changes only what was changed.
  doc->put_preserveWhiteSpace(VARIANT_TRUE);

  com::ComPtr<IStream> stream;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put())) || !stream) {
    lastError_ = "out of memory";
    return false;
  }
  ULONG written = 0;
  stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  // Writing leaves the position at the end, and the parser reads from the current position.
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);

  // A plain VARIANT on purpose: it only borrows the stream, and clearing it would release a
  // reference that the ComPtr also releases.
  VARIANT source;
  VariantInit(&source);
  source.vt = VT_UNKNOWN;
  source.punkVal = stream.Get();
  VARIANT_BOOL ok = VARIANT_FALSE;
  hr = doc->load(source, &ok);
  // Malformed input gives S_FALSE, a success code, so FAILED would miss it.
  if (hr != S_OK || ok != VARIANT_TRUE) {
    com::ComPtr<IXMLDOMParseError> err;
    Bstr reason;
    long line = 0;
    if (doc->get_parseError(err.Put()) == S_OK && err) {
      err->get_reason(reason.Put());
      err->get_line(&line);
    }
    std::string why = ui::Trim(ui::Narrow(reason.Str()));
    lastError_ = "not a well-formed XML document" + (why.empty() ? std::string() : " (" + why + ")") +
                 (line > 0 ? ", line " + std::to_string(line) : std::string());
    return false;
  }
  com::ComPtr<IXMLDOMElement> root;
  if (doc->get_documentElement(root.Put()) != S_OK || !root) {
    lastError_ = "the document has no root element";
    return false;
  }
  // Assigned last, so every failure above keeps the document that was loaded before.
  doc_ = doc;
  lastError_.clear();
  return true;
}

TXMLNode TXMLDocument::DocumentElement() const {
  com::ComPtr<IXMLDOMElement> root;
  if (doc_) doc_->get_documentElement(root.Put());
  return TXMLNode(root);
}

bool TXMLDocument::SaveToBytes(std::string& bytes) {
  if (!doc_) {
    lastError_ = "no document";
    return false;
  }
  // The document's text, encoded here: the DOM's own save writes UTF-8
  // whatever the declaration names.
  Bstr xml;
  if (FAILED(doc_->get_xml(xml.Put()))) {
    lastError_ = "the document could not be written";
    return false;
  }
  std::wstring text = xml.Str();
  if (!loadedAs_.empty()) {
    // Put back the name the file was declared with.
    std::wstring decl = L"encoding=\"" + ui::Widen(loadedAs_) + L"\"";
    size_t end = text.find(L"?>");
    // Only a match before the end of the declaration is replaced; the same words further down are
    // content.
    size_t at = text.find(decl);
    if (at != std::wstring::npos && at < end) text.replace(at, decl.size(), L"encoding=\"" + ui::Widen(encoding_) + L"\"");
  }
  // Zero means that no code page is known for the name; the caller's bytes are then left as they
  // were.
  UINT cp = ui::DocumentCodePage(encoding_);
  if (!cp) {
    lastError_ = "cannot write the encoding " + encoding_;
    return false;
  }
  bytes = ui::EncodeDocumentText(text, cp);
  return true;
}

bool TXMLDocument::SaveToFile(const std::string& path) {
  // Saving to another path does not change FileName.
  std::string target = path.empty() ? FileName : path;
  if (target.empty()) {
    lastError_ = "no file name";
    return false;
  }
  std::string bytes;
  // The text is encoded in memory first, so an encoding failure never reaches the file; lastError_
  // is already set.
  if (!SaveToBytes(bytes)) return false;
  // The new bytes are whole on the disk before the old file is touched.
  if (!ui::WriteDocumentFile(target, bytes)) {
    lastError_ = "cannot write " + target;
    return false;
  }
  return true;
}
