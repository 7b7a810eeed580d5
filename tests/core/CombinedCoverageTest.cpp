/*
 * Tests the combined coverage of several stations: grid sizing, the GPS run (best level, SNR,
 * overlap, mixed and best colours, bitmaps, level lists), the CSD run, level building and the
 * handling of cancels and short stations. Each test builds a project with the shared fixtures,
 * then calls ComputeGpsCoverage or ComputeCsdCoverage through a CoverageRun. The run records what
 * reaches the panel, the scripted UI and the progress bar, so tests can check the document's grids
 * and also the exact order of side effects. Several tests compare an index search, a plain scan
 * and two threads, and expect bit-identical grids.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "analysis/CombinedCoverage.h"
#include "analysis/Regression.h"
#include "analysis/StationGrids.h"
#include "core/CoverageFixtures.h"
#include "mapping/GroundDistance.h"
#include "support/ScriptedUi.h"

using namespace fixtures;

namespace {

// Records every panel call in order. Resolutions keep all their arguments so sizing tests can
// check limits and units. Every other call becomes one text entry in calls, so a whole sequence
// can be compared as one vector, e.g. "SetPowerRange -95 -40", "ShowSignalPower", "SetTransparency
// 75".
struct CRecordingPanel : ICoveragePanel {
  struct Resolution {
    char axis;
    double value, minimum, maximum;
    std::string unit;
  };
  std::vector<Resolution> resolutions;
  std::vector<std::string> calls;
  void SetResolution(char axis, double value, double minimum, double maximum, const std::string& unit) override {
    resolutions.push_back({axis, value, minimum, maximum, unit});
  }
  void SetPowerRange(int low, int high) override {
    calls.push_back("SetPowerRange " + std::to_string(low) + " " + std::to_string(high));
  }
  void ShowSignalPower() override { calls.push_back("ShowSignalPower"); }
  void SetTransparency(int percent) override { calls.push_back("SetTransparency " + std::to_string(percent)); }
  void UpdateCoverageControls() override { calls.push_back("UpdateCoverageControls"); }
  void RebuildTree() override { calls.push_back("RebuildTree"); }
};

// Bundles one run's document, UI, progress and panel. The constructor pins options.threads to 1,
// so only tests that set it explicitly run with two threads.
struct CoverageRun {
  CTesselData doc;
  CScriptedUi ui;
  CScriptedProgress progress;
  CRecordingPanel panel;
  CCoverageOptions options;

  CoverageRun() { options.threads = 1; }
  // Returns 0 when the run completes. The tests expect 1 when no station is eligible or when
  // progress is cancelled.
  int Gps() { return ComputeGpsCoverage(doc, progress, ui, panel, options); }
  int Csd() { return ComputeCsdCoverage(doc, progress, ui, panel, options); }
  // Maps a position to the nearest grid node: x gives the row over gridRows and y gives the column
  // over gridCols, each rounded. Example: with origin 0, extent 98 and 50 nodes a side, Node(60,
  // 40) is row lround(60*49/98) = 30, column 20, index 30*50+20 = 1520.
  size_t Node(double x, double y) const {
    const int i = int(std::lround((x - doc.dataOrigin.x) * (doc.gridRows - 1) / doc.dataExtent.x));
    const int j = int(std::lround((y - doc.dataOrigin.y) * (doc.gridCols - 1) / doc.dataExtent.y));
    return size_t(i) * size_t(doc.gridCols) + size_t(j);
  }
};

// Compares raw bytes, so 0.0 and -0.0 differ and results must match exactly, not within a
// tolerance. The empty check keeps memcmp from being handed the pointer of an empty vector.
bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

template <class T>
size_t Total(const std::vector<T>& list) {
  return list.size();
}

// A project of several overlapping stations with fitted models, some points repeated.
void ManyStations(CTesselData& doc, bool planar, int stations, int points) {
  // In planar mode the box is 900 by 1200 metres at the origin; otherwise it is about 0.008 by
  // 0.012 degrees at 51.45, -0.2, so the same layout serves both coordinate modes.
  const double y0 = planar ? 0 : 51.45, x0 = planar ? 0 : -0.2;
  const double h = planar ? 900 : 0.008, w = planar ? 1200 : 0.012;
  for (int s = 0; s < stations; ++s) {
    // Each further station moves up by 0.15 h and left by 0.17 w, so the stations' boxes overlap
    // only in part.
    const double py = y0 + h * (0.2 + 0.15 * s), px = x0 + w * (0.8 - 0.17 * s);
    CAPInfo bs = Station(Modelled(points, y0 + h * 0.05 * s, x0 + w * 0.04 * s, h * 0.8, w * 0.85, py, px, planar,
                                  -25 - 3 * s, -30 - s, 11 + unsigned(s)),
                         MakeRgb(40 * s, 255 - 30 * s, 90), s == 2 ? 4 : -25 - 3 * s, -30 - s, CDataGeo(py, px));
    Add(doc, bs);
  }
  doc.planarPositions = planar;
  CombinedRunSettings(doc);
}

}  // namespace

TEST(CombinedGridSize, CellSizesAreKeptWithinFiftyAndFourHundredNodes) {
  struct Case {
    double cell;
    int rows;
    double cellAfter;
  };
  // Extent 1000 with cellA 10 keeps 100 columns. For the rows, a 5 m cell gives 200 and is kept. A
  // 50 m cell would give 20 rows, so it shrinks to 20 m (50 rows). A 1 m cell would give 1000
  // rows, so it grows to 2.5 m (400 rows). Zero and negative cells fall back to 20 m.
  for (const Case& c : {Case{5, 200, 5}, Case{50, 50, 20}, Case{1, 400, 2.5}, Case{0, 50, 20}, Case{-3, 50, 20}}) {
    CTesselData doc;
    CRecordingPanel panel;
    PlanarProject(doc, c.cell, 10);
    doc.dataExtent = CDataGeo(1000, 1000);
    SizeCombinedGrid(doc, panel, false);
    EXPECT_EQ(doc.gridRows, c.rows) << c.cell;
    EXPECT_DOUBLE_EQ(doc.gridCellB, c.cellAfter) << c.cell;
    EXPECT_EQ(doc.gridCols, 100);
    ASSERT_EQ(panel.resolutions.size(), 2u);
    EXPECT_EQ(panel.resolutions[0].axis, 'X');
    EXPECT_DOUBLE_EQ(panel.resolutions[0].value, c.cellAfter);
    // The limits offered to the panel are the cells for 400 and 50 nodes: 1000/400 = 2.5 and
    // 1000/50 = 20.
    EXPECT_DOUBLE_EQ(panel.resolutions[0].minimum, 2.5);
    EXPECT_DOUBLE_EQ(panel.resolutions[0].maximum, 20);
    EXPECT_EQ(panel.resolutions[0].unit, "Meter(X)");
    EXPECT_EQ(panel.resolutions[1].unit, "Meter(Y)");
  }
  // The CSD variant leaves an empty axis empty, and then both.
  CTesselData csd;
  CRecordingPanel panel;
  PlanarProject(csd, 5000, 10);
  csd.dataExtent = CDataGeo(1000, 1000);
  // A 5000 m cell on a 1000 m extent gives no node; the true flag keeps that instead of raising it
  // to 50.
  SizeCombinedGrid(csd, panel, true);
  EXPECT_EQ(csd.gridRows, 0);
  EXPECT_EQ(csd.gridCols, 0);
  // Feet, and geographic boxes measured along their edges.
  CTesselData geo;
  geo.metresPerUnit = 0.3048;
  geo.dataOrigin = CDataGeo(0, 0);
  geo.dataExtent = CDataGeo(0.01, 0.01);
  geo.gridCellB = geo.gridCellA = 10;
  SizeCombinedGrid(geo, panel, false);
  // For a geographic box the expected row count is the edge's ground length, converted to feet,
  // divided by the 10-foot cell and truncated.
  const double feet = GroundDistance(0, 0, 0, 0.01) / 0.3048;
  EXPECT_EQ(geo.gridRows, int(feet / 10));
  EXPECT_EQ(panel.resolutions.back().unit, "Feet(Y)");
}

TEST(CombinedGps, OverlapCountsStationsAtOrAboveTheRangeBottom) {
  CoverageRun run;
  PlanarProject(run.doc, 6, 6);
  // Only levels at or above -90 dBm count toward overlap. At the shared node the -95 dBm station
  // is below that, so the count is 1 and the -85 dBm red station is best.
  run.doc.panel.powerRangeLow = -90;
  Add(run.doc, Station(Flat(40, -85, 0, 0, 100, 100, 1), MakeRgb(255, 0, 0)));
  Add(run.doc, Station(Flat(40, -95, 0, 0, 100, 100, 2), MakeRgb(0, 0, 255)));
  Add(run.doc, Station(Flat(40, -70, 0, 200, 100, 100, 3), MakeRgb(0, 255, 0)));
  DataBoxFromSelected(run.doc);
  ASSERT_EQ(run.Gps(), 0);
  ASSERT_EQ(run.doc.gridRows, 50);
  const size_t both = run.Node(36, 48);
  const size_t none = run.Node(150, 50);
  EXPECT_DOUBLE_EQ(run.doc.gridLevels[both], -85);
  EXPECT_EQ(run.doc.gridOverlap[both], 1);
  EXPECT_EQ(run.doc.gridBestColours[both], MakeRgb(255, 0, 0));
  // A node that no station reaches gets -125 for level and SNR, count 0 and white for both
  // colours.
  EXPECT_EQ(run.doc.gridLevels[none], -125);
  EXPECT_EQ(run.doc.gridSnr[none], -125);
  EXPECT_EQ(run.doc.gridOverlap[none], 0);
  EXPECT_EQ(run.doc.gridBestColours[none], 0xFFFFFFu);
  EXPECT_EQ(run.doc.gridMixedColours[none], 0xFFFFFFu);

  // The exact overlap values go into the overlap geometry as counts + 0.01.
  CGpsNodeValues values;
  EvaluateGpsRows(run.doc, run.options, 0, run.doc.gridRows, values);
  EXPECT_DOUBLE_EQ(values.overlap[both], 1.01);
  EXPECT_DOUBLE_EQ(values.overlap[none], 0.01);
  // Overlap bitmap: level 1 in the palette's second colour, north up.
  const CRaster& overlap = *run.doc.coverageBitmaps[kBitmapOverlap];
  const int i = int(both / size_t(run.doc.gridCols)), j = int(both % size_t(run.doc.gridCols));
  // Bitmap rows follow grid rows, but columns run mirrored (gridCols-1-j). Overlap level 1 takes
  // palette entry 1.
  EXPECT_EQ(overlap.At(i, run.doc.gridCols - 1 - j), run.doc.colourScaleB[1]);
}

// Red, green and blue stations all cover the centre, so the mixed colour averages them with equal
// weight: 255/3 ≈ 85 per channel, whatever their levels. The best colour still follows the
// strongest, -60 dBm red.
TEST(CombinedGps, EveryCoveringStationWeighsTheSameInTheMixedColour) {
  CoverageRun run;
  PlanarProject(run.doc, 2, 2);
  Add(run.doc, Station(Flat(30, -60, 0, 0, 100, 100, 1), MakeRgb(255, 0, 0)));
  Add(run.doc, Station(Flat(30, -65, 0, 0, 100, 100, 2), MakeRgb(0, 255, 0)));
  Add(run.doc, Station(Flat(30, -70, 0, 0, 100, 100, 3), MakeRgb(0, 0, 255)));
  DataBoxFromSelected(run.doc);
  ASSERT_EQ(run.Gps(), 0);
  const COLORREF grey = run.doc.gridMixedColours[run.Node(50, 50)];
  EXPECT_NEAR(RedOf(grey), 85, 1);
  EXPECT_NEAR(GreenOf(grey), 85, 1);
  EXPECT_NEAR(BlueOf(grey), 85, 1);
  EXPECT_EQ(run.doc.gridBestColours[run.Node(50, 50)], MakeRgb(255, 0, 0));
  // The alternate power bitmap shades the mixed colour, the plain one the best colour.
  const int i = int(run.Node(50, 50) / size_t(run.doc.gridCols)), j = int(run.Node(50, 50) % size_t(run.doc.gridCols));
  // Both power bitmaps use one shade step from the node's level on the -120 to -30 dBm scale. Only
  // the base colour differs.
  const int step = ShadeStep(run.doc.gridLevels[run.Node(50, 50)], -120, -30);
  EXPECT_EQ(run.doc.coverageBitmaps[kBitmapPowerAlt]->At(i, run.doc.gridCols - 1 - j), ShadeColour(grey, step));
  EXPECT_EQ(run.doc.coverageBitmaps[kBitmapPower]->At(i, run.doc.gridCols - 1 - j),
            ShadeColour(MakeRgb(255, 0, 0), step));
}

TEST(CombinedGps, SnrLevelsAreWholeTensAroundTheExtremes) {
  int bottom = 0, top = 0;
  // The expectations fit this rule: the top is the extreme cut to tens toward zero (-61.3 to -60,
  // 12.5 to 10). The bottom is the extreme cut the same way, then ten lower (-187.5 to -180 to
  // -190, -40 to -40 to -50).
  SnrContourRange(-187.5, -61.3, bottom, top);
  EXPECT_EQ(bottom, -190);
  EXPECT_EQ(top, -60);
  SnrContourRange(-40, 12.5, bottom, top);
  EXPECT_EQ(bottom, -50);
  EXPECT_EQ(top, 10);

  CoverageRun run;
  PlanarProject(run.doc, 6, 6);
  run.doc.lastMeanLevelDbm = -70;
  std::vector<CData> low = Flat(30, -80.5, 0, 0, 100, 100, 1), high = Flat(30, -60.3, 0, 200, 100, 100, 2);
  // With the counts set here, the station SNRs are -87.5 and -61.3, as the inline comments state.
  // By the rule above the stored range becomes -90 to -60.
  for (CData& p : low) p.count = 7;   // SNR -87.5
  for (CData& p : high) p.count = 1;  // SNR -61.3
  Add(run.doc, Station(low));
  Add(run.doc, Station(high));
  DataBoxFromSelected(run.doc);
  ASSERT_EQ(run.Gps(), 0);
  EXPECT_EQ(run.doc.snrRangeMinDb, -90);
  EXPECT_EQ(run.doc.snrRangeMaxDb, -60);
  // Ten SNR level groups, each coloured from the palette's components.
  ASSERT_EQ(run.doc.snrPositions2.size(), 10u);
  // Palette entries are 0xRRGGBB: red is bits 16-23 and blue is the low byte. The first overlap
  // group reads palette entry 9.
  EXPECT_EQ(run.doc.snrPositions2[3].red, int((run.doc.colourScaleA[3] >> 16) & 0xFF));
  EXPECT_EQ(run.doc.snrPositions2[3].blue, int(run.doc.colourScaleA[3] & 0xFF));
  EXPECT_EQ(run.doc.overlapPositions1[0].green, int((run.doc.colourScaleA[9] >> 8) & 0xFF));
  // The SNR bitmap shades between the node extremes: the strongest SNR is darkest.
  const size_t at = run.Node(250, 50);
  const int i = int(at / size_t(run.doc.gridCols)), j = int(at % size_t(run.doc.gridCols));
  EXPECT_EQ(run.doc.coverageBitmaps[kBitmapSnr]->At(i, run.doc.gridCols - 1 - j), ShadeColour(0x0000FF, 0));
  // Nodes whose best level is -120 dBm or lower are white.
  const size_t gap = run.Node(150, 50);
  EXPECT_EQ(run.doc.coverageBitmaps[kBitmapSnr]->At(int(gap / size_t(run.doc.gridCols)),
                                                    run.doc.gridCols - 1 - int(gap % size_t(run.doc.gridCols))),
            0xFFFFFFu);
}

TEST(CombinedGps, FinishesWithTheSignalPowerDisplay) {
  CoverageRun run;
  ManyStations(run.doc, true, 3, 200);
  run.doc.pathModeMargin = 1;
  run.doc.showCoverageOverlay = 1;
  ASSERT_EQ(run.Gps(), 0);
  const CTesselData& d = run.doc;
  // The bitmaps' width equals gridRows (61) and their height gridCols (53), matching the row-major
  // At(i, column) reads used above.
  EXPECT_EQ(d.gridRows, 61);
  EXPECT_EQ(d.gridCols, 53);
  EXPECT_EQ(d.coverageKind, kCoveragePower);
  EXPECT_EQ(d.overlayAlpha, 192);
  EXPECT_EQ(d.powerRangeMinDbm, -95);
  EXPECT_EQ(d.powerRangeMaxDbm, -40);
  EXPECT_TRUE(d.hasResults && d.coverageReady && d.resultsValid && d.showLegend && d.showMultipleContours);
  EXPECT_FALSE(d.showChannelCoverage || d.showCoverageOverlay || d.AnyPathMode());
  // The panel must see exactly these three calls, in this order, to end on the signal power
  // display.
  EXPECT_EQ(run.panel.calls, (std::vector<std::string>{"SetPowerRange -95 -40", "ShowSignalPower", "SetTransparency 75"}));
  EXPECT_FALSE(run.progress.visible);
  EXPECT_EQ(run.progress.positions.back(), 100);
  EXPECT_TRUE(d.workAreas3.empty() && d.workContours.empty());
  for (const auto& bitmap : d.coverageBitmaps) {
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->width, 61);
    EXPECT_EQ(bitmap->height, 53);
  }
  EXPECT_EQ(d.powerPositions1.size(), 10u);
  EXPECT_EQ(d.powerPositions2.size(), 10u);
  size_t grouped = 0;
  // Each group's count says how many area entries it holds, so the counts together must cover all
  // of powerAreas3.
  for (const CData_Pos& g : d.powerPositions2) grouped += size_t(g.count);
  EXPECT_EQ(grouped, d.powerAreas3.size());
  EXPECT_FALSE(d.powerAreas1.empty());
  for (double v : d.gridLevels) ASSERT_TRUE(std::isfinite(v));
}

TEST(CombinedGps, TheIndexAndTheScanGiveIdenticalResults) {
  // Run in both coordinate modes, since the index and the scan handle planar and geographic
  // distances separately.
  for (bool planar : {true, false}) {
    CoverageRun scan, fast, twoThreads;
    for (CoverageRun* r : {&scan, &fast, &twoThreads}) ManyStations(r->doc, planar, 4, 180);
    scan.options.search = CoverageSearch::Scan;
    twoThreads.options.threads = 2;
    ASSERT_EQ(scan.Gps(), 0);
    ASSERT_EQ(fast.Gps(), 0);
    ASSERT_EQ(twoThreads.Gps(), 0);
    for (CoverageRun* r : {&fast, &twoThreads}) {
      const CTesselData& a = scan.doc;
      const CTesselData& b = r->doc;
      EXPECT_TRUE(SameBits(a.gridLevels, b.gridLevels)) << planar;
      EXPECT_TRUE(SameBits(a.gridSnr, b.gridSnr)) << planar;
      EXPECT_EQ(a.gridOverlap, b.gridOverlap);
      EXPECT_EQ(a.gridBestColours, b.gridBestColours);
      EXPECT_EQ(a.gridMixedColours, b.gridMixedColours);
      // Five bitmaps are compared by value. The later lists are compared only by size.
      for (size_t k = 0; k < 5; ++k) EXPECT_EQ(*a.coverageBitmaps[k], *b.coverageBitmaps[k]);
      EXPECT_EQ(a.powerAreas3.size(), b.powerAreas3.size());
      EXPECT_EQ(a.snrContours.size(), b.snrContours.size());
      EXPECT_EQ(a.snrRangeMinDb, b.snrRangeMinDb);
    }
  }
}

TEST(CombinedGps, NodesOnAStationPositionStayFinite) {
  CoverageRun run;
  PlanarProject(run.doc, 2, 2);
  // Box 0..98 m with 50 nodes a side: nodes on every 2 m, one on the station.
  Add(run.doc, Station(Flat(40, -70, 0, 0, 98, 98, 4), 0xFF, -30, -40, CDataGeo(40, 60)));
  DataBoxFromSelected(run.doc);
  ASSERT_EQ(run.Gps(), 0);
  for (double v : run.doc.gridLevels) ASSERT_TRUE(std::isfinite(v));
  for (double v : run.doc.gridSnr) ASSERT_TRUE(std::isfinite(v));
  EXPECT_NEAR(run.doc.gridLevels[run.Node(60, 40)], -70, 1e-9);  // the interpolated value alone
}

TEST(CombinedGps, NoEligibleStationStopsWithoutAQuestion) {
  CoverageRun run;
  PlanarProject(run.doc, 5, 5);
  // A station with 15 points is not eligible. The run stops with one message and no Yes/No
  // question.
  Add(run.doc, Station(Flat(15, -70, 0, 0, 100, 100)));
  run.doc.hasResults = run.doc.coverageReady = 1;
  run.doc.showLegend = 1;
  EXPECT_EQ(run.Gps(), 1);
  EXPECT_EQ(run.ui.MessageTexts(), std::vector<std::string>{"Please Select Valid Channel!"});
  EXPECT_EQ(run.ui.messages[0].title, "No Valid Channel");
  // The result flags are cleared, but showLegend is left as it was.
  EXPECT_FALSE(run.doc.hasResults || run.doc.coverageReady);
  EXPECT_EQ(run.doc.showLegend, 1);
  EXPECT_FALSE(run.progress.visible);
}

TEST(CombinedGps, StationsWithFewPointsAreOfferedForRemoval) {
  for (MsgAnswer answer : {MsgAnswer::Yes, MsgAnswer::No}) {
    for (int merge : {1, 0}) {
      CoverageRun run;
      PlanarProject(run.doc, 5, 5);
      run.doc.mergeData = merge;
      Add(run.doc, Station(Flat(30, -70, 0, 0, 100, 100)));
      // A 20-point station is short, while the 30-point station is enough. Its frequency of 912.5
      // appears with six decimals in the message.
      CAPInfo shortOne = Station(Flat(20, -40, 0, 0, 100, 100));
      shortOne.frequencyMHz = 912.5;
      shortOne.name = "Walk 2";
      Add(run.doc, shortOne);
      DataBoxFromSelected(run.doc);
      run.ui.answers.push_back(answer);
      ASSERT_EQ(run.Gps(), 0);
      ASSERT_EQ(run.ui.messages.size(), 1u);
      // With merged data the line names only the frequency; otherwise it adds ": name".
      const std::string line = merge ? "912.500000 \n" : "912.500000: Walk 2 \n";
      EXPECT_EQ(run.ui.messages[0].text,
                "No enough points for the following channel: \n " + line + " \n Remove it in the processing?");
      EXPECT_EQ(run.ui.messages[0].title, "Invalid Channel");
      EXPECT_EQ(run.ui.messages[0].buttons, MsgButtons::YesNo);
      EXPECT_EQ(run.doc.baseStations[1].isSelected, answer == MsgAnswer::Yes ? 0 : 1);
      // Answering Yes deselects the station and rebuilds the tree before any other panel call.
      EXPECT_EQ(run.panel.calls.front() == "RebuildTree", answer == MsgAnswer::Yes);
      // Either way the short station does not contribute.
      EXPECT_NEAR(run.doc.gridLevels[run.Node(50, 50)], -70, 1e-9);
    }
  }
  CoverageRun several;
  PlanarProject(several.doc, 5, 5);
  Add(several.doc, Station(Flat(30, -70, 0, 0, 100, 100)));
  // Two short stations (5 and 9 points) switch the message to its plural wording, one line per
  // station.
  Add(several.doc, Station(Flat(5, -70, 0, 0, 100, 100)));
  Add(several.doc, Station(Flat(9, -70, 0, 0, 100, 100)));
  DataBoxFromSelected(several.doc);
  several.Gps();
  EXPECT_EQ(several.ui.messages[0].text,
            "No enough points for the following channels: \n 900.000000 \n900.000000 \n \n Remove them in the "
            "processing?");
}

TEST(CombinedGps, CancelInTheNodeLoopClearsTheResults) {
  CoverageRun run;
  ManyStations(run.doc, true, 3, 100);
  run.doc.hasResults = 1;
  run.doc.powerAreas1.resize(3);
  run.doc.workContours.resize(2);
  run.doc.showLegend = 1;
  // A true cancelled flag left over from before the run must not stop it. Only reaching position 5
  // does.
  run.progress.cancelled = true;  // a Cancel left over from an earlier run is forgotten
  run.progress.cancelAtPosition = 5;
  EXPECT_EQ(run.Gps(), 1);
  EXPECT_EQ(run.doc.hasResults, 0);
  EXPECT_EQ(run.doc.coverageReady, 0);
  EXPECT_TRUE(run.doc.powerAreas1.empty());
  EXPECT_TRUE(run.doc.workContours.empty());
  EXPECT_FALSE(run.progress.visible);
  EXPECT_EQ(run.doc.showLegend, 1);
  // Progress stops at the cancel position and goes no further, and the bar is hidden.
  EXPECT_EQ(run.progress.positions.back(), 5);
}

TEST(CombinedGps, CancelBetweenTheKindsKeepsTheGridsButNotTheLists) {
  for (int threads : {1, 2}) {
    CoverageRun run;
    ManyStations(run.doc, true, 3, 100);
    run.options.threads = threads;
    // Position 90 falls after the grids and bitmaps are built but before the level lists, with one
    // thread or two.
    run.progress.cancelAtPosition = 90;
    EXPECT_EQ(run.Gps(), 1);
    EXPECT_EQ(run.doc.hasResults, 0);
    EXPECT_EQ(run.doc.gridLevels.size(), size_t(run.doc.gridRows) * size_t(run.doc.gridCols));
    EXPECT_TRUE(run.doc.coverageBitmaps[kBitmapOverlap]);
    EXPECT_TRUE(run.doc.powerAreas3.empty());
    EXPECT_TRUE(run.doc.snrAreas3.empty());
  }
}

TEST(CombinedCsd, StationsWithTenPointsOrFewerAreLeftOut) {
  for (int merge : {1, 0}) {
    CoverageRun run;
    PlanarProject(run.doc, 4, 4);
    run.doc.mergeData = merge;
    // Ten points is still too few for CSD. The message is only information, with a trailing "."
    // and no question, and the station is left out.
    CAPInfo few = Station(Flat(10, -40, 0, 0, 100, 100));
    few.channelNumber = 7;
    few.name = "Lobby";
    Add(run.doc, few);
    Add(run.doc, Station(Flat(30, -75, 0, 300, 100, 100)));
    DataBoxFromSelected(run.doc);
    ASSERT_EQ(run.Csd(), 0);
    ASSERT_EQ(run.ui.messages.size(), 1u);
    EXPECT_EQ(run.ui.messages[0].text,
              std::string("No enough points for the following channel: \n ") + (merge ? "7 \n" : "7: Lobby \n") + ".");
    EXPECT_EQ(run.ui.messages[0].title, "Selected Channel Information");
    // Where only the left-out station lies, the combined value is -122, not its -40.
    EXPECT_EQ(run.doc.combinedValues[run.Node(50, 50)], -122);  // only the short station is here
    EXPECT_NEAR(run.doc.combinedValues[run.Node(350, 50)], -75, 1e-9);
    EXPECT_EQ(run.doc.gridLevels, run.doc.combinedValues);
    EXPECT_TRUE(run.doc.hasResults && run.doc.coverageReady && run.doc.showMultipleContours);
    EXPECT_EQ(run.doc.plotMinDbm, -120);
    EXPECT_EQ(run.doc.plotMaxDbm, -30);
    EXPECT_EQ(run.panel.calls, std::vector<std::string>{"UpdateCoverageControls"});
  }
}

TEST(CombinedCsd, NoEligibleStation) {
  CoverageRun run;
  PlanarProject(run.doc, 4, 4);
  Add(run.doc, Station(Flat(10, -40, 0, 0, 100, 100)));
  run.doc.hasResults = 1;
  EXPECT_EQ(run.Csd(), 1);
  EXPECT_EQ(run.ui.MessageTexts(), std::vector<std::string>{"Please Select Valid Channel!"});
  // The CSD title differs from the GPS one ("No Valid Channel").
  EXPECT_EQ(run.ui.messages[0].title, "Invalid Channel");
  EXPECT_EQ(run.doc.hasResults, 0);
}

TEST(CombinedCsd, StrongestStationPerNodeWithThePlausibleModelBlended) {
  CoverageRun scan, fast;
  for (CoverageRun* r : {&scan, &fast}) {
    PlanarProject(r->doc, 3, 3);
    // Two modelled stations with partly overlapping boxes. The scan on one thread and the index on
    // two threads must give identical per-node values.
    CAPInfo a = Station(Modelled(120, 0, 0, 150, 200, 60, 50, true, -30, -35, 3), 0xFF, -30, -35, CDataGeo(60, 50));
    a.isLocated = 1;
    CAPInfo b = Station(Modelled(120, 40, 60, 150, 200, 150, 200, true, -25, -45, 4), 0xFF00, -25, -45,
                        CDataGeo(150, 200));
    Add(r->doc, a);
    Add(r->doc, b);
    DataBoxFromSelected(r->doc);
    r->options.threads = r == &fast ? 2 : 1;
  }
  scan.options.search = CoverageSearch::Scan;
  ASSERT_EQ(scan.Csd(), 0);
  ASSERT_EQ(fast.Csd(), 0);
  EXPECT_TRUE(SameBits(scan.doc.combinedValues, fast.doc.combinedValues));
  EXPECT_EQ(scan.doc.combinedMaxDbm, fast.doc.combinedMaxDbm);
  EXPECT_EQ(scan.doc.combinedMinDbm, fast.doc.combinedMinDbm);
  EXPECT_EQ(scan.doc.combinedAreas.size(), fast.doc.combinedAreas.size());
  int areas = 0;
  for (int n : fast.doc.combinedAreaCounts) areas += n;
  EXPECT_EQ(size_t(areas), fast.doc.combinedAreas.size());
  EXPECT_GT(areas, 0);
}

TEST(CombinedCsd, CancelClearsHasResults) {
  CoverageRun run;
  PlanarProject(run.doc, 4, 4);
  Add(run.doc, Station(Flat(30, -75, 0, 0, 100, 100)));
  DataBoxFromSelected(run.doc);
  run.doc.hasResults = 1;
  run.progress.cancelAtPosition = 40;
  EXPECT_EQ(run.Csd(), 1);
  EXPECT_EQ(run.doc.hasResults, 0);
  EXPECT_FALSE(run.progress.visible);
}

TEST(CombinedLevels, NothingWithoutResultsAndTenLevelsWithThem) {
  CTesselData doc;
  PlanarProject(doc, 1, 1);
  doc.gridRows = doc.gridCols = 3;
  doc.dataExtent = CDataGeo(20, 20);
  // A 3x3 grid of values between -100 and -40 on a -100 to -50 plot scale.
  doc.combinedValues = {-100, -90, -80, -90, -70, -60, -80, -60, -40};
  doc.plotMinDbm = -100;
  doc.plotMaxDbm = -50;
  // Without hasResults, nothing is built; the same call after setting the flag fills ten levels.
  BuildCombinedLevels(doc);
  EXPECT_TRUE(doc.combinedAreas.empty());
  doc.hasResults = 1;
  BuildCombinedLevels(doc);
  int contours = 0, areas = 0;
  for (size_t k = 0; k < 10; ++k) {
    contours += doc.combinedContourCounts[k];
    areas += doc.combinedAreaCounts[k];
  }
  EXPECT_EQ(size_t(contours), doc.combinedContours.size());
  EXPECT_EQ(size_t(areas), doc.combinedAreas.size());
  EXPECT_GT(contours, 0);
}

// A station box that is the data box: the grid's edge nodes lie on its edges, also where
// origin + j * extent / (n - 1) rounds a hair past origin + extent. Both runs cover them.
TEST(CombinedCoverage, NodesOnAStationBoxEdgeAreCovered) {
  // An extent whose last node rounds past the box's far edge, as on the simulated drive.
  auto pastTheEdge = [](double origin, double extent) {
    // True when the last node, computed as origin + 49*extent/49, lands past origin + extent,
    // while subtracting the origin still gives back the extent exactly.
    return origin + 49 * extent / 49 > origin + extent && (origin + extent) - origin == extent;
  };
  const double y0 = 4512.125, x0 = 731.5;
  double h = 300, w = 300;
  while (!pastTheEdge(y0, h)) h += 0.0137;
  while (!pastTheEdge(x0, w)) w += 0.0137;
  for (bool csd : {false, true}) {
    CoverageRun run;
    // A 100 m cell on about 300 m would give 3 nodes, so the grid is raised to 50 a side.
    PlanarProject(run.doc, 100, 100);  // raised to fifty nodes a side
    CAPInfo bs = Station(Flat(60, -70, y0, x0, h, w, 5));
    bs.coverageOrigin = CDataGeo(y0, x0);
    bs.coverageExtent = CDataGeo(h, w);
    Add(run.doc, bs);
    run.doc.dataOrigin = bs.coverageOrigin;
    run.doc.dataExtent = bs.coverageExtent;
    ASSERT_EQ(csd ? run.Csd() : run.Gps(), 0);
    ASSERT_EQ(run.doc.gridRows, 50);
    ASSERT_EQ(run.doc.gridCols, 50);
    const std::vector<double>& levels = csd ? run.doc.combinedValues : run.doc.gridLevels;
    // Checks all four edges: rows 0 and 49 across all columns, and columns 0 and 49 across all
    // rows.
    for (int i = 0; i < 50; ++i)
      for (int j : {0, 49}) {
        EXPECT_NEAR(levels[size_t(i * 50 + j)], -70, 1e-9) << (csd ? "CSD" : "GPS") << " node " << i << ", " << j;
        EXPECT_NEAR(levels[size_t(j * 50 + i)], -70, 1e-9) << (csd ? "CSD" : "GPS") << " node " << j << ", " << i;
        if (!csd) {
          // Only the GPS run keeps an overlap grid. The edge nodes must count the one station.
          EXPECT_EQ(run.doc.gridOverlap[size_t(i * 50 + j)], 1);
        }
      }
  }
}
