/*
 * Wraps the bookxml tree in node handles and a document object, turning ANSI and wide texts into
 * the tree's UTF-8 and back at the edge. A load goes from the file's bytes through LoadFromBytes
 * and the parser, and the new tree takes the old one's place only once it has parsed. A save asks
 * MayWrite, makes the UTF-8 text and has WriteText encode and store it. Nodes share ownership of
 * the tree with the document, so they stay usable after it is closed or reloaded, but then refer
 * to the old tree.
 */
#include "recorder/hostbook/bookdoc.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>

#include "base/docfile.h"
#include "base/strconv.h"
#include "base/textsource.h"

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
// Takes ANSI text only. UTF-8 passed here with characters beyond ASCII would be read as ANSI and
// encoded a second time.
std::string ToUtf8(const std::string& ansi) { return Ascii(ansi) ? ansi : ToUtf8(base::Widen(ansi)); }
std::string ToAnsi(const std::string& utf8) { return Ascii(utf8) ? utf8 : base::Narrow(FromUtf8(utf8)); }

}  // namespace

bool hostbook::XmlEncode(const std::wstring& text, const std::string& encoding, std::string& bytes) {
  UINT cp = base::DocumentCodePage(encoding);
  // A code page of 0 stands for an unknown encoding; bytes then keeps its former content.
  if (!cp) return false;
  bytes = base::EncodeDocumentText(text, cp);
  return true;
}

bool hostbook::XmlDecode(const std::string& encoding, const std::string& bytes, std::wstring& text) {
  text.clear();
  UINT cp = base::DocumentCodePage(encoding);
  if (!cp) return false;
  // MultiByteToWideChar returns 0 for an empty input, which would look like a failure below, so an
  // empty text is accepted here.
  if (bytes.empty()) return true;
  // Code pages 1200 and 1201 are UTF-16 in little and big endian, which MultiByteToWideChar does
  // not convert. The bytes are copied as they are, and an odd count cannot be whole units.
  if (cp == 1200 || cp == 1201) {
    if (bytes.size() % 2) return false;
    text.resize(bytes.size() / 2);
    std::memcpy(&text[0], bytes.data(), bytes.size());
    // Big-endian units come out of the copy with their bytes swapped: 00 41 is read as 0x4100 and
    // turned into 0x0041.
    if (cp == 1201)
      for (wchar_t& c : text) c = static_cast<wchar_t>((c & 0xFF) << 8 | (c >> 8 & 0xFF));
    return true;
  }
  const int n = static_cast<int>(bytes.size());
  // The first call only measures. MB_ERR_INVALID_CHARS makes bytes that are invalid in the code
  // page a failure instead of replacing them silently.
  int len = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes.data(), n, nullptr, 0);
  if (len <= 0) return false;
  text.resize(static_cast<size_t>(len));
  return MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes.data(), n, &text[0], len) == len;
}

// ---- nodes

namespace {

std::string Str(std::string_view v) { return std::string(v); }

}  // namespace

// Identity is the element itself: the tree keeps one node for each.
static std::vector<int> PathOf(const TBookNode& n) {
  // Positions run from the element upwards: the third child element of a parentless element gives
  // {2, 0}. A null node gives an empty path.
  std::vector<int> path;
  for (TBookNode cur = n; cur; cur = cur.ParentNode()) path.push_back(cur.ElementsBefore());
  return path;
}

int TBookNode::ElementsBefore() const {
  if (!doc_) return -1;
  const bookxml::Id parent = doc_->Parent(id_);
  if (parent == bookxml::kNone) return 0;
  int before = 0;
  for (bookxml::Id c = doc_->FirstChild(parent); c != bookxml::kNone && c != id_; c = doc_->Next(c))
    if (doc_->KindOf(c) == bookxml::kElement) ++before;
  return before;
}

bool TBookNode::operator==(const TBookNode& o) const {
  // A null node equals only another null node.
  if (!doc_ || !o.doc_) return !doc_ && !o.doc_;
  // The same id in the same tree settles it quickly. Otherwise place and name decide, so a node
  // kept from before a reload can equal its counterpart in the new tree, even if their attributes
  // differ. That comparison walks siblings at every level, so it costs more.
  return (doc_ == o.doc_ && id_ == o.id_) || (PathOf(*this) == PathOf(o) && NodeName() == o.NodeName());
}

