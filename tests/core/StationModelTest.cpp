/*
 * Checks the description of a station's propagation model that a view reads: where the model sits,
 * its slope and intercept, each point's distance from it, which points joined the fit, and the
 * distance and time along the route. Processed runs location and fitting as a processed survey
 * does and stores the fit on the station; DescribeStationModel then either fills the view or gives
 * the reason no model exists.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/Fitting.h"
#include "analysis/Regression.h"
#include "analysis/StationModel.h"

namespace {

// Log-distance level for a point at (y, x) seen from `at`, with planar distances in metres.
double Level(double slope, double intercept, double y, double x, const CDataGeo& at) {
  return slope * std::log10(std::hypot(y - at.y, x - at.x)) + intercept;
}

// A processed planar GPS project with one station of the given points; the model is
// fitted and stored as the run does.
CTesselData Processed(const std::vector<CData>& points, bool located, const CDataGeo& position = {}) {
  CTesselData doc;
  doc.planarPositions = 1;
  doc.dataKind = kDataGps;
  doc.resultsValid = 1;
  doc.baseStations.resize(1);
  doc.channels.resize(1);
  CAPInfo& bs = doc.baseStations[0];
  bs.frequencyMHz = 900;
  bs.points = points;
  bs.isLocated = located ? 1 : 0;
  bs.position = position;
  // A located station fits from its given position with no search; otherwise the station is
  // located first and that search is handed to the fit.
  CCandidateSearch search;
  if (!located) search = LocateStation(doc, 0);
  const CModelFit fit = FitLocatedModel(doc, bs, located ? nullptr : &search);
  bs.pathLossSlopeDb = fit.slope;
  bs.pathLossInterceptDb = fit.intercept;
  bs.shadowingSigmaDb = fit.sigma;
  return doc;
}

}  // namespace

TEST(StationModel, DistancesAreFromTheCandidateTheModelMovedOnTo) {
  // Slope -12 along a strip: the station keeps the first candidate, the model moves on.
  const CDataGeo truth(LinSpace(-5, 5, 31)[16], LinSpace(-1000, 1000, 31)[15]);
  std::vector<CData> strip;
  for (int k = 0; k <= 200; ++k)
    for (double y : {0.0, 20.0}) strip.emplace_back(y, 20.0 * k, Level(-12, -40, y, 20.0 * k, truth), 1);
  CTesselData doc = Processed(strip, false);
  const CAPInfo& bs = doc.baseStations[0];
  const CCandidateSearch search = SearchCandidates(doc, bs);
  const CModelFit fit = FitLocatedModel(doc, bs, &search);
  ASSERT_GE(fit.tries, 1);
  // The fit must have moved the model off the station's position, or the distances below could not
  // tell the two apart.
  ASSERT_FALSE(fit.modelPosition == bs.position);

  const CStationModelView view = DescribeStationModel(doc, 0);
  ASSERT_TRUE(view.hasModel) << view.reason;
  EXPECT_EQ(view.modelPosition, fit.modelPosition);
  EXPECT_DOUBLE_EQ(view.slope, bs.pathLossSlopeDb);
  const CData& p = bs.points[7];
  // Distances are measured from the model position, not from bs.position.
  EXPECT_NEAR(view.distanceMetres[7], std::hypot(p.y - fit.modelPosition.y, p.x - fit.modelPosition.x), 1e-9);
  // Along the route: 20 m up, then 20 m across and down (sqrt(20^2 + 20^2)), and so on.
  EXPECT_DOUBLE_EQ(view.routeMetres[0], 0);
  EXPECT_NEAR(view.routeMetres[2], 20 + std::hypot(20, 20), 1e-9);
  EXPECT_TRUE(view.routeSeconds.empty());  // no time stamps
}

TEST(StationModel, AGivenPositionIsTheModelPosition) {
  std::vector<CData> points;
  const CDataGeo at(3, -4);
  for (int k = 1; k <= 30; ++k)
    points.emplace_back(at.y + 10.0 * k, at.x + 3.0 * k, -35.0 * std::log10(std::hypot(10.0 * k, 3.0 * k)) - 20, 1);
  CTesselData doc = Processed(points, true, at);
  const CStationModelView view = DescribeStationModel(doc, 0);
  ASSERT_TRUE(view.hasModel);
  EXPECT_EQ(view.modelPosition, at);
  EXPECT_NEAR(view.slope, -35, 1e-9);
  EXPECT_NEAR(view.intercept, -20, 1e-9);
  // At 100 m: -35 * 2 - 20 = -90 dBm.
  EXPECT_NEAR(ModelLevelDbm(view.slope, view.intercept, 100), -90, 1e-9);
}

TEST(StationModel, FitSetIsTheSearchsFitSet) {
  // 600 points, 520 above -116 dBm: only those 520 take part in the search's slope.
  std::vector<CData> points;
  for (int k = 0; k < 600; ++k)
    points.emplace_back(5.0 * (k / 30), 5.0 * (k % 30), k < 520 ? -60.0 - k % 40 : -118.0, 1);
  CTesselData doc = Processed(points, true, CDataGeo(-50, -50));
  const CStationModelView view = DescribeStationModel(doc, 0);
  ASSERT_TRUE(view.hasModel);
  EXPECT_EQ(view.fitSetCount, 520);
  EXPECT_TRUE(view.inFitSet[519]);
  EXPECT_FALSE(view.inFitSet[520]);
}

TEST(StationModel, StationsWithoutAModelSayWhy) {
  auto points = [](int n) {
    std::vector<CData> v;
    for (int k = 1; k <= n; ++k) v.emplace_back(10.0 * k, 4.0 * k, -50.0 - k, 1);
    return v;
  };
  struct Case {
    const char* what;
    int points;
    int32_t dataKind;
    bool processed;
    bool located;
    double boxSide;
    double slope;
    int station;
    const char* reason;  // empty: a model
  };
  // Apart from the two cases that expect a model, each breaks one condition: 20 GPS points, an
  // unprocessed survey, a CSD station with no position, a zero-size box, a NaN slope, or an index
  // past the only station.
  const Case cases[] = {
      {"GPS, 21 points", 21, kDataGps, true, false, 1, -30, 0, ""},
      {"GPS, 20 points", 20, kDataGps, true, false, 1, -30, 0,
       "No propagation model: 20 averaged points; a model needs more than 20."},
      {"not processed", 40, kDataGps, false, false, 1, -30, 0,
       "No propagation model: the survey has not been processed yet (press \"Done\")."},
      {"CSD without a position", 40, kDataCsd, true, false, 1, -30, 0,
       "No propagation model: the station has no position (type one in the clustering form and press \"Done\")."},
      {"CSD on a line", 40, kDataCsd, true, true, 0, -30, 0,
       "No propagation model: the points lie along a line, too narrow to fit a model to."},
      {"CSD placed", 40, kDataMixed, true, true, 1, -30, 0, ""},
      {"no slope", 40, kDataGps, true, true, 1, NAN, 0,
       "No propagation model: the fit gave no finite slope (the points do not spread in distance)."},
      {"no station", 40, kDataGps, true, true, 1, -30, 1, "No propagation model: no station is chosen."},
  };
  for (const Case& c : cases) {
    CTesselData doc;
    doc.planarPositions = 1;
    doc.dataKind = c.dataKind;
    doc.resultsValid = c.processed ? 1 : 0;
    doc.baseStations.resize(1);
    doc.channels.resize(1);
    CAPInfo& bs = doc.baseStations[0];
    bs.points = points(c.points);
    bs.isLocated = c.located ? 1 : 0;
    // The box side is the coverage extent; 0 makes the located CSD case a line.
    bs.coverageExtent = CDataGeo(c.boxSide, c.boxSide);
    bs.pathLossSlopeDb = c.slope;
    bs.pathLossInterceptDb = -10;
    const CStationModelView view = DescribeStationModel(doc, c.station);
    EXPECT_EQ(view.reason, c.reason) << c.what;
    EXPECT_EQ(view.hasModel, std::string(c.reason).empty()) << c.what;
    if (view.hasModel) {
      // With a model there is one distance per point.
      EXPECT_EQ(view.distanceMetres.size(), size_t(c.points)) << c.what;
    }
  }
}

TEST(StationModel, RouteTimesNeedGpsTimeStamps) {
  std::vector<CData> points;
  for (int k = 1; k <= 30; ++k) points.emplace_back(10.0 * k, 0, -40 - k, 1);
  CTesselData doc = Processed(points, true, CDataGeo(0, -5));
  auto& times = doc.channels[0].pointTimes;
  times.resize(points.size());
  EXPECT_TRUE(DescribeStationModel(doc, 0).routeSeconds.empty());  // empty stamps
  // Over the hour: 10:59:00, 10:59:30, 11:00:00, ...
  for (size_t k = 0; k < times.size(); ++k) {
    // Starting at 10:59:00 and adding 30 s a point, point 3 is 90 s on and point 29 is 870 s,
    // across the hour.
    const int seconds = 10 * 3600 + 59 * 60 + int(k) * 30;
    times[k] = CTimeData{uint8_t(seconds % 60), uint8_t(seconds / 60 % 60), uint8_t(seconds / 3600), 13, 5, 24};
  }
  const CStationModelView view = DescribeStationModel(doc, 0);
  ASSERT_EQ(view.routeSeconds.size(), points.size());
  EXPECT_DOUBLE_EQ(view.routeSeconds[3], 90);
  EXPECT_DOUBLE_EQ(view.routeSeconds.back(), 29 * 30);
  // Stamps out of order (a log without GPS time) give no time axis.
  std::swap(times[4], times[5]);
  EXPECT_TRUE(DescribeStationModel(doc, 0).routeSeconds.empty());
}
