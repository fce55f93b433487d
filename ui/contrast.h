// How readable a text's colour is on its background.
#pragma once
#include "ui/types.h"

// How far apart two colours are for the eye: the ratio of their relative
// luminances (each plus 0.05), from 1 (alike) to 21 (black on white).
double ContrastRatio(COLORREF a, COLORREF b);
// The least readable contrast of a text on its background.
constexpr double kReadableContrast = 4.5;
// text, or text darkened (on a light background) or lightened (on a dark one)
// just enough to be read on back: the colour keeps its hue.
TColor ReadableOn(TColor text, TColor back);
