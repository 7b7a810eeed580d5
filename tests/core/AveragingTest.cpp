#include <gtest/gtest.h>

#include "analysis/Averaging.h"
#include "analysis/Colours.h"
#include "support/SurveyFixtures.h"

namespace {

// One planar station of the given frequency with readings along the x axis.
CTesselData StationAlongX(double frequencyMHz, const std::vector<CData>& readings) {
  CTesselData doc;
  doc.planarPositions = 1;
  doc.baseStations.resize(1);
  doc.channels.resize(1);
  doc.baseStations[0].frequencyMHz = frequencyMHz;
  doc.baseStations[0].rawReadings = readings;
  for (size_t i = 0; i < readings.size(); ++i) {
    CTimeData t;
    t.second = uint8_t(i % 60);
    t.minute = uint8_t(i / 60 % 60);
    t.hour = uint8_t(i / 3600);
    doc.channels[0].readingTimes.push_back(t);
  }
  return doc;
}

}  // namespace

TEST(SpatialAverage, WindowOfFortyWavelengthsAt900MHz) {
  // Readings every 0.1 m: W = 13.33 m, S = 0.1267 m. Every second reading is too close
  // to the last accepted one; a segment closes at the first reading 13.4 m from its start.
  std::vector<CData> readings;
  for (int i = 0; i < 1000; ++i) readings.emplace_back(0, i * 0.1, i % 2 ? -90 : -70, 1);
  CTesselData doc = StationAlongX(900, readings);
  SpatialAverage(doc, 0, 40);
  const auto& points = doc.baseStations[0].points;
  ASSERT_EQ(points.size(), 8u);  // segments start at 0, 13.4, ..., 93.8 m
  EXPECT_EQ(points[0].count, 67);  // readings 0, 2, ..., 132
  EXPECT_DOUBLE_EQ(points[0].rssiDbm, -70);
  EXPECT_NEAR(points[0].x, 6.6, 1e-9);  // midway between 0 and 13.2
  EXPECT_NEAR(points[1].x, 13.4 + 6.6, 1e-9);
  // Each point is stamped with the time of its segment's first reading.
  ASSERT_EQ(doc.channels[0].pointTimes.size(), 8u);
  EXPECT_EQ(doc.channels[0].pointTimes[1].minute, 2);  // reading 134
  EXPECT_EQ(doc.channels[0].pointTimes[1].second, 14);
  // The last segment (93.8 .. 99.9 m) closes at the end with the last reading's position.
  EXPECT_EQ(points[7].count, 31);
  EXPECT_NEAR(points[7].x, (93.8 + 99.9) / 2, 1e-9);

  // Ten wavelengths for CSD data: W = 3.33 m.
  CTesselData csd = StationAlongX(900, readings);
  SpatialAverage(csd, 0, 10);
  EXPECT_EQ(csd.baseStations[0].points.size(), 30u);  // segments of 3.4 m
}

TEST(SpatialAverage, CountWeightedMeanOfTheLevels) {
  CTesselData doc = StationAlongX(900, {CData(0, 0, -80, 5), CData(0, 1, -60, 15)});
  SpatialAverage(doc, 0, 40);
  const auto& points = doc.baseStations[0].points;
  ASSERT_EQ(points.size(), 1u);
  EXPECT_DOUBLE_EQ(points[0].rssiDbm, -65);
  EXPECT_EQ(points[0].count, 20);
  EXPECT_DOUBLE_EQ(points[0].x, 0.5);
}

TEST(SpatialAverage, SingleReadingsAndEmptyStations) {
  struct Case {
    const char* what;
    std::vector<CData> readings;
    size_t points;
    double x;
    int count;
  };
  for (const Case& c : {
           Case{"one reading", {CData(3, 4, -70, 6)}, 1, 4, 6},
           // The last reading stands for the whole segment: the point stays at its start.
           Case{"segment of one reading", {CData(0, 0, -70, 2), CData(0, 50, -80, 3)}, 2, 50, 3},
           Case{"no readings", {}, 0, 0, 0},
           Case{"readings for no sample", {CData(0, 0, -70, 0), CData(0, 50, -80, 0)}, 0, 0, 0},
       }) {
    CTesselData doc = StationAlongX(900, c.readings);
    doc.baseStations[0].points.resize(5);
    SpatialAverage(doc, 0, 40);
    const auto& points = doc.baseStations[0].points;
    ASSERT_EQ(points.size(), c.points) << c.what;
    if (!points.empty()) {
      EXPECT_EQ(points.back().x, c.x) << c.what;
      EXPECT_EQ(points.back().count, c.count) << c.what;
    }
  }
  CTesselData doc;
  SpatialAverage(doc, 3, 40);  // outside the list: nothing
  SpatialAverage(doc, -1, 40);
}

TEST(SpatialAverage, GeographicPositionsUseGroundDistances) {
  // 1800 MHz: W = 6.67 m; points 5 m apart northwards pair up.
  std::vector<CData> readings;
  for (int i = 0; i < 6; ++i) {
    double lat = 0;
    double lon = 0;
    OffsetDegrees(45, 7, 5.0 * i, 0, lat, lon);
    readings.emplace_back(lat, lon, -70, 1);
  }
  CTesselData doc = StationAlongX(1800, readings);
  doc.planarPositions = 0;
  SpatialAverage(doc, 0, 40);
  EXPECT_EQ(doc.baseStations[0].points.size(), 3u);
}

TEST(LevelColours, BuiltFromTheStationColour) {
  CTesselData doc;
  doc.baseStations.resize(2);
  doc.channels.resize(2);
  doc.baseStations[1].colour = MakeRgb(10, 200, 90);
  BuildLevelColours(doc, 1);
  EXPECT_EQ(doc.channels[1].levelColours, LevelColoursFor(MakeRgb(10, 200, 90)));
  EXPECT_EQ(doc.channels[1].levelColours[0], 0xFFFFFFu);
  EXPECT_EQ(doc.channels[1].levelColours[5], MakeRgb(10, 200, 90));
  BuildLevelColours(doc, 7);  // outside the list: nothing
}
