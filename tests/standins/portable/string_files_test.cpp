// Every text id a program's sources name is in its section of every string
// file the suite ships: an id a file lacks shows the operator of that
// language the English design text, or the bare id.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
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

// ---- literal texts
//
// Every text a window shows passes through a text id, so that each language's
// string file can give it. The programs' sources are read for string literals
// handed to the calls that put a text on the screen: the form builders
// (ui::Make's caption and hint, ui::MakeItem, AddItem, a list's Items->Add),
// the caption, hint and text setters, SetWindowText and the message boxes.
// A literal is a text when it holds a letter. Not texts:
// - a text id itself (what shows when a string file lacks the id);
// - a name spelled alike in every language (the programs', a video
//   standard's, a picture format's);
// - a button face of one or two characters ("x", "R", "1x"): a sign, whose
//   words are in the button's hint;
// - the design text of a control whose text comes through an id in the same
//   source: registered with Texts.Caption/Texts.Hint, or set again from a
//   text loader (LoadText, LoadTextOr, IdText, ...) with the same target.

namespace literals {

// Comments blanked out (newlines kept), literals kept.
std::string WithoutComments(const std::string& t) {
    std::string out = t;
    for (size_t i = 0; i < t.size();) {
        if (t.compare(i, 2, "//") == 0) {
            const size_t end = std::min(t.find('\n', i), t.size());
            for (size_t k = i; k < end; ++k) out[k] = ' ';
            i = end;
        } else if (t.compare(i, 2, "/*") == 0) {
            const size_t found = t.find("*/", i + 2);
            const size_t end = found == std::string::npos ? t.size() : found + 2;
            for (size_t k = i; k < end; ++k)
                if (out[k] != '\n') out[k] = ' ';
            i = end;
        } else if (t[i] == '"' || t[i] == '\'') {
            const char quote = t[i];
            size_t k = i + 1;
            while (k < t.size() && t[k] != quote) k += t[k] == '\\' ? 2 : 1;
            i = k + 1;
        } else {
            ++i;
        }
    }
    return out;
}

// The index after the literal that starts at i.
size_t SkipLiteral(const std::string& t, size_t i) {
    const char quote = t[i];
    size_t k = i + 1;
    while (k < t.size() && t[k] != quote) k += t[k] == '\\' ? 2 : 1;
    return std::min(k + 1, t.size());
}

// The index of the bracket that closes the one before `open`.
size_t Closing(const std::string& t, size_t open) {
    int depth = 1;
    size_t k = open;
    while (k < t.size()) {
        const char c = t[k];
        if (c == '"' || c == '\'') {
            k = SkipLiteral(t, k);
            continue;
        }
        if (c == '(' || c == '[' || c == '{') ++depth;
        if (c == ')' || c == ']' || c == '}') {
            if (--depth == 0) return k;
        }
        ++k;
    }
    return t.size();
}

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

std::string NoSpaces(const std::string& s) {
    std::string r;
    for (char c : s)
        if (!std::isspace(static_cast<unsigned char>(c))) r += c;
    return r;
}

// The arguments of a call (or the elements of a brace list), split at the
// commas outside brackets and literals.
std::vector<std::string> Split(const std::string& s) {
    std::vector<std::string> parts;
    std::string cur;
    int depth = 0;
    for (size_t k = 0; k < s.size();) {
        const char c = s[k];
        if (c == '"' || c == '\'') {
            const size_t e = SkipLiteral(s, k);
            cur += s.substr(k, e - k);
            k = e;
            continue;
        }
        if (c == '(' || c == '[' || c == '{') ++depth;
        if (c == ')' || c == ']' || c == '}') --depth;
        if (c == ',' && depth == 0) {
            parts.push_back(Trim(cur));
            cur.clear();
        } else {
            cur += c;
        }
        ++k;
    }
    parts.push_back(Trim(cur));
    return parts;
}

// The literals an expression hands on itself: not those inside the
// parentheses of a call it makes (a text loader's id, an attribute's name).
std::vector<std::string> OwnLiterals(const std::string& expr) {
    std::vector<std::string> found;
    int depth = 0;
    for (size_t k = 0; k < expr.size();) {
        const char c = expr[k];
        if (c == '"') {
            const size_t e = SkipLiteral(expr, k);
            if (depth == 0) found.push_back(expr.substr(k + 1, e - k - 2));
            k = e;
            continue;
        }
        if (c == '\'') {
            k = SkipLiteral(expr, k);
            continue;
        }
        if (c == '(' || c == '[' || c == '{') ++depth;
        if (c == ')' || c == ']' || c == '}') --depth;
        ++k;
    }
    return found;
}

bool IsTextId(const std::string& s) {
    static const std::regex id("(ID[A-Z]*|BOX)_[A-Za-z0-9_]+|IDOK[0-9]*|IDCANCEL[0-9]*");
    return std::regex_match(s, id);
}

// Whether the literal (as written in the source) is a text in a language.
bool IsText(const std::string& literal) {
    std::string shown;  // escapes reduced to one character each; a byte above 127 stands as '\x80'
    for (size_t k = 0; k < literal.size(); ++k) {
        if (literal[k] != '\\' || k + 1 >= literal.size()) {
            shown += literal[k];
            continue;
        }
        const char e = literal[++k];
        if (e == 'x') {
            const unsigned v = static_cast<unsigned>(std::stoul(literal.substr(k + 1, 2), nullptr, 16));
            shown += v >= 0x80 ? '\x80' : static_cast<char>(v);
            k += 2;
        } else if (e == 'n' || e == 'r' || e == 't') {
            shown += ' ';
        } else {
            shown += e;
        }
    }
    bool letter = false;
    for (char c : shown) letter = letter || std::isalpha(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80;
    if (!letter || IsTextId(literal)) return false;
    static const std::set<std::string> names = {"Korvex", "Sentova", "Horiq", "Brenviker", "Dorrak", "Vidrune",
                                                "PAL",    "NTSC",    "JPEG",  "BMP"};
    const std::string trimmed = Trim(shown);
    return !names.count(trimmed) && trimmed.size() > 2;
}

// Where the object a member call at `callStart` is made on begins ("box" in
// "box->SetCaption(", "C[k - 1]" in "C[k - 1]->SetCaption("); callStart
// itself when the call is not made on an object.
size_t ReceiverStart(const std::string& t, size_t callStart) {
    size_t k = callStart;
    auto blanks = [&] {
        while (k > 0 && std::isspace(static_cast<unsigned char>(t[k - 1]))) --k;
    };
    blanks();
    if (!(k >= 2 && t.compare(k - 2, 2, "->") == 0) && !(k >= 1 && t[k - 1] == '.')) return callStart;
    k -= t[k - 1] == '.' ? 1 : 2;
    for (;;) {
        blanks();
        if (k == 0) break;
        const char c = t[k - 1];
        if (c == ']' || c == ')') {
            // Back over the brackets to the one that opens them.
            int depth = 0;
            while (k > 0) {
                const char b = t[--k];
                if (b == ']' || b == ')') ++depth;
                if ((b == '[' || b == '(') && --depth == 0) break;
            }
            continue;
        }
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            while (k > 0 && (std::isalnum(static_cast<unsigned char>(t[k - 1])) || t[k - 1] == '_')) --k;
            const size_t word = k;
            blanks();
            if (k >= 2 && t.compare(k - 2, 2, "->") == 0) k -= 2;
            else if (k >= 1 && t[k - 1] == '.') k -= 1;
            else if (k >= 2 && t.compare(k - 2, 2, "::") == 0) k -= 2;
            else {
                k = word;
                break;
            }
            continue;
        }
        break;
    }
    return k;
}

// That object without blanks; empty for none.
std::string Receiver(const std::string& t, size_t callStart) {
    const size_t k = ReceiverStart(t, callStart);
    std::string r = NoSpaces(t.substr(k, callStart - k));
    while (!r.empty() && (r.back() == '.' || r.back() == '>' || r.back() == '-')) r.pop_back();
    return r;
}

// The target an expression before a setter names ("this" for none), or the
// variable a builder's result is assigned to, without blanks.
std::string AssignedTo(const std::string& t, size_t callStart) {
    size_t k = ReceiverStart(t, callStart);
    while (k > 0 && std::isspace(static_cast<unsigned char>(t[k - 1]))) --k;
    if (k >= 4 && t.compare(k - 4, 4, "ui::") == 0) k -= 4;
    while (k > 0 && std::isspace(static_cast<unsigned char>(t[k - 1]))) --k;
    if (k == 0 || t[k - 1] != '=' || (k >= 2 && std::strchr("=!<>", t[k - 2]))) return "";
    const size_t end = k - 1;
    size_t b = end;
    while (b > 0 && !std::strchr(";{}\n", t[b - 1])) --b;
    std::string lhs = Trim(t.substr(b, end - b));
    // A declaration: the name is the last word outside brackets.
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < lhs.size(); ++i) {
        if (lhs[i] == '[') ++depth;
        if (lhs[i] == ']') --depth;
        if (depth == 0 && (lhs[i] == ' ' || lhs[i] == '*' || lhs[i] == '&')) start = i + 1;
    }
    return NoSpaces(lhs.substr(start));
}

