// The power range the combined coverage uses is the power range control's, from the start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "document/TesselDoc.h"
#include "support/ScriptedUi.h"
#include "tools/ProjectFixtures.h"
#include "workspace/WorkspaceFormat.h"

namespace {

// A planar GPS project whose two stations cover a 380 m square, levels from a -30 dB/decade model.
void TwoStations(CTesselDoc& doc) {
  doc.dataKind = kDataGps;
  doc.planarPositions = 1;
  doc.mapKind = kMapGeo;
  for (int s = 0; s < 2; ++s) {
    CAPInfo bs;
    bs.frequencyMHz = 900 + s;
    bs.colour = s ? 0x0000FF : 0xFF0000;
    CChanInfo channel;
    channel.frequencyMHz = bs.frequencyMHz;
    for (int i = 0; i < 20; ++i) {
      for (int j = 0; j < 20; ++j) {
        const double y = j * 20.0;
        const double x = i * 20.0;
        const double d = std::hypot(y - 200, x - (s ? 300 : 100)) + 1;
        bs.rawReadings.emplace_back(y, x, -30 * std::log10(d) - 20, 1);
        channel.readingTimes.emplace_back();
      }
    }
    doc.baseStations.push_back(std::move(bs));
    doc.channels.push_back(std::move(channel));
    doc.apFiles.emplace_back();
  }
  doc.showRawReadings = 1;
}

}  // namespace

TEST(PowerRange, PlotContourRightAfterDoneUsesTheControlsInitialRange) {
  CScriptedUi ui;
  CTesselDoc doc(ui);
  doc.coverageOptions.threads = 1;
  EXPECT_EQ(doc.panel.powerRangeLow, -120);
  EXPECT_EQ(doc.panel.powerRangeHigh, -30);
  TwoStations(doc);
  doc.FinishClustering();  // "Done", answered Yes
  ASSERT_EQ(doc.resultsValid, 1);
  for (auto& bs : doc.baseStations) bs.isSelected = 1;
  doc.PlotContour();
  ASSERT_EQ(doc.hasResults, 1) << (ui.messages.empty() ? "" : ui.messages.back().text);
  EXPECT_EQ(doc.powerRangeMinDbm, -120);
  EXPECT_EQ(doc.powerRangeMaxDbm, -30);
  // Every covered node counts its stations as above the bottom of the range.
  int covered = 0;
  for (size_t n = 0; n < doc.gridOverlap.size(); ++n) {
    if (doc.gridLevels[n] <= -125) continue;
    ++covered;
    EXPECT_GE(doc.gridOverlap[n], 1) << n;
  }
  EXPECT_GT(covered, 0);
  // The power picture is shaded across the range, not collapsed into one shade.
  ASSERT_NE(doc.coverageBitmaps[kBitmapPower], nullptr);
  const auto& pixels = doc.coverageBitmaps[kBitmapPower]->pixels;
  std::vector<COLORREF> distinct(pixels.begin(), pixels.end());
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  EXPECT_GT(distinct.size(), 4u);
}

TEST(PowerRange, FollowsTheControlWheneverTheProgramSetsIt) {
  CScriptedUi ui;
  CTesselDoc doc(ui);
  // After a map post-processing run the control shows the plot range.
  doc.dataKind = kDataCsd;
  doc.plotMinDbm = -100;
  doc.plotMaxDbm = -40;
  doc.planarPositions = 1;
  TwoStations(doc);
  doc.dataKind = kDataCsd;
  doc.RunPostProcessing();
  EXPECT_EQ(doc.panel.powerRangeLow, -100);
  EXPECT_EQ(doc.panel.powerRangeHigh, -40);

  // After opening a workspace it shows the saved plot range.
  CTesselData saved;
  CProjectFixtureOptions o;
  o.results = false;
  FillSampleProject(saved, o);  // plot range -110 .. -40
  CScriptedUi ui2;
  CTesselDoc opened(ui2);
  std::vector<uint8_t> bytes = EncodeWorkspace(saved, WorkspaceVariant::C);
  std::string path = testing::TempDir() + "/power-range.vws";
  {
    CSafeFileWriter writer;
    ASSERT_TRUE(writer.Open(path) && writer.Write(bytes.data(), bytes.size()) && writer.Commit());
  }
  ui2.openFiles.push_back(ChoiceFor(path));
  opened.OpenWorkspace();
  ASSERT_TRUE(ui2.messages.empty());
  EXPECT_EQ(opened.panel.powerRangeLow, -110);
  EXPECT_EQ(opened.panel.powerRangeHigh, -40);
  EXPECT_TRUE(ui2.HasEvent("panel.SetPowerRange -110 -40"));
}

TEST(PowerRange, ReleasingAThumbSetsThePlotRangeAndRepaintsTheSelectedStations) {
  CScriptedUi ui;
  CTesselDoc doc(ui);
  doc.coverageOptions.threads = 1;
  TwoStations(doc);

  // Before "Done" nothing is remembered, but the colour range follows the control.
  doc.PowerRangeReleased(-100, -40, 1);
  EXPECT_EQ(doc.plotMinDbm, -120);
  EXPECT_EQ(doc.panel.powerRangeLow, -120);
  EXPECT_EQ(doc.powerRangeMinDbm, -100);
  EXPECT_EQ(doc.powerRangeMaxDbm, -40);

  doc.FinishClustering();
  ASSERT_EQ(doc.resultsValid, 1);
  doc.SelectChannelInTree(1, true);  // ticking it in the tree shades its picture
  ASSERT_NE(doc.baseStations[1].coverageBitmap, nullptr);
  const std::vector<COLORREF> before = doc.baseStations[1].coverageBitmap->pixels;
  ASSERT_EQ(doc.baseStations[0].coverageBitmap, nullptr);

  // Low thumb: the plot minimum; high thumb: the plot maximum; both remember the range.
  doc.PowerRangeReleased(-90, -30, 1);
  EXPECT_EQ(doc.plotMinDbm, -90);
  EXPECT_EQ(doc.plotMaxDbm, -30);
  doc.PowerRangeReleased(-90, -60, 2);
  EXPECT_EQ(doc.plotMinDbm, -90);
  EXPECT_EQ(doc.plotMaxDbm, -60);
  EXPECT_EQ(doc.panel.powerRangeLow, -90);
  EXPECT_EQ(doc.panel.powerRangeHigh, -60);
  EXPECT_EQ(doc.powerRangeMinDbm, -90);
  EXPECT_EQ(doc.powerRangeMaxDbm, -60);
  // The selected station's picture was shaded again over the new range; the other has none.
  ASSERT_NE(doc.baseStations[1].coverageBitmap, nullptr);
  EXPECT_NE(doc.baseStations[1].coverageBitmap->pixels, before);
  EXPECT_EQ(doc.baseStations[0].coverageBitmap, nullptr);
  EXPECT_TRUE(ui.HasEvent("panel.Redraw"));
  EXPECT_TRUE(ui.HasEvent("UpdateAllViews"));

  // With the combined coverage shown, its colour range stays.
  doc.coverageReady = 1;
  doc.PowerRangeReleased(-100, -50, 1);
  EXPECT_EQ(doc.plotMinDbm, -100);
  EXPECT_EQ(doc.powerRangeMinDbm, -90);
  EXPECT_EQ(doc.powerRangeMaxDbm, -60);
}
