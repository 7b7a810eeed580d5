/*
 * Checks the coverage drawing functions by building document state in a fixture, calling one
 * drawing function and sampling pixels of the result. DrawChannelCoverage and DrawContourLines
 * paint straight onto a QPainter over a white image. DrawCoverageLayer, DrawCellRadiusDiscs,
 * DrawThresholdAreas and DrawMultiLevelAreas fill a CGraphSurfaces whose composite starts white.
 * Blended results are predicted by OnWhite, a constant-alpha blend over white, and compared
 * through Near, which allows small rounding differences. Layers that are drawn rather than blended
 * are compared exactly.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdlib>

#include "document/TesselDoc.h"
#include "render/CoverageDrawing.h"
#include "support/ScriptedUi.h"

namespace {

// A 100 x 100 world on a 101 x 101 surface: world (x, y) is pixel (x, 100 - y).
struct CCoverageFixture : ::testing::Test {
  CScriptedUi ui;
  CTesselDoc doc{ui};
  // Filled white in the constructor, so any pixel a test expects untouched reads as kWhite.
  QImage screenImage{101, 101, QImage::Format_RGB32};
  QPainter idle;  // the layers that blend do not touch the screen

  CCoverageFixture() {
    // A non-zero value treats positions as plain world units; the latitude and longitude test
    // clears it to switch to ground distances.
    doc.planarPositions = 1;
    doc.viewOrigin = {0, 0};
    // CDataGeo takes y before x, so this is a 100 by 100 window from the origin, one unit per
    // pixel on the 101-pixel surface.
    doc.viewSpan = {100, 100};
    screenImage.fill(Qt::white);
  }
  // A default CVisibleWindow shows the whole view. Passing a zero size makes the drawing fall back
  // to the document's client size, as the last test checks.
  CGraphFrame Frame(int w = 101, int h = 101) const { return CGraphFrame::Make(doc, CVisibleWindow{}, w, h); }

  // Adds one selected station with its points and coverage rectangle, plus an empty channel, so
  // that station k pairs with channel k.
  CAPInfo& AddStation(COLORREF colour, int points, CDataGeo origin, CDataGeo extent) {
    CAPInfo bs;
    bs.isSelected = 1;
    bs.colour = colour;
    // The points cluster two units inside the rectangle's lower-left corner, spread over three
    // columns by i % 3; for origin {20, 20} they lie at x 22..24, y 22.
    for (int i = 0; i < points; ++i) bs.points.emplace_back(origin.y + 2, origin.x + 2 + i % 3, -70, 1);
    bs.coverageOrigin = origin;
    bs.coverageExtent = extent;
    doc.baseStations.push_back(bs);
    doc.channels.emplace_back();
    // Returns the stored station so a test can change it after adding it.
    return doc.baseStations.back();
  }
  // One level area of one colour in a station's channel.
  void OneLevelArea(size_t channel, const CData_Area& area, COLORREF colour) {
    // Replaces the channel's areas so that level 0 takes exactly this one area in this colour.
    doc.channels[channel].areas = {area};
    doc.channels[channel].levelAreaCounts = {1};
    doc.channels[channel].levelColours = {colour};
  }
};

// Lists the corners anticlockwise in world space, in parallel xs and ys arrays with a vertex count
// of four.
CData_Area Square(double x0, double y0, double x1, double y1) {
  CData_Area a;
  a.xs = {x0, x1, x1, x0};
  a.ys = {y0, y0, y1, y1};
  a.vertexCount = 4;
  return a;
}

// A colour group: count consecutive items drawn in one RGB colour.
CData_Pos Group(int count, int r, int g, int b) {
  CData_Pos p;
  p.count = count;
  p.red = r;
  p.green = g;
  p.blue = b;
  return p;
}

// Source-over of a colour on white with constant alpha 200.
QColor OnWhite(const QColor& c, int alpha = 200) {
  // The +127 rounds to nearest. For pure red at alpha 200, red stays (255 * 200 + 255 * 55 + 127)
  // / 255 = 255, while green and blue become (14025 + 127) / 255 = 55, giving (255, 55, 55).
  auto mix = [&](int v) { return (v * alpha + 255 * (255 - alpha) + 127) / 255; };
  return QColor(mix(c.red()), mix(c.green()), mix(c.blue()));
}

::testing::AssertionResult Near(const QColor& actual, const QColor& expected) {
  // Each channel may differ by up to 2, which absorbs rounding in the blend.
  if (std::abs(actual.red() - expected.red()) <= 2 && std::abs(actual.green() - expected.green()) <= 2 &&
      std::abs(actual.blue() - expected.blue()) <= 2)
    return ::testing::AssertionSuccess();
  // The failure message names both colours in #rrggbb form.
  return ::testing::AssertionFailure() << actual.name().toStdString() << " is not " << expected.name().toStdString();
}

const QColor kWhite(Qt::white);

}  // namespace

// Levels are walked in order, and each takes its count of areas from where the previous level
// stopped.
TEST_F(CCoverageFixture, ChannelCoverageWalksTheLevelsAndALevelWithoutAreasConsumesNone) {
  CChanInfo ch;
  // Level 0 takes the first square in red and level 1 takes none, so the second square goes to
  // level 2 in blue.
  ch.areas = {Square(10, 10, 20, 20), Square(30, 30, 40, 40)};
  ch.levelAreaCounts = {1, 0, 1, 0, 0, 0, 0, 0, 0, 7};  // the 7 are not there: nothing more is drawn
  ch.levelColours = {MakeRgb(255, 0, 0), MakeRgb(0, 255, 0), MakeRgb(0, 0, 255)};
  ch.contours = {CData_Contour(50, 80, 90, 80)};
  // The single contour belongs to level 1, so it is drawn in level 1's green even though that
  // level has no areas.
  ch.levelContourCounts = {0, 1};
  doc.channels.push_back(ch);

  QPainter p(&screenImage);
  DrawChannelCoverage(doc, p, 0, Frame());
  p.end();
  EXPECT_EQ(screenImage.pixelColor(15, 85), QColor(255, 0, 0));
  EXPECT_EQ(screenImage.pixelColor(35, 65), QColor(0, 0, 255));  // level 2, not level 1's green
  EXPECT_EQ(screenImage.pixelColor(70, 20), QColor(0, 255, 0));  // the contour of level 1
  // Five units above the contour the image is still white, so the contour is a thin line.
  EXPECT_EQ(screenImage.pixelColor(70, 25), kWhite);
}

// Nine points draw the station's dots in its own colour and no levels. From ten points the
// levelled coverage is blended instead, and it covers the dots' place too.
TEST_F(CCoverageFixture, NinePointsShowDotsAndTenPointsShowTheLevelledCoverage) {
  struct Case {
    int points;
    QColor atDot;     // where the dots are
    QColor atSquare;  // inside the station's level square, away from the dots
  };
  const QColor red(255, 0, 0), blue(0, 0, 255);
  for (const Case& c : {Case{9, OnWhite(red), kWhite}, Case{10, OnWhite(blue), OnWhite(blue)}}) {
    SCOPED_TRACE(c.points);
    // Each case starts from empty station and channel lists, so channel 0 belongs to this case's
    // station.
    doc.baseStations.clear();
    doc.channels.clear();
    AddStation(MakeRgb(255, 0, 0), c.points, {20, 20}, {40, 40});
    OneLevelArea(0, Square(20, 20, 60, 60), MakeRgb(0, 0, 255));
    CGraphSurfaces s(idle, 101, 101);
    DrawCoverageLayer(doc, s, Frame(), 200);
    // Points at (22..24, 22): pixels (22..24, 78); a dot of radius lineWidth + 4 = 5.
    EXPECT_TRUE(Near(s.composite.pixelColor(23, 78), c.atDot));
    EXPECT_TRUE(Near(s.composite.pixelColor(26, 74), c.atDot));
    EXPECT_TRUE(Near(s.composite.pixelColor(45, 50), c.atSquare));
    EXPECT_EQ(s.composite.pixelColor(90, 10), kWhite);  // outside every station's rectangle
  }
}

// The station rectangle starts at x = -10, left of the window, yet the blend reaches pixel 0; past
// x 30 the image stays white.
TEST_F(CCoverageFixture, AStationAtTheLeftEdgeIsBlendedFromTheEdge) {
  // Ten points: the level square from x = -10 shows from pixel 0 on.
  AddStation(MakeRgb(255, 0, 0), 10, {20, -10}, {40, 40});
  OneLevelArea(0, Square(-10, 20, 30, 60), MakeRgb(0, 0, 255));
  CGraphSurfaces s(idle, 101, 101);
  DrawCoverageLayer(doc, s, Frame(), 200);
  EXPECT_TRUE(Near(s.composite.pixelColor(0, 50), OnWhite(QColor(0, 0, 255))));
  EXPECT_TRUE(Near(s.composite.pixelColor(29, 50), OnWhite(QColor(0, 0, 255))));
  EXPECT_EQ(s.composite.pixelColor(35, 50), kWhite);
}

TEST_F(CCoverageFixture, FewPointsAreBlendedOverTheClampedRectangle) {
  // Dots at both edges of a window-wide station: left is clamped to 5, so the blend runs
  // from 0 to W - 5 and the dot at the right edge stays out of it.
  CAPInfo& bs = AddStation(MakeRgb(255, 0, 0), 0, {20, -20}, {60, 140});
  // Points at y 50 with x 1 and x 99, the window's two edges.
  bs.points = {CData(50, 1, -70, 1), CData(50, 99, -70, 1)};
  CGraphSurfaces s(idle, 101, 101);
  DrawCoverageLayer(doc, s, Frame(), 200);
  EXPECT_TRUE(Near(s.composite.pixelColor(0, 50), OnWhite(QColor(255, 0, 0))));
  EXPECT_TRUE(Near(s.composite.pixelColor(95, 50), OnWhite(QColor(255, 0, 0))));
  EXPECT_EQ(s.composite.pixelColor(97, 50), kWhite);
  EXPECT_EQ(s.composite.pixelColor(99, 50), kWhite);
}

// A zero-width coverage extent draws nothing, even with twelve points and a level area inside it.
TEST_F(CCoverageFixture, ADegenerateRectangleWithEnoughPointsDrawsNothing) {
  AddStation(MakeRgb(255, 0, 0), 12, {20, 20}, {0, 40});
  doc.channels[0].areas = {Square(20, 20, 60, 60)};
  doc.channels[0].levelAreaCounts = {1};
  CGraphSurfaces s(idle, 101, 101);
  DrawCoverageLayer(doc, s, Frame(), 200);
  EXPECT_EQ(s.composite.pixelColor(40, 60), kWhite);
}

// With coverage ready on CSD data, the combined areas are drawn instead of any station's coverage.
TEST_F(CCoverageFixture, ACombinedResultReplacesTheStationLayer) {
  AddStation(MakeRgb(255, 0, 0), 12, {20, 20}, {40, 40});
  OneLevelArea(0, Square(20, 20, 60, 60), MakeRgb(0, 0, 255));
  doc.coverageReady = 1;
  doc.dataKind = kDataCsd;
  doc.combinedAreas = {Square(70, 70, 90, 90)};
  // Only level 3 has an area, so the square takes colour scale B's fourth entry.
  doc.combinedAreaCounts = {0, 0, 0, 1};
  CGraphSurfaces s(idle, 101, 101);
  DrawCoverageLayer(doc, s, Frame(), 200);
  EXPECT_EQ(s.composite.pixelColor(40, 60), kWhite);  // no per-station coverage at all
  EXPECT_EQ(s.composite.pixelColor(80, 20), QColorOf(doc.colourScaleB[3]));  // drawn, not blended
}

// For GPS data the kind and variant pick one of five prepared bitmaps, which is stretched over the
// data rectangle and copied without blending.
TEST_F(CCoverageFixture, GpsCoveragePictureFollowsKindAndVariantButOverlapIgnoresTheVariant) {
  doc.coverageReady = 1;
  doc.dataKind = kDataGps;
  doc.dataOrigin = {20, 20};
  doc.dataExtent = {40, 40};
  const COLORREF colours[5] = {MakeRgb(255, 0, 0), MakeRgb(0, 255, 0), MakeRgb(0, 0, 255), MakeRgb(255, 255, 0),
                               MakeRgb(0, 255, 255)};
  // Each slot gets a distinct plain colour, so the sampled pixel shows which slot was drawn.
  for (int slot = 0; slot < 5; ++slot) doc.coverageBitmaps[size_t(slot)] = std::make_shared<CRaster>(4, 4, colours[slot]);
  struct Case {
    int kind, variant, slot;
  };
  // Kind 1 is power and kind 2 is SNR, each with an alternative bitmap for variant 1; kind 3 picks
  // the overlap bitmap for both variants.
  for (const Case& c : {Case{1, 0, kBitmapPower}, Case{1, 1, kBitmapPowerAlt}, Case{2, 0, kBitmapSnr},
                        Case{2, 1, kBitmapSnrAlt}, Case{3, 0, kBitmapOverlap}, Case{3, 1, kBitmapOverlap}}) {
    SCOPED_TRACE(testing::Message() << c.kind << "/" << c.variant);
    doc.coverageKind = c.kind;
    doc.coverageVariant = c.variant;
    CGraphSurfaces s(idle, 101, 101);
    DrawCoverageLayer(doc, s, Frame(), 200);
    EXPECT_EQ(s.composite.pixelColor(40, 60), QColorOf(colours[c.slot]));  // a plain copy
    // Pixel (10, 60) is world x 10, left of the data rectangle, so it stays white.
    EXPECT_EQ(s.composite.pixelColor(10, 60), kWhite);
  }
}

// Besides a slope and a radius, a disc needs at least 80 points: the second station, with 79,
// draws none.
TEST_F(CCoverageFixture, CellRadiusDiscsNeedAFittedModelAndADiscBiggerThanTheWindowCoversIt) {
  CAPInfo& small = AddStation(MakeRgb(255, 0, 0), 80, {0, 0}, {10, 10});
  // Position y 50, x 30 puts the disc's centre at pixel (30, 50).
  small.position = {50, 30};
  small.pathLossSlopeDb = -30;
  small.cellRadius = 8;
  CAPInfo& weak = AddStation(MakeRgb(0, 255, 0), 79, {0, 0}, {10, 10});
  weak.position = {50, 80};
  weak.pathLossSlopeDb = -30;
  weak.cellRadius = 8;
  CGraphSurfaces s(idle, 101, 101);
  DrawCellRadiusDiscs(doc, s, Frame());
  EXPECT_TRUE(Near(s.composite.pixelColor(30, 50), OnWhite(QColor(255, 0, 0))));
  // Twelve pixels to the right lies past the radius of 8.
  EXPECT_EQ(s.composite.pixelColor(30 + 12, 50), kWhite);
  EXPECT_EQ(s.composite.pixelColor(80, 50), kWhite);  // 79 points: no disc

  // With a radius of 500 the disc reaches past all four corners of the window.
  doc.baseStations[0].cellRadius = 500;
  CGraphSurfaces big(idle, 101, 101);
  DrawCellRadiusDiscs(doc, big, Frame());
  for (QPoint corner : {QPoint(0, 0), QPoint(100, 0), QPoint(0, 100), QPoint(100, 100)})
    EXPECT_TRUE(Near(big.composite.pixelColor(corner), OnWhite(QColor(255, 0, 0))));
}

TEST_F(CCoverageFixture, CellRadiusOnLatitudeLongitudeUsesGroundDistances) {
  doc.planarPositions = 0;
  doc.viewOrigin = {0, 0};
  doc.viewSpan = {0.01, 0.01};  // about 1113 m each way on the equator
  CAPInfo& bs = AddStation(MakeRgb(255, 0, 0), 80, {0, 0}, {0.001, 0.001});
  bs.position = {0.005, 0.005};
  bs.pathLossSlopeDb = -25;
  bs.cellRadius = 200;  // 101 * 200 / 1113 = 18 pixels
  CGraphSurfaces s(idle, 101, 101);
  DrawCellRadiusDiscs(doc, s, Frame());
  // Fifteen pixels out is inside the 18-pixel radius, while 21 pixels out is beyond it.
  EXPECT_TRUE(Near(s.composite.pixelColor(50 + 15, 50), OnWhite(QColor(255, 0, 0))));
  EXPECT_EQ(s.composite.pixelColor(50 + 21, 50), kWhite);
}

// Only the areas of the current kind are drawn. The SNR kind shows its two lists exactly in their
// own colours and leaves the power list out.
TEST_F(CCoverageFixture, ThresholdAreasOfTheCurrentKindInTheirTwoColours) {
  doc.coverageKind = kCoverageSnr;
  doc.snrAreas1 = {Square(10, 10, 30, 30)};
  doc.snrAreas2 = {Square(50, 50, 70, 70)};
  doc.powerAreas1 = {Square(80, 80, 95, 95)};
  CGraphSurfaces s(idle, 101, 101);
  DrawThresholdAreas(doc, s, Frame());
  EXPECT_EQ(s.composite.pixelColor(20, 80), QColor(128, 200, 0));
  EXPECT_EQ(s.composite.pixelColor(60, 40), QColor(128, 80, 0));
  // Pixel (88, 12) is world (88, 88), inside the power square that is not drawn.
  EXPECT_EQ(s.composite.pixelColor(88, 12), kWhite);
}

// Each colour group takes its count of areas in order, so the group counts decide which colour
// each area gets.
TEST_F(CCoverageFixture, MultiLevelAreasAndContoursFollowTheirColourGroups) {
  doc.overlapAreas3 = {Square(10, 10, 20, 20), Square(30, 30, 40, 40)};
  // The first group takes one square in red and the empty green group takes none. The blue group,
  // with a count of five, takes the remaining square although only one is left.
  doc.overlapPositions2 = {Group(1, 255, 0, 0), Group(0, 0, 255, 0), Group(5, 0, 0, 255)};
  doc.overlapContours = {CData_Contour(10, 90, 40, 90), CData_Contour(50, 90, 90, 90)};
  // Contours are coloured by the first position list, one contour per group: green, then magenta.
  doc.overlapPositions1 = {Group(1, 0, 255, 0), Group(1, 255, 0, 255)};
  CGraphSurfaces s(idle, 101, 101);
  DrawMultiLevelAreas(doc, s, Frame(), kCoverageOverlap);
  EXPECT_EQ(s.composite.pixelColor(15, 85), QColor(255, 0, 0));
  EXPECT_EQ(s.composite.pixelColor(35, 65), QColor(0, 0, 255));  // the empty group took nothing

  QPainter p(&screenImage);
  DrawContourLines(doc, p, Frame(), kCoverageOverlap);
  p.end();
  // Both contours lie at y 90, which is pixel row 10.
  EXPECT_EQ(screenImage.pixelColor(25, 10), QColor(0, 255, 0));
  EXPECT_EQ(screenImage.pixelColor(70, 10), QColor(255, 0, 255));
}

TEST_F(CCoverageFixture, OverlappingStationsCarryTheEarlierDrawingAlong) {
  // The overlay is not cleared between stations: the second blend repeats what the first
  // drew inside its own rectangle.
  AddStation(MakeRgb(255, 0, 0), 10, {20, 20}, {40, 40});
  OneLevelArea(0, Square(20, 20, 60, 60), MakeRgb(0, 0, 255));
  AddStation(MakeRgb(0, 255, 0), 10, {40, 40}, {40, 40});
  OneLevelArea(1, Square(70, 70, 80, 80), MakeRgb(255, 0, 0));
  CGraphSurfaces s(idle, 101, 101);
  DrawCoverageLayer(doc, s, Frame(), 200);
  const QColor once = OnWhite(QColor(0, 0, 255));
  EXPECT_TRUE(Near(s.composite.pixelColor(30, 70), once));  // only in the first rectangle
  // The second rectangle's blend repeats the first station's blue already in the overlay, so the
  // overlap receives alpha twice: 200 + 55 * 200 / 255, about 243.
  EXPECT_TRUE(Near(s.composite.pixelColor(50, 50), OnWhite(QColor(0, 0, 255), 200 + 55 * 200 / 255)));
  EXPECT_TRUE(Near(s.composite.pixelColor(75, 25), OnWhite(QColor(255, 0, 0))));
}

// Blending with zero alpha keeps every composite pixel white, even inside the level square.
TEST_F(CCoverageFixture, AnAlphaOfZeroLeavesTheCompositeAsItWas) {
  AddStation(MakeRgb(255, 0, 0), 10, {20, 20}, {40, 40});
  OneLevelArea(0, Square(20, 20, 60, 60), MakeRgb(0, 0, 255));
  CGraphSurfaces s(idle, 101, 101);
  DrawCoverageLayer(doc, s, Frame(), 0);
  EXPECT_EQ(s.composite.pixelColor(40, 60), kWhite);
}

// A frame made with a size of 0 by 0 takes the client size of 201 by 101 from the document, which
// stretches the 100-unit x span over 201 pixels.
TEST_F(CCoverageFixture, ChannelCoverageOfAFrameWithoutSizeUsesTheClientSize) {
  doc.graph.clientWidth = 201;
  doc.graph.clientHeight = 101;
  CChanInfo ch;
  ch.areas = {Square(40, 40, 60, 60)};
  ch.levelAreaCounts = {1};
  ch.levelColours = {MakeRgb(0, 0, 255)};
  doc.channels.push_back(ch);
  QImage image(201, 101, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  DrawChannelCoverage(doc, p, 0, Frame(0, 0));
  p.end();
  EXPECT_EQ(image.pixelColor(100, 50), QColor(0, 0, 255));  // x 40..60 of 100 is pixels 80..120
  EXPECT_EQ(image.pixelColor(60, 50), kWhite);
}
