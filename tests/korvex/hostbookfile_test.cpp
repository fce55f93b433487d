// Korvex's host book file at start-up: books of the encodings and forms the
// platform's documents take, a broken book beside an older whole copy, and a
// broken book that nothing replaces. Each book is written by the test into a
// program folder of Korvex's own; start-up resets the live counters and
// saves the book when one was not 0, so the file after start-up shows what
// Korvex read and how it writes it back.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "tests/driver/guidriver.h"
#include "tests/korvex/programfolder.h"
#include "tests/support/files.h"
#include "tests/support/recsim.h"
#include "tests/support/wait.h"

using namespace guidriver;

namespace {

constexpr int kStartMs = 60000;
constexpr int kWaitMs = 15000;

// A book in the layout Korvex writes, its names given as the encoding's bytes,
// every channel's live counter at `monitor`.
std::string BookText(const std::string& head, const std::string& name, const std::string& monitor) {
  return head + "<HostBook Name=\"" + name +
         "\" DisconnectTime=\"0\" AutoReconnect=\"0\" VideoFormat=\"0\" OSD=\"0\" ThirdSoft=\"\" map=\"\" "
         "TimeSetInterval=\"1\">\r\n"
         "\t<Host Name=\"" + name + "\" IP=\"127.0.0.1\" Port=\"5000\" Password=\"1234\" Admin=\"admin\" num=\"1\" "
         "map=\"True\" CoordinateX=\"40\" CoordinateY=\"50\">\r\n"
         "\t\t<channel Name=\"" + name + "\" ChannelState=\"1\" CirclePlay=\"0\" MonitorState=\"" + monitor +
         "\" AlarmRecord=\"0\" AlarmRecordTime=\"30\" CoordinateX=\"20\" CoordinateY=\"20\"/>\r\n"
         "\t</Host>\r\n"
         "</HostBook>\r\n";
}

std::string Declared(const std::string& encoding) {
  return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\r\n";
}

// ASCII text as UTF-16 with the low byte first.
std::string Utf16Le(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

class korvex_HostBookFile : public ::testing::Test {
 protected:
  void TearDown() override {
    if (HasFailure() && main_) {
      const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
      SaveScreenshot(OwnFolder() + "korvex_hostbookfile_failed_" + info->name() + ".bmp");
    }
    Stop();
  }
  void Stop() {
    if (app_.Running()) {
      app_.Kill();
      app_.WaitExit(kWaitMs);
    }
    main_ = nullptr;
  }
  std::string BookPath() const { return folder_.Path() + "Korvex.xml"; }

  void Start() {
    ASSERT_TRUE(folder_.Ok());
    app_ = Process::Start(folder_.Exe(), "", folder_.Path());
    ASSERT_TRUE(app_.Valid());
  }
  // Waits until Korvex shows its main window or a message box: true with the
  // box when a box came first.
  bool WaitForMainOrBox(MessageBoxInfo& box) {
    WindowQuery mainQuery;
    mainQuery.cls = "TMainForm";
    mainQuery.pid = app_.Pid();
    WindowQuery boxQuery;
    boxQuery.cls = "#32770";
    boxQuery.pid = app_.Pid();
    bool boxed = false;
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] {
          boxed = !FindTopWindows(boxQuery).empty();
          if (!boxed && !FindTopWindows(mainQuery).empty()) main_ = FindTopWindows(mainQuery)[0];
          return boxed || main_ != nullptr;
        },
        kStartMs))
        << "neither the main window nor a box came";
    return boxed && WaitForMessageBox(app_.Pid(), box, kWaitMs);
  }
  void ExpectMainWindow() {
    MessageBoxInfo box;
    ASSERT_FALSE(WaitForMainOrBox(box)) << "a box instead of the main window: " << box.title << ": " << box.text;
    ASSERT_NE(main_, nullptr);
    ASSERT_TRUE(Sync(main_));
  }
  std::string FileNow(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(testsupport::ReadFile(path, bytes)) << path;
    return bytes;
  }

  korvextest::ProgramFolder folder_;
  Process app_;
  HWND main_ = nullptr;
};

