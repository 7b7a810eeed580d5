/*
 * Exercises the processing runs that turn placed readings into averaged points, a located position
 * and a path-loss fit per station, together with the run-panel settings they return.
 * CRecordingProgress logs every position and text so the tests can check the progress sequence,
 * and AddZigzagStation builds stations whose levels follow -30 log10(d) - 30 from (60, 150), so a
 * fit at that point gives slope -30, intercept -30 and no spread. ProcessGpsStations and
 * ProcessMapStations are checked for thresholds, flags and cell sizes, DataBoxMetres for box
 * sizes, and a generated drive checks the whole chain from PlaceGpsReadings through SpatialAverage
 * to the GPS run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "analysis/Averaging.h"
#include "analysis/Fitting.h"
#include "analysis/Placing.h"
#include "analysis/Processing.h"
#include "mapping/Coordinates.h"
#include "mapping/GroundDistance.h"
#include "support/SurveyFixtures.h"

namespace {

// cancelled starts true, so a false value after a run shows that the run called ResetCancelled.
class CRecordingProgress : public IProgress {
 public:
  std::vector<int> positions;
  std::vector<std::string> texts;
  bool visible = false;
  bool cancelled = true;
  void SetPosition(int percent) override { positions.push_back(percent); }
  void SetText(const std::string& text) override { texts.push_back(text); }
  void Show() override { visible = true; }
  void Hide() override { visible = false; }
  bool IsCancelled() const override { return cancelled; }
  void ResetCancelled() override { cancelled = false; }
};

// A planar station at 900 MHz whose n readings lie 20 m apart (one averaged point
// each) on a zigzag, with levels from -30 log10(d) - 30 around (60, 150).
void AddZigzagStation(CTesselData& doc, int n, double frequencyMHz = 900) {
  CAPInfo bs;
  bs.frequencyMHz = frequencyMHz;
  bs.isSelected = 1;
  CChanInfo channel;
  channel.frequencyMHz = frequencyMHz;
  for (int k = 0; k < n; ++k) {
    // y alternates between 0 and 20 while x steps by 20, so neighbours are at least 20 m apart; n
    // = 20 gives a box of 20 by 380.
    const double y = (k % 2) * 20.0;
    const double x = 20.0 * k;
    // At k = 0 the distance is hypot(60, 150) ≈ 161.6, giving about -96.2 dBm.
    bs.rawReadings.emplace_back(y, x, -30 * std::log10(std::hypot(y - 60, x - 150)) - 30, 1);
    // One empty time per reading and one apFile per station keep the lists aligned.
    channel.readingTimes.emplace_back();
  }
  doc.baseStations.push_back(bs);
  doc.channels.push_back(channel);
  doc.apFiles.emplace_back();
}

// Non-decreasing check; empty and single-element lists pass.
bool Monotonic(const std::vector<int>& v) {
  for (size_t i = 1; i < v.size(); ++i)
    if (v[i] < v[i - 1]) return false;
  return true;
}

}  // namespace

TEST(ProcessGpsStations, TwentyPointsGetABoxButNoModelTwentyOneGetAll) {
  CTesselData doc;
  doc.planarPositions = 1;
  // 20 and 21 readings straddle the count at which a position and a model are computed.
  AddZigzagStation(doc, 20);
  AddZigzagStation(doc, 21);
  doc.baseStations[0].pathLossSlopeDb = -33;  // from an earlier run
  CRecordingProgress progress;
  ProcessGpsStations(doc, progress);

  const CAPInfo& twenty = doc.baseStations[0];
  EXPECT_EQ(twenty.points.size(), 20u);
  EXPECT_EQ(twenty.coverageExtent, CDataGeo(20, 380));
  EXPECT_EQ(twenty.position, CDataGeo());
  // The old -33 is reset to 0 even though no model is fitted.
  EXPECT_EQ(twenty.pathLossSlopeDb, 0);  // an earlier model does not survive
  // The station without a model stays selected; the fitted one below ends deselected.
  EXPECT_EQ(twenty.isSelected, 1);

  const CAPInfo& more = doc.baseStations[1];
  EXPECT_EQ(more.points.size(), 21u);
  EXPECT_EQ(more.coverageOrigin, CDataGeo(0, 0));
  EXPECT_EQ(more.coverageExtent, CDataGeo(20, 400));
  EXPECT_NE(more.position, CDataGeo());
  // lastGoodPosition equals the fitted station's position.
  EXPECT_EQ(doc.lastGoodPosition, more.position);
  EXPECT_LT(more.pathLossSlopeDb, -10);
  EXPECT_GT(more.shadowingSigmaDb, 0);
  EXPECT_EQ(more.isSelected, 0);
  EXPECT_DOUBLE_EQ(doc.lastMeanLevelDbm, doc.meanLevelDbm);
  // No grid was built by the grid step here, so none is claimed.
  if (!StationGridBuilt(doc, 1)) {
    EXPECT_EQ(more.gridRows, 0);
    EXPECT_EQ(more.gridMaxDbm, -118.0);
  }
}

TEST(ProcessGpsStations, ProgressAndFinalState) {
  CTesselData doc;
  doc.planarPositions = 1;
  AddZigzagStation(doc, 25);
  AddZigzagStation(doc, 5, 1800);
  // Prior values hasResults 1 and 80 grid rows show that the run resets them to 0 and to a 50 by
  // 50 grid.
  doc.hasResults = 1;
  doc.gridRows = 80;
  doc.dataOrigin = CDataGeo(0, 0);
  doc.dataExtent = CDataGeo(200, 480);
  // 0.3048 metres per unit makes the labels read feet.
  doc.metresPerUnit = 0.3048;
  CRecordingProgress progress;
  CRunPanelSettings settings = ProcessGpsStations(doc, progress);

  EXPECT_EQ(progress.texts, (std::vector<std::string>{"Beginning Data Processing...",
                                                      "Processing 1 out of 2 channels....",
                                                      "Processing 2 out of 2 channels...."}));
  ASSERT_FALSE(progress.positions.empty());
  EXPECT_EQ(progress.positions.front(), 1);
  // Progress starts at 1, ends at 100 and never goes back.
  EXPECT_EQ(progress.positions.back(), 100);
  EXPECT_TRUE(Monotonic(progress.positions));
  EXPECT_FALSE(progress.visible);
  EXPECT_FALSE(progress.cancelled);
  EXPECT_EQ(doc.resultsValid, 1);
  EXPECT_EQ(doc.hasResults, 0);
  EXPECT_EQ(doc.overlayAlpha, 192);
  EXPECT_EQ(doc.gridRows, 50);
  EXPECT_EQ(doc.gridCols, 50);
  EXPECT_EQ(settings.transparencyPercent, 75);
  EXPECT_FALSE(settings.setPowerRange);

  // The resolution controls from the data box (as the world-window fit left it).
  double w = 0;
  double h = 0;
  DataBoxMetres(doc, w, h);
  EXPECT_EQ(w, doc.dataExtent.x);
  ASSERT_EQ(settings.resolutions.size(), 2u);
  const CResolutionSetting& x = settings.resolutions[0];
  EXPECT_EQ(x.axis, 'X');
  EXPECT_EQ(x.unit, "Feet(X)");
  // The X value is the width in feet over 50 cells; the minimum uses 400 cells and the maximum
  // equals the value.
  EXPECT_DOUBLE_EQ(x.value, w / 0.3048 / 50);
  EXPECT_DOUBLE_EQ(x.minimum, w / 0.3048 / 400);
  EXPECT_DOUBLE_EQ(x.maximum, w / 0.3048 / 50);
  EXPECT_EQ(settings.resolutions[1].unit, "Feet(Y)");
  EXPECT_DOUBLE_EQ(settings.resolutions[1].value, h / 0.3048 / 50);
  // gridCellB comes from the width and gridCellA from the height, both in feet.
  EXPECT_DOUBLE_EQ(doc.gridCellB, w / 50 / 0.3048);
  EXPECT_DOUBLE_EQ(doc.gridCellA, h / 50 / 0.3048);
  EXPECT_EQ(doc.distanceAxisLabel, "Feet(X)");

  // With 1 metre per unit the labels switch to Meter.
  doc.metresPerUnit = 1.0;
  settings = ProcessGpsStations(doc, progress);
  EXPECT_EQ(settings.resolutions[0].unit, "Meter(X)");
  EXPECT_EQ(settings.resolutions[1].unit, "Meter(Y)");
}

TEST(ProcessGpsStations, AGivenPositionIsKeptAndUsedForTheModel) {
  CTesselData doc;
  doc.planarPositions = 1;
  AddZigzagStation(doc, 30);
  // isLocated keeps the given (60, 150), so the fit runs at the true centre and recovers the
  // generating law exactly.
  doc.baseStations[0].isLocated = 1;
  doc.baseStations[0].position = CDataGeo(60, 150);
  CRecordingProgress progress;
  ProcessGpsStations(doc, progress);
  EXPECT_EQ(doc.baseStations[0].position, CDataGeo(60, 150));
  EXPECT_NEAR(doc.baseStations[0].pathLossSlopeDb, -30, 1e-9);
  EXPECT_NEAR(doc.baseStations[0].pathLossInterceptDb, -30, 1e-9);
  EXPECT_NEAR(doc.baseStations[0].shadowingSigmaDb, 0, 1e-9);
}

TEST(DataBoxMetres, GreatCircleEdgesForGeographicPositions) {
  CTesselData doc;
  doc.dataOrigin = CDataGeo(45, 7);
  doc.dataExtent = CDataGeo(0.01, 0.02);
  double w = 0;
  double h = 0;
  DataBoxMetres(doc, w, h);
  // Geographic: the width is the ground distance along latitude 45 across 0.02 degrees of
  // longitude, the height the distance along longitude 7 across 0.01 degrees of latitude.
  EXPECT_DOUBLE_EQ(w, GroundDistance(45, 7, 45, 7.02));
  EXPECT_DOUBLE_EQ(h, GroundDistance(45, 7, 45.01, 7));
  doc.planarPositions = 1;
  DataBoxMetres(doc, w, h);
  // Planar: the extents come back as they are, x as the width.
  EXPECT_EQ(w, 0.02);
  EXPECT_EQ(h, 0.01);
}

TEST(ProcessMapStations, FitsOnlyGivenPositionsAndSetsTheCellSize) {
  CTesselData doc;
  doc.planarPositions = 1;
  AddZigzagStation(doc, 25);
  AddZigzagStation(doc, 25);
  // Only station 0 has a given position; station 1 has none, and its old slope of -20 is cleared;
  // station 2 has no readings.
  doc.baseStations[0].isLocated = 1;
  doc.baseStations[0].position = CDataGeo(60, 150);
  doc.baseStations[1].pathLossSlopeDb = -20;
  AddZigzagStation(doc, 0);
  CRecordingProgress progress;
  doc.dataExtent = CDataGeo(100, 400);
  doc.csdCellSize = 3;
  CRunPanelSettings settings = ProcessMapStations(doc, progress);

  EXPECT_EQ(progress.texts, std::vector<std::string>{"Processing data..."});
  // The map run reports from 40 under a single text.
  EXPECT_EQ(progress.positions.front(), 40);
  EXPECT_EQ(progress.positions.back(), 100);
  EXPECT_TRUE(Monotonic(progress.positions));
  EXPECT_FALSE(progress.visible);
  // Averaging over ten wavelengths keeps every 20 m reading.
  EXPECT_EQ(doc.baseStations[0].points.size(), 25u);
  EXPECT_NEAR(doc.baseStations[0].pathLossSlopeDb, -30, 1e-9);
  EXPECT_EQ(doc.baseStations[1].pathLossSlopeDb, 0);
  EXPECT_EQ(doc.baseStations[1].position, CDataGeo());
  EXPECT_TRUE(doc.baseStations[2].points.empty());

  EXPECT_EQ(doc.overlayAlpha, 192);
  EXPECT_EQ(doc.showBsMarkers, 1);
  EXPECT_EQ(doc.showXGrid, 1);
  EXPECT_EQ(doc.showYGrid, 1);
  EXPECT_EQ(doc.resultsValid, 1);
  EXPECT_EQ(doc.showWalkPath, 1);
  EXPECT_TRUE(settings.setPowerRange);
  EXPECT_EQ(settings.powerLow, -120);
  // A fixed power range of -120 to -30 dBm is handed to the panel.
  EXPECT_EQ(settings.powerHigh, -30);
  EXPECT_EQ(settings.transparencyPercent, 75);

  // The station grids leave their own cell side (the zigzag's 20 m short side over 20
  // nodes = 1 m); lo = 400/200 = 2 and hi = 100/20 = 5, so it is raised to 2.
  EXPECT_EQ(doc.csdCellSize, 2);
  ASSERT_EQ(settings.resolutions.size(), 2u);
  // Here the unit is feet: 2 m and 5 m appear divided by 0.3048 and are labelled Ft.
  EXPECT_EQ(settings.resolutions[0].unit, "Ft");
  EXPECT_DOUBLE_EQ(settings.resolutions[0].minimum, 2 / 0.3048);
  EXPECT_DOUBLE_EQ(settings.resolutions[0].maximum, 5 / 0.3048);
  EXPECT_DOUBLE_EQ(settings.resolutions[1].value, 2 / 0.3048);
  EXPECT_DOUBLE_EQ(doc.gridCellA, 2 / 0.3048);
  EXPECT_DOUBLE_EQ(doc.gridCellB, 2 / 0.3048);
}

TEST(ProcessMapStations, CellSizeIsClampedIntoItsRange) {
  struct Case {
    double height, width, cell;
    double expected, minimum, maximum;
  };
  // lo is the width over 200 and hi the height over 20: 400 / 200 = 2 and 100 / 20 = 5, so 9 drops
  // to 5 while 1 and 0 rise to 2. With width 1000 and height 10, lo is 5 but hi is 0.5, so the
  // range becomes 0.5 to 1 and the cell 0.5.
  for (const Case& c : {
           Case{100, 400, 9, 5, 2, 5},     // above hi
           Case{100, 400, 1, 2, 2, 5},     // below lo
           Case{100, 400, 0, 2, 2, 5},     // no cell yet
           Case{10, 1000, 7, 0.5, 0.5, 1},  // hi 0.5 <= lo 5: hi .. 2 hi
       }) {
    CTesselData doc;
    doc.planarPositions = 1;
    doc.metresPerUnit = 1.0;
    // dataExtent takes the height first.
    doc.dataExtent = CDataGeo(c.height, c.width);
    doc.csdCellSize = c.cell;
    CRecordingProgress progress;
    CRunPanelSettings settings = ProcessMapStations(doc, progress);
    EXPECT_DOUBLE_EQ(doc.csdCellSize, c.expected) << c.cell;
    ASSERT_EQ(settings.resolutions.size(), 2u);
    // With 1 metre per unit the controls are labelled m.
    EXPECT_EQ(settings.resolutions[1].unit, "m");
    EXPECT_DOUBLE_EQ(settings.resolutions[1].minimum, c.minimum) << c.cell;
    EXPECT_DOUBLE_EQ(settings.resolutions[1].maximum, c.maximum) << c.cell;
    EXPECT_DOUBLE_EQ(settings.resolutions[1].value, c.expected) << c.cell;
  }
}

// A drive over a 2 km square past three transmitters with known positions and slopes:
// after loading and the GPS run every station is located within one candidate step of
// its transmitter and its slope is within 1 dB/decade of the truth. Every reading stays
// above -116 dBm, so all points take part in the search.
TEST(ProcessGpsStations, GeneratedDriveFindsTheTransmitters) {
  // Each transmitter begins with its frequency, which links it to the station found below; slopeDb
  // is the truth the fit is compared with.
  const std::vector<CTransmitter> transmitters = {
      {900, 700, 600, -35, 5},
      {1800, 1300, 1500, -30, -15},
      {450, 430, 1720, -25, -30},
  };
  const double lat0 = 45.0;
  const double lon0 = 7.0;
  const auto route = SerpentineRoute(2000, 2000, 200, 20);

  // Both frames are run: geographic positions without a map, and local metres with one.
  for (bool withMap : {false, true}) {
    CTesselData doc;
    // A map with true metres on both axes around the drive.
    if (withMap)
      LoadSimpleMap(doc, 45.03, 6.99, 100000, 4000, MetresPerDegree() * std::cos(lat0 * 3.14159265 / 180) / 100000,
                    MetresPerDegree() / 100000);
    AddGpsFile(doc, "drive", GenerateDrive(lat0, lon0, route, transmitters, 1.5, 42));
    CSilentFeedback feedback;
    PlaceGpsReadings(doc, feedback);
    ASSERT_EQ(doc.baseStations.size(), 3u);
    // Each station is averaged with SpatialAverage at 40 before processing.
    for (size_t s = 0; s < 3; ++s) SpatialAverage(doc, int(s), 40);
    CRecordingProgress progress;
    ProcessGpsStations(doc, progress);

    for (size_t s = 0; s < 3; ++s) {
      const CAPInfo& bs = doc.baseStations[s];
      const CTransmitter* tx = nullptr;
      // The frequencies are distinct among the transmitters, so the match picks exactly one.
      for (const auto& t : transmitters)
        if (t.frequencyMHz == bs.frequencyMHz) tx = &t;
      ASSERT_NE(tx, nullptr);
      double lat = 0;
      double lon = 0;
      OffsetDegrees(lat0, lon0, tx->north, tx->east, lat, lon);
      // The candidate step is the search box's full width split into 30 steps.
      CCandidateSearch search = SearchCandidates(doc, bs);
      const double stepY = 2 * search.halfY / 30;
      const double stepX = 2 * search.halfX / 30;
      double errorNorth = 0;
      double errorEast = 0;
      if (withMap) {
        double x = 0;
        double y = 0;
        GeoToLocal(doc, lon, lat, x, y);
        errorNorth = bs.position.y - y;
        errorEast = bs.position.x - x;
      } else {
        // Geographic: signed ground distances along each axis separately, negative when the found
        // position lies south or west of the transmitter.
        const double sign = bs.position.y < lat ? -1 : 1;
        errorNorth = sign * GroundDistance(lat, lon, bs.position.y, lon);
        const double signEast = bs.position.x < lon ? -1 : 1;
        errorEast = signEast * GroundDistance(lat, lon, lat, bs.position.x);
      }
      // Printed only for inspection; the checks below decide the result.
      std::printf("drive %s %.0f MHz: %zu points, error north %.1f m east %.1f m (steps %.1f, %.1f m), "
                  "slope %.2f (truth %.0f), sigma %.2f\n",
                  withMap ? "map" : "geo", bs.frequencyMHz, bs.points.size(), errorNorth, errorEast, stepY, stepX,
                  bs.pathLossSlopeDb, tx->slopeDb, bs.shadowingSigmaDb);
      // One step, give or take the rounding of the candidate grid.
      EXPECT_LE(std::fabs(errorNorth), stepY * (1 + 1e-9)) << bs.frequencyMHz;
      EXPECT_LE(std::fabs(errorEast), stepX * (1 + 1e-9)) << bs.frequencyMHz;
      EXPECT_NEAR(bs.pathLossSlopeDb, tx->slopeDb, 1.0) << bs.frequencyMHz;
    }
  }
}
