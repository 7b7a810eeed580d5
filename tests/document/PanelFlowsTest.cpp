/*
 * Tests the document's panel handlers: colour path commands with their range dialogs, transparency
 * and contour slider releases, and tree icon clicks. Each test builds a fresh Fixture whose
 * document talks only to its own CScriptedUi. Dialog answers such as range callbacks and colours
 * are queued on that UI before the call that uses them. Results are read back from document fields
 * and from the UI's rangesShown, messages and event-string logs.
 */
#include <gtest/gtest.h>

#include "document/TesselDoc.h"
#include "model/Transparency.h"
#include "support/ScriptedUi.h"

namespace {

// Pairs a scripted UI with a document built on it, so every test starts from default document
// state and an empty event log.
struct Fixture {
  CScriptedUi ui;
  CTesselDoc doc{ui};
  // Adds n stations and keeps baseStations, channels and apFiles the same length, since the
  // handlers index all three by one station index.
  void AddStations(int n, bool selected) {
    for (int i = 0; i < n; ++i) {
      CAPInfo bs;
      bs.isSelected = selected;
      // Each station gets its own colour, 0x102030 plus its index, so the tree icon test can tell
      // station 1 (0x102031) from the group colour.
      bs.colour = 0x102030u + unsigned(i);
      // Four averaged points per station give the reliability recomputation something to write
      // into.
      for (int k = 0; k < 4; ++k) bs.points.emplace_back(k, k, -70, 4 + k);
      doc.baseStations.push_back(bs);
      doc.channels.emplace_back();
      doc.apFiles.emplace_back();
    }
  }
};

}  // namespace

TEST(ColourPathCommand, PointsModeReplacesColourPathAndAsksItsRange) {
  Fixture f;
  f.AddStations(1, true);
  f.doc.pathModeColour = 1;
  f.doc.coverageReady = 1;
  // Each range dialog pops the next queued callback; it gets the dialog id and the texts as shown,
  // may edit them, and returns whether OK was pressed.
  f.ui.rangeDialogs.push_back([](int, CRangeTexts& t) {
    t.maxText = "50";
    return true;
  });
  // With 263 the colour mode already on is switched off and the points mode comes on, as the next
  // two checks show.
  f.doc.ColourPathCommand(263, true);
  EXPECT_EQ(f.doc.pathModeColour, 0);
  EXPECT_EQ(f.doc.pathModePoints, 1);
  ASSERT_EQ(f.ui.rangesShown.size(), 1u);
  // The dialog opened with the previous range, formatted to width three, so 1 shows as "  1".
  EXPECT_EQ(f.ui.rangesShown[0].maxText, "100");
  EXPECT_EQ(f.ui.rangesShown[0].minText, "  1");
  EXPECT_TRUE(f.ui.HasEvent("RangeDialog 507"));
  // The typed "50" replaced the maximum, while the untouched minimum box kept 1.
  EXPECT_EQ(f.doc.pointsRangeMax, 50);
  EXPECT_EQ(f.doc.pointsRangeMin, 1);
  EXPECT_EQ(f.doc.showLegend, 1);
  // Turning a path mode on hides the per-station coverage and drops the combined coverage that was
  // ready.
  EXPECT_EQ(f.doc.showChannelCoverage, 0);
  EXPECT_EQ(f.doc.coverageReady, 0);
  EXPECT_TRUE(f.ui.messages.empty());
  EXPECT_TRUE(f.ui.HasEvent("panel.EnableButton 7 on"));
}