// Books Korvex must read as the platform's document did, and write back in
// their own encoding and form: the file after start-up is the book with its
// counters reset.
TEST_F(korvex_HostBookFile, BooksOfThePlatformsEncodingsAndFormsStartAndAreWrittenBackAsRead) {
  struct Case {
    const char* what;
    std::string book;
    std::string saved;
  };
  auto plain = [](const std::string& head, const std::string& name) {
    return Case{"", BookText(head, name, "3"), BookText(head, name, "0")};
  };
  std::vector<Case> cases;
  const struct {
    const char* encoding;
    const char* name;   // in that encoding
  } encodings[] = {
      {"windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2"},   // Privet
      {"windows-1250", "\xA3\xF3\x64\x9F"},           // Lodz
      {"ISO-8859-15", "\xA4 \xBD \xA6"},               // euro, oe, S caron
      {"KOI8-R", "\xED\xC9\xD2"},                      // Mir
      {"cp1253", "\xC1\xE8\xDE\xED\xE1"},              // Athina
  };
  for (const auto& e : encodings) {
    cases.push_back(plain(Declared(e.encoding), e.name));
    cases.back().what = e.encoding;
  }
  // A character reference with leading zeros is the character; UTF-8 writes it as such.
  cases.push_back({"a reference with leading zeros",
                   BookText(Declared("UTF-8"), "&#x00000000005927;&#00000000000000000000065;", "3"),
                   BookText(Declared("UTF-8"), "\xE5\xA4\xA7" "A", "0")});
  const std::string u8 = Declared("UTF-8");
  cases.push_back(plain(u8 + "<!DOCTYPE HostBook SYSTEM \"hostbook.dtd\">\r\n", "Site"));
  cases.back().what = "a document type naming its file";
  cases.push_back(plain(u8 + "<!-- site -->\r\n<!DOCTYPE HostBook [\r\n  <!ELEMENT HostBook (Host)*>\r\n"
                             "  <!ELEMENT Host (channel)*>\r\n]>\r\n",
                        "Site"));
  cases.back().what = "a document type with declarations of its own";
  cases.push_back({"UTF-16LE", "\xFF\xFE" + Utf16Le(BookText(Declared("UTF-16LE"), "Site", "3")),
                   "\xFF\xFE" + Utf16Le(BookText(Declared("UTF-16LE"), "Site", "0"))});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(testsupport::WriteFile(BookPath(), c.book));
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(ExpectMainWindow());
    EXPECT_EQ(FileNow(BookPath()), c.saved);
    Stop();
  }
}

// A book of two recorders in a layout of its own (two-space indents, a
// comment, a reference), with the live counters given channel by channel.
std::string CounterBook(const std::vector<std::string>& counters) {
  std::string book = Declared("UTF-8") +
                     "<HostBook Name=\"Site\" DisconnectTime=\"0\" AutoReconnect=\"0\" VideoFormat=\"0\" OSD=\"15\" "
                     "ThirdSoft=\"\" map=\"\">\r\n"
                     "  <!-- north gate -->\r\n";
  size_t c = 0;
  for (const char* host : {"Gate &amp; Yard", "Hall"}) {
    book += std::string("  <Host Name=\"") + host + "\" IP=\"127.0.0." + std::to_string(c + 1) +
            "\" Port=\"5000\" Password=\"\" Admin=\"\" num=\"4\" map=\"True\" CoordinateX=\"40\" CoordinateY=\"50\">\r\n";
    for (int i = 0; i < 4; ++i, ++c)
      book += "    <channel Name=\"Camera " + std::to_string(i + 1) + "\" ChannelState=\"1\" CirclePlay=\"1\" "
              "MonitorState=\"" + counters[c] + "\" AlarmRecord=\"0\" AlarmRecordTime=\"30\" CoordinateX=\"" +
              std::to_string(20 * i + 20) + "\" CoordinateY=\"20\"/>\r\n";
    book += "  </Host>\r\n";
  }
  return book + "</HostBook>\r\n";
}

bool LastWriteTime(const std::string& path, FILETIME& t) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
  t = data.ftLastWriteTime;
  return true;
}

bool SetLastWriteTime(const std::string& path, const FILETIME& t) {
  HANDLE f = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  const bool ok = SetFileTime(f, nullptr, nullptr, &t) != 0;
  CloseHandle(f);
  return ok;
}

// Start-up leaves every live counter at 0: a book whose counters are all 0
// already is not written at all (its bytes and its time stay), and one with
// counters left over has those counters, and nothing else, written as 0.
TEST_F(korvex_HostBookFile, StartUpWritesOnlyTheCountersLeftOverAndLeavesAQuietBookAlone) {
  const std::vector<std::string> zeros(8, "0");
  const struct {
    const char* what;
    std::vector<std::string> counters;
    bool written;
  } cases[] = {
      {"every counter 0", zeros, false},
      {"counters left over", {"0", "1", "0", "12", "0", "0", "0", "1"}, true},
  };
  // An hour in 2021, long before the test runs.
  SYSTEMTIME st = {2021, 3, 0, 4, 5, 6, 7, 0};
  FILETIME old;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &old));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string book = CounterBook(c.counters);
    ASSERT_TRUE(testsupport::WriteFile(BookPath(), book));
    ASSERT_TRUE(SetLastWriteTime(BookPath(), old));
    ASSERT_NO_FATAL_FAILURE(Start());
    // The counters are reset while the main window is made; the saver's
    // thread writes them, and the program's end waits for its last write.
    ASSERT_NO_FATAL_FAILURE(ExpectMainWindow());
    ASSERT_TRUE(PostMessageA(main_, WM_CLOSE, 0, 0));
    ASSERT_TRUE(app_.WaitExit(kWaitMs)) << "Korvex did not end";
    EXPECT_EQ(FileNow(BookPath()), CounterBook(zeros));
    FILETIME now;
    ASSERT_TRUE(LastWriteTime(BookPath(), now));
    EXPECT_EQ(CompareFileTime(&now, &old) != 0, c.written) << "the book's last write time";
    Stop();
  }
}

