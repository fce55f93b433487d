#include "tests/support/stallreport.h"

#include <windows.h>
#include <dbghelp.h>
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace testsupport {
namespace {

// The most of the stack that is copied: more than any case's call chain needs.
constexpr size_t kStackCopy = 1u << 20;
constexpr int kMostFrames = 48;

// The case running, as the listener sets it and the watcher reads it.
struct Watched {
    SRWLOCK lock = SRWLOCK_INIT;
    std::string name;  // empty between cases
    ULONGLONG began = 0;
    unsigned serial = 0;  // grows with every start and end of a case
};

struct Target {
    HANDLE thread = nullptr;  // the cases' thread
    uintptr_t stackBase = 0;  // its stack's top (stacks grow down)
    uint8_t* copy = nullptr;  // kStackCopy bytes, taken before any report
    uintptr_t copyFrom = 0;   // the address copy[0] was read from
    size_t copyLength = 0;
};

// Once the cases have ended no report starts, and one that runs is waited
// for: the program's exit takes down what a report reads. Plain data, so it
// outlives the exit's destructors.
struct Ending {
    SRWLOCK lock = SRWLOCK_INIT;
    bool ended = false;
};

Watched watched;
Target target;
Ending ending;

class Listener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo& info) override {
        AcquireSRWLockExclusive(&watched.lock);
        watched.name = std::string(info.test_suite_name()) + "." + info.name();
        watched.began = GetTickCount64();
        ++watched.serial;
        ReleaseSRWLockExclusive(&watched.lock);
    }
    void OnTestEnd(const testing::TestInfo&) override {
        AcquireSRWLockExclusive(&watched.lock);
        watched.name.clear();
        ++watched.serial;
        ReleaseSRWLockExclusive(&watched.lock);
    }
    void OnTestProgramEnd(const testing::UnitTest&) override {
        AcquireSRWLockExclusive(&ending.lock);
        ending.ended = true;
        ReleaseSRWLockExclusive(&ending.lock);
    }
};

// Reads for the stack walk: the stack as it was when the thread was stopped,
// from the copy; anything else (code, unwind tables) as it is.
BOOL CALLBACK ReadMemory(HANDLE process, DWORD64 address, PVOID buffer, DWORD size, LPDWORD read) {
    if (address >= target.copyFrom && address - target.copyFrom <= target.copyLength &&
        size <= target.copyLength - (address - target.copyFrom)) {
        std::memcpy(buffer, target.copy + (address - target.copyFrom), size);
        *read = size;
        return TRUE;
    }
    SIZE_T got = 0;
    const BOOL ok =
        ReadProcessMemory(process, reinterpret_cast<LPCVOID>(static_cast<uintptr_t>(address)), buffer, size, &got);
    *read = static_cast<DWORD>(got);
    return ok;
}

std::string Demangled(const char* name) {
    int status = 0;
    char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string out = status == 0 && plain ? plain : name;
    std::free(plain);
    // A signature's template arguments can run to pages: its head is enough
    // to know the function.
    if (out.size() > 160) out = out.substr(0, 157) + "...";
    return out;
}

// The functions of a module by the symbol table its file keeps (a build
// without debug information has it too): each function's start, sorted.
struct CoffFunction {
    uint32_t rva;
    std::string name;
};
using CoffTable = std::vector<CoffFunction>;

