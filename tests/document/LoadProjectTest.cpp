/*
 * Drives CTesselDoc::LoadProject with stub log readers so the load's control flow can be checked
 * without real log formats. The checks cover the progress marks and texts, the reset of the old
 * project, which failures skip a file and which end the load, and the order of UI events. The
 * fixture replaces each reader in logReaders with a function that appends one record and writes
 * the file's path into the time text, and it registers files in dataFiles with one-byte contents.
 * A last test checks that ClearResults empties the result lists and drops the selection.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "document/TesselDoc.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace {

// Readers that append one point (or location) per call and name the file in the time text.
bool FakeGps(CTesselData& d, CBinaryFile& f, IFeedback&) {
  // One GPS point and one reading count per call, so the point total equals the number of files
  // read.
  d.gpsPoints.emplace_back();
  d.readingsPerFile.push_back(1);
  // Putting the path in the time text lets each file's timeText be traced back to its own read.
  d.fileTimeText = "time of " + f.Path();
  return true;
}
bool FakeCsd(CTesselData& d, CBinaryFile& f, IFeedback&) {
  d.csdLocations.emplace_back();
  d.readingsPerFile.push_back(1);
  d.fileTimeText = "time of " + f.Path();
  return true;
}
// A reader that refuses every file, used to reach the rejection paths.
bool Reject(CTesselData&, CBinaryFile&, IFeedback&) { return false; }

struct LoadFixture {
  CScriptedUi ui;
  CTesselDoc doc{ui};
  CTempDir dir;
  LoadFixture() {
    doc.logReaders.klf = FakeGps;
    doc.logReaders.tlf = FakeGps;
    doc.logReaders.csd = FakeCsd;
    doc.dataKind = kDataGps;
  }
  std::string AddFile(const std::string& name, int32_t type, bool exists = true) {
    std::string path = dir.File(name);
    // A missing file is registered but never written, so opening it fails.
    if (exists) dir.Write(name, {0});
    // The trailing 1 registers the file as in use (isUsed).
    doc.dataFiles.emplace_back(name, path, type, 1);
    return path;
  }
};

// Builds the expected progress positions: the per-file marks followed by the later stage marks.
std::vector<int> Marks(std::initializer_list<int> files, std::initializer_list<int> rest) {
  std::vector<int> v(files);
  v.insert(v.end(), rest);
  return v;
}

}  // namespace

TEST(LoadProject, TenFilesMoveTheProgressThroughItsMarks) {
  LoadFixture f;
  for (int i = 0; i < 10; ++i) f.AddFile(std::string("f").append(std::to_string(i)).append(".klf"), kFileKlf);
  EXPECT_EQ(f.doc.LoadProject(), 0);
  // Loading spans 0 to 30 in steps of 30 / 10 = 3 per file, after two 0 marks. Then 30, 70 and 100
  // follow, alongside the three stage texts.
  EXPECT_EQ(f.ui.panelProgress.positions, Marks({0, 0, 3, 6, 9, 12, 15, 18, 21, 24, 27}, {30, 70, 100}));
  EXPECT_EQ(f.ui.panelProgress.texts,
            (std::vector<std::string>{"Loading Data...", "Sorting Data...", "Processing Data..."}));
  // The panel's progress bar is hidden again once the load ends.
  EXPECT_FALSE(f.ui.panelProgress.visible);
  EXPECT_EQ(f.doc.gpsPoints.size(), 10u);
  EXPECT_EQ(f.doc.dataFiles[3].timeText, "time of " + f.doc.dataFiles[3].filePath);
  EXPECT_EQ(f.doc.needsReprocess, 0);
  EXPECT_EQ(f.doc.showRawReadings, 1);
  EXPECT_EQ(f.doc.overlayAlpha, 0);  // set with the raw readings, not by a paint
  EXPECT_EQ(f.doc.canSelectPoints, 1);
  EXPECT_EQ(f.doc.projectStarted, 1);
  EXPECT_TRUE(f.ui.HasEvent("panel.RebuildTree"));
  EXPECT_TRUE(f.ui.HasEvent("panel.CollapseSections"));
}

TEST(LoadProject, ResetsTheProjectBeforeReading) {
  LoadFixture f;
  f.AddFile("a.klf", kFileKlf);
  // Stale state from an earlier project; all of it must be gone after the load.
  f.doc.baseStations.resize(3);
  f.doc.baseStations[0].coverageBitmap = std::make_unique<CRaster>(1, 1);
  f.doc.channels.resize(3);
  f.doc.gpsPoints.resize(7);
  f.doc.hasResults = f.doc.resultsValid = f.doc.coverageReady = f.doc.showLegend = 1;
  f.doc.pathModeMargin = 1;
  f.doc.LoadProject();
  // The seven old points are replaced by the single point this file gives.
  EXPECT_EQ(f.doc.gpsPoints.size(), 1u);
  EXPECT_TRUE(f.doc.baseStations.empty());  // placing is not part of this fixture
  EXPECT_TRUE(f.doc.channels.empty());
  EXPECT_EQ(f.doc.hasResults, 0);
  EXPECT_EQ(f.doc.resultsValid, 0);
  EXPECT_EQ(f.doc.coverageReady, 0);
  EXPECT_EQ(f.doc.showLegend, 0);
  EXPECT_EQ(f.doc.pathModeMargin, 0);
}

TEST(LoadProject, AKlfLogThatCannotBeOpenedIsLeftOut) {
  LoadFixture f;
  std::string missing = f.AddFile("gone.klf", kFileKlf, false);
  f.AddFile("b.boa", kFileBoa);
  // A missing KLF shows an error but the load still returns 0. That file is marked unused, and the
  // BOA after it still loads.
  EXPECT_EQ(f.doc.LoadProject(), 0);
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_EQ(f.ui.messages[0].text, "Could not open file \"" + missing + "\".");
  EXPECT_EQ(f.ui.messages[0].title, "File Open Error");
  EXPECT_EQ(f.ui.messages[0].icon, MsgIcon::Error);
  EXPECT_EQ(f.doc.dataFiles[0].isUsed, 0);
  EXPECT_EQ(f.doc.dataFiles[1].isUsed, 1);
  EXPECT_EQ(f.doc.gpsPoints.size(), 1u);
  EXPECT_EQ(f.ui.panelProgress.positions.back(), 100);
}

TEST(LoadProject, ATlfOrCsdLogThatCannotBeOpenedEndsTheLoad) {
  // For TLF and CSD the same missing file returns 1 and stops before c.klf, so only a.klf's point
  // exists.
  for (int32_t type : {kFileTlf, kFileCsd}) {
    LoadFixture f;
    f.AddFile("a.klf", kFileKlf);
    std::string missing = f.AddFile("gone.log", type, false);
    f.AddFile("c.klf", kFileKlf);
    EXPECT_EQ(f.doc.LoadProject(), 1);
    ASSERT_EQ(f.ui.messages.size(), 1u);
    EXPECT_EQ(f.ui.messages[0].text, "Could not open file \"" + missing + "\".");
    EXPECT_EQ(f.doc.dataFiles[1].isUsed, 0);
    EXPECT_EQ(f.doc.gpsPoints.size(), 1u);  // the records read so far stay
    EXPECT_EQ(f.ui.panelProgress.positions.back(), 100);
    EXPECT_FALSE(f.ui.panelProgress.visible);
    EXPECT_EQ(f.doc.showRawReadings, 0);  // not loaded: no placing, no raw readings
    EXPECT_FALSE(f.ui.HasEvent("panel.RebuildTree"));
  }
}

TEST(LoadProject, ARejectedLogEndsTheLoadWithItsMessage) {
  struct Case {
    int32_t type;
    const char* text;
  } cases[] = {{kFileKlf, "File is not a valid KLF or BOA file: \"%s\"."},
               {kFileBoa, "File is not a valid KLF or BOA file: \"%s\"."},
               {kFileTlf, "File is not a valid TLF file: \"%s\"."},
               {kFileCsd, "File is not a valid CSD file: \"%s\"."}};
  for (const auto& c : cases) {
    LoadFixture f;
    f.AddFile("first.klf", kFileKlf);
    std::string bad = f.AddFile("bad.log", c.type);
    f.AddFile("third.klf", kFileKlf);
    // This lambda rejects only paths containing "bad", and the TLF and CSD readers are set to
    // Reject. So the middle file fails whatever its type, while first.klf passes.
    f.doc.logReaders.klf = [](CTesselData& d, CBinaryFile& file, IFeedback& fb) {
      return file.Path().find("bad") == std::string::npos && FakeGps(d, file, fb);
    };
    f.doc.logReaders.tlf = f.doc.logReaders.csd = Reject;
    EXPECT_EQ(f.doc.LoadProject(), 1);
    ASSERT_EQ(f.ui.messages.size(), 1u);
    // FormatText fills the %s in the type's message template with the path.
    EXPECT_EQ(f.ui.messages[0].text, FormatText(c.text, bad));
    EXPECT_EQ(f.ui.messages[0].title, "Invalid File");
    EXPECT_EQ(f.ui.messages[0].icon, MsgIcon::Error);
    EXPECT_EQ(f.doc.dataFiles[1].isUsed, 0);
    // The third file keeps isUsed at 1 even though it is never read; gpsPoints holds only the
    // first file's point.
    EXPECT_EQ(f.doc.dataFiles[2].isUsed, 1);
    EXPECT_EQ(f.doc.gpsPoints.size(), 1u);  // the first file's records stay
    EXPECT_EQ(f.ui.panelProgress.positions.back(), 100);
    EXPECT_FALSE(f.ui.panelProgress.visible);
    EXPECT_EQ(f.doc.showRawReadings, 0);
  }
}

TEST(LoadProject, TheOnlyFileMissingEndsAfterTheFilesWithoutPlacing) {
  LoadFixture f;
  f.AddFile("gone.klf", kFileKlf, false);
  EXPECT_EQ(f.doc.LoadProject(), 0);
  // With one missing file there are two 0 marks and then 30. Nothing was loaded, so the sorting
  // and processing stages never run.
  EXPECT_EQ(f.ui.panelProgress.positions, (std::vector<int>{0, 0, 30}));
  EXPECT_EQ(f.ui.panelProgress.texts, std::vector<std::string>{"Loading Data..."});
  EXPECT_FALSE(f.ui.panelProgress.visible);
  EXPECT_EQ(f.doc.showRawReadings, 0);
}

TEST(LoadProject, UnusedAndUnknownFilesAreSkipped) {
  LoadFixture f;
  f.AddFile("a.klf", kFileKlf);
  f.doc.dataFiles[0].isUsed = 0;
  // Type 7 matches no reader and is skipped without a message, as is the unused a.klf. Only c.tlf
  // yields a point.
  f.AddFile("b.xyz", 7);
  f.AddFile("c.tlf", kFileTlf);
  EXPECT_EQ(f.doc.LoadProject(), 0);
  EXPECT_EQ(f.doc.gpsPoints.size(), 1u);
  EXPECT_TRUE(f.ui.messages.empty());
}

TEST(LoadProject, ATlfReadersMessagesComeAfterTheResultsAreCleared) {
  LoadFixture f;
  f.AddFile("old.tlf", kFileTlf);
  // A TLF reader that shows two messages and then rejects the file. The document must already have
  // collapsed the panel and redrawn before these messages appear.
  f.doc.logReaders.tlf = [](CTesselData&, CBinaryFile&, IFeedback& fb) {
    fb.ShowMessage("first", "Invalid File", MsgIcon::Error, MsgButtons::OkCancel);
    fb.ShowMessage("second", "Invalid File", MsgIcon::Error, MsgButtons::OkCancel);
    return false;
  };
  f.doc.LoadProject();
  auto collapse = std::find(f.ui.events.begin(), f.ui.events.end(), "panel.CollapseSections");
  auto first = std::find(f.ui.events.begin(), f.ui.events.end(), "message: Invalid File: first");
  ASSERT_NE(collapse, f.ui.events.end());
  ASSERT_NE(first, f.ui.events.end());
  EXPECT_LT(collapse, first);
  auto update = std::find(f.ui.events.begin(), f.ui.events.end(), "UpdateAllViews");
  EXPECT_LT(update, first);
  // Three texts: the reader's two messages plus the invalid-file notice.
  EXPECT_EQ(f.ui.MessageTexts().size(), 3u);
  EXPECT_EQ(f.ui.MessageTexts()[1], "second");
}

TEST(ClearResults, EmptiesResultsAndForgetsTheSelection) {
  CScriptedUi ui;
  CTesselDoc doc(ui);
  doc.hasResults = 1;
  doc.coverageBitmaps[0] = std::make_shared<CRaster>(2, 2);
  doc.powerAreas1.resize(3);
  doc.overlapPositions2.resize(2);
  doc.workContours.resize(4);
  doc.gridLevels.resize(9);
  doc.readingsPerFile = {1, 2};
  doc.pathPointCounts = {5};
  doc.pathColours = {1};
  doc.pointFixQuality = {2};
  doc.analysedChannel = 3;
  doc.panel.selectedBsIndex = 2;
  // Every list is emptied, the coverage bitmap pointer is reset, and both selection indexes are
  // set to -1. The graph's zoom is reset as well.
  doc.ClearResults();
  EXPECT_EQ(doc.coverageBitmaps[0], nullptr);
  EXPECT_TRUE(doc.powerAreas1.empty());
  EXPECT_TRUE(doc.overlapPositions2.empty());
  EXPECT_TRUE(doc.workContours.empty());
  EXPECT_TRUE(doc.gridLevels.empty());
  EXPECT_TRUE(doc.readingsPerFile.empty());
  EXPECT_TRUE(doc.pathPointCounts.empty());
  EXPECT_TRUE(doc.pathColours.empty());
  EXPECT_TRUE(doc.pointFixQuality.empty());
  EXPECT_EQ(doc.analysedChannel, -1);
  EXPECT_EQ(doc.panel.selectedBsIndex, -1);
  EXPECT_TRUE(ui.HasEvent("graph.ResetZoom"));
}
