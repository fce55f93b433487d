// The alarm-linked recording settings of one channel, reached as the
// operator reaches them: the host book editor, a channel's modification and
// its alarm button; Korvex.xml checked byte for byte.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "client/Hostsetids.h"
#include "client/Tourids.h"
#include "tests/driver/guidriver.h"
#include "tests/korvex/localsettings.h"
#include "tests/korvex/programfolder.h"

using namespace guidriver;
using korvextest::English;
using korvextest::ProgramFolder;

namespace {

constexpr int kWaitMs = 15000;

// "host/channel" -> AlarmRecord, for the channels that differ from "0".
using Masks = std::map<std::string, std::string>;

std::string Host(const std::string& name, int num, const std::vector<std::string>& channels, const Masks& masks) {
  std::string s = "  <Host Name=\"" + name + "\" IP=\"10.0.0.1\" Port=\"5000\" Password=\"1\" Admin=\"\" num=\"" +
                  std::to_string(num) + "\" map=\"True\" CoordinateX=\"40\" CoordinateY=\"50\">\r\n";
  for (const std::string& c : channels) {
    const auto m = masks.find(name + "/" + c);
    s += "    <channel Name=\"" + c + "\" ChannelState=\"1\" CirclePlay=\"0\" MonitorState=\"0\" AlarmRecord=\"" +
         (m == masks.end() ? "0" : m->second) + "\" AlarmRecordTime=\"30\" CoordinateX=\"20\" CoordinateY=\"20\"/>\r\n";
  }
  return s + "  </Host>\r\n";
}

std::vector<std::string> Names(const std::string& prefix, int n) {
  std::vector<std::string> v;
  for (int i = 1; i <= n; ++i) v.push_back(prefix + std::to_string(i));
  return v;
}

// The one host book of every case; the second Twin's mask tells the hosts apart.
std::string Book(const Masks& changed = {}) {
  Masks m{{"Gate/C1", "5"}, {"Gate/C2", "768"}, {"Gate/C3", "abc"}, {"Six/S1", "3"}, {"Twin/T1", "1"}};
  for (const auto& c : changed) m[c.first] = c.second;
  const auto second = changed.find("Twin#2/T1");
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
         "<HostBook Name=\"Site\" DisconnectTime=\"0\" AutoReconnect=\"0\" VideoFormat=\"0\" map=\"\">\r\n" +
         Host("Gate", 8, Names("C", 8), m) + Host("Big", 16, Names("B", 16), m) + Host("Six", 6, Names("S", 6), m) +
         Host("Short", 8, Names("R", 3), m) + Host("Twin", 2, {"T1", "T2"}, m) +
         Host("Twin", 2, {"T1", "T2"}, {{"Twin/T1", second == changed.end() ? "2" : second->second}}) +
         "</HostBook>\r\n";
}

class korvex_AlarmSet : public ::testing::Test {
 protected:
  void TearDown() override { korvextest::EndKorvex(main_, app_); }

  void Start(const std::string& book = Book()) {
    main_ = korvextest::StartWithBook(folder_, book, app_);
    ASSERT_NE(main_, nullptr) << "the main window did not appear";
    editor_ = korvextest::OpenSettingsItem(main_, app_.Pid(), 0, "THostSetForm");
    ASSERT_NE(editor_, nullptr) << "the host book editor did not open";
  }

  static HWND Part(HWND form, int id) {
    ChildQuery q;
    q.id = id;
    return FindChild(form, q);
  }

  // The channel's modification, then its alarm button; typedName replaces
  // the channel name in the panel first.
  void OpenFor(const std::string& host, const std::string& channel, const std::string& typedName = "") {
    ASSERT_TRUE(SelectTreeItem(Part(editor_, hostsetids::kTree), {"Site", host, channel}));
    ASSERT_NO_FATAL_FAILURE(OpenForShown(typedName));
  }
  // The same for the channel at {host, channel} positions of the tree.
  void OpenAt(int host, int channel) {
    ASSERT_TRUE(SelectTreeItemAt(Part(editor_, hostsetids::kTree), {0, host, channel}));
    ASSERT_NO_FATAL_FAILURE(OpenForShown(""));
  }
  void OpenForShown(const std::string& typedName) {
    ASSERT_TRUE(Sync(editor_));
    ASSERT_TRUE(Click(Part(editor_, hostsetids::kEdit2)));
    ASSERT_TRUE(Sync(editor_));
    if (!typedName.empty()) {
      ASSERT_TRUE(SetText(Part(editor_, hostsetids::kChannelName), typedName));
    }
    ClickAsync(Part(editor_, hostsetids::kAlarmSet));
    WindowQuery q;
    q.cls = "TAlarmSetForm";
    q.pid = app_.Pid();
    dlg_ = WaitForWindow(q, kWaitMs);
    ASSERT_NE(dlg_, nullptr) << "the alarm-linked recording dialog did not open";
    ASSERT_TRUE(Sync(dlg_));
  }

  HWND Box(int k) { return Part(dlg_, tourids::kAlarmBox + k - 1); }
  // Each box as "k:name:e/d:x" for the checked ones; blank names kept.
  std::string Boxes() {
    std::string s;
    for (int k = 1; k <= 16; ++k) {
      HWND b = Box(k);
      s += std::to_string(k) + ":" + GetText(b) + ":" + (IsEnabled(b) ? "e" : "d") + (IsChecked(b) ? "x" : "") + " ";
    }
    return s;
  }

