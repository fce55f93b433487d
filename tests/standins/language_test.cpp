// language.dll from copies in temporary folders, each with its own string
// files and setting, bound as the programs bind it (ordinals 1 and 2, names).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "outside/language/language.h"
#include "tests/standins/testutil.h"
#include "tests/support/files.h"
#include "tests/support/smalldisk.h"
#include "tests/support/startprocess.h"
#include "tests/support/wait.h"

namespace {

using testutil::Ansi;

// Drives language.dll the way its client programs do: open a section by name, then ask for texts
// by id. The fixture puts a copy of the library into a temporary folder with string files and a
// setting, and the tests change those files and watch what the next open serves. The dialog tests
// run the dialog on the test's own thread while a second thread works its controls, and count the
// notices that windows receive. Files and setting must be in place before the open that is to see
// them. The last tests look at the installed string files.
const char kEnglish[] =
    "[Language]\nName=English\n"
    "[Korvex]\n"
    "IDM_M1=Korvex is already running.\n"
    "IDM_M123=Exit Korvex?\n"
    "IDS_SUNDAY=Sunday\n"
    "IDS_HOSTSET_CHANNEL=\"Channel \"\n"
    "ONLY_ENGLISH=only in English\n"
    "[Sentova]\n"
    "IDM_M1=Alarm centre text\n";

// Leaves out [Sentova], ONLY_ENGLISH and IDS_HOSTSET_CHANNEL on purpose, so that falling back to
// English can be seen. DialogTitle is the title by which the tests find the dialog while German is
// set.
const char kGerman[] =
    "[Language]\nName=Deutsch\nDialogTitle=Sprache\n"
    "[Korvex]\n"
    "IDM_M1=Korvex l\xC3\xA4uft bereits.\n"
    "IDM_M123=Korvex beenden?\n"
    "IDS_SUNDAY=Sonntag\n";

// A private copy of the library with the given string files and setting.
class LanguageTest : public ::testing::Test {
protected:
    // Unloads before dir_ is destroyed, since Windows does not delete the file of a loaded DLL.
    void TearDown() override { Unload(); }

    // A null setting means that no language.ini is written. The setting can be replaced later with
    // SetSetting while the library stays loaded.
    void Install(const std::map<std::wstring, std::string>& files, const char* setting = nullptr) {
        ASSERT_FALSE(dir_.WPath().empty());
        ASSERT_TRUE(CopyFileW((testutil::ExeFolder() + L"language.dll").c_str(), DllPath().c_str(), FALSE));
        // With no files given, even the Languages folder is left out.
        if (!files.empty()) {
            ASSERT_TRUE(CreateDirectoryW((dir_.WPath() + L"Languages").c_str(), nullptr));
        }
        for (const auto& f : files) ASSERT_TRUE(testsupport::WriteFile(dir_.WPath() + L"Languages\\" + f.first, f.second));
        if (setting) SetSetting(setting);
    }

    void SetSetting(const std::string& text) { ASSERT_TRUE(testsupport::WriteFile(SettingPath(), text)); }
    std::wstring DllPath() const { return dir_.WPath() + L"language.dll"; }
    std::wstring SettingPath() const { return dir_.WPath() + L"language.ini"; }

    void Load() { LoadFrom(DllPath()); }

    // Takes a path so that a test can load copies from folders other than the fixture's. It
    // overwrites lib_, so a library loaded earlier must be unloaded first.
    void LoadFrom(const std::wstring& path) {
        lib_ = LoadLibraryW(path.c_str());
        ASSERT_NE(lib_, nullptr) << "error " << GetLastError();
        open_ = testutil::Export<OpenStringsFn>(lib_, reinterpret_cast<LPCSTR>(1));
        get_ = testutil::Export<GetStringFn>(lib_, reinterpret_cast<LPCSTR>(2));
        dialog_ = testutil::Export<OpenSettingDialogFn>(lib_, "OpenSettingDialog");
        ASSERT_NE(open_, nullptr);
        ASSERT_NE(get_, nullptr);
        ASSERT_NE(dialog_, nullptr);
        // Programs bind by ordinal or by name, and both ways must reach the same function.
        EXPECT_EQ(reinterpret_cast<void*>(open_), reinterpret_cast<void*>(GetProcAddress(lib_, "OpenStrings")));
        EXPECT_EQ(reinterpret_cast<void*>(get_), reinterpret_cast<void*>(GetProcAddress(lib_, "GetString")));
    }

    // Clearing lib_ lets a test unload by itself without TearDown freeing the library a second
    // time. The function pointers keep their old values and must not be called until the next
    // load.
    void Unload() {
        if (lib_) FreeLibrary(lib_);
        lib_ = nullptr;
    }

