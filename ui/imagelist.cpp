/*
 * Wraps a common-controls image list, created with the object and destroyed with it. If creation
 * fails list_ is null, and the methods then report no pictures, -1 or an empty icon instead of
 * calling the library.
 */
#include "ui/imagelist.h"

TImageList::TImageList(TComponent* AOwner, int width, int height)
    : TComponent(AOwner),
      width_(width),
      height_(height),
      list_(ImageList_Create(width, height, ILC_COLOR32 | ILC_MASK, 4, 4)) {}

TImageList::~TImageList() {
  if (list_) ImageList_Destroy(list_);
}

int TImageList::Count() const { return list_ ? ImageList_GetImageCount(list_) : 0; }

int TImageList::AddIcon(HICON icon) { return list_ && icon ? ImageList_AddIcon(list_, icon) : -1; }

int TImageList::AddMasked(HBITMAP bitmap, COLORREF transparent) {
  return list_ && bitmap ? ImageList_AddMasked(list_, bitmap, transparent) : -1;
}

int TImageList::AddIconFile(const std::string& path) {
  // The loaded icon is only a source: the list keeps its own copy, and the handle destroys this
  // one on return.
  ui::IconHandle icon(static_cast<HICON>(
      LoadImageA(nullptr, path.c_str(), IMAGE_ICON, width_, height_, LR_LOADFROMFILE)));
  return icon ? AddIcon(icon.get()) : -1;
}

void TImageList::Clear() {
  if (list_) ImageList_RemoveAll(list_);
}

ui::IconHandle TImageList::GetIcon(int index) const {
  if (!list_ || index < 0 || index >= Count()) return ui::IconHandle();
  return ui::IconHandle(ImageList_GetIcon(list_, index, ILD_NORMAL));
}
