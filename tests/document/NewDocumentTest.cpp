/*
 * Tests the New command of CTesselDoc through a scripted user interface. The first call only marks
 * the project started; later calls run the data-file picker, set dataKind from the used files, ask
 * for a projected map when CSD logs have no floor plan, and start one load worker. Fixture uses up
 * the start-up call and swaps in log readers that succeed without reading. CTempFileForNew makes
 * the log paths exist on disk. Several tests check that a cancelled, refused or failed New leaves
 * the open project as it was.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "document/TesselDoc.h"
#include "support/ScriptedUi.h"

namespace {

// A log file that exists (its content is the reader's business).
struct CTempFileForNew {
  std::string path;
  // The file sits in the system temp directory and is removed by the destructor, so instances
  // alive at the same time need distinct names.
  explicit CTempFileForNew(const std::string& name = "veltrano-new-document.klf")
      : path(std::filesystem::temp_directory_path() / name) {
    // The temporary stream is closed at the end of this statement, so the file is on disk before
    // any test uses the path.
    std::ofstream(path) << "LOG";
  }
  ~CTempFileForNew() { std::filesystem::remove(path); }
};

// A document past its start-up request, with loads that succeed at once.
struct Fixture {
  CScriptedUi ui;
  CTesselDoc doc{ui};
  Fixture() {
    // Uses up the first New, which only marks the project started, so later calls show the picker.
    doc.OnNewDocument();
    auto accept = [](CTesselData&, CBinaryFile&, IFeedback&) { return true; };
    // The reader set is reset first, then the KLF, TLF and CSD readers get a lambda that reports
    // success without reading anything.
    doc.logReaders = {};
    doc.logReaders.klf = doc.logReaders.tlf = doc.logReaders.csd = accept;
  }
  // Scripts the data-file dialog to return these files.
  void PickFiles(std::vector<CDataFile> files, bool ok = true) {
    // The files are captured by value so the lambda still holds them when the dialog runs. Passing
    // ok as false stands for a cancelled dialog.
    ui.dataFileDialogs.push_back([files, ok](CDataFilePicker& m) {
      m.files = files;
      return ok;
    });
  }
};

}  // namespace

TEST(NewDocument, TheFirstRequestAsksNothing) {
  CScriptedUi ui;
  CTesselDoc doc(ui);
  EXPECT_EQ(doc.projectStarted, 0);
  EXPECT_TRUE(doc.OnNewDocument());
  EXPECT_EQ(doc.projectStarted, 1);
  EXPECT_TRUE(ui.events.empty());

  EXPECT_FALSE(doc.OnNewDocument());  // the second shows the picker; cancelled here
  EXPECT_EQ(ui.events, std::vector<std::string>{"RunDataFileDialog"});
}

TEST(NewDocument, DataKindFollowsTheUsedFiles) {
  // Logs that exist: one that cannot be opened would end the load and give the open
  // project back.
  const CTempFileForNew a("veltrano-a.klf"), b("veltrano-b.boa"), c("veltrano-c.csd"), t("veltrano-t.tlf");
  CDataFile klf("a", a.path, kFileKlf), boa("b", b.path, kFileBoa), csd("c", c.path, kFileCsd),
      tlf("t", t.path, kFileTlf);
  // Copies with isUsed at 0 drop out of the kind decision. By these cases, KLF, BOA or TLF files
  // give GPS, CSD alone gives CSD, and CSD mixed with either gives mixed.
  CDataFile boaOff = boa;
  boaOff.isUsed = 0;
  CDataFile klfOff = klf, csdOff = csd;
  klfOff.isUsed = csdOff.isUsed = 0;
  struct Case {
    std::vector<CDataFile> files;
    int32_t kind;
  } cases[] = {
      {{klf, boa, csd}, kDataMixed}, {{klfOff, boa, csdOff}, kDataGps}, {{klfOff, boaOff, csd}, kDataCsd},
      {{csd, tlf}, kDataMixed},      {{tlf}, kDataGps},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.doc.mapKind = kMapGeo;  // keeps gpsData at 1
    f.doc.mapLoaded = 1;
    f.PickFiles(c.files);
    EXPECT_TRUE(f.doc.OnNewDocument());
    EXPECT_EQ(f.doc.dataKind, c.kind);
    EXPECT_EQ(f.ui.workersStarted, 1);
  }
}

TEST(NewDocument, CancelChangesNothing) {
  Fixture f;
  f.doc.dataFiles = {CDataFile("x", "/x.klf", kFileKlf)};
  f.doc.mergeData = 0;
  // The picker is cancelled, so the old file list, mergeData 0 and zero workers must remain.
  f.PickFiles({}, false);
  EXPECT_FALSE(f.doc.OnNewDocument());
  EXPECT_EQ(f.doc.dataFiles.size(), 1u);
  EXPECT_EQ(f.doc.mergeData, 0);
  EXPECT_EQ(f.ui.workersStarted, 0);
}

TEST(NewDocument, ThePickerStartsFromTheProjectFilesWithMergeOn) {
  Fixture f;
  f.doc.dataFiles = {CDataFile("x", "/x.klf", kFileKlf)};
  f.doc.mergeData = 0;
  std::vector<CDataFile> seen;
  // Starts at -1 so the check fails if the dialog never ran.
  int32_t mergeSeen = -1;
  f.ui.dataFileDialogs.push_back([&](CDataFilePicker& m) {
    seen = m.files;
    mergeSeen = m.merge;
    m.ToggleMerge();
    return true;
  });
  EXPECT_TRUE(f.doc.OnNewDocument());
  ASSERT_EQ(seen.size(), 1u);
  // The picker opens with merge on even though the project had 0. Toggling it off in the dialog
  // gives the project mergeData 0.
  EXPECT_EQ(mergeSeen, 1);
  EXPECT_EQ(f.doc.mergeData, 0);
  EXPECT_EQ(f.ui.title, "");
}

TEST(NewDocument, RefusedWhileTheTableIsShown) {
  Fixture f;
  // With activeViewKind at 1, New is refused with an error before any picker opens.
  f.doc.activeViewKind = 1;
  EXPECT_FALSE(f.doc.OnNewDocument());
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_EQ(f.ui.messages[0].text, "Please Select Graph Window");
  EXPECT_EQ(f.ui.messages[0].title, "Invalid Window");
  EXPECT_EQ(f.ui.messages[0].icon, MsgIcon::Error);
  EXPECT_FALSE(f.ui.HasEvent("RunDataFileDialog"));
}

TEST(NewDocument, CsdLogsWithoutAFloorPlanAskForAMap) {
  Fixture f;
  f.doc.baseStations.resize(2);
  f.doc.channels.resize(2);
  f.ui.dataFileDialogs.push_back([](CDataFilePicker& m) {
    m.files = {CDataFile("w", "/w.csd", kFileCsd)};
    m.gpsData = 0;
    return true;
  });
  EXPECT_FALSE(f.doc.OnNewDocument());  // no map came of it
  ASSERT_FALSE(f.ui.messages.empty());
  EXPECT_EQ(f.ui.messages[0].text, "This type of data file(s) need a projected map for processing.");
  EXPECT_EQ(f.ui.messages[0].title, "Please Input Projection File");
  EXPECT_EQ(f.ui.messages[0].icon, MsgIcon::Information);
  // Nothing was loaded: the open project is as it was.
  EXPECT_EQ(f.doc.baseStations.size(), 2u);
  EXPECT_TRUE(f.doc.dataFiles.empty());
  EXPECT_EQ(f.ui.workersStarted, 0);
}

TEST(NewDocument, AnInvalidLogGivesTheOpenProjectBack) {
  Fixture f;
  f.doc.mapKind = kMapGeo;
  f.doc.mapLoaded = 1;
  f.doc.dataKind = kDataGps;
  f.doc.dataFiles = {CDataFile("old", "/old.klf", kFileKlf)};
  CAPInfo bs;
  bs.name = "kept";
  bs.points.resize(30);
  bs.coverageBitmap = std::make_unique<CRaster>(2, 2, 0x445566u);
  f.doc.baseStations.push_back(std::move(bs));
  f.doc.channels.emplace_back();
  f.doc.apFiles.emplace_back();
  f.doc.resultsValid = 1;
  f.doc.panel.channelSectionExpanded = 1;
  // The reader clears the stations and then fails. The test checks that the stations, the coverage
  // bitmap, the valid results, the panel state and the old file list all come back intact.
  f.doc.logReaders.klf = [](CTesselData& d, CBinaryFile&, IFeedback&) {
    d.baseStations.clear();  // a reader that got half way
    return false;
  };
  CTempFileForNew log;
  f.PickFiles({CDataFile("bad", log.path, kFileKlf)});
  // New still returns true; the failure shows only as a message event.
  EXPECT_TRUE(f.doc.OnNewDocument());
  EXPECT_TRUE(f.ui.HasEvent("message: Invalid File: File is not a valid KLF or BOA file: \"" + log.path + "\"."));
  ASSERT_EQ(f.doc.baseStations.size(), 1u);
  EXPECT_EQ(f.doc.baseStations[0].name, "kept");
  ASSERT_NE(f.doc.baseStations[0].coverageBitmap, nullptr);
  EXPECT_EQ(f.doc.resultsValid, 1);
  EXPECT_EQ(f.doc.panel.channelSectionExpanded, 1);
  ASSERT_EQ(f.doc.dataFiles.size(), 1u);
  EXPECT_EQ(f.doc.dataFiles[0].fileName, "old");
}

TEST(NewDocument, CsdLogsOnAFloorPlanLoadAtOnce) {
  Fixture f;
  f.doc.mapKind = kMapFloorPlan;
  f.doc.mapLoaded = 1;
  const CTempFileForNew walk("veltrano-w.csd");
  f.PickFiles({CDataFile("w", walk.path, kFileCsd)});
  // With a floor plan loaded, CSD logs need no map: the kind becomes CSD and one worker starts.
  EXPECT_TRUE(f.doc.OnNewDocument());
  EXPECT_EQ(f.doc.dataKind, kDataCsd);
  EXPECT_TRUE(f.ui.messages.empty() || f.ui.messages[0].title != "Please Input Projection File");
  EXPECT_EQ(f.ui.workersStarted, 1);
}
