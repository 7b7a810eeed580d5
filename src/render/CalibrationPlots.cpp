/*
 * Draws two plots of a calibration result: measured against predicted path loss, and the residual
 * against log distance with per-bin means. A station below zero plots every station's points
 * against the joint fit's prediction, otherwise only that station's points against its own. The
 * Axes functions size each plot from the points the fit used. The Paint functions return false and
 * draw nothing when the result is not ok, the station has no fit or the axes are unusable, and the
 * Image functions then return a null image.
 */
#include "render/StationPlots.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "model/NumberText.h"
#include "render/CoverageDrawing.h"
#include "render/PlotParts.h"


using namespace plotparts;


namespace {

const QColor kDroppedColour(170, 170, 170);
const QColor kBinColour(30, 30, 30);

// A station absent from r.stations gives null, and both plots then refuse to draw.
const CCalibrationFit* FitOf(const CCalibrationResult& r, int station) {
  if (station < 0) return &r.joint;
  for (const CStationCalibration& c : r.stations)
    if (c.station == station) return &c.fit;
  return nullptr;
}

bool InPlot(const CCalibrationPoint& p, int station) { return station < 0 || p.station == station; }
double Predicted(const CCalibrationPoint& p, int station) { return station < 0 ? p.jointLossDb : p.stationLossDb; }

// Stations beyond the document's list, and the joint plot's legend entry, get a dark grey.
QColor StationColour(const CTesselData& doc, int station) {
  return station >= 0 && size_t(station) < doc.baseStations.size() ? PlotColour(doc, station) : QColor(60, 60, 60);
}

// The joint title appends the model's name and the station count, with "station" for exactly one
// and "stations together" otherwise.
std::string CalibrationTitle(const CTesselData& doc, const CCalibrationResult& r, int station, const char* what) {
  if (station >= 0) return PlotTitle(doc, station, what);
  return std::string(what) + ": " + PropagationModelName(r.model) + ", " + std::to_string(r.stations.size()) +
         (r.stations.size() == 1 ? " station" : " stations together");
}

// Used points are filled in their station's colour with a darker outline; dropped ones are hollow
// grey rings.
void DrawPoint(QPainter& p, const QPointF& at, const QColor& colour, bool used) {
  p.setPen(QPen(used ? colour.darker(150) : kDroppedColour, 1.1));
  p.setBrush(used ? QBrush(colour) : QBrush(Qt::NoBrush));
  p.drawEllipse(at, 2.8, 2.8);
}

}  // namespace

// The fitted statistics come first; the default constants' mean and deviation follow in brackets
// for comparison.
std::string CalibrationCaption(const CCalibrationFit& fit) {
  const CErrorStatistics& a = fit.after;
  return FormatShownNumber("Mean error %.2f dB, ", a.meanDb) + FormatNumber("\xcf\x83 %.2f dB, ", a.stdDevDb) +
         FormatNumber("RMS %.2f dB, ", a.rmsDb) + FormatNumber("r %.3f; ", a.correlation) + std::to_string(a.count) +
         " points (default constants: " + FormatNumber("mean %.2f dB, ", fit.before.meanDb) +
         FormatNumber("\xcf\x83 %.2f dB)", fit.before.stdDevDb);
}

CPlotAxes CalibrationScatterAxes(const CCalibrationResult& r, int station, const QRectF& target) {
  CPlotAxes a;
  a.area = PlotArea(target);
  // Both the measured and the predicted value of each used point widen one shared range; when none
  // is finite, high stays below low.
  double low = 1e300, high = -1e300;
  for (const CCalibrationPoint& point : r.points) {
    if (!InPlot(point, station) || point.drop != CalibrationDrop::None) continue;
    for (double v : {point.pathLossDb, Predicted(point, station)}) {
      if (!std::isfinite(v)) continue;
      low = std::min(low, v);
      high = std::max(high, v);
    }
  }
  if (!(high >= low)) {
    a.xHigh = a.xLow;  // nothing to plot
    return a;
  }
  LevelRange(a, low, high);
  // x copies y's range so both axes share one scale and the measured = predicted line runs corner
  // to corner.
  a.xLow = a.yLow;
  a.xHigh = a.yHigh;
  return a;
}

