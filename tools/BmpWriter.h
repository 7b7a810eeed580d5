// A small BMP encoder for test images, independent of the picture service.
#pragma once

#include <cstdint>
#include <vector>

#include "model/Raster.h"

// A 24-bit uncompressed BMP (14-byte file header, 40-byte info header, rows padded to
// four bytes). Rows are stored bottom-up unless topDown (a negative height).
std::vector<uint8_t> EncodeBmp24(const CRaster& image, bool topDown = false);

// An 8-bit palettized BMP; palette entries are COLORREF values, pixels are indices.
std::vector<uint8_t> EncodeBmp8(int32_t width, int32_t height, const std::vector<uint32_t>& palette,
                                const std::vector<uint8_t>& indices);

// Deterministic test images: an aerial-photo-like texture (smooth colour fields with
// noise) and a floor plan (black lines and a few coloured rooms on white).
CRaster MakeAerialImage(int32_t width, int32_t height, uint32_t seed);
CRaster MakeFloorPlanImage(int32_t width, int32_t height, uint32_t seed);

// A straight road between two pixel positions (counted from the top-left corner).
struct CRoadSegment {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
// The aerial texture without its random roads, with these roads painted in asphalt grey
// `roadWidthPx` wide: the map of a simulated town whose streets a drive follows.
CRaster MakeTownImage(int32_t width, int32_t height, uint32_t seed, const std::vector<CRoadSegment>& roads,
                      double roadWidthPx);
// Every pixel a different colour, so a resampled image shows where each came from.
CRaster MakeIndexedImage(int32_t width, int32_t height);