    // Callers test only the low byte of the result.
    bool Open(const char* section) { return (open_(section) & 0xFF) != 0; }
    // Copies the text, and turns a null into "(null)" so that it fails a comparison instead of
    // crashing. Tests about how long a returned pointer stays valid call get_ directly.
    std::string Get(const char* id) {
        const char* s = get_(id);
        return s ? s : "(null)";
    }

    testsupport::TempFolder dir_{"kxstandins"};
    HMODULE lib_ = nullptr;
    OpenStringsFn open_ = nullptr;
    GetStringFn get_ = nullptr;
    OpenSettingDialogFn dialog_ = nullptr;
};

TEST_F(LanguageTest, OpensASectionAndAnswersItsIds) {
    Install({{L"English.lng", kEnglish}});
    Load();
    ASSERT_TRUE(Open("Korvex"));
    EXPECT_EQ(Get("IDM_M1"), "Korvex is already running.");
    EXPECT_EQ(Get("IDM_M123"), "Exit Korvex?");
    // The string file has this text in quotes. The quotes are dropped and the blank at the end is
    // kept.
    EXPECT_EQ(Get("IDS_HOSTSET_CHANNEL"), "Channel ");
    // Both sections have IDM_M1 with different texts, so the answer shows which section is being
    // served.
    ASSERT_TRUE(Open("Sentova"));
    EXPECT_EQ(Get("IDM_M1"), "Alarm centre text");
    ASSERT_TRUE(Open("Korvex")) << "a repeated open is harmless";
    EXPECT_EQ(Get("IDM_M1"), "Korvex is already running.");
}

TEST_F(LanguageTest, UnknownSectionGivesFalse) {
    Install({{L"English.lng", kEnglish}});
    Load();
    EXPECT_FALSE(Open("Horiq"));
    EXPECT_FALSE(Open(""));
    EXPECT_FALSE(Open(nullptr));
    // Checks the whole int, 0 or 1, where Open looks at the low byte alone.
    EXPECT_EQ(open_("Horiq"), 0);
    EXPECT_EQ(open_("Korvex"), 1);
}

TEST_F(LanguageTest, UnknownIdsComeBackAsThemselves) {
    Install({{L"English.lng", kEnglish}});
    Load();
    EXPECT_EQ(Get("IDM_M1"), "IDM_M1") << "no section opened yet";
    ASSERT_TRUE(Open("Korvex"));
    EXPECT_EQ(Get("IDM_M999"), "IDM_M999");
    EXPECT_EQ(Get(""), "");
    // A null id gives an empty text and not a null pointer, so callers can use the result
    // unchecked.
    EXPECT_EQ(Get(nullptr), "");
    // The section opened before is given up too; the failed open does not leave the old texts in
    // place.
    EXPECT_FALSE(Open("Nobody"));
    EXPECT_EQ(Get("IDM_M1"), "IDM_M1") << "after a failed open nothing is served";
}

TEST_F(LanguageTest, ResultsStayValidTogether) {
    Install({{L"English.lng", kEnglish}});
    Load();
    ASSERT_TRUE(Open("Korvex"));
    // Raw pointers are kept here, for known and unknown ids alike, because a caller may hold
    // several results at once, such as the text and the title of one message box.
    const char* text = get_("IDM_M1");
    const char* title = get_("IDM_M123");
    const char* unknown1 = get_("NOT_THERE_1");
    const char* unknown2 = get_("NOT_THERE_2");
    // Alternates known and unknown ids for 1000 lookups. A result buffer shared between calls, or
    // a small ring of them, would have been overwritten by then.
    for (int i = 0; i < 1000; ++i) get_(i % 2 ? "IDS_SUNDAY" : "ANOTHER_UNKNOWN");
    EXPECT_STREQ(text, "Korvex is already running.");
    EXPECT_STREQ(title, "Exit Korvex?");
    EXPECT_STREQ(unknown1, "NOT_THERE_1");
    EXPECT_STREQ(unknown2, "NOT_THERE_2");
}

TEST_F(LanguageTest, SwitchesLanguageWithTheSetting) {
    Install({{L"English.lng", kEnglish}, {L"Deutsch.lng", kGerman}});
    Load();
    ASSERT_TRUE(Open("Korvex"));
    // Held across two changes of language and checked again further down.
    const char* english = get_("IDM_M1");
    EXPECT_STREQ(english, "Korvex is already running.");

    SetSetting("[Language]\r\nCurrent=Deutsch\r\n");
    // The lookup still answers from what the last open read. Writing the setting alone changes
    // nothing, so a program does not get mixed languages before it opens again.
    EXPECT_STREQ(get_("IDM_M1"), "Korvex is already running.") << "the change shows at the next open";
    ASSERT_TRUE(Open("Korvex"));
    EXPECT_EQ(Get("IDM_M1"), Ansi("Korvex l\xC3\xA4uft bereits.")) << "UTF-8 in the file, ANSI out";
    EXPECT_EQ(Get("IDS_SUNDAY"), "Sonntag");
    EXPECT_EQ(Get("ONLY_ENGLISH"), "only in English") << "missing texts come from English";
    // The fallback works for whole sections as well as for single ids: German has no [Sentova].
    ASSERT_TRUE(Open("Sentova")) << "a section only English has is still held";
    EXPECT_EQ(Get("IDM_M1"), "Alarm centre text");
    EXPECT_STREQ(english, "Korvex is already running.") << "texts handed out before stay valid";

    SetSetting("[Language]\r\nCurrent=English\r\n");
    ASSERT_TRUE(Open("Korvex"));
    EXPECT_EQ(Get("IDS_SUNDAY"), "Sunday");
}

TEST_F(LanguageTest, AChangedFileIsReadAgain) {
    Install({{L"English.lng", kEnglish}});
    Load();
    ASSERT_TRUE(Open("Korvex"));
    const char* before = get_("IDS_SUNDAY");
    // The added section exists in the new file alone, so opening it later proves that the file was
    // read again.
    std::string edited = std::string(kEnglish) + "[Horiq]\nIDS_X=x\n";
    std::string replaced = edited;
    // 17 is the length of "IDS_SUNDAY=Sunday": ten for the id, one for the sign, six for the text.
    replaced.replace(replaced.find("IDS_SUNDAY=Sunday"), 17, "IDS_SUNDAY=Sun.");
    ASSERT_TRUE(testsupport::WriteFile(dir_.WPath() + L"Languages\\English.lng", replaced));
    FILETIME later;
    GetSystemTimeAsFileTime(&later);
    // One step of the high half is 2^32 units of 100 ns, about 430 seconds. The file's time then
    // surely differs from the first one, even if both writes fell within one tick of the clock.
    later.dwHighDateTime += 1;
    HANDLE h = CreateFileW((dir_.WPath() + L"Languages\\English.lng").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    // This handle is closed again before the library is asked to open the file.
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    SetFileTime(h, nullptr, nullptr, &later);
    CloseHandle(h);

    ASSERT_TRUE(Open("Horiq"));
    ASSERT_TRUE(Open("Korvex"));
    EXPECT_EQ(Get("IDS_SUNDAY"), "Sun.");
    // Reading the file again must not free or change texts handed out from the old contents.
    EXPECT_STREQ(before, "Sunday");
}

// One row of the table below: which string files exist, what the setting says, and what opening
// [Korvex] and asking for IDS_SUNDAY must then give.
struct MissingCase {
    const char* what;
    bool english, german;
    const char* setting;  // null: no setting file
    bool opens;
    const char* sunday;   // IDS_SUNDAY after the open
};

TEST_F(LanguageTest, MissingFilesAndBadSettings) {
    // A setting that cannot be used falls back to English. "..\Deutsch" does so even though
    // Deutsch.lng is there, so the name is not followed as a path. Without English the chosen
    // German file is enough; with neither file the open fails and the id comes back as its own
    // text.
    const MissingCase cases[] = {
        {"no setting", true, true, nullptr, true, "Sunday"},
        {"setting names no file", true, true, "[Language]\nCurrent=Klingon\n", true, "Sunday"},
        {"setting leaves the folder", true, true, "[Language]\nCurrent=..\\Deutsch\n", true, "Sunday"},
        {"setting is junk", true, true, "\x01\x02\xFF\xFE garbage", true, "Sunday"},
        {"no English file", false, true, "[Language]\nCurrent=Deutsch\n", true, "Sonntag"},
        {"chosen file missing, no English", false, false, "[Language]\nCurrent=Deutsch\n", false, "IDS_SUNDAY"},
        {"no string files at all", false, false, nullptr, false, "IDS_SUNDAY"},
    };
    for (const MissingCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own folder and its own copy of the library, so nothing read in one
        // case can help the next.
        testsupport::TempFolder dir("kxstandins");
        std::wstring base = dir.WPath();
        ASSERT_TRUE(CopyFileW((testutil::ExeFolder() + L"language.dll").c_str(), (base + L"language.dll").c_str(), FALSE));
        // Made in every case, so "no string files at all" here means an empty folder and not a
        // missing one.
        CreateDirectoryW((base + L"Languages").c_str(), nullptr);
        if (c.english) {
            ASSERT_TRUE(testsupport::WriteFile(base + L"Languages\\English.lng", kEnglish));
        }
        if (c.german) {
            ASSERT_TRUE(testsupport::WriteFile(base + L"Languages\\Deutsch.lng", kGerman));
        }
        if (c.setting) {
            ASSERT_TRUE(testsupport::WriteFile(base + L"language.ini", c.setting));
        }
        LoadFrom(base + L"language.dll");
        EXPECT_EQ(Open("Korvex"), c.opens);
        EXPECT_EQ(Get("IDS_SUNDAY"), c.sunday);
        // Must come before the next round, which overwrites lib_, and before this round's folder
        // goes out of scope.
        Unload();
    }
}

TEST_F(LanguageTest, ManyThreadsReadAtOnce) {
    Install({{L"English.lng", kEnglish}, {L"Deutsch.lng", kGerman}});
    Load();
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    // Four threads open the same section again and again while they look up texts. Odd threads ask
    // for a known id and even ones for an unknown id, so both kinds of answer are tried against an
    // open running on another thread.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                // Errors are counted here and checked once, after the threads have been joined.
                if (!(open_("Korvex") & 0xFF)) ++wrong;
                const char* s = get_(t % 2 ? "IDM_M123" : "UNKNOWN_ID");
                if (std::strcmp(s, t % 2 ? "Exit Korvex?" : "UNKNOWN_ID") != 0) ++wrong;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

// --- The setting dialog -----------------------------------------------------

std::map<HWND, int> g_notices;

// Windows calls this on the thread that created the window, which is the test's own thread in
// these tests. The counts therefore need no lock as long as the driver threads stay away from
// them.
LRESULT CALLBACK CountingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_LANGUAGE_CHANGED) ++g_notices[hwnd];
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// Makes visible top-level windows, with neither parent nor owner. The class is registered once,
// because registering the same name again in one process fails. The flag has no lock, so call this
// from the test's thread.
HWND MakeWindow(const wchar_t* title, int x) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = CountingProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"KxLanguageTestWindow";
        RegisterClassW(&wc);
        registered = true;
    }
    return CreateWindowExW(0, L"KxLanguageTestWindow", title, WS_POPUP | WS_VISIBLE, x, 10, 200, 150, nullptr,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
}

// Empties the thread's queue and returns at once when nothing waits. The test windows count
// notices only while their own thread handles messages, so waiting loops must call this.
void Pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

// What the user does in the dialog: picks a language by its name and presses
// a button. Fills `names` with the list's entries.
struct DialogDriver {
    // The tests fill these fields by position, from title to dialog, so their order matters;
    // thread is left to its default.
    std::wstring title;
    std::wstring pick;    // empty: pick nothing
    std::wstring button;  // "OK" or "Cancel"
    std::vector<std::wstring> names;
    // Stays false when no dialog showed up in time; the tests check it after joining the thread.
    bool found = false;
    HWND dialog = nullptr;

