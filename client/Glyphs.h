// Pictures of the main window's buttons and title, drawn at run time.
#pragma once
#include <string>

#include "ui/ui.h"

namespace glyphs {

enum class Look { Up, Down, Hot };

// A rounded button face of w x h with a label, on the transparent colour
// clFuchsia outside its outline.
void DrawButton(TBitmap& bmp, int w, int h, const std::string& label, TColor face, Look look);
// The power symbol instead of a label.
void DrawPowerButton(TBitmap& bmp, int w, int h, Look look);
// Sets the up, down and hot pictures of an image button.
void SetButtonImages(TfcImageBtn* btn, int w, int h, const std::string& label, TColor face);
void SetPowerImages(TfcImageBtn* btn, int w, int h);
// The title strip.
void DrawTitle(TBitmap& bmp, int w, int h, const std::string& title);

}  // namespace glyphs
