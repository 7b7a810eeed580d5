#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "analysis/Fitting.h"
#include "analysis/Regression.h"
#include "support/SurveyFixtures.h"

namespace {

// A planar project with one station whose averaged points are given.
CTesselData PlanarStation(const std::vector<CData>& points) {
  CTesselData doc;
  doc.planarPositions = 1;
  doc.baseStations.resize(1);
  doc.channels.resize(1);
  doc.baseStations[0].frequencyMHz = 900;
  doc.baseStations[0].points = points;
  return doc;
}

double Model(double slope, double intercept, double y, double x, double ty, double tx) {
  const double dy = y - ty;
  const double dx = x - tx;
  return slope * std::log10(std::sqrt(dy * dy + dx * dx)) + intercept;
}

// A 21 x 21 lattice of points 20 m apart over [-200, 200]^2, levels from the model
// around (ty, tx).
std::vector<CData> Lattice(double slope, double intercept, double ty, double tx) {
  std::vector<CData> points;
  for (int i = -10; i <= 10; ++i)
    for (int j = -10; j <= 10; ++j)
      points.emplace_back(20.0 * i, 20.0 * j, Model(slope, intercept, 20.0 * i, 20.0 * j, ty, tx), 1);
  return points;
}

// The candidate (i, j) of the grid that a lattice search builds: strongest point at the
// origin, box 400 m wide and high, half-windows 100 m.
CDataGeo LatticeCandidate(int i, int j) {
  auto c = LinSpace(-100, 100, kCandidatesPerAxis);
  return CDataGeo(c[size_t(i)], c[size_t(j)]);
}

}  // namespace

TEST(CandidateSearch, StrongLevelsCapTheHalfWindowToTheSearchRadius) {
  // Strongest level -15 dBm: R = 80 m. Box 1000 m wide, 100 m high: hx = 250 capped to 80;
  // hy = 25 stays. The candidates span 160 m in steps of 160/30 m.
  std::vector<CData> points;
  for (int k = 0; k < 25; ++k) points.emplace_back(100.0 * (k % 2), 1000.0 * k / 24, k == 12 ? -15 : -50, 1);
  CTesselData doc = PlanarStation(points);
  CCandidateSearch search = SearchCandidates(doc, doc.baseStations[0]);
  EXPECT_EQ(search.strongest, 12);
  EXPECT_EQ(search.radius, 80);
  EXPECT_EQ(search.halfX, 80);
  EXPECT_DOUBLE_EQ(search.factorX, 80.0 / 250);
  EXPECT_EQ(search.halfY, 25);
  EXPECT_EQ(search.factorY, 1);
  ASSERT_EQ(search.candidatesX.size(), 31u);
  EXPECT_DOUBLE_EQ(search.candidatesX.front(), 500 - 80);
  EXPECT_DOUBLE_EQ(search.candidatesX.back(), 500 + 80);
  EXPECT_NEAR(search.candidatesX[1] - search.candidatesX[0], 160.0 / 30, 1e-9);
  EXPECT_DOUBLE_EQ(search.candidatesY.front(), -25);

  struct Case {
    double strongest;
    double radius;
  };
  for (const Case& c : {Case{-5, 50}, Case{-10, 80}, Case{-19.9, 80}, Case{-20, 100}, Case{-30, 200}, Case{-80, 200}}) {
    points[12].rssiDbm = c.strongest;
    CTesselData d = PlanarStation(points);
    EXPECT_EQ(SearchCandidates(d, d.baseStations[0]).radius, c.radius) << c.strongest;
  }
  // R = 100 is not below 100: no cap.
  points[12].rssiDbm = -25;
  CTesselData wide = PlanarStation(points);
  EXPECT_EQ(SearchCandidates(wide, wide.baseStations[0]).halfX, 250);
}

