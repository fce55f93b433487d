// Sentova on Chinese and western systems. CTest starts this program once with
// LC_ALL naming a GB2312 locale, once a Big5 one and once a Latin-1 one; wine
// takes a process's code page from it, and Sentova, started by the test,
// inherits it.
#include <cstdlib>
#include "tests/alarmcentre/sentova_fixture.h"

namespace {

using namespace sentovatest;

class SentovaCodePage : public Sentova {
protected:
    void SetUp() override {
        const char* locale = std::getenv("LC_ALL");
        const std::string name = locale ? locale : "";
        const struct {
            const char* charset;
            UINT page;
        } pages[] = {{".GB2312", 936}, {".BIG5", 950}, {".ISO-8859-1", 1252}};
        UINT expected = 0;
        for (const auto& p : pages)
            if (name.find(p.charset) != std::string::npos) expected = p.page;
        if (!expected) GTEST_SKIP() << "LC_ALL names none of the locales this test plays (\"" << name << "\")";
        if (GetACP() != expected)
            GTEST_SKIP() << "LC_ALL=" << name << " gave code page " << GetACP() << ", not " << expected
                         << ": this wine cannot play that system";
        Sentova::SetUp();
    }
};

TEST_F(SentovaCodePage, InputNamesAndLogsKeepTheirBytesAndRunLogTextsShowInThePage) {
    // 告警 in GB2312, as recorders send it, and in Big5, as a traditional
    // Chinese system shows it; the other pages show the bytes as they came.
    const std::string gb = "\xB8\xE6\xBE\xAF", big5 = "\xA7\x69\xC4\xB5";
    struct Page {
        UINT acp;
        std::string shown;  // of the run-log text
    };
    const Page pages[] = {{936, gb}, {950, big5}, {1252, gb}};
    const Page* page = nullptr;
    for (const Page& p : pages)
        if (p.acp == GetACP()) page = &p;
    ASSERT_TRUE(page != nullptr) << "code page " << GetACP();

    // The same INI bytes under every page: the keys and a name in GB2312.
    ASSERT_TRUE(testsupport::WriteFile(dir_ + "AlarmConfig.ini",
                                       "[DVR IP=127.0.0.1]\r\n" + kInputKey + "1=Door*\r\n" + kInputKey + "2=X-\r\n" +
                                           kInputKey + "3=*\r\n" + kInputKey + "5=" + gb + "\r\n"));
    ASSERT_NO_FATAL_FAILURE(StartReceiving());
    ASSERT_NO_FATAL_FAILURE(Send("log time=2026-01-01T00:00:00 hex=B8E6BEAF"));
    ASSERT_NO_FATAL_FAILURE(Send("inputs n=5 mask=0x1F"));
    ASSERT_NO_FATAL_FAILURE(Send("inputs n=5 mask=0x1E"));
    ASSERT_NO_FATAL_FAILURE(ShowInfo());

    const std::string on = English("ID_UDP_MSG1"), off = English("ID_UDP_MSG2");
    const HWND external = ChooseView(kExternal);
    ASSERT_TRUE(external != nullptr);
    EXPECT_EQ(Stamped(WaitRows(external, 5)), (Rows{{"T", "Door" + kCleared},
                                                    {"T", gb + kRaised},
                                                    {"T", "4 " + on},
                                                    {"T", "3 " + on},
                                                    {"T", "Door" + kRaised}}));
    EXPECT_EQ(StampedLines(WaitLog("ExternalAlarm@127.0.0.1.log", 5)),
              "T\t1 " + on + "\r\nT\t3 " + on + "\r\nT\t4 " + on + "\r\nT\t5 " + on + "\r\nT\t1 " + off + "\r\n");

    // The external ticker shows the configured name as the file has it.
    const std::string named = "  127.0.0.1  " + gb + kRaised;
    EXPECT_TRUE(WaitUntil([&] {
        for (HWND s : FindChildren(info_, Of("Static"))) {
            const std::string text = GetText(s);
            if (IsStamp(text) && text.size() == 19 + named.size() && text.compare(19, named.size(), named) == 0)
                return true;
        }
        return false;
    }, kWaitMs)) << "the external ticker line";

    const HWND runlog = ChooseView(kRunLog);
    ASSERT_TRUE(runlog != nullptr);
    EXPECT_EQ(WaitRows(runlog, 1), (Rows{{"2026-01-01 00:00:00", page->shown}}));
    const std::string line = "127.0.0.1  2026-01-01 00:00:00  " + page->shown;
    EXPECT_TRUE(WaitUntil([&] {
        for (HWND s : FindChildren(info_, Of("Static")))
            if (GetText(s) == line) return true;
        return false;
    }, kWaitMs)) << "the ticker line";
    // The log keeps what the recorder sent.
    EXPECT_EQ(StampedLines(WaitLog("RunTimeInfo@127.0.0.1.log", 1)), "T\t2026-01-01 00:00:00\t" + gb + "\r\n");
}

}  // namespace
