// A PE test program's report of a case that runs long
// (tests/support/stallreport.h), read from the program's own output under
// wine: this program runs itself with a short report time.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/startprocess.h"
#include "tests/support/wait.h"

namespace {

// Stands still until the file `release` names is there (the outer case makes
// it once it has read two reports), or the hang bound has passed. Its name is
// what the report's stack must show.
__attribute__((noinline)) void StandStillForTheReport(const std::string& release) {
    const ULONGLONG began = GetTickCount64();
    while (GetFileAttributesA(release.c_str()) == INVALID_FILE_ATTRIBUTES &&
           GetTickCount64() - began < ULONGLONG(testsupport::Stretched(testsupport::kHangBoundMs)))
        Sleep(20);
    asm volatile("" ::: "memory");  // the calls above stay calls
}

std::string OwnPath() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, n);
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

}  // namespace

// The case the outer case runs in a program of its own. It is not
// registered with the suite (the build's filter).
TEST(StallReportInner, StandsStill) {
    const char* release = std::getenv("KX_STALL_RELEASE");
    if (release == nullptr) GTEST_SKIP() << "run by StallReport's case, which lets it go";
    StandStillForTheReport(release);
}

TEST(StallReport, ACaseThatRunsLongSaysWhereItsThreadStandsAndStillPasses) {
    testsupport::TempFolder folder("kx-stall");
    ASSERT_TRUE(folder.Ok());
    const std::string outPath = folder.File("out.txt");
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out;
    si.hStdError = out;
    std::string command = "\"" + OwnPath() + "\" --gtest_filter=StallReportInner.StandsStill --gtest_color=no";
    // A report a second, for as long as the case stands still: it is let go
    // once two are in the output.
    const std::string release = folder.File("release");
    ASSERT_TRUE(SetEnvironmentVariableA("KX_STALL_REPORT_S", "1"));
    ASSERT_TRUE(SetEnvironmentVariableA("KX_STALL_RELEASE", release.c_str()));
    PROCESS_INFORMATION pi{};
    const BOOL started = testsupport::StartProcess(
        [&] { return CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi); });
    SetEnvironmentVariableA("KX_STALL_REPORT_S", nullptr);
    SetEnvironmentVariableA("KX_STALL_RELEASE", nullptr);
    CloseHandle(out);
    ASSERT_TRUE(started) << GetLastError();
    CloseHandle(pi.hThread);
    auto output = [&] {
        const std::vector<uint8_t> bytes = testsupport::ReadBytes(outPath);
        return std::string(bytes.begin(), bytes.end());
    };
    const bool reported = testsupport::WaitUntil([&] { return Count(output(), "[ STILL    ] ") >= 2; }, 30000);
    EXPECT_TRUE(testsupport::WriteFile(release, ""));
    const bool ended =
        testsupport::WaitUntil([&] { return WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0; }, 30000);
    DWORD code = 1;
    if (!ended) TerminateProcess(pi.hProcess, 1);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    const std::string text = output();
    ASSERT_TRUE(reported) << text;
    ASSERT_TRUE(ended) << text;

    // The report looks and does not touch: the case passes.
    EXPECT_EQ(code, 0u) << text;
    EXPECT_NE(text.find("[       OK ] StallReportInner.StandsStill"), std::string::npos) << text;
    EXPECT_GE(Count(text, "[ STILL    ] StallReportInner.StandsStill has run "), 2u) << text;
    // The first report's stack names the function that stands still, and
    // below it the case's own body: by the debug information where the build
    // has it, else by the program's symbol table.
    const size_t first = text.find("[ STILL    ] ");
    ASSERT_NE(first, std::string::npos);
    const size_t next = text.find("[ STILL    ] ", first + 1);
    const std::string stack = text.substr(first, next == std::string::npos ? std::string::npos : next - first);
    const size_t function = stack.find("StandStillForTheReport");
    EXPECT_NE(function, std::string::npos) << stack;
    EXPECT_NE(stack.find("StallReportInner_StandsStill_Test::TestBody", function), std::string::npos) << stack;
}
