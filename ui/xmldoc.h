// XML documents over the platform's DOM (MSXML 3 through COM). Texts are in
// the ANSI code page, as the programs' window texts; the W forms carry the
// document's own characters without loss.
#pragma once
#include "ui/win.h"
// After windows.h.
#include <msxml2.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/xmlerror.h"
#include "ui/classes.h"
#include "com/comptr.h"

// An element of a document; a null node when empty. Copies share the element.
class TXMLNode {
 public:
  TXMLNode() = default;
  explicit TXMLNode(com::ComPtr<IXMLDOMElement> el) : el_(std::move(el)) {}
  bool IsNull() const { return !el_; }
  explicit operator bool() const { return static_cast<bool>(el_); }
  bool operator==(const TXMLNode& o) const;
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
  TXMLNode Child(int i) const;
  TXMLNode FindChild(const std::string& name) const;   // the first of that name
  std::vector<TXMLNode> Children(const std::string& name = "") const;
  TXMLNode AddChild(const std::string& name);          // appended after the last child
  bool RemoveChild(const TXMLNode& child);
  TXMLNode ParentNode() const;
  // The count of element siblings before this one (its index among its
  // parent's children while it has a parent); -1 for a null node.
  int ElementsBefore() const;

  std::string Text() const;
  std::wstring TextW() const;
  void SetText(const std::string& text);

  IXMLDOMElement* Element() const { return el_.Get(); }

 private:
  com::ComPtr<IXMLDOMElement> el_;
};

class TXMLDocument : public TComponent {
 public:
  explicit TXMLDocument(TComponent* AOwner = nullptr);
  ~TXMLDocument() override;

  // The file that Load/Save use when they are given none.
  std::string FileName;
  // Loads FileName (true) or drops the document (false); throws EXMLError
  // when the file cannot be read or parsed.
  void SetActive(bool active);
  bool Active() const { return static_cast<bool>(doc_); }

  // false when the file cannot be read or parsed (LastError says why).
  bool LoadFromFile(const std::string& path);
  bool LoadFromBytes(const std::string& bytes);
  // A document of one empty root element, declared with the given encoding.
  bool CreateNew(const std::string& rootName, const std::string& encoding = "UTF-8");
  // Writes the whole document (to FileName when path is empty), keeping its
  // declaration and encoding; the file is replaced only once all is written.
  bool SaveToFile(const std::string& path = "");
  // The document as the file would hold it.
  bool SaveToBytes(std::string& bytes);

  TXMLNode DocumentElement() const;
  // The encoding named by the document's declaration, as written there.
  std::string Encoding() const { return encoding_; }
  std::string LastError() const { return lastError_; }

 private:
  bool LoadDom(const std::string& bytes);
  com::ComPtr<IXMLDOMDocument> doc_;
  std::string encoding_;        // as declared in the file
  std::string loadedAs_;        // the name the DOM was given instead, when it refuses the declared one
  std::string lastError_;
  bool comInit_ = false;
};
