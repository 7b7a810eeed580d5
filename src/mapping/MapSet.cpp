/*
 * Works out the geometry of each map of a set from its matrix and merges the included maps into
 * one north-up frame. ComputeMapGeometry inverts the matrix to get the four corner
 * latitudes/longitudes, then the rotation, bounds and pixel sizes. For a rotated map it also gives
 * the size of the resampled picture and where the source origin lands in it, which ResampleNorthUp
 * then reads. ApplyMapSetFrame takes those geometries and writes the per-slot fields of
 * doc.mapSet. It then replaces the document's map size, transform and extent with an axis-aligned
 * frame over the union of the included maps.
 */
#include "mapping/MapSet.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "mapping/GroundDistance.h"
#include "mapping/WorldWindow.h"

// Rounds up only when the fraction exceeds 0.4: 2.5 gives 3, 2.3 gives 2, -1.5 gives -1. NaN gives
// 0, and values beyond int32 are clamped to its limits.
int32_t RoundPoint4(double v) {
  if (std::isnan(v)) return 0;
  const double f = std::floor(v);
  const double r = v - f > 0.4 ? f + 1 : f;
  if (r >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (r <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return int32_t(r);
}

namespace {

// Rotation of a map edge against north. An edge exactly along a parallel (no change in
// latitude) gets the limit of the formula from either side, so a map turned by exactly
// 90 degrees is turned back the right way.
double EdgeAngle(double dLat, double dLon) {
  // atan of infinity is pi/2, so the result is ±pi/2 with the sign of dLon.
  if (dLat == 0) return std::copysign(std::atan(std::numeric_limits<double>::infinity()), dLon);
  double angle = std::atan(-dLon / dLat);
  // Pixel rows run from y = 0 to H, so latitude normally falls along the edge (dLat < 0) and an
  // unturned map gets angle 0. A map upside down has dLat > 0 and gets about pi added.
  if (dLat > 0) angle += 3.1416;
  return angle;
}

bool Finite(std::initializer_list<double> values) {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace

MapGeometryResult ComputeMapGeometry(const std::array<double, 16>& m, int32_t W, int32_t H, CMapGeometry& out) {
  const double d = m[0] * m[5] - m[1] * m[4];
  if (!(std::fabs(d) > 0) || !std::isfinite(d) || W <= 0 || H <= 0) return MapGeometryResult::Singular;
  CMapGeometry g;
  // The inverse of the 2x2 part of the matrix, used to turn pixel offsets back into
  // latitude/longitude.
  const double a = m[5] / d, b = -m[1] / d, c = -m[4] / d, e = m[0] / d;
  const double xs[4] = {0, double(W), 0, double(W)};
  const double ys[4] = {0, 0, double(H), double(H)};
  for (size_t k = 0; k < 4; ++k) {
    // Corner order: 0 = pixel (0,0), 1 = (W,0), 2 = (0,H), 3 = (W,H).
    g.cornerLats[k] = a * (xs[k] - m[3]) + b * (ys[k] - m[7]);
    g.cornerLons[k] = c * (xs[k] - m[3]) + e * (ys[k] - m[7]);
  }
  const auto& lat = g.cornerLats;
  const auto& lon = g.cornerLons;
  if (!Finite({lat[0], lat[1], lat[2], lat[3], lon[0], lon[1], lon[2], lon[3]})) return MapGeometryResult::Singular;

  // Angle from the left edge (0,0)-(0,H) and the right edge (W,0)-(W,H).
  const double theta1 = EdgeAngle(lat[2] - lat[0], lon[2] - lon[0]);
  const double theta2 = EdgeAngle(lat[3] - lat[1], lon[3] - lon[1]);
  // The mean of the left-edge and right-edge angles.
  g.angle = (theta1 + theta2) / 2;
  // North-up when the bottom edge changes latitude by at most a fifth of the diagonal.
  g.northUp = std::fabs(lat[3] - lat[0]) / 5 >= std::fabs(lat[3] - lat[2]);

  if (g.northUp) {
    // For a north-up map each bound is the mean of the two corners on that side, and pixel sizes
    // are the ground lengths of the southern and western edges divided by W and H.
    g.south = (lat[2] + lat[3]) / 2;
    g.north = (lat[0] + lat[1]) / 2;
    g.west = (lon[0] + lon[2]) / 2;
    g.east = (lon[1] + lon[3]) / 2;
    g.metresPerPixelX = GroundDistance(g.south, g.west, g.south, g.east) / W;
    g.metresPerPixelY = GroundDistance(g.south, g.west, g.north, g.west) / H;
  } else {
    // For a rotated map the bounds are the box around all four corners.
    g.south = *std::min_element(lat.begin(), lat.end());
    g.north = *std::max_element(lat.begin(), lat.end());
    g.west = *std::min_element(lon.begin(), lon.end());
    g.east = *std::max_element(lon.begin(), lon.end());
    // Here the top edge's length over W gives metresPerPixelY and the left edge's over H gives
    // metresPerPixelX, both scaled by |sin(angle)|. An angle of 0 or pi makes s zero, which the
    // check below turns into Singular.
    const double s = std::fabs(std::sin(g.angle));
    g.metresPerPixelY = s * GroundDistance(lat[0], lon[0], lat[1], lon[1]) / W;
    g.metresPerPixelX = s * GroundDistance(lat[0], lon[0], lat[2], lon[2]) / H;
    if (!(g.metresPerPixelX > 0 && g.metresPerPixelY > 0) || !Finite({g.metresPerPixelX, g.metresPerPixelY}))
      return MapGeometryResult::Singular;
    const double widthPx = GroundDistance(g.south, g.west, g.south, g.east) / g.metresPerPixelX;
    const double heightPx = GroundDistance(g.south, g.west, g.north, g.west) / g.metresPerPixelY;
    // Check the size before anything is allocated for it.
    const double limit = std::min(double(kMaxNorthUpPixels), double(kMaxNorthUpGrowth) * W * H);
    // The size is checked before being rounded, so a huge or infinite value never reaches the
    // raster; the limit is the smaller of the fixed cap and a multiple of the source pixel count.
    if (!Finite({widthPx, heightPx}) || widthPx * heightPx > limit || widthPx > limit || heightPx > limit)
      return MapGeometryResult::TooLarge;
    g.northUpWidthPx = RoundPoint4(widthPx);
    g.northUpHeightPx = RoundPoint4(heightPx);
    if (g.northUpWidthPx <= 0 || g.northUpHeightPx <= 0 || !(g.east > g.west) || !(g.north > g.south))
      return MapGeometryResult::Singular;
    // x0, y0 are where source pixel (0,0) falls in the north-up picture; y is measured down from
    // the north edge.
    g.x0 = RoundPoint4((lon[0] - g.west) * g.northUpWidthPx / (g.east - g.west));
    g.y0 = g.northUpHeightPx - RoundPoint4((lat[0] - g.south) * g.northUpHeightPx / (g.north - g.south));
  }
  // Also catches the north-up branch, where a zero-length edge gives a pixel size of 0.
  if (!(g.metresPerPixelX > 0 && g.metresPerPixelY > 0) || !Finite({g.metresPerPixelX, g.metresPerPixelY}))
    return MapGeometryResult::Singular;
  // out is written only on success, so a failure leaves the caller's geometry as it was.
  out = g;
  return MapGeometryResult::Ok;
}

CRaster ResampleNorthUp(const CRaster& source, const CMapGeometry& g) {
  // Target pixels that no source pixel reaches stay white.
  CRaster result(g.northUpWidthPx, g.northUpHeightPx, 0xFFFFFF);
  if (result.Empty() || source.Empty()) return result;
  const double c = std::cos(g.angle);
  const double s = std::sin(g.angle);
  for (int32_t q = 0; q < source.height; ++q) {
    for (int32_t p = 0; p < source.width; ++p) {
      // Each source pixel is rotated by angle about (x0, y0) and placed once; a later source pixel
      // landing on the same target overwrites an earlier one.
      const int32_t x = RoundPoint4(g.x0 + p * c + q * s);
      const int32_t y = RoundPoint4(g.y0 - p * s + q * c);
      if (x < 0 || y < 0 || x >= result.width || y >= result.height) continue;
      result.At(x, y) = source.At(p, q);
    }
  }
  return result;
}

std::string NorthUpBmpPath(const std::string& fileName, int32_t fileType) {
  // Any type other than 0 or 1 is treated as ".DPF".
  const char* extension = fileType == 0 ? ".GPF" : fileType == 1 ? ".CPF" : ".DPF";
  std::string upper = fileName;
  // Only ASCII letters are upper-cased, and only for the search, so the match ignores case while
  // the returned name keeps its own case.
  for (char& ch : upper) ch = (ch >= 'a' && ch <= 'z') ? char(ch - 'a' + 'A') : ch;
  constexpr const char* kSuffix = "00010001002.BMP";
  const size_t at = upper.rfind(extension);
  if (at == std::string::npos) return fileName + kSuffix;
  // The four extension characters are replaced by the suffix and anything after them is kept.
  // "a.Gpf.bak" with type 0 gives "a00010001002.BMP.bak", and "plan" gives "plan00010001002.BMP".
  return fileName.substr(0, at) + kSuffix + fileName.substr(at + 4);
}

bool ApplyMapSetFrame(CTesselData& doc, const std::array<CMapGeometry, CMapSetData::kSlots>& geometry,
                      const std::array<bool, CMapSetData::kSlots>& included) {
  // The set's bounds and the finest pixel size; the first map sets all six.
  bool first = true;
  double minLat = 0, minLon = 0, maxLat = 0, maxLon = 0, minDx = 0, minDy = 0;
  for (size_t i = 0; i < geometry.size(); ++i) {
    if (!included[i]) continue;
    const CMapGeometry& g = geometry[i];
    if (first) {
      minLat = g.south, minLon = g.west, maxLat = g.north, maxLon = g.east;
      minDx = g.metresPerPixelX, minDy = g.metresPerPixelY;
      first = false;
    } else {
      minLat = std::min(minLat, g.south), minLon = std::min(minLon, g.west);
      maxLat = std::max(maxLat, g.north), maxLon = std::max(maxLon, g.east);
      minDx = std::min(minDx, g.metresPerPixelX), minDy = std::min(minDy, g.metresPerPixelY);
    }
  }
  // No map included, or an empty or inverted union, returns false before anything in doc is
  // changed.
  if (first || !(maxLat > minLat) || !(maxLon > minLon) || !(minDx > 0) || !(minDy > 0)) return false;
  const double heightM = GroundDistance(minLat, minLon, maxLat, minLon);
  const double widthM = GroundDistance(minLat, minLon, minLat, maxLon);
  // The finest pixel size keeps the finest map at full resolution: 500 m at 0.25 m per pixel gives
  // 2000 pixels.
  const int32_t widthPx = RoundPoint4(widthM / minDx);
  const int32_t heightPx = RoundPoint4(heightM / minDy);
  if (widthPx <= 0 || heightPx <= 0) return false;

  CMapSetData& set = doc.mapSet;
  for (size_t i = 0; i < geometry.size(); ++i) {
    if (!included[i]) {
      // Excluded slots only lose their origin and extent; their other fields keep their old
      // values.
      set.origins[i] = CDataGeo();
      set.extents[i] = CDataGeo();
      continue;
    }
    const CMapGeometry& g = geometry[i];
    set.cornerLats[i] = g.cornerLats;
    set.cornerLons[i] = g.cornerLons;
    set.angles[i] = g.angle;
    set.northUp[i] = g.northUp ? 1 : 0;
    set.south[i] = g.south;
    set.west[i] = g.west;
    set.north[i] = g.north;
    set.east[i] = g.east;
    set.metresPerPixelX[i] = g.metresPerPixelX;
    set.metresPerPixelY[i] = g.metresPerPixelY;
    // In each CDataGeo the first value is the distance along the meridian and the second the
    // distance along the parallel, both from the set's south-west corner, as in mapExtent below.
    set.origins[i] = CDataGeo(GroundDistance(minLat, minLon, g.south, minLon),
                              GroundDistance(minLat, minLon, minLat, g.west));
    set.extents[i] = CDataGeo(GroundDistance(g.south, g.west, g.north, g.west),
                              GroundDistance(g.south, g.west, g.south, g.east));
  }

  // The set as one map: (maxLat, minLon) at pixel (0, 0), (minLat, maxLon) at the
  // opposite corner.
  doc.mapWidthPx = widthPx;
  doc.mapHeightPx = heightPx;
  doc.mapLoaded = 1;
  doc.mapTransform.fill(0);
  auto& m = doc.mapTransform;
  // The longitude minLon maps to pixel x 0 and maxLon to widthPx. Latitude maxLat maps to pixel y
  // 0 and minLat to heightPx. m[0] and m[5] stay zero, so LocalToGeo's determinant is -m[4]*m[1],
  // which is nonzero here.
  m[1] = widthPx / (maxLon - minLon);
  m[3] = -m[1] * minLon;
  m[4] = -heightPx / (maxLat - minLat);
  m[7] = -m[4] * maxLat;
  doc.metresPerPixelX = minDx;
  doc.metresPerPixelY = minDy;
  doc.mapOrigin = CDataGeo(0, 0);
  doc.mapExtent = CDataGeo(heightM, widthM);
  // Runs after every frame field has been set.
  ResetWorldWindowToMap(doc);
  return true;
}
