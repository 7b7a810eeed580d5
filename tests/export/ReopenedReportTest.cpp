/*
 * Checks that a processed project, saved with the plain Save and opened again, gives the HTML
 * report the same pictures as before saving. FillProcessedProject builds two stations whose grid
 * sits both in the station's workValues and in its channel's gridValues. Only the channel copy is
 * written by this Save, so reopening must rebuild each station's grid and coverage bitmap from it.
 * WriteReport scripts the save-file choice and the options dialog before calling CreateHtmlReport.
 * The reopened document has its own scripted UI, ui2, which both SaveAndReopen and the second
 * report use.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "analysis/StationGrids.h"
#include "core/CoverageFixtures.h"
#include "document/TesselDoc.h"
#include "export/HtmlReport.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

using namespace fixtures;

namespace {

// A processed GPS project with two stations whose grids the processing wrote to both the
// station and its channel.
void FillProcessedProject(CTesselDoc& doc) {
  doc.dataKind = kDataGps;
  doc.resultsValid = doc.hasResults = 1;
  doc.overlayAlpha = 192;
  doc.gridRows = doc.gridCols = 4;
  // 16 cells match the 4 x 4 document grid set on the line above.
  doc.gridBestColours.assign(16, 0x00FF00);
  doc.gridMixedColours.assign(16, 0x00FF00);
  doc.gridLevels.assign(16, -80);
  doc.gridSnr.assign(16, 5);
  doc.gridOverlap.assign(16, 1);
  doc.dataFiles = {CDataFile("drive.klf", "/logs/drive.klf", kFileKlf, 1)};
  doc.pathColours = {0x0000FF};
  doc.pathPointCounts = {0};
  for (int s = 0; s < 2; ++s) {
    // The colour is shifted per station: 0x3060C0 for s = 0 and 0x183060 for s = 1, so the two
    // stations draw differently.
    CAPInfo bs = Station(Flat(40, -70 - 5 * s, 45.0, -74.0, 0.01, 0.01, unsigned(s + 1)), COLORREF(0x3060C0 >> s));
    bs.frequencyMHz = 900 + s;
    bs.channelNumber = int16_t(262 + s);
    bs.gridRows = 6;
    bs.gridCols = 5;
    const int k = Add(doc, bs);
    std::vector<double> grid;
    // 30 values fill the 6 x 5 station grid: s = 0 runs -110 to -37.5 in steps of 2.5, and s = 1
    // is 7 higher, -103 to -30.5.
    for (int i = 0; i < 30; ++i) grid.push_back(-110 + 2.5 * i + 7 * s);
    doc.baseStations[size_t(k)].workValues = grid;
    // The channel copy is what survives the Save; the second test clears it to show that nothing
    // else restores the grid.
    doc.channels[size_t(k)].gridValues = grid;
    // Draws the bitmap now, so the first report has coverage pictures and the reopened bitmaps
    // have something to be compared with.
    BuildStationBitmap(doc, k, doc.baseStations[size_t(k)].colour);
  }
  // One AP file entry per station.
  doc.apFiles.resize(2);
  DataBoxFromSelected(doc);
  // The view covers the data box, so both reports draw the same area.
  doc.viewOrigin = doc.dataOrigin;
  doc.viewSpan = doc.dataExtent;
}

void WriteReport(CScriptedUi& ui, CTesselDoc& doc, const std::string& path, const std::string& data) {
  ui.saveFiles.push_back(ChoiceFor(path));
  ui.reportOptionsDialogs.push_back([](CReportOptions&) { return true; });
  ASSERT_TRUE(CreateHtmlReport(doc, "p", data, 0));
  // The worker's last result must be 0 for the report to count as written.
  ASSERT_EQ(ui.workerResults.back(), 0);
}

// Saves the project at path with the plain Save (variant C, which keeps no station grid) and
// opens it again into reopened, as File Open does.
void SaveAndReopen(CTesselDoc& doc, const std::string& path, CScriptedUi& ui, CTesselDoc& reopened) {
  doc.workspacePath = path;
  ASSERT_TRUE(doc.WriteWorkspace(false));
  ui.openFiles.push_back(ChoiceFor(path));
  reopened.OpenWorkspace();
  // On failure, prints the first UI message to show why the open did not take.
  ASSERT_EQ(reopened.workspacePath, path) << (ui.messages.empty() ? "" : ui.messages[0].text);
}

}  // namespace

TEST(ReopenedProject, WritesTheSameReportPicturesAsBeforeSaving) {
  CTempDir dir;
  // This path is never created, so the report draws the built-in logo, and Logo.bmp can be
  // compared below.
  const std::string data = dir.File("no-data");  // the logo is drawn when none is installed
  CScriptedUi ui;
  CTesselDoc doc(ui);
  FillProcessedProject(doc);
  WriteReport(ui, doc, dir.File("before.html"), data);

  CScriptedUi ui2;
  CTesselDoc reopened(ui2);
  // The ASSERTs inside a helper only return from the helper; this stops the test too.
  ASSERT_NO_FATAL_FAILURE(SaveAndReopen(doc, dir.File("p.vws"), ui2, reopened));
  for (size_t s = 0; s < 2; ++s) {
    EXPECT_EQ(reopened.baseStations[s].workValues, doc.baseStations[s].workValues);
    EXPECT_EQ(reopened.baseStations[s].channelNumber, doc.baseStations[s].channelNumber);
    // The bitmap has to be rebuilt on open, because this Save keeps no station grid.
    ASSERT_TRUE(reopened.baseStations[s].coverageBitmap);
    EXPECT_EQ(*reopened.baseStations[s].coverageBitmap, *doc.baseStations[s].coverageBitmap);
  }
  WriteReport(ui2, reopened, dir.File("after.html"), data);

  // Each report writes its pictures into a folder named after it, before/ and after/.
  for (const char* name :
       {"bmp2.bmp", "bmp3.bmp", "bmp4.bmp", "bmp5.bmp", "bmp6.bmp", "bmp7.bmp", "bmp18.bmp", "Logo.bmp"}) {
    SCOPED_TRACE(name);
    const auto before = ReadFileBytes(dir.File(std::string("before/") + name));
    // Requiring bytes stops two missing files from comparing equal.
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(ReadFileBytes(dir.File(std::string("after/") + name)), before);
  }
  const auto text = ReadFileBytes(dir.File("after.html"));
  // 262 is station 0's channel number, so the restored channel reaches the report's table.
  EXPECT_NE(std::string(text.begin(), text.end()).find("<td class=\"Channel\" align =\"Center\">262</td>"),
            std::string::npos);
}

TEST(ReopenedProject, AStationWithoutGridValuesIsSkippedNotDrawnFromNothing) {
  CTempDir dir;
  CScriptedUi ui;
  CTesselDoc doc(ui);
  FillProcessedProject(doc);
  doc.channels[1].gridValues.clear();  // an older file: nothing to restore the grid from
  CScriptedUi ui2;
  CTesselDoc reopened(ui2);
  ASSERT_NO_FATAL_FAILURE(SaveAndReopen(doc, dir.File("p.vws"), ui2, reopened));
  EXPECT_TRUE(reopened.baseStations[1].workValues.empty());
  // With no values, the reopened station gets no bitmap.
  EXPECT_FALSE(reopened.baseStations[1].coverageBitmap);
  WriteReport(ui2, reopened, dir.File("r.html"), dir.File("none"));
  // Writing the report must not build one either, while the station that has a grid keeps its
  // bitmap.
  EXPECT_FALSE(reopened.baseStations[1].coverageBitmap);
  EXPECT_TRUE(reopened.baseStations[0].coverageBitmap);
}
