// The whole graph painted into any QPainter target: map, coverage, readings, walk path,
// markers, contours, axes, colour paths, legend, compass and logo, in that order. Every
// paint leaves its picture (plus the legend) in the view state's snapshot.
#pragma once

#include <QImage>
#include <QRect>

#include "render/GraphFrame.h"

class CTesselDoc;
class QPainter;

// What the graph view keeps between paints.
struct CGraphViewState {
  CVisibleWindow visibleWindow;
  int isZoomed = 0;  // the vertical extent is below 1.0
  int vScrollPos = 0;
  int hScrollPos = 0;
  int showDirections = 0;
  QImage compassBitmap;  // 64 x 64
  // What the last paint asked of the window around the picture.
  bool scrollBarsShown = false;
  bool legendShown = false;
  QRect legendRect;  // where the legend window goes
  // The last paint with its legend drawn in: what printing and the picture exports use.
  QImage snapshot;
  // Layers reused between paints while what they were made from stays the same.
  CPaintCache paintCache;
};

// Paints the graph at width x height into the target (its top-left corner at 0, 0).
// The picture, with the legend drawn in, is kept in the view state's snapshot; the
// document is only read.
void PaintGraph(const CTesselDoc& doc, CGraphViewState& view, QPainter& target, int width, int height);
// Paints into a fresh image and returns the snapshot (the picture plus the legend).
QImage PaintGraphImage(const CTesselDoc& doc, CGraphViewState& view, int width, int height);

// Layers of the paint that the report pictures reuse.
// The walk path of every data file, by the rules of the graph: a file's segments are
// drawn where consecutive points differ, CSD files only every other segment.
void DrawWalkPath(const CTesselDoc& doc, QPainter& screen, const CGraphFrame& frame);
// The icon of a station with its top-left corner 16 pixels up and left of its position.
void DrawMarkerIcon(QPainter& screen, const CGraphFrame& frame, int iconId, double y, double x);
