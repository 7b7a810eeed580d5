/*
 * Chooses the rectangle of world coordinates shown in the view. ResetWorldWindowToMap frames the
 * whole map. FitWorldWindow frames the selected stations' reading boxes, or else every reading,
 * and FitWorldWindowToMapAndPath frames the first station together with every reading. Each fit
 * builds a box, widens any zero-size side and adds margins through SetWindow; when planar
 * positions are drawn over the map, it ends in FitWorldWindowToAspect. That step grows one span so
 * both axes have the same world units per pixel, keeping the window centred.
 */
#include "mapping/WorldWindow.h"

#include <algorithm>
#include <cmath>

void FitWorldWindowToAspect(CTesselData& doc, int width, int height) {
  // A zero-size client area, or a span giving a non-positive or non-finite ratio, leaves the
  // window unchanged.
  if (width <= 0 || height <= 0) return;
  const double rx = doc.viewSpan.x / width;
  const double ry = doc.viewSpan.y / height;
  if (!(rx > 0 && ry > 0) || !std::isfinite(rx) || !std::isfinite(ry)) return;
  // The axis with fewer units per pixel is stretched around its centre to match the other. For
  // example, a 100 x 50 span in a 200 x 200 view gives rx 0.5 and ry 0.25, so the y origin drops
  // by 25 and the y span becomes 100.
  if (ry < rx) {
    doc.viewOrigin.y -= (rx / ry - 1) * doc.viewSpan.y / 2;
    doc.viewSpan.y = rx * height;
  } else {
    doc.viewOrigin.x -= (ry / rx - 1) * doc.viewSpan.x / 2;
    doc.viewSpan.x = ry * width;
  }
}

void ResetWorldWindowToMap(CTesselData& doc) {
  // Leaves a margin of a tenth of the map extent on each side, 1.2 times the extent in all.
  doc.viewOrigin.y = doc.mapOrigin.y - 0.1 * doc.mapExtent.y;
  doc.viewOrigin.x = doc.mapOrigin.x - 0.1 * doc.mapExtent.x;
  doc.viewSpan.y = 1.2 * doc.mapExtent.y;
  doc.viewSpan.x = 1.2 * doc.mapExtent.x;
  FitWorldWindowToAspect(doc, doc.graph.clientWidth, doc.graph.clientHeight);
}

namespace {

// With the map shown the window gets 10 % margins on each side.
void SetWindow(CTesselData& doc, double minY, double minX, double h, double w) {
  if (doc.graph.showMap) {
    doc.viewOrigin = CDataGeo(minY - h / 10, minX - w / 10);
    doc.viewSpan = CDataGeo(1.2 * h, 1.2 * w);
  } else {
    doc.viewOrigin = CDataGeo(minY, minX);
    doc.viewSpan = CDataGeo(h, w);
  }
}

// The union of boxes given one by one.
struct CBoxUnion {
  bool any = false;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  void Add(double x0, double y0, double x1, double y1) {
    // The first box is taken as it is; later boxes only widen it.
    if (!any) {
      minX = x0, minY = y0, maxX = x1, maxY = y1;
      any = true;
    } else {
      minX = std::min(minX, x0), minY = std::min(minY, y0);
      maxX = std::max(maxX, x1), maxY = std::max(maxY, y1);
    }
  }
};

// An empty box (one station position, a single reading) still gets a window: a tenth
// of the map, or of the current window centred on the box.
void WidenEmptyBox(const CTesselData& doc, double& minY, double& minX, double& h, double& w) {
  const auto widen = [&](double& size, double& min, double mapSize, double viewSize) {
    // Only a side of zero or negative size is replaced.
    if (size > 0) return;
    // With planar positions the side becomes a tenth of the map extent, starting at the box.
    // Otherwise it becomes a tenth of the current window, shifted back by half of that to centre
    // the box.
    if (doc.planarPositions) {
      size = mapSize / 10;
    } else {
      size = viewSize / 10;
      min -= viewSize / 20;
    }
  };
  widen(w, minX, doc.mapExtent.x, doc.viewSpan.x);
  widen(h, minY, doc.mapExtent.y, doc.viewSpan.y);
}

}  // namespace

