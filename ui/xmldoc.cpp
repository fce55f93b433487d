#include "ui/xmldoc.h"

#include <cstdio>
#include <cstring>

#include "ui/strconv.h"

namespace {

// MSXML 3's document class: not in every import library.
const CLSID kClsidDomDocument30 = {0xf5078f32, 0xc551, 0x11d3, {0x89, 0xb9, 0x00, 0x00, 0xf8, 0x1f, 0xe2, 0x21}};

class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(const std::wstring& s) : b_(SysAllocStringLen(s.data(), static_cast<UINT>(s.size()))) {}
  explicit Bstr(const std::string& ansi) : Bstr(ui::Widen(ansi)) {}
  ~Bstr() { SysFreeString(b_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR Get() const { return b_; }
  BSTR* Put() {
    SysFreeString(b_);
    b_ = nullptr;
    return &b_;
  }
  std::wstring Str() const { return b_ ? std::wstring(b_, SysStringLen(b_)) : std::wstring(); }

 private:
  BSTR b_ = nullptr;
};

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
  bool found = false;
  size_t start = 0, length = 0;
};

Declaration FindEncoding(const std::string& b) {
  Declaration d;
  size_t p = 0;
  if (b.compare(0, 3, "\xEF\xBB\xBF") == 0) p = 3;
  if (b.compare(p, 5, "<?xml") != 0) return d;
  size_t end = b.find("?>", p);
  if (end == std::string::npos) return d;
  size_t e = b.find("encoding", p);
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

bool SameName(const std::string& a, const char* b) { return lstrcmpiA(a.c_str(), b) == 0; }

ComPtr<IXMLDOMDocument> OwnerDocument(IXMLDOMElement* el) {
  ComPtr<IXMLDOMDocument> doc;
  if (el) el->get_ownerDocument(doc.Put());
  return doc;
}

void Check(HRESULT hr, const char* what) {
  if (FAILED(hr)) throw EXMLError(std::string(what) + " failed");
}

}  // namespace

// ---- nodes

bool TXMLNode::operator==(const TXMLNode& o) const {
  if (!el_ || !o.el_) return !el_ && !o.el_;
  ComPtr<IUnknown> a = el_.As<IUnknown>(IID_IUnknown), b = o.el_.As<IUnknown>(IID_IUnknown);
  return a.Get() == b.Get();
}

std::string TXMLNode::NodeName() const {
  Bstr n;
  if (el_) el_->get_nodeName(n.Put());
  return ui::Narrow(n.Str());
}

bool TXMLNode::HasAttribute(const std::string& name) const {
  if (!el_) return false;
  ComPtr<IXMLDOMAttribute> a;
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
  if (!HasAttribute(name)) throw EXMLError("attribute \"" + name + "\" is missing");
  int v;
  std::string text = Attribute(name);
  if (!ui::TryStrToInt(text, v)) throw EXMLError("attribute \"" + name + "\" is not a number: \"" + text + "\"");
  return v;
}

int TXMLNode::AttributeIntDef(const std::string& name, int def) const {
  return ui::StrToIntDef(Attribute(name), def);
}

void TXMLNode::SetAttributeW(const std::string& name, const std::wstring& value) {
  if (!el_) throw EXMLError("no element to set \"" + name + "\" on");
  Variant v;
  v.v.vt = VT_BSTR;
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
  ComPtr<IXMLDOMNamedNodeMap> map;
  long n = 0;
  if (el_->get_attributes(map.Put()) == S_OK && map) map->get_length(&n);
  return static_cast<int>(n);
}

std::string TXMLNode::AttributeName(int i) const {
  if (!el_) return {};
  ComPtr<IXMLDOMNamedNodeMap> map;
  ComPtr<IXMLDOMNode> node;
  Bstr n;
  if (el_->get_attributes(map.Put()) == S_OK && map && map->get_item(i, node.Put()) == S_OK && node)
    node->get_nodeName(n.Put());
  return ui::Narrow(n.Str());
}

std::vector<TXMLNode> TXMLNode::Children(const std::string& name) const {
  std::vector<TXMLNode> out;
  if (!el_) return out;
  ComPtr<IXMLDOMNodeList> list;
  if (el_->get_childNodes(list.Put()) != S_OK || !list) return out;
  long n = 0;
  list->get_length(&n);
  for (long i = 0; i < n; ++i) {
    ComPtr<IXMLDOMNode> node;
    if (list->get_item(i, node.Put()) != S_OK || !node) continue;
    DOMNodeType type;
    if (node->get_nodeType(&type) != S_OK || type != NODE_ELEMENT) continue;
    TXMLNode child(node.As<IXMLDOMElement>(IID_IXMLDOMElement));
    if (!child) continue;
    if (name.empty() || child.NodeName() == name) out.push_back(child);
  }
  return out;
}

int TXMLNode::ChildCount() const { return static_cast<int>(Children().size()); }

TXMLNode TXMLNode::Child(int i) const {
  std::vector<TXMLNode> c = Children();
  return i >= 0 && i < static_cast<int>(c.size()) ? c[static_cast<size_t>(i)] : TXMLNode();
}

TXMLNode TXMLNode::FindChild(const std::string& name) const {
  std::vector<TXMLNode> c = Children(name);
  return c.empty() ? TXMLNode() : c.front();
}

TXMLNode TXMLNode::AddChild(const std::string& name) {
  ComPtr<IXMLDOMDocument> doc = OwnerDocument(el_.Get());
  if (!doc) throw EXMLError("no element to add \"" + name + "\" to");
  ComPtr<IXMLDOMElement> created;
  Check(doc->createElement(Bstr(name).Get(), created.Put()), "createElement");
  ComPtr<IXMLDOMNode> added;
  Check(el_->appendChild(created.Get(), added.Put()), "appendChild");
  return TXMLNode(added.As<IXMLDOMElement>(IID_IXMLDOMElement));
}

bool TXMLNode::RemoveChild(const TXMLNode& child) {
  if (!el_ || !child.el_) return false;
  ComPtr<IXMLDOMNode> removed;
  return el_->removeChild(child.el_.Get(), removed.Put()) == S_OK;
}

TXMLNode TXMLNode::ParentNode() const {
  if (!el_) return {};
  ComPtr<IXMLDOMNode> p;
  if (el_->get_parentNode(p.Put()) != S_OK || !p) return {};
  return TXMLNode(p.As<IXMLDOMElement>(IID_IXMLDOMElement));
}

std::wstring TXMLNode::TextW() const {
  Bstr t;
  if (el_) el_->get_text(t.Put());
  return t.Str();
}

std::string TXMLNode::Text() const { return ui::Narrow(TextW()); }

void TXMLNode::SetText(const std::string& text) {
  if (!el_) throw EXMLError("no element to set a text on");
  Check(el_->put_text(Bstr(text).Get()), "put_text");
}

// ---- document

TXMLDocument::TXMLDocument(TComponent* AOwner) : TComponent(AOwner) {
  comInit_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

TXMLDocument::~TXMLDocument() {
  doc_.Reset();
  if (comInit_) CoUninitialize();
}

void TXMLDocument::SetActive(bool active) {
  if (!active) {
    doc_.Reset();
    return;
  }
  if (doc_) return;
  if (!LoadFromFile(FileName)) throw EXMLError(lastError_);
}

bool TXMLDocument::LoadFromFile(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    lastError_ = "cannot open " + path;
    return false;
  }
  std::string bytes;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  bool readOk = !std::ferror(f);
  std::fclose(f);
  if (!readOk) {
    lastError_ = "cannot read " + path;
    return false;
  }
  if (!LoadFromBytes(bytes)) {
    lastError_ = path + ": " + lastError_;
    return false;
  }
  FileName = path;
  return true;
}

bool TXMLDocument::LoadFromBytes(const std::string& bytes) {
  Declaration d = FindEncoding(bytes);
  std::string declared = d.found ? bytes.substr(d.start, d.length) : std::string();
  std::string accepted;
  std::string input = bytes;
  for (const Alias& a : kAliases) {
    if (d.found && SameName(declared, a.declared)) {
      accepted = a.accepted;
      input.replace(d.start, d.length, accepted);
    }
  }
  if (!LoadDom(input)) return false;
  encoding_ = declared;
  loadedAs_ = accepted;
  return true;
}

bool TXMLDocument::CreateNew(const std::string& rootName, const std::string& encoding) {
  return LoadFromBytes("<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\r\n<" + rootName + "/>\r\n");
}

bool TXMLDocument::LoadDom(const std::string& bytes) {
  ComPtr<IXMLDOMDocument> doc;
  HRESULT hr = CoCreateInstance(kClsidDomDocument30, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                reinterpret_cast<void**>(doc.Put()));
  if (FAILED(hr) || !doc) {
    lastError_ = "the XML DOM is not available";
    return false;
  }
  doc->put_async(VARIANT_FALSE);
  doc->put_validateOnParse(VARIANT_FALSE);
  doc->put_resolveExternals(VARIANT_FALSE);
  // Keep the layout of the file: a save then changes only what was changed.
  doc->put_preserveWhiteSpace(VARIANT_TRUE);

  ComPtr<IStream> stream;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put())) || !stream) {
    lastError_ = "out of memory";
    return false;
  }
  ULONG written = 0;
  stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);

  VARIANT source;
  VariantInit(&source);
  source.vt = VT_UNKNOWN;
  source.punkVal = stream.Get();
  VARIANT_BOOL ok = VARIANT_FALSE;
  hr = doc->load(source, &ok);
  if (hr != S_OK || ok != VARIANT_TRUE) {
    ComPtr<IXMLDOMParseError> err;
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
  ComPtr<IXMLDOMElement> root;
  if (doc->get_documentElement(root.Put()) != S_OK || !root) {
    lastError_ = "the document has no root element";
    return false;
  }
  doc_ = doc;
  lastError_.clear();
  return true;
}

