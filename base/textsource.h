// Where the programs' user-visible texts come from. The layer does not load
// the string-table library itself: a program plugs in a function that asks it.
#pragma once
#include <functional>
#include <string>

namespace base {

// The text of id within section; empty when unknown.
using TextSource = std::function<std::string(const std::string& section, const std::string& id)>;

void SetTextSource(TextSource source);
// Opens a section of the source; false when it cannot be opened, and then the
// forms keep their design texts.
using SectionOpener = std::function<bool(const std::string& section)>;
void SetSectionOpener(SectionOpener opener);
// Opens the program's section: true when there is no opener but a source.
bool OpenTextSection();
// The section a program's texts live in ("Korvex" for the client).
void SetTextSection(const std::string& section);
std::string TextSection();

// The text of id from the source; empty when there is no source or it does not know the id.
std::string LoadText(const std::string& id);
// The same with a fallback (the design text) for an unknown id.
std::string LoadTextOr(const std::string& id, const std::string& fallback);

}  // namespace base
