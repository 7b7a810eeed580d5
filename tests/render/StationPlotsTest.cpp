#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <limits>

#include "analysis/Fitting.h"
#include "render/StationPlots.h"

namespace {

constexpr double kSlope = -30;
constexpr double kIntercept = -40;
constexpr double kSpread = 3;         // dB above and below the model, in pairs at each distance
constexpr COLORREF kBlue = 0xFF0000;  // red in the lowest byte
const QSize kSize(1000, 650);

double Model(double metres) { return kSlope * std::log10(metres) + kIntercept; }

// A processed planar GPS project whose one station, placed at (0, 0), has two points at
// each of 41 distances from 10 m to 1 km (0.05 decade apart), one 3 dB above the model
// and one 3 dB below, so that the fit gives the model exactly and sigma = 3 sqrt(82/81).
CTesselData SyntheticStation(int pairs = 41) {
  CTesselData doc;
  doc.planarPositions = 1;
  doc.dataKind = kDataGps;
  doc.resultsValid = 1;
  doc.metresPerUnit = 1.0;
  doc.baseStations.resize(1);
  doc.channels.resize(1);
  CAPInfo& bs = doc.baseStations[0];
  bs.frequencyMHz = 851.025;
  bs.name = "Synthetic";
  bs.colour = kBlue;
  bs.isLocated = 1;
  for (int i = 0; i < pairs; ++i) {
    const double d = 10 * std::pow(10.0, i / 20.0);
    const double angle = 0.7 * i;
    bs.points.emplace_back(d * std::sin(angle), d * std::cos(angle), Model(d) + kSpread, 1);
    bs.points.emplace_back(-d * std::sin(angle), -d * std::cos(angle), Model(d) - kSpread, 1);
  }
  const CModelFit fit = FitLocatedModel(doc, bs, nullptr);
  bs.pathLossSlopeDb = fit.slope;
  bs.pathLossInterceptDb = fit.intercept;
  bs.shadowingSigmaDb = fit.sigma;
  return doc;
}

bool IsLine(QRgb c) { return qBlue(c) > 200 && qRed(c) < 90 && qGreen(c) < 90; }
// The band's tint (station blue over white or over a grid line), or the line itself.
bool IsTinted(QRgb c) { return qBlue(c) - qRed(c) > 25; }

// The rows of the tinted run through row `through` in column x.
std::pair<int, int> TintedRun(const QImage& image, int x, int through) {
  int top = through;
  int bottom = through;
  while (top > 0 && IsTinted(image.pixel(x, top - 1))) --top;
  while (bottom + 1 < image.height() && IsTinted(image.pixel(x, bottom + 1))) ++bottom;
  return {top, bottom};
}

}  // namespace

TEST(StationPlots, TheSyntheticStationFitsItsModel) {
  const CTesselData doc = SyntheticStation();
  const CAPInfo& bs = doc.baseStations[0];
  EXPECT_NEAR(bs.pathLossSlopeDb, kSlope, 1e-9);
  EXPECT_NEAR(bs.pathLossInterceptDb, kIntercept, 1e-9);
  EXPECT_NEAR(bs.shadowingSigmaDb, kSpread * std::sqrt(82.0 / 81.0), 1e-9);
}

TEST(StationPlots, FittedLineAndBandLieWhereTheModelPutsThem) {
  // In metres and in feet: the axis is in display units, the model in metres.
  for (double unit : {1.0, 0.3048}) {
    CTesselData doc = SyntheticStation();
    doc.metresPerUnit = unit;
    const double sigma = doc.baseStations[0].shadowingSigmaDb;
    const QImage image = PathLossImage(doc, 0, kSize);
    ASSERT_FALSE(image.isNull());
    const CPlotAxes axes = PathLossAxes(doc, DescribeStationModel(doc, 0), QRectF(QPointF(0, 0), QSizeF(kSize)));
    // Two distances half-way between the points' distances, away from their marks.
    for (double metres : {10 * std::pow(10.0, 10.5 / 20), 10 * std::pow(10.0, 30.5 / 20)}) {
      const int x = int(std::lround(axes.PixelX(metres / unit)));
      const double lineY = axes.PixelY(Model(metres));
      const int row = int(std::lround(lineY));
      ASSERT_TRUE(axes.area.contains(x, row));
      bool onLine = false;
      for (int y = row - 1; y <= row + 1; ++y) onLine = onLine || IsLine(image.pixel(x, y));
      EXPECT_TRUE(onLine) << "unit " << unit << ", " << metres << " m: no line pixel near row " << row;
      // The band reaches sigma above and below the line.
      const auto [top, bottom] = TintedRun(image, x, row);
      EXPECT_NEAR(top, axes.PixelY(Model(metres) + sigma), 1.5) << unit << ", " << metres;
      EXPECT_NEAR(bottom, axes.PixelY(Model(metres) - sigma), 1.5) << unit << ", " << metres;
      // A band of sigma 3 dB is several pixels wide on this axis, so the test measures it.
      EXPECT_GT(bottom - top, 10);
    }
  }
}

