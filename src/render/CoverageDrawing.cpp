/*
 * Draws the computed coverage onto the graph surfaces: levelled areas and contours, a stretched
 * coverage raster, each station's own coverage, cell-radius discs, threshold areas and contour
 * lines. Area and contour lists are cut into consecutive colour groups. These are either ten fixed
 * levels with counts or group records carrying a count and an RGB colour, and Take keeps every
 * count inside its list. Filled areas go through CAreaPainter, which fills axis-aligned quads
 * straight into the pixel canvas and hands the rest to the painter. Per-station drawing paints
 * into s.overlay first, then blends a rectangle of it into s.composite with BlendRect;
 * DrawCoverageLayer picks the combined levels, the stretched raster or the per-station path from
 * the document's state.
 */
#include "render/CoverageDrawing.h"

#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <array>
#include <cmath>

#include "document/TesselDoc.h"
#include "mapping/GroundDistance.h"
#include "picture/Picture.h"
#include "render/PixelCanvas.h"

namespace {

// Threshold colours: areas of the first list, with those of the second painted over them.
const QColor kThresholdColour1(128, 200, 0);
const QColor kThresholdColour2(128, 80, 0);

// Solid 1-pixel pen and brush of one colour, without antialiasing (the levels must stay
// exact colours).
void UseSolid(QPainter& p, const QColor& c) {
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(c, 1));
  p.setBrush(c);
}

// Counts taken from a file may be negative or add up to more than the list holds.
size_t Take(size_t start, int32_t count, size_t size) {
  // Items already consumed are skipped: for start 8, count 5 and size 10 only 2 are taken, and a
  // zero or negative count takes none.
  if (count <= 0 || start >= size) return 0;
  return std::min(size_t(count), size - start);
}

// The pixels of an area as the painter's aliased fill with its one-pixel outline. An area
// whose four edges are all horizontal or vertical (most of them: whole grid cells) covers
// exactly its bounding rectangle, which goes straight into the image when it can.
class CAreaPainter {
 public:
  // The frame is held by reference and must outlive the painter.
  CAreaPainter(QPainter& surface, const CGraphFrame& frame) : surface_(surface), frame_(frame), canvas_(surface) {}
  // The canvas path writes this colour directly while the painter path uses the painter's pen and
  // brush, so callers set both to the same colour.
  void SetColour(const QColor& c) { colour_ = c.rgb(); }
  void Draw(const CData_Area& area) {
    // vertexCount is clamped to the fixed array's size, so a bad count from the data cannot read
    // past it.
    const int n = std::clamp(area.vertexCount, 0, int(area.xs.size()));
    if (n == 0) return;
    // At most four vertices: kept on the stack, tens of thousands are drawn per paint.
    std::array<QPoint, std::tuple_size_v<decltype(area.xs)>> points;
    for (int v = 0; v < n; ++v)
      points[size_t(v)] = QPoint(frame_.ToPixelX(area.xs[size_t(v)]), frame_.ToPixelY(area.ys[size_t(v)]));
    // Only exact four-corner rectangles take the direct fill, such as (10, 10), (20, 10), (20,
    // 30), (10, 30); anything else, or an unusable canvas, is rasterised by the painter.
    if (canvas_.Usable() && n == 4 && AxisAligned(points.data())) {
      // Corners may come in either winding, so the bounds are taken from all four points.
      const auto [xLo, xHi] = std::minmax({points[0].x(), points[1].x(), points[2].x(), points[3].x()});
      const auto [yLo, yHi] = std::minmax({points[0].y(), points[1].y(), points[2].y(), points[3].y()});
      canvas_.FillRect(xLo, xHi, yLo, yHi, colour_);
      return;
    }
    surface_.drawPolygon(points.data(), n);
  }

