/*
 * Gives the haversine great-circle distance in metres between two latitude/longitude points on a
 * sphere of radius 6378137 m.
 */
#include "mapping/GroundDistance.h"

#include <cmath>

double GroundDistance(double lat1, double lon1, double lat2, double lon2) {
  constexpr double kPi = 3.14159265;
  constexpr double kRadius = 6378137.0;
  const double p1 = lat1 * kPi / 180;
  const double p2 = lat2 * kPi / 180;
  const double dLat = (lat2 * kPi / 180 - lat1 * kPi / 180) / 2;
  const double dLon = (lon2 * kPi / 180 - lon1 * kPi / 180) / 2;
  const double sLat = std::sin(dLat);
  const double sLon = std::sin(dLon);
  // h is the haversine of the central angle, and atan2 of sqrt(h) and sqrt(1 - h) gives half that
  // angle.
  const double h = sLat * sLat + std::cos(p1) * std::cos(p2) * sLon * sLon;
  return 2 * std::atan2(std::sqrt(h), std::sqrt(1 - h)) * kRadius;
}
