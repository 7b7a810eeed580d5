/*
 * Paints the decorations laid over the coverage: colour-coded measurement paths, axis labels with
 * their grid, and a compass image. A path is drawn in three steps. Each selected station's
 * readings are first reduced to runs of consecutive readings on one pixel. PathLevel then turns
 * each run's mean into one of ten palette levels, and a dot of that colour goes on the pixel,
 * stamped through CPixelCanvas when it is usable and drawn with the painter otherwise. AxisLabels
 * works out label text and places, and DrawAxes draws them with the corner marker and a straight
 * or slanted grid; BuildCompass paints a 64 by 64 image whose letters and arms follow the tilt
 * CompassTilt reports.
 */
#include "render/ColourPaths.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <span>

#include "document/TesselDoc.h"
#include "mapping/Coordinates.h"
#include "mapping/GroundDistance.h"
#include "mapping/PixelAxes.h"
#include "model/NumberText.h"
#include "render/CoverageDrawing.h"
#include "render/PixelCanvas.h"

namespace {

// Beyond this many divisions the lines would be closer than a pixel on any screen and
// the loops would only burn time.
constexpr int kMaxGridDivisions = 10000;

// Shared by the axis labels and the compass letters, so both use the same 8-point face.
QFont LabelFont() {
  QFont font("Times New Roman");
  font.setPointSize(8);
  return font;
}

// Text with its top-left corner at (x, y).
void TextAt(QPainter& p, int x, int y, const QString& text) {
  // drawText places text by its baseline, so the font's ascent is added to make y the top of the
  // text.
  p.drawText(QPoint(x, y + QFontMetrics(p.font()).ascent()), text);
}

// Which field of a reading is averaged into a run.
enum class PathValue { Rssi, Count, Reliability };

// What a path mode draws: which list of a station's readings, which field is averaged, the range
// spread over the palette and whether levels count down from the top.
struct CPathSource {
  const std::vector<CData>& (*points)(const CAPInfo&);
  PathValue value;
  double bottom, top;
  bool reversed;
};

// Colour alone reads a station's raw readings; every other mode reads its averaged points. Margin
// falls through to the return after the switch, the only source with reversed set.
CPathSource SourceOf(const CTesselDoc& d, PathMode mode) {
  auto raw = [](const CAPInfo& bs) -> const std::vector<CData>& { return bs.rawReadings; };
  auto averaged = [](const CAPInfo& bs) -> const std::vector<CData>& { return bs.points; };
  switch (mode) {
    case PathMode::Colour: return {raw, PathValue::Rssi, d.powerRangeMinDbm, d.powerRangeMaxDbm, false};
    case PathMode::Averaged: return {averaged, PathValue::Rssi, d.powerRangeMinDbm, d.powerRangeMaxDbm, false};
    case PathMode::Points: return {averaged, PathValue::Count, d.pointsRangeMin, d.pointsRangeMax, false};
    case PathMode::Reliability:
      return {averaged, PathValue::Reliability, d.reliabilityRangeMin, d.reliabilityRangeMax, false};
    case PathMode::Margin: break;
  }
  return {averaged, PathValue::Reliability, d.marginRangeMinDb, d.marginRangeMaxDb, true};
}

// Consecutive readings on one pixel: the pixel, the sum of their values (in reading
// order) and how many.
struct CPathRun {
  int x, y;
  double sum;
  int count;
};

// Appends the runs of one station's readings to the `used` runs of the buffer. Each reading
// opens a run or adds to the last without a branch waiting on it.
template <class Value>
void AppendRuns(const std::vector<CData>& points, const CGraphFrame& frame, const Value& value,
                std::vector<CPathRun>& buffer, size_t& used) {
  const size_t n = points.size();
  // Each reading opens at most one run, so room for n more runs past `used` covers the worst case.
  CPathRun* out = ScratchRoom(buffer, used + n) + used;
  // at indexes the run being built; starting at -1 lets the first reading's fresh step land it on
  // 0.
  ptrdiff_t at = -1;
  // Pixels saturate far inside int's range: no reading is on the first one's pixel.
  int lastX = std::numeric_limits<int>::min(), lastY = lastX;
  double sum = 0;
  int count = 0;
  ForEachPixelBlock(points.data(), n, frame.AxisX(), frame.AxisY(),
                    [&](size_t first, const int32_t* px, const int32_t* py, size_t m) {
                      for (size_t k = 0; k < m; ++k) {
                        const double v = value(points[first + k]);
                        const bool fresh = (px[k] != lastX) | (py[k] != lastY);
                        at += ptrdiff_t(fresh);
                        sum = fresh ? v : sum + v;
                        count = fresh ? 1 : count + 1;
                        // The current run is rewritten after every reading, so it always holds the
                        // running sum and count: for pixels A, A, B with values -70, -72 and -80,
                        // out[0] becomes {A, -70, 1} then {A, -142, 2}, out[1] becomes {B, -80,
                        // 1}, and used grows by 2.
                        out[at] = {px[k], py[k], sum, count};
                        lastX = px[k], lastY = py[k];
                      }
                    });
  // Runs never join across calls, since lastX starts fresh each time, and a path that comes back
  // to a pixel later opens a new run there.
  used += size_t(at + 1);
}

// Picks the averaged field for each PathValue and instantiates the template with it, so the
// per-reading loop has no switch inside.
void AppendRuns(const std::vector<CData>& points, const CGraphFrame& frame, PathValue value,
                std::vector<CPathRun>& buffer, size_t& used) {
  switch (value) {
    case PathValue::Rssi: return AppendRuns(points, frame, [](const CData& c) { return c.rssiDbm; }, buffer, used);
    case PathValue::Count:
      return AppendRuns(points, frame, [](const CData& c) { return double(c.count); }, buffer, used);
    case PathValue::Reliability:
      return AppendRuns(points, frame, [](const CData& c) { return c.reliability; }, buffer, used);
  }
}

// Vertical and horizontal grid lines at the label positions.
void StraightGrid(QPainter& p, int W, int H, int N, bool xGrid, bool yGrid) {
  for (int v = 1; v < N; ++v) {
    if (xGrid) {
      // The product goes through 64 bits so v times W cannot overflow int; with W = 800 and N = 4
      // the lines are at x = 200, 400 and 600, and the edges themselves are not drawn.
      const int x = int(int64_t(v) * W / N);
      p.drawLine(x, 0, x, H);
    }
    if (yGrid) {
      // Rows count up from the bottom edge, matching the y labels at H - v*H/N.
      const int y = H - int(int64_t(H) * v / N);
      p.drawLine(0, y, W, y);
    }
  }
}

// Lines of constant longitude and latitude on a map rotated against north.
void SlantedGrid(const CTesselDoc& doc, QPainter& p, const CGraphFrame& f, int N, bool xGrid, bool yGrid) {
  const CWorldWindow window{f.originX, f.originY, f.spanX, f.spanY};
  double xTop = 0, yRight = 0;
  // When MeridianCrossings gives no crossings, no slanted grid is drawn at all.
  if (!MeridianCrossings(doc, window, xTop, yRight)) return;
  const int W = f.width, H = f.height;
  const double stepX = f.spanX / N, stepY = f.spanY / N;
  if (xGrid) {
    // d is the offset of xTop from the origin in world units, and s the same offset in pixels.
    const double d = xTop - f.originX;
    const int s = TruncToPixel(W * d / f.spanX);
    // With N = 4, spanX = 100 and d = 25 there are (25 + 100) / 25 = 5 intervals; at W = 800 with
    // s at 200, spacing is 1000 / 5 = 200 and the lines run from (200, 0) to (0, H), from (400, 0)
    // to (200, H), and so on.
    const double lines = (std::fabs(d) + f.spanX) / stepX;
    // A count at or above kMaxGridDivisions, or a NaN, gives U = 0 and no lines.
    const int U = lines < kMaxGridDivisions ? int(lines) : 0;
    if (U > 0) {
      // The lines lean by s pixels from bottom to top; together they span W + |s|.
      const int spacing = d < 0 ? (W - s) / U : (W + s) / U;
      for (int j = 1; j < U; ++j) {
        if (d < 0)
          p.drawLine(j * spacing + s, 0, j * spacing, H);
        else
          p.drawLine(j * spacing, 0, j * spacing - s, H);
      }
    }
  }
  if (yGrid) {
    // The same construction for rows, with yRight measured against originY and the lean spread
    // over the height.
    const double d = yRight - f.originY;
    const int s = TruncToPixel(H * d / f.spanY);
    const double lines = (std::fabs(d) + f.spanY) / stepY;
    const int U = lines < kMaxGridDivisions ? int(lines) : 0;
    if (U > 0) {
      // The rows are spread over the height (plus the lean), like the labels.
      const int spacing = d < 0 ? (H - s) / U : (H + s) / U;
      for (int j = 1; j < U; ++j) {
        if (d < 0)
          p.drawLine(0, H - j * spacing, W, H - j * spacing - s);
        else
          p.drawLine(0, H + s - j * spacing, W, H - j * spacing);
      }
    }
  }
}

}  // namespace