 private:
  // Every edge horizontal or vertical, and every corner well inside the range where the
  // painter rasterises plainly.
  static bool AxisAligned(const QPoint* p) {
    constexpr int kReach = 1 << 20;
    for (int v = 0; v < 4; ++v) {
      const QPoint& a = p[v];
      // The modulo closes the outline by pairing the last corner with the first.
      const QPoint& b = p[(v + 1) % 4];
      if (a.x() != b.x() && a.y() != b.y()) return false;
      // Corners beyond 1 << 20 pixels in either direction leave the area to the painter.
      if (std::abs(a.x()) > kReach || std::abs(a.y()) > kReach) return false;
    }
    return true;
  }

  QPainter& surface_;
  const CGraphFrame& frame_;
  CPixelCanvas canvas_;
  QRgb colour_ = 0;
};

// Segments of one colour in one call: each is rasterised as drawn alone, and they share
// the colour, so the pixels are those of one call per segment.
void DrawContours(QPainter& p, const CData_Contour* c, size_t n, const CGraphFrame& frame) {
  // With the canvas disabled, each segment goes through DrawContour on its own.
  if (!PixelCanvasEnabled()) {
    for (size_t i = 0; i < n; ++i) DrawContour(p, c[i], frame);
    return;
  }
  std::vector<QLine> lines(n);
  for (size_t i = 0; i < n; ++i)
    lines[i] =
        QLine(frame.ToPixelX(c[i].x1), frame.ToPixelY(c[i].y1), frame.ToPixelX(c[i].x2), frame.ToPixelY(c[i].y2));
  p.drawLines(lines.data(), int(n));
}

template <typename Item, typename DrawOne>
void DrawLevels(QPainter& p, const std::vector<Item>& items, const std::array<int32_t, 10>& counts,
                const std::array<COLORREF, 10>& colours, bool filled, const DrawOne& draw) {
  // The ten counts split items into consecutive runs, level k taking the next counts[k]: with
  // counts 3, 0, 2 and four items, level 0 draws items 0 to 2, level 1 nothing, and level 2 only
  // item 3.
  size_t start = 0;
  for (size_t k = 0; k < counts.size(); ++k) {
    const size_t n = Take(start, counts[k], items.size());
    // An empty level consumes nothing, so start stays where it is for the next level.
    if (n == 0) continue;
    // Each level's pen and brush are set between save and restore, so the caller's painter state
    // comes back afterwards.
    p.save();
    // Filled items also lose antialiasing through UseSolid; outlines get only a one-pixel pen and
    // keep the current brush and hints.
    if (filled)
      UseSolid(p, QColorOf(colours[k]));
    else
      p.setPen(QPen(QColorOf(colours[k]), 1));
    draw(items.data() + start, n, QColorOf(colours[k]));
    p.restore();
    start += n;
  }
}

// Colour groups: each draws its `count` next items in its colour (draw gets the first of
// them, their number and the colour).
template <typename Item, typename DrawOne>
void DrawGroups(QPainter& p, const std::vector<Item>& items, const std::vector<CData_Pos>& groups, bool filled,
                const DrawOne& draw) {
  size_t start = 0;
  for (const CData_Pos& g : groups) {
    const size_t n = Take(start, g.count, items.size());
    if (n == 0) continue;
    // Group colours come from the data and are clamped to 0 to 255 per channel.
    const QColor c(std::clamp(g.red, 0, 255), std::clamp(g.green, 0, 255), std::clamp(g.blue, 0, 255));
    p.save();
    if (filled)
      UseSolid(p, c);
    else
      p.setPen(QPen(c, 1));
    draw(items.data() + start, n, c);
    p.restore();
    start += n;
  }
}

