// Stations built directly in memory for the coverage tests: averaged points, box and model.
#pragma once

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "analysis/CombinedCoverage.h"
#include "model/ProjectData.h"

namespace fixtures {

// Sets the station's box to the box of its points, as processing does.
inline void BoxFromPoints(CAPInfo& bs) {
  double minY = bs.points[0].y, maxY = minY, minX = bs.points[0].x, maxX = minX;
  for (const CData& p : bs.points) {
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
  }
  bs.coverageOrigin = CDataGeo(minY, minX);
  bs.coverageExtent = CDataGeo(maxY - minY, maxX - minX);
}

inline CAPInfo Station(std::vector<CData> points, COLORREF colour = 0x0000FF, double slope = 0, double intercept = 0,
                       CDataGeo position = {}) {
  CAPInfo bs;
  bs.isSelected = 1;
  bs.colour = colour;
  bs.frequencyMHz = 900;
  bs.points = std::move(points);
  bs.pathLossSlopeDb = slope;
  bs.pathLossInterceptDb = intercept;
  bs.position = position;
  if (!bs.points.empty()) BoxFromPoints(bs);
  return bs;
}

inline int Add(CTesselData& doc, CAPInfo bs) {
  CChanInfo ch;
  ch.frequencyMHz = bs.frequencyMHz;
  doc.baseStations.push_back(std::move(bs));
  doc.channels.push_back(std::move(ch));
  return int(doc.baseStations.size()) - 1;
}

// n points of one level spread over a box (y0, x0, height, width), count 1.
inline std::vector<CData> Flat(int n, double level, double y0, double x0, double h, double w, unsigned seed = 1) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<CData> points;
  points.emplace_back(y0, x0, level, 1);
  points.emplace_back(y0 + h, x0 + w, level, 1);
  while (int(points.size()) < n) points.emplace_back(y0 + h * u(rng), x0 + w * u(rng), level, 1);
  return points;
}

// n points around a station at (py, px) following slope * log10(d) + intercept plus
// noise, with sample counts 1..30. Some points repeat earlier ones exactly.
inline std::vector<CData> Modelled(int n, double y0, double x0, double h, double w, double py, double px,
                                   bool planar, double slope, double intercept, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  std::normal_distribution<double> noise(0, 6);
  std::uniform_int_distribution<int> count(1, 30);
  std::vector<CData> points;
  while (int(points.size()) < n) {
    if (points.size() > 4 && u(rng) < 0.05) {
      CData copy = points[size_t(u(rng) * double(points.size() - 1))];
      copy.rssiDbm += noise(rng);
      points.push_back(copy);
      continue;
    }
    const double y = y0 + h * u(rng);
    const double x = x0 + w * u(rng);
    double d = planar ? std::hypot(y - py, x - px) : std::hypot((y - py) * 111000, (x - px) * 78000);
    d = std::max(d, 1.0);
    points.emplace_back(y, x, slope * std::log10(d) + intercept + noise(rng), count(rng));
  }
  return points;
}

// The data box is the union of the selected stations' boxes (what fitting the world
// window to the selected stations gives).
inline void DataBoxFromSelected(CTesselData& doc) {
  bool first = true;
  double minY = 0, minX = 0, maxY = 0, maxX = 0;
  for (const CAPInfo& bs : doc.baseStations) {
    if (!bs.isSelected) continue;
    const double y1 = bs.coverageOrigin.y + bs.coverageExtent.y;
    const double x1 = bs.coverageOrigin.x + bs.coverageExtent.x;
    if (first) {
      minY = bs.coverageOrigin.y, minX = bs.coverageOrigin.x, maxY = y1, maxX = x1;
      first = false;
    }
    minY = std::min(minY, bs.coverageOrigin.y);
    minX = std::min(minX, bs.coverageOrigin.x);
    maxY = std::max(maxY, y1);
    maxX = std::max(maxX, x1);
  }
  doc.dataOrigin = CDataGeo(minY, minX);
  doc.dataExtent = CDataGeo(maxY - minY, maxX - minX);
}

// A planar project shown in metres whose grid cells give rows x cols nodes.
inline void PlanarProject(CTesselData& doc, double cellX, double cellY) {
  doc.planarPositions = 1;
  doc.metresPerUnit = 1.0;
  doc.gridCellB = cellX;
  doc.gridCellA = cellY;
  doc.panel.powerRangeLow = -120;
  doc.panel.powerRangeHigh = -30;
}

// The panel of a combined run over the selected stations: power range -95 .. -40 dBm,
// distances in metres and cells that give a 61 x 53 grid over their data box.
inline void CombinedRunSettings(CTesselData& doc) {
  doc.metresPerUnit = 1;
  doc.panel.powerRangeLow = -95;
  doc.panel.powerRangeHigh = -40;
  doc.lastMeanLevelDbm = -80;
  DataBoxFromSelected(doc);
  double width = 0, height = 0;
  DataBoxSize(doc, width, height);
  doc.gridCellB = width / 61;
  doc.gridCellA = height / 53;
}

}  // namespace fixtures
