#include "mapping/Coordinates.h"

#include <cmath>

void GeoToLocal(const CTesselData& doc, double longitude, double latitude, double& x, double& y) {
  const auto& m = doc.mapTransform;
  const double px = m[0] * latitude + m[1] * longitude + m[3];
  const double py = m[4] * latitude + m[5] * longitude + m[7];
  x = px * doc.metresPerPixelX;
  y = (doc.mapHeightPx - py) * doc.metresPerPixelY;
}

bool LocalToGeo(const CTesselData& doc, double x, double y, double& longitude, double& latitude,
                IFeedback* feedback) {
  const auto& m = doc.mapTransform;
  const double px = x / doc.metresPerPixelX;
  const double py = doc.mapHeightPx - y / doc.metresPerPixelY;
  const double det = m[0] * m[5] - m[4] * m[1];
  if (!(std::fabs(det) > 0)) {
    if (feedback) feedback->ShowMessage("Invalid Transformation Matrix", "Error", MsgIcon::Error);
    return false;
  }
  latitude = (m[5] * (px - m[3]) - m[1] * (py - m[7])) / det;
  longitude = (-m[4] * (px - m[3]) + m[0] * (py - m[7])) / det;
  return true;
}
