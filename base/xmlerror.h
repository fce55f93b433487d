// The fault of a document that cannot be read, or of a node that lacks what
// its reader needs; every document reader of the suite throws it.
#pragma once
#include <stdexcept>
#include <string>

class EXMLError : public std::runtime_error {
 public:
  explicit EXMLError(const std::string& what) : std::runtime_error(what) {}
};

// An attribute's text as a decimal integer, for the documents' nodes; throws
// EXMLError when the attribute is absent or not a number.
int XmlAttributeInt(const std::string& name, bool present, const std::string& text);