  void Close(int id) {
    ClickAsync(Part(dlg_, id));
    ASSERT_TRUE(WaitForWindowGone(dlg_, kWaitMs));
    ASSERT_TRUE(Sync(editor_));
  }

  std::string File() {
    std::string bytes;
    EXPECT_TRUE(testsupport::ReadFile(folder_.Path() + "Korvex.xml", bytes));
    return bytes;
  }

  ProgramFolder folder_;
  Process app_;
  HWND main_ = nullptr;
  HWND editor_ = nullptr;
  HWND dlg_ = nullptr;
};

std::string Expected(int enabled, const std::vector<std::string>& names, unsigned checked) {
  std::string s;
  for (int k = 1; k <= 16; ++k) {
    const bool on = k <= enabled;
    s += std::to_string(k) + ":" + (on ? names[static_cast<size_t>(k - 1)] : "") + ":" + (on ? "e" : "d") +
         ((checked >> (k - 1)) & 1 ? "x" : "") + " ";
  }
  return s;
}

TEST_F(korvex_AlarmSet, MasksOpenCheckedAndOkWritesTheChannel) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(File(), Book());
  const struct {
    const char* name;
    const char* host;
    const char* channel;
    const char* typed;  // "" keeps the channel's name
    int enabled;        // boxes enabled, with the host's channel names
    const char* prefix;
    unsigned shown;           // the boxes checked on opening
    std::vector<int> clicks;  // boxes clicked
    int close;
    Masks written;  // what Korvex.xml holds afterwards ({} unchanged)
  } cases[] = {
      {"5 checks CB_1 and CB_3", "Gate", "C1", "", 8, "C", 0x5, {}, tourids::kAlarmOk, {}},
      {"all sixteen",
       "Big",
       "B1",
       "",
       16,
       "B",
       0,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
       tourids::kAlarmOk,
       {{"Big/B1", "65535"}}},
      {"bits beyond num 8 are kept", "Gate", "C2", "", 8, "C", 0x300, {1}, tourids::kAlarmOk, {{"Gate/C2", "769"}}},
      {"num 6 disables every box and writes the mask back", "Six", "S1", "", 0, "S", 0x3, {}, tourids::kAlarmOk, {}},
      {"not a number opens as 0, Cancel writes nothing", "Gate", "C3", "", 8, "C", 0, {2}, tourids::kAlarmCancel, {}},
      {"an unknown channel writes nothing", "Gate", "C4", "Nope", 8, "C", 0, {1}, tourids::kAlarmOk, {}},
      {"the first of two hosts of one name", "Twin", "T1", "", 2, "T", 0x1, {2}, tourids::kAlarmOk, {{"Twin/T1", "3"}}},
      {"num above the channel elements", "Short", "R1", "", 3, "R", 0, {3}, tourids::kAlarmOk, {{"Short/R1", "4"}}},
      {"Cancel after changes", "Big", "B2", "", 16, "B", 0, {5, 6}, tourids::kAlarmCancel, {}},
  };
  Masks written;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(OpenFor(c.host, c.channel, c.typed));
    EXPECT_EQ(GetText(dlg_), English("ID_ALARMSET_C"));
    EXPECT_EQ(GetText(Part(dlg_, tourids::kAlarmGroup)), *c.typed ? c.typed : c.channel);
    EXPECT_EQ(Boxes(), Expected(c.enabled, Names(c.prefix, 16), c.shown));
    for (int k : c.clicks) ASSERT_TRUE(Click(Box(k))) << k;
    ASSERT_NO_FATAL_FAILURE(Close(c.close));
    for (const auto& w : c.written) written[w.first] = w.second;
    EXPECT_EQ(File(), Book(written));
  }
}

// Recorders "big gate" and "back gate", channels "A1", "A2" and "B1", "B2"
// (UTF-8): the western code page shows both recorders alike, and each
// channel name alike with its twin; the mask of the second recorder's first
// channel is read and written there only.
TEST_F(korvex_AlarmSet, NamesTheCodePageCannotShowFindTheirOwnChannel) {
  const std::string front = "\xE5\xA4\xA7\xE9\x97\xA8", back = "\xE5\x90\x8E\xE9\x97\xA8";
  const std::string a = "\xE7\x94\xB2", b = "\xE4\xB9\x99";
  auto book = [&](const Masks& masks) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
           "<HostBook Name=\"Site\" DisconnectTime=\"0\" AutoReconnect=\"0\" VideoFormat=\"0\" map=\"\">\r\n" +
           Host(front, 2, {a + "1", a + "2"}, masks) + Host(back, 2, {b + "1", b + "2"}, masks) + "</HostBook>\r\n";
  };
  const Masks before{{front + "/" + a + "1", "0"}, {back + "/" + b + "1", "1"}};
  ASSERT_NO_FATAL_FAILURE(Start(book(before)));
  ASSERT_NO_FATAL_FAILURE(OpenAt(1, 0));
  EXPECT_TRUE(IsChecked(Box(1))) << "the second recorder's first channel holds 1";
  EXPECT_FALSE(IsChecked(Box(2)));
  EXPECT_TRUE(IsEnabled(Box(2)));
  ASSERT_TRUE(Click(Box(2)));
  ASSERT_NO_FATAL_FAILURE(Close(tourids::kAlarmOk));
  Masks after = before;
  after[back + "/" + b + "1"] = "3";
  EXPECT_EQ(File(), book(after));
}

}  // namespace
