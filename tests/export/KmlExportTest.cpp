#include <gtest/gtest.h>

#include <QXmlStreamReader>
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
  std::map<std::string, std::string> values;
  QXmlStreamReader xml(QByteArray::fromStdString(text));
  std::string current;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) current = xml.name().toString().toStdString();
    if (xml.isCharacters() && !xml.isWhitespace()) values[current] += xml.text().toString().toStdString();
  }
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
      "\n<href> Area.bmp </href>"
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
  const std::string text = KmlText("R&D <b>", "<script>alert(1)</script> & more", "t", box, "R&D.bmp");
  auto values = ParseKml(text);
  EXPECT_EQ(values["name"], " R&D <b> ");
  EXPECT_EQ(values["description"], " <script>alert(1)</script> & more \n Created Time: t.");
  EXPECT_EQ(values["href"], " R&D.bmp ");
  EXPECT_EQ(values.count("script"), 0u);
}

TEST(KmlPaths, OnlyTheExtensionIsReplacedWhateverItsCase) {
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
  EXPECT_EQ(ProposedExportName("site.two.vws"), "site");
  EXPECT_EQ(ProposedExportName(".hidden"), ".hidden");
}

namespace {

struct KmlDoc {
  CScriptedUi ui;
  CTesselDoc doc{ui};
  QImage snapshot{40, 30, QImage::Format_RGB32};
  KmlDoc() {
    doc.dataKind = kDataGps;
    doc.resultsValid = 1;
    doc.viewOrigin = CDataGeo(45.0, -74.0);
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
  EXPECT_EQ(t.ui.saveInitialNames, (std::vector<std::string>{"Area", dir.File("Area.bmp")}));
  EXPECT_EQ(t.doc.kmlPath, dir.File("Area.KML"));
  auto values = ParseKml(ReadText(dir.File("Area.KML")));
  EXPECT_EQ(values["href"], " Area.bmp ");
  EXPECT_EQ(values["name"], " Area ");
  EXPECT_EQ(values["north"], " 45.50000 ");
  EXPECT_EQ(values["west"], "-74.00000 ");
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
  ASSERT_EQ(ExportKml(t.doc, t.snapshot, "area"), KmlResult::Written);
  EXPECT_EQ(ParseKml(ReadText(dir.File("area.kml")))["href"], " " + other + " ");
  EXPECT_TRUE(std::filesystem::exists(other));
}

TEST(KmlExport, CancellingTheNameEndsTheExportAndKeepsThePreviousFile) {
  CTempDir dir;
  KmlDoc t;
  const std::string previous = dir.Write("old.kml", {'x'});
  t.doc.kmlPath = previous;
  EXPECT_EQ(ExportKml(t.doc, t.snapshot, "area"), KmlResult::Cancelled);
  EXPECT_EQ(ReadFileBytes(previous), std::vector<uint8_t>{'x'});
  EXPECT_FALSE(std::filesystem::exists(dir.File("old.bmp")));
}

TEST(KmlExport, ThePictureNeverTakesTheKmlsOwnPath) {
  CTempDir dir;
  KmlDoc t;
  t.ui.saveFiles.push_back(ChoiceFor(dir.File("area.kml")));
  t.ui.saveFiles.push_back(ChoiceFor(dir.File("area.kml")));
  ASSERT_EQ(ExportKml(t.doc, t.snapshot, "area"), KmlResult::Written);
  EXPECT_EQ(ParseKml(ReadText(dir.File("area.kml")))["href"], " area.bmp ");
  EXPECT_TRUE(std::filesystem::exists(dir.File("area.bmp")));
}

TEST(KmlExport, TheBoxIsTheVisiblePartOfTheWorldWindow) {
  KmlDoc t;
  CSilentFeedback silent;
  auto whole = KmlBox(t.doc, CVisibleWindow{}, silent);
  ASSERT_TRUE(whole);
  EXPECT_DOUBLE_EQ(whole->south, 45.0);
  EXPECT_DOUBLE_EQ(whole->east, -73.0);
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
  ASSERT_EQ(ExportKml(t.doc, "Site.two.vws"), KmlResult::Written);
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
  EXPECT_EQ(ExportKml(cancelled.doc, "Site"), KmlResult::Cancelled);
  EXPECT_TRUE(cancelled.ui.statusTexts.empty());
}
