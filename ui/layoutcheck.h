// Whether a shown form's texts fit their controls and its controls keep clear
// of each other, measured in the program's own process with each control's
// own font: the texts are those the form shows now, in the language it shows.
#pragma once
#include <string>
#include <vector>

#include "ui/win.h"

namespace ui {

// One line for each fault of the form `form` (a top-level window of this
// thread) as it shows now, with the controls of hidden pages and hidden
// controls left out:
// - a label's, check box's, radio button's, push button's or group box's text
//   (or a status bar pane's) wider or taller than the room the control paints
//   it in;
// - an item of a drop-down list wider than the room beside the list's button
//   where the chosen item shows;
// - a label's text that ends less than a few pixels before the control
//   that follows it on its line;
// - a list column narrower than its header's text;
// - a tab strip too narrow for its tabs (one that needs its scroll arrows);
// - the form's caption wider than the room its title bar leaves it;
// - two shown controls of one parent whose rectangles overlap (containers
//   and pictures excepted: a group box or panel holds controls, a label may
//   lie over a picture).
std::vector<std::string> LayoutFaults(HWND form);

}  // namespace ui
