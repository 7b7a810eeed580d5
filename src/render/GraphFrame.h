// The graph's coordinate frame and the surfaces of one paint, shared by every layer routine
// (the paint sequence, coverage drawing, colour paths, axes, report pictures).
#pragma once

#include <QImage>
#include <QRect>

class CTesselData;
class CTesselDoc;
class QPainter;

// The part of the world window shown, as fractions of it (zoom and scroll change it).
struct CVisibleWindow {
  double x0 = 0, y0 = 0, x1 = 1, y1 = 1;
};

// World-to-pixel mapping of one paint into a W x H target. Pixel row 0 is the top.
struct CGraphFrame {
  double spanX = 0, spanY = 0;      // visible span in world units
  double originX = 0, originY = 0;  // visible lower-left corner
  int width = 0, height = 0;

  static CGraphFrame Make(const CTesselData& doc, const CVisibleWindow& window, int width, int height);
  // A frame with a zero or non-finite span maps nothing; painters skip the world layers.
  bool Valid() const;
  int ToPixelX(double x) const;
  int ToPixelY(double y) const;
};

// The frame, or when its width or height is 0, the same frame at the graph's client size.
CGraphFrame ClientSized(const CTesselDoc& doc, const CGraphFrame& frame);

// Truncation toward zero that saturates instead of overflowing (NaN gives 0).
inline int TruncToPixel(double v) {
  if (v != v) return 0;
  // Far beyond any surface, still safe to add a few pixels to.
  constexpr double kLimit = 1e8;
  if (v > kLimit) return int(kLimit);
  if (v < -kLimit) return -int(kLimit);
  return int(v);
}

// Inline: the walk path converts every one of up to millions of points.
inline int CGraphFrame::ToPixelX(double x) const { return TruncToPixel((x - originX) * (width - 1) / spanX); }
inline int CGraphFrame::ToPixelY(double y) const {
  return TruncToPixel((height - 1) - (y - originY) * (height - 1) / spanY);
}

// Draws the map (or every map of a set, in file order) into the painter when the project
// has a map and the map layer is shown. Clipped to the target by source fractions, so a
// map larger than the target is not squeezed.
void DrawMapInto(const CTesselDoc& doc, QPainter& painter, const CGraphFrame& frame);
// The same whether or not the map layer is switched on (the report pictures draw the map
// whenever one is loaded).
void DrawMapPictures(const CTesselDoc& doc, QPainter& painter, const CGraphFrame& frame);

// Source-over blend of a rectangle of src onto dst at the same place, constant alpha 0..255,
// no per-pixel alpha.
void BlendRect(QPainter& dst, const QImage& src, const QRect& rect, int alpha);

// The two working surfaces of one paint besides the screen, created white at W x H.
struct CGraphSurfaces {
  CGraphSurfaces(QPainter& screenPainter, int width, int height);
  QPainter& screen;
  QImage composite;
  QImage overlay;
};
