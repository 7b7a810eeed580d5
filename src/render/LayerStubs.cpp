// Placeholders until the coverage and decoration layers arrive.
#include "render/ColourPaths.h"
#include "render/CoverageDrawing.h"

void DrawChannelCoverage(const CTesselDoc&, QPainter&, int, const CGraphFrame&) {}
void DrawCoverageLayer(const CTesselDoc&, CGraphSurfaces&, const CGraphFrame&, int) {}
void DrawCellRadiusDiscs(const CTesselDoc&, CGraphSurfaces&, const CGraphFrame&) {}
void DrawThresholdAreas(const CTesselDoc&, CGraphSurfaces&, const CGraphFrame&) {}
void DrawMultiLevelAreas(const CTesselDoc&, CGraphSurfaces&, const CGraphFrame&, int) {}
void DrawContourLines(const CTesselDoc&, QPainter&, const CGraphFrame&, int) {}
void DrawColourPaths(const CTesselDoc&, QPainter&, const CGraphFrame&) {}
void DrawAxes(const CTesselDoc&, QPainter&, const CGraphFrame&, bool) {}
QImage BuildCompass(const CTesselDoc&) {
  QImage image(64, 64, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}