TEST(CandidateSearch, RecoversAnExactModelOnTheCandidateGrid) {
  // The true position is candidate (15, 16), 6.67 m east of the strongest point.
  const CDataGeo truth = LatticeCandidate(15, 16);
  CTesselData doc = PlanarStation(Lattice(-30, -40, truth.y, truth.x));
  CCandidateSearch search = LocateStation(doc, 0);
  EXPECT_EQ(search.best, 31 * 15 + 16);
  EXPECT_EQ(doc.baseStations[0].position, truth);
  EXPECT_EQ(doc.lastGoodPosition, truth);
  EXPECT_DOUBLE_EQ(doc.meanLevelDbm, search.meanAll);

  CModelFit fit = FitLocatedModel(doc, doc.baseStations[0], &search);
  EXPECT_EQ(fit.tries, 0);
  EXPECT_NEAR(fit.slope, -30, 1e-9);
  EXPECT_NEAR(fit.intercept, -40, 1e-9);
  EXPECT_NEAR(fit.sigma, 0, 1e-9);
  EXPECT_EQ(fit.modelPosition, truth);
}

TEST(CandidateSearch, FitSetTakesTheStrongPointsWhenThereAreAtLeast500) {
  // 600 points; the slope and the gradient use only those above -116 dBm when at least
  // 500 are, the intercept always the mean of all 600.
  struct Case {
    int strong;
    size_t fitSet;
  };
  for (const Case& c : {Case{520, 520}, Case{500, 500}, Case{499, 600}}) {
    std::vector<CData> points;
    CNoise noise(7);
    for (int k = 0; k < 600; ++k) {
      const double y = 300 + noise.Next(300);
      const double x = 300 + noise.Next(300);
      const double level = k < c.strong ? -60 + noise.Next(20) : -120 + noise.Next(3);
      points.emplace_back(y, x, level, 1);
    }
    CTesselData doc = PlanarStation(points);
    CCandidateSearch search = SearchCandidates(doc, doc.baseStations[0]);
    ASSERT_EQ(search.fitSet.size(), c.fitSet) << c.strong;

    std::vector<double> ys, xs, levels, allLevels;
    for (const auto& p : points) allLevels.push_back(p.rssiDbm);
    for (int k : search.fitSet) {
      ys.push_back(points[size_t(k)].y);
      xs.push_back(points[size_t(k)].x);
      levels.push_back(points[size_t(k)].rssiDbm);
    }
    EXPECT_DOUBLE_EQ(search.meanAll, Mean(allLevels));
    for (int candidate : {0, 77, 480, 960}) {
      const CDataGeo at = search.Position(candidate);
      const double exact = CandidateScore(ys, xs, levels, Mean(allLevels), at.y, at.x);
      EXPECT_DOUBLE_EQ(search.ExactScore(candidate), exact) << c.strong << " " << candidate;
      if (std::isinf(exact))
        EXPECT_EQ(search.scores[size_t(candidate)], exact) << c.strong << " " << candidate;
      else
        EXPECT_LE(std::fabs(search.scores[size_t(candidate)] - exact), search.scoreBounds[size_t(candidate)])
            << c.strong << " " << candidate;
    }
    if (c.fitSet < 600) {
      // The weak points really are left out.
      std::vector<double> allYs, allXs;
      for (const auto& p : points) {
        allYs.push_back(p.y);
        allXs.push_back(p.x);
      }
      const CDataGeo at = search.Position(77);
      EXPECT_NE(search.ExactScore(77), CandidateScore(allYs, allXs, allLevels, Mean(allLevels), at.y, at.x));
    }
  }
}

