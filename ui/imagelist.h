// A list of same-sized pictures (icons, or bitmaps with a transparent
// colour), the pictures of tray icons and list-view rows.
#pragma once
#include <memory>
#include <string>
#include <type_traits>

#include "ui/classes.h"
#include "ui/win.h"

#include <commctrl.h>

namespace ui {
struct IconDeleter {
  void operator()(HICON h) const {
    if (h) DestroyIcon(h);
  }
};
// An icon this program made and destroys.
using IconHandle = std::unique_ptr<std::remove_pointer<HICON>::type, IconDeleter>;
}  // namespace ui

class TImageList : public TComponent {
 public:
  TImageList(TComponent* AOwner, int width = 16, int height = 16);
  ~TImageList() override;

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Count() const;
  // The index of the added picture, -1 when it could not be added.
  int AddIcon(HICON icon);                        // copied; the caller keeps its icon
  int AddMasked(HBITMAP bitmap, COLORREF transparent);   // copied; one or more pictures side by side
  int AddIconFile(const std::string& path);       // a .ico file, at the list's size
  void Clear();
  // A new icon of picture `index`; empty when out of range.
  ui::IconHandle GetIcon(int index) const;
  HIMAGELIST Handle() const { return list_; }

 private:
  int width_, height_;
  HIMAGELIST list_;
};