CoffTable ReadCoffTable(DWORD64 base) {
    CoffTable table;
    const auto* image = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(base));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) return table;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE) return table;
    const IMAGE_FILE_HEADER& file = nt->FileHeader;
    if (file.PointerToSymbolTable == 0 || file.NumberOfSymbols == 0 || file.NumberOfSymbols > (1u << 24)) return table;
    const IMAGE_SECTION_HEADER* sections = IMAGE_FIRST_SECTION(nt);
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(reinterpret_cast<HMODULE>(const_cast<uint8_t*>(image)), path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return table;
    HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return table;
    LARGE_INTEGER size{};
    std::vector<uint8_t> bytes;
    const uint64_t at = file.PointerToSymbolTable;
    if (GetFileSizeEx(f, &size) && uint64_t(size.QuadPart) > at && uint64_t(size.QuadPart) - at <= (256u << 20)) {
        bytes.resize(size_t(uint64_t(size.QuadPart) - at));
        LARGE_INTEGER to{};
        to.QuadPart = LONGLONG(at);
        DWORD got = 0;
        if (!SetFilePointerEx(f, to, nullptr, FILE_BEGIN) ||
            !ReadFile(f, bytes.data(), DWORD(bytes.size()), &got, nullptr) || got != bytes.size())
            bytes.clear();
    }
    CloseHandle(f);
    const size_t symbolsEnd = size_t(file.NumberOfSymbols) * IMAGE_SIZEOF_SYMBOL;
    if (bytes.size() < symbolsEnd + 4) return table;
    const uint8_t* strings = bytes.data() + symbolsEnd;
    const size_t stringsSize = bytes.size() - symbolsEnd;
    for (size_t i = 0; i < file.NumberOfSymbols; ++i) {
        IMAGE_SYMBOL symbol;
        std::memcpy(&symbol, bytes.data() + i * IMAGE_SIZEOF_SYMBOL, IMAGE_SIZEOF_SYMBOL);
        const size_t aux = symbol.NumberOfAuxSymbols;
        const bool function =
            ISFCN(symbol.Type) && symbol.SectionNumber > 0 && symbol.SectionNumber <= file.NumberOfSections &&
            (symbol.StorageClass == IMAGE_SYM_CLASS_EXTERNAL || symbol.StorageClass == IMAGE_SYM_CLASS_STATIC);
        if (function) {
            std::string name;
            if (symbol.N.Name.Short != 0) {
                name.assign(reinterpret_cast<const char*>(symbol.N.ShortName),
                            strnlen(reinterpret_cast<const char*>(symbol.N.ShortName), 8));
            } else if (symbol.N.Name.Long < stringsSize) {
                const char* text = reinterpret_cast<const char*>(strings + symbol.N.Name.Long);
                name.assign(text, strnlen(text, stringsSize - symbol.N.Name.Long));
            }
#if !defined(__x86_64__)
            // The 32-bit names carry the C prefix before the C++ one.
            if (name.rfind("__Z", 0) == 0) name.erase(0, 1);
#endif
            table.push_back({sections[symbol.SectionNumber - 1].VirtualAddress + symbol.Value, name});
        }
        i += aux;
    }
    std::sort(table.begin(), table.end(), [](const CoffFunction& a, const CoffFunction& b) { return a.rva < b.rva; });
    return table;
}

// The function of the module at `base` that `address` lies in, by the
// module's symbol table; empty when it has none.
std::string CoffName(DWORD64 base, DWORD64 address) {
    // Never destroyed: a report may still be naming frames as the program ends.
    static std::map<DWORD64, CoffTable>& tables = *new std::map<DWORD64, CoffTable>;
    auto it = tables.find(base);
    if (it == tables.end()) it = tables.emplace(base, ReadCoffTable(base)).first;
    const CoffTable& table = it->second;
    const uint64_t rva = address - base;
    auto after =
        std::upper_bound(table.begin(), table.end(), rva, [](uint64_t r, const CoffFunction& f) { return r < f.rva; });
    if (after == table.begin()) return "";
    return std::prev(after)->name;
}

// One line of the stack: module and offset, the function (from the debug
// information, else the module's symbol table) and the source line where the
// debug information gives it. `call` is the address looked up:
// for a return address, the call before it.
std::string FrameLine(int index, DWORD64 pc, DWORD64 call) {
    const HANDLE process = GetCurrentProcess();
    char text[160];
    IMAGEHLP_MODULE64 module{};
    module.SizeOfStruct = sizeof module;
    if (SymGetModuleInfo64(process, pc, &module)) {
        std::snprintf(text, sizeof text, "  #%-2d %s+0x%llx", index, module.ModuleName,
                      static_cast<unsigned long long>(pc - module.BaseOfImage));
    } else {
        std::snprintf(text, sizeof text, "  #%-2d 0x%llx", index, static_cast<unsigned long long>(pc));
    }
    std::string line = text;
    alignas(SYMBOL_INFO) char symbolSpace[sizeof(SYMBOL_INFO) + 512];
    auto* symbol = reinterpret_cast<SYMBOL_INFO*>(symbolSpace);
    symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
    symbol->MaxNameLen = 511;
    DWORD64 displacement = 0;
    if (SymFromAddr(process, call, &displacement, symbol)) {
        line += " " + Demangled(symbol->Name);
    } else if (module.BaseOfImage != 0) {
        // No debug information for it: the module's own symbol table.
        const std::string name = CoffName(module.BaseOfImage, call);
        if (!name.empty()) line += " " + Demangled(name.c_str());
    }
    IMAGEHLP_LINE64 source{};
    source.SizeOfStruct = sizeof source;
    DWORD column = 0;
    if (SymGetLineFromAddr64(process, call, &column, &source) && source.FileName) {
        std::snprintf(text, sizeof text, " (%s:%lu)", source.FileName, static_cast<unsigned long>(source.LineNumber));
        line += text;
    }
    return line;
}