std::string TBookNode::NodeName() const { return doc_ ? ToAnsi(Str(doc_->Name(id_))) : std::string(); }

bool TBookNode::HasAttribute(const std::string& name) const {
  std::string_view v;
  return doc_ && doc_->Attr(id_, ToUtf8(name), v);
}

std::wstring TBookNode::AttributeW(const std::string& name) const {
  std::string_view v;
  return doc_ && doc_->Attr(id_, ToUtf8(name), v) ? FromUtf8(Str(v)) : std::wstring();
}

std::string TBookNode::Attribute(const std::string& name) const {
  std::string_view v;
  return doc_ && doc_->Attr(id_, ToUtf8(name), v) ? ToAnsi(Str(v)) : std::string();
}

int TBookNode::AttributeInt(const std::string& name) const {
  std::string_view v;
  const bool has = doc_ && doc_->Attr(id_, ToUtf8(name), v);
  // The flag lets XmlAttributeInt tell an absent attribute from one that is present but empty.
  return XmlAttributeInt(name, has, has ? ToAnsi(Str(v)) : std::string());
}

int TBookNode::AttributeIntDef(const std::string& name, int def) const {
  // Attribute returns an empty text for an absent attribute, so absent and empty get the same
  // treatment here, unlike in AttributeInt.
  return base::StrToIntDef(Attribute(name), def);
}

void TBookNode::SetAttributeW(const std::string& name, const std::wstring& value) {
  if (!doc_) throw EXMLError("no element to set \"" + name + "\" on");
  if (name.empty()) throw EXMLError("setAttribute failed");
  doc_->SetAttr(id_, ToUtf8(name), ToUtf8(value));
}

void TBookNode::SetAttribute(const std::string& name, const std::string& value) {
  // Values beyond ASCII go through wide text; SetAttributeW makes the same checks for a null node
  // and an empty name.
  if (!Ascii(value)) return SetAttributeW(name, base::Widen(value));
  if (!doc_) throw EXMLError("no element to set \"" + name + "\" on");
  if (name.empty()) throw EXMLError("setAttribute failed");
  doc_->SetAttr(id_, ToUtf8(name), value);
}

void TBookNode::SetAttribute(const std::string& name, int value) { SetAttribute(name, std::to_string(value)); }

void TBookNode::RemoveAttribute(const std::string& name) {
  // A null node is passed over silently here, whereas the setters throw.
  if (doc_) doc_->RemoveAttr(id_, ToUtf8(name));
}

int TBookNode::AttributeCount() const { return doc_ ? doc_->AttrCount(id_) : 0; }

std::string TBookNode::AttributeName(int i) const {
  if (!doc_ || i < 0 || i >= doc_->AttrCount(id_)) return {};
  return ToAnsi(Str(doc_->AttrName(id_, i)));
}

std::vector<TBookNode> TBookNode::Children(const std::string& name) const {
  // The handles are collected before the caller sees them, so it may add or remove children while
  // going through the list.
  std::vector<TBookNode> out;
  if (!doc_) return out;
  const std::string key = name.empty() ? std::string() : ToUtf8(name);
  for (bookxml::Id c = doc_->FirstChild(id_); c != bookxml::kNone; c = doc_->Next(c))
    if (doc_->KindOf(c) == bookxml::kElement && (key.empty() || doc_->Name(c) == key)) out.push_back(TBookNode(doc_, c));
  return out;
}

int TBookNode::ChildCount() const {
  if (!doc_) return 0;
  int n = 0;
  for (bookxml::Id c = doc_->FirstChild(id_); c != bookxml::kNone; c = doc_->Next(c))
    n += doc_->KindOf(c) == bookxml::kElement;
  return n;
}