TEST(CandidateSearch, ACandidateOnAPointIsRuledOut) {
  // Zero distance to a point has no log distance: the score is +infinity, never NaN.
  // Missing a point only by rounding counts as standing on it; 2 cm away does not.
  struct Case {
    double offset;
    bool ruledOut;
  };
  for (const Case& c : {Case{0, true}, Case{1e-13, true}, Case{0.0099, true}, Case{0.02, false}}) {
    const double score = CandidateScore({0, 10, 20}, {0, 0, 5}, {-50, -60, -65}, -58, 10 + c.offset, 0);
    EXPECT_FALSE(std::isnan(score)) << c.offset;
    EXPECT_EQ(std::isinf(score), c.ruledOut) << c.offset;
  }

  // The strongest point stands on the transmitter itself; the candidates (1 m apart,
  // exactly on whole metres) include it and other lattice points. None of those may win.
  std::vector<CData> points;
  for (int i = -5; i <= 5; ++i)
    for (int j = -5; j <= 5; ++j)
      points.emplace_back(6.0 * i, 6.0 * j, i == 0 && j == 0 ? -35 : Model(-30, -40, 6.0 * i, 6.0 * j, 0, 0), 1);
  CTesselData doc = PlanarStation(points);
  CCandidateSearch search = LocateStation(doc, 0);
  EXPECT_EQ(search.candidatesX[15], 0);
  EXPECT_EQ(search.halfX, 15);
  int ruledOut = 0;
  for (int c = 0; c < kCandidateCount; ++c) {
    const CDataGeo at = search.Position(c);
    const bool onPoint = std::fmod(at.y, 6) == 0 && std::fmod(at.x, 6) == 0;
    EXPECT_EQ(std::isinf(search.scores[size_t(c)]), onPoint) << c;
    EXPECT_FALSE(std::isnan(search.scores[size_t(c)])) << c;
    if (onPoint) ++ruledOut;
  }
  EXPECT_EQ(ruledOut, 25);
  EXPECT_FALSE(std::isinf(search.scores[size_t(search.best)]));
  const CDataGeo found = doc.baseStations[0].position;
  EXPECT_LE(std::hypot(found.y, found.x), 3.0);  // next to the transmitter
}

TEST(CandidateSearch, GeographicPositionsComeFromTheDegreeGrid) {
  std::vector<CData> points;
  for (int i = -10; i <= 10; ++i) {
    for (int j = -10; j <= 10; ++j) {
      double lat = 0;
      double lon = 0;
      OffsetDegrees(45, 7, 20.0 * i, 30.0 * j, lat, lon);
      points.emplace_back(lat, lon, Model(-30, -40, 20.0 * i, 30.0 * j, 5, 37), 1);
    }
  }
  CTesselData doc = PlanarStation(points);
  doc.planarPositions = 0;
  CCandidateSearch search = LocateStation(doc, 0);
  ASSERT_TRUE(search.geographic);
  ASSERT_GE(search.best, 0);
  const auto i = size_t(search.best / 31);
  const auto j = size_t(search.best % 31);
  EXPECT_EQ(doc.baseStations[0].position, CDataGeo(search.degreesY[i], search.degreesX[j]));
  // The degree grid lies around the strongest point with a quarter of the box each way.
  const CData& strongest = points[size_t(search.strongest)];
  EXPECT_NEAR(search.degreesY[15], strongest.y, 1e-12);
  EXPECT_NEAR(search.degreesX[15], strongest.x, 1e-12);
  EXPECT_NEAR(search.degreesY.back() - search.degreesY.front(), (points.back().y - points.front().y) / 2, 1e-12);
  // The work plane is metres north and east of the box corner; the search lands within
  // one candidate step of the true position (5 m north, 37 m east).
  EXPECT_NEAR(search.planeY.back(), 400, 0.01);
  EXPECT_NEAR(search.halfX, 150, 0.01);
  double lat = 0;
  double lon = 0;
  OffsetDegrees(45, 7, 5, 37, lat, lon);
  const double stepLat = search.degreesY[1] - search.degreesY[0];
  const double stepLon = search.degreesX[1] - search.degreesX[0];
  EXPECT_LE(std::fabs(doc.baseStations[0].position.y - lat), stepLat);
  EXPECT_LE(std::fabs(doc.baseStations[0].position.x - lon), stepLon);
}

