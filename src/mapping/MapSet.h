// The geometry of a map set: up to four geo-coded maps placed side by side in one
// local frame, each rotated map turned into a north-up image.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "model/ProjectData.h"
#include "model/Raster.h"

// floor(v) + 1 when the fraction of v is above 0.4, else floor(v). Values beyond the
// int32 range saturate; a NaN gives 0.
int32_t RoundPoint4(double v);

// Where one map of a set lies on the ground.
struct CMapGeometry {
  // Pixel corners (0, 0), (W, 0), (0, H), (W, H).
  std::array<double, 4> cornerLats{};
  std::array<double, 4> cornerLons{};
  double angle = 0;  // rotation against north, radians
  bool northUp = false;
  double south = 0, west = 0, north = 0, east = 0;
  double metresPerPixelX = 0;  // of the north-up image
  double metresPerPixelY = 0;
  // Rotated maps: the size of the north-up image and where pixel (0, 0) lands in it.
  int32_t northUpWidthPx = 0;
  int32_t northUpHeightPx = 0;
  int32_t x0 = 0;
  int32_t y0 = 0;
};

enum class MapGeometryResult { Ok, Singular, TooLarge };

// The north-up image of a rotated map may hold at most this many pixels, and at most
// kMaxNorthUpGrowth times the pixels of the map itself.
constexpr int64_t kMaxNorthUpPixels = int64_t(1) << 26;
constexpr int64_t kMaxNorthUpGrowth = 16;

// Corners, angle, north-up test, bounds and pixel size of a map of W x H pixels with
// the projection matrix m. Singular: the matrix (or the numbers it gives) cannot place
// the map. TooLarge: the map is rotated so that its north-up image would be absurdly big.
MapGeometryResult ComputeMapGeometry(const std::array<double, 16>& m, int32_t W, int32_t H, CMapGeometry& out);

// The rotated map copied pixel by pixel into a white north-up image.
CRaster ResampleNorthUp(const CRaster& source, const CMapGeometry& geometry);

// Where the north-up image of a rotated map is written: the entry's file name with its
// ".GPF", ".CPF" or ".DPF" (by fileType 0, 1, 2; any case, last occurrence) replaced by
// "00010001002.BMP", or that suffix appended when the name has no such extension.
std::string NorthUpBmpPath(const std::string& fileName, int32_t fileType);

// Stores each included map's geometry in its slot of doc.mapSet, places the maps in the
// set's local frame and makes the set the project's map (size, matrix, pixel size,
// extent, world window, mapLoaded). False, with nothing changed, when no map is included.
bool ApplyMapSetFrame(CTesselData& doc, const std::array<CMapGeometry, CMapSetData::kSlots>& geometry,
                      const std::array<bool, CMapSetData::kSlots>& included);