// Levelled areas, then their contours, each level in its colour: a channel's own
// coverage or the combined one.
void DrawLevelledCoverage(QPainter& p, const CGraphFrame& frame, const std::vector<CData_Area>& areaList,
                          const std::array<int32_t, 10>& areaCounts, const std::vector<CData_Contour>& contours,
                          const std::array<int32_t, 10>& contourCounts, const std::array<COLORREF, 10>& colours) {
  // All areas are drawn before any contour, so contours stay visible over every level.
  CAreaPainter areas(p, frame);
  DrawLevels(p, areaList, areaCounts, colours, true, [&](const CData_Area* a, size_t n, const QColor& c) {
    areas.SetColour(c);
    for (size_t i = 0; i < n; ++i) areas.Draw(a[i]);
  });
  DrawLevels(p, contours, contourCounts, colours, false,
             [&](const CData_Contour* c, size_t n, const QColor&) { DrawContours(p, c, n, frame); });
}

void DrawCombinedCoverage(const CTesselDoc& doc, QPainter& p, const CGraphFrame& frame) {
  DrawLevelledCoverage(p, frame, doc.combinedAreas, doc.combinedAreaCounts, doc.combinedContours,
                       doc.combinedContourCounts, doc.colourScaleB);
}

void StretchCoveragePicture(const CTesselDoc& doc, QPainter& p, const CGraphFrame& frame, CPaintCache* cache) {
  const CRaster* raster = CoveragePicture(doc, doc.coverageKind);
  if (!raster) return;
  // Pixel edges of the data rectangle; y is flipped, so the top comes from origin plus extent.
  const int left = frame.ToPixelX(doc.dataOrigin.x);
  const int right = frame.ToPixelX(doc.dataOrigin.x + doc.dataExtent.x);
  const int top = frame.ToPixelY(doc.dataOrigin.y + doc.dataExtent.y);
  const int bottom = frame.ToPixelY(doc.dataOrigin.y);
  // An empty or inverted rectangle draws nothing.
  if (right <= left || bottom <= top) return;
  const QRect rect(left, top, right - left, bottom - top);
  // Stretched once per grid, colours and place, then laid on as it is: the stretch of a
  // whole-pixel rectangle does not depend on where the rectangle lies.
  // (Zoomed far in, the rectangle outgrows the frame: drawn directly then.)
  const bool plain =
      p.transform().isIdentity() && rect.width() <= 2 * frame.width + 2 && rect.height() <= 2 * frame.height + 2;
  // With an 800-wide frame, a rectangle up to 1602 pixels wide still counts as plain and uses the
  // cache.
  if (cache && plain) {
    // The image is rebuilt only when its size changes, none exists yet or the raster differs from
    // the cached copy; a pan only moves coverageRect.
    if (cache->coverageRect.size() != rect.size() || cache->coverageImage.isNull() ||
        !(cache->coverageRaster == *raster)) {
      CPicture picture;
      picture.SetRaster(*raster);
      QImage stretched(rect.size(), QImage::Format_RGB32);
      stretched.fill(Qt::white);
      QPainter s(&stretched);
      s.setRenderHint(QPainter::SmoothPixmapTransform, false);
      picture.RenderPicture(s, QRectF(0, 0, rect.width(), rect.height()));
      s.end();
      cache->coverageImage = std::move(stretched);
      cache->coverageRaster = *raster;
    }
    cache->coverageRect = rect;
    p.drawImage(rect.topLeft(), cache->coverageImage);
    return;
  }
  CPicture picture;
  picture.SetRaster(*raster);
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  picture.RenderPicture(p, QRectF(rect));
  p.restore();
}

// Each selected station's own coverage (or its few points) drawn into the overlay and
// blended into the composite over the station's rectangle only. The overlay is kept
// between stations, so an overlapping later blend carries the earlier drawing along.
void DrawStationCoverages(const CTesselDoc& doc, CGraphSurfaces& s, const CGraphFrame& frame, int alpha) {
  {
    // The map goes into the overlay once, before any station, so each blended rectangle shows the
    // map under that station's drawing.
    QPainter overlay(&s.overlay);
    s.DrawMap(doc, overlay, frame);
  }
  // Stations pair with channels by index, and only indices present in both lists are drawn.
  const size_t n = std::min(doc.baseStations.size(), doc.channels.size());
  for (size_t i = 0; i < n; ++i)
    if (doc.baseStations[i].isSelected) DrawStationCoverage(doc, s, frame, i, alpha, StationCoverageStyle::Graph);
}

