// Document files as every program keeps them: read while another program may
// be replacing them, written whole beside the old file before it is replaced,
// and texts in the code page a document declares.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

namespace ui {

// Code page of an encoding a document may be declared with; 0 when unknown.
UINT DocumentCodePage(const std::string& encoding);
// Text in a code page; characters it cannot carry become character references.
std::string EncodeDocumentText(const std::wstring& text, UINT cp);

// Reads the file at `path` and gives its bytes to `parse`, which says whether
// they made a document and, when not, why in *error. A file caught half-written
// is read again for a while; one still broken then is taken from the whole
// copy a stopped save left beside it. False with *error when nothing read.
bool ReadDocumentFile(const std::string& path, const std::function<bool(const std::string&, std::string*)>& parse,
                      std::string* error);
// Writes the bytes in the file's place, whole on the disk before the old file
// is touched. False (and the file as it was) when it cannot.
bool WriteDocumentFile(const std::string& path, const std::string& bytes);

}  // namespace ui
