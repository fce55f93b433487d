/*
 * Checks a log kept as an ini file, by appending through functions that take a path and then
 * reading the file back. Runtime and alarm entries have a section each, with a Total apart from
 * the entries. Total is both the number of entries and the number of the next key, so at Total=3
 * the next entry becomes log3. When an append takes a section past 1000 entries, the newest 800
 * stay and are renumbered from log0. The fixture tests work on a file beside the program, while
 * the last test needs a small disk of its own to make a write fail.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "recorder/hostbook/locallog.h"
#include "tests/support/files.h"
#include "tests/support/smalldisk.h"
#include "ui/classes.h"
#include "ui/inifile.h"
#include "ui/strconv.h"

namespace {

// Gives each test its own ini file, named after the running test, so tests do not see each other's
// entries. The file is deleted before the test as well as after it, because a run that was cut
// short may have left one behind.
class LocalLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = ui::ProgramFolder() + "locallog_test_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
    DeleteFileA(path_.c_str());
  }
  void TearDown() override { DeleteFileA(path_.c_str()); }
  // A failed ASSERT here returns from this helper only; the calling test records the failure and
  // runs on.
  void WriteFile(const std::string& bytes) { ASSERT_TRUE(testsupport::WriteFile(path_, bytes)) << path_; }
  // Empty when the file is not there.
  std::string ReadFile() {
    std::string bytes;
    testsupport::ReadFile(path_, bytes);
    return bytes;
  }
  std::string Get(const char* section, const std::string& key) { return TIniFile(path_).ReadString(section, key, "<none>"); }
  int KeyCount(const char* section) {
    TStringList keys;
    TIniFile(path_).ReadSection(section, keys);
    return keys.Count();
  }
  // A log whose RUNTIME section holds n entries "e0".."e(n-1)", and two alarms.
  void WriteLog(int n) {
    // Total has to agree with the entries written below it, since an append takes its next key
    // from Total and not from the keys it finds.
    std::string s = "[RUNTIMETOTAL]\r\nTotal=" + std::to_string(n) + "\r\n[ALARMTOTAL]\r\nTotal=2\r\n[RUNTIME]\r\n";
    for (int i = 0; i < n; ++i) s += "log" + std::to_string(i) + "=e" + std::to_string(i) + "\r\n";
    s += "[ALARM]\r\nlog0=a0\r\nlog1=a1\r\n";
    WriteFile(s);
  }
  std::string path_;
};

// "yyyy-mm-dd hh:mm:ss/" and the text after it.
void ExpectEntry(const std::string& value, const std::string& text) {
  // The 20 is 19 characters of stamp plus the slash. This must be an ASSERT: it leaves the helper
  // before value[19] and the loop index a value that is too short.
  ASSERT_EQ(value.size(), 20 + text.size()) << value;
  EXPECT_EQ(value[19], '/') << value;
  EXPECT_EQ(value.substr(20), text);
  const char pattern[] = "dddd-dd-dd dd:dd:dd";
  for (size_t i = 0; i < 19; ++i) {
    if (pattern[i] == 'd')
      EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(value[i]))) << value;
    else
      EXPECT_EQ(value[i], pattern[i]) << value;
  }
}

TEST_F(LocalLogTest, CreatedOnceWithItsEmptySections) {
  EXPECT_EQ(CreateLocalLogAt(path_), TLocalLogCreate::Created);
  std::string created = ReadFile();
  EXPECT_EQ(created.size(), 68u);
  EXPECT_EQ(created, "[RUNTIMETOTAL]\r\nTotal=0\r\n[ALARMTOTAL]\r\nTotal=0\r\n[RUNTIME]\r\n[ALARM]\r\n");

  // The content is deliberately not a log: an existing file is reported as Exists and left byte
  // for byte as it was, whatever it holds.
  WriteFile("anything at all");
  EXPECT_EQ(CreateLocalLogAt(path_), TLocalLogCreate::Exists);
  EXPECT_EQ(ReadFile(), "anything at all");

  EXPECT_EQ(CreateLocalLogAt(ui::ProgramFolder() + "no such folder\\LocalLog.ini"), TLocalLogCreate::Failed);
  EXPECT_EQ(ui::ExtractFileName(LocalLogPath()), "LocalLog.ini");
  EXPECT_EQ(ui::ExtractFilePath(LocalLogPath()), ui::ProgramFolder());
}

TEST_F(LocalLogTest, StampHasAFixedWidth) {
  SYSTEMTIME t{};
  t.wYear = 2024;
  t.wMonth = 3;
  t.wDay = 7;
  t.wHour = 9;
  t.wMinute = 5;
  t.wSecond = 31;
  EXPECT_EQ(LocalLogStamp(t), "2024-03-07 09:05:31");
  // A three-digit year is padded to four, which keeps the stamp at 19 characters and the slash at
  // index 19, where ExpectEntry looks for it.
  t.wYear = 999;
  t.wHour = 23;
  EXPECT_EQ(LocalLogStamp(t), "0999-03-07 23:05:31");
}

TEST_F(LocalLogTest, AppendsCountEachKindApart) {
  ASSERT_EQ(CreateLocalLogAt(path_), TLocalLogCreate::Created);
  EXPECT_TRUE(AppendLocalLogAt(path_, "dvr1  written", llRuntime));
  EXPECT_EQ(Get("RUNTIMETOTAL", "Total"), "1");
  EXPECT_EQ(Get("ALARMTOTAL", "Total"), "0");
  ExpectEntry(Get("RUNTIME", "log0"), "dvr1  written");

  EXPECT_TRUE(AppendLocalLogAt(path_, "dvr1 : 3 on/off a/b", llAlarm));
  EXPECT_TRUE(AppendLocalLogAt(path_, "dvr1 : 4 on", llAlarm));
  // The CR and the LF each become one space, hence the two spaces expected below. Left in, they
  // would start a new line that reads as a key.
  EXPECT_TRUE(AppendLocalLogAt(path_, "line\r\nTotal=5", llAlarm));
  EXPECT_EQ(Get("ALARMTOTAL", "Total"), "3");
  EXPECT_EQ(Get("RUNTIMETOTAL", "Total"), "1");
  ExpectEntry(Get("ALARM", "log0"), "dvr1 : 3 on/off a/b");
  ExpectEntry(Get("ALARM", "log1"), "dvr1 : 4 on");
  ExpectEntry(Get("ALARM", "log2"), "line  Total=5");   // one line, no key of its own
  EXPECT_EQ(KeyCount("ALARM"), 3);

  std::string before = ReadFile();
  // A kind that is neither llRuntime nor llAlarm is refused before anything in the file changes.
  EXPECT_FALSE(AppendLocalLogAt(path_, "x", 2));
  EXPECT_FALSE(AppendLocalLogAt(path_, "x", -1));
  EXPECT_EQ(ReadFile(), before);
}

TEST_F(LocalLogTest, ABadCountCountsAsZero) {
  // The whole text must be a plain count in range. Reading only the leading digits of "12abc"
  // would put the entry in log12, and taking "0x10" as hex would put it in log16; both must land
  // in log0, over the old entry there.
  for (const char* total : {"", "abc", "0x10", "-3", "12abc", "99999999999999999999999"}) {
    SCOPED_TRACE(std::string("Total=") + total);
    WriteFile(std::string("[RUNTIMETOTAL]\r\n") + (*total ? std::string("Total=") + total + "\r\n" : "") +
              "[RUNTIME]\r\nlog0=old\r\nlog1=older\r\n");
    EXPECT_TRUE(AppendLocalLogAt(path_, "new", llRuntime));
    EXPECT_EQ(Get("RUNTIMETOTAL", "Total"), "1");
    ExpectEntry(Get("RUNTIME", "log0"), "new");
  }
  // A log that vanished is written afresh.
  DeleteFileA(path_.c_str());
  EXPECT_TRUE(AppendLocalLogAt(path_, "again", llAlarm));
  EXPECT_EQ(Get("ALARMTOTAL", "Total"), "1");
  ExpectEntry(Get("ALARM", "log0"), "again");
}

TEST_F(LocalLogTest, TheThousandthEntryStays) {
  // The upper edge: 999 entries and the new one make exactly 1000, which is not yet trimmed, so e0
  // is still log0.
  WriteLog(999);
  EXPECT_TRUE(AppendLocalLogAt(path_, "1000th", llRuntime));
  EXPECT_EQ(Get("RUNTIMETOTAL", "Total"), "1000");
  EXPECT_EQ(Get("RUNTIME", "log0"), "e0");
  ExpectEntry(Get("RUNTIME", "log999"), "1000th");
  EXPECT_EQ(KeyCount("RUNTIME"), 1000);
}

TEST_F(LocalLogTest, PastAThousandTheNewestEightHundredStay) {
  WriteLog(1000);
  EXPECT_TRUE(AppendLocalLogAt(path_, "1001st", llRuntime));
  EXPECT_EQ(Get("RUNTIMETOTAL", "Total"), "800");
  EXPECT_EQ(KeyCount("RUNTIME"), 800);
  // 1000 old entries and the new one make 1001; keeping 800 drops the first 201, e0 to e200. So
  // e201 becomes log0, e601 becomes log400, and the new entry takes the last place, log799.
  EXPECT_EQ(Get("RUNTIME", "log0"), "e201");
  EXPECT_EQ(Get("RUNTIME", "log400"), "e601");
  EXPECT_EQ(Get("RUNTIME", "log798"), "e999");
  ExpectEntry(Get("RUNTIME", "log799"), "1001st");
  EXPECT_EQ(Get("RUNTIME", "log800"), "<none>");
  // The alarms are not touched.
  EXPECT_EQ(Get("ALARMTOTAL", "Total"), "2");
  EXPECT_EQ(Get("ALARM", "log1"), "a1");

  // Numbering goes on from the trimmed Total, so this entry is log800 and no second trim happens
  // until the section passes 1000 again.
  EXPECT_TRUE(AppendLocalLogAt(path_, "1002nd", llRuntime));
  EXPECT_EQ(Get("RUNTIMETOTAL", "Total"), "801");
  ExpectEntry(Get("RUNTIME", "log800"), "1002nd");
  ExpectEntry(Get("RUNTIME", "log799"), "1001st");
}

TEST_F(LocalLogTest, AHugeCountTrimsAtOnceAndKeepsTheNewEntry) {
  // The kept range starts at 2000000001 - 800 = 1999999201, so log1999999999 moves to log798. The
  // keys in between do not exist in the file, yet 800 keys come out. Work must depend on the 800
  // kept, not on the count claimed.
  WriteFile("[RUNTIMETOTAL]\r\nTotal=2000000000\r\n[RUNTIME]\r\nlog1999999999=last\r\n");
  EXPECT_TRUE(AppendLocalLogAt(path_, "new", llRuntime));
  EXPECT_EQ(Get("RUNTIMETOTAL", "Total"), "800");
  EXPECT_EQ(Get("RUNTIME", "log798"), "last");
  ExpectEntry(Get("RUNTIME", "log799"), "new");
  EXPECT_EQ(KeyCount("RUNTIME"), 800);
}

// On a disk that fills, a log's entries are never cut off: each entry is
// either written with the whole log, or refused with the log as it was.
// The runtime entries come before the alarms in the file, so a log written
// in place would lose its alarms first.
TEST(LocalLogOnASmallDisk, AnEntryTheDiskCannotTakeIsRefusedAndTheLogStaysWhole) {
  testsupport::NearlyFullDisk disk(16 << 10);
  if (!disk.Ok()) GTEST_SKIP() << "no small disk of our own (a tmpfs needs root)";
  const std::string path = disk.Folder() + "\\LocalLog.ini";
  std::string log = "[RUNTIMETOTAL]\r\nTotal=50\r\n[ALARMTOTAL]\r\nTotal=40\r\n[RUNTIME]\r\n";
  for (int i = 0; i < 50; ++i) log += "log" + std::to_string(i) + "=2026-12-18 10:00:00/runtime entry " + std::to_string(i) + "\r\n";
  log += "[ALARM]\r\n";
  for (int i = 0; i < 40; ++i) log += "log" + std::to_string(i) + "=2026-12-18 10:00:00/alarm entry " + std::to_string(i) + "\r\n";
  ASSERT_TRUE(testsupport::WriteFile(path, log));
  const std::string text(120, 'x');
  int taken = 0;
  bool refused = false;
  // Stops at the first refusal, so the entries taken are numbered 0 to taken - 1 without gaps.
  // Even 400 appends would give only 450 entries, below the trimming limit, so the log grows with
  // every append until the disk is full.
  for (int i = 0; i < 400 && !refused; ++i) {
    std::string before;
    ASSERT_TRUE(testsupport::ReadFile(path, before));
    if (AppendLocalLogAt(path, text + std::to_string(i), llRuntime)) {
      ++taken;
      continue;
    }
    refused = true;
    std::string after;
    ASSERT_TRUE(testsupport::ReadFile(path, after));
    EXPECT_EQ(after, before) << "a refused entry changed the log";
  }
  EXPECT_TRUE(refused) << "the disk took every entry";
  // Every entry told as written is there, and every alarm.
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("RUNTIMETOTAL", "Total", ""), std::to_string(50 + taken));
  // The log began with 50 runtime entries, so the text ending in i must be at log(50 + i).
  for (int i = 0; i < taken; ++i) ExpectEntry(ini.ReadString("RUNTIME", "log" + std::to_string(50 + i), ""), text + std::to_string(i));
  EXPECT_EQ(ini.ReadString("ALARMTOTAL", "Total", ""), "40");
  for (int i = 0; i < 40; ++i)
    EXPECT_EQ(ini.ReadString("ALARM", "log" + std::to_string(i), ""), "2026-12-18 10:00:00/alarm entry " + std::to_string(i));
  // Looks at the whole folder, because a refused write could leave the log intact and still leave
  // a partial file next to it.
  std::vector<std::string> files = disk.Files();
  EXPECT_EQ(files, std::vector<std::string>{"LocalLog.ini"}) << "a part was left beside the log";
}

}  // namespace

