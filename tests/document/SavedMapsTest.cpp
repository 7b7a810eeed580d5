// Maps of every kind survive a workspace save; older files without them still open.
#include <gtest/gtest.h>

#include "document/TesselDoc.h"
#include "model/ByteIo.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "tools/BmpWriter.h"
#include "tools/ProjectFixtures.h"
#include "tools/ProjectionWriters.h"
#include "workspace/WorkspaceFormat.h"

namespace {

// One map to load: the file name, the projection type it is loaded as, the type code put into the
// fixture, and whether the project is saved as a GPS project with Save As rather than as a CSD
// project with plain Save.
struct MapCase {
  const char* name;
  int32_t type;
  uint8_t typeCode;
  bool variantG;
};

// Loads a map file into an empty project through the map command.
std::string LoadMap(CTesselDoc& doc, CScriptedUi& ui, CTempDir& dir, const MapCase& c) {
  CProjectionFixture f;
  f.projectionType = c.type;
  f.typeCode = c.typeCode;
  // A type code of 1 gets a floor-plan matrix and any other code a north-up geographic one, so the
  // two lpf cases cover both kinds of frame.
  f.matrix = c.typeCode == 1 ? FloorPlanMatrix(0.5, 0.5) : NorthUpGeoMatrix(51.01, -1.0, 1e-4, 1e-4);
  // The image is 24 pixels wide, the width the reopened project's mapWidthPx is checked against.
  f.image = EncodeBmp24(MakeAerialImage(24, 16, 5));
  std::string path = dir.Write(c.name, MakeProjectionFile(f));
  // The scripted UI answers the map command's file dialog from this queue, so the path must be
  // pushed before OnLoadMap runs.
  ui.openFiles.push_back(ChoiceFor(path));
  doc.OnLoadMap();
  return path;
}

}  // namespace

TEST(SavedMaps, GpfAndLpfMapsComeBackWithTheirPictures) {
  const MapCase cases[] = {{"roads.gpf", kProjGpf, 0, true}, {"plan.lpf", kProjLpf, 1, false},
                           {"geo.lpf", kProjLpf, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CTempDir dir;
    CScriptedUi ui;
    CTesselDoc doc(ui);
    LoadMap(doc, ui, dir, c);
    ASSERT_EQ(doc.mapLoaded, 1);
    ASSERT_EQ(doc.projectionType, c.type);
    doc.dataKind = c.variantG ? kDataGps : kDataCsd;
    // Only a base name is chosen; the reopen below expects the save to have added the .vws
    // extension.
    ui.saveFiles.push_back(ChoiceFor(dir.File("project")));
    if (c.variantG)
      doc.SaveWorkspaceAs();
    else
      doc.SaveWorkspace();

    CScriptedUi ui2;
    CTesselDoc back(ui2);
    ui2.openFiles.push_back(ChoiceFor(dir.File("project.vws")));
    back.OpenWorkspace();
    ASSERT_TRUE(ui2.messages.empty()) << ui2.messages[0].text;
    EXPECT_EQ(back.projectionType, c.type);
    EXPECT_EQ(back.mapLoaded, 1);
    ASSERT_TRUE(back.mapPicture.IsLoaded());
    // The reopened picture must match pixel for pixel, not just in size.
    EXPECT_EQ(back.mapPicture.ToRaster(), doc.mapPicture.ToRaster());
    EXPECT_EQ(back.mapTransform, doc.mapTransform);
    EXPECT_EQ(back.mapWidthPx, 24);
    EXPECT_EQ(back.projectionTypeCode, c.typeCode);
    EXPECT_EQ(back.metresPerPixelX, doc.metresPerPixelX);
  }
}

TEST(SavedMaps, AMapSetKeepsItsCombinedFrame) {
  CTempDir dir;
  CScriptedUi ui;
  CTesselDoc doc(ui);
  CProjectFixtureOptions o;
  o.mapSet = true;
  o.mapSetMaps = 2;
  o.results = false;
  o.mapImage = EncodeBmp24(MakeAerialImage(8, 8, 1));
  FillSampleProject(doc, o);
  doc.dataKind = kDataGps;
  doc.mapKind = kMapGeo;
  // The size is set after FillSampleProject, so the checks after reopening prove that these exact
  // values were stored.
  doc.mapWidthPx = 812;
  doc.mapHeightPx = 377;
  ui.saveFiles.push_back(ChoiceFor(dir.File("set")));
  doc.SaveWorkspaceAs();

  CScriptedUi ui2;
  CTesselDoc back(ui2);
  ui2.openFiles.push_back(ChoiceFor(dir.File("set.vws")));
  back.OpenWorkspace();
  ASSERT_TRUE(ui2.messages.empty()) << ui2.messages[0].text;
  EXPECT_EQ(back.projectionType, kProjMapSet);
  EXPECT_EQ(back.isMapSet, 1);
  EXPECT_EQ(back.mapLoaded, 1);
  EXPECT_EQ(back.mapTransform, doc.mapTransform);
  EXPECT_EQ(back.mapWidthPx, 812);
  EXPECT_EQ(back.mapHeightPx, 377);
  // Index 1 is the second of the two maps in the set.
  EXPECT_TRUE(back.mapSetPictures[1].IsLoaded());
}

TEST(SavedMaps, OlderFilesWithoutTheMapStillOpenWithoutClaimingOne) {
  CTempDir dir;
  CTesselData old;
  CProjectFixtureOptions o;
  o.results = false;
  o.mapImage = EncodeBmp24(MakeAerialImage(8, 8, 2));
  FillSampleProject(old, o);
  // Written the old way: a GPF project's file carries no projection block at all. Take a
  // DPF project's file and cut its block out.
  old.projectionType = kProjDpf;
  std::vector<uint8_t> bytes = EncodeWorkspace(old, WorkspaceVariant::C);
  // The length of the block to cut out, which grows with the stored map image's byte count.
  const size_t block = 145 + 12 + old.mapImageBytes.size();
  // The first 8 bytes stay and the block right after them goes; the 32-bit value at offset 4 is
  // then rewritten to the GPF type, so the file reads like one written the old way.
  bytes.erase(bytes.begin() + 8, bytes.begin() + 8 + std::ptrdiff_t(block));
  le::PutI32(bytes.data() + 4, kProjGpf);
  std::string path = dir.Write("old.vws", bytes);

  CScriptedUi ui;
  CTesselDoc doc(ui);
  ui.openFiles.push_back(ChoiceFor(path));
  doc.OpenWorkspace();
  ASSERT_TRUE(ui.messages.empty()) << ui.messages[0].text;
  EXPECT_EQ(doc.projectionType, kProjGpf);
  // The bytes after the cut still parse: every base station comes back.
  EXPECT_EQ(doc.baseStations.size(), old.baseStations.size());
  EXPECT_EQ(doc.mapLoaded, 0);  // the view block said 1, but no map came with the file
  EXPECT_FALSE(doc.mapPicture.IsLoaded());
}
