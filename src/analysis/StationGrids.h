// Per-station coverage grids and the geometry derived from grids.
#pragma once

#include <vector>

#include "model/ProjectData.h"

// Inverse-distance interpolation over the k nearest of n points with exponent p
// (k at most 3; the callers pass 3 and 2).
double InterpolateIdw(const double* distances, const double* values, int n, int k, double p);

// The model blends of a node. A node that coincides with the model position (log10 0)
// or where the model has no finite value keeps the interpolated value v.
// GPS: 0.6 (a log10 r + b) + 0.4 v.
double BlendGpsModel(double v, double slope, double intercept, double r);
// CSD: 0.6 v + 0.4 (a log10 r + b).
double BlendCsdModel(double v, double slope, double intercept, double r);

// The station's grid over the box of its points, blending interpolation with its model.
// GPS: the station's own gridRows x gridCols when set, else the document's.
void BuildGpsStationGrid(CTesselData& doc, int station, const CDataGeo& modelPosition);
void BuildCsdStationGrid(CTesselData& doc, int station, bool modelPlausible);

// CONREC contour segments of one level; appends to doc.workContours and one colour
// group to doc.workPositions1. Returns the number of segments appended.
int ExtractContours(CTesselData& doc, const std::vector<double>& grid, int rows, int cols,
                    const std::vector<double>& xs, const std::vector<double>& ys, double level);
// Polygons of the region at or above the level; appends to doc.workAreas3 and one colour
// group to doc.workPositions2. Returns the number of polygons appended.
int ExtractAreas(CTesselData& doc, const std::vector<double>& grid, int rows, int cols,
                 const std::vector<double>& xs, const std::vector<double>& ys, double level);

// The channel's level colours, contours and areas from its grid and the plot range.
void BuildStationLevels(CTesselData& doc, int station);

// Shade step 0 (darkest) .. 10 (white) of v between bottom and top. When top equals
// bottom, values at or above top are darkest; a value that is not a number is white.
int ShadeStep(double v, double bottom, double top);
// The colour of a shade step: 60 % black blended in at step 0, the colour at 5, white at 10.
COLORREF ShadeColour(COLORREF colour, int step);

// rows x cols pixels, node (i, j) at pixel (i, cols - 1 - j); shades between bottom and top.
CRaster ShadeGrid(const std::vector<double>& values, int rows, int cols, COLORREF colour, double bottom, double top);
CRaster ShadeGrid(const std::vector<double>& values, int rows, int cols, const std::vector<COLORREF>& colours,
                  double bottom, double top);
// Replaces the station's coverage bitmap by its shaded grid.
void BuildStationBitmap(CTesselData& doc, int station, COLORREF colour);

// Largest grid (rows x cols) a station or the combined coverage may allocate.
constexpr long long kMaxGridNodes = 4'000'000;
