/*
 * Tests KML export in three layers. KmlText must produce exact text and escaped names, and the
 * path and name helpers must strip extensions. ExportKml is then run end to end on a scripted UI,
 * whose first queued save choice names the KML file and whose second names its picture. KmlBox
 * turns the view window, reduced by CVisibleWindow fractions, into a latitude and longitude box.
 * Written files are read back with QXmlStreamReader, and for a turned map also through GDAL's
 * LIBKML driver, so that the overlay's corners can be compared with LocalToGeo.
 */
#include <gtest/gtest.h>

#include <QXmlStreamReader>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <filesystem>
#include <map>

#include "document/TesselDoc.h"
#include "export/KmlExport.h"
#include "mapping/Coordinates.h"
#include "mapping/GroundDistance.h"
#include "support/ScriptedUi.h"
#include "support/SurveyFixtures.h"
#include "support/TempDir.h"

namespace {

// Element texts of a KML file by element name; fails on XML that is not well-formed.
std::map<std::string, std::string> ParseKml(const std::string& text) {
  // current is the name of the most recent start element. Non-blank text is appended under that
  // name, so repeated elements of one name have their texts concatenated.
  std::map<std::string, std::string> values;
  QXmlStreamReader xml(QByteArray::fromStdString(text));
  std::string current;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) current = xml.name().toString().toStdString();
    if (xml.isCharacters() && !xml.isWhitespace()) values[current] += xml.text().toString().toStdString();
  }
  // A reader error marks the calling test as failed, while the texts read so far are still
  // returned.
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return values;
}

