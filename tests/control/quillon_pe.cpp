#include "tests/control/quillon_pe.h"

#include <winioctl.h>

#include <cstdio>
#include <memory>

#include "tests/support/startprocess.h"

namespace quillon_test {
namespace {

struct HandleCloser {
    void operator()(HANDLE h) const {
        if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};
using Handle = std::unique_ptr<void, HandleCloser>;

constexpr DWORD kProgramMs = 60000;

// The exit code of a program that ended within the time, else -1 (ended by force).
int WaitForExit(HANDLE process, DWORD ms) {
    DWORD code = DWORD(-1);
    if (WaitForSingleObject(process, ms) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process, &code);
    } else {
        TerminateProcess(process, DWORD(-1));
        WaitForSingleObject(process, kProgramMs);
    }
    return int(code);
}

// What the pipe holds now, without waiting for more.
void TakeAvailable(HANDLE pipe, std::string& text) {
    DWORD available = 0;
    while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
        std::string chunk(available, '\0');
        DWORD got = 0;
        if (!ReadFile(pipe, &chunk[0], available, &got, nullptr) || got == 0) return;
        text.append(chunk, 0, got);
    }
}

}  // namespace

std::wstring BinFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

std::wstring ControlPath() { return BinFolder() + L"Quillon.ocx"; }

int RunProgram(const std::wstring& command, std::string* out) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &sa, 0)) return -1;
    Handle read(read_end), write(write_end);
    SetHandleInformation(read.get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = write.get();
    si.hStdError = write.get();
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi{};
    std::wstring line = command;
    const BOOL started = testsupport::StartProcess(
        [&] { return CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi); });
    write.reset();
    if (!started) return -1;
    Handle process(pi.hProcess), thread(pi.hThread);
    // Whatever the program starts may inherit the pipe and keep it open (a
    // fresh wine prefix starts its services so): read until the program
    // itself ends, not until the pipe closes.
    std::string text;
    const ULONGLONG deadline = GetTickCount64() + kProgramMs;
    while (WaitForSingleObject(process.get(), 20) == WAIT_TIMEOUT && GetTickCount64() < deadline)
        TakeAvailable(read.get(), text);
    const int code = WaitForExit(process.get(), 0);
    TakeAvailable(read.get(), text);
    if (out) *out = text;
    return code;
}

int Regsvr32(const std::wstring& options) {
    // No handle is inherited: regsvr32 says nothing with /s, and the services
    // a fresh prefix starts beside it should hold nothing of this test.
    std::wstring line = L"regsvr32.exe " + options + L" \"" + ControlPath() + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!testsupport::StartProcess(
            [&] { return CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi); })) {
        std::fprintf(stderr, "regsvr32 did not start: error %lu\n", GetLastError());
        return -1;
    }
    Handle process(pi.hProcess), thread(pi.hThread);
    return WaitForExit(process.get(), kProgramMs);
}

bool WriteSparseFile(const std::string& path, int64_t size,
                     const std::vector<std::pair<int64_t, std::vector<uint8_t>>>& pieces) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD sparse_bytes = 0;
    // Windows makes a hole only in a sparse file; wine's files are sparse anyway.
    DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &sparse_bytes, nullptr);
    bool ok = true;
    for (const auto& piece : pieces) {
        LARGE_INTEGER to;
        to.QuadPart = piece.first;
        DWORD wrote = 0;
        ok = ok && SetFilePointerEx(file, to, nullptr, FILE_BEGIN) &&
             WriteFile(file, piece.second.data(), DWORD(piece.second.size()), &wrote, nullptr) &&
             wrote == piece.second.size();
    }
    LARGE_INTEGER end;
    end.QuadPart = size;
    ok = ok && SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    return ok;
}

}  // namespace quillon_test
