#include "render/GraphPainter.h"

#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "analysis/Placing.h"
#include "document/TesselDoc.h"
#include "render/ColourPaths.h"
#include "render/CoverageDrawing.h"
#include "render/GraphPictures.h"
#include "render/Legend.h"

namespace {

constexpr int kCompassX = 100;
constexpr int kCompassY = 5;
constexpr int kCompassSize = 64;

QColor Rgb(COLORREF c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }
const QPen& MarkerPen() {
  static const QPen pen(QColor(0, 0, 255), 1);
  return pen;
}

// The pixels of a small figure drawn once (an ellipse of the pixel inflated by r on each
// side, or a pen's dot), as offsets from its centre with their colours.
struct CPixelFigure {
  std::vector<int> dx, dy;
  std::vector<QRgb> colour;
  int reach = 0;  // no offset is farther than this from the centre
  // The offsets as steps in an image of the stride, made on first use.
  mutable std::vector<ptrdiff_t> linear;
  mutable ptrdiff_t linearStride = -1;

  const std::vector<ptrdiff_t>& Linear(ptrdiff_t stride) const {
    if (linearStride != stride) {
      linear.resize(dx.size());
      for (size_t k = 0; k < dx.size(); ++k) linear[k] = ptrdiff_t(dy[k]) * stride + dx[k];
      linearStride = stride;
    }
    return linear;
  }

  static CPixelFigure FromImage(const QImage& image, int centre) {
    CPixelFigure f;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb c = image.pixel(x, y);
        if (qAlpha(c) < 255) continue;  // aliased drawing: a pixel is drawn or not
        f.dx.push_back(x - centre);
        f.dy.push_back(y - centre);
        f.colour.push_back(c);
        f.reach = std::max({f.reach, std::abs(x - centre), std::abs(y - centre)});
      }
    return f;
  }
};

// An ellipse of the pixel inflated by r, prepared once and stamped where needed: the same
// pixels as drawing it there, without setting up an ellipse per point.
class CEllipseStamp {
 public:
  CEllipseStamp(const QPen& pen, const QBrush& brush, int r) {
    offset_ = r + int(pen.widthF()) + 2;
    image_ = QImage(2 * offset_ + 1, 2 * offset_ + 1, QImage::Format_ARGB32_Premultiplied);
    image_.fill(Qt::transparent);
    QPainter p(&image_);
    p.setPen(pen);
    p.setBrush(brush);
    p.drawEllipse(QRect(offset_ - r, offset_ - r, 2 * r, 2 * r));
    p.end();
    figure_ = CPixelFigure::FromImage(image_, offset_);
  }
  void Draw(QPainter& p, int x, int y) const { p.drawImage(x - offset_, y - offset_, image_); }
  const CPixelFigure& Figure() const { return figure_; }

 private:
  int offset_ = 0;
  QImage image_;
  CPixelFigure figure_;
};