struct CKindLists {
  const std::vector<CData_Area>* threshold1 = nullptr;
  const std::vector<CData_Area>* threshold2 = nullptr;
  const std::vector<CData_Contour>* contours = nullptr;
  const std::vector<CData_Pos>* contourGroups = nullptr;
  const std::vector<CData_Area>* levels = nullptr;
  const std::vector<CData_Pos>* levelGroups = nullptr;
};

// Fills the lists in the order of CKindLists: two threshold lists, contours with their groups,
// then level areas with their groups. Unknown kinds fill nothing and return false, so callers draw
// nothing.
bool ListsOf(const CTesselDoc& d, int kind, CKindLists& l) {
  switch (kind) {
    case kCoveragePower:
      l = {&d.powerAreas1, &d.powerAreas2, &d.powerContours, &d.powerPositions1, &d.powerAreas3, &d.powerPositions2};
      return true;
    case kCoverageSnr:
      l = {&d.snrAreas1, &d.snrAreas2, &d.snrContours, &d.snrPositions1, &d.snrAreas3, &d.snrPositions2};
      return true;
    case kCoverageOverlap:
      l = {&d.overlapAreas1, &d.overlapAreas2, &d.overlapContours, &d.overlapPositions1, &d.overlapAreas3,
           &d.overlapPositions2};
      return true;
    default: return false;
  }
}

}  // namespace

const CRaster* CoveragePicture(const CTesselDoc& doc, int kind) {
  // Power and SNR have an alternative slot chosen by coverageVariant; overlap has only one.
  int slot = -1;
  switch (kind) {
    case kCoveragePower: slot = doc.coverageVariant ? kBitmapPowerAlt : kBitmapPower; break;
    case kCoverageSnr: slot = doc.coverageVariant ? kBitmapSnrAlt : kBitmapSnr; break;
    case kCoverageOverlap: slot = kBitmapOverlap; break;
    default: return nullptr;
  }
  const auto& bitmap = doc.coverageBitmaps[size_t(slot)];
  // A missing or empty bitmap gives null, so callers need only test the pointer.
  return bitmap && !bitmap->Empty() ? bitmap.get() : nullptr;
}

void StretchRaster(QPainter& surface, const CRaster& raster, const QRect& rect) {
  // No painter state is changed here; the caller sets any scaling hints.
  if (raster.Empty() || rect.width() <= 0 || rect.height() <= 0) return;
  CPicture picture;
  picture.SetRaster(raster);
  picture.RenderPicture(surface, QRectF(rect));
}

// Same vertex handling as CAreaPainter::Draw, but always through the painter with its current pen
// and brush.
void DrawArea(QPainter& surface, const CData_Area& area, const CGraphFrame& frame) {
  const int n = std::clamp(area.vertexCount, 0, int(area.xs.size()));
  if (n == 0) return;
  // At most four vertices: kept on the stack, tens of thousands are drawn per paint.
  std::array<QPoint, std::tuple_size_v<decltype(area.xs)>> points;
  for (int v = 0; v < n; ++v)
    points[size_t(v)] = QPoint(frame.ToPixelX(area.xs[size_t(v)]), frame.ToPixelY(area.ys[size_t(v)]));
  surface.drawPolygon(points.data(), n);
}

void DrawContour(QPainter& surface, const CData_Contour& c, const CGraphFrame& frame) {
  surface.drawLine(frame.ToPixelX(c.x1), frame.ToPixelY(c.y1), frame.ToPixelX(c.x2), frame.ToPixelY(c.y2));
}

