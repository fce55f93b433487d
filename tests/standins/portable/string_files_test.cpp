// Every text id a program's sources name is in its section of every string
// file the suite ships: an id a file lacks shows the operator of that
// language the English design text, or the bare id.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "outside/portable/strtable.h"

namespace {

// A row of section "*" is an id of a library several programs share: it
// belongs to every section of the English file that holds it.
struct TextId {
    const char* section;
    const char* id;
    bool stem;  // numbered ids put together at run time: the id followed by digits
    const char* source;
};

// Gathered from the sources when the test is built.
const TextId kTextIds[] = {
#include "text_ids.inc"
};

const char* const kSections[] = {"Korvex", "Sentova", "Horiq", "Brenviker", "vidrune", "Dorrak"};

struct StringFile {
    std::string name;
    strtable::Table table;
};

std::vector<StringFile> LoadStringFiles() {
    std::vector<StringFile> files;
    for (const auto& entry : std::filesystem::directory_iterator(KX_STRING_FILES)) {
        if (entry.path().extension() != ".lng") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        files.push_back({entry.path().filename().string(), strtable::Table::Parse(text)});
    }
    return files;
}

bool IsNumberedFrom(const std::string& key, const std::string& stem) {
    if (key.size() <= stem.size()) return false;
    for (size_t i = 0; i < stem.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(key[i])) != std::toupper(static_cast<unsigned char>(stem[i])))
            return false;
    for (size_t i = stem.size(); i < key.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(key[i]))) return false;
    return true;
}

// The numbered ids of a stem that a section holds, upper-cased.
std::set<std::string> Numbered(const strtable::Table& table, const TextId& t) {
    std::set<std::string> keys;
    if (const strtable::Texts* texts = table.Section(t.section)) {
        for (const auto& text : *texts) {
            if (!IsNumberedFrom(text.first, t.id)) continue;
            std::string key = text.first;
            for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            keys.insert(key);
        }
    }
    return keys;
}

TEST(StringFiles, TheTableOfIdsCoversEveryProgram) {
    std::set<std::string> sections;
    for (const TextId& t : kTextIds) sections.insert(t.section);
    EXPECT_EQ(sections, (std::set<std::string>{"*", "Brenviker", "Dorrak", "Horiq", "Korvex", "Sentova", "vidrune"}));
    EXPECT_GT(std::size(kTextIds), 700u);
}

TEST(StringFiles, EveryIdTheProgramsUseIsInEveryStringFile) {
    const std::vector<StringFile> files = LoadStringFiles();
    const StringFile* english = nullptr;
    for (const StringFile& f : files)
        if (f.name == "English.lng") english = &f;
    ASSERT_NE(english, nullptr) << "no English.lng in " << KX_STRING_FILES;
    ASSERT_GE(files.size(), 2u);
    for (const StringFile& file : files) {
        std::ostringstream missing;
        int count = 0;
        for (const TextId& row : kTextIds) {
            std::vector<TextId> uses;
            if (std::string(row.section) != "*") {
                uses.push_back(row);
            } else {
                for (const char* section : kSections) {
                    TextId t = row;
                    t.section = section;
                    if (row.stem ? !Numbered(english->table, t).empty()
                                 : english->table.Find(section, row.id) != nullptr)
                        uses.push_back(t);
                }
                if (uses.empty()) {
                    missing << "  [any program] " << row.id << (row.stem ? "<number>" : "") << " (" << row.source
                            << ")\n";
                    ++count;
                }
            }
            for (const TextId& t : uses) {
                if (t.stem) {
                    // The numbered ids are the ones English has; English must have some.
                    const std::set<std::string> want = Numbered(english->table, t);
                    const std::set<std::string> got = Numbered(file.table, t);
                    if (want.empty()) {
                        missing << "  [" << t.section << "] " << t.id << "<number> (" << t.source << ")\n";
                        ++count;
                    }
                    for (const std::string& key : want) {
                        if (got.count(key)) continue;
                        missing << "  [" << t.section << "] " << key << " (" << t.source << ")\n";
                        ++count;
                    }
                } else if (!file.table.Find(t.section, t.id)) {
                    missing << "  [" << t.section << "] " << t.id << " (" << t.source << ")\n";
                    ++count;
                }
            }
        }
        EXPECT_EQ(count, 0) << file.name << " lacks " << count << " ids:\n" << missing.str();
    }
}

}  // namespace