TBookNode TBookNode::Child(int i) const {
  if (!doc_ || i < 0) return TBookNode();
  // The count goes down only at elements, since && tests the kind first: for Child(1) over text,
  // A, text, B, A takes i to 0 and B is returned. Each call starts at the first child, so use
  // Children to visit them all.
  for (bookxml::Id c = doc_->FirstChild(id_); c != bookxml::kNone; c = doc_->Next(c))
    if (doc_->KindOf(c) == bookxml::kElement && i-- == 0) return TBookNode(doc_, c);
  return TBookNode();
}

TBookNode TBookNode::FindChild(const std::string& name) const {
  if (!doc_) return TBookNode();
  // An empty name is compared like any other here; it does not mean every element, as it does in
  // Children.
  const std::string key = ToUtf8(name);
  for (bookxml::Id c = doc_->FirstChild(id_); c != bookxml::kNone; c = doc_->Next(c))
    if (doc_->KindOf(c) == bookxml::kElement && doc_->Name(c) == key) return TBookNode(doc_, c);
  return TBookNode();
}

TBookNode TBookNode::AddChild(const std::string& name) {
  if (!doc_) throw EXMLError("no element to add \"" + name + "\" to");
  if (name.empty()) throw EXMLError("createElement failed");
  // The new element has no place in the tree until Insert links it under this one.
  const bookxml::Id created = doc_->NewElement(ToUtf8(name));
  doc_->Insert(id_, created);
  return TBookNode(doc_, created);
}

// A node of another document cannot be taken into this one.
bool TBookNode::RemoveChild(const TBookNode& child) {
  // An id has meaning only within its own tree, hence the comparison of documents before it is
  // used.
  return doc_ && child.doc_ == doc_ && doc_->Remove(id_, child.id_);
}

void TBookNode::InsertBefore(const TBookNode& child, const TBookNode& before) {
  if (!doc_ || child.doc_ != doc_) return;
  // A null `before`, or one from another document, becomes kNone and the child goes to the end.
  doc_->Insert(id_, child.id_, before.doc_ == doc_ ? before.id_ : bookxml::kNone);
}

TBookNode TBookNode::ParentNode() const {
  // The constructor turns kNone into a null node, which is what ends the climb in PathOf.
  return doc_ ? TBookNode(doc_, doc_->Parent(id_)) : TBookNode();
}

std::wstring TBookNode::TextW() const { return doc_ ? FromUtf8(doc_->AllText(id_)) : std::wstring(); }

std::string TBookNode::Text() const { return doc_ ? ToAnsi(doc_->AllText(id_)) : std::string(); }

void TBookNode::SetText(const std::string& text) {
  if (!doc_) throw EXMLError("no element to set a text on");
  // Removes every child, elements included, not just the old text. An empty text leaves the
  // element with no children.
  doc_->RemoveChildren(id_);
  if (text.empty()) return;
  doc_->Insert(id_, doc_->NewText(ToUtf8(text)));
}

// ---- document

TBookDocument::TBookDocument(TComponent* AOwner) : TComponent(AOwner) {}

TBookDocument::~TBookDocument() = default;

void TBookDocument::SetActive(bool active) {
  if (!active) {
    // Gives up only this object's share. Nodes held elsewhere keep the old tree alive, but changes
    // made through them no longer reach a later save.
    doc_.reset();
    return;
  }
  // An active document is not read again; to reload the file, call SetActive(false) first.
  if (Active()) return;
  if (!LoadFromFile(FileName)) throw EXMLError(lastError_);
}

