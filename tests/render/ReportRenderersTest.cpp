/*
 * Tests of the survey and CW report pictures drawn from a small processed CSD walk: each picture
 * is fitted to the station's 100 x 100 reading box, and the tests check its size, single pixels of
 * the path and of the station drawings, and that the document's view and data boxes come back
 * unchanged. CReportFixture builds the walk, Pixel maps a world point to a picture pixel, and
 * IconAt compares a 32 x 32 patch with the marker icon.
 */
#include "render/ReportRenderers.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "document/TesselDoc.h"
#include "render/GraphPictures.h"
#include "support/ScriptedUi.h"

namespace {

// The tests expect these back in the pictures as QColor(200, 0, 0) and QColor(0, 0, 200).
const COLORREF kPathColour = MakeRgb(200, 0, 0);
const COLORREF kStationColour = MakeRgb(0, 0, 200);
const QColor kWhite(Qt::white);

// A processed CSD walk on no map: one file of three points (a start/end pair and a lone
// start), a station whose reading box is the 100 x 100 square the picture is fitted to.
struct CReportFixture {
  // Declared before doc because doc is built from it, and members are built in declaration order.
  CScriptedUi ui;
  CTesselDoc doc{ui};
  CReportFixture() {
    doc.planarPositions = 1;
    doc.resultsValid = 1;
    doc.dataKind = kDataCsd;
    doc.lineWidth = 1;
    doc.overlayAlpha = 255;
    doc.dataFiles.emplace_back("walk.csd", "/logs/walk.csd", kFileCsd);
    // Each reading's first coordinate is the picture's upward one: (10, 90) is found at Pixel(90,
    // 10), and the station at (30, 50) at Pixel(50, 30).
    doc.readingsAll = {CData(10, 10, -70, 1), CData(10, 90, -70, 1), CData(90, 10, -70, 1)};
    doc.pathPointCounts = {3};
    doc.pathColours = {kPathColour};
    CAPInfo bs;
    bs.isSelected = 1;
    bs.colour = kStationColour;
    bs.coverageOrigin = {0, 0};
    bs.coverageExtent = {100, 100};
    bs.position = {30, 50};
    doc.baseStations.push_back(bs);
    doc.channels.emplace_back();
  }
  CAPInfo& Station() { return doc.baseStations.front(); }
};

// Pixel of a world point in a picture fitted to the 100 x 100 square.
QPoint Pixel(double x, double y, int width, int height) {
  // Maps 0..100 onto pixels 0..width-1 and flips y so that 0 is the bottom row; Pixel(50, 10, 800,
  // 500) gives x = int(399.5) = 399 and y = int(499 - 49.9) = 449.
  return QPoint(int(x * (width - 1) / 100), int((height - 1) - y * (height - 1) / 100));
}

// Exact equality, so the patch matches only if nothing but the icon was drawn over white there.
bool IconAt(const QImage& image, QPoint centre) {
  QImage expected(32, 32, QImage::Format_RGB32);
  expected.fill(Qt::white);
  QPainter(&expected).drawImage(0, 0, MarkerIcon(185));
  return image.copy(centre.x() - 16, centre.y() - 16, 32, 32) == expected;
}

}  // namespace

// The window and data box are set far from the fitted square, so restoring them is seen in all
// four values.
TEST(ReportRenderers, PicturesHaveTheReportSizesAndLeaveTheGraphsWindowAsItWas) {
  CReportFixture f;
  f.doc.viewOrigin = {-500, -500};
  f.doc.viewSpan = {3000, 3000};
  f.doc.dataOrigin = {10, 20};
  f.doc.dataExtent = {30, 40};
  // Each picture is fitted to the 100 x 100 square it shows (its path lies where the fit
  // puts it), and the graph gets its own window and data box back.
  const QImage survey = RenderSurveyPicture(f.doc, kCoveragePower, false, false, false, true);
  EXPECT_EQ(survey.size(), QSize(800, 500));
  EXPECT_EQ(survey.pixelColor(Pixel(50, 10, 800, 500)), QColor(200, 0, 0));
  const QImage cw = RenderCwPicture(f.doc, false, false, true, false);
  EXPECT_EQ(cw.size(), QSize(800, 600));
  EXPECT_EQ(cw.pixelColor(Pixel(50, 10, 800, 600)), QColor(200, 0, 0));
  (void)RenderSurveyPicture(f.doc, kCoveragePower, false, true, false, false);  // fitted to the stations
  (void)RenderCwPicture(f.doc, false, true, false, true);
  EXPECT_EQ(f.doc.viewOrigin, CDataGeo(-500, -500));
  EXPECT_EQ(f.doc.viewSpan, CDataGeo(3000, 3000));
  EXPECT_EQ(f.doc.dataOrigin, CDataGeo(10, 20));
  EXPECT_EQ(f.doc.dataExtent, CDataGeo(30, 40));
}

