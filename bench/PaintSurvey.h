// The large survey the paint benchmarks draw: a 1 000 000-point drive along a street
// grid, 10 selected stations with their markers and raw readings, the combined coverage
// (its bitmap, 40 000 level areas and 20 000 contour segments) and the legend, in a
// 1200 x 800 graph.
#pragma once

#include <QImage>
#include <QPainter>
#include <cmath>
#include <memory>
#include <random>

#include "analysis/Placing.h"
#include "document/TesselDoc.h"

namespace paintsurvey {

constexpr int kWidth = 1200;
constexpr int kHeight = 800;
constexpr int kPathPoints = 1000000;
constexpr int kStations = 10;
constexpr int kLevelGrid = 200;
constexpr double kAreaX = 6000;  // metres of the surveyed area
constexpr double kAreaY = 4000;
constexpr double kStreets = 150;

// A drive along a street grid, a point every metre or so with GPS jitter.
inline void AddDrive(CTesselDoc& doc) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0, 1);
  std::normal_distribution<double> jitter(0, 1.5);
  doc.readingsAll.reserve(kPathPoints);
  double x = 0, y = 0;
  int dx = 1, dy = 0;
  while (int(doc.readingsAll.size()) < kPathPoints) {
    const double r = u(rng);
    if (r < 0.3) std::swap(dx, dy);
    if (r < 0.6 && u(rng) < 0.5) dx = -dx, dy = -dy;
    for (double step = 0; step < kStreets && int(doc.readingsAll.size()) < kPathPoints; step += 1.2) {
      const double nx = x + dx * 1.2, ny = y + dy * 1.2;
      if (nx < 0 || nx > kAreaX || ny < 0 || ny > kAreaY) {
        dx = -dx, dy = -dy;
        break;
      }
      x = nx, y = ny;
      doc.readingsAll.emplace_back(y + jitter(rng), x + jitter(rng), -80, 1);
    }
    // Back to the nearest crossing inside the area.
    x = kStreets * std::min(std::round(x / kStreets), std::floor(kAreaX / kStreets));
    y = kStreets * std::min(std::round(y / kStreets), std::floor(kAreaY / kStreets));
  }
  doc.dataFiles.emplace_back("city.klf", "/survey/city.klf", kFileKlf);
  doc.pathPointCounts = {int32_t(doc.readingsAll.size())};
  doc.pathColours = {MakeRgb(40, 40, 160)};
  doc.pointFixQuality.assign(doc.readingsAll.size(), 2);
}

inline void AddCoverage(CTesselDoc& doc) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(0, 1);
  for (int s = 0; s < kStations; ++s) {
    CAPInfo bs;
    bs.isSelected = 1;
    bs.isLocated = 1;
    bs.colour = MakeRgb(40 + 20 * s, 200 - 15 * s, 90);
    bs.position = {u(rng) * kAreaY, u(rng) * kAreaX};
    bs.coverageOrigin = {0, 0};
    bs.coverageExtent = {kAreaY, kAreaX};
    // 100 000 raw readings along the drive and every tenth of them averaged.
    const size_t per = doc.readingsAll.size() / kStations;
    for (size_t k = 0; k < per; ++k) {
      const CData& at = doc.readingsAll[size_t(s) * per + k];
      const double level = -50 - 60 * u(rng);
      bs.rawReadings.emplace_back(at.y, at.x, level, 1);
      if (k % 10 == 0) {
        bs.points.emplace_back(at.y, at.x, level, 1 + int(k % 37));
        bs.points.back().reliability = 100 * u(rng);
      }
    }
    bs.pathLossSlopeDb = -32;
    doc.baseStations.push_back(bs);
    doc.channels.emplace_back();
  }
  doc.coverageBitmaps[kBitmapPower] = std::make_shared<CRaster>(400, 400, MakeRgb(120, 200, 90));
  doc.coverageBitmaps[kBitmapPowerAlt] = doc.coverageBitmaps[kBitmapPower];
  doc.dataOrigin = {0, 0};
  doc.dataExtent = {kAreaY, kAreaX};
  // Level areas: one quad per grid cell, in ten colour groups.
  const double cx = kAreaX / kLevelGrid, cy = kAreaY / kLevelGrid;
  const int perLevel = kLevelGrid * kLevelGrid / 10;
  for (int k = 0; k < kLevelGrid * kLevelGrid; ++k) {
    const double x = (k % kLevelGrid) * cx, y = (k / kLevelGrid) * cy;
    CData_Area a;
    a.vertexCount = 4;
    a.xs = {x, x + cx, x + cx, x};
    a.ys = {y, y, y + cy, y + cy};
    doc.powerAreas3.push_back(a);
  }
  for (int level = 0; level < 10; ++level) {
    CData_Pos group;
    group.count = perLevel;
    group.red = RedOf(doc.colourScaleB[size_t(level)]);
    group.green = GreenOf(doc.colourScaleB[size_t(level)]);
    group.blue = BlueOf(doc.colourScaleB[size_t(level)]);
    doc.powerPositions2.push_back(group);
    doc.powerPositions1.push_back(group);
  }
  for (int k = 0; k < 10 * perLevel / 2; ++k) {
    const double x = u(rng) * kAreaX, y = u(rng) * kAreaY;
    doc.powerContours.emplace_back(x, y, x + cx, y + cy * (u(rng) - 0.5));
  }
  for (auto& g : doc.powerPositions1) g.count = perLevel / 2;
}

enum class Extra { None, NewView, Map };

inline void SetUp(CTesselDoc& doc, Extra extra) {
  doc.dataKind = kDataGps;
  doc.planarPositions = 1;
  doc.viewOrigin = {-100, -100};
  doc.viewSpan = {kAreaY + 200, kAreaX + 200};
  AddDrive(doc);
  AddCoverage(doc);
  doc.resultsValid = 1;
  doc.hasResults = 1;
  doc.coverageReady = 1;
  doc.coverageKind = kCoveragePower;
  doc.showWalkPath = 1;
  doc.showFixQuality = 1;
  doc.showBsMarkers = 1;
  doc.showChannelCoverage = 1;
  doc.showMultipleContours = 1;
  doc.showLegend = 1;
  doc.showXGrid = doc.showYGrid = 1;
  doc.overlayAlpha = 192;
  if (extra == Extra::Map) {
    // A street map of the area: blocks and streets, opaque.
    QImage map(3000, 2000, QImage::Format_RGB32);
    map.fill(QColor(200, 210, 180));
    QPainter p(&map);
    p.setPen(QPen(QColor(120, 120, 120), 6));
    for (int x = 0; x < 3000; x += 75) p.drawLine(x, 0, x, 2000);
    for (int y = 0; y < 2000; y += 75) p.drawLine(0, y, 3000, y);
    p.end();
    doc.mapPicture.SetImage(map);
    doc.mapLoaded = 1;
    doc.graph.showMap = 1;
    doc.mapOrigin = {0, 0};
    doc.mapExtent = {kAreaY, kAreaX};
  }
}

}  // namespace paintsurvey
