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

// Code pages of the encodings a document may be declared with; 0 when unknown.
UINT CodePageOf(const std::string& encoding) {
  static const struct {
    const char* name;
    UINT cp;
  } kPages[] = {{"UTF-8", CP_UTF8},       {"UTF8", CP_UTF8},          {"GB2312", 936},      {"GBK", 936},
                {"CP936", 936},           {"GB18030", 54936},         {"BIG5", 950},        {"SHIFT_JIS", 932},
                {"EUC-KR", 949},          {"ISO-8859-1", 28591},      {"LATIN1", 28591},    {"WINDOWS-1252", 1252},
                {"US-ASCII", 20127},      {"UTF-16", 1200}};
  if (encoding.empty()) return CP_UTF8;   // what XML assumes without a declaration
  for (const auto& p : kPages)
    if (SameName(encoding, p.name)) return p.cp;
  return 0;
}

// Text in a code page; characters it cannot carry become character references.
std::string Encode(const std::wstring& text, UINT cp) {
  if (cp == 1200) {
    std::string out("\xFF\xFE", 2);
    out.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    return out;
  }
  auto convert = [cp](const wchar_t* w, int n, BOOL* lossy) {
    BOOL* flag = (cp == CP_UTF8 || cp == 54936) ? nullptr : lossy;
    DWORD flags = flag ? WC_NO_BEST_FIT_CHARS : 0;
    int len = WideCharToMultiByte(cp, flags, w, n, nullptr, 0, nullptr, flag);
    std::string out(static_cast<size_t>(len), '\0');
    if (len) WideCharToMultiByte(cp, flags, w, n, &out[0], len, nullptr, flag);
    return out;
  };
  BOOL lossy = FALSE;
  std::string all = convert(text.data(), static_cast<int>(text.size()), &lossy);
  if (!lossy) return all;
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    size_t n = (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size()) ? 2 : 1;
    BOOL one = FALSE;
    std::string chunk = convert(&text[i], static_cast<int>(n), &one);
    if (one) {
      unsigned code = n == 2 ? 0x10000 + ((text[i] - 0xD800u) << 10) + (text[i + 1] - 0xDC00u) : text[i];
      char ref[16];
      snprintf(ref, sizeof ref, "&#x%X;", code);
      chunk = ref;
    }
    out += chunk;
    i += n - 1;
  }
  return out;
}

com::ComPtr<IXMLDOMDocument> OwnerDocument(IXMLDOMElement* el) {
  com::ComPtr<IXMLDOMDocument> doc;
  if (el) el->get_ownerDocument(doc.Put());
  return doc;
}

void Check(HRESULT hr, const char* what) {
  if (FAILED(hr)) throw EXMLError(std::string(what) + " failed");
}

}  // namespace

// ---- nodes

// The DOM hands out a new wrapper for each access, so identity is the
// element's place: the count of element siblings before it, at every level.
static std::vector<int> PathOf(const TXMLNode& n) {
  std::vector<int> path;
  for (TXMLNode cur = n; cur; cur = cur.ParentNode()) path.push_back(cur.ElementsBefore());
  return path;
}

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
  if (el_->get_attributes(map.Put()) == S_OK && map && map->get_item(i, node.Put()) == S_OK && node)
    node->get_nodeName(n.Put());
  return ui::Narrow(n.Str());
}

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
  Check(doc->createElement(Bstr(name).Get(), created.Put()), "createElement");
  com::ComPtr<IXMLDOMNode> added;
  Check(el_->appendChild(created.Get(), added.Put()), "appendChild");
  return TXMLNode(added.As<IXMLDOMElement>(IID_IXMLDOMElement));
}

bool TXMLNode::RemoveChild(const TXMLNode& child) {
  if (!el_ || !child.el_) return false;
  com::ComPtr<IXMLDOMNode> removed;
  return el_->removeChild(child.el_.Get(), removed.Put()) == S_OK;
}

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

namespace {

enum class ReadResult { kOk, kMissing, kFailed };

// Reads a whole file, sharing it with every other opener (a writer may
// replace it meanwhile).
ReadResult ReadWhole(const std::string& path, std::string& bytes) {
  bytes.clear();
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? ReadResult::kMissing : ReadResult::kFailed;
  }
  char buf[65536];
  DWORD n = 0;
  bool ok = true;
  while ((ok = ReadFile(h, buf, sizeof buf, &n, nullptr) != 0) && n > 0) bytes.append(buf, n);
  CloseHandle(h);
  return ok ? ReadResult::kOk : ReadResult::kFailed;
}

// A book that does not read or parse may be caught half-written by another
// program: it is read again for a while before it counts as broken.
constexpr int kReadTries = 20;
constexpr DWORD kReadPauseMs = 25;

// What a save leaves beside the file until the new one is in place: the new
// bytes, and while the file is overwritten in place, the old ones.
std::string NewCopyOf(const std::string& path) { return path + ".new"; }
std::string OldCopyOf(const std::string& path) { return path + ".old"; }

}  // namespace

