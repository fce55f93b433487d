// Small pieces the login and connect dialogs share.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstring>
#include <string>

// The most of a host-book name a label, box or the player's on-screen text
// shows: the player takes no more, and a label autosized to thousands of
// characters is wider than a window can be.
constexpr size_t kShownNameMax = 255;

// A host-book name as a control shows it: cut to kShownNameMax bytes, never
// inside a double-byte character. Lookups keep using the whole name.
inline std::string ShownName(const std::string& name) {
  size_t n = 0;
  while (n < name.size()) {
    const size_t step = IsDBCSLeadByte(static_cast<BYTE>(name[n])) && n + 1 < name.size() ? 2 : 1;
    if (n + step > kShownNameMax) break;
    n += step;
  }
  return name.substr(0, n);
}

// Copies a text into a fixed field, cut to size - 1 characters, zero-filled.
inline void CopyField(char* dst, size_t size, const std::string& src) {
  std::memset(dst, 0, size);
  std::strncpy(dst, src.c_str(), size - 1);
}
