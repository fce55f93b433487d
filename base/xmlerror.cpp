/*
 * Turns an attribute's text into an integer, naming the attribute in the exception when that
 * fails.
 */
#include "base/xmlerror.h"

#include "base/strconv.h"

int XmlAttributeInt(const std::string& name, bool present, const std::string& text) {
  if (!present) throw EXMLError("attribute \"" + name + "\" is missing");
  int v;
  if (!base::TryStrToInt(text, v)) throw EXMLError("attribute \"" + name + "\" is not a number: \"" + text + "\"");
  return v;
}