struct Finding {
    std::string where;
    std::string literal;
};

std::vector<Finding> LiteralTexts(const std::string& source, const std::string& where) {
    const std::string t = WithoutComments(source);
    // Targets whose text comes through an id.
    std::set<std::string> byId;
    static const std::regex registered(R"(Texts\s*\.\s*(?:Caption|Hint)\s*\(\s*([^,]+?)\s*,)");
    for (auto it = std::sregex_iterator(t.begin(), t.end(), registered); it != std::sregex_iterator(); ++it)
        byId.insert(NoSpaces((*it)[1].str()));
    static const std::regex loader(R"(\b(LoadText|LoadTextOr|IdText|Text|GetString)\s*\()");
    static const std::regex call(
        R"(\b(SetCaption|SetHint|SetText|SetWindowText[AW]?|MessageBox[AW]?|ShowMessageBox|ShowBox|ShowBoxOver|MakeItem|AddItem|Add|Make<[\w:]+>)\s*\()");
    struct Call {
        std::string target, name;
        size_t start;
        std::vector<std::string> args;
    };
    std::vector<Call> calls;
    for (auto it = std::sregex_iterator(t.begin(), t.end(), call); it != std::sregex_iterator(); ++it) {
        const size_t open = static_cast<size_t>(it->position(0) + it->length(0));
        const size_t close = Closing(t, open);
        const size_t start = static_cast<size_t>(it->position(0));
        std::string target = Receiver(t, start);
        if (target.rfind("this->", 0) == 0) target = target.substr(6);
        calls.push_back({target.empty() ? "this" : target, (*it)[1].str(), start, Split(t.substr(open, close - open))});
        if ((calls.back().name == "SetCaption" || calls.back().name == "SetHint") &&
            std::regex_search(t.substr(open, close - open), loader))
            byId.insert(calls.back().target);
    }
    std::vector<Finding> found;
    auto take = [&](const Call& c, const std::string& expr) {
        for (const std::string& literal : OwnLiterals(expr)) {
            if (!IsText(literal)) continue;
            const size_t line = static_cast<size_t>(std::count(t.begin(), t.begin() + static_cast<long>(c.start), '\n')) + 1;
            found.push_back({where + ":" + std::to_string(line) + " " + c.name, literal});
        }
    };
    auto none = [](const std::vector<std::string>& v, size_t i) { return v.size() <= i || v[i].empty() || v[i] == "nullptr"; };
    for (const Call& c : calls) {
        const std::vector<std::string>& a = c.args;
        if (c.name.rfind("Make<", 0) == 0) {
            // Make(form, {parent, left, top, width, height, caption, textId, id, hint, hintId, ...})
            if (a.size() < 2 || a[1].empty() || a[1][0] != '{' || byId.count(AssignedTo(t, c.start))) continue;
            const std::vector<std::string> e = Split(a[1].substr(1, a[1].size() - 2));
            if (e.size() > 5 && none(e, 6)) take(c, e[5]);
            if (e.size() > 8 && none(e, 9)) take(c, e[8]);
        } else if (c.name == "MakeItem") {
            if (a.size() > 2 && none(a, 3) && !byId.count(AssignedTo(t, c.start))) take(c, a[2]);
        } else if (c.name == "AddItem") {
            if (!byId.count(AssignedTo(t, c.start))) take(c, a[0]);
        } else if (c.name == "Add") {
            const std::string& owner = c.target;
            const bool list = owner.size() >= 5 && (owner.compare(owner.size() - 5, 5, "Items") == 0 ||
                                                    (owner.size() >= 7 && owner.compare(owner.size() - 7, 7, "Columns") == 0));
            if (list && !a.empty()) take(c, a[0]);
        } else if (c.name == "SetCaption" || c.name == "SetHint") {
            if (!byId.count(c.target)) take(c, a.back());
        } else if (c.name == "SetText" || c.name.rfind("SetWindowText", 0) == 0) {
            take(c, a.back());
        } else if (c.name == "ShowBox" || c.name == "ShowBoxOver") {
            // (kind, text, flags), or (owner, kind, text, flags): the title is the kind's.
            const size_t text = c.name == "ShowBox" ? 1 : 2;
            if (a.size() > text) take(c, a[text]);
        } else {
            // MessageBox(owner, text, title, flags), or a box of the program's
            // own: (text, title, flags).
            const size_t first = a.size() >= 4 ? 1 : 0;
            for (size_t i = first; i < first + 2 && i < a.size(); ++i) take(c, a[i]);
        }
    }
    return found;
}

}  // namespace literals

