// Kestrum.dll, our stand-in for the maker's USB backup disk reader: it reads
// a backup image file (outside/portable/backupimage.h) in place of the disk.
// Disk index n names its image by the value "n" of
// HKEY_LOCAL_MACHINE\SOFTWARE\Kestrum\Images. Plain C exports, __cdecl,
// bound by ordinal (1-6, 11).
#pragma once

#include <windows.h>

#include <cstdint>

#ifdef KESTRUM_BUILDING
#define KESTRUM_API extern "C" __declspec(dllexport)
#else
#define KESTRUM_API extern "C" __declspec(dllimport)
#endif

#define KESTRUM_IMAGES_KEY "SOFTWARE\\Kestrum\\Images"
#define KESTRUM_KEY "SOFTWARE\\Kestrum"

// Record layouts as the callers read them: byte offsets into the records.
namespace kestrum {
constexpr size_t kDiskSessionCount = 8;   // int32
constexpr size_t kDiskUsedSectors = 12;   // uint32
constexpr size_t kDiskTotalSectors = 20;  // uint32
constexpr size_t kDiskSectorSize = 24;    // uint32
constexpr size_t kDiskRecordSize = 28;

constexpr size_t kSessionBackup = 8;  // date-time, 8 bytes
constexpr size_t kSessionBegin = 16;
constexpr size_t kSessionEnd = 24;
constexpr size_t kSessionFileCount = 40;  // uint32
constexpr size_t kSessionSectors = 44;    // uint32
constexpr size_t kSessionRecordSize = 48;

constexpr size_t kFileStartDate = 8;  // year16, month, day
constexpr size_t kFileStartTime = 12;  // hour, minute, second, 0
constexpr size_t kFileEnd = 16;        // date-time
constexpr size_t kFileChannel = 24;
constexpr size_t kFileType = 28;
constexpr size_t kFileQuality = 32;
constexpr size_t kFileAudio = 36;
constexpr size_t kFileStandard = 40;    // uint16
constexpr size_t kFileResolution = 42;  // uint16
constexpr size_t kFileFrameRate = 44;
constexpr size_t kFileSize = 48;
constexpr size_t kFileRecordSize = 52;
}  // namespace kestrum

KESTRUM_API void* __cdecl BackupOpenDisk(int index);                              // 1
KESTRUM_API void* __cdecl BackupGetSession(void* disk, int session);              // 2
KESTRUM_API void* __cdecl BackupGetFile(void* disk, int session, int file);       // 3
KESTRUM_API void __cdecl BackupCloseDisk(void* disk);                             // 4
KESTRUM_API uint32_t __cdecl BackupOpenFile(void* disk, int session, int file);   // 5
KESTRUM_API int __cdecl BackupReadSector(uint32_t stream, uint32_t sector, void* buffer, int count);  // 6
KESTRUM_API int __cdecl BackupClearDisk(void* disk);                              // 11

typedef void*(__cdecl* BackupOpenDiskFn)(int);
typedef void*(__cdecl* BackupGetSessionFn)(void*, int);
typedef void*(__cdecl* BackupGetFileFn)(void*, int, int);
typedef void(__cdecl* BackupCloseDiskFn)(void*);
typedef uint32_t(__cdecl* BackupOpenFileFn)(void*, int, int);
typedef int(__cdecl* BackupReadSectorFn)(uint32_t, uint32_t, void*, int);
typedef int(__cdecl* BackupClearDiskFn)(void*);
