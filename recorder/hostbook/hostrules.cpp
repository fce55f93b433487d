/*
 * Judges the texts typed into the host book editor and builds the attribute lists for a new
 * recorder and its channels. Each check returns a TFieldCheck: a default one passes, while Fail
 * fills in the message, the title and the effect on the field. The number checks reject non-digits
 * before DigitsValue runs, since it converts characters without looking at them. Nothing here
 * keeps state or touches a window or the document.
 */
#include "recorder/hostbook/hostrules.h"

namespace {

const char kError[] = "IDM_TITLE_ERROR";

TFieldCheck Fail(const char* message, TFieldEffect effect = TFieldEffect::None, const char* title = kError) {
  TFieldCheck c;
  c.MessageId = message;
  c.TitleId = title;
  c.Effect = effect;
  return c;
}

// Empty text also gives true, so callers test for it themselves.
bool AllDigits(const std::string& text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The value of a text of digits, held at cap + 1 so no length overflows.
long DigitsValue(const std::string& text, long cap) {
  // With cap 65535, "70000" passes the cap at its last digit and gives 65536.
  long n = 0;
  for (char c : text) {
    n = n * 10 + (c - '0');
    if (n > cap) return cap + 1;
  }
  return n;
}

// A whole number with blanks around it allowed; false when it is none.
bool WholeNumber(const std::string& text, long& out) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32) --e;
  bool negative = false;
  // Only one sign is taken: "+-5" leaves "-5", which AllDigits refuses.
  if (b < e && (text[b] == '-' || text[b] == '+')) negative = text[b++] == '-';
  std::string digits = text.substr(b, e - b);
  if (digits.empty() || !AllDigits(digits)) return false;
  const long cap = 1000000000L;
  long n = DigitsValue(digits, cap);
  if (n > cap) return false;
  out = negative ? -n : n;
  return true;
}

}  // namespace

bool BlankText(const std::string& text) {
  for (char c : text) {
    // Without the cast, a signed char would make codes from 128 up negative, and a name in such
    // letters would count as blank.
    if (static_cast<unsigned char>(c) > 32) return false;
  }
  return true;
}

TFieldCheck CheckHostNameText(const std::string& text) {
  return BlankText(text) ? Fail("IDM_M58", TFieldEffect::Empty) : TFieldCheck{};
}

TFieldCheck CheckHostIPText(const std::string& text) { return BlankText(text) ? Fail("IDM_M56") : TFieldCheck{}; }

TFieldCheck CheckHostPortText(const std::string& text) {
  // Must come before the range test, which would answer IDM_M130 for this text, as it does for
  // "0".
  if (text == "0000") return Fail("IDM_M40", TFieldEffect::Empty);
  if (text.empty() || !AllDigits(text)) return Fail("IDM_M60");
  long port = DigitsValue(text, 65535);
  if (port <= 1024) return Fail("IDM_M130");
  if (port > 65535) return Fail("IDM_M60");
  return {};
}

TFieldCheck CheckChannelNameText(const std::string& text) {
  return BlankText(text) ? Fail("IDM_M61", TFieldEffect::ChannelPrefix) : TFieldCheck{};
}

TFieldCheck CheckRecordTimeText(const std::string& text) {
  if (text.empty()) return Fail("IDM_M62");
  if (!AllDigits(text)) return Fail("IDM_M59");
  // The cap of 10 is enough to decide: "9" stays 9 and fails, while "3600" comes back as 11 and
  // passes.
  if (DigitsValue(text, 10) < 10) return Fail("IDM_M62");
  return {};
}

TFieldCheck CheckSystemNameText(const std::string& text) {
  return BlankText(text) ? Fail("IDM_M64", TFieldEffect::None, "IDM_TITLE_INFO") : TFieldCheck{};
}

int ChannelCountChoice(const std::string& numText) {
  long n = 0;
  if (WholeNumber(numText, n)) {
    for (int i = 0; i < static_cast<int>(sizeof kHostChannelCounts / sizeof kHostChannelCounts[0]); ++i) {
      if (kHostChannelCounts[i] == n) return i;
    }
  }
  return 2;
}

int ChannelTourImage(const std::string& circlePlay) {
  long n = 0;
  // The number is compared, not the text, so " 1" and "01" also give 2.
  return WholeNumber(circlePlay, n) && n == 1 ? 2 : 3;
}

TAttributeList NewHostAttributes(const std::string& name, const std::string& ip, const std::string& port,
                                 const std::string& password, const std::string& admin, int num, int hostCount) {
  // As hostCount includes the new recorder, the first one gets CoordinateX 40.
  return {{"Name", name},
          {"IP", ip},
          {"Port", port},
          {"Password", password},
          {"Admin", admin},
          {"num", std::to_string(num)},
          {"map", "True"},
          {"CoordinateX", std::to_string(20 * hostCount + 20)},
          {"CoordinateY", "50"}};
}

// Here i starts at 0, so CoordinateX runs 20, 40, 60.
TAttributeList NewChannelAttributes(int i, const std::string& name) {
  return {{"Name", name},
          {"CoordinateX", std::to_string(20 * i + 20)},
          {"CoordinateY", "20"},
          {"ChannelState", "1"},
          {"CirclePlay", "1"},
          {"MonitorState", "0"},
          {"AlarmRecordTime", "30"},
          {"AlarmRecord", "0"}};
}
