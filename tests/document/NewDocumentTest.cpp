#include <gtest/gtest.h>

#include "document/TesselDoc.h"
#include "support/ScriptedUi.h"

namespace {

// A document past its start-up request, with loads that succeed at once.
struct Fixture {
  CScriptedUi ui;
  CTesselDoc doc{ui};
  Fixture() {
    doc.OnNewDocument();
    auto accept = [](CTesselData&, CBinaryFile&, IFeedback&) { return true; };
    doc.logReaders = {};
    doc.logReaders.klf = doc.logReaders.tlf = doc.logReaders.csd = accept;
  }
  // Scripts the data-file dialog to return these files.
  void PickFiles(std::vector<CDataFile> files, bool ok = true) {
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
  CDataFile klf("a", "/a.klf", kFileKlf), boa("b", "/b.boa", kFileBoa), csd("c", "/c.csd", kFileCsd),
      tlf("t", "/t.tlf", kFileTlf);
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
  int32_t mergeSeen = -1;
  f.ui.dataFileDialogs.push_back([&](CDataFilePicker& m) {
    seen = m.files;
    mergeSeen = m.merge;
    m.ToggleMerge();
    return true;
  });
  EXPECT_TRUE(f.doc.OnNewDocument());
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(mergeSeen, 1);
  EXPECT_EQ(f.doc.mergeData, 0);
  EXPECT_EQ(f.ui.title, "");
}

TEST(NewDocument, RefusedWhileTheTableIsShown) {
  Fixture f;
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
  EXPECT_EQ(f.doc.dataKind, kDataCsd);
  ASSERT_FALSE(f.ui.messages.empty());
  EXPECT_EQ(f.ui.messages[0].text, "This type of data file(s) need a projected map for processing.");
  EXPECT_EQ(f.ui.messages[0].title, "Please Input Projection File");
  EXPECT_EQ(f.ui.messages[0].icon, MsgIcon::Information);
  EXPECT_TRUE(f.doc.baseStations.empty());
  EXPECT_EQ(f.doc.dataFiles.size(), 1u);  // already replaced
  EXPECT_EQ(f.ui.workersStarted, 0);
}

TEST(NewDocument, CsdLogsOnAFloorPlanLoadAtOnce) {
  Fixture f;
  f.doc.mapKind = kMapFloorPlan;
  f.doc.mapLoaded = 1;
  f.PickFiles({CDataFile("w", "/w.csd", kFileCsd)});
  EXPECT_TRUE(f.doc.OnNewDocument());
  EXPECT_EQ(f.doc.dataKind, kDataCsd);
  EXPECT_TRUE(f.ui.messages.empty() || f.ui.messages[0].title != "Please Input Projection File");
  EXPECT_EQ(f.ui.workersStarted, 1);
}
