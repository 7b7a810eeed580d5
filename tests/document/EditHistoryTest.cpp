#include <gtest/gtest.h>

#include <cmath>

#include "document/EditHistory.h"
#include "document/TesselDoc.h"
#include "support/ScriptedUi.h"
#include "support/SurveyFixtures.h"

namespace {

struct Fixture {
  CScriptedUi ui;
  CTesselDoc doc{ui};
  QUndoStack& stack = doc.Edits().Stack();
  Fixture() { doc.planarPositions = 1; }

  // Readings 20 m apart on a zigzag, levels slope * log10(d) - 30 around (ty, tx).
  int AddStation(double frequencyMHz, int n, double slope = -30, double ty = 60, double tx = 150) {
    CKnownStation s;
    s.frequencyMHz = frequencyMHz, s.n = n, s.slope = slope, s.ty = ty, s.tx = tx;
    s.name = "f" + std::to_string(int(frequencyMHz));
    return AddKnownStation(doc, s);
  }
};

}  // namespace

TEST(EditHistory, SplitIsUndoneAndRedoneWholly) {
  Fixture f;
  f.AddStation(900, 10);
  f.doc.colourSeed = 122;
  const COLORREF colour = f.doc.baseStations[0].colour;

  // A cancelled name leaves nothing to undo.
  EXPECT_FALSE(f.doc.Edits().SplitStation(0, 20, 0, 40, 60));
  EXPECT_EQ(f.stack.count(), 0);

  f.ui.names.push_back(std::string("middle"));
  ASSERT_TRUE(f.doc.Edits().SplitStation(0, 20, 0, 40, 60));
  ASSERT_EQ(f.doc.baseStations.size(), 2u);
  EXPECT_FALSE(f.stack.isClean());
  const int32_t seedAfter = f.doc.colourSeed;

  f.ui.events.clear();
  f.stack.undo();
  ASSERT_EQ(f.doc.baseStations.size(), 1u);
  EXPECT_EQ(f.doc.channels.size(), 1u);
  EXPECT_EQ(f.doc.apFiles.size(), 1u);
  EXPECT_EQ(f.doc.baseStations[0].rawReadings.size(), 10u);
  EXPECT_EQ(f.doc.baseStations[0].colour, colour);
  EXPECT_EQ(f.doc.colourSeed, 122);
  EXPECT_TRUE(f.stack.isClean());
  // The tree and the views follow the restored lists.
  EXPECT_TRUE(f.ui.HasEvent("panel.RebuildTree"));
  EXPECT_TRUE(f.ui.HasEvent("UpdateAllViews"));

  f.stack.redo();
  ASSERT_EQ(f.doc.baseStations.size(), 2u);
  EXPECT_EQ(f.doc.baseStations[1].name, "middle");
  EXPECT_EQ(f.doc.baseStations[1].rawReadings.size(), 2u);
  EXPECT_EQ(f.doc.baseStations[0].rawReadings.size(), 8u);
  EXPECT_EQ(f.doc.colourSeed, seedAfter);
  // The redo did not ask for the name again.
  EXPECT_TRUE(f.ui.names.empty());
}

TEST(EditHistory, MergeInputAndTicksAreCommands) {
  Fixture f;
  f.AddStation(900, 5);
  f.AddStation(900, 7);
  f.AddStation(1800, 3);

  // Tick two stations of one band, merge them, then type a name.
  f.doc.Edits().SelectChannel(0, true);
  f.doc.Edits().SelectChannel(1, true);
  EXPECT_EQ(f.stack.count(), 2);
  f.ui.names.push_back(std::string("merged"));
  f.doc.Edits().MergeStations();
  ASSERT_EQ(f.doc.baseStations.size(), 2u);
  EXPECT_EQ(f.doc.baseStations[0].rawReadings.size(), 12u);
  EXPECT_EQ(f.stack.count(), 3);
  f.doc.panel.selectedBsIndex = 0;
  f.doc.Edits().StoreStationInput({"typed", "40", "", "", "", "", ""});
  EXPECT_EQ(f.doc.baseStations[0].name, "typed");
  EXPECT_EQ(f.doc.apFiles[0].power, "40");

  f.stack.undo();
  EXPECT_EQ(f.doc.baseStations[0].name, "merged");
  EXPECT_EQ(f.doc.apFiles[0].power, "");
  f.stack.undo();
  ASSERT_EQ(f.doc.baseStations.size(), 3u);
  EXPECT_EQ(f.doc.baseStations[0].rawReadings.size(), 5u);
  EXPECT_EQ(f.doc.baseStations[1].rawReadings.size(), 7u);
  EXPECT_EQ(f.doc.baseStations[1].name, "f900");
  f.stack.undo();
  EXPECT_EQ(f.doc.baseStations[0].isSelected, 1);
  EXPECT_EQ(f.doc.baseStations[1].isSelected, 0);
  f.stack.redo();
  f.stack.redo();
  ASSERT_EQ(f.doc.baseStations.size(), 2u);
  EXPECT_EQ(f.doc.baseStations[0].name, "merged");

  // A merge of one station, or an input with no station, is no edit.
  f.doc.baseStations[1].isSelected = 0;
  f.doc.Edits().MergeStations();
  f.doc.panel.selectedBsIndex = -1;
  f.doc.Edits().StoreStationInput({"x", "", "", "", "", "", ""});
  EXPECT_EQ(f.stack.index(), 3);
  EXPECT_TRUE(f.stack.canRedo());
}