bool FitWorldWindow(CTesselData& doc, int viewWidth, int viewHeight, bool onlyLargeStations) {
  // Nothing changes without stations, or when neither results nor raw readings are shown.
  if (doc.baseStations.empty()) return false;
  if (!doc.resultsValid && !doc.showRawReadings) return false;
  const bool mapShown = doc.graph.showMap != 0;
  const bool aspect = doc.planarPositions && mapShown;

  // The union of the reading boxes of the qualifying stations.
  CBoxUnion box;
  for (const auto& bs : doc.baseStations) {
    if (!bs.isSelected) continue;
    // Unselected stations never count; with onlyLargeStations, a station also needs more than 20
    // points.
    if (onlyLargeStations && bs.points.size() <= 20) continue;
    box.Add(bs.coverageOrigin.x, bs.coverageOrigin.y, bs.coverageOrigin.x + bs.coverageExtent.x,
            bs.coverageOrigin.y + bs.coverageExtent.y);
  }
  double minX = box.minX, minY = box.minY, maxX = box.maxX, maxY = box.maxY;
  if (box.any) {
    double w = maxX - minX;
    double h = maxY - minY;
    // The data extent keeps the box size before widening.
    doc.dataExtent = CDataGeo(h, w);
    WidenEmptyBox(doc, minY, minX, h, w);
    doc.dataOrigin = CDataGeo(minY, minX);
    SetWindow(doc, minY, minX, h, w);
    if (aspect) {
      const bool given = viewWidth > 0 && viewHeight > 0;
      FitWorldWindowToAspect(doc, given ? viewWidth : doc.graph.clientWidth,
                             given ? viewHeight : doc.graph.clientHeight);
    }
    // Returns false when the window came from station boxes; true comes only from the all-readings
    // path below.
    return false;
  }

  // Every reading of the project.
  if (doc.readingsAll.empty()) return false;
  minX = maxX = doc.readingsAll.front().x;
  minY = maxY = doc.readingsAll.front().y;
  for (const auto& r : doc.readingsAll) {
    minX = std::min(minX, r.x), maxX = std::max(maxX, r.x);
    minY = std::min(minY, r.y), maxY = std::max(maxY, r.y);
  }
  doc.dataOrigin = CDataGeo(minY, minX);
  doc.dataExtent = CDataGeo(maxY - minY, maxX - minX);
  // When the map is shown under planar positions, the box also covers the map rectangle from (0,
  // 0) to its extent.
  if (aspect) {
    minX = std::min(minX, 0.0);
    minY = std::min(minY, 0.0);
    maxY = std::max(maxY, doc.mapExtent.y);
    maxX = std::max(maxX, doc.mapExtent.x);
  }
  double w = maxX - minX;
  double h = maxY - minY;
  WidenEmptyBox(doc, minY, minX, h, w);
  SetWindow(doc, minY, minX, h, w);
  if (aspect) FitWorldWindowToAspect(doc, doc.graph.clientWidth, doc.graph.clientHeight);
  return true;
}

bool FitWorldWindowToMapAndPath(CTesselData& doc, int viewWidth, int viewHeight) {
  if (!doc.resultsValid && !doc.showRawReadings) return false;
  CBoxUnion box;
  if (!doc.baseStations.empty()) {
    const CAPInfo& first = doc.baseStations.front();
    box.Add(first.coverageOrigin.x, first.coverageOrigin.y, first.coverageOrigin.x + first.coverageExtent.x,
            first.coverageOrigin.y + first.coverageExtent.y);
  }
  // Each reading is added as a point box; only the first station's coverage box is joined.
  for (const auto& r : doc.readingsAll) box.Add(r.x, r.y, r.x, r.y);
  if (!box.any) return false;
  const bool aspect = doc.planarPositions && doc.graph.showMap;
  if (aspect) box.Add(0, 0, doc.mapExtent.x, doc.mapExtent.y);
  double minX = box.minX, minY = box.minY;
  double w = box.maxX - minX;
  double h = box.maxY - minY;
  WidenEmptyBox(doc, minY, minX, h, w);
  SetWindow(doc, minY, minX, h, w);
  if (aspect) {
    const bool given = viewWidth > 0 && viewHeight > 0;
    FitWorldWindowToAspect(doc, given ? viewWidth : doc.graph.clientWidth, given ? viewHeight : doc.graph.clientHeight);
  }
  return true;
}