std::string ReadText(const std::string& path) {
  auto bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

TEST(KmlText, PiecesAreWrittenAsFormatted) {
  CKmlBox box;
  box.north = 45.5;
  box.south = 45.25;
  box.east = -73.5;
  box.west = -73.75;
  // The range is twice the diagonal, so 1000 is written as 2000.0. The LookAt point is the box
  // centre: (45.5 + 45.25) / 2 = 45.375 and (-73.5 + -73.75) / 2 = -73.625.
  box.diagonal = 1000;
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "\n<kml xmlns=\"http://earth.google.com/kml/2.0\">"
      "\n<GroundOverlay>"
      "\n\t<description> two\nlines \n Created Time: 12/13/2026,05:55:02.</description>"
      "\n\t<name> Area </name>"
      "\n\t<LookAt>"
      "\n\t<longitude> -73.62500</longitude>"
      "\n\t<latitude> 45.37500 </latitude>"
      "\n\t<range> 2000.0 </range>"
      "\n\t<tilt> 0 </tilt>"
      "\n <heading> 0 </heading>"
      "\n </LookAt>"
      "\n <visibility>0</visibility>"
      "\n <Icon>"
      "\n<href>Area.bmp</href>"
      "\n </Icon>"
      "\n <LatLonBox>"
      "\n <north> 45.50000 </north>"
      "\n <south> 45.25000 </south>"
      "\n <east> -73.50000 </east>"
      "\n <west>-73.75000 </west>"
      "\n <rotation>0</rotation>"
      "\n </LatLonBox>"
      "\n </GroundOverlay>"
      "\n </kml>";
  EXPECT_EQ(KmlText("Area", "two\nlines", "12/13/2026,05:55:02", box, "Area.bmp"), expected);
}

TEST(KmlText, HostileNamesAndDescriptionsStayText) {
  CKmlBox box;
  // Because the reader decodes entities, getting the raw inputs back shows that '&' and '<' were
  // escaped when written. No script element may appear in the parsed file.
  const std::string text = KmlText("R&D <b>", "<script>alert(1)</script> & more", "t", box, "R&D.bmp");
  auto values = ParseKml(text);
  EXPECT_EQ(values["name"], " R&D <b> ");
  EXPECT_EQ(values["description"], " <script>alert(1)</script> & more \n Created Time: t.");
  EXPECT_EQ(values["href"], "R&D.bmp");
  EXPECT_EQ(values.count("script"), 0u);
}

TEST(KmlPaths, OnlyTheExtensionIsReplacedWhateverItsCase) {
  // A trailing ".kml" in any letter case becomes ".bmp". Any other extension is kept and ".bmp" is
  // appended, and a ".kml" directory is left alone.
  const std::pair<std::string, std::string> cases[] = {
      {"/d/Area.kml", "/d/Area.bmp"},     {"/d/Area.KML", "/d/Area.bmp"},     {"/d/a.kml.kml", "/d/a.kml.bmp"},
      {"/d.kml/area", "/d.kml/area.bmp"}, {"/d/area.txt", "/d/area.txt.bmp"},
  };
  for (const auto& [kml, bmp] : cases) {
    EXPECT_EQ(KmlPicturePath(kml), bmp) << kml;
    EXPECT_NE(KmlPicturePath(kml), kml);
  }
  EXPECT_EQ(KmlDisplayName("Area.KML"), "Area");
  EXPECT_EQ(KmlDisplayName("my.kml.kml"), "my.kml");
  // The proposed name is the text before the first dot, except that a name starting with a dot is
  // kept whole.
  EXPECT_EQ(ProposedExportName("site.two.vws"), "site");
  EXPECT_EQ(ProposedExportName(".hidden"), ".hidden");
}

namespace {

struct KmlDoc {
  CScriptedUi ui;
  CTesselDoc doc{ui};
  // A 40 by 30 green picture, which the export must save at that size.
  QImage snapshot{40, 30, QImage::Format_RGB32};
  KmlDoc() {
    doc.dataKind = kDataGps;
    doc.resultsValid = 1;
    doc.viewOrigin = CDataGeo(45.0, -74.0);
    // A GPS window from (45, -74) spanning 0.5 degrees of latitude and 1 degree of longitude, so
    // the box is 45 to 45.5 north and -74 to -73 east.
    doc.viewSpan = CDataGeo(0.5, 1.0);
    snapshot.fill(Qt::green);
  }
};

}  // namespace

TEST(KmlExport, AcceptedPictureNameIsWrittenBesideTheKmlWithABareHref) {
  CTempDir dir;
  KmlDoc t;
  t.ui.saveFiles.push_back(ChoiceFor(dir.File("Area.KML")));
  t.ui.saveFiles.push_back(ChoiceFor(dir.File("Area.bmp")));
  t.ui.kmlDescriptions.push_back(std::string("first & second"));
  ASSERT_EQ(ExportKml(t.doc, t.snapshot, "Area.vws"), KmlResult::Written);
  // The first dialog proposes "Area" from "Area.vws". The second proposes the chosen KML path with
  // .bmp, and accepting that gives a bare "Area.bmp" href.
  EXPECT_EQ(t.ui.saveInitialNames, (std::vector<std::string>{"Area", dir.File("Area.bmp")}));
  EXPECT_EQ(t.doc.kmlPath, dir.File("Area.KML"));
  auto values = ParseKml(ReadText(dir.File("Area.KML")));
  EXPECT_EQ(values["href"], "Area.bmp");
  EXPECT_EQ(values["name"], " Area ");
  EXPECT_EQ(values["north"], " 45.50000 ");
  EXPECT_EQ(values["west"], "-74.00000 ");
  // The tolerance is just over 0.05 because the range is written with one decimal.
  EXPECT_NEAR(std::stod(values["range"]), 2 * GroundDistance(45.0, -74.0, 45.5, -73.0), 0.051);
  EXPECT_EQ(QImage(QString::fromStdString(dir.File("Area.bmp"))).size(), QSize(40, 30));
}

TEST(KmlExport, AnotherPictureNameGivesAnAbsoluteHref) {
  CTempDir dir;
  std::filesystem::create_directory(dir.Path() / "pictures");
  KmlDoc t;
  const std::string other = (dir.Path() / "pictures" / "overlay.bmp").string();
  t.ui.saveFiles.push_back(ChoiceFor(dir.File("area.kml")));
  t.ui.saveFiles.push_back(ChoiceFor(other));
  // A picture saved outside the KML's folder is referenced by its full path.
  ASSERT_EQ(ExportKml(t.doc, t.snapshot, "area"), KmlResult::Written);
  EXPECT_EQ(ParseKml(ReadText(dir.File("area.kml")))["href"], other);
  EXPECT_TRUE(std::filesystem::exists(other));
}

TEST(KmlExport, CancellingTheNameEndsTheExportAndKeepsThePreviousFile) {
  CTempDir dir;
  KmlDoc t;
  const std::string previous = dir.Write("old.kml", {'x'});
  t.doc.kmlPath = previous;
  // No save choices are queued, so the name dialog is cancelled. The file already at kmlPath stays
  // untouched, and no picture is written.
  EXPECT_EQ(ExportKml(t.doc, t.snapshot, "area"), KmlResult::Cancelled);
  EXPECT_EQ(ReadFileBytes(previous), std::vector<uint8_t>{'x'});
  EXPECT_FALSE(std::filesystem::exists(dir.File("old.bmp")));
}

TEST(KmlExport, ThePictureNeverTakesTheKmlsOwnPath) {
  CTempDir dir;
  KmlDoc t;
  t.ui.saveFiles.push_back(ChoiceFor(dir.File("area.kml")));
  // Choosing the KML's own path for the picture puts the picture at area.bmp instead, so it never
  // overwrites the KML.
  t.ui.saveFiles.push_back(ChoiceFor(dir.File("area.kml")));
  ASSERT_EQ(ExportKml(t.doc, t.snapshot, "area"), KmlResult::Written);
  EXPECT_EQ(ParseKml(ReadText(dir.File("area.kml")))["href"], "area.bmp");
  EXPECT_TRUE(std::filesystem::exists(dir.File("area.bmp")));
}

TEST(KmlExport, TheBoxIsTheVisiblePartOfTheWorldWindow) {
  KmlDoc t;
  CSilentFeedback silent;
  auto whole = KmlBox(t.doc, CVisibleWindow{}, silent);
  ASSERT_TRUE(whole);
  EXPECT_DOUBLE_EQ(whole->south, 45.0);
  EXPECT_DOUBLE_EQ(whole->east, -73.0);
  // Fractions are given as x0, y0, x1, y1 of the window: west is -74 + 0.5 × 1 = -73.5, south is
  // 45 + 0.25 × 0.5 = 45.125 and north is 45 + 0.75 × 0.5 = 45.375. The diagonal is the ground
  // distance from south-west to north-east.
  auto zoomed = KmlBox(t.doc, CVisibleWindow{0.5, 0.25, 1.0, 0.75}, silent);
  ASSERT_TRUE(zoomed);
  EXPECT_DOUBLE_EQ(zoomed->west, -73.5);
  EXPECT_DOUBLE_EQ(zoomed->east, -73.0);
  EXPECT_DOUBLE_EQ(zoomed->south, 45.125);
  EXPECT_DOUBLE_EQ(zoomed->north, 45.375);
  EXPECT_DOUBLE_EQ(zoomed->diagonal, GroundDistance(45.125, -73.5, 45.375, -73.0));
}

TEST(KmlExport, RefusesWithoutGpsDataPictureOrMapFrame) {
  {
    KmlDoc t;
    // Each refusal happens before any dialog, with its own result code.
    t.doc.dataKind = kDataCsd;
    EXPECT_EQ(ExportKml(t.doc, t.snapshot, "a"), KmlResult::NoGpsData);
  }
  {
    KmlDoc t;
    t.snapshot = QImage();
    EXPECT_EQ(ExportKml(t.doc, t.snapshot, "a"), KmlResult::NoPicture);
  }
  {
    KmlDoc t;
    t.doc.planarPositions = 1;  // local metres without a map to turn them into degrees
    EXPECT_EQ(ExportKml(t.doc, t.snapshot, "a"), KmlResult::NoMapFrame);
  }
}

TEST(KmlExport, PlanarWindowsAreTurnedIntoDegreesThroughTheMap) {
  KmlDoc t;
  LoadSimpleMap(t.doc, 45.5, -74.0, 10000, 4000);  // 1 m per pixel, 4000 rows
  t.doc.planarPositions = 1;
  // The local window is y from 100 to 400 and x from 200 to 600. Its corners go through LocalToGeo
  // with x first, and the diagonal is hypot(400, 300) = 500 in world units.
  t.doc.viewOrigin = CDataGeo(100, 200);  // y, x in metres
  t.doc.viewSpan = CDataGeo(300, 400);
  CSilentFeedback silent;
  auto box = KmlBox(t.doc, CVisibleWindow{}, silent);
  ASSERT_TRUE(box);
  double west = 0, south = 0, east = 0, north = 0;
  ASSERT_TRUE(LocalToGeo(t.doc, 200, 100, west, south, silent));
  ASSERT_TRUE(LocalToGeo(t.doc, 600, 400, east, north, silent));
  EXPECT_DOUBLE_EQ(box->west, west);
  EXPECT_DOUBLE_EQ(box->south, south);
  EXPECT_DOUBLE_EQ(box->east, east);
  EXPECT_DOUBLE_EQ(box->north, north);
  EXPECT_GT(north, south);
  EXPECT_GT(east, west);
  EXPECT_DOUBLE_EQ(box->diagonal, 500);  // world units, whatever the unit
}

TEST(KmlExport, ThePictureDialogSaysSoAndTheStatusBarSaysWhereBothWent) {
  CTempDir dir;
  KmlDoc t;
  t.ui.saveFiles.push_back(ChoiceFor(dir.File("Site.kml")));
  t.ui.saveFiles.push_back(ChoiceFor(dir.File("Site.bmp")));
  // "Site.two.vws" proposes "Site". The picture dialog has its own title and proposes the KML path
  // with .bmp, and one status text names both saved files.
  ASSERT_EQ(ExportKml(t.doc, t.snapshot, "Site.two.vws"), KmlResult::Written);
  ASSERT_EQ(t.ui.saveDialogs.size(), 2u);
  EXPECT_EQ(t.ui.saveDialogs[0].initialName, "Site");
  EXPECT_EQ(t.ui.saveDialogs[0].defaultExtension, "kml");
  EXPECT_EQ(t.ui.saveDialogs[1].initialName, dir.File("Site.bmp"));
  EXPECT_EQ(t.ui.saveDialogs[1].title, kKmlPictureTitle);
  EXPECT_NE(t.ui.saveDialogs[1].title.find("picture"), std::string::npos);
  EXPECT_NE(t.ui.saveDialogs[0].title, t.ui.saveDialogs[1].title);
  EXPECT_EQ(t.ui.statusTexts, std::vector<std::string>{"Saved the KML file to " + dir.File("Site.kml") +
                                                         " and its picture to " + dir.File("Site.bmp")});
  // A cancelled export says nothing.
  KmlDoc cancelled;
  EXPECT_EQ(ExportKml(cancelled.doc, cancelled.snapshot, "Site"), KmlResult::Cancelled);
  EXPECT_TRUE(cancelled.ui.statusTexts.empty());
}

namespace {

// A map turned by `degrees` (counter-clockwise) around (lat0, lon0), 10000 pixels a degree.
void TurnedMap(CTesselData& doc, double lat0, double lon0, double degrees, int heightPx) {
  const double s = 10000, a = degrees * 3.14159265358979 / 180;
  doc.mapLoaded = 1;
  doc.mapKind = kMapGeo;
  doc.mapTransform = {};
  // px = s (cos a dlon + sin a dlat); py = heightPx + s (sin a dlon - cos a dlat)
  doc.mapTransform[0] = s * std::sin(a);
  doc.mapTransform[1] = s * std::cos(a);
  doc.mapTransform[3] = -(doc.mapTransform[0] * lat0 + doc.mapTransform[1] * lon0);
  doc.mapTransform[4] = -s * std::cos(a);
  doc.mapTransform[5] = s * std::sin(a);
  doc.mapTransform[7] = heightPx - (doc.mapTransform[4] * lat0 + doc.mapTransform[5] * lon0);
  doc.metresPerPixelX = 1;
  doc.metresPerPixelY = 1;
  doc.mapHeightPx = heightPx;
  doc.mapWidthPx = heightPx;
}

// The overlay's outline as GDAL's LIBKML driver reads it.
std::vector<std::pair<double, double>> OutlineByLibkml(const std::string& path) {
  // Only the LIBKML driver may open the file. A missing layer, missing feature or non-polygon
  // geometry returns no points, so the caller's size assertion fails instead of dereferencing
  // null.
  GDALAllRegister();
  const char* drivers[] = {"LIBKML", nullptr};
  std::unique_ptr<GDALDataset> ds(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR, drivers));
  std::vector<std::pair<double, double>> points;
  if (!ds || ds->GetLayerCount() < 1) return points;
  OGRLayer* layer = ds->GetLayer(0);
  layer->ResetReading();
  OGRFeatureUniquePtr feature(layer->GetNextFeature());
  if (!feature || !feature->GetGeometryRef()) return points;
  const OGRGeometry* g = feature->GetGeometryRef();
  if (wkbFlatten(g->getGeometryType()) != wkbPolygon) return points;
  const OGRLinearRing* ring = g->toPolygon()->getExteriorRing();
  for (int k = 0; k < ring->getNumPoints(); ++k) points.push_back({ring->getX(k), ring->getY(k)});
  return points;
}

}  // namespace

