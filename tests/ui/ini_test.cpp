/*
 * Checks TIniFile against a real file on disk, both by writing through the class and by laying
 * down raw text for it to read. The fixture gives each test its own path in the program's folder
 * and deletes that file before and after. Reads pass a default that differs from the stored value
 * wherever a value is expected, so a lookup that silently fell back would fail.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/files.h"
#include "ui/inifile.h"
#include "ui/strconv.h"

namespace {

class IniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = ui::ProgramFolder() + "ini_test_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
    // A run that was broken off may have left a file behind; its values would otherwise mix with
    // this test's.
    DeleteFileA(path_.c_str());
  }
  void TearDown() override { DeleteFileA(path_.c_str()); }
  void WriteFile(const std::string& text) { ASSERT_TRUE(testsupport::WriteFile(path_, text)) << path_; }
  // Empty when the file is not there.
  std::string ReadFile() {
    std::string bytes;
    testsupport::ReadFile(path_, bytes);
    return bytes;
  }
  std::string path_;
};

TEST_F(IniTest, ValuesRoundTrip) {
  {
    TIniFile ini(path_);
    EXPECT_TRUE(ini.WriteString("SerialPort", "SerialPort", "COM1"));
    EXPECT_TRUE(ini.WriteInteger("SerialPort", "BaudRate", 2400));
    EXPECT_TRUE(ini.WriteBool("SerialPort", "Active", false));
    EXPECT_TRUE(ini.WriteString("Switch", "Name1", "Door"));
    // The block ends the first object's life after this, so the reads below use a new object that
    // has to get its values from the file.
    ini.UpdateFile();
  }
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadString("SerialPort", "SerialPort", "x"), "COM1");
  EXPECT_EQ(ini.ReadInteger("SerialPort", "BaudRate", 0), 2400);
  EXPECT_FALSE(ini.ReadBool("SerialPort", "Active", true));
  EXPECT_EQ(ini.ReadString("serialport", "serialport", "x"), "COM1") << "names are case-insensitive";
  EXPECT_EQ(ini.ReadString("SerialPort", "Missing", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadString("Nowhere", "SerialPort", ""), "");
  EXPECT_NE(ReadFile().find("BaudRate=2400"), std::string::npos);
}

TEST_F(IniTest, IntegersAndBooleansFromText) {
  WriteFile("[N]\r\ndec=42\r\nneg=-7\r\nhex=0x1F\r\npascal=$10\r\nbad=12ab\r\nempty=\r\nyes=1\r\nno=0\r\n");
  TIniFile ini(path_);
  // Text that is no whole number gives the default: "12ab" yields -1, not 12. An empty value and a
  // missing key do the same.
  struct Case {
    const char* key;
    int want;
  } cases[] = {{"dec", 42}, {"neg", -7}, {"hex", 31}, {"pascal", 16}, {"bad", -1}, {"empty", -1}, {"absent", -1}};
  for (const Case& c : cases) EXPECT_EQ(ini.ReadInteger("N", c.key, -1), c.want) << c.key;
  EXPECT_TRUE(ini.ReadBool("N", "yes", false));
  EXPECT_FALSE(ini.ReadBool("N", "no", true));
  EXPECT_TRUE(ini.ReadBool("N", "absent", true));
}

TEST_F(IniTest, SectionsKeysAndDeletion) {
  WriteFile("[A]\r\none=1\r\ntwo=2\r\n[B]\r\nthree=3\r\n[Empty]\r\n");
  TIniFile ini(path_);
  TStringList sections, keys, lines;
  ini.ReadSections(sections);
  // The section without keys is listed here, although SectionExists denies it below.
  ASSERT_EQ(sections.Count(), 3);
  EXPECT_EQ(sections[0], "A");
  EXPECT_EQ(sections[2], "Empty");
  ini.ReadSection("A", keys);
  ASSERT_EQ(keys.Count(), 2);
  EXPECT_EQ(keys[1], "two");
  ini.ReadSectionValues("A", lines);
  EXPECT_EQ(lines.Values("two"), "2");
  EXPECT_TRUE(ini.SectionExists("B"));
  EXPECT_FALSE(ini.SectionExists("Empty")) << "a section without keys counts as absent";
  EXPECT_FALSE(ini.SectionExists("C"));
  EXPECT_TRUE(ini.ValueExists("A", "ONE"));

  EXPECT_TRUE(ini.DeleteKey("A", "one"));
  EXPECT_FALSE(ini.ValueExists("A", "one"));
  EXPECT_EQ(ini.ReadString("A", "two", ""), "2");
  EXPECT_TRUE(ini.EraseSection("B"));
  EXPECT_FALSE(ini.SectionExists("B"));
  // The list still holds "B" from the first call, so the check below also needs ReadSections to
  // replace the old contents.
  ini.ReadSections(sections);
  EXPECT_EQ(sections.IndexOf("B"), -1);
}

TEST_F(IniTest, LongValuesAreNotCut) {
  std::string longValue(5000, 'x');
  // The different ending shows that the tail of the 5003 characters arrived.
  longValue += "end";
  TIniFile ini(path_);
  ASSERT_TRUE(ini.WriteString("L", "v", longValue));
  EXPECT_EQ(ini.ReadString("L", "v", ""), longValue);
  // The names run from 12 to 14 characters, 5490 in all, so a key list read through a small fixed
  // buffer would come back short of 400.
  for (int i = 0; i < 400; ++i) ini.WriteInteger("Many", "key_number_" + std::to_string(i), i);
  TStringList keys;
  ini.ReadSection("Many", keys);
  EXPECT_EQ(keys.Count(), 400);
}

}  // namespace
