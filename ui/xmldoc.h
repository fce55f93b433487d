// The error of a document that cannot be read or changed as asked. The
// documents themselves (the host book, the settings, the e-map's pictures)
// are read and written by recorder/hostbook's TBookDocument.
#pragma once
#include <stdexcept>
#include <string>

class EXMLError : public std::runtime_error {
 public:
  explicit EXMLError(const std::string& what) : std::runtime_error(what) {}
};
