/*
 * Draws a station's path-loss plot and its route profile into any painter and rectangle, and can
 * wrap either one in an image. Each paint checks the model view and the station index, then builds
 * axes: PathLossAxes gives a log distance axis, RouteProfileAxes a linear distance or time axis.
 * If AxesUsable rejects them, the paint gives up. Otherwise it paints the white background, level
 * axis, x axis, clipped data, frame, titles and legend inside one save/restore pair. PlotArea and
 * MakeFonts size the text and margins from the same clamped share of the target height. The
 * overloads without a view describe the station's model first.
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

namespace plotparts {


// A non-positive scale falls back to 1, so the unit is metres.
double UnitMetres(const CTesselData& doc) { return doc.metresPerUnit > 0 ? doc.metresPerUnit : 1.0; }
bool InFeet(const CTesselData& doc) { return UnitMetres(doc) <= 0.5; }

// 1, 2 or 5 times a power of ten, near span / count.
double NiceStep(double span, int count) {
  // Zero, negative, NaN or infinite spans get step 1.
  if (!(span > 0) || !std::isfinite(span)) return 1;
  const double raw = span / count;
  // For example, span 37 and count 8 give raw 4.625 and power 1; 1 and 2 fall short, so the step
  // is 5.
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0})
    if (m * power >= raw) return m * power;
  // Reached when raw exceeds 5 times its power; raw 7 gives 10.
  return 10 * power;
}

// Rounds a range out to whole steps and returns the step.
double RoundOut(double& low, double& high, int count) {
  // An empty or reversed range is widened by 1 each way so that NiceStep has a span to work on.
  if (!(high > low)) {
    low -= 1;
    high += 1;
  }
  const double step = NiceStep(high - low, count);
  // For example, -93.2 .. -41.8 with count 8 gives step 10 and the range -100 .. -40.
  low = std::floor(low / step) * step;
  high = std::ceil(high / step) * step;
  return step;
}

// The ticks of a linear axis: whole steps from low to high, each computed from its index
// (a running sum would drift, and never end when the step vanishes beside the values).
// None for a range or step that is not finite, or more than a plot can show.
std::vector<double> AxisTicks(double low, double high, double step) {
  constexpr double kMaxTicks = 200;
  std::vector<double> ticks;
  if (!std::isfinite(low) || !std::isfinite(high) || !std::isfinite(step) || !(step > 0) || high < low) return ticks;
  // The 1e-9 slack keeps an end that is a whole step up to rounding. For example, 0.3 / 0.1 is
  // 2.9999999999999996, which floor alone would turn into 2, dropping the 0.3 tick.
  const double first = std::ceil(low / step - 1e-9);
  const double last = std::floor(high / step + 1e-9);
  // The cap holds the count to about 200 ticks, so a tiny step over a wide range yields none
  // instead of a huge vector.
  if (!std::isfinite(first) || !std::isfinite(last) || last - first > kMaxTicks) return ticks;
  for (double k = first; k <= last; ++k) ticks.push_back(k * step);
  return ticks;
}

// Axes a plot can be drawn on: finite, with room between the ends.
bool AxesUsable(const CPlotAxes& a) {
  for (double v : {a.xLow, a.xHigh, a.yLow, a.yHigh})
    if (!std::isfinite(v)) return false;
  // A log axis over more decades than doubles hold is no axis either.
  return a.xHigh > a.xLow && a.yHigh > a.yLow && (!a.logX || (a.xLow > -400 && a.xHigh < 400));
}

// A tick label without trailing noise: "0.2", "50", "1000".
QString TickText(double value, double step) {
  // Values within a millionth of a step of zero are set to zero so rounding noise does not print
  // as a signed zero.
  if (std::fabs(value) < step * 1e-6) value = 0;
  // Decimals follow the step. A step of 1 or more gives 0, 0.2 gives ceil(0.699) = 1, and 0.05
  // gives ceil(1.301) = 2. The count is capped at 6 below.
  const int decimals = step >= 1 ? 0 : int(std::ceil(-std::log10(step) - 1e-9));
  return QString::fromStdString(FormatNumber(("%." + std::to_string(std::min(decimals, 6)) + "f").c_str(), value));
}


CFonts MakeFonts(const QPainter& painter, const QRectF& target) {
  CFonts f;
  f.text = painter.font();
  // The text size is the target height times kTextShare, clamped to the pixel limits. The title is
  // bold and 1.2 times larger, and line is the text font's height.
  f.text.setPixelSize(int(std::clamp(target.height() * kTextShare, kMinTextPx, kMaxTextPx)));
  f.title = f.text;
  f.title.setBold(true);
  f.title.setPixelSize(int(f.text.pixelSize() * 1.2));
  f.line = QFontMetricsF(f.text).height();
  return f;
}

// The plotting rectangle: room above for the title and the caption, left for the level
// labels and their title, below for the distance labels and their title.
QRectF PlotArea(const QRectF& target) {
  // Repeats MakeFonts' clamped size times 1.25 so margins scale with the text. With size 12, line
  // is 15, giving top 52.5, left 79 and bottom 48; width and height are kept at 10 or more.
  const double line = std::clamp(target.height() * kTextShare, kMinTextPx, kMaxTextPx) * 1.25;
  const double top = 8 + 1.3 * line + line + 10;
  const double left = 8 + line + 8 + 3.2 * line;
  const double bottom = 8 + 2 * line + 10;
  const double right = 16;
  return QRectF(target.left() + left, target.top() + top, std::max(10.0, target.width() - left - right),
                std::max(10.0, target.height() - top - bottom));
}

void DrawTitles(QPainter& p, const QRectF& target, const CFonts& fonts, const std::string& title,
                const std::string& caption) {
  // The title goes on the first line in the title font, and the caption goes directly below in the
  // text font.
  p.setPen(kTextColour);
  p.setFont(fonts.title);
  const double titleLine = QFontMetricsF(fonts.title).height();
  p.drawText(QRectF(target.left() + 8, target.top() + 6, target.width() - 16, titleLine),
             Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(title));
  p.setFont(fonts.text);
  p.drawText(QRectF(target.left() + 8, target.top() + 8 + titleLine, target.width() - 16, fonts.line),
             Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(caption));
}

// Level grid lines, labels and title (any quantity in dB up the side).
void DrawLevelAxis(QPainter& p, const CPlotAxes& a, const CFonts& fonts, const QRectF& target,
                   const QString& title) {
  // Uses the step LevelRange stored, so the ticks land on the rounded ends; otherwise it falls
  // back to a fresh step.
  const double step = a.yStep > 0 ? a.yStep : NiceStep(a.yHigh - a.yLow, 8);
  p.setFont(fonts.text);
  for (double v : AxisTicks(a.yLow, a.yHigh, step)) {
    const double y = a.PixelY(v);
    p.setPen(kGridColour);
    p.drawLine(QPointF(a.area.left(), y), QPointF(a.area.right(), y));
    p.setPen(kTextColour);
    // Labels are right-aligned in the strip left of the plot area, 6 pixels from it.
    p.drawText(QRectF(target.left(), y - fonts.line / 2, a.area.left() - target.left() - 6, fonts.line),
               Qt::AlignRight | Qt::AlignVCenter, TickText(v, step));
  }
  p.save();
  // The title is rotated to read bottom to top and is centred on the plot area's height.
  p.translate(target.left() + 8 + fonts.line / 2, a.area.center().y());
  p.rotate(-90);
  p.drawText(QRectF(-a.area.height() / 2, -fonts.line / 2, a.area.height(), fonts.line), Qt::AlignCenter, title);
  p.restore();
}

// A linear x axis: grid, labels and title.
void DrawLinearAxis(QPainter& p, const CPlotAxes& a, const CFonts& fonts, const QString& title) {
  // The x range is not rounded out, so ticks need not fall on the ends.
  const double step = NiceStep(a.xHigh - a.xLow, 8);
  p.setFont(fonts.text);
  for (double v : AxisTicks(a.xLow, a.xHigh, step)) {
    const double x = a.PixelX(v);
    p.setPen(kGridColour);
    p.drawLine(QPointF(x, a.area.top()), QPointF(x, a.area.bottom()));
    p.setPen(kTextColour);
    // Each label gets a 120-pixel box centred on its tick.
    p.drawText(QRectF(x - 60, a.area.bottom() + 4, 120, fonts.line), Qt::AlignHCenter | Qt::AlignTop,
               TickText(v, step));
  }
  p.setPen(kTextColour);
  p.drawText(QRectF(a.area.left(), a.area.bottom() + 6 + fonts.line, a.area.width(), fonts.line + 4),
             Qt::AlignHCenter | Qt::AlignTop, title);
}

// A log axis: a grid line at every 1..9 times a power of ten; labels at the powers of
// ten first, then at 2 and 5, then (when less than a decade and a half is shown) at the
// other digits, each where it does not overlap one already placed.
void DrawLogAxis(QPainter& p, const CPlotAxes& a, const CFonts& fonts, const QString& title) {
  // xLow and xHigh are in decades (log10 of the distance).
  const bool everyDigit = a.xHigh - a.xLow < 1.5;
  const QFontMetricsF metrics(fonts.text);
  p.setFont(fonts.text);
  struct CTick {
    double value;
    double power;
    int rank;
  };
  std::vector<CTick> ticks;
  // Floor and ceil cover the partial decades at both ends.
  for (int decade = int(std::floor(a.xLow)); decade <= int(std::ceil(a.xHigh)); ++decade) {
    const double power = std::pow(10.0, decade);
    for (int m = 1; m <= 9; ++m) {
      const double value = m * power;
      const double t = std::log10(value);
      if (t < a.xLow - 1e-9 || t > a.xHigh + 1e-9) continue;
      const double x = a.PixelX(value);
      // Grid lines at powers of ten are drawn slightly darker.
      p.setPen(m == 1 ? kGridColour.darker(112) : kGridColour);
      p.drawLine(QPointF(x, a.area.top()), QPointF(x, a.area.bottom()));
      const int rank = m == 1 ? 0 : (m == 2 || m == 5) ? 1 : 2;
      if (rank < 2 || everyDigit) ticks.push_back({value, power, rank});
    }
  }
  // The stable sort keeps left-to-right order within a rank. Powers of ten are therefore placed
  // first and win every overlap, then 2 and 5, then the other digits.
  std::stable_sort(ticks.begin(), ticks.end(), [](const CTick& l, const CTick& r) { return l.rank < r.rank; });
  std::vector<std::pair<double, double>> placed;
  p.setPen(kTextColour);
  for (const CTick& tick : ticks) {
    // Using the power as the step gives 20 no decimals and 0.2 one.
    const QString text = TickText(tick.value, tick.power);
    const double x = a.PixelX(tick.value);
    const double w = metrics.horizontalAdvance(text);
    // Each label claims its width plus 4 pixels of padding on either side.
    const double left = x - w / 2 - 4;
    const double right = x + w / 2 + 4;
    bool overlaps = false;
    // A label is tested against every label already placed, not just its neighbour, because the
    // placing order is by rank rather than by x.
    for (const auto& [l, r] : placed) overlaps = overlaps || (left < r && l < right);
    if (overlaps) continue;
    placed.push_back({left, right});
    p.drawText(QRectF(x - w / 2 - 2, a.area.bottom() + 4, w + 4, fonts.line), Qt::AlignHCenter | Qt::AlignTop, text);
  }
  p.setPen(kTextColour);
  p.drawText(QRectF(a.area.left(), a.area.bottom() + 6 + fonts.line, a.area.width(), fonts.line + 4),
             Qt::AlignHCenter | Qt::AlignTop, title);
}


void DrawLegend(QPainter& p, const CPlotAxes& a, const CFonts& fonts, const std::vector<CLegendEntry>& entries) {
  const QFontMetricsF metrics(fonts.text);
  double textWidth = 0;
  for (const auto& e : entries) textWidth = std::max(textWidth, metrics.horizontalAdvance(e.text));
  const double sample = 2 * fonts.line;
  // The box sits in the plot area's top right corner and is as wide as the widest text plus the
  // sample and padding.
  const QRectF box(a.area.right() - textWidth - sample - 24, a.area.top() + 8, textWidth + sample + 16,
                   entries.size() * fonts.line + 8);
  p.setPen(QPen(kGridColour.darker(120), 1));
  p.setBrush(QColor(255, 255, 255, 225));
  p.drawRect(box);
  p.setFont(fonts.text);
  for (size_t i = 0; i < entries.size(); ++i) {
    const CLegendEntry& e = entries[i];
    // Row i is centred half a line into its slot, below a 4-pixel top inset.
    const double y = box.top() + 4 + (double(i) + 0.5) * fonts.line;
    const double x0 = box.left() + 6;
    switch (e.mark) {
      case Mark::Line:
      case Mark::Dashed:
        p.setPen(QPen(e.colour, 2, e.mark == Mark::Dashed ? Qt::DashLine : Qt::SolidLine));
        p.drawLine(QPointF(x0, y), QPointF(x0 + sample, y));
        break;
      case Mark::Band:
        p.setPen(Qt::NoPen);
        p.setBrush(e.colour);
        p.drawRect(QRectF(x0, y - fonts.line / 3, sample, 2 * fonts.line / 3));
        break;
      case Mark::FilledDot:
      case Mark::HollowDot:
        p.setPen(QPen(e.mark == Mark::FilledDot ? e.colour.darker(150) : e.colour, 1.2));
        p.setBrush(e.mark == Mark::FilledDot ? QBrush(e.colour) : QBrush(Qt::NoBrush));
        p.drawEllipse(QPointF(x0 + sample / 2, y), 3.5, 3.5);
        break;
    }
    p.setPen(kTextColour);
    p.drawText(QRectF(x0 + sample + 6, y - fonts.line / 2, textWidth + 4, fonts.line), Qt::AlignLeft | Qt::AlignVCenter,
               e.text);
  }
}

// The band and the line of the model across the whole log axis, in the plot's clip.
void DrawModel(QPainter& p, const CPlotAxes& a, const CStationModelView& v, double unit, const QColor& colour) {
  // Axis ends are converted from decades to display units; multiplying by unit gives the metres
  // the model takes.
  const double leftUnits = std::pow(10.0, a.xLow);
  const double rightUnits = std::pow(10.0, a.xHigh);
  auto level = [&](double units, double offset) { return ModelLevelDbm(v.slope, v.intercept, units * unit) + offset; };
  // The band is drawn only for a finite, positive sigma. It is a quadrilateral through the model
  // plus and minus sigma at both axis ends.
  if (std::isfinite(v.sigma) && v.sigma > 0) {
    QPolygonF band;
    band << QPointF(a.PixelX(leftUnits), a.PixelY(level(leftUnits, v.sigma)))
         << QPointF(a.PixelX(rightUnits), a.PixelY(level(rightUnits, v.sigma)))
         << QPointF(a.PixelX(rightUnits), a.PixelY(level(rightUnits, -v.sigma)))
         << QPointF(a.PixelX(leftUnits), a.PixelY(level(leftUnits, -v.sigma)));
    QColor fill = colour;
    fill.setAlpha(48);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPolygon(band);
  }
  p.setPen(QPen(colour, 2));
  // The model line is drawn between its two end levels at the axis ends.
  p.drawLine(QPointF(a.PixelX(leftUnits), a.PixelY(level(leftUnits, 0))),
             QPointF(a.PixelX(rightUnits), a.PixelY(level(rightUnits, 0))));
}

QColor PlotColour(const CTesselData& doc, int station) { return QColorOf(doc.baseStations[size_t(station)].colour); }

// The log-distance axis of a plot from the nearest to the farthest distance (both > 0): at
// least kMinDecades wide, centred when narrower, with a margin either side.
void DistanceRange(CPlotAxes& a, double nearest, double far) {
  double low = std::log10(nearest);
  double high = std::log10(far);
  // A span narrower than kMinDecades is widened to exactly kMinDecades, keeping its middle.
  if (high - low < kMinDecades) {
    const double middle = (low + high) / 2;
    low = middle - kMinDecades / 2;
    high = middle + kMinDecades / 2;
  }
  // The margin is 4% per side; a span of 2 decades gets 0.08 decades at each end.
  const double margin = 0.04 * (high - low);
  a.xLow = low - margin;
  a.xHigh = high + margin;
}

// The level axis of a plot over the levels lowLevel .. highLevel (none: high below low), with a
// margin and rounded out to whole steps.
void LevelRange(CPlotAxes& a, double lowLevel, double highLevel) {
  // A reversed or non-finite range becomes -80 .. -80. The pad of at least 1 then gives -81 ..
  // -79, which RoundOut keeps with step 0.5.
  if (!(highLevel >= lowLevel) || !std::isfinite(lowLevel) || !std::isfinite(highLevel)) lowLevel = highLevel = -80;
  const double pad = std::max(1.0, 0.04 * (highLevel - lowLevel));
  a.yLow = lowLevel - pad;
  a.yHigh = highLevel + pad;
  a.yStep = RoundOut(a.yLow, a.yHigh, 8);
}

}  // namespace plotparts

using namespace plotparts;

std::string PlotTitle(const CTesselData& doc, int station, const char* what) {
  const CAPInfo& bs = doc.baseStations[size_t(station)];
  // The frequency is shown with four decimals; the name is added only when it is set.
  std::string text = what + FormatNumber(": %.4f MHz", bs.frequencyMHz);
  if (!bs.name.empty()) text += ", " + bs.name;
  return text;
}

std::string PathLossCaption(const CStationModelView& v) {
  const int n = int(v.levelDbm.size());
  // The plot is where a fit is judged, so the exponent is shown whatever the slope; the
  // caption's last words say when the slope is too shallow to be used.
  std::string caption = FormatNumber("Slope %.1f dB/decade ", v.slope) + FormatNumber("(exponent %.2f), ", v.slope / -10) +
                        FormatNumber("%.1f dBm at 1 m, ", v.intercept) + FormatNumber("\xcf\x83 %.1f dB; ", v.sigma) +
                        std::to_string(n) + " points";
  // Says whether every point is in the fit set or states how many are.
  caption += v.fitSetCount == n ? " (all in the fit set)" : ", " + std::to_string(v.fitSetCount) + " in the fit set";
  if (!v.plausible) caption += "; implausible slope, not used for coverage";
  return caption;
}

std::string RouteProfileCaption(const CStationModelView& v) {
  return std::to_string(v.levelDbm.size()) + " averaged points along the route; model " +
         FormatNumber("%.1f dB/decade, ", v.slope) + FormatNumber("%.1f dBm at 1 m, ", v.intercept) +
         FormatNumber("\xcf\x83 %.1f dB", v.sigma);
}

double CPlotAxes::PixelX(double value) const {
  // On a log axis, value is in display units and xLow/xHigh are in decades.
  const double t = logX ? std::log10(value) : value;
  return area.left() + (t - xLow) / (xHigh - xLow) * area.width();
}

double CPlotAxes::PixelY(double levelDbm) const {
  // Higher levels map upward because pixel y grows downward.
  return area.bottom() - (levelDbm - yLow) / (yHigh - yLow) * area.height();
}

bool ProfileHasTimes(const CStationModelView& view) { return !view.routeSeconds.empty(); }

CPlotAxes PathLossAxes(const CTesselData& doc, const CStationModelView& view, const QRectF& target) {
  CPlotAxes a;
  a.area = PlotArea(target);
  a.logX = true;
  const double unit = UnitMetres(doc);
  double far = 0;
  // far is the largest finite distance in display units; it stays 1 when there is none above zero.
  for (double d : view.distanceMetres)
    if (std::isfinite(d / unit)) far = std::max(far, d / unit);
  if (!(far > 0)) far = 1;
  double nearest = far;
  for (double d : view.distanceMetres)
    if (d / unit >= far * std::pow(10.0, -kMaxDecades)) nearest = std::min(nearest, d / unit);
  DistanceRange(a, nearest, far);

  // With no levels and no finite model, the sentinels stay reversed and LevelRange falls back to
  // -80.
  double lowLevel = 1e300, highLevel = -1e300;
  for (double level : view.levelDbm) {
    lowLevel = std::min(lowLevel, level);
    highLevel = std::max(highLevel, level);
  }
  const double sigma = std::isfinite(view.sigma) ? std::fabs(view.sigma) : 0;
  // The model plus and minus sigma at both axis ends widens the level range so the band fits.
  for (double t : {a.xLow, a.xHigh}) {
    const double model = ModelLevelDbm(view.slope, view.intercept, std::pow(10.0, t) * unit);
    if (!std::isfinite(model)) continue;
    lowLevel = std::min(lowLevel, model - sigma);
    highLevel = std::max(highLevel, model + sigma);
  }
  LevelRange(a, lowLevel, highLevel);
  return a;
}

CPlotAxes RouteProfileAxes(const CTesselData& doc, const CStationModelView& view, const QRectF& target,
                           ProfileAxis along) {
  CPlotAxes a;
  a.area = PlotArea(target);
  // Time is used only when the view has times; otherwise the axis shows distance, as
  // PaintRouteProfile also does.
  const bool byTime = along == ProfileAxis::Time && ProfileHasTimes(view);
  // The last entry is taken as the route's end, shown in minutes or in display units.
  const double end = byTime ? view.routeSeconds.back() / 60
                            : (view.routeMetres.empty() ? 0 : view.routeMetres.back()) / UnitMetres(doc);
  a.xLow = 0;
  // An empty, zero or non-finite end gives a 0 .. 1 axis.
  a.xHigh = end > 0 && std::isfinite(end) ? end : 1;
  double lowLevel = 1e300, highLevel = -1e300;
  for (size_t k = 0; k < view.levelDbm.size(); ++k) {
    // distanceMetres is indexed alongside levelDbm, so both must have the same length.
    const double predicted = ModelLevelDbm(view.slope, view.intercept, view.distanceMetres[k]);
    for (double level : {view.levelDbm[k], predicted}) {
      if (!std::isfinite(level)) continue;
      lowLevel = std::min(lowLevel, level);
      highLevel = std::max(highLevel, level);
    }
  }
  LevelRange(a, lowLevel, highLevel);
  return a;
}

bool PaintPathLossPlot(QPainter& p, const QRectF& target, const CTesselData& doc, int station) {
  return PaintPathLossPlot(p, target, doc, station, DescribeStationModel(doc, station));
}

bool PaintPathLossPlot(QPainter& p, const QRectF& target, const CTesselData& doc, int station,
                       const CStationModelView& v) {
  // Rejects a view without a model and any station index outside the list.
  if (!v.hasModel || station < 0 || size_t(station) >= doc.baseStations.size()) return false;
  const CPlotAxes a = PathLossAxes(doc, v, target);
  if (!AxesUsable(a)) return false;
  const double unit = UnitMetres(doc);
  const QColor colour = PlotColour(doc, station);
  const CFonts fonts = MakeFonts(p, target);

  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.fillRect(target, Qt::white);
  DrawLevelAxis(p, a, fonts, target);
  DrawLogAxis(p, a, fonts, QString("Distance from the model position (%1, log scale)").arg(InFeet(doc) ? "ft" : "m"));

  // The inner save limits the clip to the data drawing; the frame and legend below are drawn
  // unclipped.
  p.save();
  p.setClipRect(a.area);
  DrawModel(p, a, v, unit, colour);
  // The points outside the fit set first, so that the fit set stays on top.
  const double lowestUnits = std::pow(10.0, a.xLow);
  // Pass 0 draws hollow points outside the fit set, and pass 1 draws filled ones in it.
  for (int pass = 0; pass < 2; ++pass) {
    const bool fitSet = pass == 1;
    p.setPen(QPen(fitSet ? colour.darker(150) : kOutsideFitSetColour, 1.2));
    p.setBrush(fitSet ? QBrush(colour) : QBrush(Qt::NoBrush));
    for (size_t k = 0; k < v.levelDbm.size(); ++k) {
      if (v.inFitSet[k] != fitSet) continue;
      // Points nearer than the axis start are pinned to its left edge.
      const double units = std::max(v.distanceMetres[k] / unit, lowestUnits);
      p.drawEllipse(QPointF(a.PixelX(units), a.PixelY(v.levelDbm[k])), 3.2, 3.2);
    }
  }
  p.restore();

  p.setPen(QPen(kFrameColour, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(a.area);
  const int n = int(v.levelDbm.size());
  DrawTitles(p, target, fonts, PlotTitle(doc, station, "Path loss"),
             PathLossCaption(v));
  QColor band = colour;
  band.setAlpha(48);
  std::vector<CLegendEntry> legend = {{Mark::FilledDot, colour, "Averaged points (fit set)"}};
  // The hollow-dot entry appears only when some points lie outside the fit set.
  if (v.fitSetCount != n) legend.push_back({Mark::HollowDot, kOutsideFitSetColour, "Outside the fit set"});
  legend.push_back({Mark::Line, colour, "Fitted model"});
  legend.push_back({Mark::Band, band,
                    QString::fromUtf8("\xc2\xb1"
                                      "1\xcf\x83")});
  DrawLegend(p, a, fonts, legend);
  p.restore();
  return true;
}

bool PaintRouteProfile(QPainter& p, const QRectF& target, const CTesselData& doc, int station, ProfileAxis along) {
  return PaintRouteProfile(p, target, doc, station, DescribeStationModel(doc, station), along);
}

bool PaintRouteProfile(QPainter& p, const QRectF& target, const CTesselData& doc, int station,
                       const CStationModelView& v, ProfileAxis along) {
  if (!v.hasModel || station < 0 || size_t(station) >= doc.baseStations.size()) return false;
  // Must match RouteProfileAxes' choice so that xOf uses the same quantity as the axis.
  const bool byTime = along == ProfileAxis::Time && ProfileHasTimes(v);
  const CPlotAxes a = RouteProfileAxes(doc, v, target, along);
  if (!AxesUsable(a)) return false;
  const double unit = UnitMetres(doc);
  const QColor colour = PlotColour(doc, station);
  const CFonts fonts = MakeFonts(p, target);
  // Converts point k to the x pixel, in minutes or in display units.
  auto xOf = [&](size_t k) { return a.PixelX(byTime ? v.routeSeconds[k] / 60 : v.routeMetres[k] / unit); };

  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.fillRect(target, Qt::white);
  DrawLevelAxis(p, a, fonts, target);
  DrawLinearAxis(p, a, fonts,
                 byTime ? QString("Time since the first point (min)")
                        : QString("Distance driven (%1)").arg(InFeet(doc) ? "ft" : "m"));
  p.save();
  p.setClipRect(a.area);
  QPolygonF measured, predicted;
  for (size_t k = 0; k < v.levelDbm.size(); ++k) {
    measured << QPointF(xOf(k), a.PixelY(v.levelDbm[k]));
    predicted << QPointF(xOf(k), a.PixelY(ModelLevelDbm(v.slope, v.intercept, v.distanceMetres[k])));
  }
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(colour, 1.6));
  p.drawPolyline(measured);
  p.setPen(QPen(kPredictionColour, 1.4, Qt::DashLine));
  p.drawPolyline(predicted);
  // Dots only where they stand apart; a long drive reads better as a line.
  if (measured.size() * kMinDotSpacingPx <= a.area.width()) {
    p.setPen(QPen(colour.darker(150), 1));
    p.setBrush(colour);
    for (const QPointF& point : measured) p.drawEllipse(point, 2.2, 2.2);
  }
  p.restore();

  p.setPen(QPen(kFrameColour, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(a.area);
  DrawTitles(p, target, fonts, PlotTitle(doc, station, "Route profile"), RouteProfileCaption(v));
  DrawLegend(p, a, fonts,
             {{Mark::Line, colour, "Measured (averaged)"}, {Mark::Dashed, kPredictionColour, "Model prediction"}});
  p.restore();
  return true;
}

QImage PlotImage(QSize size, const std::function<bool(QPainter&, const QRectF&)>& paint) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  // The paint gets the whole image as its target; a false return turns the result into a null
  // image.
  const bool drawn = paint(painter, QRectF(QPointF(0, 0), QSizeF(size)));
  painter.end();
  return drawn ? image : QImage();
}

QImage PathLossImage(const CTesselData& doc, int station, QSize size) {
  // The station is clamped to 0 before the size_t conversion; negative indices are then rejected.
  if (!StationHasModel(doc, size_t(std::max(station, 0))) || station < 0) return {};
  return PlotImage(size, [&](QPainter& p, const QRectF& r) { return PaintPathLossPlot(p, r, doc, station); });
}

QImage RouteProfileImage(const CTesselData& doc, int station, QSize size, ProfileAxis along) {
  if (!StationHasModel(doc, size_t(std::max(station, 0))) || station < 0) return {};
  return PlotImage(size, [&](QPainter& p, const QRectF& r) { return PaintRouteProfile(p, r, doc, station, along); });
}
