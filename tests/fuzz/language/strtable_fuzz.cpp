// The language library's string files on arbitrary text: the table takes any
// bytes, every text it holds is found again by its section and id in any
// letter case, and a decoded value is never longer than what it came from.
#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "outside/portable/strtable.h"
#include "tests/fuzz/pieces.h"

namespace {

using fuzz::Check;

std::string Flipped(const std::string& s) {
    std::string out = s;
    for (char& c : out) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x80) c = static_cast<char>(std::islower(u) ? std::toupper(u) : std::tolower(u));
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly `size` bytes, so that ASan sees any read past the end.
    const std::vector<char> bytes(data, data + size);
    const std::string_view text(bytes.data(), bytes.size());
    strtable::Table table = strtable::Table::Parse(text);

    size_t lines = 1;
    for (char c : text) lines += c == '\n';
    size_t texts = 0;
    table.ForEachText([&](std::string&) { ++texts; });
    Check(texts <= lines);

    // The sections named on the text's lines: what the table holds of them is
    // found again, in any letter case, in a second reading of the same text.
    strtable::Table again = strtable::Table::Parse(text);
    std::vector<std::string> sections;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (line.size() >= 2 && line.front() == '[') {
            size_t close = line.find(']');
            if (close != std::string_view::npos) sections.emplace_back(line.substr(1, close - 1));
        }
        start = end + 1;
    }
    for (const std::string& name : sections) {
        const strtable::Texts* section = table.Section(name);
        if (!section) continue;
        Check(table.HasSection(Flipped(name)));
        for (const auto& entry : *section) {
            const std::string* found = again.Find(Flipped(name), Flipped(entry.first));
            Check(found != nullptr && *found == entry.second);
        }
    }
    Check(strtable::DecodeValue(text).size() <= text.size());
    return 0;
}
