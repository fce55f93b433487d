// INI files through the platform's private-profile functions. A file name
// without a folder lands in the Windows folder, as those functions do: give
// a full path.
#pragma once
#include <string>

#include "base/classes.h"

class TIniFile : public TObject {
 public:
  explicit TIniFile(const std::string& fileName) : fileName_(fileName) {}
  std::string FileName() const { return fileName_; }

  std::string ReadString(const std::string& section, const std::string& ident, const std::string& def) const;
  // Decimal, or hexadecimal after "0x" or "$"; def when absent or not a number.
  int ReadInteger(const std::string& section, const std::string& ident, int def) const;
  bool ReadBool(const std::string& section, const std::string& ident, bool def) const;
  // The write functions return false when the file cannot be written.
  bool WriteString(const std::string& section, const std::string& ident, const std::string& value);
  bool WriteInteger(const std::string& section, const std::string& ident, int value);
  bool WriteBool(const std::string& section, const std::string& ident, bool value);   // "1" / "0"

  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& ident) const;
  // The key names of a section, the section names, or a section's "key=value" lines.
  void ReadSection(const std::string& section, TStrings& keys) const;
  void ReadSections(TStrings& sections) const;
  void ReadSectionValues(const std::string& section, TStrings& lines) const;
  bool EraseSection(const std::string& section);
  bool DeleteKey(const std::string& section, const std::string& ident);
  // Writes what the system still caches to the file.
  void UpdateFile();

 private:
  std::string fileName_;
};
