// Per-station coverage grids and the geometry derived from grids.
#pragma once

#include <vector>

#include "model/ProjectData.h"

// Inverse-distance interpolation over the k nearest of n points with exponent p.
double InterpolateIdw(const double* distances, const double* values, int n, int k, double p);

// The station's grid over the box of its points, blending interpolation with its model.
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

// rows x cols pixels, node (i, j) at pixel (i, cols - 1 - j); shades between bottom and top.
CRaster ShadeGrid(const std::vector<double>& values, int rows, int cols, COLORREF colour, double bottom, double top);
CRaster ShadeGrid(const std::vector<double>& values, int rows, int cols, const std::vector<COLORREF>& colours,
                  double bottom, double top);
// Replaces the station's coverage bitmap by its shaded grid.
void BuildStationBitmap(CTesselData& doc, int station, COLORREF colour);
