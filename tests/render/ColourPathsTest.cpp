#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <limits>
#include <optional>

#include "document/TesselDoc.h"
#include "mapping/MapOrientation.h"
#include "render/ColourPaths.h"
#include "render/CoverageDrawing.h"
#include "picture/Headless.h"
#include "support/ScriptedUi.h"

namespace {

struct CDecorationFixture : ::testing::Test {
  CScriptedUi ui;
  CTesselDoc doc{ui};

  CDecorationFixture() {
    EnsureHeadlessGui();
    doc.planarPositions = 1;
    doc.latLonAxes = 0;
    doc.viewOrigin = {0, 0};
    doc.viewSpan = {100, 100};
  }
  CGraphFrame Frame(int w = 101, int h = 101) const { return CGraphFrame::Make(doc, CVisibleWindow{}, w, h); }
  QImage White(int w = 101, int h = 101) const {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
  }
  QColor Level(int k) const { return QColorOf(doc.colourScaleB[size_t(k)]); }
  // One colour path drawn onto a white image of the frame's size.
  QImage ColourPath(PathMode mode) const {
    QImage image = White();
    QPainter p(&image);
    DrawColourPath(doc, p, mode, Frame());
    p.end();
    return image;
  }
  // The axes drawn onto a white w x h image, by a painter whose pen is pen when one is given.
  QImage Axes(int w, int h, bool forceGrids, std::optional<QColor> pen = {}) const {
    QImage image = White(w, h);
    QPainter p(&image);
    if (pen) p.setPen(QPen(*pen));
    DrawAxes(doc, p, Frame(w, h), forceGrids);
    p.end();
    return image;
  }
};

// A geo-coded frame of 1 m pixels, 1000 rows high, whose local axes are turned against
// east and north: x = east * cos(a) + north * sin(b), y = north * cos(b) - east * sin(a)
// (metres of 1e-5 degree around 0 N 0 E).
void SetTurnedMap(CTesselData& doc, double a, double b) {
  const double k = 1e5;
  // px = x; py = 1000 - y.
  doc.mapTransform = {};
  doc.mapTransform[0] = k * std::sin(b);
  doc.mapTransform[1] = k * std::cos(a);
  doc.mapTransform[3] = 0;
  doc.mapTransform[4] = -k * std::cos(b);
  doc.mapTransform[5] = k * std::sin(a);
  doc.mapTransform[7] = 1000;
  doc.metresPerPixelX = doc.metresPerPixelY = 1;
  doc.mapHeightPx = 1000;
  doc.mapKind = kMapGeo;
}

bool IsYellow(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 80; }

// Samples a segment; a sample counts when a yellow pixel lies within one pixel of it.
double YellowAlong(const QImage& image, QPointF a, QPointF b) {
  int hits = 0, samples = 0;
  for (double t = 0.05; t <= 0.95; t += 0.05, ++samples) {
    const QPointF p = a + (b - a) * t;
    bool hit = false;
    for (int dy = -1; dy <= 1 && !hit; ++dy)
      for (int dx = -1; dx <= 1 && !hit; ++dx) {
        const int x = int(p.x()) + dx, y = int(p.y()) + dy;
        hit = image.rect().contains(x, y) && IsYellow(image.pixel(x, y));
      }
    hits += hit;
  }
  return double(hits) / samples;
}

int YellowInColumn(const QImage& image, int x) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y) n += IsYellow(image.pixel(x, y));
  return n;
}

int DarkIn(const QImage& image, QRect r) {
  int n = 0;
  r = r.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) n += qGray(image.pixel(x, y)) < 100;
  return n;
}

}  // namespace

TEST(PathLevel, ClampsIntoThePaletteWithTheTopAtNine) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double mean, bottom, top;
    bool reversed;
    int level;
  };
  for (const Case& c : {Case{-30, -120, -30, false, 9}, Case{-120, -120, -30, false, 0}, Case{0, -120, -30, false, 9},
                        Case{-200, -120, -30, false, 0}, Case{-75, -120, -30, false, 4}, Case{10, 1, 10, true, 0},
                        Case{1, 1, 10, true, 9}, Case{50, 1, 10, true, 0},
                        // Inverted ranges: the formula reaches 10; the level stays within 0..9.
                        Case{5, 10, 1, true, 9}, Case{5, 10, 1, false, 0}, Case{5, 1, 0.999, false, 0},
                        Case{nan, 1, 10, false, 0}}) {
    SCOPED_TRACE(testing::Message() << c.mean << " in " << c.bottom << ".." << c.top << (c.reversed ? " reversed" : ""));
    EXPECT_EQ(PathLevel(c.mean, c.bottom, c.top, c.reversed), c.level);
  }
}

