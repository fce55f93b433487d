// Pictures of the main window's buttons and title, drawn at run time.
#pragma once
#include <initializer_list>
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
// An image button of a form at its place, with its fixed id, hint and pictures.
struct ImageButtonPlace {
  TfcImageBtn** field;
  int id, x, y, w, h;
  const char* label;
  const char* hint;
  const char* hintId;
};
void MakeImageButtons(TForm* form, std::initializer_list<ImageButtonPlace> places, TColor face);
// The title strip.
void DrawTitle(TBitmap& bmp, int w, int h, const std::string& title);

}  // namespace glyphs