// Clamps the mean into the range and maps it onto levels 0 to 9: with bottom -100, top -50 and
// mean -75 the level is 25 * 10 / 50.001, about 4.9999, giving 4, and a mean at the top gives
// 9.9998, still 9. The 0.001 keeps a mean equal to top below 10 and stops a zero-width range
// dividing by zero. Reversed measures from the top, so high means get low levels.
int PathLevel(double mean, double bottom, double top, bool reversed) {
  if (mean > top) mean = top;
  if (mean < bottom) mean = bottom;
  const double level = (reversed ? top - mean : mean - bottom) * 10 / (top + 0.001 - bottom);
  // A NaN mean slips through both comparisons above and becomes level 0 here.
  if (std::isnan(level)) return 0;
  // A range whose top is below its bottom reaches 10; the palette has ten colours.
  return int(std::clamp(level, 0.0, 9.0));
}

void DrawColourPath(const CTesselDoc& doc, QPainter& screen, PathMode mode, const CGraphFrame& frame) {
  if (!frame.Valid()) return;
  const CPathSource src = SourceOf(doc, mode);
  // Dot radius in pixels, two more than the document's line width.
  const double r = doc.lineWidth + 2;
  screen.save();
  screen.setRenderHint(QPainter::Antialiasing, false);
  // Reused across paints on the same thread, so the buffer is not reallocated each frame; only its
  // first `used` entries are valid.
  thread_local std::vector<CPathRun> runBuffer;
  CPixelCanvas canvas(screen);
  // Every run has a count of at least 1, so the mean is defined, and the level, always 0 to 9,
  // indexes the ten-entry palette colourScaleB.
  auto levelOf = [&](const CPathRun& run) { return PathLevel(run.sum / run.count, src.bottom, src.top, src.reversed); };
  if (!canvas.Usable()) {
    // Without a usable canvas each station's runs are drawn as painter ellipses centred on the
    // pixel's middle, station by station, refilling the buffer from 0 each time.
    for (const CAPInfo& bs : doc.baseStations) {
      if (!bs.isSelected) continue;
      size_t used = 0;
      AppendRuns(src.points(bs), frame, src.value, runBuffer, used);
      for (const CPathRun& run : std::span(runBuffer.data(), used)) {
        const QColor c = QColorOf(doc.colourScaleB[size_t(levelOf(run))]);
        screen.setPen(QPen(c, 1));
        screen.setBrush(c);
        screen.drawEllipse(QPointF(run.x + 0.5, run.y + 0.5), r, r);
      }
    }
    screen.restore();
    return;
  }
  // A raw drive has a million readings: the level's dot is stamped, not drawn.
  size_t used = 0;
  // All selected stations go into one buffer in station order, so a later station's dot covers an
  // earlier one's on the same pixel, as in the fallback.
  for (const CAPInfo& bs : doc.baseStations)
    if (bs.isSelected) AppendRuns(src.points(bs), frame, src.value, runBuffer, used);
  const std::span<const CPathRun> runs(runBuffer.data(), used);
  if (!runs.empty()) {
    std::vector<CPixelFigure> dots;  // one per palette level
    // One dot per palette entry, built each paint from the current colours and radius.
    for (const COLORREF c : doc.colourScaleB) dots.push_back(SolidDot(QColorOf(c), r));
    // The dots differ only in colour, so a run whose pixel a later run stamps again is
    // overwritten whole: only the last stamp of each pixel is made.
    const bool oneShape = std::all_of(dots.begin(), dots.end(), [&](const CPixelFigure& d) {
      return d.dx == dots.front().dx && d.dy == dots.front().dy;
    });
    auto stamp = [&](const CPathRun& run) { canvas.Stamp(dots[size_t(levelOf(run))], run.x, run.y); };
    if (oneShape) {
      thread_local std::vector<size_t> shownBuffer;
      size_t* shown = ScratchRoom(shownBuffer, runs.size());
      CStampsBackwards later(canvas.Width(), canvas.Height());
      size_t count = 0;
      // Walking backwards, every index is written at shown[count], but it is kept only when
      // FirstVisit returns true for its pixel. So shown ends with the last run of each pixel,
      // highest index first.
      for (size_t k = runs.size(); k-- > 0;) {
        shown[count] = k;
        // A skipped index is overwritten by the next one. The kept indices are then popped from
        // the end, which stamps them in ascending run order, so overlapping dots of neighbouring
        // pixels stack as they would in the full pass.
        count += size_t(later.FirstVisit(runs[k].x, runs[k].y));
      }
      while (count > 0) stamp(runs[shown[--count]]);
    } else {
      // Dots of different shapes cannot be thinned: a smaller later dot would not hide a larger
      // earlier one, so every run is stamped in order.
      for (const CPathRun& run : runs) stamp(run);
    }
  }
  screen.restore();
}