void DrawStationCoverage(const CTesselDoc& doc, CGraphSurfaces& s, const CGraphFrame& frame, size_t station,
                         int alpha, StationCoverageStyle style) {
  // station must index baseStations; the graph path also passes it on as a channel index, which
  // DrawChannelCoverage range-checks.
  const CAPInfo& bs = doc.baseStations[station];
  const bool graph = style == StationCoverageStyle::Graph;
  const int W = frame.width, H = frame.height;
  int left = frame.ToPixelX(bs.coverageOrigin.x);
  int top = frame.ToPixelY(bs.coverageOrigin.y + bs.coverageExtent.y);
  QRect blend;
  // Few points (under 10 for the graph, under 21 for the report): the points are drawn as dots,
  // and the station's coverage rectangle, widened by 5 pixels on each side, is blended.
  if (bs.points.size() < (graph ? 10u : 21u)) {
    {
      QPainter overlay(&s.overlay);
      const int lw = std::max(doc.lineWidth, 0);
      overlay.setPen(QPen(QColorOf(bs.colour), lw));
      overlay.setBrush(QColorOf(bs.colour));
      if (graph) {
        overlay.setRenderHint(QPainter::Antialiasing, false);
        // The graph centres a radius of lineWidth + 4 on the pixel's middle; the report uses an
        // integer box 2r wide from the top-left.
        const double r = doc.lineWidth + 4;
        for (const CData& pt : bs.points)
          overlay.drawEllipse(QPointF(frame.ToPixelX(pt.x) + 0.5, frame.ToPixelY(pt.y) + 0.5), r, r);
      } else {
        const int r = lw + 4;
        for (const CData& pt : bs.points)
          overlay.drawEllipse(QRect(frame.ToPixelX(pt.x) - r, frame.ToPixelY(pt.y) - r, 2 * r, 2 * r));
      }
    }
    // Width and height of the coverage extent in pixels, scaled over W - 1 and H - 1.
    int w = TruncToPixel((W - 1) * bs.coverageExtent.x / frame.spanX);
    int h = TruncToPixel((H - 1) * bs.coverageExtent.y / frame.spanY);
    // left and top are kept at 5 or more, so the blend rectangle that starts 5 before them never
    // goes left of or above 0.
    if (left - 5 < 0) left = 5;
    if (top - 5 < 0) top = 5;
    // The graph keeps the rectangle inside the window from where it starts; the report
    // only keeps it no wider or taller than the picture.
    if (graph) {
      // With W = 800, left = 790 and w = 50, the graph cuts w to 0, leaving a 10-pixel blend from
      // 785.
      if (left + w + 10 >= W) w = W - left - 10;
      if (top + h + 10 >= H) h = H - top - 10;
    } else {
      if (W < w + 10) w = W - 10;
      if (H < h + 10) h = H - 10;
    }
    blend = QRect(left - 5, top - 5, w + 10, h + 10);
  } else if (!graph) {
    // With enough points, the report stretches the station's bitmap over its rectangle unclipped;
    // without a bitmap nothing is drawn.
    if (!bs.coverageBitmap) return;
    const int right = frame.ToPixelX(bs.coverageOrigin.x + bs.coverageExtent.x);
    const int bottom = frame.ToPixelY(bs.coverageOrigin.y);
    blend = QRect(left, top, right - left, bottom - top);
    QPainter overlay(&s.overlay);
    StretchRaster(overlay, *bs.coverageBitmap, blend);
    // The overlay painter ends before BlendRect reads the overlay; the other branches close theirs
    // by leaving their scope.
    overlay.end();
  } else if (bs.coverageExtent.x >= 0.000001 && bs.coverageExtent.y >= 0.000001) {
    {
      // With enough points and a non-degenerate extent, the graph draws the channel's levelled
      // coverage into the overlay.
      QPainter overlay(&s.overlay);
      DrawChannelCoverage(doc, overlay, int(station), frame);
    }
    const int right = frame.ToPixelX(bs.coverageOrigin.x + bs.coverageExtent.x);
    const int bottom = frame.ToPixelY(bs.coverageOrigin.y);
    int w = right - left, h = bottom - top;
    // The rectangle is clipped to the window: a left edge before 0 moves to 0 with width right,
    // and the width is cut at W; top and height follow the same rule.
    if (left < 0) {
      left = 0;
      w = right;
    }
    if (w + left >= W) w = W - left;
    if (top < 0) {
      top = 0;
      h = bottom;
    }
    if (h + top >= H) h = H - top;
    blend = QRect(left, top, w, h);
  } else {
    return;  // a degenerate rectangle with enough points has nothing to show
  }
  // The graph skips an empty rectangle, while the report blends whatever rectangle it computed.
  if (graph && (blend.width() <= 0 || blend.height() <= 0)) return;
  QPainter composite(&s.composite);
  BlendRect(composite, s.overlay, blend, alpha);
}