TXMLNode TXMLDocument::DocumentElement() const {
  ComPtr<IXMLDOMElement> root;
  if (doc_) doc_->get_documentElement(root.Put());
  return TXMLNode(root);
}

bool TXMLDocument::SaveToBytes(std::string& bytes) {
  if (!doc_) {
    lastError_ = "no document";
    return false;
  }
  ComPtr<IStream> stream;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put())) || !stream) {
    lastError_ = "out of memory";
    return false;
  }
  VARIANT dest;
  VariantInit(&dest);
  dest.vt = VT_UNKNOWN;
  dest.punkVal = stream.Get();
  if (FAILED(doc_->save(dest))) {
    lastError_ = "the document could not be written";
    return false;
  }
  STATSTG st{};
  stream->Stat(&st, STATFLAG_NONAME);
  bytes.assign(static_cast<size_t>(st.cbSize.QuadPart), '\0');
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  ULONG got = 0;
  if (!bytes.empty()) stream->Read(&bytes[0], static_cast<ULONG>(bytes.size()), &got);
  bytes.resize(got);
  if (!loadedAs_.empty()) {
    // Put back the name the file was declared with.
    Declaration d = FindEncoding(bytes);
    if (d.found && SameName(bytes.substr(d.start, d.length), loadedAs_.c_str()))
      bytes.replace(d.start, d.length, encoding_);
  }
  return true;
}

bool TXMLDocument::SaveToFile(const std::string& path) {
  std::string target = path.empty() ? FileName : path;
  if (target.empty()) {
    lastError_ = "no file name";
    return false;
  }
  std::string bytes;
  if (!SaveToBytes(bytes)) return false;
  std::string temp = target + ".new";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) {
    lastError_ = "cannot write " + temp;
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = (std::fclose(f) == 0) && ok;
  if (!ok || !MoveFileExA(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileA(temp.c_str());
    lastError_ = "cannot write " + target;
    return false;
  }
  return true;
}