// What the reader takes for a literal text and what it leaves.
TEST(StringFiles, TheLiteralReaderTellsTextsFromNonTexts) {
    const std::string source = R"src(
  SetCaption("Monitor");                       // a form's caption: a text
  Texts.Caption(this, "ID_X_C");               // ... unless it comes through an id
  A = ui::Make<TButton>(this, {this, 1, 2, 3, 4, "Open", nullptr, 7});
  B = ui::Make<TButton>(this, {this, 1, 2, 3, 4, "Close", "ID_CLOSE", 8});
  C[k - 1] = ui::Make<TLabel>(this, {p, 1, 2, 3, 4, "Switch" + std::to_string(k), nullptr, 9});
  C[k - 1]->SetCaption(ui::LoadText("ID_SWITCH") + std::to_string(k));
  D = ui::Make<TButton>(this, {this, 1, 2, 3, 4, "x", nullptr, 10, "Window " + n});
  box->SetCaption(host.Attribute("Name"));     // a name read from a file
  box->SetCaption("Channel " + std::to_string(k));
  Edit->SetText("005");
  Application->MessageBox(ui::LoadText("IDM_A"), "Error", MB_OK);
  MessageBoxA(nullptr, text ? text : "IDD_M_15", "", MB_OK);
  Item = ui::MakeItem(this, menu, "PTZ preset");
  List->Items->Add("All channels");
  Mode = ui::Make<TRadioButton>(this, {this, 1, 2, 3, 4, "PAL", nullptr, 11});
  E = ui::Make<TLabel>(this, {this, 1, 2, 3, 4, "\xC6\xF4\xB6\xAF"});
  open_ = menu->Items->AddItem("&Open", [this](TObject*) { OpenDisk(); });
  exit_ = menu->Items->AddItem("E&xit");
  if (loaded) open_->SetCaption(ui::LoadText("ID_OPEN"));
)src";
    std::vector<std::string> got;
    for (const literals::Finding& f : literals::LiteralTexts(source, "s")) got.push_back(f.literal);
    EXPECT_EQ(got, (std::vector<std::string>{"Open", "Window ", "Channel ", "Error", "PTZ preset", "All channels",
                                             "\\xC6\\xF4\\xB6\\xAF", "E&xit"}));
}