std::string English(const char* id) { return testsupport::EnglishText("Korvex", id); }

// A book spoiled by hand beside the whole copy an earlier save left: Korvex
// says, in its texts, which file is broken and why, keeps it under a name of
// its own before anything is written, and asks before it starts on the copy
// it names. Cancel ends Korvex with the book as it was; the next start keeps
// no second copy of the same bytes, and its OK writes the copy back.
TEST_F(korvex_HostBookFile, ABrokenBookIsKeptAndToldAndTheCopyBesideItTakenOnlyWhenTheOperatorAgrees) {
  const std::string old = BookText(Declared("UTF-8"), "Site", "0");
  // The operator added a host by hand and left out a quote.
  std::string broken = old;
  const std::string handAdded =
      "\t<Host Name=\"Yard IP=\"10.0.0.2\" Port=\"5000\" Password=\"\" Admin=\"\" num=\"1\" map=\"True\" "
      "CoordinateX=\"0\" CoordinateY=\"0\"/>\r\n";
  broken.insert(broken.find("</HostBook>"), handAdded);
  ASSERT_TRUE(testsupport::WriteFile(BookPath(), broken));
  ASSERT_TRUE(testsupport::WriteFile(BookPath() + ".old", old));
  auto keptCopies = [&] {
    std::vector<std::string> kept;
    for (const std::string& name : testsupport::FilesIn(folder_.Path()))
      if (name.rfind("Korvex.xml.broken", 0) == 0) kept.push_back(name);
    return kept;
  };
  std::vector<std::string> firstKept;
  for (const char* answer : {"Cancel", "OK"}) {
    SCOPED_TRACE(answer);
    ASSERT_NO_FATAL_FAILURE(Start());
    MessageBoxInfo box;
    ASSERT_TRUE(WaitForMainOrBox(box)) << "Korvex started on the copy without a word";
    const std::vector<std::string> kept = keptCopies();
    ASSERT_EQ(kept.size(), 1u);
    if (firstKept.empty()) firstKept = kept;
    EXPECT_EQ(kept, firstKept) << "the same bytes kept again";
    EXPECT_EQ(FileNow(folder_.Path() + kept[0]), broken);
    EXPECT_EQ(box.title, English("IDM_TITLE_ALARM"));
    // Line 6 holds the hand-added host.
    EXPECT_EQ(box.text.rfind(English("IDM_BOOK_BROKEN") + "\r\n" + BookPath() + ": ", 0), 0u) << box.text;
    EXPECT_NE(box.text.find("line 6"), std::string::npos) << box.text;
    EXPECT_NE(box.text.find(English("IDM_BOOK_KEPT") + "\r\n" + folder_.Path() + kept[0]), std::string::npos)
        << box.text;
    EXPECT_NE(box.text.find(English("IDM_BOOK_COPY") + "\r\n" + BookPath() + ".old"), std::string::npos) << box.text;
    EXPECT_NE(box.text.find(English("IDM_BOOK_ASK")), std::string::npos) << box.text;
    EXPECT_EQ(FileNow(BookPath()), broken) << "written before the operator was asked";
    // The operator takes a few seconds to read it: the program's timers tick
    // meanwhile, before its main window is made.
    EXPECT_TRUE(testsupport::HoldsFor(3000, [&] { return app_.Running(); })) << "Korvex ended while its box was read";
    ASSERT_TRUE(PressMessageBoxButton(box, answer));
    ASSERT_TRUE(WaitForWindowGone(box.hwnd, kWaitMs));
    if (std::string(answer) == "Cancel") {
      DWORD code = 0;
      ASSERT_TRUE(app_.WaitExit(kWaitMs, &code)) << "Korvex went on after Cancel";
      EXPECT_NE(code, 0u) << "a start the operator declined ended as a normal run";
      EXPECT_EQ(FileNow(BookPath()), broken);
      Stop();
      continue;
    }
    ASSERT_NO_FATAL_FAILURE(ExpectMainWindow());
    // The copy is written back by the saver's thread.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return FileNow(BookPath()) == old; }, kWaitMs)) << FileNow(BookPath());
    EXPECT_EQ(FileNow(folder_.Path() + kept[0]), broken);
  }
}