TEST(ColourPathCommand, RangeBoxesLeftAloneKeepExactValues) {
  // The boxes show "%3.0f": OK without editing must not turn 1.5 dB into 2.
  struct Case {
    // Label printed with each failing check, so a failure names its case.
    const char* what;
    // A third text of "\x01" is this table's marker for emptying the box; the callback below
    // clears it.
    CRangeTexts typed;  // empty texts: the box as shown
    bool ok;
    double variation, max, min;
  } cases[] = {
      {"unchanged", {"", "", ""}, true, 1.5, 0.95, 0.05},
      {"edited variation", {"", "", "3.25"}, true, 3.25, 0.95, 0.05},
      {"edited max", {"80", "", ""}, true, 1.5, 0.80, 0.05},
      {"emptied box", {"", "", "\x01"}, true, 1.5, 0.95, 0.05},
      {"cancelled", {"10", "10", "10"}, false, 1.5, 0.95, 0.05},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.AddStations(1, true);
    f.doc.reliabilityVariationDb = 1.5;
    f.doc.reliabilityRangeMax = 0.95;
    f.doc.reliabilityRangeMin = 0.05;
    // The case is captured by value because the callback runs later, inside ColourPathCommand.
    f.ui.rangeDialogs.push_back([c](int id, CRangeTexts& t) {
      EXPECT_EQ(id, 508);
      if (c.typed.maxText.size()) t.maxText = c.typed.maxText;
      if (c.typed.minText.size()) t.minText = c.typed.minText;
      if (c.typed.thirdText == "\x01")
        t.thirdText.clear();
      else if (c.typed.thirdText.size())
        t.thirdText = c.typed.thirdText;
      return c.ok;
    });
    // Command 264 opens dialog 508, as the callback checks, for the reliability range.
    f.doc.ColourPathCommand(264, true);
    // The variation box shows 1.5 as "  2"; only the typed text, never this rounded one, may
    // change the stored value.
    EXPECT_EQ(f.ui.rangesShown.at(0).thirdText, "  2") << c.what;
    EXPECT_FLOAT_EQ(float(f.doc.reliabilityVariationDb), float(c.variation)) << c.what;
    EXPECT_FLOAT_EQ(float(f.doc.reliabilityRangeMax), float(c.max)) << c.what;
    EXPECT_FLOAT_EQ(float(f.doc.reliabilityRangeMin), float(c.min)) << c.what;
    // Recomputed whether or not OK was pressed.
    EXPECT_GT(f.doc.baseStations[0].points[0].reliability, 0) << c.what;
  }
}

TEST(ColourPathCommand, WithoutStationsOrSelection) {
  {
    Fixture f;
    // With no stations at all no range dialog opens, yet the margin mode is still set and station
    // coverage shown.
    f.doc.ColourPathCommand(265, true);
    EXPECT_EQ(f.doc.pathModeMargin, 1);
    EXPECT_EQ(f.doc.showChannelCoverage, 1);
    EXPECT_EQ(f.doc.showLegend, 0);
    EXPECT_TRUE(f.ui.rangesShown.empty());
  }
  {
    Fixture f;
    f.AddStations(2, false);
    // Stations exist but none is selected: a warning instead of a dialog, and the power range
    // keeps its defaults of -120 to -30 dBm.
    f.doc.ColourPathCommand(262, true);
    ASSERT_EQ(f.ui.messages.size(), 1u);
    EXPECT_EQ(f.ui.messages[0].text, "Please select the channels");
    EXPECT_EQ(f.ui.messages[0].title, "No Channel Selected");
    EXPECT_EQ(f.doc.powerRangeMinDbm, -120);
    EXPECT_EQ(f.doc.powerRangeMaxDbm, -30);
    // Unchecking turns the mode off and the station coverage back on.
    f.doc.ColourPathCommand(262, false);
    EXPECT_FALSE(f.doc.AnyPathMode());
    EXPECT_EQ(f.doc.showChannelCoverage, 1);
  }
}