bool PaintCalibrationScatter(QPainter& p, const QRectF& target, const CTesselData& doc, const CCalibrationResult& r,
                             int station) {
  const CCalibrationFit* fit = FitOf(r, station);
  if (!r.ok || !fit) return false;
  const CPlotAxes a = CalibrationScatterAxes(r, station, target);
  if (!AxesUsable(a)) return false;
  const CFonts fonts = MakeFonts(p, target);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.fillRect(target, Qt::white);
  DrawLevelAxis(p, a, fonts, target, "Measured path loss (dB)");
  DrawLinearAxis(p, a, fonts, "Predicted path loss, tuned model (dB)");
  p.save();
  p.setClipRect(a.area);
  p.setPen(QPen(kPredictionColour, 1.4, Qt::DashLine));
  // The diagonal from (xLow, xLow) to (xHigh, xHigh); x holds the predicted loss and y the
  // measured one.
  p.drawLine(QPointF(a.PixelX(a.xLow), a.PixelY(a.xLow)), QPointF(a.PixelX(a.xHigh), a.PixelY(a.xHigh)));
  for (const CCalibrationPoint& point : r.points) {
    if (!InPlot(point, station) || point.drop != CalibrationDrop::None) continue;
    DrawPoint(p, QPointF(a.PixelX(Predicted(point, station)), a.PixelY(point.pathLossDb)),
              StationColour(doc, point.station), true);
  }
  p.restore();
  p.setPen(QPen(kFrameColour, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(a.area);
  DrawTitles(p, target, fonts, CalibrationTitle(doc, r, station, "Measured against predicted"),
             CalibrationCaption(*fit));
  DrawLegend(p, a, fonts,
             {{Mark::FilledDot, StationColour(doc, station),
               station < 0 ? "Averaged points used (each station its colour)" : "Averaged points used"},
              {Mark::Dashed, kPredictionColour, "Measured = predicted"}});
  p.restore();
  return true;
}

CPlotAxes CalibrationResidualAxes(const CCalibrationResult& r, int station, const QRectF& target) {
  CPlotAxes a;
  a.area = PlotArea(target);
  a.logX = true;
  double far = 0;
  double low = 1e300, high = -1e300;
  for (const CCalibrationPoint& point : r.points) {
    // far takes in dropped points too, so they stay on the distance axis, while the level range is
    // set by used points only.
    if (!InPlot(point, station) || !(point.distanceKm > 0) || !std::isfinite(point.distanceKm)) continue;
    far = std::max(far, point.distanceKm);
    const double residual = point.pathLossDb - Predicted(point, station);
    if (point.drop != CalibrationDrop::None || !std::isfinite(residual)) continue;
    low = std::min(low, residual);
    high = std::max(high, residual);
  }
  if (!(far > 0) || !(high >= low)) {
    a.xHigh = a.xLow;  // nothing to plot
    return a;
  }
  // The near end is the nearest plotted point at most kMaxDecades decades below far. With far 20
  // km and two decades allowed, points nearer than 0.2 km cannot stretch the axis and are drawn at
  // its left edge.
  double nearest = far;
  for (const CCalibrationPoint& point : r.points)
    if (InPlot(point, station) && point.distanceKm >= far * std::pow(10.0, -kMaxDecades))
      nearest = std::min(nearest, point.distanceKm);
  DistanceRange(a, nearest, far);
  // The level range is symmetric about zero: residuals from -4 to 9 dB give -9 to 9.
  const double reach = std::max(std::fabs(low), std::fabs(high));
  LevelRange(a, -reach, reach);
  return a;
}

bool PaintResidualPlot(QPainter& p, const QRectF& target, const CTesselData& doc, const CCalibrationResult& r,
                       int station) {
  const CCalibrationFit* fit = FitOf(r, station);
  if (!r.ok || !fit) return false;
  const CPlotAxes a = CalibrationResidualAxes(r, station, target);
  if (!AxesUsable(a)) return false;
  const CFonts fonts = MakeFonts(p, target);
  // xLow holds log10 of km (it is compared with log10 of a distance below), so this is the axis's
  // left end in km, used to clamp nearer points.
  const double lowest = std::pow(10.0, a.xLow);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.fillRect(target, Qt::white);
  DrawLevelAxis(p, a, fonts, target, "Measured - predicted path loss (dB)");
  DrawLogAxis(p, a, fonts, "Distance from the station (km, log scale)");
  p.save();
  p.setClipRect(a.area);
  // The distances the fit kept.
  p.setPen(QPen(kFrameColour, 1, Qt::DotLine));
  // The fit's minimum and maximum distances are marked only when strictly inside the axis.
  for (double d : {r.minDistanceKm, r.maxDistanceKm})
    if (std::log10(d) > a.xLow && std::log10(d) < a.xHigh)
      p.drawLine(QPointF(a.PixelX(d), a.area.top()), QPointF(a.PixelX(d), a.area.bottom()));
  // Dropped points first, so that the used ones stay on top.
  for (int pass = 0; pass < 2; ++pass) {
    for (const CCalibrationPoint& point : r.points) {
      const bool used = point.drop == CalibrationDrop::None;
      // Pass 0 draws the dropped points and pass 1 the used ones; dropped points may fall outside
      // the level range and are clipped.
      if (!InPlot(point, station) || used != (pass == 1) || !(point.distanceKm > 0)) continue;
      const double residual = point.pathLossDb - Predicted(point, station);
      if (!std::isfinite(residual)) continue;
      DrawPoint(p, QPointF(a.PixelX(std::max(point.distanceKm, lowest)), a.PixelY(residual)),
                StationColour(doc, point.station), used);
    }
  }
  p.setPen(QPen(kPredictionColour, 1.4, Qt::DashLine));
  p.drawLine(QPointF(a.area.left(), a.PixelY(0)), QPointF(a.area.right(), a.PixelY(0)));
  // Each distance bin's mean error with its deviation.
  p.setPen(QPen(kBinColour, 2));
  p.setBrush(kBinColour);
  for (const CDistanceBin& bin : fit->bins) {
    // A bin sits at the geometric mean of its ends, its centre on the log axis: 1 to 4 km gives 2
    // km. Its bar spans the mean ± one standard deviation.
    const double x = a.PixelX(std::sqrt(bin.fromKm * bin.toKm));
    const double mean = bin.after.meanDb;
    p.drawLine(QPointF(x, a.PixelY(mean - bin.after.stdDevDb)), QPointF(x, a.PixelY(mean + bin.after.stdDevDb)));
    p.drawRect(QRectF(x - 3.5, a.PixelY(mean) - 3.5, 7, 7));
  }
  p.restore();
  p.setPen(QPen(kFrameColour, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(a.area);
  DrawTitles(p, target, fonts, CalibrationTitle(doc, r, station, "Residuals"), CalibrationCaption(*fit));
  DrawLegend(p, a, fonts,
             {{Mark::FilledDot, StationColour(doc, station), "Used in the fit"},
              {Mark::HollowDot, kDroppedColour, "Dropped by the filters"},
              {Mark::Line, kBinColour, QString::fromUtf8("Bin mean \xc2\xb1 1\xcf\x83")}});
  p.restore();
  return true;
}

QImage CalibrationScatterImage(const CTesselData& doc, const CCalibrationResult& r, int station, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  // Drawing fails as a whole, giving a null QImage rather than a blank one.
  if (!PaintCalibrationScatter(painter, QRectF(QPointF(0, 0), QSizeF(size)), doc, r, station)) return {};
  return image;
}

QImage CalibrationResidualImage(const CTesselData& doc, const CCalibrationResult& r, int station, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  if (!PaintResidualPlot(painter, QRectF(QPointF(0, 0), QSizeF(size)), doc, r, station)) return {};
  return image;
}
