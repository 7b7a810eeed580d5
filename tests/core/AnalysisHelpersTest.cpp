/*
 * Checks small numeric helpers against inputs with known answers: ground distance between
 * latitude/longitude points, evenly spaced values, regression slope, mean and sample deviation,
 * and colour blending and level-colour ramps.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/Colours.h"
#include "analysis/Regression.h"
#include "mapping/GroundDistance.h"

TEST(GroundDistance, OneDegreeOfLongitudeOnTheEquator) {
  // 111319.49 m is 2πR/360 for R = 6378137 m.
  EXPECT_NEAR(GroundDistance(0, 0, 0, 1), 111319.49, 0.005);
  EXPECT_EQ(GroundDistance(45, 7, 45, 7), 0.0);
  EXPECT_DOUBLE_EQ(GroundDistance(10, 20, 11, 21), GroundDistance(11, 21, 10, 20));
}

TEST(Regression, LinSpaceIncludesBothEndsAndCentresASingleValue) {
  // The step is (−30 − (−120)) / (11 − 1) = 9.
  EXPECT_EQ(LinSpace(-120, -30, 11), (std::vector<double>{-120, -111, -102, -93, -84, -75, -66, -57, -48, -39, -30}));
  EXPECT_EQ(LinSpace(2, 5, 1), std::vector<double>{3.5});
  EXPECT_TRUE(LinSpace(0, 1, 0).empty());
}

TEST(Regression, RecoversAnExactLine) {
  std::vector<double> logs = {0, 1, 2, 3};
  std::vector<double> levels;
  for (double l : logs) levels.push_back(-30 * l - 40);
  EXPECT_DOUBLE_EQ(RegressionSlope(levels, logs), -30);
  EXPECT_DOUBLE_EQ(Mean(levels), -85);
  // Sample deviation divides by n − 1: the squared deviations sum to 32, over 7.
  EXPECT_DOUBLE_EQ(SampleDeviation({2, 4, 4, 4, 5, 5, 7, 9}), std::sqrt(32.0 / 7));
}

TEST(Colours, BlendTruncatesEachProduct) {
  // 255 × 0.5 = 127.5 is truncated to 127.
  EXPECT_EQ(BlendColour(MakeRgb(255, 0, 0), MakeRgb(0, 255, 0), 0.5), MakeRgb(127, 127, 0));
  EXPECT_EQ(BlendColour(0x123456, 0xFFFFFF, 1.0), 0xFFFFFFu);
  EXPECT_EQ(BlendColour(0x123456, 0xFFFFFF, 0.0), 0x123456u);
}

TEST(Colours, LevelColoursRunFromWhiteThroughTheColourToItsDarkShade) {
  COLORREF c = MakeRgb(200, 100, 50);
  auto levels = LevelColoursFor(c);
  EXPECT_EQ(levels[0], 0xFFFFFFu);
  EXPECT_EQ(levels[5], c);
  EXPECT_EQ(levels[9], MakeRgb(int(200 * 0.52), int(100 * 0.52), int(50 * 0.52)));
}