void DrawColourPaths(const CTesselDoc& doc, QPainter& screen, const CGraphFrame& frame) {
  // Later entries paint over earlier ones, so Margin ends on top when several modes are on.
  const std::pair<int32_t, PathMode> modes[] = {{doc.pathModeColour, PathMode::Colour},
                                                {doc.pathModeAveraged, PathMode::Averaged},
                                                {doc.pathModePoints, PathMode::Points},
                                                {doc.pathModeReliability, PathMode::Reliability},
                                                {doc.pathModeMargin, PathMode::Margin}};
  for (const auto& [on, mode] : modes)
    if (on) DrawColourPath(doc, screen, mode, frame);
}

namespace {

bool AxesShown(const CGraphFrame& f) {
  // Spans must be positive and finite (a NaN fails both tests) and the frame must have pixels, or
  // nothing of the axes is drawn.
  return f.spanX > 0 && f.spanY > 0 && std::isfinite(f.spanX) && std::isfinite(f.spanY) && f.width > 0 &&
         f.height > 0;
}

// A count over the cap, zero or negative gives no labels and no grid, since the loops start at 1.
int Divisions(const CTesselDoc& doc) { return doc.gridDivisions <= kMaxGridDivisions ? doc.gridDivisions : 0; }

}  // namespace

