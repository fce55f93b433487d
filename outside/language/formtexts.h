// A program's forms take their texts from its section of the string table.
#pragma once
#include <string>

#include "outside/language/language.h"
#include "ui/textsource.h"

namespace language {

inline void UseForFormTexts(const std::string& section) {
  ui::SetTextSection(section);
  ui::SetTextSource([](const std::string&, const std::string& id) {
    const char* text = GetString(id.c_str());
    return text ? std::string(text) : std::string();
  });
  ui::SetSectionOpener([](const std::string& s) { return (OpenStrings(s.c_str()) & 0xFF) != 0; });
}

}  // namespace language