// Stops the cases' thread only for as long as it takes to keep its registers
// and a copy of its stack, so nothing that could wait on the stopped thread
// (a lock it holds: the heap's, the loader's, the output's) is touched while
// it stands. The walk and the names come after it runs again.
std::string StackOfTarget() {
    CONTEXT context{};
    context.ContextFlags = CONTEXT_FULL;
    if (SuspendThread(target.thread) == static_cast<DWORD>(-1))
        return "  (the thread could not be stopped to look: error " + std::to_string(GetLastError()) + ")\n";
    const bool got = GetThreadContext(target.thread, &context) != 0;
#if defined(__x86_64__)
    const uintptr_t sp = got ? static_cast<uintptr_t>(context.Rsp) : 0;
#else
    const uintptr_t sp = got ? static_cast<uintptr_t>(context.Esp) : 0;
#endif
    target.copyFrom = sp;
    target.copyLength = 0;
    if (got && sp != 0 && sp < target.stackBase) {
        target.copyLength = std::min<size_t>(target.stackBase - sp, kStackCopy);
        std::memcpy(target.copy, reinterpret_cast<const void*>(sp), target.copyLength);
    }
    const DWORD error = got ? 0 : GetLastError();
    ResumeThread(target.thread);
    if (!got) return "  (the thread's registers could not be read: error " + std::to_string(error) + ")\n";

    static bool symbols = false;
    if (!symbols) {
        SymSetOptions(SymGetOptions() | SYMOPT_LOAD_LINES | SYMOPT_DEFERRED_LOADS | SYMOPT_FAIL_CRITICAL_ERRORS);
        symbols = SymInitialize(GetCurrentProcess(), nullptr, TRUE) != 0;
    } else {
        // Modules loaded since the last look.
        SymRefreshModuleList(GetCurrentProcess());
    }
    STACKFRAME64 frame{};
#if defined(__x86_64__)
    const DWORD machine = IMAGE_FILE_MACHINE_AMD64;
    frame.AddrPC.Offset = context.Rip;
    frame.AddrFrame.Offset = context.Rbp;
    frame.AddrStack.Offset = context.Rsp;
#else
    const DWORD machine = IMAGE_FILE_MACHINE_I386;
    frame.AddrPC.Offset = context.Eip;
    frame.AddrFrame.Offset = context.Ebp;
    frame.AddrStack.Offset = context.Esp;
#endif
    frame.AddrPC.Mode = frame.AddrFrame.Mode = frame.AddrStack.Mode = AddrModeFlat;
    std::string out;
    for (int i = 0; i < kMostFrames; ++i) {
        if (!StackWalk64(machine, GetCurrentProcess(), target.thread, &frame, &context, ReadMemory,
                         SymFunctionTableAccess64, SymGetModuleBase64, nullptr) ||
            frame.AddrPC.Offset == 0)
            break;
        const DWORD64 pc = frame.AddrPC.Offset;
        out += FrameLine(i, pc, i == 0 ? pc : pc - 1) + "\n";
    }
    if (out.empty()) out = "  (no frame could be walked)\n";
    return out;
}

void Report(ULONGLONG every, unsigned& seen, ULONGLONG& next);

DWORD WINAPI Watch(void* parameter) {
    const ULONGLONG every = static_cast<ULONGLONG>(reinterpret_cast<uintptr_t>(parameter)) * 1000;
    unsigned seen = 0;
    ULONGLONG next = every;
    for (;;) {
        Sleep(250);
        AcquireSRWLockExclusive(&ending.lock);
        if (ending.ended) {
            ReleaseSRWLockExclusive(&ending.lock);
            return 0;
        }
        Report(every, seen, next);
        ReleaseSRWLockExclusive(&ending.lock);
    }
}

// One look of the watcher: a report when the case running has run past the
// next mark.
void Report(ULONGLONG every, unsigned& seen, ULONGLONG& next) {
    {
        AcquireSRWLockShared(&watched.lock);
        const std::string name = watched.name;
        const ULONGLONG ran = GetTickCount64() - watched.began;
        const unsigned serial = watched.serial;
        ReleaseSRWLockShared(&watched.lock);
        if (serial != seen) {
            seen = serial;
            next = every;
        }
        if (name.empty() || ran < next) return;
        next += every;
        const std::string stack = StackOfTarget();
        std::printf("[ STILL    ] %s has run %llu s; its thread stands in:\n%s", name.c_str(),
                    static_cast<unsigned long long>(ran / 1000), stack.c_str());
        std::fflush(stdout);
    }
}

}  // namespace

void InstallStallReport() {
    long every = 60;
    if (const char* text = std::getenv("KX_STALL_REPORT_S")) {
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        if (*text != '\0' && *end == '\0' && value >= 0 && value <= 86400) every = value;
    }
    if (every == 0) return;
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &target.thread,
                         THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION, FALSE, 0))
        return;
    target.stackBase = reinterpret_cast<uintptr_t>(reinterpret_cast<NT_TIB*>(NtCurrentTeb())->StackBase);
    target.copy = static_cast<uint8_t*>(VirtualAlloc(nullptr, kStackCopy, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (target.copy == nullptr) return;
    testing::UnitTest::GetInstance()->listeners().Append(new Listener);
    if (HANDLE watcher =
            CreateThread(nullptr, 0, Watch, reinterpret_cast<void*>(static_cast<uintptr_t>(every)), 0, nullptr))
        CloseHandle(watcher);
}

}  // namespace testsupport