TEST_F(CDecorationFixture, ConsecutivePointsOnOnePixelAreOneDotOfTheirMean) {
  CAPInfo bs;
  bs.isSelected = 1;
  // A, A on one pixel (mean -75: level 4), then B, then A again on its own (level 9 on top).
  bs.rawReadings = {CData(50, 20, -120, 1), CData(50, 20.2, -30, 1), CData(50, 60, -120, 1)};
  doc.baseStations.push_back(bs);
  bs.rawReadings.push_back(CData(50, 20, -30, 1));
  CAPInfo hidden = bs;
  hidden.isSelected = 0;
  hidden.rawReadings = {CData(20, 80, -30, 1)};
  doc.baseStations.push_back(hidden);
  doc.baseStations[0] = bs;
  const QImage image = ColourPath(PathMode::Colour);
  EXPECT_EQ(image.pixelColor(20, 50), Level(9));  // the later, separate group at A
  EXPECT_EQ(image.pixelColor(60, 50), Level(0));
  EXPECT_EQ(image.pixelColor(80, 80), QColor(Qt::white));  // not selected

  doc.baseStations[0].rawReadings.pop_back();
  const QImage merged = ColourPath(PathMode::Colour);
  EXPECT_EQ(merged.pixelColor(20, 50), Level(4));
  // The dot has radius lineWidth + 2.
  EXPECT_EQ(merged.pixelColor(22, 50), Level(4));
  EXPECT_EQ(merged.pixelColor(25, 50), QColor(Qt::white));
}

TEST_F(CDecorationFixture, EachModeReadsItsOwnValueAndRange) {
  CAPInfo bs;
  bs.isSelected = 1;
  CData pt(50, 50, -120, 100);  // count at the top of 1..100
  pt.reliability = 0.5;
  bs.points = {pt};
  doc.baseStations.push_back(bs);
  struct Case {
    PathMode mode;
    int level;
  };
  // Margin: 0.5 dB is below the 1..10 range: clamped to the bottom, the reversed top level.
  for (const Case& c : {Case{PathMode::Averaged, 0}, Case{PathMode::Points, 9}, Case{PathMode::Reliability, 4},
                        Case{PathMode::Margin, 9}}) {
    SCOPED_TRACE(int(c.mode));
    EXPECT_EQ(ColourPath(c.mode).pixelColor(50, 50), Level(c.level));
  }
}

TEST_F(CDecorationFixture, AnInvertedDbRangeStillPaintsFromThePalette) {
  doc.marginRangeMinDb = 10;
  doc.marginRangeMaxDb = 1;
  CAPInfo bs;
  bs.isSelected = 1;
  CData pt(50, 50, -70, 1);
  pt.reliability = 5;
  bs.points = {pt};
  doc.baseStations.push_back(bs);
  doc.pathModeMargin = 1;
  QImage image = White();
  QPainter p(&image);
  DrawColourPaths(doc, p, Frame());
  p.end();
  EXPECT_EQ(image.pixelColor(50, 50), Level(9));
}

TEST_F(CDecorationFixture, StraightGridHasOneLineFewerThanLabels) {
  doc.gridDivisions = 5;
  doc.showXGrid = 1;
  const QImage image = Axes(200, 100, false, QColor(0, 0, 255));
  int columns = 0;
  for (int x = 0; x < 200; ++x)
    if (YellowInColumn(image, x) > 10) {
      ++columns;
      EXPECT_EQ(x % 40, 0) << x;
    }
  EXPECT_EQ(columns, 4);
  for (int y = 0; y < 100; ++y) EXPECT_FALSE(IsYellow(image.pixel(100, y)) && IsYellow(image.pixel(130, y)));
  // Labels in black along the bottom; the blue axis marker in the corner.
  EXPECT_GT(DarkIn(image, QRect(25, 85, 30, 15)), 0);
  EXPECT_EQ(image.pixelColor(5, 95), QColor(0, 0, 255));
}