void DrawChannelCoverage(const CTesselDoc& doc, QPainter& surface, int channel, const CGraphFrame& frame) {
  // An out-of-range channel draws nothing.
  if (channel < 0 || size_t(channel) >= doc.channels.size()) return;
  const CGraphFrame f = ClientSized(doc, frame);
  if (!f.Valid()) return;
  const CChanInfo& ch = doc.channels[size_t(channel)];
  surface.save();
  surface.setRenderHint(QPainter::Antialiasing, false);
  DrawLevelledCoverage(surface, f, ch.areas, ch.levelAreaCounts, ch.contours, ch.levelContourCounts,
                       ch.levelColours);
  surface.restore();
}

void DrawCoverageLayer(const CTesselDoc& doc, CGraphSurfaces& s, const CGraphFrame& frame, int alpha) {
  if (!frame.Valid()) return;
  // Combined results (data kinds from kDataCsd up) are drawn as levelled vectors, and GPS results
  // as the stretched raster through the paint cache; without ready coverage each station is drawn
  // on its own.
  if (doc.coverageReady && doc.dataKind >= kDataCsd) {
    QPainter composite(&s.composite);
    composite.setRenderHint(QPainter::Antialiasing, false);
    DrawCombinedCoverage(doc, composite, frame);
  } else if (doc.coverageReady && doc.dataKind == kDataGps) {
    QPainter composite(&s.composite);
    StretchCoveragePicture(doc, composite, frame, s.cache);
  } else {
    DrawStationCoverages(doc, s, frame, alpha);
  }
}

