// The host book editor's field checks and the records it writes for a new
// recorder.
#include <gtest/gtest.h>

#include <string>

#include "recorder/hostbook/hostrules.h"

namespace {

using Check = TFieldCheck (*)(const std::string&);

// Turns an effect into text so that a failed comparison prints a readable word rather than a bare
// enum value. The switch has no default, and a value without a case of its own falls through to
// "?". Give each new effect its own case here: two effects without one would both read "?" and
// compare as equal in the field checks.
const char* EffectName(TFieldEffect e) {
  switch (e) {
    case TFieldEffect::None: return "none";
    case TFieldEffect::Empty: return "empty";
    case TFieldEffect::ChannelPrefix: return "prefix";
  }
  return "?";
}

// Runs each field's check on one text and compares the message, the title, the verdict and the
// effect. Port rows show that the text counts as well as the number: "0000" gives IDM_M40 with the
// Empty effect, while "000" and "00000" give IDM_M130. A port passes from 1025 to 65535; 1024 is
// still IDM_M130 and 65536 is IDM_M60, as are a blank, a sign or a letter. The name rows treat
// control characters as blank but keep bytes above 0x7F, such as B4 F3.
TEST(HostRules, FieldChecks) {
  const struct {
    const char* field;
    Check check;
    std::string text;
    const char* message;   // "" passes
    const char* title;
    TFieldEffect effect;
  } cases[] = {
      {"name", CheckHostNameText, "Gate", "", "", TFieldEffect::None},
      {"name", CheckHostNameText, " A ", "", "", TFieldEffect::None},
      {"name", CheckHostNameText, "", "IDM_M58", "IDM_TITLE_ERROR", TFieldEffect::Empty},
      {"name", CheckHostNameText, "   ", "IDM_M58", "IDM_TITLE_ERROR", TFieldEffect::Empty},
      {"name", CheckHostNameText, "\t\r\n\x1f", "IDM_M58", "IDM_TITLE_ERROR", TFieldEffect::Empty},
      {"name", CheckHostNameText, "\xB4\xF3", "", "", TFieldEffect::None},
      {"ip", CheckHostIPText, "10.0.0.1", "", "", TFieldEffect::None},
      {"ip", CheckHostIPText, " ", "IDM_M56", "IDM_TITLE_ERROR", TFieldEffect::None},
      {"port", CheckHostPortText, "0000", "IDM_M40", "IDM_TITLE_ERROR", TFieldEffect::Empty},
      {"port", CheckHostPortText, "", "IDM_M60", "IDM_TITLE_ERROR", TFieldEffect::None},
      {"port", CheckHostPortText, " 8000", "IDM_M60", "IDM_TITLE_ERROR", TFieldEffect::None},
      {"port", CheckHostPortText, "80a0", "IDM_M60", "IDM_TITLE_ERROR", TFieldEffect::None},
      {"port", CheckHostPortText, "-2000", "IDM_M60", "IDM_TITLE_ERROR", TFieldEffect::None},
      {"port", CheckHostPortText, "00000", "IDM_M130", "IDM_TITLE_ERROR", TFieldEffect::None},
      {"port", CheckHostPortText, "000", "IDM_M130", "IDM_TITLE_ERROR", TFieldEffect::None},
      {"port", CheckHostPortText, "1024", "IDM_M130", "IDM_TITLE_ERROR", TFieldEffect::None},
      {"port", CheckHostPortText, "1025", "", "", TFieldEffect::None},
      {"port", CheckHostPortText, "65535", "", "", TFieldEffect::None},
      {"port", CheckHostPortText, "65536", "IDM_M60", "IDM_TITLE_ERROR", TFieldEffect::None},
      {"port", CheckHostPortText, "99999", "IDM_M60", "IDM_TITLE_ERROR", TFieldEffect::None},
      {"port", CheckHostPortText, "123456789012345678901234567890", "IDM_M60", "IDM_TITLE_ERROR", TFieldEffect::None},
      {"channel", CheckChannelNameText, "Door", "", "", TFieldEffect::None},
      {"channel", CheckChannelNameText, "  ", "IDM_M61", "IDM_TITLE_ERROR", TFieldEffect::ChannelPrefix},
      {"time", CheckRecordTimeText, "", "IDM_M62", "IDM_TITLE_ERROR", TFieldEffect::None},
      {"time", CheckRecordTimeText, "9", "IDM_M62", "IDM_TITLE_ERROR", TFieldEffect::None},
      {"time", CheckRecordTimeText, "0009", "IDM_M62", "IDM_TITLE_ERROR", TFieldEffect::None},
      {"time", CheckRecordTimeText, "1a", "IDM_M59", "IDM_TITLE_ERROR", TFieldEffect::None},
      {"time", CheckRecordTimeText, " 30", "IDM_M59", "IDM_TITLE_ERROR", TFieldEffect::None},
      {"time", CheckRecordTimeText, "10", "", "", TFieldEffect::None},
      {"time", CheckRecordTimeText, "9999", "", "", TFieldEffect::None},
      {"time", CheckRecordTimeText, "99999999999999999999", "", "", TFieldEffect::None},
      {"system", CheckSystemNameText, "Site", "", "", TFieldEffect::None},
      {"system", CheckSystemNameText, "", "IDM_M64", "IDM_TITLE_INFO", TFieldEffect::None},
      {"system", CheckSystemNameText, " \t", "IDM_M64", "IDM_TITLE_INFO", TFieldEffect::None},
  };
  // One loop serves all fields because the checks share one signature; the field and the quoted
  // text in the message tell which row failed, blanks included.
  for (const auto& c : cases) {
    TFieldCheck r = c.check(c.text);
    EXPECT_EQ(r.MessageId, c.message) << c.field << " \"" << c.text << "\"";
    // Passed() has to agree with an empty message id, so a check cannot report success and still
    // carry a message.
    EXPECT_EQ(r.Passed(), std::string(c.message).empty()) << c.field << " \"" << c.text << "\"";
    // Rows that pass list an empty title, so a title left set on success fails here too.
    EXPECT_EQ(r.TitleId, c.title) << c.field << " \"" << c.text << "\"";
    // EXPECT_STREQ compares the characters; EXPECT_EQ on two char pointers would compare
    // addresses.
    EXPECT_STREQ(EffectName(r.Effect), EffectName(c.effect)) << c.field << " \"" << c.text << "\"";
  }
}

// The result is a position in the list 2, 4, 8, 13, 16. A number outside that list, a text that is
// no number and one too large for an int all fall back to 2, the place of 8. The text is read as a
// number and not matched as a string: " 13" and "013" both give 3.
TEST(HostRules, ChannelCountChoice) {
  const struct {
    const char* num;
    int choice;
  } cases[] = {{"2", 0},  {"4", 1},   {"8", 2},  {"13", 3}, {"16", 4}, {"0", 2},   {"6", 2},
               {"32", 2}, {"abc", 2}, {"", 2},   {"-4", 2}, {" 13", 3}, {"013", 3}, {"99999999999999", 2}};
  for (const auto& c : cases) EXPECT_EQ(ChannelCountChoice(c.num), c.choice) << c.num;
}

// Only the number one gives image 2, so "01" counts as well; zero, other numbers, an empty text
// and letters all give 3.
TEST(HostRules, ChannelTourImage) {
  const struct {
    const char* circlePlay;
    int image;
  } cases[] = {{"1", 2}, {"0", 3}, {"7", 3}, {"", 3}, {"x", 3}, {"01", 2}, {"-1", 3}};
  for (const auto& c : cases) EXPECT_EQ(ChannelTourImage(c.circlePlay), c.image) << c.circlePlay;
}

// Compares the whole list, so a changed order fails as surely as a changed value. The texts go in
// untouched: the name keeps its blanks and the port its leading zero.
TEST(HostRules, NewRecorderAttributesInOrder) {
  EXPECT_EQ(NewHostAttributes(" A ", "10.0.0.9", "08000", "", "", 16, 1),
            (TAttributeList{{"Name", " A "},
                            {"IP", "10.0.0.9"},
                            {"Port", "08000"},
                            {"Password", ""},
                            {"Admin", ""},
                            {"num", "16"},
                            {"map", "True"},
                            {"CoordinateX", "40"},
                            {"CoordinateY", "50"}}));
  // Position 7 is CoordinateX in the list above; an attribute put in before it shifts this index.
  // The last argument sets the value: 1 gives 40 and 3 gives 80, which fits 20 * (n + 1).
  EXPECT_EQ(NewHostAttributes("C", "h", "5000", "p", "a", 2, 3)[7], (std::pair<std::string, std::string>{
                                                                         "CoordinateX", "80"}));
  // The channel index counts from zero while the name passed with it counts from one: index 0 goes
  // with "Channel1".
  EXPECT_EQ(NewChannelAttributes(0, "Channel1"), (TAttributeList{{"Name", "Channel1"},
                                                                 {"CoordinateX", "20"},
                                                                 {"CoordinateY", "20"},
                                                                 {"ChannelState", "1"},
                                                                 {"CirclePlay", "1"},
                                                                 {"MonitorState", "0"},
                                                                 {"AlarmRecordTime", "30"},
                                                                 {"AlarmRecord", "0"}}));
  // Index 15 gives 20 * (15 + 1) = 320, as index 0 gives 20 above.
  EXPECT_EQ(NewChannelAttributes(15, "Channel16")[1], (std::pair<std::string, std::string>{"CoordinateX", "320"}));
}

}  // namespace
