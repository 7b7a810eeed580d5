// The distance rule every computation on placed positions uses.
#pragma once

#include <cmath>
#include <limits>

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

// A latitude/longitude in radians, converted exactly as GroundDistance converts it, without
// the cosine.
struct CGroundAngles {
  double latRad = 0;
  double lonRad = 0;
  CGroundAngles() = default;
  CGroundAngles(double latitude, double longitude)
      : latRad(latitude * CGroundPoint::kPi / 180), lonRad(longitude * CGroundPoint::kPi / 180) {}
};

// Bounds on the ground distance of two nearby positions without trigonometry, so that a
// threshold test can skip GroundDistance unless the distance lies close to the threshold.
//
// With u and v the half differences of latitude and longitude that GroundDistance takes
// the sines of, and c the cosine of a reference latitude within q*c radians of both
// latitudes, the estimate is E = 2 R sqrt(u^2 + c^2 v^2). For |u|, |v| <= 1e-4 and
// q <= 1e-4: sin t = t (1 - t^2/6 .. 1) changes h by at most 3.4e-9 of itself, cos
// varies by at most its argument's change, so cos(lat1) cos(lat2) = c^2 (1 +- (2q + q^2)),
// and atan2(sqrt h, sqrt(1 - h)) = sqrt h (1 +- 2.1e-8) as h <= 2e-8. With a few ulps for
// every rounding and libm call, |GroundDistance - E| <= 2.01e-4 E. The bounds allow
// 5e-4 E, plus 1e-100 m for squares that underflow (those err by less than 1e-150 m).
class CNearGroundBounds {
 public:
  // True when the estimate applies; lo <= GroundDistance(p, q) <= hi then.
  bool Bound(const CGroundAngles& p, const CGroundAngles& q, double& lo, double& hi) {
    const double u = (q.latRad - p.latRad) / 2;
    const double v = (q.lonRad - p.lonRad) / 2;
    if (!(std::fabs(u) <= kMaxHalfAngle && std::fabs(v) <= kMaxHalfAngle)) return false;
    if (!Covers(p.latRad) || !Covers(q.latRad)) {
      Anchor(p.latRad);
      if (!Covers(q.latRad)) return false;
    }
    const double cv = cos_ * v;
    const double estimate = kTwoRadius * std::sqrt(u * u + cv * cv);
    lo = estimate * (1 - kRelative) - kAbsolute;
    hi = estimate * (1 + kRelative) + kAbsolute;
    return true;
  }

  static constexpr double kMaxHalfAngle = 1e-4;
  static constexpr double kMaxOffset = 1e-4;  // q: latitude offset over the reference cosine
  static constexpr double kRelative = 5e-4;
  static constexpr double kAbsolute = 1e-100;

 private:
  static constexpr double kTwoRadius = 2 * 6378137.0;
  // Far from the poles only: a reference cosine of at least 0.01.
  static constexpr double kMinCos = 0.01;

  bool Covers(double latRad) const { return std::fabs(latRad - refLat_) * invCos_ <= kMaxOffset; }

  void Anchor(double latRad) {
    refLat_ = latRad;
    cos_ = std::cos(latRad);
    // Outside the usable band (or not a number) nothing is covered until the next anchor.
    invCos_ = std::fabs(latRad) <= 2 && cos_ >= kMinCos ? 1 / cos_ : std::numeric_limits<double>::infinity();
  }

  double refLat_ = 0;
  double cos_ = 0;
  double invCos_ = std::numeric_limits<double>::infinity();
};

// GroundDistance(p, q) < limit (GroundBelow) and > limit (GroundAbove), decided from the
// bounds when they do not straddle the limit, else from exact(), which must return the
// ground distance itself.
template <class Exact>
bool GroundBelow(CNearGroundBounds& bounds, const CGroundAngles& p, const CGroundAngles& q, double limit,
                 Exact exact) {
  double lo = 0;
  double hi = 0;
  if (bounds.Bound(p, q, lo, hi)) {
    if (hi < limit) return true;
    if (lo >= limit) return false;
  }
  return exact() < limit;
}

template <class Exact>
bool GroundAbove(CNearGroundBounds& bounds, const CGroundAngles& p, const CGroundAngles& q, double limit,
                 Exact exact) {
  double lo = 0;
  double hi = 0;
  if (bounds.Bound(p, q, lo, hi)) {
    if (lo > limit) return true;
    if (hi <= limit) return false;
  }
  return exact() > limit;
}
