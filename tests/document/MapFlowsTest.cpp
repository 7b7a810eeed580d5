/*
 * Drives the document's map commands through a scripted user interface and checks what each
 * command leaves behind. Fixture helpers write projection files, built from a matrix and an
 * encoded BMP, into a temporary directory. They also queue the answers that the file dialogs and
 * the projection-file picker will give. The tests then call OnLoadMap, LoadMapSet, OnNewDocument
 * or OpenRecentEntry on a CTesselDoc and read its fields along with the messages, events and
 * worker starts the CScriptedUi recorded. Each scripted answer must be queued before the command
 * that asks for it runs.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "document/TesselDoc.h"
#include "mapping/GroundDistance.h"
#include "mapping/MapSet.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "tools/BmpWriter.h"
#include "tools/ProjectionWriters.h"

namespace {

// Degrees per pixel in both directions for every geo matrix built here. For example, a
// 40-pixel-wide map whose left edge is at longitude 20.0 ends at 20.004.
constexpr double kDeg = 1e-4;

class MapFlows : public ::testing::Test {
 protected:
  CTempDir dir;
  CScriptedUi ui;
  // Members are initialised in declaration order, so ui must stay above doc, which is bound to it
  // at construction.
  CTesselDoc doc{ui};

  // Returns the full path of the written file, which is what the dialogs are answered with.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) { return dir.Write(name, bytes); }

  // A north-up geo-coded map file of w x h pixels with its top-left corner at (top, left).
  std::string GeoMapFile(const std::string& name, int32_t type, double top, double left, int32_t w, int32_t h,
                         uint32_t seed = 1) {
    CProjectionFixture f;
    f.projectionType = type;
    f.matrix = NorthUpGeoMatrix(top, left, kDeg, kDeg);
    f.image = EncodeBmp24(MakeAerialImage(w, h, seed));
    // The header width and height are set to the picture's own size here, unlike the CPF case
    // further down, which writes zeros.
    f.cpfWidth = w;
    f.cpfHeight = h;
    return Write(name, MakeProjectionFile(f));
  }

  // Loads a map through the command, answering the file dialog with path.
  void LoadMapFile(const std::string& path) {
    // The answer is queued before the call because OnLoadMap asks for the file during the call.
    // With nothing queued the dialog counts as cancelled, as the first test relies on.
    ui.openFiles.push_back(ChoiceFor(path));
    doc.OnLoadMap();
  }

  // Answers the projection-file picker by adding these files through its Add button.
  void PickProjectionFiles(const std::vector<std::string>& paths) {
    for (const auto& p : paths) ui.openFiles.push_back(ChoiceFor(p));
    // The callback captures only the count and presses Add once per path. Each AddFile takes the
    // next queued open-file answer, so the files join the picker in list order. Returning true
    // accepts the picker.
    ui.projectionDialogs.push_back([this, n = paths.size()](CProjectionFilePicker& model) {
      for (size_t i = 0; i < n; ++i) model.AddFile(ui);
      return true;
    });
  }
};

}  // namespace

TEST_F(MapFlows, FilterByDataKindAndCancelChangesNothing) {
  const struct {
    int32_t dataKind;
    const char* filter;
  } cases[] = {
      {1, "Projection Files (cpf.dpf.gpf)|*.cpf;*.dpf;*.gpf|CPF (*.cpf)|*.cpf|DPF (*.dpf)|*.dpf|GPF (*.gpf)|*.gpf||"},
      {2, "Projection Files (cpf.dpf.bpf)|*.cpf;*.dpf;*.bpf|CPF (*.cpf)|*.cpf|DPF (*.dpf)|*.dpf|BPF(*.bpf)|*.bpf|LPF(*."
          "lpf)|*.lpf|"},
      {0, "Projection Files (cpf.dpf.bpf.lpf.gpf)|*.cpf;*.dpf;*.bpf;*.lpf;*.gpf|CPF (*.cpf)|*.cpf|DPF (*.dpf)|*.dpf|BPF(*."
          "bpf)|*.bpf|LPF(*.lpf)|*.lpf|GPF(*.gpf)|*gpf||"},
      {3, "Projection Files (cpf.dpf.bpf.lpf.gpf)|*.cpf;*.dpf;*.bpf;*.lpf;*.gpf|CPF (*.cpf)|*.cpf|DPF (*.dpf)|*.dpf|BPF(*."
          "bpf)|*.bpf|LPF(*.lpf)|*.lpf|GPF(*.gpf)|*gpf||"},
  };
  // Each case gets its own UI and document, so openFilters holds exactly the one filter of that
  // call. Kinds 0 and 3 are expected to show the same full list.
  for (const auto& c : cases) {
    CScriptedUi local;
    CTesselDoc d(local);
    d.dataKind = c.dataKind;
    d.resultsValid = 1;
    // No file is queued, so the dialog is cancelled. resultsValid must stay 1, and exactly one
    // event is recorded.
    d.OnLoadMap();  // cancelled
    ASSERT_EQ(local.openFilters.size(), 1u);
    EXPECT_EQ(local.openFilters[0], c.filter);
    EXPECT_EQ(local.openTitles[0], "Open a projection file");
    EXPECT_EQ(d.resultsValid, 1);
    EXPECT_EQ(local.events.size(), 1u);
  }
}

TEST_F(MapFlows, LoadsAGeoMapIntoAnEmptyProject) {
  const std::string path = GeoMapFile("site.dpf", kProjDpf, 10.01, 20.0, 40, 30);
  // Set first to show that loading a single map clears the map-set flag.
  doc.isMapSet = 1;
  LoadMapFile(path);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(doc.mapLoaded, 1);
  EXPECT_EQ(doc.mapKind, kMapGeo);
  EXPECT_EQ(doc.projectionType, kProjDpf);
  EXPECT_EQ(doc.projectionPath, path);
  EXPECT_EQ(doc.isMapSet, 0);
  EXPECT_EQ(ui.pathName, path);
  EXPECT_EQ(doc.mapWidthPx, 40);
  EXPECT_EQ(doc.mapHeightPx, 30);
  EXPECT_TRUE(doc.mapPicture.IsLoaded());
  EXPECT_EQ(doc.mapPicture.widthPx, 40);
  EXPECT_EQ(doc.mapPicture.ToRaster(), MakeAerialImage(40, 30, 1));
  EXPECT_EQ(doc.mapImageBytes, EncodeBmp24(MakeAerialImage(40, 30, 1)));
  // The expected width is the ground distance along latitude 10.01 from longitude 20.0 to 20.004,
  // which is 40 pixels of kDeg each.
  EXPECT_NEAR(doc.mapExtent.x, GroundDistance(10.01, 20.0, 10.01, 20.0 + 40 * kDeg), 1e-6);
  EXPECT_EQ(doc.graph.showMap, 1);
  // With no stations or channels, loading a map starts no worker.
  EXPECT_EQ(ui.workersStarted, 0);
  EXPECT_TRUE(ui.HasEvent("UpdateAllViews"));
}

TEST_F(MapFlows, FloorPlansMakeAFloorPlanProjectAndCpfTakesThePictureWhenItsHeaderHasNoSize) {
  // BPF and LPF are built from the same fixture: type code 1, unit code 0 and a floor-plan matrix
  // of 0.5. Both must become floor plans without latitude/longitude axes. Only metresPerPixelX
  // differs: 0.1524 for BPF against 0.5 for LPF.
  for (int32_t type : {kProjBpf, kProjLpf}) {
    CScriptedUi local;
    CTesselDoc d(local);
    CProjectionFixture f;
    f.projectionType = type;
    f.typeCode = 1;
    f.unitCode = 0;
    f.matrix = FloorPlanMatrix(0.5, 0.5);
    f.image = EncodeBmp24(MakeFloorPlanImage(30, 20, 1));
    local.openFiles.push_back(ChoiceFor(Write(type == kProjBpf ? "plan.bpf" : "plan.lpf", MakeProjectionFile(f))));
    d.OnLoadMap();
    EXPECT_TRUE(local.messages.empty());
    EXPECT_EQ(d.mapKind, kMapFloorPlan);
    EXPECT_EQ(d.projectionType, type);
    EXPECT_EQ(d.latLonAxes, 0);
    EXPECT_DOUBLE_EQ(d.metresPerPixelX, type == kProjBpf ? 0.1524 : 0.5);
  }
  CScriptedUi local;
  CTesselDoc d(local);
  // MakeCpfBytes gets zero header width and height, so the expected 9 x 4 size can only come from
  // the decoded picture.
  local.openFiles.push_back(ChoiceFor(
      Write("photo.cpf", MakeCpfBytes(0, 0, NorthUpGeoMatrix(5, 6, kDeg, kDeg), EncodeBmp24(MakeAerialImage(9, 4, 2))))));
  d.OnLoadMap();
  EXPECT_TRUE(local.messages.empty());
  EXPECT_EQ(d.mapWidthPx, 9);
  EXPECT_EQ(d.mapHeightPx, 4);
  EXPECT_EQ(d.projectionType, kProjCpf);
}

TEST_F(MapFlows, WrongMagicOrAMissingFileShowsTheMessageAndKeepsTheMap) {
  LoadMapFile(GeoMapFile("first.gpf", kProjGpf, 10.01, 20.0, 8, 8));
  // The loaded image bytes and the picture object's address are kept so the end of the test can
  // prove that no failed load replaced them.
  const auto bytes = doc.mapImageBytes;
  const auto* picture = doc.mapPicture.picture.get();
  const std::string dpf = GeoMapFile("other.dpf", kProjDpf, 11, 21, 8, 8);
  // Most cases put DPF content under another extension. The message names the type the file was
  // taken for, with a .map name checked as GPF. The last case puts GPF content under plan.dpf.gpf
  // and expects it to be refused as a DPF file.
  const struct {
    std::string path;
    const char* text;
  } cases[] = {
      {Write("a.bpf", ReadFileBytes(dpf)), "File is not recognized as a BPF file."},
      {Write("a.lpf", ReadFileBytes(dpf)), "File is not recognized as a LPF file."},
      {Write("a.cpf", ReadFileBytes(dpf)), "File is not recognized as a CPF file."},
      {Write("x.map", ReadFileBytes(dpf)), "File is not recognized as a GPF file."},
      {Write("plan.dpf.gpf", ReadFileBytes(GeoMapFile("g.gpf", kProjGpf, 1, 2, 4, 4))),
       "File is not recognized as a DPF file."},
  };
  for (const auto& c : cases) {
    // Cleared for each case so every load is checked for exactly one message.
    ui.messages.clear();
    LoadMapFile(c.path);
    ASSERT_EQ(ui.messages.size(), 1u) << c.path;
    EXPECT_EQ(ui.messages[0].text, c.text);
    EXPECT_EQ(ui.messages[0].title, "Invalid File");
    EXPECT_EQ(ui.messages[0].icon, MsgIcon::Error);
  }
  ui.messages.clear();
  LoadMapFile(dir.File("missing.dpf"));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Could not open file \"" + dir.File("missing.dpf") + "\"");
  EXPECT_EQ(ui.messages[0].title, "File Open Error");

  // After five refused files and one missing one, the first map's bytes, picture object, type and
  // loaded flag must all be untouched.
  EXPECT_EQ(doc.mapImageBytes, bytes);
  EXPECT_EQ(doc.mapPicture.picture.get(), picture);
  EXPECT_EQ(doc.projectionType, kProjGpf);
  EXPECT_EQ(doc.mapLoaded, 1);
}

TEST_F(MapFlows, TruncatedOrUndecodableImagesAreInvalidAndTheMapStaysAsItWas) {
  const std::string first = GeoMapFile("first.gpf", kProjGpf, 10.01, 20.0, 8, 6);
  LoadMapFile(first);
  const auto bytes = doc.mapImageBytes;
  const auto transform = doc.mapTransform;
  const auto* picture = doc.mapPicture.picture.get();
  const double mpp = doc.metresPerPixelX;

  auto full = ReadFileBytes(GeoMapFile("next.dpf", kProjDpf, 30, 40, 16, 16));
  // The file is a valid 16 x 16 DPF with its last 5 bytes dropped.
  const std::string truncated = Write("cut.dpf", std::vector<uint8_t>(full.begin(), full.end() - 5));
  // A complete code whose picture is cut short: the decoder refuses it.
  auto bmp = EncodeBmp24(MakeAerialImage(16, 16, 1));
  // Only the BMP is cut, to 80 bytes, while the DPF framing around it stays complete.
  bmp.resize(80);
  const std::string undecodable = Write("short.dpf", MakeDpfBytes(0, NorthUpGeoMatrix(30, 40, kDeg, kDeg), bmp));
  // Both files must get the same invalid-DPF message and leave every map field from first.gpf in
  // place, including its 8-pixel width.
  for (const std::string& path : {truncated, undecodable}) {
    ui.messages.clear();
    LoadMapFile(path);
    ASSERT_EQ(ui.messages.size(), 1u) << path;
    EXPECT_EQ(ui.messages[0].text, "File is not a valid DPF file: \"" + path + "\".");
    EXPECT_EQ(ui.messages[0].title, "Invalid File");
    EXPECT_EQ(doc.mapImageBytes, bytes);
    EXPECT_EQ(doc.mapTransform, transform);
    EXPECT_EQ(doc.mapPicture.picture.get(), picture);
    EXPECT_EQ(doc.metresPerPixelX, mpp);
    EXPECT_EQ(doc.projectionPath, first);
    EXPECT_EQ(doc.mapWidthPx, 8);
    EXPECT_EQ(doc.mapLoaded, 1);
  }
}

TEST_F(MapFlows, ReplacingAMapOfASurveyIsAskedFirst) {
  LoadMapFile(GeoMapFile("first.gpf", kProjGpf, 10.01, 20.0, 8, 6));
  doc.dataKind = kDataGps;
  doc.resultsValid = 1;
  const std::string next = GeoMapFile("next.dpf", kProjDpf, 30, 40, 5, 5);

  // With GPS data and valid results, a new map must be confirmed first. Answering No keeps the GPF
  // map and leaves the results valid.
  ui.answers.push_back(MsgAnswer::No);
  LoadMapFile(next);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Replacing current map will results in recalculation. Do you really want to do it?");
  EXPECT_EQ(ui.messages[0].title, "Replace Current Map");
  EXPECT_EQ(ui.messages[0].icon, MsgIcon::Information);
  EXPECT_EQ(ui.messages[0].buttons, MsgButtons::YesNo);
  EXPECT_EQ(doc.projectionType, kProjGpf);
  EXPECT_EQ(doc.resultsValid, 1);

  // Answering Yes loads the 5 x 5 DPF and clears resultsValid. The question is asked again, making
  // two messages in total.
  ui.answers.push_back(MsgAnswer::Yes);
  LoadMapFile(next);
  EXPECT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(doc.projectionType, kProjDpf);
  EXPECT_EQ(doc.mapWidthPx, 5);
  EXPECT_EQ(doc.resultsValid, 0);
}

TEST_F(MapFlows, WithStationsTheLoadRunsAgainOnTheNewMap) {
  doc.baseStations.resize(1);
  doc.channels.resize(1);
  LoadMapFile(GeoMapFile("a.gpf", kProjGpf, 10.01, 20.0, 8, 6));
  // With one base station and one channel, loading a map starts one load worker.
  EXPECT_EQ(ui.workersStarted, 1);
  EXPECT_EQ(doc.mapKind, kMapGeo);  // set before the load started
}

TEST_F(MapFlows, TheNewFlowAsksForAMapWithoutStartingASecondLoad) {
  CProjectionFixture plan;
  plan.projectionType = kProjBpf;
  plan.typeCode = 1;
  plan.matrix = FloorPlanMatrix(1, 1);
  plan.image = EncodeBmp24(MakeFloorPlanImage(20, 20, 1));
  const std::string planPath = Write("floor.bpf", MakeProjectionFile(plan));
  // projectStarted is set so that this New is not the first start-up request, which would ask
  // nothing and show no picker.
  doc.projectStarted = 1;
  doc.baseStations.resize(2);  // left over from an earlier load
  doc.channels.resize(2);
  // The picker returns one CSD walk with gpsData 0. The document then asks for a projected map,
  // and the queued BPF path answers that request. The walk's path does not exist, yet one worker
  // is still started for it.
  ui.dataFileDialogs.push_back([](CDataFilePicker& model) {
    model.files.emplace_back("walk", "/nowhere/walk.csd", kFileCsd, 1);
    model.gpsData = 0;
    return true;
  });
  ui.openFiles.push_back(ChoiceFor(planPath));
  EXPECT_TRUE(doc.OnNewDocument());
  EXPECT_EQ(ui.messages.at(0).text, "This type of data file(s) need a projected map for processing.");
  EXPECT_EQ(ui.workersStarted, 1);
  // The walk itself cannot be read: the project, its map included, is as before New.
  EXPECT_EQ(doc.mapKind, kMapNone);
  EXPECT_EQ(doc.baseStations.size(), 2u);
}

// ---- Map sets --------------------------------------------------------------------------

TEST_F(MapFlows, MapSetsRefuseCsdDataAndAskBeforeReplacing) {
  doc.dataKind = kDataCsd;
  // CSD data stops the set before the projection-file picker is opened.
  doc.LoadMapSet();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Non-GPS data can not be used with geo-coded maps.");
  EXPECT_EQ(ui.messages[0].title, "Invalid Files");
  EXPECT_EQ(ui.messages[0].icon, MsgIcon::Information);
  EXPECT_FALSE(ui.HasEvent("RunProjectionFileDialog"));

  doc.dataKind = kDataGps;
  doc.mapLoaded = 1;
  // With GPS data over a loaded map, the replace question comes first. Answering No leaves the
  // picker unopened and the map loaded.
  ui.answers.push_back(MsgAnswer::No);
  doc.LoadMapSet();
  EXPECT_EQ(ui.messages.back().title, "Replace Current Map");
  EXPECT_FALSE(ui.HasEvent("RunProjectionFileDialog"));
  EXPECT_EQ(doc.mapLoaded, 1);
}

TEST_F(MapFlows, TwoNorthUpMapsSideBySide) {
  // Both maps are 100 x 100 pixels at kDeg. West covers longitude 20.00 to 20.01 and east covers
  // 20.01 to 20.02, both from latitude 10.01 down to 10.00. That is why the extent and east's
  // origin are measured along latitude 10.0.
  const std::string west = GeoMapFile("west.dpf", kProjDpf, 10.01, 20.00, 100, 100, 1);
  const std::string east = GeoMapFile("east.gpf", kProjGpf, 10.01, 20.01, 100, 100, 2);
  PickProjectionFiles({west, east});
  doc.LoadMapSet();
  EXPECT_TRUE(ui.messages.empty());
  ASSERT_EQ(doc.mapSetFiles.size(), 2u);
  EXPECT_EQ(doc.mapSetFiles[0].fileName, west);
  EXPECT_EQ(doc.isMapSet, 1);
  EXPECT_EQ(doc.projectionType, kProjMapSet);
  EXPECT_EQ(doc.mapKind, kMapGeo);
  EXPECT_EQ(doc.mapLoaded, 1);
  EXPECT_EQ(doc.graph.showMap, 1);
  // Both images, in list order.
  auto expected = EncodeBmp24(MakeAerialImage(100, 100, 1));
  const auto second = EncodeBmp24(MakeAerialImage(100, 100, 2));
  // The set has a third slot that stays empty: its byte count is 0 and it has no loaded picture.
  EXPECT_EQ(doc.mapSet.imageByteCounts[0], int32_t(expected.size()));
  EXPECT_EQ(doc.mapSet.imageByteCounts[1], int32_t(second.size()));
  EXPECT_EQ(doc.mapSet.imageByteCounts[2], 0);
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(doc.mapSet.imageBytes, expected);
  EXPECT_EQ(doc.mapSetPictures[1].ToRaster(), MakeAerialImage(100, 100, 2));
  EXPECT_FALSE(doc.mapSetPictures[2].IsLoaded());
  EXPECT_EQ(doc.mapSet.widthsPx[0], 100);
  // Placed side by side.
  EXPECT_NEAR(doc.mapExtent.x, GroundDistance(10.0, 20.0, 10.0, 20.02), 1e-6);
  EXPECT_NEAR(doc.mapSet.origins[1].x, GroundDistance(10.0, 20.0, 10.0, 20.01), 1e-6);
  EXPECT_NEAR(doc.mapSet.origins[0].y, 0, 1e-9);
  EXPECT_NEAR(doc.mapSet.origins[1].y, 0, 1e-9);
  // 200 x 100 pixels: two 100-pixel widths side by side under one shared height.
  EXPECT_EQ(doc.mapWidthPx, 200);
  EXPECT_EQ(doc.mapHeightPx, 100);
  // North-up maps get no BMP written beside their projection file.
  EXPECT_FALSE(std::filesystem::exists(dir.File("west00010001002.BMP")));
}

TEST_F(MapFlows, ThreeMapsWithOneTurnedBy90DegreesGetsItsNorthUpBmp) {
  // Map a spans longitude 20.000 to 20.004 and latitude 10.006 to 10.01. Map b starts at longitude
  // 20.004, where a ends.
  const std::string a = GeoMapFile("a.dpf", kProjDpf, 10.01, 20.00, 40, 40, 1);
  const std::string b = GeoMapFile("b.cpf", kProjCpf, 10.01, 20.004, 40, 40, 2);
  // Turned: image right is north, image down is east; 30 x 20 pixels south of the others.
  const CRaster turned = MakeIndexedImage(30, 20);
  const auto turnedBmp = EncodeBmp24(turned);
  const std::string c = Write("turned.dpf", MakeDpfBytes(0, GeoMatrixFromPixelAffine(9.997, 20.0, kDeg, 0, 0, kDeg),
                                                          turnedBmp));
  PickProjectionFiles({a, b, c});
  doc.LoadMapSet();
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(doc.isMapSet, 1);
  EXPECT_EQ(doc.mapSet.northUp[0], 1);
  EXPECT_EQ(doc.mapSet.northUp[2], 0);
  // Only the size of the turned map's angle is checked, so either sign of π/2 passes.
  EXPECT_NEAR(std::fabs(doc.mapSet.angles[2]), M_PI / 2, 1e-4);

  // The north-up picture is written beside the projection file and shown in its slot.
  const std::string bmpPath = dir.File("turned00010001002.BMP");
  ASSERT_TRUE(std::filesystem::exists(bmpPath));
  const auto written = ReadFileBytes(bmpPath);
  EXPECT_EQ(doc.mapImageBytes, written);
  // Turning swaps the sides: the 30 x 20 source shows as 20 wide and 30 high, while sourceWidthsPx
  // still records 30.
  EXPECT_EQ(doc.mapSetPictures[2].widthPx, 20);
  EXPECT_EQ(doc.mapSetPictures[2].heightPx, 30);
  EXPECT_EQ(doc.mapSet.widthsPx[2], 20);
  EXPECT_EQ(doc.mapSet.heightsPx[2], 30);
  CMapGeometry g;
  // The expected picture is rebuilt from the set's stored transform with the same geometry and
  // resampler, so both sides must match pixel for pixel.
  ASSERT_EQ(ComputeMapGeometry(doc.mapSet.transforms[2], 30, 20, g), MapGeometryResult::Ok);
  EXPECT_EQ(doc.mapSetPictures[2].ToRaster(), ResampleNorthUp(turned, g));
  // The set keeps the map's image as it came from its file, after the other two.
  const size_t offset = size_t(doc.mapSet.imageByteCounts[0] + doc.mapSet.imageByteCounts[1]);
  ASSERT_EQ(doc.mapSet.imageBytes.size(), offset + turnedBmp.size());
  EXPECT_TRUE(std::equal(turnedBmp.begin(), turnedBmp.end(), doc.mapSet.imageBytes.begin() + std::ptrdiff_t(offset)));
  // The set spans all three.
  EXPECT_NEAR(doc.mapExtent.y, GroundDistance(9.997, 20.0, 10.01, 20.0), 1e-6);
  EXPECT_NEAR(doc.mapSet.origins[0].y, GroundDistance(9.997, 20.0, 10.006, 20.0), 1e-6);

  // A workspace saved and opened again shows all three maps, the turned one north-up.
  doc.dataKind = kDataGps;
  ui.saveFiles.push_back(ChoiceFor(dir.File("set")));
  doc.SaveWorkspaceAs();
  CScriptedUi ui2;
  CTesselDoc reopened(ui2);
  ui2.openFiles.push_back(ChoiceFor(dir.File("set.vws")));
  reopened.OpenWorkspace();
  ASSERT_TRUE(ui2.messages.empty()) << ui2.messages[0].text;
  EXPECT_EQ(reopened.isMapSet, 1);
  EXPECT_EQ(reopened.mapSetFiles.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(reopened.mapSetPictures[i].ToRaster(), doc.mapSetPictures[i].ToRaster()) << i;
  EXPECT_EQ(reopened.mapSet.sourceWidthsPx[2], 30);
}

// Writing this map's north-up BMP fails. The set must still load with one File Write Error, and
// the turned 20 x 30 picture is kept in memory.
TEST_F(MapFlows, AnUnwritableBmpPlaceStillLoadsTheSetWithThePictureInMemory) {
  const std::string a = GeoMapFile("a.gpf", kProjGpf, 10.01, 20.00, 40, 40, 1);
  const CRaster turned = MakeIndexedImage(30, 20);
  const std::string c =
      Write("turned.gpf", MakeGpfBytes(0, GeoMatrixFromPixelAffine(9.997, 20.0, kDeg, 0, 0, kDeg), EncodeBmp24(turned)));
  // A directory is created at the exact path the BMP would take, so writing the file there cannot
  // succeed.
  std::filesystem::create_directory(dir.File("turned00010001002.BMP"));  // the place is taken
  PickProjectionFiles({a, c});
  doc.LoadMapSet();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].title, "File Write Error");
  EXPECT_NE(ui.messages[0].text.find("kept in memory"), std::string::npos);
  EXPECT_EQ(doc.isMapSet, 1);
  EXPECT_EQ(doc.mapLoaded, 1);
  EXPECT_EQ(doc.mapSetPictures[1].widthPx, 20);
  EXPECT_EQ(doc.mapSetPictures[1].heightPx, 30);
  ASSERT_GT(doc.mapImageBytes.size(), 2u);
  // The in-memory image still begins with 'B', as an encoded BMP does.
  EXPECT_EQ(doc.mapImageBytes[0], 'B');
  // The blocking directory is left as it was, not replaced by a file.
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("turned00010001002.BMP")));
}

TEST_F(MapFlows, UnreadableEntriesAreReportedAndTheRestStillMakeTheSet) {
  const std::string good = GeoMapFile("good.dpf", kProjDpf, 10.01, 20.00, 40, 40, 1);
  auto bytes = ReadFileBytes(GeoMapFile("cut.dpf", kProjDpf, 10.01, 20.004, 40, 40, 2));
  // Only the first half of a valid DPF is kept, and missing.gpf is never written.
  bytes.resize(bytes.size() / 2);
  const std::string cut = Write("cut.dpf", bytes);
  const std::string missing = dir.File("missing.gpf");
  PickProjectionFiles({good, cut, missing});
  doc.LoadMapSet();
  const auto texts = ui.MessageTexts();
  // Three messages are expected: the first two about the cut file and a third with a different
  // text. good.dpf alone still forms the set at 40 pixels wide, and the cut slot holds no image
  // bytes.
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "File is not a valid DPF file: \"" + cut + "\".");
  EXPECT_EQ(texts[1], cut + " is an invalid projection file.");
  EXPECT_EQ(ui.messages[1].title, "Invalid File.");
  EXPECT_EQ(texts[2], "Invalid File. Maybe for another application.");
  EXPECT_EQ(ui.messages[2].title, "Invalid File.");
  EXPECT_EQ(doc.isMapSet, 1);
  EXPECT_EQ(doc.mapWidthPx, 40);
  EXPECT_EQ(doc.mapSet.imageByteCounts[1], 0);
}

TEST_F(MapFlows, AMapSetWithStationsRunsTheLoadAgain) {
  doc.baseStations.resize(1);
  doc.channels.resize(1);
  PickProjectionFiles({GeoMapFile("a.dpf", kProjDpf, 10.01, 20.0, 10, 10)});
  doc.LoadMapSet();
  // As with a single map, stations and channels make the set start one load worker.
  EXPECT_EQ(ui.workersStarted, 1);
  EXPECT_EQ(doc.isMapSet, 1);
}

TEST_F(MapFlows, ASetWhereNoMapCanBePlacedLoadsNothing) {
  doc.isMapSet = 1;  // an earlier set
  doc.mapLoaded = 1;
  // A matrix with only four entries set. It is the only file picked, so the set has no map it can
  // place.
  ProjectionMatrix singular{};
  singular[0] = 1;
  singular[1] = 2;
  singular[4] = 2;
  singular[5] = 4;
  PickProjectionFiles({Write("flat.dpf", MakeDpfBytes(0, singular, EncodeBmp24(MakeAerialImage(5, 5, 1))))});
  doc.LoadMapSet();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text,
            "The measured points can not be used for projection. Please do the projection again.");
  // The earlier set's flags are cleared rather than kept. Yet the one slot still holds its decoded
  // picture.
  EXPECT_EQ(doc.isMapSet, 0);
  EXPECT_EQ(doc.mapLoaded, 0);
  EXPECT_TRUE(doc.mapSetPictures[0].IsLoaded());  // a singular map keeps its picture
}

TEST_F(MapFlows, AMapThatCannotBeTurnedNorthUpIsLeftOutOfTheSet) {
  const std::string good = GeoMapFile("good.gpf", kProjGpf, 10.01, 20.00, 40, 40, 1);
  // The strip is 1000 x 10 pixels and turned by one degree.
  const double t = M_PI / 180;  // a long strip turned by one degree
  const auto strip = GeoMatrixFromPixelAffine(10, 20, -kDeg * std::sin(t), -kDeg * std::cos(t), kDeg * std::cos(t),
                                              -kDeg * std::sin(t));
  const std::string bad = Write("strip.gpf", MakeGpfBytes(0, strip, EncodeBmp24(MakeAerialImage(1000, 10, 3))));
  PickProjectionFiles({good, bad});
  doc.LoadMapSet();
  // Only the strip is reported and left out. The good map alone sets the 40-pixel width, the
  // strip's picture is still decoded into slot 1, its origin stays default-constructed, and no BMP
  // is written for it.
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, bad + " can not be turned north-up; it is left out of the map set.");
  EXPECT_EQ(doc.isMapSet, 1);
  EXPECT_EQ(doc.mapWidthPx, 40);
  EXPECT_TRUE(doc.mapSetPictures[1].IsLoaded());
  EXPECT_EQ(doc.mapSet.origins[1], CDataGeo());
  EXPECT_FALSE(std::filesystem::exists(dir.File("strip00010001002.BMP")));
}

TEST_F(MapFlows, ARecentProjectionFileLoadsAsTheMapNotAsAWorkspace) {
  using R = CTesselDoc::RecentOpen;
  // The upper-case .GPF extension is still taken as a projection file and loaded as the map.
  const std::string first = GeoMapFile("first.GPF", kProjGpf, 10.01, 20.0, 8, 6);
  EXPECT_EQ(doc.OpenRecentEntry(first), R::Opened);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(doc.mapLoaded, 1);
  EXPECT_EQ(doc.projectionPath, first);

  // Over a survey's map the replacement is asked; No keeps the map and the entry.
  doc.dataKind = kDataGps;
  const std::string next = GeoMapFile("next.dpf", kProjDpf, 30, 40, 5, 5);
  ui.answers.push_back(MsgAnswer::No);
  EXPECT_EQ(doc.OpenRecentEntry(next), R::Declined);
  EXPECT_EQ(doc.projectionPath, first);

  // A map that is gone fails with the words of Load Map.
  ui.messages.clear();
  // Yes answers the replace question that the GPS survey's map raises again. That question plus
  // the File Open Error make two messages.
  ui.answers.push_back(MsgAnswer::Yes);
  EXPECT_EQ(doc.OpenRecentEntry(dir.File("gone.cpf")), R::Failed);
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[1].title, "File Open Error");

  // Anything else is a workspace, refused with the words File Open uses.
  ui.messages.clear();
  // A .vws name whose content is not a workspace.
  const std::string notWorkspace = Write("notes.vws", {'n', 'o', 't', 'e', 's', 0, 0, 0});
  EXPECT_EQ(doc.OpenRecentEntry(notWorkspace), R::Failed);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "File is not recognized as a VWS file.");
}
