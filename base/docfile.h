// Document files as every program keeps them: read while another program may
// be replacing them, written whole beside the old file before it is replaced,
// and texts in the code page a document declares.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

namespace base {

// Code page of an encoding a document may be declared with; 0 when unknown.
UINT DocumentCodePage(const std::string& encoding);
// Text in a code page; characters it cannot carry become character references.
std::string EncodeDocumentText(const std::wstring& text, UINT cp);

// A file that could not be read, and the whole copy read in its place.
struct DocumentRescue {
  std::string why;      // the file's fault, as the parser told it (with its line)
  std::string keptAs;   // the broken file's bytes, kept under this name
  std::string copy;     // the copy that was read instead
};

// Reads the file at `path` and gives its bytes to `parse`, which says whether
// they made a document and, when not, why in *error. A file another program
// holds, or that changes while it is read, is read again for a while. A file
// that stays broken is taken from the whole copy a stopped save left beside
// it, but only once its own bytes are kept under a name of their own (never
// over another file), one name per content: reading the same broken file
// again keeps no second copy and does not wait for it to change again.
// *rescue then says so. False with *error when nothing read.
// `parse` may take the bytes it is given (a document that keeps them).
bool ReadDocumentFile(const std::string& path, const std::function<bool(std::string&, std::string*)>& parse,
                      std::string* error, DocumentRescue* rescue = nullptr);
// Writes the bytes in the file's place, whole on the disk before the old file
// is touched. False (and the file as it was) when it cannot.
bool WriteDocumentFile(const std::string& path, const std::string& bytes);

}  // namespace base
