// Small pieces the login and connect dialogs share.
#pragma once
#include <cstddef>
#include <cstring>
#include <string>

// Copies a text into a fixed field, cut to size - 1 characters, zero-filled.
inline void CopyField(char* dst, size_t size, const std::string& src) {
  std::memset(dst, 0, size);
  std::strncpy(dst, src.c_str(), size - 1);
}
