// Text tables of the language library. A string file is UTF-8 text:
//
//   ; comment (also #), blank lines ignored
//   [Korvex]
//   IDM_M1=Korvex is already running.
//   IDS_HOSTSET_CHANNEL="Channel "
//
// A value is trimmed; enclosing double quotes keep its blanks; \n, \t, \"
// and \\ are escapes. Section names and ids match without regard to ASCII
// case, like INI keys; the first definition of an id in a section wins.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace strtable {

struct NoCaseLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

using Texts = std::map<std::string, std::string, NoCaseLess>;

class Table {
public:
    // Never fails: lines that are not understood are skipped.
    static Table Parse(std::string_view utf8);

    bool HasSection(std::string_view section) const;
    // Null when the section or the id is missing. The text does not move while
    // the table lives.
    const std::string* Find(std::string_view section, std::string_view id) const;
    const Texts* Section(std::string_view section) const;

    template <class F>
    void ForEachText(F f) {
        for (auto& section : sections_)
            for (auto& text : section.second) f(text.second);
    }

private:
    std::map<std::string, Texts, NoCaseLess> sections_;
};

// The value part of one line: trimmed, enclosing quotes dropped, escapes resolved.
std::string DecodeValue(std::string_view raw);

}  // namespace strtable
