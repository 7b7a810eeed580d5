// Pictures a workspace does not store, rebuilt from what it does store.
#pragma once

#include <string>
#include <vector>

#include "model/ProjectData.h"

// Colour of an overlap count: hue 240 (none) to 60 degrees (nine or more stations).
COLORREF OverlapColour(int32_t stations);
// rows x cols pixels, node (i, j) at pixel (i, cols - 1 - j).
CRaster OverlapRaster(const std::vector<int32_t>& overlap, int rows, int cols);
// The five combined-coverage pictures from the stored grids and ranges.
void RestoreCoverageBitmaps(CTesselData& doc);
// Each station's picture from its stored grid, shaded with the given plot range.
void RestoreStationBitmaps(CTesselData& doc, int plotMin, int plotMax);

// The path a workspace is saved to: the file name is cut before its first '.' (one
// that is not its first character), then ".vws" is appended.
std::string WorkspaceSavePath(const std::string& chosen);
