/*
 * Checks the document's coverage plotting and reliability commands through a scripted UI.
 * PlotContour is tested for running its worker, resetting display flags, configuring the panel and
 * honouring cancel. ReliabilityFromRadius and RadiusFromReliability are compared with the analysis
 * functions for one selected station and for group mode, including each gate that writes N/A and
 * the exact message texts. CoverageDoc sets up a 4 by 4 planar project with one coverage thread
 * and valid results before each test adds its stations.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "analysis/Reliability.h"
#include "core/CoverageFixtures.h"
#include "document/TesselDoc.h"
#include "support/ScriptedUi.h"

using namespace fixtures;

namespace {

struct CoverageDoc {
  CScriptedUi ui;
  CTesselDoc doc{ui};

  CoverageDoc() {
    doc.coverageOptions.threads = 1;
    PlanarProject(doc, 4, 4);
    doc.resultsValid = 1;
  }
};

// A station the reliability analysis accepts: a = -30, b0 = -40, sigma = 8.
CAPInfo ModelStation(int points = 100, double slope = -30, double frequency = 900) {
  // Builds the station from Flat readings with the given slope and an intercept of -40. The points
  // count and slope are what the gates below test, and the frequency appears in the messages with
  // three decimals.
  CAPInfo bs = Station(Flat(points, -70, 0, 0, 100, 100), 0xFF, slope, -40);
  bs.shadowingSigmaDb = 8;
  bs.frequencyMHz = frequency;
  return bs;
}

// Formats a value to four decimals, as the result boxes show it, so expectations compare text
// exactly; 0.5 becomes "0.5000".
std::string F4(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%1.4f", v);
  return text;
}

}  // namespace

TEST(PlotContour, RunsTheGpsCoverageOnAWorkerAndRedraws) {
  CoverageDoc t;
  Add(t.doc, Station(Flat(30, -70, 0, 0, 100, 100)));
  DataBoxFromSelected(t.doc);
  t.doc.showCellRadius = t.doc.showCoverageOverlay = 1;
  // Cell radius and overlay are shown beforehand; the run must clear every display flag, set up
  // the panel and end with a redraw. A workerResults of {0} means one worker ran and finished
  // without cancel.
  t.doc.PlotContour();
  ASSERT_EQ(t.ui.workerResults, std::vector<int>{0});
  EXPECT_TRUE(t.doc.hasResults && t.doc.coverageReady);
  EXPECT_FALSE(t.doc.showCellRadius || t.doc.showCoverageOverlay || t.doc.showChannelCoverage);
  EXPECT_TRUE(t.ui.HasEvent("panel.SetResolution X Meter(X)"));
  EXPECT_TRUE(t.ui.HasEvent("panel.SetResolution Y Meter(Y)"));
  EXPECT_TRUE(t.ui.HasEvent("panel.SetPowerRange -120 -30"));
  EXPECT_TRUE(t.ui.HasEvent("panel.ShowCoverageKind 1"));
  EXPECT_TRUE(t.ui.HasEvent("panel.SetTransparency 75"));
  EXPECT_EQ(t.ui.events.back(), "UpdateAllViews");
  EXPECT_FALSE(t.ui.graphProgress.visible);
  // The first progress text separates the GPS path from the CSD one, which starts with a different
  // text in the next test.
  EXPECT_EQ(t.ui.graphProgress.texts.front(), "Beginning Data Processing...");
}

TEST(PlotContour, CsdProjectsRunTheCsdVariant) {
  CoverageDoc t;
  t.doc.dataKind = kDataCsd;
  Add(t.doc, Station(Flat(30, -70, 0, 0, 100, 100)));
  DataBoxFromSelected(t.doc);
  t.doc.PlotContour();
  ASSERT_EQ(t.ui.workerResults, std::vector<int>{0});
  EXPECT_EQ(t.ui.graphProgress.texts.front(), "Start Data Processing...");
  EXPECT_TRUE(t.ui.HasEvent("panel.UpdateCoverageControls"));
  EXPECT_FALSE(t.doc.combinedValues.empty());
}

TEST(PlotContour, DoesNothingInTheTableWindowOrWithoutStations) {
  CoverageDoc t;
  // With no stations nothing runs. Then activeViewKind 1, the table window, blocks the run even
  // with a station, and hasResults keeps the 1 set here, so the call returns before touching any
  // state.
  t.doc.PlotContour();
  Add(t.doc, Station(Flat(30, -70, 0, 0, 100, 100)));
  t.doc.activeViewKind = 1;
  t.doc.hasResults = 1;
  t.doc.PlotContour();
  EXPECT_EQ(t.ui.workersStarted, 0);
  EXPECT_EQ(t.doc.hasResults, 1);
}

TEST(PlotContour, CancelLeavesHasResultsClearAndTheNextRunStartsAfresh) {
  CoverageDoc t;
  Add(t.doc, Station(Flat(30, -70, 0, 0, 100, 100)));
  DataBoxFromSelected(t.doc);
  // cancelAtPosition 5 makes the scripted progress cancel the run. The worker returns 1,
  // hasResults stays 0, the progress is hidden and the views still redraw. Setting -1 turns
  // cancelling off, so the second run completes from the start.
  t.ui.graphProgress.cancelAtPosition = 5;
  t.doc.PlotContour();
  EXPECT_EQ(t.ui.workerResults, std::vector<int>{1});
  EXPECT_EQ(t.doc.hasResults, 0);
  EXPECT_FALSE(t.ui.graphProgress.visible);
  EXPECT_EQ(t.ui.events.back(), "UpdateAllViews");
  t.ui.graphProgress.cancelAtPosition = -1;
  t.doc.PlotContour();
  EXPECT_EQ(t.ui.workerResults.back(), 0);
  EXPECT_EQ(t.doc.hasResults, 1);
}

TEST(ReliabilityCommands, BoundaryAndCellFromARadius) {
  CoverageDoc t;
  t.doc.metresPerUnit = 0.3048;  // the radius box is in feet
  Add(t.doc, ModelStation());
  t.doc.panel.selectedBsIndex = 0;
  CReliabilityBoxes boxes{"-100", "328.08399", "", ""};
  t.doc.ReliabilityFromRadius(boxes);
  // The box text is read as a float before conversion to metres, so the expected radius repeats
  // that rounding. 328.08399 ft times 0.3048 is about 100 m, where this station's boundary
  // reliability is exactly 0.5000.
  const double radius = float(328.08399) * 0.3048;
  EXPECT_EQ(boxes.boundary, F4(BoundaryReliability(t.doc.baseStations[0], -100, radius)));
  EXPECT_EQ(boxes.boundary, "0.5000");
  EXPECT_EQ(boxes.cell, F4(CellReliability(t.doc.baseStations[0], -100, radius)));
  // The command also stores the converted radius on the station, in metres.
  EXPECT_NEAR(t.doc.baseStations[0].cellRadius, 100, 1e-3);
  EXPECT_TRUE(t.ui.messages.empty());
  EXPECT_TRUE(t.doc.showCellRadius);
  // Showing the cell radius switches to power coverage and turns the other overlays off.
  EXPECT_EQ(t.doc.coverageKind, kCoveragePower);
  EXPECT_FALSE(t.doc.showChannelCoverage || t.doc.showCoverageOverlay || t.doc.showMultipleContours);
  EXPECT_TRUE(t.ui.HasEvent("panel.Redraw"));
  EXPECT_EQ(t.ui.events.back(), "UpdateAllViews");
}

TEST(ReliabilityCommands, GatesInSingleMode) {
  struct Case {
    int points;
    double slope;
    std::string radius;
    std::vector<std::string> messages;
  };
  // Every case must write N/A into both result boxes, but only some raise a message. 79 points is
  // below the 80-point gate, a slope of -10 fails the slope gate silently and a zero radius is
  // passed over silently. A negative radius is reported and is checked before the points gate,
  // since the 79-point case with -5 reports only the radius.
  const std::vector<Case> cases = {
      {79, -30, "100", {"No Enough Measurement Points (< 80) for this channel: 900.000"}},
      {100, -10, "100", {}},  // the slope gate passes the station over silently
      {100, -30, "0", {}},
      {100, -30, "-5", {"Radius has to be larger than 0!"}},
      {79, -30, "-5", {"Radius has to be larger than 0!"}},
  };
  for (const Case& c : cases) {
    CoverageDoc t;
    // A metresPerUnit of 1 makes the radius box read directly in metres.
    t.doc.metresPerUnit = 1;
    Add(t.doc, ModelStation(c.points, c.slope));
    t.doc.panel.selectedBsIndex = 0;
    CReliabilityBoxes boxes{"-100", c.radius, "x", "y"};
    t.doc.ReliabilityFromRadius(boxes);
    EXPECT_EQ(t.ui.MessageTexts(), c.messages) << c.points << " " << c.slope << " " << c.radius;
    EXPECT_EQ(boxes.boundary, "N/A");
    EXPECT_EQ(boxes.cell, "N/A");
  }
  // A station that is not selected is out of scope.
  CoverageDoc t;
  Add(t.doc, ModelStation());
  // An unselected station is skipped by both commands with no message, even when it is the panel's
  // selected index.
  t.doc.baseStations[0].isSelected = 0;
  t.doc.panel.selectedBsIndex = 0;
  CReliabilityBoxes boxes{"-100", "100", "", ""};
  t.doc.ReliabilityFromRadius(boxes);
  EXPECT_EQ(boxes.cell, "N/A");
  t.doc.RadiusFromReliability(boxes);
  EXPECT_EQ(boxes.radius, "N/A");
  EXPECT_TRUE(t.ui.messages.empty());
}

TEST(ReliabilityCommands, InsufficientPointsTitleAndIcon) {
  CoverageDoc t;
  Add(t.doc, ModelStation(79));
  t.doc.panel.selectedBsIndex = 0;
  // RadiusFromReliability words this message differently from ReliabilityFromRadius, with a
  // capital Channel and an MHz suffix, and shows it under its own title with an Information icon.
  CReliabilityBoxes boxes{"-100", "0.5", "0.5", ""};
  t.doc.RadiusFromReliability(boxes);
  ASSERT_EQ(t.ui.messages.size(), 1u);
  EXPECT_EQ(t.ui.messages[0].text, "No Enough Measurement Points (< 80) for this Channel: 900.000 MHz");
  EXPECT_EQ(t.ui.messages[0].title, "Insufficient Points");
  EXPECT_EQ(t.ui.messages[0].icon, MsgIcon::Information);
  EXPECT_EQ(boxes.radius, "N/A");
  EXPECT_EQ(boxes.cell, "N/A");
}

TEST(ReliabilityCommands, GroupModeAveragesAndListsShortStations) {
  CoverageDoc t;
  t.doc.metresPerUnit = 1;
  // With bsAnalysisMode 2 the command works over all stations instead of the panel's selection,
  // and no selected index is set here.
  t.doc.bsAnalysisMode = 2;
  Add(t.doc, ModelStation(100, -30, 900));
  CAPInfo second = ModelStation(120, -25, 901.25);
  second.pathLossInterceptDb = -35;
  Add(t.doc, second);
  CAPInfo shortOne = ModelStation(50, -30, 902.5);
  shortOne.name = "Roof";
  Add(t.doc, shortOne);
  // With mergeData 0 the list of short stations gives each station's name after its frequency;
  // with 1, further down, the name is left out.
  t.doc.mergeData = 0;
  CReliabilityBoxes boxes{"-100", "150", "", ""};
  t.doc.ReliabilityFromRadius(boxes);
  ASSERT_EQ(t.ui.messages.size(), 1u);
  EXPECT_EQ(t.ui.messages[0].text, "No enough points for the following channel: \n 902.500 MHz\t Roof\n \n");
  EXPECT_EQ(t.ui.messages[0].title, "Invalid Channel");
  const auto& s = t.doc.baseStations;
  // The 50-point station is left out: boundary and cell values are plain means of the other two at
  // a radius of 150, and the short station's cellRadius stays 0.
  EXPECT_EQ(boxes.boundary, F4((BoundaryReliability(s[0], -100, 150) + BoundaryReliability(s[1], -100, 150)) / 2));
  EXPECT_EQ(boxes.cell, F4((CellReliability(s[0], -100, 150) + CellReliability(s[1], -100, 150)) / 2));
  EXPECT_EQ(s[2].cellRadius, 0);

  // "<-": the radius box shows N/A and the cell box the area-weighted mean.
  t.ui.messages.clear();
  t.doc.mergeData = 1;
  boxes.boundary = "0.75";
  t.doc.RadiusFromReliability(boxes);
  EXPECT_EQ(t.ui.MessageTexts(),
            std::vector<std::string>{"No enough points for the following Channel: \n 902.500 MHz\n \n"});
  const double r0 = RadiusForReliability(s[0], -100, 0.75), r1 = RadiusForReliability(s[1], -100, 0.75);
  const double c0 = CellReliability(s[0], -100, r0), c1 = CellReliability(s[1], -100, r1);
  EXPECT_EQ(boxes.radius, "N/A");
  // Going the other way, each station gets its own radius for 0.75, so no single radius can be
  // shown. The cell value is weighted by the square of each radius, that is by cell area:
  // (r0*r0*c0 + r1*r1*c1) / (r0*r0 + r1*r1).
  EXPECT_EQ(boxes.cell, F4((r0 * r0 * c0 + r1 * r1 * c1) / (r0 * r0 + r1 * r1)));
  EXPECT_FLOAT_EQ(s[1].cellRadius, float(r1));
}

TEST(ReliabilityCommands, GroupModeWithoutAnyStrongStation) {
  CoverageDoc t;
  t.doc.bsAnalysisMode = 2;
  Add(t.doc, ModelStation(40, -30, 900));
  Add(t.doc, ModelStation(60, -30, 905));
  CReliabilityBoxes boxes{"-100", "150", "0.9", ""};
  t.doc.ReliabilityFromRadius(boxes);
  // When no station passes, ReliabilityFromRadius first reports that no channel has enough points
  // and then lists them; the reverse command uses a different title and a capitalised Channels in
  // the list.
  EXPECT_EQ(t.ui.MessageTexts(), (std::vector<std::string>{
                                     "No channel has enough point!",
                                     "No enough points for the following channels: \n 900.000 MHz\n905.000 MHz\n \n"}));
  EXPECT_EQ(t.ui.messages[0].title, "Invalid Channel");
  t.ui.messages.clear();
  t.doc.RadiusFromReliability(boxes);
  ASSERT_EQ(t.ui.messages.size(), 2u);
  EXPECT_EQ(t.ui.messages[0].title, "No Valid Channel");
  EXPECT_EQ(t.ui.messages[1].text, "No enough points for the following Channels: \n 900.000 MHz\n905.000 MHz\n \n");
  EXPECT_EQ(boxes.radius, "N/A");
  EXPECT_EQ(boxes.cell, "N/A");
}

TEST(ReliabilityCommands, RadiusFromReliabilityForOneStation) {
  CoverageDoc t;
  t.doc.metresPerUnit = 0.3048;
  Add(t.doc, ModelStation());
  t.doc.panel.selectedBsIndex = 0;
  CReliabilityBoxes boxes{"-100", "", "0.5", ""};
  t.doc.RadiusFromReliability(boxes);
  // The 100 m radius for reliability 0.5 is written back to the box in feet: 100 / 0.3048 is about
  // 328.0840.
  EXPECT_EQ(boxes.radius, F4(100 / 0.3048));
  EXPECT_EQ(boxes.cell, F4(CellReliability(t.doc.baseStations[0], -100, 100)));
  EXPECT_NEAR(t.doc.baseStations[0].cellRadius, 100, 1e-4);

  // Probabilities outside [0, 1] on either side are refused with an error, and the radius box gets
  // N/A.
  for (const char* p : {"-0.1", "1.5"}) {
    CoverageDoc bad;
    Add(bad.doc, ModelStation());
    bad.doc.panel.selectedBsIndex = 0;
    CReliabilityBoxes b{"-100", "", p, ""};
    bad.doc.RadiusFromReliability(b);
    ASSERT_EQ(bad.ui.messages.size(), 1u);
    EXPECT_EQ(bad.ui.messages[0].text, "Probability has to be in [0, 1]!");
    EXPECT_EQ(bad.ui.messages[0].title, "Invalid Probability");
    EXPECT_EQ(bad.ui.messages[0].icon, MsgIcon::Error);
    EXPECT_EQ(b.radius, "N/A");
  }
}