    // Evaluated where the driver is constructed. Build it on the thread that will call the dialog
    // function, not inside the second thread, or set it afterwards.
    DWORD thread = GetCurrentThreadId();  // the thread that runs the dialog

    // The dialog of this test's thread: other tests may show theirs at the same time.
    static BOOL CALLBACK FindDialog(HWND w, LPARAM param) {
        auto* self = reinterpret_cast<DialogDriver*>(param);
        wchar_t cls[16] = {}, text[64] = {};
        GetClassNameW(w, cls, 16);
        GetWindowTextW(w, text, 64);
        // #32770 is the window class of standard dialogs, message boxes included. Asking for a
        // visible window keeps the driver from using a dialog that is still being set up.
        if (std::wstring(cls) == L"#32770" && self->title == text && IsWindowVisible(w)) {
            self->dialog = w;
            // FALSE ends the enumeration at the first match.
            return FALSE;
        }
        return TRUE;
    }

    // Runs on a second thread, because the dialog function does not return to its caller until the
    // dialog is closed.
    void Run() {
        testsupport::WaitUntil(
            [&] {
                EnumThreadWindows(thread, FindDialog, reinterpret_cast<LPARAM>(this));
                return dialog != nullptr;
            },
            10000);
        HWND dlg = dialog;
        if (!dlg) return;
        found = true;
        HWND list = FindWindowExW(dlg, nullptr, L"ListBox", nullptr);
        // Sent messages are answered by the dialog's thread from its own message loop, so each
        // call returns with the result ready.
        LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            wchar_t buf[256] = {};
            // The length leaves out the closing zero, so up to 254 characters fit the buffer with
            // room to spare. A longer entry is not fetched and goes into the list as an empty
            // name.
            if (SendMessageW(list, LB_GETTEXTLEN, WPARAM(i), 0) < 255) SendMessageW(list, LB_GETTEXT, WPARAM(i), LPARAM(buf));
            names.push_back(buf);
        }
        if (!pick.empty()) {
            // Starting at -1 searches from the top for the whole text. If there is no such entry
            // the result is LB_ERR, also -1, and LB_SETCURSEL then clears the selection.
            LRESULT item = SendMessageW(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(pick.c_str()));
            SendMessageW(list, LB_SETCURSEL, WPARAM(item), 0);
        }
        // The button is found by its caption, so the caption must be exactly the one the dialog
        // shows.
        HWND b = FindWindowExW(dlg, nullptr, L"Button", button.c_str());
        // Posted: the dialog's own thread presses the button.
        PostMessageW(b, BM_CLICK, 0, 0);
    }
};

