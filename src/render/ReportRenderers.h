// The report's off-screen pictures: the whole world window (no zoom) painted at a fixed
// size with the graph's drawing rules. Each render fits the world window to what it shows
// while it draws and gives the graph its own window back afterwards.
#pragma once

#include <QImage>

class CTesselDoc;

constexpr int kSurveyPictureWidth = 800;
constexpr int kSurveyPictureHeight = 500;
constexpr int kCwPictureWidth = 800;
constexpr int kCwPictureHeight = 600;

// Survey report picture (800 x 500). coverageKind: 1 power, 2 signal-to-noise, 3 overlap.
QImage RenderSurveyPicture(CTesselDoc& doc, int coverageKind, bool drawMap, bool drawChannelCoverage,
                           bool drawLevelAreas, bool drawPath);
// CW report picture (800 x 600).
QImage RenderCwPicture(CTesselDoc& doc, bool drawMap, bool drawMarkers, bool drawPath, bool drawAxes);
