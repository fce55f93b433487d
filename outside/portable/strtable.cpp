/*
 * Turns the text of a string file into sections of id-to-text maps and answers lookups in them.
 * Parse cuts the input into lines, holds a pointer to the section that the last heading opened,
 * and hands what follows the equals sign to DecodeValue. The maps are ordered by NoCaseLess, so
 * the duplicate check while parsing and the later finds both ignore ASCII case.
 */
#include "outside/portable/strtable.h"

namespace strtable {
namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

bool NoCaseLess::operator()(std::string_view a, std::string_view b) const {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        char x = Lower(a[i]), y = Lower(b[i]);
        // Compared as unsigned, so UTF-8 bytes above 0x7F sort after ASCII whether or not char is
        // signed.
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    return a.size() < b.size();
}

std::string DecodeValue(std::string_view raw) {
    std::string_view v = Trim(raw);
    // The size check keeps a lone quote from counting as both the opening and the closing one.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    std::string out;
    out.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        char c = v[i];
        // A backslash before any other character, or at the very end, stays in the text: \q
        // remains \q.
        if (c == '\\' && i + 1 < v.size()) {
            char e = v[i + 1];
            if (e == 'n') { out += '\n'; ++i; continue; }
            if (e == 't') { out += '\t'; ++i; continue; }
            if (e == '\\' || e == '"') { out += e; ++i; continue; }
        }
        out += c;
    }
    return out;
}

Table Table::Parse(std::string_view text) {
    Table table;
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    Texts* current = nullptr;
    while (!text.empty()) {
        size_t end = text.find('\n');
        // Without a further newline end is npos and substr takes the rest, so an unterminated last
        // line is read too.
        std::string_view line = Trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            // A heading that lacks its bracket closes the current section; otherwise the lines
            // below it would land in the section before.
            if (line.back() != ']') { current = nullptr; continue; }
            std::string_view name = Trim(line.substr(1, line.size() - 2));
            // A repeated heading continues the same map. Map nodes stay in place, so the pointer
            // holds while sections are added.
            current = name.empty() ? nullptr : &table.sections_[std::string(name)];
            continue;
        }
        size_t eq = line.find('=');
        if (!current || eq == std::string_view::npos) continue;
        std::string_view id = Trim(line.substr(0, eq));
        if (id.empty()) continue;
        current->emplace(std::string(id), DecodeValue(line.substr(eq + 1)));
    }
    return table;
}

bool Table::HasSection(std::string_view section) const { return sections_.find(section) != sections_.end(); }

const Texts* Table::Section(std::string_view section) const {
    auto s = sections_.find(section);
    return s == sections_.end() ? nullptr : &s->second;
}

const std::string* Table::Find(std::string_view section, std::string_view id) const {
    const Texts* texts = Section(section);
    if (!texts) return nullptr;
    auto t = texts->find(id);
    return t == texts->end() ? nullptr : &t->second;
}

}  // namespace strtable
