// The distance rule every computation on placed positions uses.
#pragma once

#include <cmath>

#include "mapping/GroundDistance.h"
#include "model/ProjectData.h"

// Euclidean metres when positions are planar, else the great-circle distance between
// two latitude/longitude pairs. Arguments are y (latitude) first.
inline double PositionDistance(bool planar, double y1, double x1, double y2, double x2) {
  if (planar) {
    const double dy = y1 - y2;
    const double dx = x1 - x2;
    return std::sqrt(dy * dy + dx * dx);
  }
  return GroundDistance(y1, x1, y2, x2);
}

inline double PositionDistance(const CTesselData& doc, double y1, double x1, double y2, double x2) {
  return PositionDistance(doc.planarPositions != 0, y1, x1, y2, x2);
}

// A latitude/longitude with the parts of the ground distance that depend on it alone,
// for loops that measure from one position many times. GroundDistanceBetween gives
// exactly (bit for bit) what GroundDistance gives for the same two positions.
struct CGroundPoint {
  double latRad = 0;
  double lonRad = 0;
  double cosLat = 1;
  CGroundPoint() = default;
  CGroundPoint(double latitude, double longitude)
      : latRad(latitude * kPi / 180), lonRad(longitude * kPi / 180), cosLat(std::cos(latRad)) {}
  static constexpr double kPi = 3.14159265;
};

inline double GroundDistanceBetween(const CGroundPoint& a, const CGroundPoint& b) {
  constexpr double kRadius = 6378137.0;
  const double sLat = std::sin((b.latRad - a.latRad) / 2);
  const double sLon = std::sin((b.lonRad - a.lonRad) / 2);
  const double h = sLat * sLat + a.cosLat * b.cosLat * sLon * sLon;
  return 2 * std::atan2(std::sqrt(h), std::sqrt(1 - h)) * kRadius;
}