// Writes straight into the screen image when the painter draws into a plain 32-bit image
// untransformed: a million-point path is mostly one- and two-pixel segments, where the
// painter's set-up per call costs far more than the pixels.
class CPixelCanvas {
 public:
  explicit CPixelCanvas(QPainter& painter) {
    QPaintDevice* device = painter.device();
    if (!device || device->devType() != QInternal::Image) return;
    auto* image = static_cast<QImage*>(device);
    // A shared image would be copied by bits(), away from the painter.
    if (!image->isDetached()) return;
    const auto format = image->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
        format != QImage::Format_ARGB32_Premultiplied)
      return;
    if (!painter.transform().isIdentity() || painter.hasClipping() || painter.opacity() != 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver)
      return;
    bits_ = reinterpret_cast<QRgb*>(image->bits());
    stride_ = image->bytesPerLine() / 4;
    width_ = image->width();
    height_ = image->height();
  }
  bool Usable() const { return bits_ != nullptr; }

  void Stamp(const CPixelFigure& f, int x, int y) {
    if (x + f.reach < 0 || y + f.reach < 0 || x - f.reach >= width_ || y - f.reach >= height_) return;
    const size_t n = f.dx.size();
    if (x - f.reach >= 0 && y - f.reach >= 0 && x + f.reach < width_ && y + f.reach < height_) {
      QRgb* centre = bits_ + ptrdiff_t(y) * stride_ + x;
      const ptrdiff_t* step = f.Linear(stride_).data();
      const QRgb* colour = f.colour.data();
      for (size_t k = 0; k < n; ++k) centre[step[k]] = colour[k];
      return;
    }
    for (size_t k = 0; k < n; ++k) Plot(x + f.dx[k], y + f.dy[k], f.colour[k]);
  }

  // A line with a round pen (the pen's dot at every step), clipped to the image first.
  void Line(int x0, int y0, int x1, int y1, const CPixelFigure& pen) {
    const int m = pen.reach + 1;
    auto inside = [&](int px, int py) { return px >= -m && py >= -m && px < width_ + m && py < height_ + m; };
    if (!inside(x0, y0) || !inside(x1, y1)) {
      double ax = x0, ay = y0, bx = x1, by = y1;
      if (!Clip(ax, ay, bx, by, m)) return;
      x0 = int(ax), y0 = int(ay), x1 = int(bx), y1 = int(by);
    }
    int x = x0, y = y0;
    const int ex = x1, ey = y1;
    const int dx = std::abs(ex - x), dy = -std::abs(ey - y);
    const int sx = x < ex ? 1 : -1, sy = y < ey ? 1 : -1;
    int err = dx + dy;
    for (;;) {
      Stamp(pen, x, y);
      if (x == ex && y == ey) break;
      const int e2 = 2 * err;
      if (e2 >= dy) err += dy, x += sx;
      if (e2 <= dx) err += dx, y += sy;
    }
  }

 private:
  void Plot(int x, int y, QRgb c) {
    if (unsigned(x) < unsigned(width_) && unsigned(y) < unsigned(height_)) bits_[ptrdiff_t(y) * stride_ + x] = c;
  }
  // Liang-Barsky against the image grown by a margin; false when nothing is left.
  bool Clip(double& x0, double& y0, double& x1, double& y1, int margin) const {
    const double xmin = -margin, ymin = -margin, xmax = width_ - 1 + margin, ymax = height_ - 1 + margin;
    const double dx = x1 - x0, dy = y1 - y0;
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - xmin, xmax - x0, y0 - ymin, ymax - y0};
    for (int k = 0; k < 4; ++k) {
      if (p[k] == 0) {
        if (q[k] < 0) return false;
        continue;
      }
      const double t = q[k] / p[k];
      if (p[k] < 0) t0 = std::max(t0, t);
      else t1 = std::min(t1, t);
      if (t0 > t1) return false;
    }
    const double nx0 = x0 + t0 * dx, ny0 = y0 + t0 * dy;
    const double nx1 = x0 + t1 * dx, ny1 = y0 + t1 * dy;
    x0 = std::round(nx0), y0 = std::round(ny0), x1 = std::round(nx1), y1 = std::round(ny1);
    return true;
  }

  QRgb* bits_ = nullptr;
  ptrdiff_t stride_ = 0;
  int width_ = 0;
  int height_ = 0;
};

