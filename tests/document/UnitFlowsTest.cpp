// "Select the metric": the display unit and what follows it.
#include <gtest/gtest.h>

#include "document/TesselDoc.h"
#include "support/ScriptedUi.h"

TEST(UnitFlows, HeightsKeepTheirValueOverTwoUnitTogglesAndTheFormShowsTwoDecimals) {
  CScriptedUi ui;
  CTesselDoc doc(ui);
  doc.showRawReadings = 1;
  doc.apFiles.resize(3);
  // One numeric height, one empty and one not a number; only the numeric one is expected to
  // change.
  doc.apFiles[0].height = "10";
  doc.apFiles[1].height = "";
  doc.apFiles[2].height = "roof";
  doc.ApplyMetric(1);  // feet -> metres
  EXPECT_EQ(doc.metresPerUnit, 1.0);
  // 10 feet is 3.048 metres, which the form shows with two decimals and a leading space.
  EXPECT_EQ(CTesselDoc::HeightBoxText(doc.apFiles[0].height), " 3.05");
  EXPECT_EQ(doc.apFiles[1].height, "");
  EXPECT_EQ(doc.apFiles[2].height, "roof");
  doc.ApplyMetric(0);  // and back
  // Converting back restores the original text "10" rather than a rounded value.
  EXPECT_EQ(doc.apFiles[0].height, "10");
  EXPECT_EQ(CTesselDoc::HeightBoxText(doc.apFiles[0].height), "10");
}

TEST(UnitFlows, TheSameUnitOrAProjectWithoutReadingsChangesOnlyTheUnit) {
  CScriptedUi ui;
  CTesselDoc doc(ui);
  doc.apFiles.resize(1);
  doc.apFiles[0].height = "10";
  doc.ApplyMetric(0);  // the unit in force
  EXPECT_EQ(doc.apFiles[0].height, "10");
  EXPECT_TRUE(ui.HasEvent("UpdateAllViews"));
  ui.events.clear();
  doc.ApplyMetric(1);  // no readings yet: controls and heights untouched
  EXPECT_EQ(doc.metresPerUnit, 1.0);
  EXPECT_EQ(doc.apFiles[0].height, "10");
  // Exactly one event, so no panel control was touched.
  EXPECT_EQ(ui.events, std::vector<std::string>{"UpdateAllViews"});
}

TEST(UnitFlows, AChangedUnitRescalesTheResolutionControlsAndTheRadiusBox) {
  CScriptedUi ui;
  CTesselDoc doc(ui);
  doc.resultsValid = 1;
  doc.planarPositions = 1;
  doc.dataExtent = CDataGeo(200, 400);  // y, x in metres
  doc.panel.reliabilityExpanded = 1;
  doc.panel.reliabilityRadius = 100;
  doc.ApplyMetric(1);
  // With the 200 by 400 metre extent, the cells come out as 8 and 4 after the unit change.
  EXPECT_DOUBLE_EQ(doc.gridCellB, 8.0);
  EXPECT_DOUBLE_EQ(doc.gridCellA, 4.0);
  EXPECT_TRUE(ui.HasEvent("panel.SetResolution X Meter(X)"));
  EXPECT_TRUE(ui.HasEvent("panel.SetResolution Y Meter(Y)"));
  // The expanded reliability radius of 100 is written back to its box with one decimal.
  EXPECT_TRUE(ui.HasEvent("panel.SetRadiusText 100.0"));
}