TEST(ModelFit, ImplausibleSlopesMoveTheModelButNotTheStation) {
  // Slope -12 (exponent 1.2): the best candidate gives a = -12, so the model moves on
  // through the next best candidates until the slope leaves (-19, 15). The points lie on
  // a 4 km strip with the transmitter at its western end, candidate (16, 15) of a grid
  // 2 km wide and 10 m high around the strongest point (0, 0).
  const CDataGeo truth(LinSpace(-5, 5, 31)[16], LinSpace(-1000, 1000, 31)[15]);
  std::vector<CData> strip;
  for (int k = 0; k <= 200; ++k)
    for (double y : {0.0, 20.0}) strip.emplace_back(y, 20.0 * k, Model(-12, -40, y, 20.0 * k, truth.y, truth.x), 1);
  CTesselData doc = PlanarStation(strip);
  CCandidateSearch search = LocateStation(doc, 0);
  ASSERT_EQ(search.strongest, 0);
  ASSERT_EQ(doc.baseStations[0].position, truth);
  CModelFit fit = FitLocatedModel(doc, doc.baseStations[0], &search);
  EXPECT_EQ(doc.baseStations[0].position, truth);
  EXPECT_GE(fit.tries, 1);
  EXPECT_TRUE(fit.slope <= -19 || fit.slope >= 15) << fit.slope;

  // The model position is the first candidate, in order of score, whose slope is
  // outside the range.
  std::vector<int> order(kCandidateCount);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return search.ExactScore(a) < search.ExactScore(b); });
  ASSERT_EQ(order[0], search.best);
  std::vector<double> levels;
  for (const auto& p : doc.baseStations[0].points) levels.push_back(p.rssiDbm);
  int expected = -1;
  int tries = 0;
  for (size_t k = 1; k < order.size(); ++k) {
    ++tries;
    const CDataGeo at = search.Position(order[k]);
    std::vector<double> logs;
    for (const auto& p : doc.baseStations[0].points) logs.push_back(std::log10(std::sqrt((at.y - p.y) * (at.y - p.y) + (at.x - p.x) * (at.x - p.x)) + 1e-20));
    const double a = RegressionSlope(levels, logs);
    if (!(-19 < a && a < 15)) {
      expected = order[k];
      break;
    }
  }
  ASSERT_GE(expected, 0);
  EXPECT_EQ(fit.modelPosition, search.Position(expected));
  EXPECT_EQ(fit.tries, tries);

  // A given position (no search) is never moved.
  CModelFit given = FitLocatedModel(doc, doc.baseStations[0], nullptr);
  EXPECT_EQ(given.tries, 0);
  EXPECT_NEAR(given.slope, -12, 1e-9);
}

TEST(ModelFit, FitFromAGivenPosition) {
  CTesselData doc = PlanarStation(Lattice(-30, -40, 7, 3));
  CModelFit fit = FitStationModel(doc, doc.baseStations[0], CDataGeo(7, 3));
  EXPECT_NEAR(fit.slope, -30, 1e-9);
  EXPECT_NEAR(fit.intercept, -40, 1e-9);
  EXPECT_NEAR(fit.sigma, 0, 1e-9);
  EXPECT_DOUBLE_EQ(fit.meanLevel, Mean([&] {
                     std::vector<double> v;
                     for (const auto& p : doc.baseStations[0].points) v.push_back(p.rssiDbm);
                     return v;
                   }()));
  // A position exactly on a point still gives numbers.
  CModelFit onPoint = FitStationModel(doc, doc.baseStations[0], CDataGeo(20, 20));
  EXPECT_TRUE(std::isfinite(onPoint.slope));
  EXPECT_TRUE(std::isfinite(onPoint.sigma));

  struct Case {
    double slope;
    bool plausible;
  };
  for (const Case& c : {Case{-100, false}, Case{-99.9, true}, Case{-35, true}, Case{-10.1, true}, Case{-10, false},
                        Case{5, false}, Case{NAN, false}})
    EXPECT_EQ(PlausibleCsdSlope(c.slope), c.plausible) << c.slope;
}
