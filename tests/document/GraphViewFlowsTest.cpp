/*
 * Checks the graph view's two toggles on a CTesselDoc: the compass (directions) toggle, and the
 * map toggle, which may refit the view window to the data or warn about an oblique map. The
 * fixture builds a loaded, geo-referenced project with valid results and one selected base
 * station; that station's coverage box is what the window shrinks to. Each test counts the
 * UpdateAllViews events in the scripted UI to see how many redraws a toggle asks for.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "document/TesselDoc.h"
#include "support/ScriptedUi.h"

namespace {

struct CGraphToggles : ::testing::Test {
  CScriptedUi ui;
  CTesselDoc doc{ui};

  CGraphToggles() {
    doc.mapLoaded = 1;
    doc.mapKind = kMapGeo;
    doc.planarPositions = 1;
    doc.resultsValid = 1;
    doc.graph.showMap = 1;
    doc.viewOrigin = {-50, -50};
    doc.viewSpan = {500, 500};
    CAPInfo bs;
    bs.isSelected = 1;
    bs.coverageOrigin = {100, 200};
    bs.coverageExtent = {50, 80};
    doc.baseStations.push_back(bs);
    doc.channels.emplace_back();
    // A north-up map: 1 m pixels, 1000 rows, 1e-5 degree per metre.
    doc.mapTransform = {};
    doc.mapTransform[1] = 1e5;
    doc.mapTransform[4] = -1e5;
    doc.mapTransform[7] = 1000;
    doc.metresPerPixelX = doc.metresPerPixelY = 1;
    doc.mapHeightPx = 1000;
  }
  // Shears the map: meridians lean by `lean` metres east per metre north.
  void Shear(double lean) { doc.mapTransform[0] = 1e5 * lean; }
  // Counts the redraw requests that the scripted UI has recorded.
  int Updates() const { return int(std::count(ui.events.begin(), ui.events.end(), "UpdateAllViews")); }
};

}  // namespace

TEST_F(CGraphToggles, ShowDirectionsFlipsTheViewFlagAndAsksForACompassWhenSwitchedOn) {
  // ToggleDirections flips the caller's flag in place and returns true only when it switched the
  // flag on. Each call, on or off, asks for one redraw.
  int32_t showDirections = 0;
  EXPECT_TRUE(doc.ToggleDirections(showDirections));
  EXPECT_EQ(showDirections, 1);
  EXPECT_FALSE(doc.ToggleDirections(showDirections));
  EXPECT_EQ(showDirections, 0);
  EXPECT_EQ(Updates(), 2);
}

TEST_F(CGraphToggles, ShowDirectionsNeedsAGeoMapAndSomethingShown) {
  struct Case {
    int32_t mapKind, resultsValid, showRawReadings;
    bool enabled;
  };
  // The toggle is enabled only on a geo map with valid results or raw readings shown. When it is
  // disabled, calling it leaves the flag at 0.
  for (const Case& c : {Case{kMapGeo, 1, 0, true}, Case{kMapGeo, 0, 1, true}, Case{kMapGeo, 0, 0, false},
                        Case{kMapFloorPlan, 1, 1, false}, Case{kMapNone, 1, 0, false}}) {
    SCOPED_TRACE(testing::Message() << c.mapKind << c.resultsValid << c.showRawReadings);
    doc.mapKind = c.mapKind;
    doc.resultsValid = c.resultsValid;
    doc.showRawReadings = c.showRawReadings;
    int32_t flag = 0;
    EXPECT_EQ(doc.CanToggleDirections(), c.enabled);
    doc.ToggleDirections(flag);
    EXPECT_EQ(flag, c.enabled ? 1 : 0);
  }
}

TEST_F(CGraphToggles, HidingAWellProjectedMapRefitsTheWindowToTheData) {
  // With no shear the map is straight, so hiding it needs no warning. The window shrinks to the
  // selected base station's coverage box: origin (100, 200) and extent (50, 80).
  doc.ToggleGeoCodeMap(-50, -50, 500, 500);
  EXPECT_EQ(doc.graph.showMap, 0);
  EXPECT_TRUE(ui.messages.empty());
  // Without the map the window is the data box itself.
  EXPECT_EQ(doc.viewOrigin, CDataGeo(100, 200));
  EXPECT_EQ(doc.viewSpan, CDataGeo(50, 80));
  EXPECT_EQ(Updates(), 1);
}

TEST_F(CGraphToggles, AnObliqueMapIsOnlyHiddenWithAWarning) {
  Shear(0.2);  // the compass leans by 32 * 0.2 = 6 pixels: too oblique
  doc.ToggleGeoCodeMap(-50, -50, 500, 500);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].title, "Oblique Projection");
  EXPECT_EQ(ui.messages[0].text,
            "Please input and process the collection files again to see the data without the map, because the map "
            "is not projected correctly.");
  EXPECT_EQ(ui.messages[0].icon, MsgIcon::Information);
  // Even with the warning the map is hidden and one redraw follows; only the refit to the data is
  // skipped.
  EXPECT_EQ(doc.graph.showMap, 0);
  EXPECT_EQ(doc.viewOrigin, CDataGeo(-50, -50));  // the window stays
  EXPECT_EQ(Updates(), 1);

  Shear(0.05);  // 1 pixel: fine
  ui.messages.clear();
  // Here 32 * 0.05 = 1.6 counts as 1 pixel. showMap was 0 after the first toggle, so this toggle
  // turns the map back on.
  doc.ToggleGeoCodeMap(-50, -50, 500, 500);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(doc.graph.showMap, 1);
}

TEST_F(CGraphToggles, TheMapToggleOnAFloorPlanAndWithoutAMap) {
  doc.mapKind = kMapFloorPlan;
  Shear(0.5);  // a floor plan is never checked for obliqueness
  doc.ToggleGeoCodeMap(-50, -50, 500, 500);
  EXPECT_EQ(doc.graph.showMap, 0);
  EXPECT_TRUE(ui.messages.empty());

  doc.mapKind = kMapNone;
  doc.ToggleGeoCodeMap(-50, -50, 500, 500);
  EXPECT_EQ(doc.graph.showMap, 0);

  doc.mapKind = kMapGeo;
  // An unloaded map disables the toggle, and calling it anyway leaves showMap at 0.
  doc.mapLoaded = 0;
  EXPECT_FALSE(doc.CanToggleGeoCodeMap());
  doc.ToggleGeoCodeMap(-50, -50, 500, 500);
  EXPECT_EQ(doc.graph.showMap, 0);
}
