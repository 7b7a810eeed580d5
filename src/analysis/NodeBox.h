// A station's box as the combined grid's nodes see it.
#pragma once

#include "model/ProjectData.h"

// The box's edges belong to it, and a node computed as origin + j * extent / (n - 1) can
// land a rounding error outside an edge it lies on, so the box is grown by a margin far
// below any cell and above that error.
struct CNodeBox {
  double left = 0, right = 0, bottom = 0, top = 0;
  bool Holds(double x, double y) const { return left <= x && x <= right && bottom <= y && y <= top; }
};

CNodeBox StationNodeBox(const CTesselData& doc, const CAPInfo& bs);