// The dot a round pen of the width leaves: the pixels drawn for a point with that pen.
CPixelFigure PenDot(const QColor& colour, int width) {
  const int r = std::max(width, 1);
  QImage image(2 * r + 3, 2 * r + 3, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPoint(r + 1, r + 1);
  p.end();
  CPixelFigure dot = CPixelFigure::FromImage(image, r + 1);
  if (dot.dx.empty()) {
    dot.dx = {0};
    dot.dy = {0};
    dot.colour = {colour.rgb()};
  }
  return dot;
}

struct CPixels {
  std::vector<int> x, y;
};

CPixels ToPixels(const std::vector<CData>& points, const CGraphFrame& frame) {
  CPixels px;
  px.x.resize(points.size());
  px.y.resize(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    px.x[i] = frame.ToPixelX(points[i].x);
    px.y[i] = frame.ToPixelY(points[i].y);
  }
  return px;
}

// Rings around points by their fix: 2D (1) tight, none (0) wider, 3D none. With skipRepeats
// a point on the pixel that received the last ring gets none.
void DrawFixQualityRings(const CTesselDoc& doc, QPainter& screen, const CPixels& px, bool skipRepeats) {
  const int w = std::max(doc.lineWidth, 0);
  const QPen pen(Qt::black, w + 1);
  const CEllipseStamp twoD(pen, Qt::white, w + 2), noFix(pen, Qt::white, w + 3);
  CPixelCanvas canvas(screen);
  int lastX = 0, lastY = 0;
  const size_t n = std::min(px.x.size(), doc.pointFixQuality.size());
  for (size_t i = 0; i < n; ++i) {
    const int quality = doc.pointFixQuality[i];
    if (quality != 0 && quality != 1) continue;
    if (skipRepeats && px.x[i] == lastX && px.y[i] == lastY) continue;
    const CEllipseStamp& ring = quality == 1 ? twoD : noFix;
    if (canvas.Usable()) canvas.Stamp(ring.Figure(), px.x[i], px.y[i]);
    else ring.Draw(screen, px.x[i], px.y[i]);
    lastX = px.x[i], lastY = px.y[i];
  }
}

void DrawRawReadings(const CTesselDoc& doc, QPainter& screen, const CGraphFrame& frame) {
  for (const CAPInfo& bs : doc.baseStations) {
    if (!bs.isSelected) continue;
    const CEllipseStamp dot(QPen(Rgb(bs.colour), 1), Qt::white, 2);
    CPixelCanvas canvas(screen);
    for (const CData& r : bs.rawReadings) {
      if (canvas.Usable()) canvas.Stamp(dot.Figure(), frame.ToPixelX(r.x), frame.ToPixelY(r.y));
      else dot.Draw(screen, frame.ToPixelX(r.x), frame.ToPixelY(r.y));
    }
    if (bs.isLocated) DrawMarkerIcon(screen, frame, bs.markerIcon, bs.position.y, bs.position.x);
  }
  if ((doc.dataKind == kDataGps || doc.dataKind == kDataMixed) && !doc.baseStations.empty() && doc.showFixQuality) {
    const auto& points = doc.dataKind == kDataGps ? doc.readingsAll : doc.gpsPathPoints;
    DrawFixQualityRings(doc, screen, ToPixels(points, frame), false);
  }
}

void DrawMarkers(const CTesselDoc& doc, QPainter& screen, const CGraphFrame& frame) {
  screen.save();
  screen.setPen(MarkerPen());
  if (doc.resultsValid && doc.showBsMarkers) {
    for (const CAPInfo& bs : doc.baseStations) {
      if (!bs.isSelected) continue;
      if (bs.isLocated || (bs.points.size() >= 80 && bs.pathLossSlopeDb < -10))
        DrawMarkerIcon(screen, frame, bs.markerIcon, bs.position.y, bs.position.x);
    }
  }
  screen.restore();
}

}  // namespace

void DrawMarkerIcon(QPainter& screen, const CGraphFrame& frame, int iconId, double y, double x) {
  screen.drawImage(frame.ToPixelX(x) - kMarkerIconSize / 2, frame.ToPixelY(y) - kMarkerIconSize / 2,
                   MarkerIcon(iconId));
}