bool TBookDocument::LoadFromFile(const std::string& path) {
  std::string error;
  // Clears the outcome of the previous load, so that neither its rescue nor the operator's consent
  // carries over to this file.
  rescue_ = base::DocumentRescue();
  rescueAccepted_ = false;
  const bool ok = base::ReadDocumentFile(
      path,
      [this](std::string& bytes, std::string* why) {
        // The file's bytes become the document's text: a book of tens of
        // thousands of hosts is not held twice.
        if (LoadFromBytes(std::move(bytes))) return true;
        *why = lastError_;
        return false;
      },
      &error, &rescue_);
  // FileName becomes the requested path even when the copy was read in its place, which is what
  // lets MayWrite recognise the broken file as the target.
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
  // Built once on first use; the lambdas capture nothing, so all documents and threads can share
  // the one codec.
  static const bookxml::Codec codec{
      [](const std::string& encoding, const std::string& bytes, std::string& utf8) {
        // The fixed name "UTF-8" is passed because TreeForm has already settled the encoding,
        // whatever name the file used or omitted.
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

// The temporary copy selects the overload for rvalues, so this does not call itself.
bool TBookDocument::LoadFromBytes(const std::string& bytes) { return LoadFromBytes(std::string(bytes)); }

bool TBookDocument::LoadFromBytes(std::string&& bytes) {
  // Parsing goes into a fresh tree, so a failure leaves the current document as it was, with only
  // lastError_ changed.
  auto doc = std::make_shared<bookxml::Document>();
  std::string why;
  if (!bookxml::Parse(std::move(bytes), *doc, why, PlatformCodec())) {
    lastError_ = "not a well-formed XML document (" + why + ")";
    return false;
  }
  doc_ = doc;
  lastError_.clear();
  return true;
}

bool TBookDocument::CreateNew(const std::string& rootName, const std::string& encoding) {
  // Both names are pasted in without escaping and must be valid XML as given. FileName is not set
  // here, so a save without a path needs it set beforehand.
  return LoadFromBytes("<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\r\n<" + rootName + "/>\r\n");
}

TBookNode TBookDocument::DocumentElement() const { return doc_ ? TBookNode(doc_, doc_->root) : TBookNode(); }

bool TBookDocument::SaveToText(std::string& utf8) {
  if (!Active()) {
    lastError_ = "no document";
    return false;
  }
  // The snapshot is taken from the live tree, and the text is then joined from the snapshot alone.
  // SaveToSnapshot stops after the first step, leaving the joining to another thread.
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
  // Also makes sure that a document exists before WritingEncoding is asked for its encoding.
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
  // Encoding comes before any file access, so a text that cannot be encoded leaves the old file
  // alone. Only the arguments are used, never a member, which is why another thread may run this
  // during changes to the document.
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

bool TBookDocument::MayWrite(const std::string& path) {
  const std::string& target = path.empty() ? FileName : path;
  // The guard applies only to a rescued document, not yet accepted, whose target is FileName
  // itself. Case is ignored, but paths are compared as text and not resolved, so pass the file's
  // path as FileName spells it.
  if (!Rescued() || rescueAccepted_ || lstrcmpiA(target.c_str(), FileName.c_str()) != 0) return true;
  lastError_ = FileName + " is broken and is not written over (" + rescue_.why + "); it is kept as " +
               rescue_.keptAs + ", and " + rescue_.copy + " was read in its place";
  return false;
}

bool TBookDocument::SaveToFile(const std::string& path) {
  // Asked first, so that a refused save does no work on the text and the reason stays in
  // lastError_.
  if (!MayWrite(path)) return false;
  std::string text;
  if (!SaveToText(text)) return false;
  // Writing to another path does not change FileName. Success does not clear lastError_ here, so
  // go by the return value.
  return WriteText(path.empty() ? FileName : path, text, WritingEncoding(), lastError_);
}

namespace hostbook {

std::string RescueText(const base::DocumentRescue& rescue, const std::string& separator) {
  // A program that tells before its first form loaded its texts has its
  // section opened here, or the ids themselves would show.
  base::OpenTextSection();
  return base::LoadText("IDM_BOOK_BROKEN") + separator + rescue.why + separator + base::LoadText("IDM_BOOK_KEPT") +
         separator + rescue.keptAs + separator + base::LoadText("IDM_BOOK_COPY") + separator + rescue.copy;
}

bool FirstTellOfRescue(const TBookDocument& doc) {
  static std::mutex lock;
  static std::set<std::string> told;
  if (!doc.Rescued()) return false;
  // The lock guards only the set shared by the process, not the document, which the caller must
  // keep from changing meanwhile.
  std::lock_guard<std::mutex> hold(lock);
  // insert reports true only for a name not yet in the set, so testing and marking are one step
  // and two threads cannot both be told to speak. The key is the kept file, so different broken
  // contents kept under other names are each told once.
  return told.insert(doc.Rescue().keptAs).second;
}

}  // namespace hostbook
