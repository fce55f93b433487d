// The suite's XML document: the host book Korvex.xml (held in memory for
// Korvex's whole run, and read and patched by Horiq and Sentova), Sentova's
// settings, the camera tour's parameters, the local settings and the e-map.
// Read and written by the suite's own reader and writer (bookxml.h), not by
// the platform's DOM, which grew worse than linearly with the book and knew
// fewer encodings; a file comes out byte for byte as the DOM wrote it, so
// every program writes the same bytes for the same document.
// Texts are in the ANSI code page, as the programs' window texts; the W forms
// carry the document's own characters without loss.
#pragma once
#include "base/win.h"

#include <memory>
#include <string>
#include <vector>

#include "recorder/hostbook/bookxml.h"
#include "base/classes.h"
#include "base/docfile.h"
#include "base/xmlerror.h"

namespace hostbook {
// A document's text as the bytes of a file in the named encoding (as a save
// writes them: characters the encoding cannot carry become references), and
// back; false for an encoding that is not known or bytes not valid in it.
bool XmlEncode(const std::wstring& text, const std::string& encoding, std::string& bytes);
bool XmlDecode(const std::string& encoding, const std::string& bytes, std::wstring& text);
}  // namespace hostbook

// An element of a document; a null node when empty. Copies share the
// element, and keep its document's nodes while they live.
class TBookNode {
 public:
  TBookNode() = default;
  TBookNode(std::shared_ptr<bookxml::Document> doc, bookxml::Id id) : doc_(std::move(doc)), id_(id) {
    if (id_ == bookxml::kNone) doc_.reset();
  }
  bool IsNull() const { return !doc_; }
  explicit operator bool() const { return static_cast<bool>(doc_); }
  bool operator==(const TBookNode& o) const;
  std::string NodeName() const;

  bool HasAttribute(const std::string& name) const;
  // Empty when absent.
  std::string Attribute(const std::string& name) const;
  std::wstring AttributeW(const std::string& name) const;
  // The attribute as a decimal integer; throws EXMLError when absent or not a number.
  int AttributeInt(const std::string& name) const;
  int AttributeIntDef(const std::string& name, int def) const;
  // Adds the attribute or changes its value.
  void SetAttribute(const std::string& name, const std::string& value);
  void SetAttribute(const std::string& name, const char* value) { SetAttribute(name, std::string(value)); }
  void SetAttribute(const std::string& name, int value);
  void SetAttributeW(const std::string& name, const std::wstring& value);
  void RemoveAttribute(const std::string& name);
  int AttributeCount() const;
  std::string AttributeName(int i) const;

  // Child elements in document order (texts and comments are not counted).
  int ChildCount() const;
  TBookNode Child(int i) const;
  TBookNode FindChild(const std::string& name) const;   // the first of that name
  std::vector<TBookNode> Children(const std::string& name = "") const;
  TBookNode AddChild(const std::string& name);          // appended after the last child
  bool RemoveChild(const TBookNode& child);
  // Puts child before `before` (at the end when null), taking it from where it was.
  void InsertBefore(const TBookNode& child, const TBookNode& before);
  TBookNode ParentNode() const;
  // The count of element siblings before this one (its index among its
  // parent's children while it has a parent); -1 for a null node.
  int ElementsBefore() const;

  std::string Text() const;
  std::wstring TextW() const;
  void SetText(const std::string& text);

  // The element in its document's nodes (null and kNone for a null node).
  bookxml::Document* Doc() const { return doc_.get(); }
  bookxml::Id Index() const { return doc_ ? id_ : bookxml::kNone; }
  // Another element of the same document.
  TBookNode At(bookxml::Id id) const { return doc_ ? TBookNode(doc_, id) : TBookNode(); }

 private:
  std::shared_ptr<bookxml::Document> doc_;
  bookxml::Id id_ = bookxml::kNone;
};

class TBookDocument : public TComponent {
 public:
  explicit TBookDocument(TComponent* AOwner = nullptr);
  ~TBookDocument() override;

  // The file that Load/Save use when they are given none.
  std::string FileName;
  // Loads FileName (true) or drops the document (false); throws EXMLError
  // when the file cannot be read or parsed.
  void SetActive(bool active);
  bool Active() const { return doc_ && doc_->root != bookxml::kNone; }

  // false when the file cannot be read or parsed (LastError says why).
  bool LoadFromFile(const std::string& path);
  bool LoadFromBytes(const std::string& bytes);
  // The same, keeping the bytes themselves (left empty) instead of a copy.
  bool LoadFromBytes(std::string&& bytes);
  // A document of one empty root element, declared with the given encoding.
  bool CreateNew(const std::string& rootName, const std::string& encoding = "UTF-8");
  // Writes the whole document (to FileName when path is empty), keeping its
  // declaration and encoding; the file is replaced only once all is written.
  bool SaveToFile(const std::string& path = "");
  // The document as the file would hold it.
  bool SaveToBytes(std::string& bytes);
  // The document's text before it is encoded, which WriteText
  // turns into the file (the part of a save that needs the document).
  bool SaveToText(std::string& utf8);
  // The document as pieces of its text that a writer on another thread
  // joins: after a change, only the changed host is written again.
  bool SaveToSnapshot(bookxml::Snapshot& snap);

  TBookNode DocumentElement() const;
  // The encoding named by the document's declaration, as written there.
  std::string Encoding() const { return doc_ ? doc_->Encoding() : std::string(); }
  // The encoding a save writes: the declared one, or when that cannot be
  // written, the one the file was read in (its byte order mark tells a reader).
  std::string WritingEncoding() const;
  // Set by the last LoadFromFile when the file was broken and a whole copy
  // beside it was read instead; empty copy otherwise.
  const base::DocumentRescue& Rescue() const { return rescue_; }
  bool Rescued() const { return !rescue_.copy.empty(); }
  // A document read from the copy is not written over the broken file (what
  // the operator added to it by hand stays there to mend) until the operator
  // agreed to it being replaced.
  void AcceptRescue() { rescueAccepted_ = true; }
  // Whether a save may write the file at path (FileName when empty); false
  // with LastError saying why.
  bool MayWrite(const std::string& path = "");
  std::string LastError() const { return lastError_; }

  // The file for a document's text in the encoding, written as SaveToFile
  // writes it (whole on the disk before it replaces the old file); any
  // thread may call it. false, with the reason in error, when it fails.
  static bool WriteText(const std::string& path, const std::string& utf8, const std::string& encoding,
                        std::string& error);

 private:
  std::shared_ptr<bookxml::Document> doc_;
  std::string lastError_;
  base::DocumentRescue rescue_;
  bool rescueAccepted_ = false;
};

namespace hostbook {
// The operator's text for a document read from the copy beside its broken
// file, from the program's texts: "IDM_BOOK_BROKEN" and the fault,
// "IDM_BOOK_KEPT" and the kept file, "IDM_BOOK_COPY" (what the program does)
// and the copy, each part after `separator`.
std::string RescueText(const base::DocumentRescue& rescue, const std::string& separator = "\r\n");
// True the first time in this process for the broken content the document's
// last load kept (any thread): a program that reads the book again and again
// tells the operator once.
bool FirstTellOfRescue(const TBookDocument& doc);
}  // namespace hostbook
