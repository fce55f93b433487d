// The e-map's pictures, read from the paths the host book holds.
#pragma once
#include <string>

#include "ui/ui.h"

// Reads the bitmap file at path, named in the book's own characters, into
// picture. false when the file is missing, is no bitmap that can be drawn,
// or its header promises more than the file holds; picture is then as it was,
// or empty when the drawing itself failed.
bool LoadMapPicture(const std::wstring& path, TBitmap& picture);
