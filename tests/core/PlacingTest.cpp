/*
 * Checks how survey readings become stations: GPS files, pixel-positioned CSD files and both
 * together, plus the colour wheel, the folding of repeated positions, position clustering and the
 * splitting of a station's readings. Each test builds a CTesselData with the fixture helpers,
 * optionally loads a map with LoadSimpleMap, runs one placing call with a CRecordingFeedback and
 * then inspects stations, channels, the walk path in readingsAll and the messages shown.
 * baseStations, channels and apFiles are index-aligned, with one reading time per raw reading, and
 * ExpectParallel checks that whenever the station list changes. Without a map positions stay
 * latitude and longitude; with one they become local coordinates and planarPositions is 1.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/Placing.h"
#include "mapping/Coordinates.h"
#include "mapping/GroundDistance.h"
#include "support/RecordingFeedback.h"
#include "support/SurveyFixtures.h"

namespace {

// Station frequencies in list order, so one comparison checks both which stations exist and their
// order.
std::vector<double> Frequencies(const CTesselData& doc) {
  std::vector<double> f;
  for (const auto& bs : doc.baseStations) f.push_back(bs.frequencyMHz);
  return f;
}

// Station names in list order; file-name prefixes and receiver suffixes show up here.
std::vector<std::string> Names(const CTesselData& doc) {
  std::vector<std::string> n;
  for (const auto& bs : doc.baseStations) n.push_back(bs.name);
  return n;
}

// ASSERT in a void helper only leaves the helper, so the calling test goes on after a size
// mismatch while the per-index checks below are skipped and never read out of range.
void ExpectParallel(const CTesselData& doc) {
  ASSERT_EQ(doc.channels.size(), doc.baseStations.size());
  ASSERT_EQ(doc.apFiles.size(), doc.baseStations.size());
  for (size_t i = 0; i < doc.baseStations.size(); ++i) {
    EXPECT_EQ(doc.channels[i].frequencyMHz, doc.baseStations[i].frequencyMHz) << i;
    EXPECT_EQ(doc.channels[i].readingTimes.size(), doc.baseStations[i].rawReadings.size()) << i;
  }
}

}  // namespace

TEST(StationColours, HueWheelInIntegerArithmetic) {
  // Seed 122 -> 174: sector 4, r = 6: P = 44, Q = 22, T = 154 -> (P, Q, V).
  CTesselData doc;
  // A known seed makes the draws predictable; each draw adds 52 modulo 252 and returns the colour
  // for the new seed.
  doc.colourSeed = 122;
  EXPECT_EQ(NextStationColour(doc), MakeRgb(44, 22, 176));
  EXPECT_EQ(doc.colourSeed, 174);
  NextStationColour(doc);
  EXPECT_EQ(doc.colourSeed, 226);  // ((174 mod 252) + 52) mod 252
  NextStationColour(doc);
  // 226 + 52 = 278, one turn past 252, leaves 26.
  EXPECT_EQ(doc.colourSeed, 26);

  struct Case {
    int h, s, v;
    COLORREF expected;
  };
  // Hues run 0 to 251 in six sectors of 42: at 41, the last step of sector 0, the rising channel
  // reaches 249 without touching V, and 42 starts sector 1 with T equal to V. Saturation 0 gives V
  // on all three channels whatever the hue.
  for (const Case& c : {
           Case{0, 224, 176, MakeRgb(176, 22, 22)},     // sector 0, r = 0: P = Q
           Case{41, 255, 255, MakeRgb(255, 249, 0)},    // sector 0, r = 41
           Case{42, 255, 255, MakeRgb(255, 255, 0)},    // sector 1, r = 0: T = V
           Case{250, 224, 176, MakeRgb(176, 22, 29)},   // sector 5, r = 40
           Case{252, 224, 176, MakeRgb(176, 22, 22)},   // above 251: hue 0
           Case{100, 0, 99, MakeRgb(99, 99, 99)},       // no saturation: grey
       }) {
    EXPECT_EQ(HueColour(c.h, c.s, c.v), c.expected) << c.h << " " << c.s << " " << c.v;
  }
}

TEST(PlaceGps, TwoUnmergedFilesGetAStationEachNamedAfterTheirFile) {
  CTesselData doc;
  // mergeData 0 keeps each file's readings apart, so two 450 MHz stations result, each named ':'
  // plus the file name plus the receiver name.
  doc.mergeData = 0;
  // The last two MakeReading arguments come out as the reading count and the station's
  // channelNumber, 12 here.
  AddGpsFile(doc, "north", {MakeGpsPoint(45.0, 7.0, {MakeReading(450.0, -70, 3, 12)})});
  AddGpsFile(doc, "south", {MakeGpsPoint(45.1, 7.0, {MakeReading(450.0, -75, 2, 12)})});
  CRecordingFeedback feedback;
  PlaceGpsReadings(doc, feedback);
  EXPECT_EQ(Names(doc), (std::vector<std::string>{":northRV1", ":southRV1"}));
  EXPECT_EQ(Frequencies(doc), (std::vector<double>{450.0, 450.0}));
  EXPECT_EQ(doc.baseStations[0].channelNumber, 12);
  EXPECT_EQ(doc.baseStations[0].stateWord, 1);
  EXPECT_NE(doc.baseStations[0].colour, doc.baseStations[1].colour);
  ExpectParallel(doc);
  EXPECT_TRUE(feedback.messages.empty());
  EXPECT_EQ(doc.planarPositions, 0);
  // Each file drew a path colour and recorded the walk path's size after it.
  EXPECT_EQ(doc.pathColours.size(), 2u);
  // north adds one position and south one more, hence 1 then 2.
  EXPECT_EQ(doc.pathPointCounts, (std::vector<int32_t>{1, 2}));

  // Merged, both readings belong to one station without a file name.
  CTesselData merged;
  // mergeData is left unset here: 450.000009 MHz is 0.000009 from 450, inside the 0.00001 MHz GPS
  // match, so both readings join one station; the feedback from the first run is reused.
  AddGpsFile(merged, "north", {MakeGpsPoint(45.0, 7.0, {MakeReading(450.0, -70)})});
  AddGpsFile(merged, "south", {MakeGpsPoint(45.001, 7.0, {MakeReading(450.000009, -75)})});
  PlaceGpsReadings(merged, feedback);
  ASSERT_EQ(merged.baseStations.size(), 1u);
  EXPECT_EQ(merged.baseStations[0].name, "RV1");
  EXPECT_EQ(merged.baseStations[0].rawReadings.size(), 2u);
}

TEST(PlaceGps, SecondReceiverChannelsAreShiftedAndNamedRv2) {
  CTesselData doc;
  // 250450 MHz counts as the second receiver: 250000 is taken off, leaving 450, and the station is
  // named RV2. It still sorts after 450 by its unshifted value, so RV1 comes first.
  AddGpsFile(doc, "a", {MakeGpsPoint(45.0, 7.0, {MakeReading(250450.0, -70), MakeReading(450.0, -60)})});
  CRecordingFeedback feedback;
  PlaceGpsReadings(doc, feedback);
  // Matched before the shift, so the two receivers stay apart.
  EXPECT_EQ(Names(doc), (std::vector<std::string>{"RV1", "RV2"}));
  EXPECT_EQ(Frequencies(doc), (std::vector<double>{450.0, 450.0}));
  EXPECT_EQ(doc.channels[1].frequencyMHz, 450.0);
}

TEST(PlaceGps, StationsAreInsertedInFrequencyOrderWithinEachFile) {
  CTesselData doc;
  doc.mergeData = 0;
  // File a's 460, 450, 470 and 440 become 440, 450, 460, 470; 450.000001 is within 0.00001 MHz of
  // 450 and joins it, so station 1 holds two readings.
  AddGpsFile(doc, "a", {MakeGpsPoint(45.0, 7.0, {MakeReading(460, -70), MakeReading(450, -70), MakeReading(470, -70),
                                                  MakeReading(440, -70), MakeReading(450.000001, -71)})});
  // File b's stations follow all of a's and are sorted only among themselves, so the whole list is
  // not in frequency order.
  AddGpsFile(doc, "b", {MakeGpsPoint(45.0, 7.0, {MakeReading(455, -70), MakeReading(445, -70)})});
  CRecordingFeedback feedback;
  PlaceGpsReadings(doc, feedback);
  EXPECT_EQ(Frequencies(doc), (std::vector<double>{440, 450, 460, 470, 445, 455}));
  EXPECT_EQ(doc.baseStations[1].rawReadings.size(), 2u);
  ExpectParallel(doc);
  // Colours are drawn in creation order after each file's path colour.
  CTesselData wheel;
  // Replaying the wheel from seed 122 on a fresh document gives the draws the placing run made:
  // a's path colour first, then the colour of the station created first.
  wheel.colourSeed = 122;
  const COLORREF pathA = NextStationColour(wheel);
  const COLORREF first = NextStationColour(wheel);  // 460, the first created
  EXPECT_EQ(doc.pathColours[0], pathA);
  // 460 MHz is created first but sorts to index 2, so colours follow creation, not list position.
  EXPECT_EQ(doc.baseStations[2].colour, first);
}

TEST(PlaceGps, ReadingsCarryPositionLevelCountAndTime) {
  CTesselData doc;
  auto point = MakeGpsPoint(45.5, 7.25, {MakeReading(900, -83, 4, 7)});
  point.block.year = 2006;
  // The second point has no readings, so it makes no station but still adds a walk-path entry.
  AddGpsFile(doc, "a", {point, MakeGpsPoint(45.6, 7.25, {})});
  CRecordingFeedback feedback;
  PlaceGpsReadings(doc, feedback);
  ASSERT_EQ(doc.baseStations.size(), 1u);
  const CData& r = doc.baseStations[0].rawReadings[0];
  EXPECT_EQ(r.y, 45.5);
  EXPECT_EQ(r.x, 7.25);
  EXPECT_EQ(r.rssiDbm, -83);
  EXPECT_EQ(r.count, 4);
  const CTimeData& t = doc.channels[0].readingTimes[0];
  EXPECT_EQ(t, (CTimeData{30, 20, 10, 17, 5, 26}));
  // The point without readings still counts for the walk path.
  ASSERT_EQ(doc.readingsAll.size(), 2u);
  EXPECT_EQ(doc.readingsAll[1].y, 45.6);
  // A walk-path point without readings gets level 0.
  EXPECT_EQ(doc.readingsAll[1].rssiDbm, 0);
  // The reading box of the station.
  EXPECT_EQ(doc.baseStations[0].coverageOrigin, CDataGeo(45.5, 7.25));
  // One reading: the box starts at it and has zero size; CDataGeo takes y first.
  EXPECT_EQ(doc.baseStations[0].coverageExtent, CDataGeo(0, 0));
}

TEST(MergeRepeatedPositions, FoldsRepeatsIntoOneEntryWithItsSideLists) {
  CTesselData doc;
  CWorkSideLists side;
  // Each call adds one work reading at longitude 7 and its fix kind, speed and height to the side
  // lists, which stay parallel to readingsWork.
  auto add = [&](double lat, double level, int count, int fix, int speed, int height) {
    doc.readingsWork.emplace_back(lat, 7.0, level, count);
    side.fixKinds.push_back(fix);
    side.speeds.push_back(speed);
    side.heights.push_back(height);
  };
  add(45.0, -70, 3, 2, 10, 100);
  add(45.0, -75, 2, 1, 11, 103);
  add(45.0 + 0.0005 / 111319.49, -80, 4, 2, 12, 104);  // 0.5 mm away: same group
  add(45.001, -60, 1, 0, 5, -7);                       // 111 m away: new group
  add(45.0, -90, 1, 2, 1, 1);                          // back again: a group of its own
  // Only consecutive entries at one position fold: the last entry is at 45.0 again, but the 45.001
  // entry lies between, so it forms a third group.
  MergeRepeatedPositions(doc, side);
  ASSERT_EQ(doc.readingsAll.size(), 3u);
  EXPECT_EQ(doc.readingsAll[0].y, 45.0);
  EXPECT_DOUBLE_EQ(doc.readingsAll[0].rssiDbm, -75);  // plain mean of the levels
  EXPECT_EQ(doc.readingsAll[0].count, 3);             // 9 div 3
  // Fix kinds in the first group are 2, 1 and 2 and fold to 1, the lowest; the other groups hold
  // one entry each.
  EXPECT_EQ(doc.pointFixQuality, (std::vector<int32_t>{1, 0, 2}));
  // Speeds 10, 11 and 12 average to 11.
  EXPECT_EQ(doc.pathPointSpeeds, (std::vector<int32_t>{11, 5, 1}));
  EXPECT_EQ(doc.pathPointHeights, (std::vector<int32_t>{102, -7, 1}));  // 307 div 3
  // Both the work list and the side lists are emptied after folding.
  EXPECT_TRUE(doc.readingsWork.empty());
  EXPECT_TRUE(side.fixKinds.empty());
}

TEST(PlaceGps, HeightsAndSpeedsComeFromThePointBlocks) {
  CTesselData doc;
  // Point a has two readings and b one, so three work entries share one position; each carries its
  // point's speed and height, which is why a's values count twice.
  auto a = MakeGpsPoint(45.0, 7.0, {MakeReading(900, -70), MakeReading(910, -72)}, 2);
  a.block.speed = 30;
  a.block.height = 1500;
  a.block.reserved23 = 999;  // not the height
  auto b = MakeGpsPoint(45.0, 7.0, {MakeReading(900, -71)}, 1);
  b.block.speed = 33;
  b.block.height = 1503;
  AddGpsFile(doc, "a", {a, b});
  CRecordingFeedback feedback;
  PlaceGpsReadings(doc, feedback);
  ASSERT_EQ(doc.readingsAll.size(), 1u);
  // Fix kinds 2, 2 and 1 fold to 1.
  EXPECT_EQ(doc.pointFixQuality, std::vector<int32_t>{1});
  EXPECT_EQ(doc.pathPointSpeeds, std::vector<int32_t>{31});    // (30 + 30 + 33) div 3
  EXPECT_EQ(doc.pathPointHeights, std::vector<int32_t>{1501});  // (1500 + 1500 + 1503) div 3
}

TEST(PlaceGps, WithAMapEveryPositionIsConvertedToTheLocalFrame) {
  CTesselData doc;
  // With this map, (45.005, 7.002) is expected to land at local x 200 and y 500.
  LoadSimpleMap(doc, 45.01, 7.0, 100000, 1000);
  AddGpsFile(doc, "a", {MakeGpsPoint(45.005, 7.002, {MakeReading(900, -70)}),
                        MakeGpsPoint(45.006, 7.003, {MakeReading(900, -71)})});
  CRecordingFeedback feedback;
  PlaceGpsReadings(doc, feedback);
  EXPECT_EQ(doc.planarPositions, 1);
  double x = 0;
  double y = 0;
  // GeoToLocal takes longitude before latitude and writes x before y.
  GeoToLocal(doc, 7.002, 45.005, x, y);
  ASSERT_EQ(doc.baseStations.size(), 1u);
  EXPECT_EQ(doc.baseStations[0].rawReadings[0].x, x);
  EXPECT_EQ(doc.baseStations[0].rawReadings[0].y, y);
  EXPECT_NEAR(x, 200, 1e-6);
  EXPECT_NEAR(y, 500, 1e-6);
  EXPECT_EQ(doc.readingsAll[0].x, x);
  EXPECT_EQ(doc.readingsAll[0].y, y);
  // The box is in local units as well: the two points are 0.001 degrees of longitude apart and
  // span 100 units.
  EXPECT_NEAR(doc.baseStations[0].coverageExtent.x, 100, 1e-6);
}

TEST(PlaceCsd, StrideKeepsReadingsAtLeastASpacingApart) {
  // 900 MHz: s = 0.1267 m. 10 m over 64 samples: d = 0.15625 m, k = 1, all 64 kept.
  // 2 m: d = 0.03125 m, k = 5: samples 0, 5, ..., 55 and the last one at the end point.
  struct Case {
    // lengthPx is the segment's length in pixels along row 50, samples the indexes expected to be
    // kept, and endPoint whether one more reading sits at the segment's end.
    int lengthPx;
    std::vector<int> samples;
    bool endPoint;
  };
  std::vector<int> all(64);
  for (int i = 0; i < 64; ++i) all[size_t(i)] = i;
  std::vector<int> strided;
  for (int i = 0; i <= 55; i += 5) strided.push_back(i);
  for (const Case& c : {Case{10, all, false}, Case{2, strided, true}}) {
    CTesselData doc;
    LoadSimpleMap(doc, 45, 7, 1000, 100);
    std::vector<int16_t> samples(64);
    // Sample i has level -100 + i, so each kept reading's level tells which sample it was.
    for (int i = 0; i < 64; ++i) samples[size_t(i)] = int16_t(-100 + i);
    AddCsdFile(doc, "walk", {MakePixelLocation(10, 50, 10 + c.lengthPx, 50, 900, samples)});
    CRecordingFeedback feedback;
    PlaceCsdReadings(doc, feedback);
    ASSERT_EQ(doc.baseStations.size(), 1u);
    const auto& raw = doc.baseStations[0].rawReadings;
    ASSERT_EQ(raw.size(), c.samples.size() + (c.endPoint ? 1 : 0)) << c.lengthPx;
    for (size_t i = 0; i < c.samples.size(); ++i) {
      const int sample = c.samples[i];
      EXPECT_EQ(raw[i].rssiDbm, -100 + sample);
      // Samples spread evenly from the start: with length 2, sample 5 sits at 10 + 5 × 2 / 64 =
      // 10.15625.
      EXPECT_DOUBLE_EQ(raw[i].x, 10 + sample * c.lengthPx / 64.0);
      EXPECT_EQ(raw[i].y, 50);  // 100 rows, row 50
      EXPECT_EQ(raw[i].count, 1);
    }
    if (c.endPoint) {
      EXPECT_EQ(raw.back().rssiDbm, -37);  // sample 63
      EXPECT_EQ(raw.back().x, 10 + c.lengthPx);
      // Sample 0 is at (0, 0, 9, 9, 3, 26) and sample 5 is 5 s later, so (4, 1, ...) is 1 min 4 s
      // on, the full 64 s of the segment.
      EXPECT_EQ(doc.channels[0].readingTimes.back(), (CTimeData{4, 1, 9, 9, 3, 26}));
    }
    // Time of sample 5 of 64 over 64 s: 5 s after the start.
    if (!c.endPoint) {
      EXPECT_EQ(doc.channels[0].readingTimes[5], (CTimeData{5, 0, 9, 9, 3, 26}));
    }
    EXPECT_EQ(doc.baseStations[0].name, "");  // no receiver naming for CSD data
    EXPECT_EQ(doc.planarPositions, 1);
    // The walk path holds the segment's two ends.
    ASSERT_EQ(doc.readingsAll.size(), 2u);
    EXPECT_EQ(doc.readingsAll[1].x, 10 + c.lengthPx);
    // One file, so a single cumulative count of 2.
    EXPECT_EQ(doc.pathPointCounts, std::vector<int32_t>{2});
    EXPECT_EQ(doc.pointFixQuality.size(), 2u);
  }
}

TEST(PlaceCsd, ZeroLengthSegmentGivesOnePointAtItsEnd) {
  CTesselData doc;
  LoadSimpleMap(doc, 45, 7, 1000, 100);
  // The first location has zero length at 900 MHz; the second is 20 pixels long at 0 MHz.
  AddCsdFile(doc, "walk", {MakePixelLocation(20, 30, 20, 30, 900, {-70, -71, -72}),
                           MakePixelLocation(20, 30, 40, 30, 0, {-60, -61})});
  CRecordingFeedback feedback;
  PlaceCsdReadings(doc, feedback);
  // Stations sort by frequency, so the 0 MHz one comes first.
  ASSERT_EQ(doc.baseStations.size(), 2u);
  // A zero frequency has no spacing to keep either: one point at the end.
  EXPECT_EQ(doc.baseStations[0].frequencyMHz, 0);
  ASSERT_EQ(doc.baseStations[0].rawReadings.size(), 1u);
  // Only the last sample is kept: -61 of the two and -72 of the three.
  EXPECT_EQ(doc.baseStations[0].rawReadings[0].rssiDbm, -61);
  ASSERT_EQ(doc.baseStations[1].rawReadings.size(), 1u);
  EXPECT_EQ(doc.baseStations[1].rawReadings[0].rssiDbm, -72);
  EXPECT_EQ(doc.baseStations[1].rawReadings[0].x, 20);
  // Row 30 on a 100-row map becomes y 70, 100 minus 30, just as row 50 became 50 above.
  EXPECT_EQ(doc.baseStations[1].rawReadings[0].y, 70);
}

TEST(PlaceCsd, WithoutAMapNothingIsPlaced) {
  CTesselData doc;
  AddCsdFile(doc, "walk", {MakePixelLocation(0, 0, 10, 0, 900, {-70, -71})});
  // The pre-filled lists show that the failed run clears stations and channels rather than just
  // adding nothing.
  doc.baseStations.resize(2);
  doc.channels.resize(2);
  CRecordingFeedback feedback;
  PlaceCsdReadings(doc, feedback);
  ASSERT_EQ(feedback.messages.size(), 1u);
  EXPECT_EQ(feedback.messages[0].text, "Please input a projection file.");
  EXPECT_EQ(feedback.messages[0].title, "No Projection File");
  EXPECT_EQ(feedback.messages[0].icon, MsgIcon::Error);
  EXPECT_EQ(feedback.messages[0].buttons, MsgButtons::OkCancel);
  EXPECT_TRUE(doc.baseStations.empty());
  EXPECT_TRUE(doc.channels.empty());
  EXPECT_TRUE(doc.readingsAll.empty());
}

TEST(PlaceMixed, EveryReadingIsConvertedOnceAndEveryFileKeepsItsWalkPath) {
  CTesselData doc;
  LoadSimpleMap(doc, 45.01, 7.0, 100000, 1000);
  AddCsdFile(doc, "indoor", {MakePixelLocation(100, 500, 110, 500, 900.0004, {-50, -51})});
  // A GPS-positioned CSD location.
  CDataLocation gpsLocation = MakePixelLocation(0, 0, 0, 0, 1800, {-40});
  gpsLocation.block.isGps = 1;
  gpsLocation.block.startLat = gpsLocation.block.endLat = 45.004;
  gpsLocation.block.startLon = gpsLocation.block.endLon = 7.001;
  doc.csdLocations.push_back(gpsLocation);
  // The file's count is set to 2 so that the location pushed by hand belongs to the CSD file.
  doc.readingsPerFile.back() = 2;
  AddGpsFile(doc, "drive", {MakeGpsPoint(45.005, 7.002, {MakeReading(900, -70)}),
                            MakeGpsPoint(45.006, 7.002, {MakeReading(250900, -65)})});
  CRecordingFeedback feedback;
  PlaceMixedReadings(doc, feedback);
  EXPECT_TRUE(feedback.messages.empty());
  EXPECT_EQ(doc.planarPositions, 1);
  // The GPS rule matches within 0.00001 MHz, so the GPS file's 900 MHz reading does not
  // join the CSD file's 900.0004 MHz station; the second receiver's station keeps its
  // place when its frequency is shifted.
  EXPECT_EQ(Frequencies(doc), (std::vector<double>{900, 900.0004, 1800, 900}));
  // In the mixed run the CSD stations are named RV1 as well.
  EXPECT_EQ(Names(doc), (std::vector<std::string>{"RV1", "RV1", "RV1", "RV2"}));
  double x = 0;
  double y = 0;
  GeoToLocal(doc, 7.002, 45.005, x, y);
  EXPECT_EQ(doc.baseStations[0].rawReadings[0].x, x);  // converted once
  EXPECT_EQ(doc.baseStations[0].rawReadings[0].y, y);
  GeoToLocal(doc, 7.001, 45.004, x, y);
  EXPECT_EQ(doc.baseStations[2].rawReadings[0].x, x);
  EXPECT_EQ(doc.baseStations[2].rawReadings[0].y, y);
  // The pixel location stays in map coordinates: row 500 on the 1000-row map gives 500.
  EXPECT_EQ(doc.baseStations[1].rawReadings[0].x, 100);
  EXPECT_EQ(doc.baseStations[1].rawReadings[0].y, 500);
  // Walk path: the CSD file's four segment ends, then the GPS file's two positions.
  ASSERT_EQ(doc.readingsAll.size(), 6u);
  // Cumulative counts: 4 after the CSD file, 6 after the GPS file.
  EXPECT_EQ(doc.pathPointCounts, (std::vector<int32_t>{4, 6}));
  // readingsAll[4] is the GPS file's first position, converted the same way as its reading.
  EXPECT_EQ(doc.readingsAll[4].x, doc.baseStations[0].rawReadings[0].x);
  EXPECT_EQ(doc.csdSegmentPoints.size(), 4u);
  EXPECT_EQ(doc.gpsPathPoints.size(), 6u);
  // Segment ends carry fix quality 3 and GPS positions 2.
  EXPECT_EQ(doc.pointFixQuality, (std::vector<int32_t>{3, 3, 3, 3, 2, 2}));
  ExpectParallel(doc);
}

TEST(PlaceMixed, WithoutAMapOnlyTheGpsFilesArePlaced) {
  CTesselData doc;
  AddCsdFile(doc, "indoor", {MakePixelLocation(100, 500, 110, 500, 900, {-50, -51})});
  AddGpsFile(doc, "drive", {MakeGpsPoint(45.005, 7.002, {MakeReading(1800, -70)})});
  CRecordingFeedback feedback;
  PlaceMixedReadings(doc, feedback);
  ASSERT_EQ(feedback.messages.size(), 1u);
  EXPECT_EQ(feedback.messages[0].title, "No Projection File");
  // Only the GPS file's 1800 MHz station exists; the CSD file's 900 MHz readings are dropped.
  EXPECT_EQ(Frequencies(doc), std::vector<double>{1800});
  EXPECT_EQ(doc.planarPositions, 0);
  // With no map, the GPS reading keeps its latitude.
  EXPECT_EQ(doc.baseStations[0].rawReadings[0].y, 45.005);
  // Both files keep a path colour and a path count, so the groups stay aligned.
  EXPECT_EQ(doc.pathColours.size(), 2u);
  // The CSD file adds no points but still records a count of 0.
  EXPECT_EQ(doc.pathPointCounts, (std::vector<int32_t>{0, 1}));
}

TEST(ClusterPositions, StepJoinAndMergeThresholds) {
  struct Case {
    const char* what;
    std::vector<double> xs;
    size_t clusters;
  };
  // A walk of 0.4 km steps over 4 km: every step joins the current cluster.
  std::vector<double> longWalk;
  // 0 to 4000 m in 400 m steps.
  for (int i = 0; i <= 10; ++i) longWalk.push_back(400.0 * i);
  for (const Case& c : {
           Case{"long walk", longWalk, 1},
           Case{"two towns 5 km apart", {0, 100, 200, 5000, 5100, 5200}, 2},
           Case{"groups 1.8 km apart merge", {0, 100, 200, 1900, 2000, 2100}, 1},
           Case{"back to the first town", {0, 100, 5000, 5100, 50, 10000}, 3},
           Case{"step of exactly 500 m is no step", {0, 500}, 1},  // joins by the 1500 m rule
           Case{"centre exactly 2000 m away stays", {0, 2000}, 2},
       }) {
    // All points lie on the x axis; ClusterPositions takes x, y and the point count.
    std::vector<double> ys(c.xs.size(), 0.0);
    auto clusters = ClusterPositions(c.xs, ys, int(c.xs.size()));
    EXPECT_EQ(clusters.size(), c.clusters) << c.what;
  }
  // Returning to the first town joins its cluster; the centre is the running mean.
  auto towns = ClusterPositions({0, 100, 5000, 5100, 50}, {0, 0, 0, 0, 0}, 5);
  ASSERT_EQ(towns.size(), 2u);
  EXPECT_EQ(towns[0].members, (std::vector<int32_t>{0, 1, 4}));
  EXPECT_DOUBLE_EQ(towns[0].centreX, 50);
  EXPECT_EQ(towns[0].count, 3);
  EXPECT_DOUBLE_EQ(towns[0].radius, 50);
  // A merge appends the absorbed members; the centre and count stay.
  auto merged = ClusterPositions({0, 1800}, {0, 0}, 2);
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0].members, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(merged[0].count, 1);
  EXPECT_EQ(merged[0].centreX, 0);
  // No positions give no clusters.
  EXPECT_TRUE(ClusterPositions({}, {}, 0).empty());
}

TEST(ClusterPositions, ManyScatteredPointsStayFast) {
  // 60 000 points each 3 km from the last: every one its own cluster.
  std::vector<double> xs, ys;
  // A 300 by 200 grid at 3 km spacing; consecutive points are 3 km apart except where a row ends.
  for (int i = 0; i < 60000; ++i) {
    xs.push_back(3000.0 * (i % 300));
    ys.push_back(3000.0 * (i / 300));
  }
  auto clusters = ClusterPositions(xs, ys, int(xs.size()));
  EXPECT_EQ(clusters.size(), 60000u);
  // Not-a-number positions never join anything.
  auto odd = ClusterPositions({0, NAN, 10, INFINITY}, {0, 0, NAN, 0}, 4);
  EXPECT_EQ(odd.size(), 4u);
}

TEST(SplitChannelsByCluster, TwoTownsBecomeTwoStations) {
  // Geographic positions: two towns 5 km apart on one frequency.
  CTesselData doc;
  std::vector<CDataPoint> points;
  for (int i = 0; i < 6; ++i) {
    double lat = 0;
    double lon = 0;
    // Points 0, 1 and 2 sit 0, 50 and 100 m east; points 3, 4 and 5 sit 5150, 5200 and 5250 m
    // east.
    OffsetDegrees(45, 7, 0, (i < 3 ? 0 : 5000) + 50.0 * i, lat, lon);
    // Each point has a 900 MHz reading at -60 - i and an 1800 MHz one; the block's second records
    // the point's index.
    auto p = MakeGpsPoint(lat, lon, {MakeReading(900, -60 - i), MakeReading(1800, -50)});
    p.block.second = uint8_t(i);
    points.push_back(p);
  }
  AddGpsFile(doc, "a", points);
  CRecordingFeedback feedback;
  PlaceGpsReadings(doc, feedback);
  // Each frequency splits into two pieces kept next to each other: 900 #1, 900 #2, then 1800 #1,
  // 1800 #2.
  EXPECT_EQ(Names(doc), (std::vector<std::string>{"RV1BS #1", "RV1BS #2", "RV1BS #1", "RV1BS #2"}));
  ExpectParallel(doc);
  EXPECT_EQ(doc.baseStations[1].rawReadings.size(), 3u);
  // The second 900 MHz piece starts with point 3: level -63, second 3.
  EXPECT_EQ(doc.baseStations[1].rawReadings[0].rssiDbm, -63);
  EXPECT_EQ(doc.channels[1].readingTimes[0].second, 3);
  EXPECT_EQ(doc.channels[0].readingTimes[2].second, 2);
  EXPECT_NE(doc.baseStations[0].colour, doc.baseStations[1].colour);
  // Each piece's box covers only its own readings.
  EXPECT_LT(GroundDistance(doc.baseStations[0].coverageOrigin.y, doc.baseStations[0].coverageOrigin.x,
                           doc.baseStations[0].coverageOrigin.y,
                           doc.baseStations[0].coverageOrigin.x + doc.baseStations[0].coverageExtent.x),
            101);
  EXPECT_GT(doc.baseStations[1].coverageOrigin.x, doc.baseStations[0].coverageOrigin.x);
}

TEST(SplitChannelsByCluster, NearGroupsAndLongWalksStayOneStation) {
  struct Case {
    const char* what;
    std::vector<double> easts;
  };
  std::vector<double> walk;
  for (int i = 0; i < 40; ++i) walk.push_back(100.0 * i);  // 3.9 km in 100 m steps
  for (const Case& c : {Case{"groups 1.8 km apart", {0, 50, 100, 1850, 1900, 1950}}, Case{"long walk", walk}}) {
    CTesselData doc;
    std::vector<CDataPoint> points;
    for (double east : c.easts) {
      double lat = 0;
      double lon = 0;
      OffsetDegrees(45, 7, 0, east, lat, lon);
      points.push_back(MakeGpsPoint(lat, lon, {MakeReading(900, -70)}));
    }
    AddGpsFile(doc, "a", points);
    CRecordingFeedback feedback;
    PlaceGpsReadings(doc, feedback);
    // Neither the 1.8 km groups nor the 3.9 km walk splits, and the name carries no piece suffix.
    ASSERT_EQ(doc.baseStations.size(), 1u) << c.what;
    EXPECT_EQ(doc.baseStations[0].name, "RV1") << c.what;
  }
}

TEST(SplitStationReadings, InsideReadingsMoveToANewStationAfterIt) {
  CTesselData doc;
  // Planar, so the boxes checked below are plain coordinate differences.
  doc.planarPositions = 1;
  doc.baseStations.resize(2);
  doc.channels.resize(2);
  doc.apFiles.resize(2);
  doc.apFiles[0].notes = "mast";
  CAPInfo& bs = doc.baseStations[0];
  bs.name = "A";
  for (int i = 0; i < 5; ++i) {
    // Readings along x at 0, 10, 20, 30 and 40 with levels -60 to -64; each time's second records
    // the reading's index.
    bs.rawReadings.emplace_back(0, 10.0 * i, -60 - i, 1);
    CTimeData t;
    t.second = uint8_t(i);
    doc.channels[0].readingTimes.push_back(t);
  }
  // Readings 1 and 2 move to a new station named inner with colour 22; the station they leave gets
  // colour 11.
  SplitStationReadings(doc, 0, {false, true, true, false, false}, "inner", 11, 22);
  // The new station is inserted at index 1, right after the split one, with its own channel and a
  // copy of the apFile.
  ASSERT_EQ(doc.baseStations.size(), 3u);
  ExpectParallel(doc);
  EXPECT_EQ(doc.baseStations[0].rawReadings.size(), 3u);
  EXPECT_EQ(doc.baseStations[0].colour, 11u);
  EXPECT_EQ(doc.baseStations[0].name, "A");
  EXPECT_EQ(doc.baseStations[1].name, "inner");
  EXPECT_EQ(doc.baseStations[1].colour, 22u);
  EXPECT_EQ(doc.channels[1].readingTimes[1].second, 2);
  // The remaining times are those of indexes 0, 3 and 4, so the second entry is 3.
  EXPECT_EQ(doc.channels[0].readingTimes[1].second, 3);
  EXPECT_EQ(doc.apFiles[1].notes, "mast");
  EXPECT_EQ(doc.baseStations[1].coverageOrigin, CDataGeo(0, 10));
  // The moved readings sit at x 10 and 20: origin 10, extent 10; the kept ones span 0 to 40.
  EXPECT_EQ(doc.baseStations[1].coverageExtent, CDataGeo(0, 10));
  EXPECT_EQ(doc.baseStations[0].coverageExtent, CDataGeo(0, 40));
}