TEST(TransparencyReleased, KeepsAnAlphaTheUserDidNotChange) {
  Fixture f;
  f.doc.overlayAlpha = 192;  // shown as 75 %
  // Percent 75 is what alpha 192 shows as, so releasing there, twice, must keep 192 rather than
  // recompute it.
  f.doc.TransparencyReleased(75, 100, 1);
  EXPECT_EQ(f.doc.overlayAlpha, 192);
  f.doc.TransparencyReleased(75, 100, 1);
  EXPECT_EQ(f.doc.overlayAlpha, 192);
  // A changed percent is converted: 50 gives 127, which is 255 × 50 / 100 rounded down.
  f.doc.TransparencyReleased(50, 100, 1);
  EXPECT_EQ(f.doc.overlayAlpha, 127);
  // The third argument 2 makes the second value, 74, the one used, giving 188, which is 255 × 74 /
  // 100 rounded down.
  f.doc.TransparencyReleased(0, 74, 2);
  EXPECT_EQ(f.doc.overlayAlpha, 188);
  EXPECT_TRUE(f.ui.HasEvent("UpdateAllViews"));
}

// Every percent the control can show, released where it stands, stays that percent.
TEST(TransparencyReleased, EveryShownPercentIsKept) {
  for (int percent = 0; percent <= 100; ++percent) {
    Fixture f;
    // The starting alpha only has to differ from the one the percent yields; at 50 %, 128 would be
    // too close to 127 to show a change.
    f.doc.overlayAlpha = percent == 50 ? 10 : 128;  // anything else
    f.doc.TransparencyReleased(percent, 100, 1);
    const int alpha = f.doc.overlayAlpha;
    EXPECT_EQ(AlphaPercent(alpha), percent) << percent;
    // Converted once, the alpha must survive a release at its own shown percent.
    f.doc.TransparencyReleased(AlphaPercent(alpha), 100, 1);
    EXPECT_EQ(f.doc.overlayAlpha, alpha) << percent;
  }
  // The reverse direction: every stored alpha, released at the percent it shows, is kept as is.
  for (int alpha = 0; alpha <= 255; ++alpha) {
    Fixture f;
    f.doc.overlayAlpha = alpha;
    f.doc.TransparencyReleased(AlphaPercent(alpha), 100, 1);
    EXPECT_EQ(f.doc.overlayAlpha, alpha) << alpha;
  }
  EXPECT_EQ(AlphaPercent(192), 75);
  EXPECT_EQ(AlphaPercent(255), 100);
}

TEST(ContourCommands, KindsAndRanges) {
  Fixture f;
  f.doc.powerRangeMinDbm = -110.7;
  f.doc.powerRangeMaxDbm = -40.2;
  // Multiple contours switch the coverage kind to power; the fractional dBm range reaches the
  // panel as whole numbers, -110 and -40.
  f.doc.MultipleContoursCommand(true);
  EXPECT_EQ(f.doc.coverageKind, kCoveragePower);
  EXPECT_EQ(f.doc.showMultipleContours, 1);
  EXPECT_EQ(f.doc.coverageVariant, 0);
  EXPECT_TRUE(f.ui.HasEvent("panel.SetContourRange -110 -40"));
  EXPECT_EQ(f.doc.panel.contourLevelLow, -110);
  // Unchecking goes to the overlap kind, whose contour bounds are 1 to 10.
  f.doc.MultipleContoursCommand(false);
  EXPECT_EQ(f.doc.coverageKind, kCoverageOverlap);
  EXPECT_TRUE(f.ui.HasEvent("panel.SetContourBounds 1 10"));
  // The overlay command stays on the overlap kind but selects variant 1; showCoverageOverlay stays
  // 0 until a contour release builds its areas.
  f.doc.CoverageOverlayCommand(true);
  EXPECT_EQ(f.doc.coverageKind, kCoverageOverlap);
  EXPECT_EQ(f.doc.coverageVariant, 1);
  EXPECT_EQ(f.doc.showCoverageOverlay, 0);
  f.doc.CoverageOverlayCommand(false);
  EXPECT_EQ(f.doc.coverageKind, kCoveragePower);
}