// On a turned map the picture is placed by its four corners, and GDAL puts each data
// corner within one picture pixel of where the map frame says it is; a north-up map keeps
// its box. A zoomed window is placed by its own corners.
TEST(KmlExport, TurnedMapsPlaceThePictureByItsCorners) {
  // Crosses a 15 degree turn with a north-up map, and the whole view with a zoomed part. A turned
  // map must be placed by gx:LatLonQuad corners, and a north-up one by LatLonBox only.
  for (double degrees : {15.0, 0.0}) {
    for (CVisibleWindow visible : {CVisibleWindow{}, CVisibleWindow{0.25, 0.5, 0.75, 1.0}}) {
      CTempDir dir;
      KmlDoc t;
      TurnedMap(t.doc, 45.5, -74.0, degrees, 4000);
      t.doc.planarPositions = 1;
      t.doc.viewOrigin = CDataGeo(100, 200);
      t.doc.viewSpan = CDataGeo(300, 400);
      t.snapshot = QImage(400, 300, QImage::Format_RGB32);
      t.snapshot.fill(Qt::green);
      t.ui.saveFiles.push_back(ChoiceFor(dir.File("turned.kml")));
      t.ui.saveFiles.push_back(ChoiceFor(dir.File("turned.bmp")));
      ASSERT_EQ(ExportKml(t.doc, t.snapshot, "turned", visible), KmlResult::Written);
      const std::string text = ReadText(dir.File("turned.kml"));
      ParseKml(text);
      EXPECT_EQ(text.find("gx:LatLonQuad") != std::string::npos, degrees != 0) << text;
      EXPECT_EQ(text.find("<LatLonBox>") != std::string::npos, degrees == 0) << text;

      const auto outline = OutlineByLibkml(dir.File("turned.kml"));
      ASSERT_GE(outline.size(), 4u) << text;
      // The visible part in local units. For {0.25, 0.5, 0.75, 1.0} this is x from 300 to 500 and
      // y from 250 to 400.
      const double x0 = 200 + visible.x0 * 400, x1 = 200 + visible.x1 * 400;
      const double y0 = 100 + visible.y0 * 300, y1 = 100 + visible.y1 * 300;
      const double xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
      CSilentFeedback silent;
      double pixel = 0;  // the picture's pixel in degrees (square pixels of the frame)
      {
        double lonA = 0, latA = 0, lonB = 0, latB = 0;
        LocalToGeo(t.doc, x0, y0, lonA, latA, silent);
        LocalToGeo(t.doc, x1, y0, lonB, latB, silent);
        // The geographic length of the top edge divided by the picture's 400 columns gives the
        // tolerance used for every corner.
        pixel = std::hypot(lonB - lonA, latB - latA) / 400;
      }
      for (int k = 0; k < 4; ++k) {
        double lon = 0, lat = 0;
        ASSERT_TRUE(LocalToGeo(t.doc, xs[k], ys[k], lon, lat, silent));
        double nearest = 1e9;
        // The corner must lie within one picture pixel of the nearest outline vertex that GDAL
        // read.
        for (const auto& p : outline) nearest = std::min(nearest, std::hypot(p.first - lon, p.second - lat));
        EXPECT_LT(nearest, pixel) << degrees << " degrees, corner " << k;
      }
    }
  }
}

