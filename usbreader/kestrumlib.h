// Kestrum.dll bound by its ordinals, once, for the whole program.
#pragma once
#include "outside/kestrum/kestrum.h"

namespace dorrak {

struct KestrumLib {
  BackupOpenDiskFn OpenDisk = nullptr;
  BackupGetSessionFn GetSession = nullptr;
  BackupGetFileFn GetFile = nullptr;
  BackupCloseDiskFn CloseDisk = nullptr;
  BackupOpenFileFn OpenFile = nullptr;
  BackupReadSectorFn ReadSector = nullptr;
  BackupClearDiskFn ClearDisk = nullptr;
};

// Loads the library beside the program; false when it or an ordinal is missing.
bool LoadKestrum();
const KestrumLib& Kestrum();

}  // namespace dorrak