TEST(ContourCommands, ThresholdAreasReplaceTheListOfTheReleasedThumb) {
  Fixture f;
  // Without coverage nothing happens.
  EXPECT_FALSE(f.doc.ContourRangeReleased(-90, -60, 1));
  EXPECT_EQ(f.doc.showCoverageOverlay, 0);

  // A ready power coverage on a 3 × 3 grid over a 100 × 100 box, all at -100 except the centre
  // node at -50.
  f.doc.coverageReady = 1;
  f.doc.coverageKind = kCoveragePower;
  f.doc.showMultipleContours = f.doc.showChannelCoverage = 1;
  f.doc.dataOrigin = {0, 0};
  f.doc.dataExtent = {100, 100};
  f.doc.gridRows = f.doc.gridCols = 3;
  f.doc.gridLevels = {-100, -100, -100, -100, -50, -100, -100, -100, -100};
  f.doc.powerAreas2.resize(3);
  // Thumb 1 with threshold -60: only the centre node is above it, which is enough for a non-empty
  // area list.
  ASSERT_TRUE(f.doc.ContourRangeReleased(-80, -60, 1));
  EXPECT_FALSE(f.doc.powerAreas1.empty());
  // Thumb 1 writes only powerAreas1, so the three entries placed in powerAreas2 are still there.
  EXPECT_EQ(f.doc.powerAreas2.size(), 3u);  // the other thumb's list stays
  EXPECT_EQ(f.doc.showCoverageOverlay, 1);
  EXPECT_EQ(f.doc.showMultipleContours, 0);
  EXPECT_EQ(f.doc.showChannelCoverage, 0);
  EXPECT_EQ(f.doc.panel.contourLevelHigh, -60);
  // Above every value: no areas for the high thumb.
  ASSERT_TRUE(f.doc.ContourRangeReleased(-80, -10, 2));
  EXPECT_TRUE(f.doc.powerAreas2.empty());
  // A grid shorter than its stated size (a CSD grid of 0 x 0) cuts nothing and does not crash.
  f.doc.gridLevels.clear();
  ASSERT_TRUE(f.doc.ContourRangeReleased(-80, -60, 1));
  EXPECT_TRUE(f.doc.powerAreas1.empty());
}

TEST(TreeIcons, ColourModeAndChooser) {
  Fixture f;
  f.AddStations(2, true);
  f.doc.coverageReady = 1;
  // A click on the root icon (-1) switches the tree to group colour mode, drops the combined
  // coverage and rebuilds the icons.
  f.doc.TreeIconClicked(-1);
  EXPECT_EQ(f.doc.treeColourMode, 1);
  EXPECT_EQ(f.doc.coverageReady, 0);
  EXPECT_EQ(f.doc.showChannelCoverage, 1);
  EXPECT_TRUE(f.ui.HasEvent("panel.RebuildTreeIcons"));
  // In group mode a station's icon opens nothing; the root opens the group colour.
  f.doc.groupColour = 0x0000ffu;
  f.ui.colours.push_back(0x00ff00u);
  // 1056816 is 0x102030, station 0's colour in decimal; no chooser opened for it.
  f.doc.TreeIconRightClicked(0);
  EXPECT_FALSE(f.ui.HasEvent("AskColour 1056816"));
  f.doc.TreeIconRightClicked(-1);
  // 255 is the group colour 0x0000ff in decimal; the queued green answers this chooser.
  EXPECT_TRUE(f.ui.HasEvent("AskColour 255"));
  EXPECT_EQ(f.doc.groupColour, 0x00ff00u);
  // Own colours: the station's chooser; Cancel keeps the colour.
  f.doc.TreeIconClicked(1);
  EXPECT_EQ(f.doc.treeColourMode, 0);
  // No colour is queued, so the chooser is cancelled and station 1 keeps 0x102031.
  f.doc.TreeIconRightClicked(1);
  EXPECT_EQ(f.doc.baseStations[1].colour, 0x102031u);
  f.ui.colours.push_back(0xabcdefu);
  f.doc.TreeIconRightClicked(1);
  EXPECT_EQ(f.doc.baseStations[1].colour, 0xabcdefu);
}