TEST_F(LanguageTest, DialogChangesTheLanguageAndTellsTheWindows) {
    Install({{L"English.lng", kEnglish}, {L"Deutsch.lng", kGerman}});
    Load();
    // Two windows, so that the notice is seen to reach more than the owner passed to the dialog.
    HWND owner = MakeWindow(L"owner", 10);
    HWND other = MakeWindow(L"other", 300);
    ASSERT_TRUE(owner && other);
    ASSERT_TRUE(Open("Korvex"));
    g_notices.clear();

    // Without a setting English is current, and kEnglish has no DialogTitle, so the title to look
    // for is "Language".
    DialogDriver driver{L"Language", L"Deutsch", L"OK", {}, false, nullptr};
    // Started first, because the dialog call on the next line blocks this thread; the driver waits
    // up to 10 seconds for the dialog to appear.
    std::thread t([&] { driver.Run(); });
    int result = dialog_(owner, "Korvex");
    // The driver's fields are plain data written by its thread, so they are read after the join.
    t.join();
    ASSERT_TRUE(driver.found) << "no dialog titled Language";
    // The names come from the Name entries of the string files, "Deutsch" ahead of "English".
    EXPECT_EQ(driver.names, (std::vector<std::wstring>{L"Deutsch", L"English"}));
    EXPECT_EQ(result, 1);

    std::string setting;
    ASSERT_TRUE(testsupport::ReadFile(SettingPath(), setting));
    EXPECT_NE(setting.find("Current=Deutsch"), std::string::npos) << setting;

    // One notice each, and no second one.
    auto notices = [&](int n) { return g_notices[owner] == n && g_notices[other] == n; };
    // Each try first handles waiting messages and then compares, since the counts cannot grow
    // unless this thread pumps.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return Pump(), notices(1); }, 2000));
    // Keeps pumping for 200 ms more, so a second notice that comes late would be caught.
    EXPECT_TRUE(testsupport::HoldsFor(200, [&] { return Pump(), notices(1); }));
    EXPECT_EQ(g_notices[owner], 1);
    EXPECT_EQ(g_notices[other], 1);

    ASSERT_TRUE(Open("Korvex"));
    EXPECT_EQ(Get("IDS_SUNDAY"), "Sonntag");

    // The dialog now speaks German and offers the same choice; cancel changes nothing.
    g_notices.clear();
    // The title follows the new language, but the button is still "Cancel": kGerman has no text
    // for it.
    DialogDriver cancel{L"Sprache", L"English", L"Cancel", {}, false, nullptr};
    std::thread t2([&] { cancel.Run(); });
    EXPECT_EQ(dialog_(owner, "Korvex"), 0);
    t2.join();
    ASSERT_TRUE(cancel.found) << "no dialog titled Sprache";
    EXPECT_TRUE(testsupport::HoldsFor(100, [&] { return Pump(), g_notices[owner] == 0; }));
    EXPECT_EQ(g_notices[owner], 0);
    ASSERT_TRUE(Open("Korvex"));
    // English was picked in the list before Cancel was pressed, and the language is still German.
    EXPECT_EQ(Get("IDS_SUNDAY"), "Sonntag");

    DestroyWindow(owner);
    DestroyWindow(other);
}