// The first pair runs through (50, 10); the step from its end to the lone start runs through (50,
// 50), drawn on the survey but white on the CW picture.
TEST(ReportRenderers, SurveyPathJoinsEveryPairButTheCwPathKeepsTheCsdGaps) {
  CReportFixture f;
  const QImage survey = RenderSurveyPicture(f.doc, kCoveragePower, false, false, false, true);
  const QImage cw = RenderCwPicture(f.doc, false, false, true, false);
  const QColor path(200, 0, 0);
  EXPECT_EQ(survey.pixelColor(Pixel(50, 10, 800, 500)), path);
  EXPECT_EQ(survey.pixelColor(Pixel(50, 50, 800, 500)), path);  // the gap between pairs
  EXPECT_EQ(cw.pixelColor(Pixel(50, 10, 800, 600)), path);
  EXPECT_EQ(cw.pixelColor(Pixel(50, 50, 800, 600)), kWhite);
}

// The station is located and selected but the marker switch is off; only the CW picture's third
// argument and the station's selection change the outcome.
TEST(ReportRenderers, SurveyMarkersIgnoreTheMarkerSwitchAndCwMarkersFollowTheirParameter) {
  CReportFixture f;
  f.doc.showBsMarkers = 0;
  f.Station().isLocated = 1;
  EXPECT_TRUE(IconAt(RenderSurveyPicture(f.doc, kCoveragePower, false, false, false, false), Pixel(50, 30, 800, 500)));
  EXPECT_TRUE(IconAt(RenderCwPicture(f.doc, false, true, true, false), Pixel(50, 30, 800, 600)));
  EXPECT_FALSE(IconAt(RenderCwPicture(f.doc, false, false, true, false), Pixel(50, 30, 800, 600)));
  f.Station().isSelected = 0;
  EXPECT_FALSE(IconAt(RenderSurveyPicture(f.doc, kCoveragePower, false, false, false, false), Pixel(50, 30, 800, 500)));
}

// With twenty points the station is drawn as dots: in station blue at full overlay alpha, and not
// at all, leaving white, at zero.
TEST(ReportRenderers, SurveyDotsOfAFewPointStationBlendWithTheOverlayAlpha) {
  for (int alpha : {255, 0}) {
    CReportFixture f;
    f.doc.overlayAlpha = alpha;
    f.Station().points.assign(20, CData(70, 30, -70, 1));
    const QImage image = RenderSurveyPicture(f.doc, kCoveragePower, false, true, false, false);
    EXPECT_EQ(image.pixelColor(Pixel(30, 70, 800, 500)), alpha ? QColor(0, 0, 200) : kWhite) << alpha;
  }
}

// One point more than the dot test: the bitmap's green fills the whole box, at the dots and far
// from them.
TEST(ReportRenderers, SurveyCoverageOfALargeStationIsItsBitmapOverItsBox) {
  CReportFixture f;
  f.Station().points.assign(21, CData(70, 30, -70, 1));
  f.Station().coverageBitmap = std::make_unique<CRaster>(4, 4, MakeRgb(0, 150, 0));
  const QImage image = RenderSurveyPicture(f.doc, kCoveragePower, false, true, false, false);
  EXPECT_EQ(image.pixelColor(Pixel(30, 70, 800, 500)), QColor(0, 150, 0));
  EXPECT_EQ(image.pixelColor(Pixel(80, 20, 800, 500)), QColor(0, 150, 0));
}