bool TXMLDocument::LoadFromFile(const std::string& path) {
  std::string bytes;
  for (int i = 0; i < kReadTries; ++i) {
    if (i > 0) Sleep(kReadPauseMs);
    const ReadResult r = ReadWhole(path, bytes);
    if (r == ReadResult::kMissing) {
      lastError_ = "cannot open " + path;
      return false;
    }
    if (r == ReadResult::kFailed) {
      lastError_ = "cannot read " + path;
      continue;
    }
    if (LoadFromBytes(bytes)) {
      FileName = path;
      return true;
    }
    lastError_ = path + ": " + lastError_;
  }
  // Still broken: a save that stopped half-way (a crash, a lost disk) left
  // the complete new bytes or the old ones beside it. The newest whole copy
  // is taken; saving writes the file itself again.
  const std::string error = lastError_;
  for (const std::string& copy : {NewCopyOf(path), OldCopyOf(path)}) {
    if (ReadWhole(copy, bytes) == ReadResult::kOk && LoadFromBytes(bytes)) {
      FileName = path;
      return true;
    }
  }
  lastError_ = error;
  return false;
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
  com::ComPtr<IXMLDOMDocument> doc;
  HRESULT hr = CoCreateInstance(kClsidDomDocument30, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                doc.PutVoid());
  if (FAILED(hr) || !doc) {
    lastError_ = "the XML DOM is not available";
    return false;
  }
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
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);

  VARIANT source;
  VariantInit(&source);
  source.vt = VT_UNKNOWN;
  source.punkVal = stream.Get();
  VARIANT_BOOL ok = VARIANT_FALSE;
  hr = doc->load(source, &ok);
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
    size_t at = text.find(decl);
    if (at != std::wstring::npos && at < end) text.replace(at, decl.size(), L"encoding=\"" + ui::Widen(encoding_) + L"\"");
  }
  UINT cp = CodePageOf(encoding_);
  if (!cp) {
    lastError_ = "cannot write the encoding " + encoding_;
    return false;
  }
  bytes = Encode(text, cp);
  return true;
}

namespace {

// Another program reading the file (the alarm centre, the clock setter, a
// viewer) holds it open for a moment, and while it does the file cannot be
// replaced: wine refuses that for any open handle, Windows for one opened
// without delete sharing. The replace is tried again for a while; a reader
// that stays longer gets the bytes written into the file itself, so a change
// is never lost to a reader.
constexpr int kReplaceTries = 50;
constexpr DWORD kReplacePauseMs = 10;

// Writes the bytes, over the whole file, and has them on the disk before it
// returns.
bool WriteFlushed(const std::string& path, const std::string& bytes, DWORD creation) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         creation, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = bytes.size() <= MAXDWORD &&
            WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size() && SetEndOfFile(h) && FlushFileBuffers(h);
  ok = CloseHandle(h) && ok;
  return ok;
}

// The file itself is overwritten only while a whole copy of its old bytes
// stands beside it; a write that fails puts the old bytes back.
bool WriteInPlace(const std::string& target, const std::string& bytes) {
  std::string old;
  const std::string oldCopy = OldCopyOf(target);
  if (ReadWhole(target, old) != ReadResult::kOk || !WriteFlushed(oldCopy, old, CREATE_ALWAYS)) {
    DeleteFileA(oldCopy.c_str());
    return false;
  }
  if (!WriteFlushed(target, bytes, OPEN_EXISTING)) {
    // The copy stays when even the old bytes cannot go back.
    if (WriteFlushed(target, old, OPEN_EXISTING)) DeleteFileA(oldCopy.c_str());
    return false;
  }
  DeleteFileA(oldCopy.c_str());
  return true;
}

// Puts the written temp file in the target's place.
bool ReplaceWith(const std::string& temp, const std::string& target, const std::string& bytes) {
  for (int i = 0; i < kReplaceTries; ++i) {
    if (MoveFileExA(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    const DWORD e = GetLastError();
    if (e != ERROR_ACCESS_DENIED && e != ERROR_SHARING_VIOLATION) return false;
    Sleep(kReplacePauseMs);
  }
  if (!WriteInPlace(target, bytes)) return false;
  DeleteFileA(temp.c_str());
  return true;
}

}  // namespace

bool TXMLDocument::SaveToFile(const std::string& path) {
  std::string target = path.empty() ? FileName : path;
  if (target.empty()) {
    lastError_ = "no file name";
    return false;
  }
  std::string bytes;
  if (!SaveToBytes(bytes)) return false;
  // The new bytes are whole on the disk before the old file is touched.
  const std::string temp = NewCopyOf(target);
  if (!WriteFlushed(temp, bytes, CREATE_ALWAYS) || !ReplaceWith(temp, target, bytes)) {
    DeleteFileA(temp.c_str());
    lastError_ = "cannot write " + target;
    return false;
  }
  return true;
}