TEST_F(LanguageTest, AChoiceTheFullDiskRefusesKeepsTheSettingIsToldInTheShownLanguageAndNoOneHearsOfIt) {
    // The library's folder is a small disk of its own, full when the choice is saved.
    const uint64_t dll = std::filesystem::file_size(testutil::ExeFolder() + L"language.dll");
    // Set up over the fixture's folder before Install, so that the library, the string files and
    // the setting all land on the small disk. The 64 KiB beyond the library's own size are for
    // those other files.
    testsupport::SmallDisk disk(dll + (64 << 10), dir_.Path());
    ASSERT_TRUE(disk.Ok()) << "no tmpfs (the test mounts one and must run as root)";
    std::string german = kGerman;
    // Inserted before [Korvex], which puts both entries into the [Language] section. The two texts
    // differ so that the box shows which reason was given.
    german.insert(german.find("[Korvex]"), "DialogNotSaved=Nicht gespeichert.\n"
                                           "DialogDiskFull=Nicht gespeichert: der Datentr\xC3\xA4ger ist voll.\n");
    const std::string setting = "[Language]\r\nCurrent=Deutsch\r\n";
    Install({{L"English.lng", kEnglish}, {L"Deutsch.lng", german}}, setting.c_str());
    Load();
    HWND owner = MakeWindow(L"owner", 10);
    ASSERT_TRUE(owner);
    ASSERT_TRUE(Open("Korvex"));
    // Filled last, after installing, loading and opening, which all need the disk to have room.
    ASSERT_TRUE(testsupport::FillDisk(dir_.Path() + "filler.bin")) << "the disk did not fill";
    g_notices.clear();

    DialogDriver choose{L"Sprache", L"English", L"OK", {}, false, nullptr};
    std::wstring told;
    bool boxFound = false;
    std::thread t([&] {
        choose.Run();
        if (!choose.found) return;
        // The box has the same title and class as the dialog, so the search for it starts once the
        // dialog's window is gone.
        testsupport::WaitUntil([&] { return !IsWindow(choose.dialog); }, 10000);
        // Then the box, on the same thread, under the dialog's title.
        DialogDriver box{L"Sprache", L"", L"OK", {}, false, nullptr};
        // This driver is built on the helper thread, so its default thread id would be the wrong
        // one; the box belongs to the thread that runs the dialog.
        box.thread = choose.thread;
        testsupport::WaitUntil(
            [&] {
                // Cleared on every try, because FindDialog writes the field only on a match and an
                // old handle would pass for a new find.
                box.dialog = nullptr;
                EnumThreadWindows(box.thread, DialogDriver::FindDialog, reinterpret_cast<LPARAM>(&box));
                return box.dialog != nullptr && box.dialog != choose.dialog;
            },
            10000);
        if (!box.dialog || box.dialog == choose.dialog) return;
        boxFound = true;
        wchar_t text[256] = {};
        GetDlgItemTextW(box.dialog, 0xFFFF, text, 256);
        told = text;
        // The box's OK is sent as a command; until it is answered the dialog function below does
        // not return.
        PostMessageW(box.dialog, WM_COMMAND, IDOK, 0);
    });
    const int result = dialog_(owner, "Korvex");
    // told and boxFound are written by the helper thread without a lock, so they are read after
    // this join.
    t.join();
    ASSERT_TRUE(choose.found) << "no dialog titled Sprache";
    ASSERT_TRUE(boxFound) << "the refused choice was not told";
    EXPECT_EQ(told, L"Nicht gespeichert: der Datentr\u00E4ger ist voll.");
    // OK was pressed, yet the result is 0, the same as for Cancel: to the caller nothing was
    // changed.
    EXPECT_EQ(result, 0);

    std::string after;
    ASSERT_TRUE(testsupport::ReadFile(SettingPath(), after));
    EXPECT_EQ(after, setting);
    // A refused save must not leave a half-written neighbour of the setting behind.
    EXPECT_FALSE(std::filesystem::exists(SettingPath() + L".new"));
    EXPECT_TRUE(testsupport::HoldsFor(200, [&] { return Pump(), g_notices[owner] == 0; }));
    ASSERT_TRUE(Open("Korvex"));
    EXPECT_EQ(Get("IDS_SUNDAY"), "Sonntag");
    DestroyWindow(owner);
    // Done here and not left to TearDown, which runs after this function's small disk has been
    // destroyed, while the library's file lies on that disk.
    Unload();
}