// The opens of one file, counted on the Unix side by inotify while it runs.
class OpenCounter {
 public:
  static std::string Python() { return "Z:\\usr\\bin\\python3"; }
  bool Start(const std::string& file) {
    if (!folder_.Ok()) return false;
    const std::string script =
        "import ctypes, os, select, struct, sys\n"
        "libc = ctypes.CDLL('libc.so.6', use_errno=True)\n"
        "fd = libc.inotify_init()\n"
        "if fd < 0 or libc.inotify_add_watch(fd, sys.argv[1].encode(), 0x20) < 0: sys.exit(1)\n"
        "open(sys.argv[2] + '.ready', 'w').close()\n"
        "count = 0\n"
        "while True:\n"
        "    stop = os.path.exists(sys.argv[3])\n"
        "    while select.select([fd], [], [], 0 if stop else 0.05)[0]:\n"
        "        data = os.read(fd, 65536)\n"
        "        i = 0\n"
        "        while i < len(data):\n"
        "            count += 1\n"
        "            i += 16 + struct.unpack_from('iIII', data, i)[3]\n"
        "    if stop: break\n"
        "with open(sys.argv[2] + '.tmp', 'w') as f: f.write(str(count))\n"
        "os.replace(sys.argv[2] + '.tmp', sys.argv[2])\n";
    if (!testsupport::WriteFile(folder_.File("count.py"), script)) return false;
    std::string cmd = "/usr/bin/python3 " + Unix(folder_.File("count.py")) + " " + Unix(file) + " " +
                      Unix(folder_.File("count")) + " " + Unix(folder_.File("stop"));
    if (cmd.find("//") != std::string::npos) return false;
    if (!testsupport::StartUnix(cmd)) return false;
    return testsupport::WaitUntil([&] { return testsupport::Exists(folder_.File("count.ready")); }, kWaitMs);
  }
  // The opens so far; -1 when the counter did not answer.
  int Stop() {
    if (!testsupport::WriteFile(folder_.File("stop"), "")) return -1;
    std::string count;
    if (!testsupport::WaitUntil([&] { return testsupport::ReadFile(folder_.File("count"), count) && !count.empty(); },
                                kWaitMs))
      return -1;
    return std::stoi(count);
  }

 private:
  // The Unix name of a file, as wine maps it; "//" when it has none.
  static std::string Unix(const std::string& path) {
    using ToUnix = char*(__cdecl*)(const WCHAR*);
    auto toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    std::wstring w(path.begin(), path.end());
    char* unix = toUnix ? toUnix(w.c_str()) : nullptr;
    if (!unix) return "//";
    std::string out = unix;
    HeapFree(GetProcessHeap(), 0, unix);
    return out;
  }
  testsupport::TempFolder folder_{"kx-opens", "Z:\\tmp"};
};

// A book cut short that no other program is writing is broken for good: it
// is read once, and start-up ends with the reason, not after reading it again
// and again.
TEST_F(korvex_HostBookFile, ABookCutShortIsReadOnceBeforeItsError) {
  if (!testsupport::Exists(OpenCounter::Python()))
    GTEST_SKIP() << "no /usr/bin/python3 to count the book's opens with inotify";
  const std::string whole = BookText(Declared("UTF-8"), "Site", "0");
  const std::string cut = whole.substr(0, whole.size() / 2);
  ASSERT_TRUE(testsupport::WriteFile(BookPath(), cut));
  OpenCounter opens;
  ASSERT_TRUE(opens.Start(BookPath())) << "the inotify counter did not start";
  ASSERT_NO_FATAL_FAILURE(Start());
  MessageBoxInfo box;
  ASSERT_TRUE(WaitForMainOrBox(box)) << "Korvex started on a book cut short";
  EXPECT_NE(box.text.find(BookPath()), std::string::npos) << box.text;
  EXPECT_NE(box.text.find("line "), std::string::npos) << box.text;
  EXPECT_EQ(opens.Stop(), 1) << "the book was read again although nothing changed it";
  ASSERT_TRUE(PressMessageBoxButton(box, "OK"));
  DWORD code = 0;
  ASSERT_TRUE(app_.WaitExit(kWaitMs, &code));
  EXPECT_NE(code, 0u) << "a start that failed ended as a normal run";
  EXPECT_EQ(FileNow(BookPath()), cut);
}

}  // namespace
