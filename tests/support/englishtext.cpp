// The English texts that tests expect, read from the shipped string file by
// the tests themselves. The string library hands back the id for a text it
// lacks, so an expectation fetched through it would match a window that shows
// the raw id; this reading fails the test instead.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/programfolder.h"

namespace testsupport {
namespace {

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string Trim(const std::string& s) {
  const char* blanks = " \t\r\n\f\v";
  const size_t from = s.find_first_not_of(blanks);
  if (from == std::string::npos) return std::string();
  return s.substr(from, s.find_last_not_of(blanks) - from + 1);
}

// The file's value syntax: trimmed, enclosing quotes keep blanks, \n \t \" \\.
std::string Value(const std::string& raw) {
  std::string v = Trim(raw);
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\\' && i + 1 < v.size()) {
      const char e = v[i + 1];
      const char* to = e == 'n' ? "\n" : e == 't' ? "\t" : e == '\\' ? "\\" : e == '"' ? "\"" : nullptr;
      if (to) {
        out += to;
        ++i;
        continue;
      }
    }
    out += v[i];
  }
  return out;
}

// As a window of the program shows it: in the ANSI code page.
std::string Ansi(const std::string& utf8) {
  if (utf8.empty()) return utf8;
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  const int m = WideCharToMultiByte(CP_ACP, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(m), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), n, out.data(), m, nullptr, nullptr);
  return out;
}

// "section\nid" in lower case -> text; the first definition wins.
using Texts = std::map<std::string, std::string>;

Texts ReadTexts(const std::string& name, bool* read) {
  Texts texts;
  std::string file;
  *read = ReadFile(TestProgramFolder() + "Languages\\" + name, file);
  std::string section;
  size_t at = 0;
  while (at < file.size()) {
    size_t end = file.find('\n', at);
    if (end == std::string::npos) end = file.size();
    const std::string line = Trim(file.substr(at, end - at));
    at = end + 1;
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      section = line.back() == ']' ? Lower(Trim(line.substr(1, line.size() - 2))) : std::string();
      continue;
    }
    const size_t eq = line.find('=');
    if (section.empty() || eq == std::string::npos) continue;
    const std::string id = Lower(Trim(line.substr(0, eq)));
    if (!id.empty()) texts.emplace(section + "\n" + id, Ansi(Value(line.substr(eq + 1))));
  }
  return texts;
}

}  // namespace

std::string ShippedText(const char* file, const char* section, const char* id) {
  struct Read {
    bool ok = false;
    Texts texts;
  };
  static std::map<std::string, Read> files;
  auto it = files.find(file);
  if (it == files.end()) {
    Read r;
    r.texts = ReadTexts(file, &r.ok);
    it = files.emplace(file, std::move(r)).first;
  }
  if (!it->second.ok) {
    ADD_FAILURE() << "cannot read " << TestProgramFolder() << "Languages\\" << file;
    return std::string("\x01(no ") + file + ")";
  }
  const auto t = it->second.texts.find(Lower(section) + "\n" + Lower(id));
  if (t == it->second.texts.end()) {
    ADD_FAILURE() << "the string file " << file << " has no text " << id << " in [" << section << "]";
    return std::string("\x01(no text ") + id + " in " + file + ")";
  }
  return t->second;
}

std::string EnglishText(const char* section, const char* id) { return ShippedText("English.lng", section, id); }

std::vector<std::string> ShippedSection(const char* file, const char* section) {
  bool ok = false;
  const Texts texts = ReadTexts(file, &ok);
  if (!ok) ADD_FAILURE() << "cannot read " << TestProgramFolder() << "Languages\\" << file;
  const std::string prefix = Lower(section) + "\n";
  std::vector<std::string> out;
  for (auto it = texts.lower_bound(prefix); it != texts.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it)
    out.push_back(it->second);
  return out;
}

}  // namespace testsupport