// Reads the child's output until `want` shows up or the time is over.
bool WaitForOutput(HANDLE pipe, const std::string& want, std::string* seen, DWORD ms) {
    // Subtracting unsigned tick counts gives the right time span even when the counter wraps to 0
    // in between.
    DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        DWORD avail = 0;
        // The peek fails once the child has closed its end and the pipe is empty. No more can
        // come, so what was gathered decides.
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &avail, nullptr)) return seen->find(want) != std::string::npos;
        // Reads when bytes are waiting and no more than there are, since ReadFile on an empty pipe
        // would block past the time limit. Text collects in seen, so a word split over two reads
        // is still found.
        if (avail) {
            char buf[512];
            DWORD got = 0;
            if (ReadFile(pipe, buf, avail < sizeof(buf) ? avail : sizeof(buf), &got, nullptr)) seen->append(buf, got);
            if (seen->find(want) != std::string::npos) return true;
        } else {
            Sleep(20);
        }
    }
    return seen->find(want) != std::string::npos;
}

TEST_F(LanguageTest, OtherProgramsHearOfTheChange) {
    Install({{L"English.lng", kEnglish}, {L"Deutsch.lng", kGerman}});
    Load();

    SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &sa, 0));
    // The pipe is made with both ends inheritable, as the child needs the write end. The read end
    // is taken out again so that the child does not get a copy of it.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    si.hStdError = writeEnd;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi{};
    // Both paths are quoted because they may contain blanks. The child loads the same copy of the
    // library and so shares its setting and string files.
    std::wstring cmd = L"\"" + testutil::ExeFolder() + L"standins_language_client.exe\" \"" + DllPath() + L"\"";
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant.
    ASSERT_TRUE(testsupport::StartProcess(
        [&] { return CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi); }));
    // The parent's copy must go, or the pipe would stay open after the child ends and the peek in
    // WaitForOutput would not fail.
    CloseHandle(writeEnd);

    std::string out;
    // The client prints this after making its window. Changing the language earlier could send the
    // notice before there is a window to receive it.
    bool ready = WaitForOutput(readEnd, "ready", &out, 20000);
    if (ready) {
        HWND owner = MakeWindow(L"owner", 10);
        DialogDriver driver{L"Language", L"Deutsch", L"OK", {}, false, nullptr};
        std::thread t([&] { driver.Run(); });
        EXPECT_EQ(dialog_(owner, "Korvex"), 1);
        t.join();
        DestroyWindow(owner);
    }
    EXPECT_TRUE(ready) << out;
    // 99 is none of the client's own exit codes 0, 1 and 2, so it marks a child that had to be
    // ended or gave no code.
    DWORD code = 99;
    // The client gives up by itself after 20 seconds. Waiting 25 lets it end with its own code 2
    // before it is stopped from here.
    if (WaitForSingleObject(pi.hProcess, 25000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
    else TerminateProcess(pi.hProcess, 99);
    // Output written before the child ended stays in the pipe and is collected here, after the
    // exit.
    WaitForOutput(readEnd, "changed Sonntag", &out, 1000);
    EXPECT_EQ(code, 0u) << out;
    EXPECT_NE(out.find("changed Sonntag"), std::string::npos) << out;
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    CloseHandle(readEnd);
}

// --- The installed English file -----------------------------------------------

TEST(InstalledStrings, EnglishHoldsEveryKorvexIdInUse) {
    // Loads the library from the folder of the test program and not a private copy, because the
    // string files installed beside it are what is tested.
    HMODULE lib = LoadLibraryW((testutil::ExeFolder() + L"language.dll").c_str());
    ASSERT_NE(lib, nullptr);
    auto open = testutil::Export<OpenStringsFn>(lib, "OpenStrings");
    auto get = testutil::Export<GetStringFn>(lib, "GetString");
    ASSERT_TRUE(open("Korvex") & 0xFF);
    const char* ids[] = {
        // start-up, exit and message boxes
        "IDM_M1", "IDM_M123", "IDM_TITLE_ALARM", "IDM_TITLE_INFO", "IDM_TITLE_ERROR", "IDM_TITLE_QUESTION",
        "IDM_TITLE_RUN_ERROR", "BOX_TITLE_QUESTION", "BOX_TITLE_INFORMATION", "IDOK", "IDOK2", "IDOK3", "IDCANCEL",
        "IDCANCEL2", "IDM_M380",
        // logins and the administrator session
        "IDM_M2", "IDM_M3", "IDM_M4", "IDM_M5", "IDM_M6", "IDM_M7", "IDM_M8", "IDM_M9", "IDM_M10", "IDM_M11", "IDM_LOGIN_REFUSED",
        "IDM_M69", "IDM_M70", "IDM_M129", "IDM_M360", "IDM_M361", "IDM_M362", "ID_ADMINCONNECT_C",
        "ID_ADMINCONNECT_C1", "ID_ADMINCONNECT_LC1", "ID_ADMINCONNECT_LC2", "ID_MAIN_REMOTECONNECT_BH1",
        "ID_MAIN_REMOTECONNECT_BH2", "ID_PROGRESS_LC1", "ID_PROGRESS_LC2",
        // host book and local event log
        "IDM_M79", "IDS_HOSTSET_CHANNEL", "ID_MONITORCONNECT_LC3", "IDM_M77", "IDS_UDP_S18", "IDS_UDP_S19",
        "IDS_WRITELOG", "IDS_WRITELOG1", "IDS_ALARMREC_EMPTY", "IDS_ALARMREC_CUT", "IDS_UDP_S1", "IDS_SECOND", "ID_FLOAT_PLAY_BH", "ID_VIDEOFORMAT_C",
        // main window
        "IDM_M84", "IDM_M85", "IDS_MAIN_SELECT", "IDS_MAIN_VIDEO_NUM", "IDS_SUNDAY", "IDS_MONDAY", "IDS_TUESDAY",
        "IDS_WEDNESDAY", "IDS_THURSDAY", "IDS_FRIDAY", "IDS_SATURDAY", "ID_MAIN_CIRCLEMONITOR_BH",
        "ID_MAIN_LOCALCONFIG_BH", "ID_MAIN_BRENVIK_BH", "ID_MAIN_MAPCONNECT_BH", "ID_MAIN_NETBACKUP_BH",
        "ID_MAIN_POWER_BH", "ID_MAIN_REMOTECONFIG_BH", "ID_MAIN_REMOTETALK_BH", "ID_MAIN_REMOTEPLAY_BH",
        "ID_MAIN_REMOTERESET_BH", "ID_MAIN_REMOTEUPDATE_BH", "ID_MAIN_SINGLE_BH", "ID_MAIN_SPLIT4_BH",
        "ID_MAIN_SPLIT6_BH", "ID_MAIN_SPLIT9_BH", "ID_MAIN_KESTRUM_BH", "ID_MAIN_MENUITEM_MC", "ID_MAIN_LOCALSET_MC",
        "ID_MAIN_DISCONNECTTIME_MC", "ID_MAIN_CIRCLEPLAYTIME_MC", "ID_MAIN_MAPSET_MC", "ID_MAIN_OSDSET_MC",
        "ID_MAIN_LOCALLOG_MC", "ID_MAIN_VIDEOFORMAT_MC", "ID_MAIN_THIRDSOFT_MC", "ID_MAIN_SETTHIRDSOFT_MC",
        "ID_MAIN_GETVERSION_MC", "ID_MAIN_CONNECT_MC", "ID_MAIN_DISCONNECT_MC", "ID_MAIN_STARTPLAYBACK_MC",
        "ID_MAIN_STOPPLAYBACK_MC", "ID_MAIN_REMOTESYSCONFIG_MC", "ID_MAIN_REMOTERECORDCONFIG_MC",
        "ID_MAIN_REMOTESYSINFO_MC", "ID_MAIN_REMOTELOG_MC", "ID_MAIN_SET_DEFAULT", "ID_MAIN_REMOTERECORD",
        "ID_MAIN_EXTERNSWITCH", "ID_MAIN_SPLITMODE", "ID_MAIN_WEBUPGRADE_MI", "ID_MAIN_ALARMINFO_LC",
        "ID_MAIN_CHANNELINFO_LC", "ID_MAIN_DISKINFO_LC", "ID_MAIN_RUNINFO_LC", "ID_MAIN_USERINFO_LC",
        "ID_MAIN_DISKUSED_LC", "ID_MAIN_CHANNELSTATUS_LV0", "ID_MAIN_CHANNELSTATUS_LV1",
        "ID_MAIN_CHANNELSTATUS_LV2", "ID_MAIN_CHANNELSTATUS_LV3", "ID_MAIN_USERMESSAGE_LV0",
        "ID_MAIN_USERMESSAGE_LV1", "ID_MAIN_USERMESSAGE_LV2", "ID_MAIN_USERMESSAGE_LV3", "ID_MAIN_REMOTEPLAY_MC",
        "ID_MAIN_FRAMEPLAY_MC",
        // settings dialogs and idle disconnect
        "IDM_M17", "IDM_M120", "IDM_M121", "IDS_MINUTE", "IDS_HOUR", "ID_DISCONNECTTIME_C", "ID_DISCONNECTTIME_LC1",
        "ID_DISCONNECTTIME_LC2", "ID_DISCONNECTTIME_LC3", "ID_OSDSET_C", "ID_OSDSET_LC1", "ID_OSDSET_LC2",
        "ID_OSDSET_LC3", "ID_OSDSET_LC4", "ID_LOCALINFO_C", "ID_LOCALINFO_GC", "ID_THIRDSOFT_C",
    };
    for (const char* id : ids) {
        const char* text = get(id);
        ASSERT_NE(text, nullptr) << id;
        // An unknown id is answered with the id itself, so a text equal to its id means the entry
        // is missing.
        EXPECT_STRNE(text, id) << id << " has no text";
        EXPECT_STRNE(text, "") << id;
    }
    FreeLibrary(lib);
}

// Copies the installed string files into the private folder, where a setting can choose German
// without touching the installed one.
TEST_F(LanguageTest, InstalledGermanServesKorvex) {
    std::string english, german;
    ASSERT_TRUE(testsupport::ReadFile(testutil::ExeFolder() + L"Languages\\English.lng", english));
    ASSERT_TRUE(testsupport::ReadFile(testutil::ExeFolder() + L"Languages\\Deutsch.lng", german));
    Install({{L"English.lng", english}, {L"Deutsch.lng", german}}, "[Language]\nCurrent=Deutsch\n");
    Load();
    ASSERT_TRUE(Open("Korvex"));
    EXPECT_EQ(Get("IDS_SUNDAY"), "Sonntag");
    // The literal is split after \x9F because "e" is a hex digit and would be taken into the
    // escape.
    EXPECT_EQ(Get("IDCANCEL2"), Ansi("Schlie\xC3\x9F" "en"));
    EXPECT_NE(Get("IDM_M17"), "IDM_M17") << "English fills the gaps";
}

}  // namespace
