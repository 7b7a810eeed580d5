// The calibration plots: each point where its values put it, dropped points hollow.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "render/StationPlots.h"

namespace {

constexpr COLORREF kBlue = 0xFF0000;  // red in the lowest byte
const QSize kSize(900, 560);

// A located station at (0, 0) with 50 dBm EIRP: pairs of points 3 dB above and below the
// urban Hata model at 40 distances from 0.2 to 5 km, and two points nearer than 0.1 km,
// which the distance filter drops.
CTesselData Survey() {
  CTesselData doc;
  doc.planarPositions = 1;
  doc.dataKind = kDataGps;
  doc.resultsValid = 1;
  doc.metresPerUnit = 1.0;
  CAPInfo bs;
  bs.name = "Hill";
  bs.frequencyMHz = 900;
  bs.colour = kBlue;
  bs.isLocated = 1;
  const CModelConstants k = DefaultConstants(PropagationModel::HataUrban, 900, 1.5);
  for (int i = 0; i < 40; ++i) {
    const double km = 0.2 * std::pow(25.0, i / 39.0);
    const double level = 50 - PathLossDb(k, km, 30, 1.5);
    bs.points.emplace_back(1000 * km, 0, level + 3, 1);
    bs.points.emplace_back(0, 1000 * km, level - 3, 1);
  }
  bs.points.emplace_back(0, 50, -40, 1);
  bs.points.emplace_back(0, -70, -45, 1);
  doc.baseStations.push_back(bs);
  doc.channels.emplace_back();
  CApFile ap;
  ap.power = "40";
  ap.antenna = "10";
  ap.height = "30";
  doc.apFiles.push_back(ap);
  return doc;
}

}  // namespace

namespace {

bool IsBlue(QRgb c) { return qBlue(c) > 150 && qRed(c) < 100 && qGreen(c) < 100; }

}  // namespace

CCalibrationSettings EveryBin() {
  CCalibrationSettings settings;
  settings.minPointsPerBin = 0;
  return settings;
}

TEST(CalibrationPlots, PointsStandWhereTheirValuesPutThem) {
  const CTesselData doc = Survey();
  const CCalibrationResult r = CalibrateModel(doc, {0}, EveryBin());
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.stations[0].usedPoints, 80);
  const QRectF target(QPointF(0, 0), QSizeF(kSize));
  for (int station : {0, -1}) {
    const QImage scatter = CalibrationScatterImage(doc, r, station, kSize);
    const QImage residuals = CalibrationResidualImage(doc, r, station, kSize);
    ASSERT_FALSE(scatter.isNull());
    ASSERT_FALSE(residuals.isNull());
    const CPlotAxes s = CalibrationScatterAxes(r, station, target);
    const CPlotAxes d = CalibrationResidualAxes(r, station, target);
    EXPECT_EQ(s.xLow, s.yLow);  // one scale on both axes
    EXPECT_EQ(d.yLow, -d.yHigh);
    for (const CCalibrationPoint& p : r.points) {
      const double predicted = station < 0 ? p.jointLossDb : p.stationLossDb;
      const QPoint inResiduals(int(std::lround(d.PixelX(p.distanceKm))),
                               int(std::lround(d.PixelY(p.pathLossDb - predicted))));
      if (p.drop != CalibrationDrop::None) {
        EXPECT_FALSE(IsBlue(residuals.pixel(inResiduals))) << "hollow: " << p.distanceKm;
        continue;
      }
      // The fit is the model itself: every point is 3 dB off it.
      EXPECT_NEAR(std::fabs(p.pathLossDb - predicted), 3, 1e-6);
      // The legend stands over the top right-hand corner.
      if (inResiduals.x() < d.area.left() + 0.6 * d.area.width()) {
        EXPECT_TRUE(IsBlue(residuals.pixel(inResiduals))) << p.distanceKm;
      }
      const QPoint inScatter(int(std::lround(s.PixelX(predicted))), int(std::lround(s.PixelY(p.pathLossDb))));
      if (inScatter.x() < s.area.left() + 0.6 * s.area.width()) {
        EXPECT_TRUE(IsBlue(scatter.pixel(inScatter))) << p.distanceKm;
      }
    }
    // No station colour away from the two rows of the residuals.
    const int above = int(std::lround(d.PixelY(3))), below = int(std::lround(d.PixelY(-3)));
    for (int y = int(d.area.top()) + 1; y < int(d.area.bottom()); ++y) {
      if (std::abs(y - above) <= 4 || std::abs(y - below) <= 4) continue;
      for (int x = int(d.area.left()) + 1; x < int(d.area.left() + d.area.width() * 0.7); ++x)
        ASSERT_FALSE(IsBlue(residuals.pixel(x, y))) << x << "," << y;
    }
  }
}

TEST(CalibrationPlots, NothingIsPaintedWithoutAResult) {
  const CTesselData doc = Survey();
  CCalibrationResult none;
  EXPECT_TRUE(CalibrationScatterImage(doc, none, -1, kSize).isNull());
  EXPECT_TRUE(CalibrationResidualImage(doc, none, 0, kSize).isNull());
  const CCalibrationResult r = CalibrateModel(doc, {0}, EveryBin());
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(CalibrationScatterImage(doc, r, 3, kSize).isNull());  // not calibrated
  EXPECT_EQ(CalibrationCaption(r.stations[0].fit).rfind("Mean error 0.00 dB, \xcf\x83 3.02 dB, RMS 3.00 dB", 0), 0u)
      << CalibrationCaption(r.stations[0].fit);
}
