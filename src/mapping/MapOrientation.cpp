/*
 * Finds how a geo-coded map lies against north inside a window of the local frame. Window corners
 * are turned into longitude/latitude without messages. Because both coordinates are affine in the
 * frame, their changes along the bottom and left edges fix where the meridian and the parallel
 * through the lower-left corner leave the window. CompassTilt turns those crossings into arm
 * offsets scaled to 32.
 */
#include "mapping/MapOrientation.h"

#include <cmath>

#include "mapping/Coordinates.h"

namespace {

// Stands for "never crosses": far outside any window, still finite.
constexpr double kFar = 1e12;

// The silent feedback lets a singular matrix just fail here, with no message box at each corner.
bool Corner(const CTesselData& doc, double x, double y, double& lon, double& lat) {
  CSilentFeedback quiet;
  return LocalToGeo(doc, x, y, lon, lat, quiet);
}

// Converting a double outside the int range is undefined, so values are clamped to ±1e8 first and
// non-finite values become 0.
int Trunc(double v) {
  if (!std::isfinite(v)) return 0;
  if (v > 1e8) return 100000000;
  if (v < -1e8) return -100000000;
  return int(v);
}

}  // namespace

bool MeridianCrossings(const CTesselData& doc, const CWorldWindow& w, double& xTop, double& yRight) {
  if (!(w.spanX > 0) || !(w.spanY > 0)) return false;
  double lon0 = 0, lat0 = 0, lonR = 0, latR = 0, lonT = 0, latT = 0;
  if (!Corner(doc, w.originX, w.originY, lon0, lat0) || !Corner(doc, w.originX + w.spanX, w.originY, lonR, latR) ||
      !Corner(doc, w.originX, w.originY + w.spanY, lonT, latT))
    return false;
  // Longitude and latitude are affine in the local frame: solve along each edge.
  const double lonPerX = lonR - lon0, lonPerY = lonT - lon0;
  const double latPerX = latR - lat0, latPerY = latT - lat0;
  // On the top edge the longitude is lon0 + lonPerX*(x - originX)/spanX + lonPerY, which equals
  // lon0 where x = originX - spanX*lonPerY/lonPerX. For example, lonPerX = 1, lonPerY = 0.1 and
  // spanX = 100 give originX - 10. A zero lonPerX puts the crossing kFar away, on the side set by
  // the sign of lonPerY.
  xTop = lonPerX != 0 ? w.originX - w.spanX * lonPerY / lonPerX : w.originX + (lonPerY > 0 ? -kFar : kFar);
  yRight = latPerY != 0 ? w.originY - w.spanY * latPerX / latPerY : w.originY + (latPerX > 0 ? -kFar : kFar);
  return true;
}

bool MapRotatedAgainstNorth(const CTesselData& doc, const CWorldWindow& w) {
  double lon0 = 0, lat0 = 0, lonR = 0, latR = 0;
  if (!Corner(doc, w.originX, w.originY, lon0, lat0) || !Corner(doc, w.originX + w.spanX, w.originY, lonR, latR))
    return false;
  return std::fabs(latR - lat0) >= 0.000001;
}

CCompassTilt CompassTilt(const CTesselData& doc, const CWorldWindow& w) {
  CCompassTilt t;
  if (!doc.planarPositions) return t;
  double lonTL = 0, latTL = 0, lonTR = 0, latTR = 0, lonBR = 0, latBR = 0;
  if (!Corner(doc, w.originX, w.originY + w.spanY, lonTL, latTL) ||
      !Corner(doc, w.originX + w.spanX, w.originY + w.spanY, lonTR, latTR) ||
      !Corner(doc, w.originX + w.spanX, w.originY, lonBR, latBR))
    return t;
  t.eastRight = !(lonTR < lonTL);
  t.northUp = !(latTR < latBR);
  double xTop = 0, yRight = 0;
  if (!MeridianCrossings(doc, w, xTop, yRight)) return t;
  const double dx = xTop - w.originX;
  const double dy = yRight - w.originY;
  // A crossing farther away than the window is high takes the reciprocal form, so |e| stays at
  // most 32. With spanY = 100, dx = 50 gives e = 16, while dx = 200 gives e = -16 and sets steepN.
  if (std::fabs(dx) > w.spanY) {
    t.e = Trunc(w.spanY * -32 / dx);
    t.steepN = true;
  } else {
    t.e = Trunc(dx * 32 / w.spanY);
  }
  if (std::fabs(dy) > w.spanX) {
    t.f = Trunc(w.spanX * -32 / dy);
    t.steepE = true;
  } else {
    t.f = Trunc(dy * 32 / w.spanX);
  }
  return t;
}
