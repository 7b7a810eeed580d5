/*
 * Checks the error-function helpers and the reliability estimates built on a station's
 * log-distance model, which has a slope, an intercept and a shadowing deviation in dB. Each
 * station is built by hand, so the expected numbers follow from the model alone.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/Reliability.h"

namespace {

// The copies give the model gate a point count to judge: 80 passes and 79 fails below.
CAPInfo Model(double slope, double intercept, double sigma, int points = 100) {
  CAPInfo bs;
  bs.pathLossSlopeDb = slope;
  bs.pathLossInterceptDb = intercept;
  bs.shadowingSigmaDb = sigma;
  bs.points.assign(size_t(points), CData(0, 0, -70, 1));
  return bs;
}

}  // namespace

TEST(ErrorFunctions, ComplementaryErrorFunction) {
  EXPECT_EQ(ErfComplement(0), 1);
  // Exact 0 at 2.5 and 3 and exact 2 at -3 are pinned, so the helper's tails are not those of
  // std::erfc; only 0.5 and 1 are compared with true values.
  EXPECT_EQ(ErfComplement(3), 0);
  EXPECT_EQ(ErfComplement(-3), 2);
  EXPECT_EQ(ErfComplement(2.5), 0);
  EXPECT_NEAR(ErfComplement(1), 0.1573, 0.0002);
  EXPECT_NEAR(ErfComplement(-1), 2 - 0.1573, 0.0002);
  EXPECT_NEAR(ErfComplement(0.5), std::erfc(0.5), 0.0002);
  EXPECT_TRUE(std::isnan(ErfComplement(std::nan(""))));
}

TEST(ErrorFunctions, InverseErrorFunctionBySampledSearch) {
  // The loose bound admits the exact 0.4769; the tight one pins what the sampled search returns,
  // about 0.0006 lower.
  EXPECT_NEAR(InverseErf(0.5), 0.4769, 0.001);
  EXPECT_NEAR(InverseErf(0.5), 0.4763, 0.0002);
  EXPECT_EQ(InverseErf(-0.5), -InverseErf(0.5));
  EXPECT_EQ(InverseErf(0), 0);
  EXPECT_EQ(InverseErf(1.5), 0);  // cannot be placed
  EXPECT_EQ(InverseErf(1e-7), 0);  // found at the very first sample
}

TEST(Reliability, BoundaryAndCellOfTheWorkedStation) {
  const CAPInfo bs = Model(-30, -40, 8);
  // At 100 m the model gives -30 * log10(100) - 40 = -100 dBm, exactly the threshold, so the
  // boundary holds half the time and the radius for 0.5 is 100 m.
  EXPECT_NEAR(BoundaryReliability(bs, -100, 100), 0.5, 1e-6);
  EXPECT_NEAR(CellReliability(bs, -100, 100), 0.733, 0.0005);
  EXPECT_NEAR(RadiusForReliability(bs, -100, 0.5), 100, 1e-9);
  // A higher requirement gives a smaller radius, which meets it.
  const double r = RadiusForReliability(bs, -100, 0.9);
  EXPECT_LT(r, 100);
  EXPECT_NEAR(BoundaryReliability(bs, -100, r), 0.9, 0.002);
  EXPECT_GT(CellReliability(bs, -100, r), 0.9);
}

TEST(Reliability, GatesOfPointsSlopeAndDeviation) {
  // At least 80 points, a slope strictly below -10 and a non-zero deviation are all needed: 79
  // points, a slope of -10 or a zero deviation each fail on their own.
  EXPECT_TRUE(HasReliabilityModel(Model(-30, -40, 8, 80)));
  EXPECT_FALSE(HasReliabilityModel(Model(-30, -40, 8, 79)));
  EXPECT_FALSE(HasReliabilityModel(Model(-10, -40, 8)));
  EXPECT_TRUE(HasReliabilityModel(Model(-10.01, -40, 8)));
  EXPECT_FALSE(HasReliabilityModel(Model(-30, -40, 0)));
}

TEST(Reliability, PointStatistics) {
  CTesselData doc;
  doc.reliabilityVariationDb = 1;
  CAPInfo bs;
  // The last argument runs 4, 1, 4, 0: equal values give equal reliabilities and 0 gives 0.
  bs.points = {CData(0, 0, -70, 4), CData(0, 0, -70, 1), CData(0, 0, -70, 4), CData(0, 0, -70, 0)};
  doc.baseStations.push_back(bs);
  ComputePointReliability(doc, 0);
  const auto& p = doc.baseStations[0].points;
  EXPECT_NEAR(p[0].reliability, 0.2805, 0.00005);
  EXPECT_EQ(p[2].reliability, p[0].reliability);
  EXPECT_NEAR(p[1].reliability, 1 - ErfComplement(1 / 5.57 / 1.414), 1e-15);
  EXPECT_EQ(p[3].reliability, 0);
  // The variation step overwrites the stored reliability: p[0] becomes 2.785 while the zero-count
  // point stays 0.
  ComputePointVariation(doc, 0, 1);
  EXPECT_NEAR(p[0].reliability, 2.785, 1e-12);
  EXPECT_EQ(p[3].reliability, 0);
  ComputePointVariation(doc, 5, 1);  // outside the list: nothing happens
}
