// Small pieces the login and connect dialogs share.
#pragma once
#include <cstddef>
#include <cstring>
#include <string>

#include "ui/ui.h"

// A label of the usual width at x, y on the form.
inline TLabel* NewLabel(TForm* f, int x, int y, const char* text) {
  auto* l = new TLabel(f);
  l->SetParent(f);
  l->SetBounds(x, y, 80, 16);
  l->SetCaption(text);
  return l;
}

// Copies a text into a fixed field, cut to size - 1 characters, zero-filled.
inline void CopyField(char* dst, size_t size, const std::string& src) {
  std::memset(dst, 0, size);
  std::strncpy(dst, src.c_str(), size - 1);
}
