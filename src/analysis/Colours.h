// Colour arithmetic shared by the level palettes, the shading and the combined coverage.
#pragma once

#include <array>

#include "model/Records.h"

// Scales each 8-bit component of a by 1 - x and of b by x (each product truncated) and adds them.
COLORREF BlendColour(COLORREF a, COLORREF b, double x);
// Ten level colours from a station colour: index 0 white, 5 the colour, 9 52 % of it.
std::array<COLORREF, 10> LevelColoursFor(COLORREF colour);