TEST(EditHistory, RefusedMoveLeavesNoCommandAndAcceptedMoveUndoes) {
  Fixture f;
  // Levels from -8 log10(d) - 30 around (60, 150): a station put there gets slope -8.
  f.AddStation(900, 25, -8, 60, 150);
  f.doc.resultsValid = 1;
  f.doc.baseStations[0].position = CDataGeo(5, 6);
  f.doc.Edits().BeginStationMove(0);
  f.doc.baseStations[0].position = CDataGeo(-1e7, -1e7);  // parked while dragged
  EXPECT_FALSE(f.doc.Edits().EndStationMove(CDataGeo(60, 150)));
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_EQ(f.ui.messages[0].title, "Invalid Position");
  EXPECT_EQ(f.doc.baseStations[0].position, CDataGeo(5, 6));
  EXPECT_EQ(f.stack.count(), 0);

  Fixture g;
  g.AddStation(900, 25, -30, 60, 150);
  g.doc.resultsValid = 1;
  g.doc.baseStations[0].position = CDataGeo(5, 6);
  g.doc.Edits().BeginStationMove(0);
  g.doc.baseStations[0].position = CDataGeo(-1e7, -1e7);
  EXPECT_TRUE(g.doc.Edits().EndStationMove(CDataGeo(60, 150)));
  EXPECT_NEAR(g.doc.baseStations[0].pathLossSlopeDb, -30, 1e-9);
  g.stack.undo();
  EXPECT_EQ(g.doc.baseStations[0].position, CDataGeo(5, 6));
  EXPECT_EQ(g.doc.baseStations[0].pathLossSlopeDb, 0);
  g.stack.redo();
  EXPECT_EQ(g.doc.baseStations[0].position, CDataGeo(60, 150));
}

TEST(EditHistory, CancelledDragPutsTheStationBack) {
  // A lost mouse capture or a drop outside the view must not leave the station parked.
  Fixture f;
  f.AddStation(900, 5);
  f.doc.baseStations[0].position = CDataGeo(5, 6);
  f.doc.Edits().BeginStationMove(0);
  EXPECT_TRUE(f.doc.Edits().MoveInProgress());
  f.doc.baseStations[0].position = CDataGeo(-1e7, -1e7);
  f.doc.Edits().CancelStationMove();
  EXPECT_FALSE(f.doc.Edits().MoveInProgress());
  EXPECT_EQ(f.doc.baseStations[0].position, CDataGeo(5, 6));
  EXPECT_EQ(f.stack.count(), 0);
}

TEST(EditHistory, SavedIsCleanAndARebuildForgets) {
  Fixture f;
  f.AddStation(900, 5);
  f.doc.Edits().SelectChannel(0, true);
  EXPECT_FALSE(f.stack.isClean());
  f.doc.Edits().MarkSaved();
  EXPECT_TRUE(f.stack.isClean());
  f.stack.undo();
  EXPECT_FALSE(f.stack.isClean());
  // "Done" rebuilds the project: nothing before it can be undone.
  f.doc.FinishClustering();
  EXPECT_EQ(f.stack.count(), 0);
}

TEST(EditHistory, RestoredStationsKeepTheirOwnPictureMarkerAndGrid) {
  // A station's copy leaves these behind; an undo must still give each station its own.
  Fixture f;
  f.AddStation(900, 10);
  f.AddStation(1800, 4);
  f.doc.baseStations[1].markerIcon = 259;
  f.doc.baseStations[1].markerState = 3;
  f.doc.baseStations[1].workValues = {-70, -80};
  f.doc.baseStations[1].coverageBitmap = std::make_unique<CRaster>(3, 2, 0x123456u);
  f.ui.names.push_back(std::string("piece"));
  ASSERT_TRUE(f.doc.Edits().SplitStation(0, 20, 0, 40, 60));
  ASSERT_EQ(f.doc.baseStations.size(), 3u);
  EXPECT_EQ(f.doc.baseStations[2].markerIcon, 259);
  f.stack.undo();
  ASSERT_EQ(f.doc.baseStations.size(), 2u);
  const CAPInfo& second = f.doc.baseStations[1];
  EXPECT_EQ(second.markerIcon, 259);
  EXPECT_EQ(second.markerState, 3);
  EXPECT_EQ(second.workValues, (std::vector<double>{-70, -80}));
  ASSERT_NE(second.coverageBitmap, nullptr);
  EXPECT_EQ(second.coverageBitmap->width, 3);
  EXPECT_EQ(f.doc.baseStations[0].markerIcon, 185);
  EXPECT_EQ(f.doc.baseStations[0].coverageBitmap, nullptr);
  f.stack.redo();
  ASSERT_EQ(f.doc.baseStations.size(), 3u);
  EXPECT_EQ(f.doc.baseStations[2].markerIcon, 259);
  ASSERT_NE(f.doc.baseStations[2].coverageBitmap, nullptr);
}