// One x label and one y label per division v from 1 to N, each the world coordinate at v/N of the
// span; with N = 4 and W = 800 the x labels sit at px 200, 400, 600 and 800, the last one moved in
// by DrawAxes.
std::vector<CAxisLabel> AxisLabels(const CTesselDoc& doc, const CGraphFrame& frame) {
  std::vector<CAxisLabel> labels;
  const CGraphFrame f = ClientSized(doc, frame);
  if (!AxesShown(f)) return labels;
  const int W = f.width, H = f.height;
  const int N = Divisions(doc);
  const bool latLon = doc.latLonAxes != 0;
  CSilentFeedback quiet;
  for (int v = 1; v <= N; ++v) {
    double lx = v * f.spanX / N + f.originX;
    double ly = v * f.spanY / N + f.originY;
    const int px = int(int64_t(v) * W / N);
    const int py = H - int(int64_t(v) * H / N);
    if (doc.planarPositions && latLon) {
      double lon = 0, lat = 0;
      // Planar positions shown in degrees: x labels are converted along the bottom edge and y
      // labels along the left edge, and a failed conversion leaves the local value.
      if (LocalToGeo(doc, lx, f.originY, lon, lat, quiet)) lx = lon;
      if (LocalToGeo(doc, f.originX, ly, lon, lat, quiet)) ly = lat;
    } else if (!doc.planarPositions && !latLon) {
      // Geographic positions shown as distances: each label becomes the ground distance from the
      // view origin along its parallel or meridian. In the two other combinations the coordinate
      // is printed unchanged.
      const double y0 = doc.viewOrigin.y, x0 = doc.viewOrigin.x;
      lx = GroundDistance(y0, x0, y0, lx);
      ly = GroundDistance(y0, x0, ly, x0);
    }
    // Degrees get five decimals and a wider shift left of their tick; other labels are divided by
    // metresPerUnit and get two decimals.
    if (latLon) {
      labels.push_back({QPoint(px - 35, H - 15), QString::fromStdString(FormatNumber("%3.5f", lx))});
      labels.push_back({QPoint(0, py), QString::fromStdString(FormatNumber("%3.5f", ly))});
    } else {
      labels.push_back({QPoint(px - 15, H - 15), QString::fromStdString(FormatNumber("%5.2f", lx / doc.metresPerUnit))});
      labels.push_back({QPoint(0, py), QString::fromStdString(FormatNumber("%5.2f", ly / doc.metresPerUnit))});
    }
  }
  return labels;
}

