/*
 * Drives the document's workspace commands through a scripted UI that takes queued file-dialog
 * answers and records messages, dialog filters and panel events. Most tests fill a project from
 * the sample fixture, save it with Save or Save As into a temporary folder, then read it back with
 * OpenWorkspace or OpenDocument and check the file's magic, the restored fields and the order of
 * panel events. A dialog answer must be queued before the command that asks for it, and a queued
 * nullopt acts as Cancel. The other tests walk the refusal paths: the table window, an empty
 * project, an unknown magic, damaged bytes and a target that cannot be written.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <random>

#include "document/TesselDoc.h"
#include "model/ByteIo.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "tools/ProjectFixtures.h"
#include "workspace/WorkspaceFormat.h"

namespace {

// An 8 by 6 single-colour BMP keeps saved files small; its width is checked again after reopening.
std::vector<uint8_t> SmallBmp() {
  QImage image(8, 6, QImage::Format_RGB32);
  image.fill(QColor(10, 200, 30));
  CPicture picture;
  picture.SetImage(image);
  return picture.EncodeBmp();
}

// A sample project with its scripted UI and a scratch folder; doc is built from ui, so ui must
// stay declared before it.
struct WorkspaceFixture {
  CScriptedUi ui;
  CTesselDoc doc{ui};
  CTempDir dir;
  explicit WorkspaceFixture(bool results = true, bool mapSet = false) {
    CProjectFixtureOptions o;
    o.results = results;
    o.mapSet = mapSet;
    o.mapImage = SmallBmp();
    FillSampleProject(doc, o);
  }
  // Queues the name for the save dialog and returns the path the document settled on, which can
  // differ from the name because the extension is replaced by .vws.
  std::string SaveAs(const std::string& name) {
    ui.saveFiles.push_back(ChoiceFor(dir.File(name)));
    doc.SaveWorkspaceAs();
    return doc.workspacePath;
  }
};

// Takes the first four bytes as a little-endian word; a file shorter than four bytes gives 0.
uint32_t MagicOf(const std::string& path) {
  auto bytes = ReadFileBytes(path);
  return bytes.size() >= 4 ? le::U32(bytes.data()) : 0;
}

}  // namespace

TEST(WorkspaceFlows, SaveWritesVariantCAndSaveAsVariantGForAGpsProject) {
  WorkspaceFixture f;
  f.doc.dataKind = kDataGps;
  f.doc.mapKind = kMapGeo;
  f.doc.savedOnce = 0;
  // The typed .dat extension is expected to be replaced by .vws.
  f.ui.saveFiles.push_back(ChoiceFor(f.dir.File("plain.dat")));
  f.doc.SaveWorkspace();
  EXPECT_EQ(f.doc.workspacePath, f.dir.File("plain.vws"));
  EXPECT_EQ(MagicOf(f.dir.File("plain.vws")), kWorkspaceMagicC);
  EXPECT_EQ(f.doc.savedOnce, 1);

  std::string g = f.SaveAs("drive");
  EXPECT_EQ(g, f.dir.File("drive.vws"));
  EXPECT_EQ(MagicOf(g), kWorkspaceMagicG);
  // Save As of a GPS project writes variant G, yet the document's own projection type reads DPF
  // afterwards.
  EXPECT_EQ(f.doc.projectionType, kProjDpf);

  // Save after Save As writes to the same path without asking.
  size_t asked = f.ui.saveFilters.size();
  // Plain Save now reuses the Save As path and overwrites it with variant C without opening a
  // dialog, so no new filter is recorded.
  f.doc.SaveWorkspace();
  EXPECT_EQ(f.ui.saveFilters.size(), asked);
  EXPECT_EQ(MagicOf(g), kWorkspaceMagicC);
  EXPECT_EQ(f.ui.saveFilters[0], CTesselDoc::kSaveWorkspaceFilter);
  EXPECT_TRUE(f.ui.HasEvent("AskSaveFile: Save work space"));
}

TEST(WorkspaceFlows, SaveAsOfACsdProjectWritesVariantCThenSwitchesToTheBpfBlock) {
  WorkspaceFixture f;
  f.doc.dataKind = kDataCsd;
  // The name is cut back to "floor" before .vws is added.
  std::string path = f.SaveAs("floor.a.vws");
  EXPECT_EQ(path, f.dir.File("floor.vws"));
  auto bytes = ReadFileBytes(path);
  EXPECT_EQ(le::U32(bytes.data()), kWorkspaceMagicC);
  EXPECT_EQ(le::I32(bytes.data() + 4), kProjDpf);  // the file keeps the map's own type
  // Only the document switches to BPF after the write; the file keeps DPF.
  EXPECT_EQ(f.doc.projectionType, kProjBpf);
}

TEST(WorkspaceFlows, NothingIsWrittenWithoutDataOrMap) {
  CScriptedUi ui;
  CTesselDoc doc(ui);
  CTempDir dir;
  // A fresh document has no data and no map, so the queued name goes unused and no file appears.
  ui.saveFiles.push_back(ChoiceFor(dir.File("empty")));
  doc.SaveWorkspaceAs();
  EXPECT_FALSE(std::filesystem::exists(dir.File("empty.vws")));
}

TEST(WorkspaceFlows, CancellingTheSaveDialogLeavesTheProjectUnsaved) {
  WorkspaceFixture f;
  f.doc.savedOnce = 0;
  // nullopt answers the save dialog with Cancel.
  f.ui.saveFiles.push_back(std::nullopt);
  f.doc.SaveWorkspace();
  EXPECT_EQ(f.doc.savedOnce, 0);
  EXPECT_TRUE(f.doc.workspacePath.empty());
  f.ui.saveFiles.push_back(ChoiceFor(f.dir.File("later")));
  f.doc.SaveWorkspace();  // asks again
  EXPECT_TRUE(std::filesystem::exists(f.dir.File("later.vws")));
}

TEST(WorkspaceFlows, TheTableWindowBlocksTheCommands) {
  WorkspaceFixture f;
  // View kind 1 is the table window; each command below only shows its refusal message.
  f.doc.activeViewKind = 1;
  f.doc.SaveWorkspace();
  f.doc.SaveWorkspaceAs();
  f.doc.OpenWorkspace();
  EXPECT_FALSE(f.doc.OpenDocument(f.dir.File("x.vws")));
  EXPECT_EQ(f.ui.MessageTexts(),
            (std::vector<std::string>{"Please Switch to Graph Window to Save Work Space", "Please Select Graph Window",
                                      "Please Select Graph Window", "Please Select Graph Window"}));
}

TEST(WorkspaceFlows, OpenRestoresTheProjectItsPicturesAndThePanel) {
  for (bool variantG : {false, true}) {
    // The CSD round trip uses a map set and the GPS one a single map, so both ways of storing
    // pictures are read back.
    const bool mapSet = !variantG;
    WorkspaceFixture f(true, mapSet);
    f.doc.dataKind = variantG ? kDataGps : kDataCsd;
    std::string path = f.SaveAs("project");
    ASSERT_TRUE(std::filesystem::exists(path));

    // The target already holds a project without results and a different power range, so the
    // checks show the open replaces them.
    WorkspaceFixture g(false);
    g.doc.activeViewKind = 0;
    g.doc.plotMinDbm = -100;
    g.doc.plotMaxDbm = -50;
    g.ui.openFiles.push_back(ChoiceFor(path));
    g.doc.OpenWorkspace();
    ASSERT_EQ(g.ui.messages.size(), 0u) << g.ui.messages[0].text;
    EXPECT_EQ(g.doc.workspacePath, path);
    EXPECT_EQ(g.ui.pathName, path);
    EXPECT_EQ(g.doc.needsReprocess, 0);
    EXPECT_EQ(g.doc.baseStations.size(), f.doc.baseStations.size());
    EXPECT_EQ(g.doc.baseStations[2].name, f.doc.baseStations[2].name);
    EXPECT_EQ(g.doc.plotMinDbm, -110);  // the saved range
    EXPECT_EQ(g.doc.mapLoaded, 1);
    if (mapSet) {
      EXPECT_EQ(g.doc.isMapSet, 1);
      EXPECT_TRUE(g.doc.mapSetPictures[2].IsLoaded());
      EXPECT_FALSE(g.doc.mapSetPictures[3].IsLoaded());
    } else {
      EXPECT_TRUE(g.doc.mapPicture.IsLoaded());
      EXPECT_EQ(g.doc.mapPicture.widthPx, 8);
      EXPECT_EQ(g.doc.isMapSet, 0);
    }
    ASSERT_NE(g.doc.coverageBitmaps[kBitmapOverlap], nullptr);
    EXPECT_EQ(g.doc.coverageBitmaps[kBitmapOverlap]->width, g.doc.gridRows);
    if (variantG) {
      EXPECT_EQ(g.doc.dataKind, kDataGps);
      EXPECT_EQ(g.doc.mapKind, kMapGeo);
      EXPECT_TRUE(g.ui.HasEvent("panel.EnableButton " + std::to_string(int(PanelButton::ColourPathMargin)) + " on"));
    } else {
      EXPECT_EQ(g.doc.dataKind, kDataCsd);
      // The buttons follow the data kind: no path without GPS and no contours for CSD walks.
      EXPECT_TRUE(g.ui.HasEvent("panel.EnableButton " + std::to_string(int(PanelButton::PathWithoutGps)) + " off"));
      EXPECT_TRUE(g.ui.HasEvent("panel.EnableButton " + std::to_string(int(PanelButton::MultipleContours)) + " off"));
    }
    // The panel hears about the restored project in order.
    std::vector<std::string> wanted = {"panel.RebuildTreeIcons", "panel.RebuildTree", "panel.SetPowerRange -110 -40",
                                       "panel.SetResolution X Meter(X)", "panel.SetResolution Y Meter(Y)",
                                       "panel.ShowCoverageKind 2", "panel.SetContourRange -190 -60"};
    // Each wanted event is searched for from where the previous one was found, so they must come
    // in this order, though other events may fall between them.
    auto at = g.ui.events.begin();
    for (const auto& w : wanted) {
      at = std::find(at, g.ui.events.end(), w);
      EXPECT_NE(at, g.ui.events.end()) << w;
    }
  }
}

TEST(WorkspaceFlows, TheOpenEntryChoosesTheReaderByTheMagic) {
  WorkspaceFixture f;
  f.doc.dataKind = kDataCsd;
  f.doc.savedOnce = 0;
  f.ui.saveFiles.push_back(ChoiceFor(f.dir.File("c")));
  f.doc.SaveWorkspace();  // variant C, "VWS1"
  std::string c = f.dir.File("c.vws");

  // The command line and the recent files open what the plain Save wrote.
  CScriptedUi ui;
  CTesselDoc doc(ui);
  EXPECT_TRUE(doc.OpenDocument(c));
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(doc.baseStations.size(), 3u);
  EXPECT_EQ(doc.workspacePath, c);

  // Any other magic is still refused with the entry's own message.
  std::string other = f.dir.File("other.vws");
  { std::ofstream(other, std::ios::binary) << "XWS1\x02\0\0\0rest"; }
  CScriptedUi ui3;
  CTesselDoc doc3(ui3);
  EXPECT_FALSE(doc3.OpenDocument(other));
  EXPECT_EQ(ui3.MessageTexts(), std::vector<std::string>{"File is not recognized as a VWS file."});

  f.doc.dataKind = kDataGps;
  f.doc.mapKind = kMapGeo;
  // Save As of a GPS project writes variant G, and OpenDocument must read that magic as well.
  std::string g = f.SaveAs("g");
  CScriptedUi ui2;
  CTesselDoc doc2(ui2);
  EXPECT_TRUE(doc2.OpenDocument(g));
  EXPECT_EQ(doc2.workspacePath, g);
  EXPECT_EQ(doc2.baseStations.size(), 3u);
}

TEST(WorkspaceFlows, OpenFailuresShowTheirMessages) {
  CScriptedUi ui;
  CTesselDoc doc(ui);
  CTempDir dir;
  std::string missing = dir.File("missing.vws");
  ui.openFiles.push_back(ChoiceFor(missing));
  doc.OpenWorkspace();
  // Eight bytes with an unknown magic: the file exists and opens, but is refused.
  std::string other = dir.Write("other.vws", {'H', 'E', 'L', 'L', 'O', 0, 0, 0});
  ui.openFiles.push_back(ChoiceFor(other));
  doc.OpenWorkspace();
  EXPECT_EQ(ui.MessageTexts(), (std::vector<std::string>{"Could not open file \"" + missing + "\"",
                                                         "File is not recognized as a VWS file."}));
  // The missing file and the unknown magic are reported under different titles.
  EXPECT_EQ(ui.messages[0].title, "File Open Error");
  EXPECT_EQ(ui.messages[1].title, "Invalid File");
}

TEST(WorkspaceFlows, ADamagedFileNeverChangesTheOpenProject) {
  WorkspaceFixture source(true, true);
  source.doc.dataKind = kDataCsd;
  std::string path = source.SaveAs("good");
  std::vector<uint8_t> good = ReadFileBytes(path);

  // The fixed seed gives the same 60 damaged files on every run.
  std::mt19937 rng(3);
  int refused = 0;
  for (int trial = 0; trial < 60; ++trial) {
    WorkspaceFixture open(false);
    std::vector<uint8_t> before = EncodeWorkspace(open.doc, WorkspaceVariant::C);
    std::vector<uint8_t> bad = good;
    // Odd trials cut the file to a random length below its full size; even trials overwrite three
    // random bytes.
    if (trial % 2)
      bad.resize(size_t(rng() % good.size()));
    else
      for (int k = 0; k < 3; ++k) bad[rng() % bad.size()] = uint8_t(rng());
    open.ui.openFiles.push_back(ChoiceFor(open.dir.Write("damaged.vws", bad)));
    open.doc.OpenWorkspace();
    if (open.ui.messages.empty()) continue;  // a changed value the format cannot see
    ++refused;
    // A refused file leaves the open project byte for byte as it was, compared through its encoded
    // form, and sets no workspace path.
    EXPECT_EQ(EncodeWorkspace(open.doc, WorkspaceVariant::C), before);
    EXPECT_EQ(open.doc.workspacePath, "");
  }
  // At least 21 of the 60 damaged files must be noticed.
  EXPECT_GT(refused, 20);
}

TEST(WorkspaceFlows, AFailedSaveKeepsThePreviousFile) {
  WorkspaceFixture f;
  std::string path = f.SaveAs("keep");
  std::vector<uint8_t> first = ReadFileBytes(path);
  // The file's folder disappears: the new file cannot even be staged.
  f.doc.workspacePath = f.dir.File("gone/keep.vws");
  f.doc.SaveWorkspace();
  // The failure shows a message, and the file saved earlier under keep.vws keeps its bytes.
  EXPECT_EQ(f.ui.messages.back().text, "Can not open the file!");
  EXPECT_EQ(f.ui.messages.back().title, "Invalid File");
  EXPECT_EQ(ReadFileBytes(path), first);
}

TEST(WorkspaceFlows, SaveAsTellsWhetherAWorkspaceWasWritten) {
  struct Case {
    const char* what;
    int32_t dataKind;
    int activeView;
    bool cancel;
    bool targetIsFolder;
    bool written;
  };
  for (const Case& c : {Case{"gps", kDataGps, 0, false, false, true}, Case{"csd", kDataCsd, 0, false, false, true},
                        Case{"cancelled", kDataGps, 0, true, false, false},
                        Case{"table window", kDataGps, 1, false, false, false},
                        Case{"cannot be written", kDataCsd, 0, false, true, false}}) {
    WorkspaceFixture f;
    f.doc.dataKind = c.dataKind;
    f.doc.activeViewKind = c.activeView;
    // A folder takes the target's name, so no file can be written there.
    if (c.targetIsFolder) std::filesystem::create_directory(f.dir.File("p.vws"));
    f.ui.saveFiles.push_back(c.cancel ? std::nullopt : std::optional<CFileChoice>(ChoiceFor(f.dir.File("p"))));
    EXPECT_EQ(f.doc.SaveWorkspaceAs(), c.written) << c.what;
    // is_regular_file is false for that folder too, so the unwritable case also expects no file.
    EXPECT_EQ(std::filesystem::is_regular_file(f.dir.File("p.vws")), c.written) << c.what;
  }
  CScriptedUi ui;
  CTesselDoc empty(ui);
  CTempDir dir;
  ui.saveFiles.push_back(ChoiceFor(dir.File("empty")));
  // A project with nothing in it writes nothing, and Save As reports false.
  EXPECT_FALSE(empty.SaveWorkspaceAs());
}

// Reopening a processed workspace brings the panel back as it was at the save: the
// sections then open, the contour buttons of the data kind and the contour range.
TEST(WorkspaceFlows, ReopeningRestoresWhatThePanelShowed) {
  // Coverage, results, the expanded channel section and the contour levels are all set before the
  // save, so each must come back from the file.
  WorkspaceFixture f(true);
  f.doc.dataKind = kDataGps;
  f.doc.coverageReady = 1;
  f.doc.hasResults = 1;
  f.doc.coverageKind = kCoveragePower;
  f.doc.panel.channelSectionExpanded = 1;
  f.doc.panel.contourLevelLow = -95;
  f.doc.panel.contourLevelHigh = -60;
  const std::string path = f.SaveAs("processed");

  WorkspaceFixture g(false);
  g.ui.openFiles.push_back(ChoiceFor(path));
  g.doc.OpenWorkspace();
  ASSERT_TRUE(g.ui.messages.empty()) << g.ui.messages[0].text;
  EXPECT_EQ(g.doc.panel.channelSectionExpanded, 1);
  EXPECT_TRUE(g.ui.HasEvent("panel.ShowSections"));
  EXPECT_TRUE(g.ui.HasEvent("panel.EnableButton " + std::to_string(int(PanelButton::MultipleContours)) + " on"));
  // The contour range shown is the one saved, not a default.
  EXPECT_TRUE(g.ui.HasEvent("panel.SetContourRange -95 -60"));
}