void DrawCellRadiusDiscs(const CTesselDoc& doc, CGraphSurfaces& s, const CGraphFrame& frame) {
  if (!frame.Valid()) return;
  const CGraphFrame& f = frame;
  // For geographic positions the spans become ground distances along the frame's left and bottom
  // edges from its origin; planar spans are used as they are.
  double gw = f.spanX, gh = f.spanY;
  if (!doc.planarPositions) {
    gh = GroundDistance(f.originY, f.originX, f.originY + f.spanY, f.originX);
    gw = GroundDistance(f.originY, f.originX, f.originY, f.originX + f.spanX);
  }
  // Zero, negative or NaN sizes stop here before they are divided by.
  if (!(gw > 0) || !(gh > 0)) return;
  {
    QPainter overlay(&s.overlay);
    // The overlay is reset once, to white or to the map, and not between stations.
    if (!doc.graph.showMap)
      overlay.fillRect(s.overlay.rect(), Qt::white);
    else
      s.DrawMap(doc, overlay, f);
  }
  const int W = f.width, H = f.height;
  for (const CAPInfo& bs : doc.baseStations) {
    // Only selected stations with at least 80 points and a slope below -10 get a disc; a NaN slope
    // is skipped as well.
    if (!bs.isSelected || bs.points.size() < 80 || !(bs.pathLossSlopeDb < -10)) continue;
    const int cx = f.ToPixelX(bs.position.x);
    const int cy = f.ToPixelY(bs.position.y);
    // Radii are scaled per axis, so a ground circle becomes an ellipse when the axes differ in
    // scale.
    const int ry = TruncToPixel(H * double(bs.cellRadius) / gh);
    const int rx = TruncToPixel(W * double(bs.cellRadius) / gw);
    {
      QPainter overlay(&s.overlay);
      UseSolid(overlay, QColorOf(bs.colour));
      // QRect's two-corner form includes both corners, so the ellipse box is 2rx by 2ry pixels.
      overlay.drawEllipse(QRect(QPoint(cx - rx, cy - ry), QPoint(cx + rx - 1, cy + ry - 1)));
    }
    // Geographic positions blend the whole frame, while planar ones blend the disc's box clipped
    // to the window: W = 800, cx = 780 and rx = 50 give x = 730, with w cut from 100 to 70.
    QRect blend(0, 0, W, H);
    if (doc.planarPositions) {
      int x = cx - rx, w = 2 * rx, y = cy - ry, h = 2 * ry;
      if (x < 0) {
        x = 0;
        w = cx + rx;
      }
      if (W < cx + rx) w = W - x;
      if (y < 0) {
        y = 0;
        h = cy + ry;
      }
      if (H < cy + ry) h = H - y;
      blend = QRect(x, y, w, h);
    }
    if (blend.width() <= 0 || blend.height() <= 0) continue;
    QPainter composite(&s.composite);
    BlendRect(composite, s.overlay, blend, kOverlayBlendAlpha);
  }
}

void DrawThresholdAreas(const CTesselDoc& doc, CGraphSurfaces& s, const CGraphFrame& frame) {
  CKindLists l;
  if (!frame.Valid() || !ListsOf(doc, doc.coverageKind, l)) return;
  QPainter composite(&s.composite);
  CAreaPainter areas(composite, frame);
  // The painter's brush and the canvas colour are set together for each list, since each area
  // takes one path or the other.
  UseSolid(composite, kThresholdColour1);
  areas.SetColour(kThresholdColour1);
  for (const CData_Area& a : *l.threshold1) areas.Draw(a);
  // The second list is drawn after the first, so it covers the first where they overlap.
  UseSolid(composite, kThresholdColour2);
  areas.SetColour(kThresholdColour2);
  for (const CData_Area& a : *l.threshold2) areas.Draw(a);
}

void DrawMultiLevelAreas(const CTesselDoc& doc, CGraphSurfaces& s, const CGraphFrame& frame, int coverageKind) {
  CKindLists l;
  if (!frame.Valid() || !ListsOf(doc, coverageKind, l)) return;
  QPainter composite(&s.composite);
  composite.setRenderHint(QPainter::Antialiasing, false);
  CAreaPainter areas(composite, frame);
  // Level areas by group, each group in its own RGB colour.
  DrawGroups(composite, *l.levels, *l.levelGroups, true, [&](const CData_Area* a, size_t n, const QColor& c) {
    areas.SetColour(c);
    for (size_t i = 0; i < n; ++i) areas.Draw(a[i]);
  });
}

void DrawContourLines(const CTesselDoc& doc, QPainter& screen, const CGraphFrame& frame, int coverageKind) {
  CKindLists l;
  if (!frame.Valid() || !ListsOf(doc, coverageKind, l)) return;
  screen.save();
  screen.setRenderHint(QPainter::Antialiasing, false);
  // Contour lines go onto the screen painter rather than the composite, in their groups' colours,
  // and the painter's state is restored afterwards.
  DrawGroups(screen, *l.contours, *l.contourGroups, false,
             [&](const CData_Contour* c, size_t n, const QColor&) { DrawContours(screen, c, n, frame); });
  screen.restore();
}
