#include "render/GraphPainter.h"

#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <span>
#include <thread>
#include <vector>

#include "analysis/Placing.h"
#include "mapping/PixelAxes.h"
#include "document/TesselDoc.h"
#include "picture/Colour.h"
#include "render/ColourPaths.h"
#include "render/CoverageDrawing.h"
#include "render/GraphPictures.h"
#include "render/Legend.h"
#include "render/PixelCanvas.h"

namespace {

constexpr int kCompassX = 100;
constexpr int kCompassY = 5;
constexpr int kCompassSize = 64;

const QPen& MarkerPen() {
  static const QPen pen(QColor(0, 0, 255), 1);
  return pen;
}

// Rings around points by their fix: 2D (1) tight, none (0) wider, 3D none. With skipRepeats
// a point on the pixel that received the last ring gets none. Only the ringed points are
// taken to pixels: most of a drive has a 3D fix.
void DrawFixQualityRings(const CTesselDoc& doc, QPainter& screen, const std::vector<CData>& points,
                         const CGraphFrame& frame, bool skipRepeats) {
  const int w = std::max(doc.lineWidth, 0);
  const QPen pen(Qt::black, w + 1);
  const CEllipseStamp twoD(pen, Qt::white, w + 2), noFix(pen, Qt::white, w + 3);
  CPixelCanvas canvas(screen);
  int lastX = 0, lastY = 0;
  const size_t n = std::min(points.size(), doc.pointFixQuality.size());
  for (size_t i = 0; i < n; ++i) {
    const int quality = doc.pointFixQuality[i];
    if (quality != 0 && quality != 1) continue;
    const int x = frame.ToPixelX(points[i].x), y = frame.ToPixelY(points[i].y);
    if (skipRepeats && x == lastX && y == lastY) continue;
    const CEllipseStamp& ring = quality == 1 ? twoD : noFix;
    if (canvas.Usable()) canvas.Stamp(ring.Figure(), x, y);
    else ring.Draw(screen, x, y);
    lastX = x, lastY = y;
  }
}

void DrawRawReadings(const CTesselDoc& doc, QPainter& screen, const CGraphFrame& frame) {
  for (const CAPInfo& bs : doc.baseStations) {
    if (!bs.isSelected) continue;
    const CEllipseStamp dot(QPen(QColorOf(bs.colour), 1), Qt::white, 2);
    CPixelCanvas canvas(screen);
    for (const CData& r : bs.rawReadings) {
      if (canvas.Usable()) canvas.Stamp(dot.Figure(), frame.ToPixelX(r.x), frame.ToPixelY(r.y));
      else dot.Draw(screen, frame.ToPixelX(r.x), frame.ToPixelY(r.y));
    }
    if (bs.isLocated) DrawMarkerIcon(screen, frame, bs.markerIcon, bs.position.y, bs.position.x);
  }
  if ((doc.dataKind == kDataGps || doc.dataKind == kDataMixed) && !doc.baseStations.empty() && doc.showFixQuality) {
    const auto& points = doc.dataKind == kDataGps ? doc.readingsAll : doc.gpsPathPoints;
    DrawFixQualityRings(doc, screen, points, frame, false);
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

namespace {

// The short steps a line may take from a path point and still leave no pixel that the
// point's dot, stamped right after it, does not overwrite: such a line need not be
// drawn. Indexed by (dx + kSteps, dy + kSteps).
class CHiddenSteps {
 public:
  static constexpr int kSteps = 3;
  CHiddenSteps(const CPixelFigure& dot, const CPixelFigure& pen) {
    const int r = dot.reach + kSteps + pen.reach + 1;
    const int side = 2 * r + 1;
    std::vector<uint8_t> inDot(size_t(side) * size_t(side), 0);
    for (size_t k = 0; k < dot.dx.size(); ++k)
      inDot[size_t(dot.dy[k] + r) * size_t(side) + size_t(dot.dx[k] + r)] = 1;
    for (int dy = -kSteps; dy <= kSteps; ++dy)
      for (int dx = -kSteps; dx <= kSteps; ++dx) {
        // The pixels CPixelCanvas::Line writes from (0, 0) to (dx, dy).
        bool hidden = true;
        int x = 0, y = 0;
        const int ax = std::abs(dx), ay = -std::abs(dy), sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
        int err = ax + ay;
        for (;;) {
          for (size_t k = 0; k < pen.dx.size() && hidden; ++k)
            hidden = inDot[size_t(y + pen.dy[k] + r) * size_t(side) + size_t(x + pen.dx[k] + r)] != 0;
          if (!hidden || (x == dx && y == dy)) break;
          const int e2 = 2 * err;
          if (e2 >= ay) err += ay, x += sx;
          if (e2 <= ax) err += ax, y += sy;
        }
        hidden_[size_t(dy + kSteps) * kSide + size_t(dx + kSteps)] = hidden;
      }
    margin_ = dot.reach + pen.reach + kSteps + 2;
  }
  // True when the step from (x0, y0) to (x1, y1) is hidden and drawing it would not be
  // clipped (both ends well inside the w x h image).
  bool Hidden(int x0, int y0, int x1, int y1, int w, int h) const {
    const int dx = x1 - x0, dy = y1 - y0;
    if (dx < -kSteps || dx > kSteps || dy < -kSteps || dy > kSteps) return false;
    if (x0 < margin_ || y0 < margin_ || x0 >= w - margin_ || y0 >= h - margin_) return false;
    return hidden_[size_t(dy + kSteps) * kSide + size_t(dx + kSteps)];
  }

 private:
  static constexpr size_t kSide = 2 * kSteps + 1;
  bool hidden_[kSide * kSide] = {};
  int margin_ = 0;
};

}  // namespace

namespace {

// One step of the walk path that is drawn: from (x0, y0) to (x1, y1), in pixels.
struct CPathStep {
  int x0, y0, x1, y1;
};

// The steps of one group straight into the image. A dot that a later dot of the group
// stamps again at the same pixel is left out: the later one writes every pixel of it
// (the same pixels, clipped alike, the same colours) after anything drawn in between.
void StampWalkGroup(CPixelCanvas& canvas, std::span<const CPathStep> steps, int lastX, int lastY,
                    const CPixelFigure& dot, const CPixelFigure& penDot, const CHiddenSteps& hidden) {
  const int w = canvas.Width(), h = canvas.Height();
  CStampsBackwards later(w, h);
  later.FirstVisit(lastX, lastY);
  // Most steps of a long drive are a pixel or two, wholly under a dot stamped again
  // later: they draw nothing. Only the others are listed (index, and 1 for a stamp).
  thread_local std::vector<uint64_t> workBuffer;
  uint64_t* work = ScratchRoom(workBuffer, steps.size());
  size_t count = 0;
  for (size_t k = steps.size(); k-- > 0;) {
    const CPathStep& s = steps[k];
    const bool stamp = later.FirstVisit(s.x0, s.y0);
    const bool line = !hidden.Hidden(s.x0, s.y0, s.x1, s.y1, w, h);
    work[count] = uint64_t(k) << 1 | uint64_t(stamp);
    count += size_t(stamp | line);
  }
  for (size_t m = count; m-- > 0;) {
    const CPathStep& s = steps[size_t(work[m] >> 1)];
    if (!hidden.Hidden(s.x0, s.y0, s.x1, s.y1, w, h)) canvas.Line(s.x0, s.y0, s.x1, s.y1, penDot);
    if (work[m] & 1) canvas.Stamp(dot, s.x0, s.y0);
  }
  canvas.Stamp(dot, lastX, lastY);
}

// The walk path's steps, group by group, worked out apart from drawing them: a paint has
// them made on its other core while it draws the layers beneath.
struct CWalkPlan {
  struct CGroupSteps {
    CPathGroup group;
    size_t first = 0, count = 0;  // its kept steps in `steps`
    int lastX = 0, lastY = 0;     // the pixel of its last point
  };
  std::vector<CPathStep> steps;  // grown only (ScratchRoom)
  std::vector<CGroupSteps> groups;
};

// The calling thread's plan: one set of buffers for every paint the thread makes.
CWalkPlan& ThreadWalkPlan() {
  thread_local CWalkPlan plan;
  return plan;
}

void PlanWalkPath(const CTesselDoc& doc, const CGraphFrame& frame, CWalkPlan& plan) {
  plan.groups.clear();
  const std::vector<CData>& points = doc.readingsAll;
  CPathStep* const all = ScratchRoom(plan.steps, points.size());
  size_t used = 0;
  for (const CPathGroup& group : WalkPathGroups(doc)) {
    // CSD points come in start/end pairs: only the segment within a pair is drawn.
    const bool pairs = doc.dataFiles[group.file].fileType == kFileCsd;
    bool toggle = true;
    // Each point is taken to pixels once; every step is written, only those drawn kept,
    // so no branch waits on a point's pixels.
    CPathStep* const out = all + used;
    size_t kept = 0;
    int x0 = frame.ToPixelX(points[group.begin].x), y0 = frame.ToPixelY(points[group.begin].y);
    ForEachPixelBlock(points.data() + group.begin + 1, group.end - group.begin - 1, frame.AxisX(), frame.AxisY(),
                      [&](size_t, const int32_t* px, const int32_t* py, size_t n) {
                        for (size_t i = 0; i < n; ++i) {
                          const int x1 = px[i], y1 = py[i];
                          out[kept] = {x0, y0, x1, y1};
                          kept += size_t(toggle & ((x0 != x1) | (y0 != y1)));
                          toggle ^= pairs;
                          x0 = x1, y0 = y1;
                        }
                      });
    plan.groups.push_back({group, used, kept, x0, y0});
    used += kept;
  }
}

void DrawWalkPlan(const CTesselDoc& doc, QPainter& screen, const CGraphFrame& frame, const CWalkPlan& plan) {
  const int width = std::max(doc.lineWidth, 0);
  screen.save();
  CPixelCanvas canvas(screen);
  for (const CWalkPlan::CGroupSteps& g : plan.groups) {
    const QPen pen(QColorOf(g.group.colour), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const CEllipseStamp dot(pen, Qt::white, width + 1);
    screen.setPen(pen);
    const std::span<const CPathStep> steps(plan.steps.data() + g.first, g.count);
    if (canvas.Usable()) {
      const CPixelFigure penDot = PenDot(QColorOf(g.group.colour), width);
      StampWalkGroup(canvas, steps, g.lastX, g.lastY, dot.Figure(), penDot, CHiddenSteps(dot.Figure(), penDot));
      continue;
    }
    for (const CPathStep& step : steps) {
      screen.drawLine(step.x0, step.y0, step.x1, step.y1);
      dot.Draw(screen, step.x0, step.y0);
    }
    dot.Draw(screen, g.lastX, g.lastY);
  }
  screen.restore();
  if (doc.showFixQuality && doc.dataKind == kDataGps) DrawFixQualityRings(doc, screen, doc.readingsAll, frame, true);
}

}  // namespace

void DrawWalkPath(const CTesselDoc& doc, QPainter& screen, const CGraphFrame& frame) {
  if (doc.readingsAll.empty()) return;
  CWalkPlan& plan = ThreadWalkPlan();
  PlanWalkPath(doc, frame, plan);
  DrawWalkPlan(doc, screen, frame, plan);
}

void PaintGraph(const CTesselDoc& doc, CGraphViewState& view, QPainter& target, int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  QImage screenImage(width, height, QImage::Format_RGB32);
  screenImage.fill(Qt::white);
  QPainter screen(&screenImage);

  // Zoom state and scroll bars (left alone while the legend is shown).
  const double yExt = view.visibleWindow.y1 - view.visibleWindow.y0;
  if (!doc.showLegend) {
    view.isZoomed = yExt < 1.0 ? 1 : 0;
    view.scrollBarsShown = view.isZoomed != 0;
  }
  const CGraphFrame frame = CGraphFrame::Make(doc, view.visibleWindow, width, height);
  const bool world = frame.Valid();
  const bool stations = !doc.baseStations.empty();

  // The walk path's steps are worked out on the other core while the layers beneath it
  // are drawn; both only read the document.
  const bool walk = doc.resultsValid && doc.showWalkPath && world && !doc.readingsAll.empty();
  CWalkPlan* const plan = &ThreadWalkPlan();  // this thread's, not the planner's
  std::exception_ptr planFailure;
  std::jthread planner;
  static const bool otherCore = std::thread::hardware_concurrency() > 1;  // asked once, not every paint
  if (walk && otherCore) {
    planner = std::jthread([&doc, &frame, plan, &planFailure] {
      try {
        PlanWalkPath(doc, frame, *plan);
      } catch (...) {
        planFailure = std::current_exception();
      }
    });
  } else if (walk) {
    PlanWalkPath(doc, frame, *plan);
  }

  // The working surfaces and the map in all three.
  CGraphSurfaces surfaces(screen, width, height, &view.paintCache);
  surfaces.DrawMapEverywhere(doc, frame, doc.graph.showMap);

  // Raw readings; they hide the coverage composite.
  if (doc.showRawReadings && world) DrawRawReadings(doc, screen, frame);
  // The command that shows the raw readings also sets the stored alpha to 0; a workspace
  // saved otherwise still paints without the composite.
  const int overlayAlpha = doc.showRawReadings ? 0 : doc.overlayAlpha;

  // Coverage into the composite, its blend, the markers.
  if (stations && world) {
    if (doc.resultsValid && doc.showChannelCoverage) DrawCoverageLayer(doc, surfaces, frame, 200);
    if (doc.resultsValid && doc.showCellRadius && doc.coverageKind == kCoveragePower)
      DrawCellRadiusDiscs(doc, surfaces, frame);
    if (doc.showCoverageOverlay && doc.coverageReady) DrawThresholdAreas(doc, surfaces, frame);
    if (doc.showMultipleContours && doc.coverageReady) DrawMultiLevelAreas(doc, surfaces, frame, doc.coverageKind);
  }
  if (stations) BlendRect(screen, surfaces.composite, QRect(0, 0, width, height), overlayAlpha);
  if (stations && world) DrawMarkers(doc, screen, frame);

  // The walk path over the coverage, so the route stays visible.
  if (walk) {
    if (planner.joinable()) planner.join();
    if (planFailure) std::rethrow_exception(planFailure);
    DrawWalkPlan(doc, screen, frame, *plan);
  }

  // Contours, axes, colour paths, legend, compass.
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

  // The logo last, so that nothing covers it.
  screen.drawImage(width - kLogoWidth, height - kLogoHeight, LogoImage());
  screen.end();

  // The snapshot: the graph as painted, with the legend where its window stands.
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
