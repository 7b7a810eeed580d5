/*
 * Tests the document's processing actions through a scripted UI: finishing clustering, merging and
 * splitting stations, storing typed station input, tree selection, per-station recalculation and
 * project loading. Stations come from AddKnownStation, which writes matching entries into
 * baseStations, channels and apFiles, with readings spread out in space and timed a second apart.
 * Replies such as message answers and names are queued on the UI before the call; an empty queue
 * stands for Cancel where a name is asked. Checks read document fields back together with the UI's
 * messages, status texts, progress record and ordered event log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "analysis/Placing.h"
#include "document/TesselDoc.h"
#include "support/ScriptedUi.h"
#include "support/SurveyFixtures.h"

namespace {

// Each Fixture owns a fresh UI and document; stations are added through AddStation.
struct Fixture {
  CScriptedUi ui;
  CTesselDoc doc{ui};
  // Planar positions by default, so coordinates are metres rather than degrees; the geographic
  // cases switch this off themselves.
  Fixture() { doc.planarPositions = 1; }

  // A station whose readings (and averaged points) lie 20 m apart on a zigzag, levels
  // from slope * log10(d) - 30 around (ty, tx), timed a second apart.
  int AddStation(double frequencyMHz, int n, double slope = -30, double ty = 60, double tx = 150) {
    // The station description is filled field by field and handed to AddKnownStation, which
    // returns the new station's index.
    CKnownStation s;
    s.frequencyMHz = frequencyMHz, s.n = n, s.slope = slope, s.ty = ty, s.tx = tx;
    // Also build the channel's frequency and per-reading times, which merge and split tests check.
    s.channelFrequency = true;
    s.readingSeconds = true;
    return AddKnownStation(doc, s);
  }
};

}  // namespace

TEST(FinishClustering, AsksFirstAndStartsTheRunOfTheDataKind) {
  {
    Fixture f;
    f.AddStation(900, 25);
    // No queues the answer "No" to the confirmation, so only the question is shown and no worker
    // starts.
    f.ui.answers.push_back(MsgAnswer::No);
    f.doc.FinishClustering();
    ASSERT_EQ(f.ui.messages.size(), 1u);
    EXPECT_EQ(f.ui.messages[0].text, "Finish clustering points and continue post-processing?");
    EXPECT_EQ(f.ui.messages[0].title, "Final Check");
    EXPECT_EQ(f.ui.messages[0].icon, MsgIcon::Information);
    EXPECT_EQ(f.ui.messages[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(f.ui.workersStarted, 0);
  }
  {
    // The table window is active: nothing after the question.
    Fixture f;
    f.AddStation(900, 25);
    // With the table view active the run is skipped even though no answer was queued.
    f.doc.activeViewKind = 1;
    f.doc.FinishClustering();
    EXPECT_EQ(f.ui.workersStarted, 0);
    EXPECT_EQ(f.doc.resultsValid, 0);
  }
  {
    Fixture f;
    f.AddStation(900, 25);
    f.doc.dataKind = kDataGps;
    // Every display flag set here is one the GPS run has to reset.
    f.doc.canSelectPoints = f.doc.showRawReadings = f.doc.showCellRadius = 1;
    f.doc.showCoverageOverlay = f.doc.showMultipleContours = 1;
    f.doc.FinishClustering();
    EXPECT_EQ(f.ui.workersStarted, 1);
    // One worker ran, and it returned 0.
    EXPECT_EQ(f.ui.workerResults, std::vector<int>{0});
    EXPECT_EQ(f.doc.canSelectPoints, 0);
    EXPECT_EQ(f.doc.showRawReadings, 0);
    EXPECT_EQ(f.doc.showCellRadius, 0);
    EXPECT_EQ(f.doc.showCoverageOverlay, 0);
    EXPECT_EQ(f.doc.showMultipleContours, 0);
    EXPECT_EQ(f.doc.showWalkPath, 1);
    // The GPS run behind the graph view's progress window, then the panel's controls.
    EXPECT_EQ(f.ui.graphProgress.texts.front(), "Beginning Data Processing...");
    EXPECT_FALSE(f.ui.graphProgress.visible);
    EXPECT_TRUE(f.ui.HasEvent("graph.ResetZoom"));
    // 75 is the percent shown for the default overlay alpha of 192.
    EXPECT_TRUE(f.ui.HasEvent("panel.SetTransparency 75"));
    // The resolution boxes name feet here, because this case leaves metresPerUnit at its default.
    EXPECT_TRUE(f.ui.HasEvent("panel.SetResolution X Feet(X)"));
    EXPECT_TRUE(f.ui.HasEvent("panel.SetResolution Y Feet(Y)"));
    EXPECT_TRUE(f.ui.HasEvent("UpdateAllViews"));
    EXPECT_EQ(f.doc.resultsValid, 1);
    EXPECT_EQ(f.doc.baseStations[0].points.size(), 25u);
  }
  {
    Fixture f;
    f.AddStation(900, 25);
    f.doc.dataKind = kDataMixed;
    // A metresPerUnit of 1.0 makes the resolution unit read "m".
    f.doc.metresPerUnit = 1.0;
    f.doc.FinishClustering();
    EXPECT_EQ(f.ui.graphProgress.texts, std::vector<std::string>{"Processing data..."});
    EXPECT_TRUE(f.ui.HasEvent("panel.SetPowerRange -120 -30"));
    EXPECT_TRUE(f.ui.HasEvent("panel.SetResolution X m"));
    // Only the GPS run resets the graph's zoom.
    EXPECT_FALSE(f.ui.HasEvent("graph.ResetZoom"));
  }
  {
    // No stations: the results state without a run.
    Fixture f;
    // With no stations the flags are still reset and the results marked valid, and no worker is
    // started.
    f.doc.showRawReadings = f.doc.showChannelCoverage = f.doc.showCoverageOverlay = 1;
    f.doc.FinishClustering();
    EXPECT_EQ(f.ui.workersStarted, 0);
    EXPECT_EQ(f.doc.showRawReadings, 0);
    EXPECT_EQ(f.doc.showChannelCoverage, 0);
    EXPECT_EQ(f.doc.showCoverageOverlay, 0);
    EXPECT_EQ(f.doc.overlayAlpha, 192);
    EXPECT_EQ(f.doc.resultsValid, 1);
    EXPECT_TRUE(f.ui.HasEvent("panel.SetTransparency 75"));
    EXPECT_TRUE(f.ui.HasEvent("panel.Redraw"));
  }
}

// Each case must leave the stations and their first station's readings untouched and never ask for
// a name.
TEST(MergeStations, ChecksTheSelectionAndItsBand) {
  struct Case {
    const char* what;
    std::vector<double> frequencies;
    std::vector<int> selected;
    const char* message;
    size_t stationsAfter;
  };
  for (const Case& c : {
           // With only one station selected there is nothing to merge, and no message is shown
           // either.
           Case{"none selected", {900, 900}, {}, "No channel is selected.", 2},
           Case{"different bands", {900, 900, 1800}, {0, 1, 2}, "The selected channels are in different band.", 3},
           Case{"one selected", {900, 900}, {1}, nullptr, 2},
       }) {
    Fixture f;
    for (double freq : c.frequencies) f.AddStation(freq, 5);
    for (int s : c.selected) f.doc.baseStations[size_t(s)].isSelected = 1;
    f.doc.MergeStations();
    EXPECT_EQ(f.doc.baseStations.size(), c.stationsAfter) << c.what;
    EXPECT_EQ(f.doc.channels.size(), c.stationsAfter) << c.what;
    EXPECT_EQ(f.doc.baseStations[0].rawReadings.size(), 5u) << c.what;
    if (c.message) {
      ASSERT_EQ(f.ui.messages.size(), 1u) << c.what;
      EXPECT_EQ(f.ui.messages[0].text, c.message);
      EXPECT_EQ(f.ui.messages[0].buttons, MsgButtons::OkCancel);
    } else {
      EXPECT_TRUE(f.ui.messages.empty()) << c.what;
    }
    EXPECT_FALSE(f.ui.HasEvent("AskName")) << c.what;
  }
  // The different-band refusal uses an error icon.
  Fixture f;
  f.AddStation(900, 1);
  f.AddStation(1800, 1);
  f.doc.baseStations[0].isSelected = f.doc.baseStations[1].isSelected = 1;
  f.doc.MergeStations();
  EXPECT_EQ(f.ui.messages[0].icon, MsgIcon::Error);
  EXPECT_EQ(f.doc.baseStations.size(), 2u);
}

TEST(MergeStations, SelectedStationsOfOneBandBecomeTheFirst) {
  Fixture f;
  f.AddStation(450, 3);
  f.AddStation(900, 4);
  f.AddStation(1800, 2);
  // 900.000005 MHz still counts as the same band as 900 MHz.
  f.AddStation(900.000005, 5);
  f.AddStation(900, 6);
  // The notes show which antenna record survives: the 1800 MHz one moves from index 2 to 2 after
  // the merge, while station 3's is dropped.
  f.doc.apFiles[3].notes = "goes";
  f.doc.apFiles[2].notes = "stays";
  // Stations 1, 3 and 4 are merged into station 1's slot, so 450 MHz stays at index 0 and 1800 MHz
  // moves to index 2.
  for (int s : {1, 3, 4}) f.doc.baseStations[size_t(s)].isSelected = 1;
  f.ui.names.push_back(std::string("Tower"));
  f.doc.MergeStations();
  ASSERT_EQ(f.doc.baseStations.size(), 3u);
  ASSERT_EQ(f.doc.channels.size(), 3u);
  ASSERT_EQ(f.doc.apFiles.size(), 3u);
  EXPECT_EQ(f.doc.apFiles[2].notes, "stays");
  EXPECT_EQ(f.doc.baseStations[2].frequencyMHz, 1800);
  EXPECT_EQ(f.doc.baseStations[1].rawReadings.size(), 15u);  // 4 + 5 + 6, in list order
  EXPECT_EQ(f.doc.channels[1].readingTimes.size(), 15u);
  // Reading times are appended unchanged: station 3's first reading, now at index 4, still has
  // second 0.
  EXPECT_EQ(f.doc.channels[1].readingTimes[4].second, 0);  // first of the second station
  EXPECT_EQ(f.doc.baseStations[1].name, "Tower");
  // The merged station at index 1 becomes the panel's selection when a name is given.
  EXPECT_EQ(f.doc.panel.selectedBsIndex, 1);
  EXPECT_TRUE(f.ui.HasEvent("panel.RebuildTreeIcons"));
  EXPECT_TRUE(f.ui.HasEvent("panel.RebuildTree"));
  EXPECT_TRUE(f.ui.HasEvent("UpdateAllViews"));

  // Cancelling the name keeps the merge and the old name.
  Fixture g;
  // No name is queued, so the name prompt is cancelled.
  g.AddStation(900, 2);
  g.AddStation(900, 3);
  g.doc.baseStations[0].name = "RV1";
  g.doc.baseStations[0].isSelected = g.doc.baseStations[1].isSelected = 1;
  g.doc.MergeStations();
  ASSERT_EQ(g.doc.baseStations.size(), 1u);
  EXPECT_EQ(g.doc.baseStations[0].name, "RV1");
  EXPECT_EQ(g.doc.baseStations[0].rawReadings.size(), 5u);
  // The merge is kept, but without a name no station is left selected.
  EXPECT_EQ(g.doc.panel.selectedBsIndex, -1);
}

TEST(StoreStationInput, StoresTextsAndAcceptedPositions) {
  // Name, power, antenna, height and direction texts, then the first and second coordinate texts;
  // later blocks change this same object.
  CStationInput input{"Mast 7", "43", "12", "30", "270", "100", "250"};
  {
    Fixture f;
    f.AddStation(900, 3);
    f.doc.panel.selectedBsIndex = 0;
    // 0.3048 metres per display unit: 100 typed becomes 30.48 m and 250 becomes 76.2 m.
    f.doc.metresPerUnit = 0.3048;
    f.doc.showBsMarkers = 0;
    f.doc.StoreStationInput(input);
    const CAPInfo& bs = f.doc.baseStations[0];
    EXPECT_EQ(bs.name, "Mast 7");
    EXPECT_EQ(f.doc.apFiles[0].power, "43");
    EXPECT_EQ(f.doc.apFiles[0].antenna, "12");
    EXPECT_EQ(f.doc.apFiles[0].height, "30");
    EXPECT_EQ(f.doc.apFiles[0].direction, "270");
    EXPECT_DOUBLE_EQ(bs.position.y, 100 * 0.3048);  // planar: display units to metres
    EXPECT_DOUBLE_EQ(bs.position.x, 250 * 0.3048);
    EXPECT_EQ(bs.isLocated, 1);
    EXPECT_EQ(f.doc.showBsMarkers, 1);
    EXPECT_TRUE(f.ui.HasEvent("panel.RebuildTree"));
    EXPECT_TRUE(f.ui.HasEvent("UpdateAllViews"));
  }
  // Geographic coordinate texts and whether the station is placed; a refused pair leaves the
  // position at (0, 0).
  struct Case {
    const char* first;
    const char* second;
    bool accepted;
    double y, x;
  };
  for (const Case& c : {
           Case{"45.123", "7.5", true, 45.123, 7.5},  // the typed number itself, no float trip
           Case{"-180", "180", true, -180, 180},
           Case{"180.5", "7", false, 0, 0},
           Case{"45", "-181", false, 0, 0},
           Case{"north", "7", false, 0, 0},
       }) {
    Fixture f;
    // Geographic positions, so the typed numbers are degrees and are range-checked.
    f.doc.planarPositions = 0;
    f.AddStation(900, 3);
    f.doc.panel.selectedBsIndex = 0;
    input.firstCoordinate = c.first;
    input.secondCoordinate = c.second;
    f.doc.StoreStationInput(input);
    const CAPInfo& bs = f.doc.baseStations[0];
    EXPECT_EQ(bs.isLocated, c.accepted ? 1 : 0) << c.first << " " << c.second;
    // The stored position equals the typed numbers exactly, so 45.123 must be read from the text
    // and not via a rounded float.
    EXPECT_EQ(bs.position, CDataGeo(c.y, c.x)) << c.first << " " << c.second;
    // The name is stored even when the coordinates are refused.
    EXPECT_EQ(bs.name, "Mast 7");
    if (!c.accepted) {
      ASSERT_EQ(f.ui.messages.size(), 1u);
      EXPECT_EQ(f.ui.messages[0].text, "Please input the right geoinformation for the BS.");
      EXPECT_EQ(f.ui.messages[0].title, "Invalid BS Info.");
      EXPECT_EQ(f.ui.messages[0].buttons, MsgButtons::OkCancel);
    }
  }
  {
    // One coordinate box empty: the position is left alone. No valid selection: nothing.
    Fixture f;
    f.AddStation(900, 3);
    f.doc.panel.selectedBsIndex = 0;
    // This empties the first coordinate of the input left by the last loop case.
    input.firstCoordinate = "";
    f.doc.StoreStationInput(input);
    EXPECT_EQ(f.doc.baseStations[0].isLocated, 0);
    // Index 4 names no station, so the call changes nothing and station 0 keeps "Mast 7".
    f.doc.panel.selectedBsIndex = 4;
    input.name = "other";
    f.doc.StoreStationInput(input);
    EXPECT_EQ(f.doc.baseStations[0].name, "Mast 7");
  }
}

TEST(SelectChannelInTree, StationClicksFollowTheCheckState) {
  Fixture f;
  f.AddStation(900, 25);
  f.AddStation(1800, 12);
  // Ticking a station selects it, makes it the panel's selection and the analysed channel.
  f.doc.SelectChannelInTree(1, true);
  EXPECT_EQ(f.doc.baseStations[1].isSelected, 1);
  EXPECT_EQ(f.doc.panel.selectedBsIndex, 1);
  EXPECT_EQ(f.doc.analysedChannel, 1);
  EXPECT_TRUE(f.ui.messages.empty());  // no results yet: no point count check

  // Once results exist, a station with 12 averaged points is reported as too small, while 25
  // passes.
  f.doc.resultsValid = 1;
  f.doc.SelectChannelInTree(1, true);
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_EQ(f.ui.messages[0].text,
            "No enough averaged points for this Channel:\n\n N,\t Freq.\n 12, 1800.000000\n\n N: Number of Points");
  EXPECT_EQ(f.ui.messages[0].title, "Invalid Channel");
  EXPECT_EQ(f.ui.messages[0].icon, MsgIcon::Information);

  // Unticking clears the selection and the analysed channel.
  f.doc.SelectChannelInTree(1, false);
  EXPECT_EQ(f.doc.baseStations[1].isSelected, 0);
  EXPECT_EQ(f.doc.panel.selectedBsIndex, -1);
  EXPECT_EQ(f.doc.analysedChannel, -1);
  EXPECT_TRUE(f.ui.HasEvent("panel.Redraw"));
  EXPECT_TRUE(f.ui.HasEvent("UpdateAllViews"));
  // While results are valid, the grid size follows the data box and the cell sizes.
  EXPECT_TRUE(f.ui.HasEvent("panel.SetResolution X Feet(X)"));

  // With a path mode on, a click on a station leaves it the only one selected.
  f.doc.baseStations[0].isSelected = 1;
  // A path mode is on, so ticking station 1 unselects station 0.
  f.doc.pathModeColour = 1;
  f.doc.SelectChannelInTree(1, true);
  EXPECT_EQ(f.doc.baseStations[0].isSelected, 0);
  EXPECT_EQ(f.doc.baseStations[1].isSelected, 1);
}

TEST(SelectChannelInTree, RootClicksSelectEveryStation) {
  struct Case {
    std::vector<int> points;
    int selectedIndex;
    std::string message;
  };
  for (const Case& c : {
           // Ticking the root selects every station; the expected index is 0 with two or more
           // stations and -1 with one.
           Case{{25, 30}, 0, ""},
           Case{{25}, -1, ""},
           Case{{25, 12}, 0,
                "No enough averaged points for this Channels: \n\n N,\tFreq.\n  12, 901.0000 MHz\n \n\n N: Number of "
                "Points "},
           Case{{3, 12, 40}, 0,
                "No enough averaged points for these Channels: \n\n N,\tFreq.\n  3, 900.0000 MHz\n 12, 901.0000 "
                "MHz\n \n\n N: Number of Points"},
       }) {
    Fixture f;
    // Frequencies 900, 901 and so on, so the message names each short station by its frequency.
    for (size_t i = 0; i < c.points.size(); ++i) f.AddStation(900 + double(i), c.points[i]);
    f.doc.resultsValid = 1;
    f.doc.SelectChannelInTree(-1, true);
    for (const auto& bs : f.doc.baseStations) EXPECT_EQ(bs.isSelected, 1);
    EXPECT_EQ(f.doc.panel.selectedBsIndex, c.selectedIndex);
    EXPECT_EQ(f.doc.analysedChannel, c.selectedIndex);
    if (c.message.empty()) {
      EXPECT_TRUE(f.ui.messages.empty());
    } else {
      ASSERT_EQ(f.ui.messages.size(), 1u);
      EXPECT_EQ(f.ui.messages[0].text, c.message);
    }
    // Unticking the root clears every selection.
    f.doc.SelectChannelInTree(-1, false);
    for (const auto& bs : f.doc.baseStations) EXPECT_EQ(bs.isSelected, 0);
    EXPECT_EQ(f.doc.panel.selectedBsIndex, -1);
  }

  // With a path mode on, the root is refused.
  Fixture f;
  f.AddStation(900, 25);
  // With a path mode on, the root click is refused with a message and selects nothing.
  f.doc.pathModePoints = 1;
  f.doc.SelectChannelInTree(-1, true);
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_EQ(f.ui.messages[0].text, "Please select individual channel to analyze the measurement data.");
  EXPECT_EQ(f.ui.messages[0].title, "Invalid Selection.");
  EXPECT_EQ(f.doc.baseStations[0].isSelected, 0);

  // Combined coverage shown: the display goes back to per-station coverage.
  Fixture g;
  g.AddStation(900, 25);
  // A shown combined coverage and cell radius are turned off by a station click, and per-station
  // coverage comes back on.
  g.doc.coverageReady = g.doc.showCellRadius = 1;
  g.doc.showChannelCoverage = 0;
  g.doc.SelectChannelInTree(0, true);
  EXPECT_EQ(g.doc.coverageReady, 0);
  EXPECT_EQ(g.doc.showCellRadius, 0);
  EXPECT_EQ(g.doc.showChannelCoverage, 1);

  // A project without stations ignores clicks.
  Fixture empty;
  // With no stations not even a redraw is recorded.
  empty.doc.SelectChannelInTree(-1, true);
  EXPECT_TRUE(empty.ui.events.empty());
}

TEST(SelectChannelInTree, GridSizeFollowsTheCellSizes) {
  Fixture f;
  f.AddStation(900, 25);
  f.doc.resultsValid = 1;
  f.doc.metresPerUnit = 1.0;
  // A data box of 300 by 1000 in display units at one metre per unit.
  f.doc.dataExtent = CDataGeo(300, 1000);
  f.doc.gridCellB = 30;  // x
  f.doc.gridCellA = 7;   // y
  f.doc.SelectChannelInTree(0, true);
  double w = 0;
  double h = 0;
  DataBoxMetres(f.doc, w, h);
  // Rows come from the width and gridCellB (30), columns from the height and gridCellA (7),
  // rounded down.
  EXPECT_EQ(f.doc.gridRows, int32_t(w / 30));
  EXPECT_EQ(f.doc.gridCols, int32_t(h / 7));
  // Cell sizes of zero leave the grid size alone.
  f.doc.gridCellB = 0;
  f.doc.gridRows = 17;
  f.doc.SelectChannelInTree(0, true);
  EXPECT_EQ(f.doc.gridRows, 17);
}

TEST(SplitStationByRectangle, InsideReadingsBecomeANamedStation) {
  Fixture f;
  f.AddStation(900, 10);
  f.AddStation(1800, 4);
  f.doc.apFiles[0].power = "40";
  // The seed is checked later: a cancelled split must not advance it.
  f.doc.colourSeed = 122;

  // Cancelling the name leaves everything unchanged, the colour wheel too.
  f.doc.SplitStationByRectangle(0, 25, -1, 35, 75);
  // The first split, with no name queued, asked for one and was cancelled.
  EXPECT_TRUE(f.ui.HasEvent("AskName"));
  EXPECT_EQ(f.doc.baseStations.size(), 2u);
  EXPECT_EQ(f.doc.colourSeed, 122);

  // A rectangle holding every reading, or none, does nothing.
  f.ui.events.clear();
  // Splitting off all readings or none would leave an empty station, so both return false without
  // asking for a name.
  EXPECT_FALSE(f.doc.SplitStationByRectangle(0, 100, -100, -100, 1000));
  EXPECT_FALSE(f.doc.SplitStationByRectangle(0, 100, 50, 0, 10));
  EXPECT_FALSE(f.ui.HasEvent("AskName"));

  f.ui.names.push_back(std::string("middle"));
  // The readings at (0, 40) and (20, 60) lie on the rectangle's edges: bounds are inclusive.
  ASSERT_TRUE(f.doc.SplitStationByRectangle(0, 20, 0, 40, 60));
  // The piece is inserted right after its source, pushing the 1800 MHz station to index 2.
  ASSERT_EQ(f.doc.baseStations.size(), 3u);
  ASSERT_EQ(f.doc.channels.size(), 3u);
  ASSERT_EQ(f.doc.apFiles.size(), 3u);
  const CAPInfo& kept = f.doc.baseStations[0];
  const CAPInfo& piece = f.doc.baseStations[1];
  EXPECT_EQ(piece.name, "middle");
  EXPECT_EQ(piece.rawReadings.size(), 2u);
  EXPECT_EQ(kept.rawReadings.size(), 8u);
  EXPECT_EQ(f.doc.channels[1].readingTimes.size(), 2u);
  EXPECT_EQ(f.doc.channels[0].readingTimes.size(), 8u);
  // The piece's first reading carries second 2, so it is the source station's third reading.
  EXPECT_EQ(f.doc.channels[1].readingTimes[0].second, 2);
  // The piece copies the source's antenna record, power "40" included.
  EXPECT_EQ(f.doc.apFiles[1].power, "40");
  EXPECT_EQ(f.doc.baseStations[2].frequencyMHz, 1800);
  // Both colours come from the wheel, the kept station's first.
  CTesselData wheel;
  wheel.colourSeed = 122;
  const COLORREF first = NextStationColour(wheel);
  EXPECT_EQ(kept.colour, first);
  EXPECT_EQ(piece.colour, NextStationColour(wheel));
  // The piece's readings span y 0..20 and x 40..60, so its box starts at (0, 40) with size (20,
  // 20).
  EXPECT_EQ(piece.coverageOrigin, CDataGeo(0, 40));
  EXPECT_EQ(piece.coverageExtent, CDataGeo(20, 20));
  // The eight kept readings span 20 m in y and 180 m in x.
  EXPECT_EQ(kept.coverageExtent, CDataGeo(20, 180));
  EXPECT_TRUE(f.ui.HasEvent("panel.RebuildTree"));
  EXPECT_TRUE(f.ui.HasEvent("UpdateAllViews"));
}

TEST(RecalculateStation, RefusesAPositionWithTooFlatASlope) {
  // Levels from -8 log10(d) - 30 around the new position: slope -8 is not below -10.
  Fixture f;
  // 25 points whose levels fall by only 8 dB per decade around (60, 150).
  f.AddStation(900, 25, -8, 60, 150);
  // The position restored when the fit is refused.
  f.doc.lastGoodPosition = CDataGeo(1, 2);
  f.doc.baseStations[0].position = CDataGeo(60, 150);
  f.doc.baseStations[0].pathLossSlopeDb = -31;
  // The refusal resets the position to lastGoodPosition but leaves the old slope of -31.
  EXPECT_FALSE(f.doc.RecalculateStation(0));
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_EQ(f.ui.messages[0].text, "This BS position results in wrong progation parameters.");
  EXPECT_EQ(f.ui.messages[0].title, "Invalid Position");
  EXPECT_EQ(f.ui.messages[0].icon, MsgIcon::Error);
  EXPECT_EQ(f.ui.messages[0].buttons, MsgButtons::OkCancel);
  EXPECT_EQ(f.doc.baseStations[0].position, CDataGeo(1, 2));
  EXPECT_EQ(f.doc.baseStations[0].pathLossSlopeDb, -31);
  // The progress window showed one text and is hidden again afterwards.
  EXPECT_EQ(f.ui.graphProgress.texts, std::vector<std::string>{"Re-Calculating..."});
  EXPECT_FALSE(f.ui.graphProgress.visible);
  EXPECT_TRUE(f.ui.HasEvent("UpdateAllViews"));
}

TEST(RecalculateStation, StoresTheModelOfAnAcceptedPosition) {
  Fixture f;
  // Exact -30 log10(d) - 30 levels around the station, so the fit has no scatter.
  f.AddStation(900, 25, -30, 60, 150);
  f.doc.baseStations[0].position = CDataGeo(60, 150);
  f.doc.panel.reliabilityExpanded = 1;
  f.doc.showChannelCoverage = 0;
  EXPECT_TRUE(f.doc.RecalculateStation(0));
  const CAPInfo& bs = f.doc.baseStations[0];
  // The fit gives back the model's slope and intercept, -30 each, and zero shadowing spread.
  EXPECT_NEAR(bs.pathLossSlopeDb, -30, 1e-9);
  EXPECT_NEAR(bs.pathLossInterceptDb, -30, 1e-9);
  EXPECT_NEAR(bs.shadowingSigmaDb, 0, 1e-9);
  // An accepted position becomes the new fallback for later refusals.
  EXPECT_EQ(f.doc.lastGoodPosition, CDataGeo(60, 150));
  EXPECT_EQ(f.doc.showChannelCoverage, 1);
  EXPECT_TRUE(f.ui.messages.empty());
  EXPECT_TRUE(f.ui.HasEvent("panel.ClearReliabilityResults"));
  EXPECT_EQ(f.ui.graphProgress.positions.back(), 100);
  EXPECT_FALSE(f.ui.graphProgress.visible);

  // Twenty points or fewer: nothing at all.
  Fixture g;
  // 20 points are too few; 25 were enough above.
  g.AddStation(900, 20);
  g.doc.baseStations[0].position = CDataGeo(60, 150);
  EXPECT_FALSE(g.doc.RecalculateStation(0));
  // Nothing happens at all: no progress window, no message and no event.
  EXPECT_TRUE(g.ui.events.empty());
  EXPECT_EQ(g.doc.baseStations[0].pathLossSlopeDb, 0);
}

TEST(LoadProject, PlacesAndAveragesTheReadings) {
  // A reader that leaves one file's worth of points: the load places them into stations
  // and averages each one.
  Fixture f;
  f.doc.planarPositions = 0;
  f.doc.dataKind = kDataGps;
  // Stands in for the file reader: it ignores the file and appends 50 points, each with a 900 MHz
  // and an 1800 MHz reading.
  f.doc.logReaders.klf = [](CTesselData& d, CBinaryFile&, IFeedback&) {
    std::vector<CDataPoint> points;
    for (int i = 0; i < 50; ++i) {
      double lat = 0;
      double lon = 0;
      // Each point lies 5 m further along from (45, 7), so the readings are 5 m apart.
      OffsetDegrees(45, 7, 0, 5.0 * i, lat, lon);
      points.push_back(MakeGpsPoint(lat, lon, {MakeReading(900, -60 - i % 7), MakeReading(1800, -70)}));
    }
    d.gpsPoints.insert(d.gpsPoints.end(), points.begin(), points.end());
    // Tells the load how many points this file contributed.
    d.readingsPerFile.push_back(int32_t(points.size()));
    return true;
  };
  // The reader never opens the file itself, but the load does: give it a real one.
  const std::string path = testing::TempDir() + "/placing_load.klf";
  {
    // A one-byte file, only so that opening the path works.
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputc(0, file);
    std::fclose(file);
  }
  f.doc.dataFiles.emplace_back("drive", path, kFileKlf, 1);
  // The load returns 0 and yields one station per frequency, the first named "RV1".
  EXPECT_EQ(f.doc.LoadProject(), 0);
  ASSERT_EQ(f.doc.baseStations.size(), 2u);
  EXPECT_EQ(f.doc.channels.size(), 2u);
  EXPECT_EQ(f.doc.apFiles.size(), 2u);
  EXPECT_EQ(f.doc.baseStations[0].name, "RV1");
  EXPECT_EQ(f.doc.baseStations[0].rawReadings.size(), 50u);
  // Readings 5 m apart at 900 MHz: windows of 13.3 m hold three of them.
  EXPECT_EQ(f.doc.baseStations[0].points.size(), 17u);
  // readingsAll keeps all 50 readings taken from the points.
  EXPECT_EQ(f.doc.readingsAll.size(), 50u);
  EXPECT_EQ(f.doc.coverageKind, kCoveragePower);

  // A load that ends at a rejected file leaves no stations and no antenna records.
  f.doc.logReaders.klf = [](CTesselData&, CBinaryFile&, IFeedback&) { return false; };
  // The second load ends at that file and leaves no stations, channels or antenna records.
  f.doc.LoadProject();
  EXPECT_TRUE(f.doc.baseStations.empty());
  EXPECT_TRUE(f.doc.channels.empty());
  EXPECT_TRUE(f.doc.apFiles.empty());
  std::remove(path.c_str());
}

TEST(FinishClustering, AMixedSurveySaysWhichStationsStillNeedATypedPosition) {
  Fixture f;
  f.AddStation(900, 25);
  f.AddStation(901, 25);
  f.doc.baseStations[1].name = "Lobby";
  f.doc.dataKind = kDataMixed;
  f.doc.metresPerUnit = 1.0;
  // In a mixed survey with no typed positions the run still ends with valid results, then adds one
  // status note.
  f.doc.FinishClustering();
  ASSERT_EQ(f.doc.resultsValid, 1);
  ASSERT_EQ(f.ui.statusTexts.size(), 1u);
  // A named station is listed by its name followed by its frequency, an unnamed one by its
  // frequency alone.
  EXPECT_EQ(f.ui.statusTexts[0],
            "The stations of floor-plan walks are placed only where their position is given; 2 of 2 stations "
            "have none: 900.00000 MHz, Lobby (901.00000 MHz). Type their positions in the clustering form "
            "before \"Done\".");
  // The status note comes after the views were updated with the results.
  EXPECT_LT(std::find(f.ui.events.begin(), f.ui.events.end(), "UpdateAllViews"),
            std::find(f.ui.events.begin(), f.ui.events.end(), "status: " + f.ui.statusTexts[0]));
}

// UnplacedStationsHint is checked on bare data, without a document or UI.
TEST(UnplacedStations, TheHintNamesTheStationsWithoutAPosition) {
  struct Case {
    const char* what;
    int dataKind;
    int resultsValid;
    std::vector<int> located;  // per station
    const char* tail;          // end of the hint; nullptr: no hint
  };
  // A hint appears only when the data is not GPS, results are valid and at least one station is
  // unplaced.
  const Case cases[] = {
      {"GPS survey", kDataGps, 1, {0, 0}, nullptr},
      {"not processed", kDataCsd, 0, {0}, nullptr},
      {"all placed", kDataMixed, 1, {1, 1}, nullptr},
      {"one of three", kDataCsd, 1, {1, 0, 1}, "1 of 3 stations has none: 901.00000 MHz."},
      {"one alone", kDataCsd, 1, {0}, "1 of 1 station has none: 900.00000 MHz."},
      {"eight", kDataMixed, 1, {0, 0, 0, 0, 0, 0, 0, 0},
       "8 of 8 stations have none: 900.00000 MHz, 901.00000 MHz, 902.00000 MHz, 903.00000 MHz, 904.00000 MHz, "
       "905.00000 MHz and 2 more."},
  };
  for (const Case& c : cases) {
    CTesselData doc;
    doc.dataKind = c.dataKind;
    doc.resultsValid = c.resultsValid;
    for (size_t s = 0; s < c.located.size(); ++s) {
      CAPInfo bs;
      bs.frequencyMHz = 900 + double(s);
      // Stations get frequencies 900, 901 and so on, matching the listed names.
      bs.isLocated = c.located[s];
      doc.baseStations.push_back(bs);
    }
    const std::string hint = UnplacedStationsHint(doc);
    if (!c.tail) {
      EXPECT_EQ(hint, "") << c.what;
      continue;
    }
    const std::string tail = c.tail;
    ASSERT_GE(hint.size(), tail.size()) << c.what;
    // Only the tail is compared; the fixed opening is checked separately on the next line.
    EXPECT_EQ(hint.substr(hint.size() - tail.size()), tail) << c.what;
    EXPECT_EQ(hint.find("The stations of floor-plan walks are placed only where their position is given; "), 0u)
        << c.what;
  }
}