TEST(StringFiles, EveryTextAWindowShowsComesThroughATextId) {
    // Texts that stay as they are in every language, each for its reason.
    const std::set<std::string> kept = {
        "Korvex  V3.10",  // the version line of Korvex's version box is the program's own
    };
    std::ostringstream literal;
    int count = 0;
    for (const char* folder : {"client", "alarmcentre", "clocksetter", "viewer", "converter", "usbreader"}) {
        const std::filesystem::path root = std::filesystem::path(KX_SOURCE_ROOT) / folder;
        std::vector<std::filesystem::path> sources;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            const std::string ext = entry.path().extension().string();
            if (ext == ".cpp" || ext == ".h") sources.push_back(entry.path());
        }
        std::sort(sources.begin(), sources.end());
        for (const auto& path : sources) {
            std::ifstream in(path, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const std::string where = std::filesystem::relative(path, KX_SOURCE_ROOT).generic_string();
            for (const literals::Finding& f : literals::LiteralTexts(text, where)) {
                if (kept.count(f.literal)) continue;
                literal << "  " << f.where << ": \"" << f.literal << "\"\n";
                ++count;
            }
        }
    }
    EXPECT_EQ(count, 0) << count << " literal texts are handed to a window without a text id:\n" << literal.str();
}

// Every box of every program takes its title and its icon from one kind, in
// ui's box functions: the table of every box call, read from the sources,
// names a kind for each, and nothing shows a box past them.
TEST(Boxes, EveryBoxOfEveryProgramTakesItsTitleAndIconFromOneKind) {
    static const std::regex past(R"(\b(MessageBox[AW]?|MessageBoxById|ShowMessageBox|MessageBoxIndirect[AW]?)\s*\()");
    static const std::regex box(R"(\bui::(ShowBox|ShowBoxById|ShowBoxOver)\s*\()");
    static const std::regex kind(R"(^ui::BoxKind::(Error|Warning|Information|Question)$|\?\s*ui::BoxKind::\w+\s*:\s*ui::BoxKind::\w+$|^kind$)");
    std::ostringstream wrong;
    int boxes = 0, faults = 0;
    for (const char* folder : {"client", "alarmcentre", "clocksetter", "viewer", "converter", "usbreader", "ui"}) {
        const std::filesystem::path root = std::filesystem::path(KX_SOURCE_ROOT) / folder;
        std::vector<std::filesystem::path> sources;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            const std::string ext = entry.path().extension().string();
            if (ext == ".cpp" || ext == ".h") sources.push_back(entry.path());
        }
        std::sort(sources.begin(), sources.end());
        for (const auto& path : sources) {
            std::ifstream in(path, std::ios::binary);
            const std::string text =
                literals::WithoutComments(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
            const std::string where = std::filesystem::relative(path, KX_SOURCE_ROOT).generic_string();
            auto line = [&](size_t at) { return std::to_string(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n') + 1); };
            for (auto it = std::sregex_iterator(text.begin(), text.end(), past); it != std::sregex_iterator(); ++it) {
                // ui's own box functions are the one place that calls the platform.
                if (where == "ui/dialogs.cpp" && (*it)[1].str().rfind("MessageBox", 0) == 0 &&
                    (*it)[1].str() != "MessageBoxById")
                    continue;
                wrong << "  " << where << ":" << line(static_cast<size_t>(it->position(0))) << " " << (*it)[1]
                      << " shows a box past its kind\n";
                ++faults;
            }
            if (where.rfind("ui/", 0) == 0) continue;
            for (auto it = std::sregex_iterator(text.begin(), text.end(), box); it != std::sregex_iterator(); ++it) {
                const size_t open = static_cast<size_t>(it->position(0) + it->length(0));
                const std::vector<std::string> args = literals::Split(text.substr(open, literals::Closing(text, open) - open));
                const size_t at = (*it)[1] == "ShowBoxOver" ? 1 : 0;
                ++boxes;
                if (args.size() <= at || !std::regex_search(args[at], kind)) {
                    wrong << "  " << where << ":" << line(static_cast<size_t>(it->position(0))) << " " << (*it)[1]
                          << " without a kind: " << (args.size() > at ? args[at] : "") << "\n";
                    ++faults;
                }
            }
        }
    }
    EXPECT_GT(boxes, 90) << "the table of boxes is short: the reader misses calls";
    EXPECT_EQ(faults, 0) << wrong.str();
}

}  // namespace
