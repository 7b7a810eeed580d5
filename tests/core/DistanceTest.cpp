#include <gtest/gtest.h>

#include "analysis/Distance.h"
#include "support/SurveyFixtures.h"

// The precomputed form must agree with GroundDistance to the last bit: the averaging,
// merging and clustering thresholds are compared against it.
TEST(GroundDistanceBetween, AgreesBitForBitWithGroundDistance) {
  CNoise noise(99);
  for (int k = 0; k < 20000; ++k) {
    const double lat1 = noise.Next(89);
    const double lon1 = noise.Next(179);
    // Near pairs (metres apart) as well as far ones.
    const double scale = k % 2 ? 1e-4 : 30;
    const double lat2 = lat1 + noise.Next(scale);
    const double lon2 = lon1 + noise.Next(scale);
    const double expected = GroundDistance(lat1, lon1, lat2, lon2);
    EXPECT_EQ(GroundDistanceBetween(CGroundPoint(lat1, lon1), CGroundPoint(lat2, lon2)), expected)
        << lat1 << " " << lon1 << " " << lat2 << " " << lon2;
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_EQ(GroundDistanceBetween(CGroundPoint(45, 7), CGroundPoint(45, 7)), 0.0);
  EXPECT_EQ(PositionDistance(true, 0, 0, 3, 4), 5.0);
  EXPECT_EQ(PositionDistance(false, 0, 0, 0, 1), GroundDistance(0, 0, 0, 1));
}