TEST_F(CDecorationFixture, ForcedGridsDrawBothFamilies) {
  doc.gridDivisions = 4;
  const QImage image = Axes(200, 100, true);
  EXPECT_GT(YellowInColumn(image, 50), 10);
  EXPECT_GT(YellowAlong(image, QPointF(30, 50), QPointF(170, 50)), 0.9);
}

TEST_F(CDecorationFixture, NoDivisionsOrNoSpanDrawNoGrid) {
  doc.showXGrid = doc.showYGrid = 1;
  doc.gridDivisions = 0;
  const QImage image = Axes(200, 100, true, QColor(0, 0, 255));
  for (int x = 0; x < 200; ++x) EXPECT_EQ(YellowInColumn(image, x), 0);
  EXPECT_EQ(image.pixelColor(5, 95), QColor(0, 0, 255));  // the marker is still there

  doc.gridDivisions = 5;
  doc.viewSpan = {0, 100};
  EXPECT_EQ(Axes(200, 100, true), White(200, 100));
}

TEST_F(CDecorationFixture, ARotatedMapGetsTheSlantedGrid) {
  // Local axes turned by 0.2 rad: meridians lean right going up, parallels fall to the right.
  SetTurnedMap(doc, 0.2, 0.2);
  doc.latLonAxes = 1;
  doc.gridDivisions = 3;
  doc.viewSpan = {150, 300};
  doc.showXGrid = 1;
  const QImage image = Axes(300, 150, false);
  // d = 150 tan 0.2 = 30.4 m: s = 30 pixels, U = 3, spacing 110; lines (110 j, 0) to (110 j - 30, 150).
  EXPECT_GT(YellowAlong(image, QPointF(110, 0), QPointF(80, 150)), 0.9);
  EXPECT_GT(YellowAlong(image, QPointF(220, 0), QPointF(190, 150)), 0.9);
  EXPECT_LT(YellowInColumn(image, 100), 5);  // no straight line at x = W / 3

  doc.showXGrid = 0;
  doc.showYGrid = 1;
  const QImage rows = Axes(300, 150, false);
  // d = -300 tan 0.2 = -60.8 m: s = -60, U = 4 and the rows are spread over the height:
  // spacing (150 + 60) / 4 = 52, lines (0, 150 - 52 j) to (300, 210 - 52 j).
  EXPECT_GT(YellowAlong(rows, QPointF(0, 98), QPointF(300, 158)), 0.6);
  EXPECT_GT(YellowAlong(rows, QPointF(0, 46), QPointF(300, 106)), 0.9);
}

TEST_F(CDecorationFixture, TheCompassWithoutAMapPointsNorthUp) {
  doc.planarPositions = 0;
  const QImage compass = BuildCompass(doc);
  ASSERT_EQ(compass.size(), QSize(64, 64));
  EXPECT_EQ(compass.pixelColor(31, 31), QColor(200, 20, 150));  // the centre
  EXPECT_EQ(compass.pixelColor(32, 10), QColor(10, 200, 10));   // the north arm's tip
  EXPECT_EQ(compass.pixelColor(56, 32), QColor(10, 200, 10));   // the east arm's tip
  EXPECT_EQ(compass.pixelColor(2, 2), QColor(Qt::white));
  // Letters: N on top, S at the bottom, E right and W left.
  EXPECT_GT(DarkIn(compass, QRect(29, 0, 9, 10)), 0);
  EXPECT_GT(DarkIn(compass, QRect(29, 53, 9, 11)), 0);
  EXPECT_GT(DarkIn(compass, QRect(54, 25, 10, 10)), 0);
  EXPECT_GT(DarkIn(compass, QRect(0, 25, 10, 10)), 0);
  EXPECT_EQ(DarkIn(compass, QRect(0, 0, 20, 20)), 0);
}

