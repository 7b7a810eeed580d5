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