TEST(EditHistory, UndoAndRedoAreRefusedWhileAMarkerIsDragged) {
  // The drop would move a station of another state and bring the undone edit back.
  Fixture f;
  f.AddStation(900, 5);
  f.doc.Edits().SelectChannel(0, true);
  ASSERT_EQ(f.stack.count(), 1);
  f.doc.Edits().BeginStationMove(0);
  EXPECT_FALSE(f.doc.Edits().Undo());
  EXPECT_EQ(f.stack.index(), 1);
  f.doc.Edits().CancelStationMove();
  EXPECT_TRUE(f.doc.Edits().Undo());
  EXPECT_EQ(f.stack.index(), 0);
  f.doc.Edits().BeginStationMove(0);
  EXPECT_FALSE(f.doc.Edits().Redo());
  f.doc.Edits().CancelStationMove();
  EXPECT_TRUE(f.doc.Edits().Redo());
}

TEST(EditHistory, AnAbandonedOrRefusedDragRestoresEveryFlagItCleared) {
  struct Case {
    const char* name;
    double slope;  // -8 gives a model the move refuses
    bool drop;
  };
  for (const Case& c : {Case{"abandoned", -30, false}, Case{"refused", -8, true}}) {
    Fixture f;
    f.AddStation(900, 25, c.slope, 60, 150);
    CTesselDoc& d = f.doc;
    d.resultsValid = d.hasResults = d.coverageReady = 1;
    d.showMultipleContours = d.showCoverageOverlay = 1;
    d.baseStations[0].position = CDataGeo(5, 6);
    d.Edits().BeginStationMove(0);
    // What the graph clears when a drag starts.
    d.hasResults = d.coverageReady = d.showMultipleContours = 0;
    d.showCoverageOverlay = d.showCellRadius = d.showChannelCoverage = 0;
    d.baseStations[0].position = CDataGeo(-1e7, -1e7);
    if (c.drop)
      EXPECT_FALSE(d.Edits().EndStationMove(CDataGeo(60, 150))) << c.name;
    else
      d.Edits().CancelStationMove();
    EXPECT_EQ(d.baseStations[0].position, CDataGeo(5, 6)) << c.name;
    EXPECT_TRUE(d.hasResults && d.coverageReady) << c.name;
    EXPECT_TRUE(d.showMultipleContours && d.showCoverageOverlay) << c.name;
    EXPECT_EQ(f.stack.count(), 0) << c.name;
  }
}

TEST(EditHistory, UndoNeverOffersCombinedResultsOfAnotherState) {
  Fixture f;
  f.AddStation(900, 10);
  f.AddStation(1800, 10);
  CTesselDoc& d = f.doc;
  for (CAPInfo& bs : d.baseStations) bs.isSelected = 1;
  // A combined run for both stations is current.
  d.combinedGeneration = 1;
  d.hasResults = d.coverageReady = d.showMultipleContours = 1;
  d.Edits().SelectChannel(1, false);
  EXPECT_EQ(d.coverageReady, 0);
  // Undo straight away: the combined results are still those of both stations.
  ASSERT_TRUE(d.Edits().Undo());
  EXPECT_EQ(d.baseStations[1].isSelected, 1);
  EXPECT_TRUE(d.coverageReady && d.hasResults);
  ASSERT_TRUE(d.Edits().Redo());

  // A new combined run for the one station replaces them; undoing the untick must not
  // call those results current for two stations.
  ++d.combinedGeneration;
  d.hasResults = d.coverageReady = d.showMultipleContours = 1;
  d.showChannelCoverage = 0;
  ASSERT_TRUE(d.Edits().Undo());
  EXPECT_EQ(d.baseStations[1].isSelected, 1);
  EXPECT_EQ(d.coverageReady, 0);
  EXPECT_EQ(d.hasResults, 0);
  EXPECT_EQ(d.showMultipleContours, 0);
  EXPECT_EQ(d.showChannelCoverage, 1);  // each station's own coverage again
}

TEST(EditHistory, TheHistoryHasALimit) {
  Fixture f;
  f.AddStation(900, 5);
  for (int k = 0; k < CEditHistory::kUndoLimit + 20; ++k) f.doc.Edits().SelectChannel(0, k % 2 == 0);
  EXPECT_EQ(f.stack.count(), CEditHistory::kUndoLimit);
}
