#include "outside/language/clients.h"

#include <cstdint>
#include <set>
#include <string>

#include "outside/language/langfiles.h"
#include "outside/language/language.h"

namespace language {
namespace {

constexpr int kSlots = 128;

// Fixed-width fields: 32- and 64-bit programs share the table.
struct ClientSlot {
    uint32_t pid;
    uint32_t reserved;
    uint64_t created;  // process creation time: a reused process id is not the same client
};
struct ClientTable {
    ClientSlot slots[kSlots];
};

uint64_t CreationTime(HANDLE process) {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    return (uint64_t(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// True while the process of the slot runs.
bool SlotAlive(const ClientSlot& slot) {
    HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, slot.pid);
    if (!p) return false;
    bool alive = WaitForSingleObject(p, 0) == WAIT_TIMEOUT && CreationTime(p) == slot.created;
    CloseHandle(p);
    return alive;
}

// One table per installation: the programs beside one copy of the library
// share its setting, and only they hear of its changes.
std::wstring ObjectName(const wchar_t* kind) {
    std::wstring folder = LibraryFolder();
    CharLowerBuffW(&folder[0], DWORD(folder.size()));
    uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (wchar_t c : folder) {
        hash ^= uint16_t(c);
        hash *= 1099511628211ull;
    }
    std::wstring name = std::wstring(L"Local\\LanguageLibrary") + kind + L"-";
    for (int shift = 60; shift >= 0; shift -= 4) name += L"0123456789abcdef"[(hash >> shift) & 0xF];
    return name;
}

// The shared table stays mapped for the life of the process: a named mapping
// disappears with the last handle to it, and with it every registration.
ClientTable* SharedTable() {
    static ClientTable* table = [] {
        HANDLE mapping =
            CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(ClientTable),
                               ObjectName(L"Clients").c_str());
        if (!mapping) return static_cast<ClientTable*>(nullptr);
        void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(ClientTable));
        if (!view) CloseHandle(mapping);
        return static_cast<ClientTable*>(view);
    }();
    return table;
}

// The shared table, locked against the other processes for the lifetime of
// the object; get() is null when it cannot be had.
class LockedTable {
public:
    LockedTable() {
        lock_ = CreateMutexW(nullptr, FALSE, ObjectName(L"Lock").c_str());
        if (!lock_) return;
        DWORD w = WaitForSingleObject(lock_, 5000);
        if (w != WAIT_OBJECT_0 && w != WAIT_ABANDONED) {
            CloseHandle(lock_);
            lock_ = nullptr;
            return;
        }
        table_ = SharedTable();
    }
    ~LockedTable() {
        if (lock_) {
            ReleaseMutex(lock_);
            CloseHandle(lock_);
        }
    }
    LockedTable(const LockedTable&) = delete;
    LockedTable& operator=(const LockedTable&) = delete;

    ClientTable* get() const { return table_; }

private:
    HANDLE lock_ = nullptr;
    ClientTable* table_ = nullptr;
};

struct EnumState {
    std::set<DWORD> pids;
    std::set<HWND> posted;
};

BOOL CALLBACK PostToClientWindow(HWND hwnd, LPARAM param) {
    auto* state = reinterpret_cast<EnumState*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (state->pids.count(pid) && state->posted.insert(hwnd).second)
        PostMessageW(hwnd, WM_LANGUAGE_CHANGED, 0, 0);
    return TRUE;
}

}  // namespace

void RegisterClientProcess() {
    static bool registered = false;
    if (registered) return;
    LockedTable locked;
    ClientTable* t = locked.get();
    if (!t) return;
    ClientSlot self{GetCurrentProcessId(), 0, CreationTime(GetCurrentProcess())};
    ClientSlot* free = nullptr;
    for (ClientSlot& s : t->slots) {
        if (s.pid == self.pid && s.created == self.created) {
            registered = true;
            return;
        }
        if (!free && (s.pid == 0 || !SlotAlive(s))) free = &s;
    }
    // A full table leaves this process without notices; its texts still work.
    if (free) {
        *free = self;
        registered = true;
    }
}

void NotifyLanguageChanged(HWND owner) {
    EnumState state;
    {
        LockedTable locked;
        if (ClientTable* t = locked.get()) {
            for (ClientSlot& s : t->slots) {
                if (s.pid == 0) continue;
                if (SlotAlive(s))
                    state.pids.insert(s.pid);
                else
                    s = ClientSlot{};
            }
        }
    }
    if (owner && IsWindow(owner)) {
        state.posted.insert(owner);
        PostMessageW(owner, WM_LANGUAGE_CHANGED, 0, 0);
    }
    EnumWindows(PostToClientWindow, reinterpret_cast<LPARAM>(&state));
}

}  // namespace language
