// What the upgrade dialogs show of a chosen file: its size and its last-write
// time in UTC, read through a handle that is closed on every path.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

struct TFileStamp {
  uint64_t size = 0;
  SYSTEMTIME written{};  // UTC
};

// False when the file cannot be opened for reading or its data not read.
bool ReadFileStamp(const std::string& path, TFileStamp* stamp);
