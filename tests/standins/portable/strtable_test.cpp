/*
 * Feeds literal section-and-id text through strtable::Table::Parse and checks what Find and
 * HasSection return, then checks DecodeValue alone on raw values. The tables mix good lines with
 * ones the parser must pass over, so they also record its rules for matching, duplicates and
 * quoting. The last test edits texts in place through ForEachText and relies on pointers obtained
 * earlier from Find.
 */
#include <gtest/gtest.h>

#include "outside/portable/strtable.h"

namespace {

TEST(StringTable, ReadsSectionsAndIds) {
    // The text starts with a UTF-8 byte order mark and mixes CRLF with bare LF, so neither may end
    // up in a section name or value.
    const char* text =
        "\xEF\xBB\xBF; a comment\r\n"
        "[Language]\r\n"
        "Name = English\r\n"
        "\r\n"
        "[Korvex]\n"
        "IDM_M1=Korvex is already running.\n"
        "  IDM_M12 =  padded text  \n"
        "# another comment\n"
        "IDS_HOSTSET_CHANNEL=\"Channel \"\n"
        "IDM_M2=first\n"
        "IDM_M2=second\n"
        "[Dorrak]\n"
        "IDM_M1=other program\n";
    strtable::Table t = strtable::Table::Parse(text);
    ASSERT_TRUE(t.HasSection("Korvex"));
    EXPECT_TRUE(t.HasSection("korvex"));
    EXPECT_FALSE(t.HasSection("Sentova"));

    struct Case { const char* section; const char* id; const char* text; };
    // Ids match without regard to case, quotes keep the trailing space of "Channel ", and of the
    // two IDM_M2 lines the first wins. IDM_M1 has a separate text in each section.
    const Case cases[] = {
        {"Language", "Name", "English"},
        {"Korvex", "IDM_M1", "Korvex is already running."},
        {"Korvex", "idm_m1", "Korvex is already running."},
        {"Korvex", "IDM_M12", "padded text"},
        {"Korvex", "IDS_HOSTSET_CHANNEL", "Channel "},
        {"Korvex", "IDM_M2", "first"},
        {"Dorrak", "IDM_M1", "other program"},
    };
    for (const Case& c : cases) {
        const std::string* s = t.Find(c.section, c.id);
        ASSERT_NE(s, nullptr) << c.section << "/" << c.id;
        EXPECT_EQ(*s, c.text) << c.section << "/" << c.id;
    }
    EXPECT_EQ(t.Find("Korvex", "IDM_M3"), nullptr);
    // A mere prefix of existing ids must not match.
    EXPECT_EQ(t.Find("Korvex", "IDM_M"), nullptr);
    EXPECT_EQ(t.Find("Sentova", "IDM_M1"), nullptr);
}

TEST(StringTable, SkipsLinesItDoesNotUnderstand) {
    const char* text =
        "IDM_M1=before any section\n"
        "[Broken\n"
        "IDM_M2=inside a broken header\n"
        "[]\n"
        "IDM_M3=inside an empty header\n"
        "[Korvex]\n"
        "no equals sign here\n"
        "=no id\n"
        "IDM_M4=\n"
        "IDM_M5=a=b";
    strtable::Table t = strtable::Table::Parse(text);
    EXPECT_FALSE(t.HasSection("Broken"));
    EXPECT_EQ(t.Find("Korvex", "IDM_M1"), nullptr);
    EXPECT_EQ(t.Find("Korvex", "IDM_M2"), nullptr);
    EXPECT_EQ(t.Find("Korvex", "IDM_M3"), nullptr);
    ASSERT_NE(t.Find("Korvex", "IDM_M4"), nullptr);
    // An id with nothing after the equals sign is present with an empty text, unlike a missing id,
    // which gives null.
    EXPECT_EQ(*t.Find("Korvex", "IDM_M4"), "");
    ASSERT_NE(t.Find("Korvex", "IDM_M5"), nullptr);
    // Only the first equals sign separates id from value, and a last line without a newline still
    // counts.
    EXPECT_EQ(*t.Find("Korvex", "IDM_M5"), "a=b");
}

TEST(StringTable, EmptyAndBinaryInputGiveNoSections) {
    EXPECT_FALSE(strtable::Table::Parse("").HasSection("Korvex"));
    std::string junk(300, '\0');
    junk += "[Korvex\0]";
    EXPECT_FALSE(strtable::Table::Parse(junk).HasSection("Korvex"));
}

TEST(StringTable, DecodesValues) {
    struct Case { const char* raw; const char* text; };
    // Outer blanks go before quotes are considered, so blanks inside quotes survive. Unknown
    // escapes such as \P keep their backslash, as does a lone one at the end, and a single quote
    // mark is no pair to strip.
    const Case cases[] = {
        {"plain", "plain"},
        {"  trimmed \t", "trimmed"},
        {"\"  kept  \"", "  kept  "},
        {"two\\nlines", "two\nlines"},
        {"tab\\there", "tab\there"},
        {"back\\\\slash", "back\\slash"},
        {"say \\\"hi\\\"", "say \"hi\""},
        {"C:\\Picture\\x", "C:\\Picture\\x"},
        {"trailing\\", "trailing\\"},
        {"\"", "\""},
        {"\"\"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(strtable::DecodeValue(c.raw), c.text) << c.raw;
}

TEST(StringTable, TextsDoNotMoveWhenConverted) {
    strtable::Table t = strtable::Table::Parse("[A]\nx=one\ny=two\n");
    const std::string* x = t.Find("A", "x");
    t.ForEachText([](std::string& s) { s += "!"; });
    // The pointer must stay the same while the text behind it grows from "one" to "one!".
    EXPECT_EQ(t.Find("A", "x"), x);
    EXPECT_EQ(*x, "one!");
}

}  // namespace