TEST_F(CDecorationFixture, CompassTiltFollowsTheTurnedMap) {
  SetTurnedMap(doc, 0.2, 0.2);
  const CCompassTilt tilt = CompassTilt(doc, CWorldWindow{0, 0, 300, 150});
  EXPECT_EQ(tilt.e, 6);   // 32 tan 0.2
  EXPECT_EQ(tilt.f, -6);
  EXPECT_TRUE(tilt.northUp);
  EXPECT_TRUE(tilt.eastRight);
  EXPECT_FALSE(tilt.steepN || tilt.steepE);
  const QImage compass = BuildCompass(doc, CWorldWindow{0, 0, 300, 150});
  EXPECT_EQ(compass.pixelColor(6 + 32, 10), QColor(10, 200, 10));  // the north arm leans with the map
}

TEST_F(CDecorationFixture, AxisLabelsInTheirUnitsAndPlaces) {
  struct Case {
    int32_t planar, latLon;
    double metresPerUnit;
    const char* firstX;
    const char* firstY;
  };
  // A window of 0.01 degree from 0 N 0 E, or of 1000 m on a turned map, 200 x 100 pixels.
  for (const Case& c : {// Unprojected, no degrees: ground distances from the window's corner, in the unit.
                        Case{0, 0, 1.0, "222.64", "222.64"}, Case{0, 0, 0.3048, "730.44", "730.44"},
                        // Degrees as they are.
                        Case{0, 1, 1.0, "0.00200", "0.00200"},
                        // Local metres, in the unit.
                        Case{1, 0, 0.3048, "656.17", "656.17"},
                        // Local metres on a geo-coded map: longitude and latitude.
                        Case{1, 1, 1.0, "0.00200", "0.00200"}}) {
    SCOPED_TRACE(testing::Message() << c.planar << c.latLon << " " << c.metresPerUnit);
    SetTurnedMap(doc, 0, 0);
    doc.planarPositions = c.planar;
    doc.latLonAxes = c.latLon;
    doc.metresPerUnit = c.metresPerUnit;
    doc.viewOrigin = {0, 0};
    doc.viewSpan = c.planar ? CDataGeo(1000, 1000) : CDataGeo(0.01, 0.01);
    const std::vector<CAxisLabel> labels = AxisLabels(doc, Frame(200, 100));
    ASSERT_EQ(labels.size(), 10u);
    EXPECT_EQ(labels[0].text.toStdString(), c.firstX);
    EXPECT_EQ(labels[1].text.toStdString(), c.firstY);
    EXPECT_EQ(labels[0].at, c.latLon ? QPoint(40 - 35, 85) : QPoint(40 - 15, 85));
    EXPECT_EQ(labels[1].at, QPoint(0, 80));
    EXPECT_EQ(labels[9].at, QPoint(0, 0));
  }
}

TEST_F(CDecorationFixture, AxesOfAFrameWithoutSizeUseTheClientSize) {
  doc.graph.clientWidth = 300;
  doc.graph.clientHeight = 50;
  const std::vector<CAxisLabel> labels = AxisLabels(doc, Frame(0, 0));
  ASSERT_EQ(labels.size(), 10u);
  EXPECT_EQ(labels[8].at, QPoint(300 - 15, 35));
}

// Labels at the picture's right and bottom edges are moved in: nothing of them is painted
// past the picture (here: into the spare room of a larger image).
TEST_F(CDecorationFixture, AxisLabelsStayInsideThePicture) {
  for (int32_t latLon : {0, 1}) {
    SetTurnedMap(doc, 0, 0);
    doc.planarPositions = 1;
    doc.latLonAxes = latLon;
    doc.metresPerUnit = 0.3048;
    doc.viewOrigin = {-75.657, -75.657};
    doc.viewSpan = CDataGeo(100000, 100000);
    QImage image = White(300, 200);
    QPainter p(&image);
    DrawAxes(doc, p, Frame(200, 100), false);
    p.end();
    EXPECT_GT(DarkIn(image, QRect(0, 0, 200, 100)), 0);
    EXPECT_EQ(DarkIn(image, QRect(200, 0, 100, 200)), 0) << latLon;
    EXPECT_EQ(DarkIn(image, QRect(0, 100, 300, 100)), 0) << latLon;
  }
}
