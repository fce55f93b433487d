/*
 * Reads and writes INI settings through the Windows private-profile calls. Reads go through Fetch,
 * which repeats the call with a larger buffer until the reply fits, and SplitList cuts list
 * replies into items. The integer and boolean methods convert to and from text on top of
 * ReadString and WriteString. The existence tests search the key names that ReadSection returns.
 */
#include "base/inifile.h"

#include <vector>

#include "base/strconv.h"

namespace {
// Text from one of the profile calls that fill a buffer, grown until it fits.
// `lists` marks calls that return NUL-separated lists (two fewer bytes when full).
template <class F>
std::string Fetch(F call, bool lists) {
  std::vector<char> buf(2048);
  for (;;) {
    DWORD n = call(buf.data(), static_cast<DWORD>(buf.size()));
    // A reply cut short reports size - 1 characters for a single text and size - 2 for a list, so
    // 2047 or 2046 with the first buffer. Only a smaller count proves that nothing was cut.
    DWORD full = static_cast<DWORD>(buf.size()) - (lists ? 2 : 1);
    // Growing fourfold from 2048, the buffer passes the 16 MiB bound at 32 MiB, and that last
    // reply is returned whatever its length, so the loop ends.
    if (n < full || buf.size() >= (1u << 24)) return std::string(buf.data(), n);
    buf.resize(buf.size() * 4);
  }
}

void SplitList(const std::string& list, TStrings& out) {
  size_t b = 0;
  while (b < list.size()) {
    size_t e = list.find('\0', b);
    // The last item may have no NUL after it: "a", NUL, "bc" gives "a" from 0 to 1, then "bc" from
    // 2 to the list's end at 4.
    if (e == std::string::npos) e = list.size();
    // Empty pieces, such as the one before a closing double NUL, are not items.
    if (e > b) out.Add(list.substr(b, e - b));
    b = e + 1;
  }
}
}  // namespace

std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& def) const {
  return Fetch(
      [&](char* buf, DWORD size) {
        return GetPrivateProfileStringA(section.c_str(), ident.c_str(), def.c_str(), buf, size, fileName_.c_str());
      },
      false);
}

int TIniFile::ReadInteger(const std::string& section, const std::string& ident, int def) const {
  // The empty default makes an absent key look like an empty value; StrToIntDef refuses both and
  // returns def.
  return base::StrToIntDef(ReadString(section, ident, ""), def);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& ident, bool def) const {
  // Any number but 0 is true. A word such as "yes" is not a number and so gives def.
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

bool TIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value) {
  // An empty value is still a non-null pointer, so the key stays with nothing after its "=". Only
  // a null pointer deletes, as in DeleteKey.
  return WritePrivateProfileStringA(section.c_str(), ident.c_str(), value.c_str(), fileName_.c_str()) != FALSE;
}

bool TIniFile::WriteInteger(const std::string& section, const std::string& ident, int value) {
  return WriteString(section, ident, std::to_string(value));
}

bool TIniFile::WriteBool(const std::string& section, const std::string& ident, bool value) {
  return WriteString(section, ident, value ? "1" : "0");
}

void TIniFile::ReadSection(const std::string& section, TStrings& keys) const {
  keys.Clear();
  std::string list = Fetch(
      [&](char* buf, DWORD size) {
        // A null key name asks for all key names of the section instead of one value.
        return GetPrivateProfileStringA(section.c_str(), nullptr, "", buf, size, fileName_.c_str());
      },
      true);
  SplitList(list, keys);
}

void TIniFile::ReadSections(TStrings& sections) const {
  sections.Clear();
  std::string list = Fetch(
      [&](char* buf, DWORD size) { return GetPrivateProfileSectionNamesA(buf, size, fileName_.c_str()); }, true);
  SplitList(list, sections);
}

void TIniFile::ReadSectionValues(const std::string& section, TStrings& lines) const {
  lines.Clear();
  std::string list = Fetch(
      [&](char* buf, DWORD size) { return GetPrivateProfileSectionA(section.c_str(), buf, size, fileName_.c_str()); },
      true);
  SplitList(list, lines);
}

bool TIniFile::SectionExists(const std::string& section) const {
  TStringList keys;
  ReadSection(section, keys);
  // A section that has a heading but no keys counts as absent.
  return keys.Count() > 0;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& ident) const {
  TStringList keys;
  ReadSection(section, keys);
  // Compared without regard to case, as the profile calls themselves match key names.
  for (int i = 0; i < keys.Count(); ++i)
    if (lstrcmpiA(keys.Get(i).c_str(), ident.c_str()) == 0) return true;
  return false;
}

bool TIniFile::EraseSection(const std::string& section) {
  // A null key removes the section with all its keys.
  return WritePrivateProfileStringA(section.c_str(), nullptr, nullptr, fileName_.c_str()) != FALSE;
}

bool TIniFile::DeleteKey(const std::string& section, const std::string& ident) {
  return WritePrivateProfileStringA(section.c_str(), ident.c_str(), nullptr, fileName_.c_str()) != FALSE;
}

void TIniFile::UpdateFile() { WritePrivateProfileStringA(nullptr, nullptr, nullptr, fileName_.c_str()); }