void DrawWalkPath(const CTesselDoc& doc, QPainter& screen, const CGraphFrame& frame) {
  if (doc.readingsAll.empty()) return;
  const CPixels px = ToPixels(doc.readingsAll, frame);
  const int width = std::max(doc.lineWidth, 0);
  screen.save();
  CPixelCanvas canvas(screen);
  for (const CPathGroup& group : WalkPathGroups(doc)) {
    const QPen pen(Rgb(group.colour), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const CEllipseStamp dot(pen, Qt::white, width + 1);
    const CPixelFigure penDot = PenDot(Rgb(group.colour), width);
    screen.setPen(pen);
    // CSD points come in start/end pairs: only the segment within a pair is drawn.
    const bool pairs = doc.dataFiles[group.file].fileType == kFileCsd;
    bool toggle = true;
    for (size_t i = group.begin + 1; i < group.end; ++i) {
      const int x0 = px.x[i - 1], y0 = px.y[i - 1];
      if (toggle && (x0 != px.x[i] || y0 != px.y[i])) {
        if (canvas.Usable()) {
          canvas.Line(x0, y0, px.x[i], px.y[i], penDot);
          canvas.Stamp(dot.Figure(), x0, y0);
        } else {
          screen.drawLine(x0, y0, px.x[i], px.y[i]);
          dot.Draw(screen, x0, y0);
        }
      }
      if (pairs) toggle = !toggle;
    }
    if (canvas.Usable()) canvas.Stamp(dot.Figure(), px.x[group.end - 1], px.y[group.end - 1]);
    else dot.Draw(screen, px.x[group.end - 1], px.y[group.end - 1]);
  }
  screen.restore();
  if (doc.showFixQuality && doc.dataKind == kDataGps) DrawFixQualityRings(doc, screen, px, true);
}

void PaintGraph(const CTesselDoc& doc, CGraphViewState& view, QPainter& target, int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  QImage screenImage(width, height, QImage::Format_RGB32);
  screenImage.fill(Qt::white);
  QPainter screen(&screenImage);

  // 1-2. Zoom state and scroll bars (left alone while the legend is shown).
  const double yExt = view.visibleWindow.y1 - view.visibleWindow.y0;
  if (!doc.showLegend) {
    view.isZoomed = yExt < 1.0 ? 1 : 0;
    view.scrollBarsShown = view.isZoomed != 0;
  }
  // 3. The frame.
  const CGraphFrame frame = CGraphFrame::Make(doc, view.visibleWindow, width, height);
  const bool world = frame.Valid();
  const bool stations = !doc.baseStations.empty();

  // 4-5. The working surfaces and the map in all three.
  CGraphSurfaces surfaces(screen, width, height);
  DrawMapInto(doc, screen, frame);
  {
    QPainter composite(&surfaces.composite);
    DrawMapInto(doc, composite, frame);
    QPainter overlay(&surfaces.overlay);
    DrawMapInto(doc, overlay, frame);
  }

  // 6. Raw readings; they hide the coverage composite.
  if (doc.showRawReadings && world) DrawRawReadings(doc, screen, frame);
  // The command that shows the raw readings also sets the stored alpha to 0; a workspace
  // saved otherwise still paints without the composite.
  const int overlayAlpha = doc.showRawReadings ? 0 : doc.overlayAlpha;

  // 7. Coverage into the composite, its blend, the markers.
  if (stations && world) {
    if (doc.resultsValid && doc.showChannelCoverage) DrawCoverageLayer(doc, surfaces, frame, 200);
    if (doc.resultsValid && doc.showCellRadius && doc.coverageKind == kCoveragePower)
      DrawCellRadiusDiscs(doc, surfaces, frame);
    if (doc.showCoverageOverlay && doc.coverageReady) DrawThresholdAreas(doc, surfaces, frame);
    if (doc.showMultipleContours && doc.coverageReady) DrawMultiLevelAreas(doc, surfaces, frame, doc.coverageKind);
  }
  if (stations) BlendRect(screen, surfaces.composite, QRect(0, 0, width, height), overlayAlpha);
  if (stations && world) DrawMarkers(doc, screen, frame);

  // 8. The walk path.
  if (doc.resultsValid && doc.showWalkPath && world) DrawWalkPath(doc, screen, frame);

  // 9. Contours, axes, colour paths, legend, compass.
  view.legendShown = false;
  CLegendData legend;
  if (stations) {
    screen.save();
    screen.setPen(MarkerPen());
    if (doc.showMultipleContours && doc.coverageReady && world) DrawContourLines(doc, screen, frame, doc.coverageKind);
    DrawAxes(doc, screen, frame, false);
    screen.restore();
    if (world) DrawColourPaths(doc, screen, frame);
    if (doc.showLegend) {
      legend = UpdateLegend(doc);
      const QSize size = GetLegendSize(legend);
      view.legendRect = QRect(width - size.width(), 0, size.width(), size.height());
      view.legendShown = true;
    }
    if (view.showDirections && !view.compassBitmap.isNull())
      screen.drawImage(QRect(kCompassX, kCompassY, kCompassSize, kCompassSize), view.compassBitmap);
  }

  // 11. The logo.
  screen.drawImage(width - kLogoWidth, height - kLogoHeight, LogoImage());
  screen.end();

  // 12. The snapshot: the graph as painted, with the legend where its window stands.
  // Without stations the legend window was never placed, so it is left out.
  target.drawImage(0, 0, screenImage);
  if (view.legendShown) {
    QPainter snapshot(&screenImage);
    DrawLegend(snapshot, legend, view.legendRect);
  }
  view.snapshot = std::move(screenImage);
}

QImage PaintGraphImage(const CTesselDoc& doc, CGraphViewState& view, int width, int height) {
  QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
  QPainter painter(&image);
  PaintGraph(doc, view, painter, width, height);
  painter.end();
  return view.snapshot;
}
