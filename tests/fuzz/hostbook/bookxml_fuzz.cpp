// The host book's reader on arbitrary bytes: it reads or refuses without
// reading outside them, what it writes reads back to the same bytes, and a
// snapshot of what it read stands for the same text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "recorder/hostbook/bookxml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  bookxml::Document doc;
  std::string error;
  if (!bookxml::Parse(bytes, doc, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  bookxml::Snapshot snap;
  bookxml::Take(doc, snap);
  if (bookxml::WriteText(snap) != bookxml::WriteText(doc)) std::abort();
  std::string once;
  if (!bookxml::Write(doc, once, error)) return 0;   // an encoding the portable codec cannot write
  bookxml::Document again;
  if (!bookxml::Parse(once, again, error)) std::abort();
  std::string twice;
  if (!bookxml::Write(again, twice, error) || twice != once) std::abort();
  return 0;
}
