#include "outside/kestrum/kestrum.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "outside/portable/backupimage.h"

namespace {

using namespace kestrum;

struct HandleCloser {
    void operator()(HANDLE h) const { CloseHandle(h); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

struct Disk {
    std::array<uint8_t, kDiskRecordSize> record{};
    std::vector<std::array<uint8_t, kSessionRecordSize>> sessions;
    std::vector<std::vector<std::array<uint8_t, kFileRecordSize>>> files;
    backupimage::Image image;
    std::set<uint32_t> unreadable;
    Handle file;
    bool writable = false;
    DWORD sector_delay_ms = 0;  // a slow device, for tests that act in mid-read
    bool files_fail = false;    // a device that lists its files but opens none
    uint32_t hang_at = 0;       // 1 + the file sector whose read never returns; 0: none
};

// Sectors read ahead of the caller: copies and playback read in order.
constexpr uint32_t kReadAheadBytes = 1024 * 1024;
// Reads of the tables, when a disk is opened.
constexpr size_t kTableBlockBytes = 1024 * 1024;
// Larger sectors than this are not read at all (no device has them).
constexpr uint32_t kMaxSectorSize = 64 * 1024;

struct Stream {
    Disk* disk = nullptr;
    uint32_t first = 0;
    uint32_t count = 0;
    std::vector<uint8_t> cache;
    uint32_t cache_first = 0;  // file sector of cache[0]
    uint32_t cache_count = 0;  // whole sectors in the cache
};

// A copy takes the lock once a sector, and under wine even the slim
// reader/writer lock's uncontended path costs a good part of a sector's
// read. The lock is held for a sector's copy or one read ahead: a waiter
// spins a little, then gives its time slice away.
class SlimLock {
public:
    void lock() {
        for (unsigned spins = 0; held_.exchange(true, std::memory_order_acquire); ++spins) {
            if (spins >= 64) SwitchToThread();
        }
    }
    void unlock() { held_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> held_{false};
};

// One lock for all: the main thread lists while a player's thread reads.
SlimLock g_lock;
// Set once a slowed disk was opened: until then reads skip looking for a delay.
std::atomic<bool> g_any_delay{false};
// Keyed by the disk record, the pointer callers hold.
std::map<const void*, std::unique_ptr<Disk>> g_disks;
std::map<uint32_t, Stream> g_streams;
uint32_t g_next_stream = 1;

void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void PutTime(uint8_t* p, const backupimage::DateTime& t) {
    Put16(p, t.year);
    p[2] = t.month;
    p[3] = t.day;
    p[4] = t.hour;
    p[5] = t.minute;
    p[6] = t.second;
    p[7] = 0;
}

bool ImagePath(int index, std::string* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, KESTRUM_IMAGES_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    char name[16];
    wsprintfA(name, "%d", index);
    char data[MAX_PATH + 1] = {};
    DWORD type = 0, size = MAX_PATH;
    const LONG r = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS || type != REG_SZ) return false;
    data[std::min<DWORD>(size, MAX_PATH)] = 0;
    *path = data;
    return !path->empty();
}

// Fault switches for tests: 32-bit values under the stand-in's key, read
// when a disk is opened. "SectorDelayMs" makes every sector read take that
// long, as a slow device would; "FileOpenFails" other than 0 makes every
// BackupOpenFile give no stream; "ReadHangsAtSector" N other than 0 makes the
// read of sector N - 1 of any file never return, as a device that stopped
// answering.
DWORD FaultValue(const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, KESTRUM_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    DWORD value = 0, type = 0, size = sizeof value;
    const LONG r = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return r == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value ? value : 0;
}

bool ReadAt(HANDLE file, uint64_t offset, uint8_t* dst, DWORD n, DWORD* got) {
    OVERLAPPED o = {};
    o.Offset = DWORD(offset);
    o.OffsetHigh = DWORD(offset >> 32);
    *got = 0;
    return ReadFile(file, dst, n, got, &o) != FALSE || GetLastError() == ERROR_HANDLE_EOF;
}

void BuildRecords(Disk* d) {
    const backupimage::Image& im = d->image;
    Put32(&d->record[kDiskSessionCount], uint32_t(im.sessions.size()));
    Put32(&d->record[kDiskUsedSectors], im.used_sectors);
    Put32(&d->record[kDiskTotalSectors], im.total_sectors);
    Put32(&d->record[kDiskSectorSize], im.sector_size);
    d->sessions.resize(im.sessions.size());
    d->files.resize(im.sessions.size());
    for (size_t i = 0; i < im.sessions.size(); ++i) {
        const backupimage::Session& s = im.sessions[i];
        uint8_t* r = d->sessions[i].data();
        std::memset(r, 0, kSessionRecordSize);
        PutTime(r + kSessionBackup, s.backup);
        PutTime(r + kSessionBegin, s.begin);
        PutTime(r + kSessionEnd, s.end);
        Put32(r + kSessionFileCount, s.file_count);
        Put32(r + kSessionSectors, s.sectors);
        d->files[i].resize(s.files.size());
        for (size_t k = 0; k < s.files.size(); ++k) {
            const backupimage::FileEntry& f = s.files[k];
            uint8_t* p = d->files[i][k].data();
            std::memset(p, 0, kFileRecordSize);
            PutTime(p + kFileStartDate, f.start);  // date, then time and its spare byte
            PutTime(p + kFileEnd, f.end);
            Put32(p + kFileChannel, f.channel);
            Put32(p + kFileType, f.type);
            Put32(p + kFileQuality, f.quality);
            Put32(p + kFileAudio, f.audio);
            Put16(p + kFileStandard, f.standard);
            Put16(p + kFileResolution, f.resolution);
            Put32(p + kFileFrameRate, f.frame_rate);
            Put32(p + kFileSize, f.size);
        }
    }
    d->unreadable.insert(im.unreadable.begin(), im.unreadable.end());
}

Disk* Find(void* disk) {
    auto it = g_disks.find(disk);
    return it == g_disks.end() ? nullptr : it->second.get();
}

const backupimage::FileEntry* Entry(Disk* d, int session, int file) {
    if (!d || session < 0 || file < 0) return nullptr;
    const auto& sessions = d->image.sessions;
    if (size_t(session) >= sessions.size() || size_t(file) >= sessions[size_t(session)].files.size()) return nullptr;
    return &sessions[size_t(session)].files[size_t(file)];
}

// Ends a disk with the streams that belong to it. Under the lock.
void EndDisk(Disk* d) {
    for (auto it = g_streams.begin(); it != g_streams.end();) {
        if (it->second.disk == d)
            it = g_streams.erase(it);
        else
            ++it;
    }
    g_disks.erase(d->record.data());
}

// Fills the cache from `sector` on: as many sectors of the file as fit.
bool Fill(Stream& s, uint32_t sector) {
    const uint32_t size = s.disk->image.sector_size;
    const uint32_t fit = std::max<uint32_t>(1, kReadAheadBytes / size);
    const uint32_t n = std::min(fit, s.count - sector);
    s.cache.resize(size_t(n) * size);
    const uint64_t offset = s.disk->image.data_offset + (uint64_t(s.first) + sector) * size;
    DWORD got = 0;
    if (!ReadAt(s.disk->file.get(), offset, s.cache.data(), DWORD(s.cache.size()), &got)) got = 0;
    s.cache_first = sector;
    s.cache_count = got / size;
    return s.cache_count > 0;
}

}  // namespace

namespace {

void* OpenDisk(int index) {
    std::string path;
    if (!ImagePath(index, &path)) return nullptr;
    auto d = std::make_unique<Disk>();
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    d->writable = h != INVALID_HANDLE_VALUE;
    if (h == INVALID_HANDLE_VALUE)
        h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    d->file.reset(h);
    std::string error;
    // The tables are read a block at a time: a read of the device per
    // record costs more than the parsing of the whole table.
    const backupimage::ReadAt read = backupimage::Buffered(
        [h](uint64_t offset, uint8_t* dst, size_t n) -> size_t {
            DWORD got = 0;
            return ReadAt(h, offset, dst, DWORD(n), &got) ? got : 0;
        },
        kTableBlockBytes);
    if (!backupimage::DecodeTables(read, &d->image, &error)) return nullptr;
    BuildRecords(d.get());
    d->sector_delay_ms = std::min<DWORD>(FaultValue("SectorDelayMs"), 1000);
    d->files_fail = FaultValue("FileOpenFails") != 0;
    d->hang_at = FaultValue("ReadHangsAtSector");
    if (d->sector_delay_ms || d->hang_at) g_any_delay = true;
    std::lock_guard<SlimLock> g(g_lock);
    Disk* raw = d.get();
    g_disks[raw->record.data()] = std::move(d);
    return raw->record.data();
}

}  // namespace

KESTRUM_API void* __cdecl BackupOpenDisk(int index) {
    try {
        return OpenDisk(index);
    } catch (...) {  // nothing leaves the library; the disk is not opened
        return nullptr;
    }
}

KESTRUM_API void* __cdecl BackupGetSession(void* disk, int session) {
    std::lock_guard<SlimLock> g(g_lock);
    Disk* d = Find(disk);
    if (!d || session < 0 || size_t(session) >= d->sessions.size()) return nullptr;
    return d->sessions[size_t(session)].data();
}

KESTRUM_API void* __cdecl BackupGetFile(void* disk, int session, int file) {
    std::lock_guard<SlimLock> g(g_lock);
    Disk* d = Find(disk);
    if (!Entry(d, session, file)) return nullptr;
    return d->files[size_t(session)][size_t(file)].data();
}

KESTRUM_API void __cdecl BackupCloseDisk(void* disk) {
    std::lock_guard<SlimLock> g(g_lock);
    if (Disk* d = Find(disk)) EndDisk(d);
}

KESTRUM_API uint32_t __cdecl BackupOpenFile(void* disk, int session, int file) {
    std::lock_guard<SlimLock> g(g_lock);
    Disk* d = Find(disk);
    const backupimage::FileEntry* e = Entry(d, session, file);
    if (!e || d->files_fail) return 0;
    Stream s;
    s.disk = d;
    s.first = e->first_sector;
    const uint32_t size = d->image.sector_size;
    s.count = size > 0 && size <= kMaxSectorSize ? e->sector_count : 0;
    while (g_next_stream == 0 || g_streams.count(g_next_stream)) ++g_next_stream;
    const uint32_t handle = g_next_stream++;
    g_streams[handle] = std::move(s);
    return handle;
}

KESTRUM_API int __cdecl BackupReadSector(uint32_t stream, uint32_t sector, void* buffer, int count) {
    if (stream == 0 || count != 1 || !buffer) return 0;
    if (g_any_delay) {
        DWORD delay = 0;
        bool hang = false;
        {
            std::lock_guard<SlimLock> g(g_lock);
            auto it = g_streams.find(stream);
            if (it != g_streams.end()) {
                delay = it->second.disk->sector_delay_ms;
                hang = it->second.disk->hang_at != 0 && it->second.disk->hang_at - 1 == sector;
            }
        }
        if (hang) Sleep(INFINITE);
        if (delay) Sleep(delay);  // outside the lock: the main thread keeps listing
    }
    std::lock_guard<SlimLock> g(g_lock);
    auto it = g_streams.find(stream);
    if (it == g_streams.end()) return 0;
    Stream& s = it->second;
    if (sector >= s.count) return 0;
    if (s.disk->unreadable.count(s.first + sector)) return 0;
    if (sector < s.cache_first || sector >= s.cache_first + s.cache_count) {
        if (!Fill(s, sector)) return 0;
    }
    const uint32_t size = s.disk->image.sector_size;
    std::memcpy(buffer, s.cache.data() + size_t(sector - s.cache_first) * size, size);
    return 1;
}

KESTRUM_API int __cdecl BackupClearDisk(void* disk) {
    std::lock_guard<SlimLock> g(g_lock);
    Disk* d = Find(disk);
    if (!d) return 0;
    bool cleared = false;
    uint8_t header[backupimage::kHeaderSize];
    DWORD got = 0;
    if (d->writable && ReadAt(d->file.get(), 0, header, sizeof header, &got) && got == sizeof header) {
        backupimage::ClearHeader(header);
        OVERLAPPED o = {};
        DWORD put = 0;
        cleared = WriteFile(d->file.get(), header, sizeof header, &put, &o) && put == sizeof header;
    }
    EndDisk(d);
    return cleared ? 1 : 0;
}