void DrawAxes(const CTesselDoc& doc, QPainter& screen, const CGraphFrame& frame, bool forceGrids) {
  const CGraphFrame f = ClientSized(doc, frame);
  if (!AxesShown(f)) return;
  const int W = f.width, H = f.height;
  const int N = Divisions(doc);
  const bool latLon = doc.latLonAxes != 0;
  // The caller's pen, taken before save and the switch to black text, draws the marker line.
  const QPen markerPen = screen.pen();
  screen.save();
  screen.setRenderHint(QPainter::Antialiasing, false);
  screen.setFont(LabelFont());
  screen.setBackgroundMode(Qt::TransparentMode);
  screen.setPen(Qt::black);
  // A label at an edge is moved in so that the picture shows the whole number.
  const QFontMetrics metrics(screen.font());
  for (const CAxisLabel& label : AxisLabels(doc, f)) {
    // With W = 800, a label 50 pixels wide placed at x = 765 is pulled back to 750; the max keeps
    // the upper bound at 0 when the text is wider than the picture.
    const int x = std::clamp(label.at.x(), 0, std::max(0, W - metrics.horizontalAdvance(label.text)));
    const int y = std::clamp(label.at.y(), 0, std::max(0, H - metrics.height()));
    TextAt(screen, x, y, label.text);
  }

  // The axis marker in the lower-left corner.
  if (latLon) {
    TextAt(screen, 3, H - 30, "Lat");
    TextAt(screen, 5, H - 15, "Lon");
    screen.setPen(markerPen);
    screen.drawLine(3, H - 15, 25, H - 20);
  } else {
    TextAt(screen, 3, H - 22, "Y");
    TextAt(screen, 10, H - 15, "X");
    screen.setPen(markerPen);
    screen.drawLine(5, H - 5, 15, H - 20);
  }

  const bool xGrid = forceGrids || doc.showXGrid;
  const bool yGrid = forceGrids || doc.showYGrid;
  // N of 0 draws no grid even when grids are forced.
  if (N >= 1 && (xGrid || yGrid)) {
    screen.setPen(QPen(QColor(255, 255, 0), 1, Qt::DotLine));
    const CWorldWindow window{f.originX, f.originY, f.spanX, f.spanY};
    // Only planar positions labelled in degrees on a map rotated against north get slanted lines;
    // every other case gets StraightGrid at the label positions.
    if (latLon && doc.planarPositions && MapRotatedAgainstNorth(doc, window))
      SlantedGrid(doc, screen, f, N, xGrid, yGrid);
    else
      StraightGrid(screen, W, H, N, xGrid, yGrid);
  }
  screen.restore();
}

