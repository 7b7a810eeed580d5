// The graph's coordinate frame and the surfaces of one paint, shared by every layer routine
// (the paint sequence, coverage drawing, colour paths, axes, report pictures).
#pragma once

#include <QImage>
#include <QRect>
#include <cstdint>
#include <vector>

#include "mapping/PixelAxes.h"
#include "model/Raster.h"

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
  CPixelAxis AxisX() const { return {originX, double(width - 1), spanX, false}; }
  CPixelAxis AxisY() const { return {originY, double(height - 1), spanY, true}; }
};

// The frame, or when its width or height is 0, the same frame at the graph's client size.
CGraphFrame ClientSized(const CTesselDoc& doc, const CGraphFrame& frame);

// Inline: the walk path converts every one of up to millions of points.
inline int CGraphFrame::ToPixelX(double x) const { return AxisX().Pixel(x); }
inline int CGraphFrame::ToPixelY(double y) const { return AxisY().Pixel(y); }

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

// What painting keeps from one paint to the next, owned by whoever paints (the graph
// view, the batch program, a benchmark) and never part of the document. Each piece is
// checked against what it was made from before it is reused.
struct CPaintCache {
  // Off: every paint draws everything itself (the plain way the cache is tested against).
  bool enabled = true;
  // Working surfaces of the last paint, reused while the size stays.
  QImage composite;
  QImage overlay;
  // The map layer (the maps over transparency) of the last frame, and what it shows.
  QImage mapLayer;
  std::vector<double> mapKey;
  // The GPS coverage picture stretched to its rectangle, and the raster it came from.
  QImage coverageImage;
  CRaster coverageRaster;
  QRect coverageRect;
};

// The two working surfaces of one paint besides the screen, created white at W x H. With
// a cache they reuse its buffers, and the map is drawn once per paint (or taken from the
// last paint) and laid over each surface that needs it.
struct CGraphSurfaces {
  CGraphSurfaces(QPainter& screenPainter, int width, int height, CPaintCache* cache = nullptr);
  ~CGraphSurfaces();
  CGraphSurfaces(const CGraphSurfaces&) = delete;
  CGraphSurfaces& operator=(const CGraphSurfaces&) = delete;
  // DrawMapInto, from the map layer when there is one.
  void DrawMap(const CTesselDoc& doc, QPainter& painter, const CGraphFrame& frame);
  // The map into all three surfaces (screen, composite, overlay) when `shown`: the graph
  // passes its Show Map, a report picture its own choice.
  void DrawMapEverywhere(const CTesselDoc& doc, const CGraphFrame& frame, bool shown);
  QPainter& screen;
  QImage composite;
  QImage overlay;
  CPaintCache* cache = nullptr;

 private:
  const QImage* MapLayer(const CTesselDoc& doc, const CGraphFrame& frame);
  // The map from the map layer when there is one, else drawn.
  void PaintMap(const CTesselDoc& doc, QPainter& painter, const CGraphFrame& frame);
};
