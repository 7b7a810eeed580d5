/*
 * Grows a station's coverage box on each axis by a margin, so grid nodes that lie on its edges but
 * land a rounding error outside still count as inside.
 */
#include "analysis/NodeBox.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A few units in the last place of the coordinates involved plus a billionth of the boxes.
double EdgeMargin(double origin, double extent, double gridOrigin, double gridExtent) {
  // Rounding error grows with the largest coordinate, so the margin is scaled by the largest edge
  // of either box.
  const double magnitude = std::max({std::fabs(origin), std::fabs(origin + extent), std::fabs(gridOrigin),
                                     std::fabs(gridOrigin + gridExtent)});
  // For example, a magnitude of 1e6 gives about 3.6e-9 from the first term.
  return 16 * std::numeric_limits<double>::epsilon() * magnitude + 1e-9 * (std::fabs(extent) + std::fabs(gridExtent));
}

}  // namespace

CNodeBox StationNodeBox(const CTesselData& doc, const CAPInfo& bs) {
  // Each axis gets its own margin from its own coordinates and extents.
  const double marginX = EdgeMargin(bs.coverageOrigin.x, bs.coverageExtent.x, doc.dataOrigin.x, doc.dataExtent.x);
  const double marginY = EdgeMargin(bs.coverageOrigin.y, bs.coverageExtent.y, doc.dataOrigin.y, doc.dataExtent.y);
  return {bs.coverageOrigin.x - marginX, bs.coverageOrigin.x + bs.coverageExtent.x + marginX,
          bs.coverageOrigin.y - marginY, bs.coverageOrigin.y + bs.coverageExtent.y + marginY};
}