QImage BuildCompass(const CTesselDoc& doc) {
  // The compass for the document's current view window.
  return BuildCompass(doc, CWorldWindow{doc.viewOrigin.x, doc.viewOrigin.y, doc.viewSpan.x, doc.viewSpan.y});
}

QImage BuildCompass(const CTesselDoc& doc, const CWorldWindow& window) {
  QImage image(64, 64, QImage::Format_RGB32);
  image.fill(Qt::white);
  // CompassTilt supplies the offsets e and f that shift the arm ends, and the flags that choose
  // where the letters go.
  const CCompassTilt t = CompassTilt(doc, window);
  const int E = t.e, F = t.f;
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setFont(LabelFont());
  p.setBackgroundMode(Qt::TransparentMode);

  // The letters at the ends of the arms.
  QPoint northEnd = t.steepN ? QPoint(56, E + 25) : QPoint(E + 29, 0);
  QPoint southEnd = t.steepN ? QPoint(0, 25 - E) : QPoint(29 - E, 53);
  // With a steep north arm N and S sit at the right and left edges; otherwise they sit at top and
  // bottom, swapped when north is not up.
  if (!t.northUp && !t.steepN) std::swap(northEnd, southEnd);
  QPoint eastEnd, westEnd;
  // A steep east arm puts E and W at top and bottom; otherwise they go at the sides, swapped when
  // east is not to the right.
  if (t.steepE) {
    eastEnd = QPoint(29 - F, 0);
    westEnd = QPoint(F + 29, 53);
  } else {
    eastEnd = QPoint(54, 25 - F);
    westEnd = QPoint(0, F + 25);
    if (!t.eastRight) std::swap(eastEnd, westEnd);
  }
  p.setPen(Qt::black);
  TextAt(p, northEnd.x(), northEnd.y(), "N");
  TextAt(p, southEnd.x(), southEnd.y(), "S");
  TextAt(p, eastEnd.x(), eastEnd.y(), "E");
  TextAt(p, westEnd.x(), westEnd.y(), "W");

  // Arms, arrow heads and the centre.
  p.setPen(QPen(QColor(10, 200, 10), 1));
  p.drawLine(E + 32, 10, 36, 32);
  p.drawLine(10, F + 31, 31, 26);
  p.drawLine(31 - E, 53, 26, 31);
  p.drawLine(56, 32 - F, 32, 36);
  const QColor head(200, 200, 10);
  p.setPen(QPen(head, 1));
  p.setBrush(head);
  // Each head is a filled triangle at the outer end of one arm.
  const QPoint heads[4][3] = {{{E + 31, 10}, {26, 26}, {31, 31}},
                              {{10, F + 32}, {26, 36}, {31, 32}},
                              {{32 - E, 55}, {32, 32}, {36, 36}},
                              {{56, 31 - F}, {36, 26}, {32, 31}}};
  for (const auto& h : heads) p.drawPolygon(h, 3);
  const QColor centre(200, 20, 150);
  p.setPen(QPen(centre, 1));
  p.setBrush(centre);
  // QRect built from two corners includes both, so the centre disc is 10 by 10 pixels.
  p.drawEllipse(QRect(QPoint(26, 26), QPoint(35, 35)));
  return image;
}