TEST(StationPlots, AStationWithTwentyPointsGetsNoPlot) {
  CTesselData doc = SyntheticStation(10);  // 20 points
  ASSERT_EQ(doc.baseStations[0].points.size(), 20u);
  EXPECT_EQ(NoModelReason(doc, 0), "No propagation model: 20 averaged points; a model needs more than 20.");
  EXPECT_TRUE(PathLossImage(doc, 0, kSize).isNull());
  EXPECT_TRUE(RouteProfileImage(doc, 0, kSize).isNull());
  QImage image(kSize, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  EXPECT_FALSE(PaintPathLossPlot(painter, QRectF(0, 0, 1000, 650), doc, 0));
  EXPECT_FALSE(PaintRouteProfile(painter, QRectF(0, 0, 1000, 650), doc, 0));
  painter.end();
  QImage blank(kSize, QImage::Format_RGB32);
  blank.fill(Qt::white);
  EXPECT_EQ(image, blank);  // nothing half-drawn
  // One more pair makes a model.
  EXPECT_FALSE(PathLossImage(SyntheticStation(11), 0, kSize).isNull());
}

TEST(StationPlots, RouteProfileRunsAlongTheRouteInDisplayUnitsOrMinutes) {
  CTesselData doc = SyntheticStation();
  doc.metresPerUnit = 0.3048;
  CStationModelView view = DescribeStationModel(doc, 0);
  const QRectF target(QPointF(0, 0), QSizeF(kSize));
  CPlotAxes axes = RouteProfileAxes(doc, view, target, ProfileAxis::Distance);
  EXPECT_DOUBLE_EQ(axes.xLow, 0);
  EXPECT_NEAR(axes.xHigh, view.routeMetres.back() / 0.3048, 1e-9);
  // Every measured level and every prediction is inside the level axis.
  for (size_t k = 0; k < view.levelDbm.size(); ++k) {
    EXPECT_GE(view.levelDbm[k], axes.yLow);
    EXPECT_LE(view.levelDbm[k], axes.yHigh);
    const double predicted = ModelLevelDbm(view.slope, view.intercept, view.distanceMetres[k]);
    EXPECT_GE(predicted, axes.yLow);
    EXPECT_LE(predicted, axes.yHigh);
  }
  // Without time stamps a time axis falls back to distance.
  EXPECT_FALSE(ProfileHasTimes(view));
  EXPECT_DOUBLE_EQ(RouteProfileAxes(doc, view, target, ProfileAxis::Time).xHigh, axes.xHigh);
  // A point every 10 s: 82 points span 13.5 minutes.
  auto& times = doc.channels[0].pointTimes;
  for (size_t k = 0; k < doc.baseStations[0].points.size(); ++k) {
    const int seconds = 9 * 3600 + int(k) * 10;
    times.push_back(CTimeData{uint8_t(seconds % 60), uint8_t(seconds / 60 % 60), uint8_t(seconds / 3600), 1, 2, 25});
  }
  view = DescribeStationModel(doc, 0);
  ASSERT_TRUE(ProfileHasTimes(view));
  EXPECT_NEAR(RouteProfileAxes(doc, view, target, ProfileAxis::Time).xHigh, 81 * 10 / 60.0, 1e-9);

  // The measured line is drawn in the station's colour through the first point.
  const QImage image = RouteProfileImage(doc, 0, kSize);
  ASSERT_FALSE(image.isNull());
  const int x = int(std::lround(axes.PixelX(0)));
  const int y = int(std::lround(axes.PixelY(view.levelDbm[0])));
  bool onLine = false;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = 0; dx <= 2; ++dx) onLine = onLine || IsLine(image.pixel(x + dx, y + dy));
  EXPECT_TRUE(onLine);
}

TEST(StationPlots, TitleAndCaptionCarryTheModelsNumbers) {
  const CTesselData doc = SyntheticStation();
  EXPECT_EQ(PlotTitle(doc, 0, "Path loss"), "Path loss: 851.0250 MHz, Synthetic");
  CStationModelView view = DescribeStationModel(doc, 0);
  EXPECT_EQ(PathLossCaption(view),
            "Slope -30.0 dB/decade (exponent 3.00), -40.0 dBm at 1 m, \xcf\x83 3.0 dB; 82 points (all in the fit set)");
  EXPECT_EQ(RouteProfileCaption(view),
            "82 averaged points along the route; model -30.0 dB/decade, -40.0 dBm at 1 m, \xcf\x83 3.0 dB");
  // A fit set smaller than the points, and a CSD slope too shallow for the grid.
  // The exponent is shown for a shallow slope too, which the caption calls implausible.
  view.fitSetCount = 60;
  view.slope = -9.5;
  view.plausible = false;
  EXPECT_EQ(PathLossCaption(view),
            "Slope -9.5 dB/decade (exponent 0.95), -40.0 dBm at 1 m, \xcf\x83 3.0 dB; 82 points, 60 "
            "in the fit set; implausible slope, not used for coverage");
}

// Levels and models a damaged workspace can hold: every plot ends, drawn or refused.
TEST(StationPlots, DamagedLevelsNeverHangThePlots) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double level, slope, intercept, x;
  } cases[] = {
      {inf, kSlope, kIntercept, 5},  {-inf, kSlope, kIntercept, 5}, {nan, kSlope, kIntercept, 5},
      {1e300, kSlope, kIntercept, 5}, {-1e300, kSlope, kIntercept, 5}, {1e15, kSlope, kIntercept, 5},
      {-70, 1e300, kIntercept, 5},   {-70, kSlope, -1e308, 5},        {-70, kSlope, kIntercept, inf},
      {-70, kSlope, kIntercept, 1e300}, {-70, nan, nan, 5},
  };
  for (const Case& c : cases) {
    CTesselData doc = SyntheticStation();
    CAPInfo& bs = doc.baseStations[0];
    bs.points[3].rssiDbm = c.level;
    bs.points[4].x = c.x;
    bs.pathLossSlopeDb = c.slope;
    bs.pathLossInterceptDb = c.intercept;
    for (QSize size : {kSize, QSize(300, 200)}) {
      PathLossImage(doc, 0, size);
      RouteProfileImage(doc, 0, size);
      RouteProfileImage(doc, 0, size, ProfileAxis::Time);
    }
  }
  SUCCEED();
}