// A picture that cannot be written is no KML: the export says so and writes none.
TEST(KmlExport, APictureThatCannotBeWrittenIsAFailure) {
  CTempDir dir;
  KmlDoc t;
  t.ui.saveFiles.push_back(ChoiceFor(dir.File("area.kml")));
  t.ui.saveFiles.push_back(ChoiceFor(dir.File("missing/folder/area.bmp")));
  // A picture folder that does not exist makes the export return NoPicture with one message and no
  // KML file.
  EXPECT_EQ(ExportKml(t.doc, t.snapshot, "area"), KmlResult::NoPicture);
  EXPECT_FALSE(std::filesystem::exists(dir.File("area.kml")));
  ASSERT_EQ(t.ui.messages.size(), 1u);
}

// The reference is the picture's name as a URL: no blanks around it, '#' and '%' encoded.
TEST(KmlText, TheHrefIsTheBareEncodedName) {
  CKmlBox box;
  box.north = 1, box.east = 1;
  // Blanks inside the name stay as they are, '#' becomes %23 and '%' becomes %25, and nothing pads
  // the href.
  const std::string text = KmlText("a", "", "t", box, "k #1 50%.bmp");
  EXPECT_NE(text.find("<href>k %231 50%25.bmp</href>"), std::string::npos) << text;
}
