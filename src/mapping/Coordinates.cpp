/*
 * Converts between latitude/longitude and the local metre frame of the loaded map, and formats the
 * Map Information fields. The conversion uses the entries 0, 1, 3 and 4, 5, 7 of mapTransform as a
 * 2x2 matrix plus an offset into map pixels. LocalToGeo solves that affine map backwards, and
 * MapInformation runs it on the frame's two opposite corners. The display unit follows
 * metresPerUnit, and SetMetresPerUnit keeps the axis caption in step with it.
 */
#include "mapping/Coordinates.h"

#include <cmath>
#include <cstdio>

#include "mapping/GroundDistance.h"
#include "model/NumberText.h"

void GeoToLocal(const CTesselData& doc, double longitude, double latitude, double& x, double& y) {
  const auto& m = doc.mapTransform;
  const double px = m[0] * latitude + m[1] * longitude + m[3];
  const double py = m[4] * latitude + m[5] * longitude + m[7];
  x = px * doc.metresPerPixelX;
  // Pixel rows count down from the top while local y counts up: the top row (py = 0) lies at y =
  // mapHeightPx * metresPerPixelY.
  y = (doc.mapHeightPx - py) * doc.metresPerPixelY;
}

bool LocalToGeo(const CTesselData& doc, double x, double y, double& longitude, double& latitude,
                IFeedback& feedback) {
  const auto& m = doc.mapTransform;
  const double px = x / doc.metresPerPixelX;
  const double py = doc.mapHeightPx - y / doc.metresPerPixelY;
  const double det = m[0] * m[5] - m[4] * m[1];
  // Written as !(> 0) so that a NaN determinant is refused along with zero.
  if (!(std::fabs(det) > 0)) {
    feedback.ShowMessage("Invalid Transformation Matrix", "Error", MsgIcon::Error);
    return false;
  }
  // Cramer's rule on the 2x2 system px - m[3] = m[0]*lat + m[1]*lon, py - m[7] = m[4]*lat +
  // m[5]*lon.
  latitude = (m[5] * (px - m[3]) - m[1] * (py - m[7])) / det;
  longitude = (-m[4] * (px - m[3]) + m[0] * (py - m[7])) / det;
  return true;
}

// A NaN metresPerUnit fails the comparison and so counts as feet.
bool ShowsFeet(const CTesselData& doc) { return !(doc.metresPerUnit > 0.5); }

double DisplayLength(const CTesselData& doc, double metres) { return metres / doc.metresPerUnit; }

void SetMetresPerUnit(CTesselData& doc, double metresPerUnit) {
  doc.metresPerUnit = metresPerUnit;
  doc.distanceAxisLabel = doc.UnitCaption('X');
}

namespace {

}  // namespace

std::optional<CMapInformation> MapInformation(const CTesselData& doc, IFeedback& feedback) {
  if (!doc.mapLoaded) return std::nullopt;
  // Corners the conversion cannot give stay at zero (its message has been shown).
  double lonSW = 0, latSW = 0, lonNE = 0, latNE = 0;
  LocalToGeo(doc, 0, 0, lonSW, latSW, feedback);
  LocalToGeo(doc, doc.mapExtent.x, doc.mapExtent.y, lonNE, latNE, feedback);

  CMapInformation info;
  // The letter for both edges comes from the south-west corner alone. A latitude of exactly 0, as
  // left by a failed conversion, takes the S branch and prints "0.00000 S".
  if (latSW > 0) {
    info.north = FormatNumber("%3.5f N", latNE);
    info.south = FormatNumber("%3.5f N", latSW);
  } else {
    info.north = FormatNumber("%3.5f S", -latNE);
    info.south = FormatNumber("%3.5f S", -latSW);
  }
  if (lonSW > 0) {
    info.east = FormatNumber("%3.5f E", lonNE);
    info.west = FormatNumber("%3.5f E", lonSW);
  } else {
    info.east = FormatNumber("%3.5f W", -lonNE);
    info.west = FormatNumber("%3.5f W", -lonSW);
  }
  // Width is measured along the southern parallel and length along the western meridian.
  const double width = GroundDistance(latSW, lonSW, latSW, lonNE);
  const double length = GroundDistance(latSW, lonSW, latNE, lonSW);
  if (doc.metresPerUnit > 0.5) {
    info.width = FormatNumber("%5.2f m", width);
    info.length = FormatNumber("%5.2f m", length);
  } else {
    // With metresPerUnit = 0.3048, a width of 30.48 m prints as " 100.00 Ft".
    info.width = FormatNumber("%5.2f Ft", width / doc.metresPerUnit);
    info.length = FormatNumber("%5.2f Ft", length / doc.metresPerUnit);
  }
  return info;
}
