/*
 * Checks PaintGraph, which paints the whole graph into a target and updates the view state,
 * together with the drawing helpers it relies on. Each test builds a document through the fixture,
 * paints a 401 by 301 image over a black fill and samples pixels. White shows the painted
 * background, and colours show layers such as raw reading rings, fix quality rings, walk paths,
 * station markers, map pictures, the compass, the logo and the legend. Other tests check the view
 * state left behind: the snapshot with the legend drawn in, the legend rectangle, the zoomed flag
 * and the scroll bars. WalkPathGroups and DrawWalkPath are also called directly.
 */
#include "render/GraphPainter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "analysis/Placing.h"
#include "document/TesselDoc.h"
#include "render/GraphPictures.h"
#include "render/Legend.h"
#include "support/ScriptedUi.h"

namespace {

// A 401 x 301 graph whose world window is 400 x 300 units: world x is pixel column x and
// world y is pixel row 300 - y. The logo covers columns 198.. of rows 251..
constexpr int kW = 401;
constexpr int kH = 301;
const QColor kWhite(Qt::white);

// Converts a COLORREF to a QColor channel by channel, for exact comparison with sampled pixels.
QColor Rgb(COLORREF c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

struct CGraphFixture {
  CScriptedUi ui;
  CTesselDoc doc{ui};
  CGraphViewState view;
  CGraphFixture() {
    doc.planarPositions = 1;
    doc.viewOrigin = {0, 0};
    // CDataGeo takes y first, so y spans 300 units and x spans 400, one unit per pixel on the 401
    // by 301 target.
    doc.viewSpan = {300, 400};
  }
  // Adds a selected station and an empty channel beside it so their indices match, and returns the
  // stored station for further changes.
  CAPInfo& AddStation(COLORREF colour) {
    CAPInfo bs;
    bs.colour = colour;
    bs.isSelected = 1;
    doc.baseStations.push_back(bs);
    doc.channels.emplace_back();
    return doc.baseStations.back();
  }
  // A walk-path file with its points (pixel coordinates), as the load leaves it.
  void AddPathFile(const std::string& name, int32_t type, const std::vector<QPoint>& points, COLORREF colour,
                   bool used = true) {
    // The data file is recorded even when unused, but only a used file adds readings, a running
    // total and a colour.
    doc.dataFiles.emplace_back(name, "/logs/" + name, type, used ? 1 : 0);
    if (!used) return;
    // Converts each pixel to a world reading with y = kH - 1 - row, undoing the graph's flipped
    // rows.
    for (const QPoint& p : points) doc.readingsAll.emplace_back(kH - 1 - p.y(), p.x(), -70, 1);
    // Stores the total so far, not the file's own count: files of 2 and 3 points give {2, 5}.
    doc.pathPointCounts.push_back(int32_t(doc.readingsAll.size()));
    doc.pathColours.push_back(colour);
  }
  // Results must be valid for the path to show at all, and the fix quality rings are switched off.
  void ShowPath() {
    doc.resultsValid = 1;
    doc.showWalkPath = 1;
    doc.showFixQuality = 0;
  }
  // The target starts black, so white in a result comes from the paint's own background.
  QImage Paint() {
    QImage target(kW, kH, QImage::Format_RGB32);
    target.fill(Qt::black);
    QPainter painter(&target);
    PaintGraph(doc, view, painter, kW, kH);
    painter.end();
    return target;
  }
};

// World point of a pixel.
CData At(int px, int py) { return CData(kH - 1 - py, px, -70, 1); }

const COLORREF kRed = MakeRgb(255, 0, 0);
const COLORREF kGreen = MakeRgb(0, 160, 0);

}  // namespace

// The composite is hidden under raw readings by the paint itself; the document's stored
// alpha is set by the command that shows the readings, never by painting.
TEST(GraphPainter, RawReadingsAreRingsInTheStationColourAndThePaintLeavesTheDocumentAlone) {
  // A selected station's raw readings are rings in the station colour, two pixels out around a
  // white centre; an unselected station's readings are not drawn.
  CGraphFixture f;
  f.doc.showRawReadings = 1;
  f.doc.overlayAlpha = 192;
  f.AddStation(kRed).rawReadings = {At(100, 50)};
  CAPInfo& hidden = f.AddStation(kGreen);
  hidden.isSelected = 0;
  hidden.rawReadings = {At(200, 50)};
  const QImage image = f.Paint();
  EXPECT_EQ(image.pixelColor(102, 50), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(98, 50), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(100, 50), kWhite);  // white fill
  EXPECT_EQ(image.pixelColor(202, 50), kWhite);  // not selected
  // The stored alpha reads back unchanged after painting.
  EXPECT_EQ(f.doc.overlayAlpha, 192);
}

// With raw readings shown, a red power bitmap covering the whole window stays out of the image.
TEST(GraphPainter, RawReadingsHideTheCoverageComposite) {
  CGraphFixture f;
  f.doc.dataKind = kDataGps;
  f.doc.showRawReadings = 1;
  f.doc.overlayAlpha = 255;
  f.doc.resultsValid = 1;
  f.doc.coverageReady = 1;
  f.doc.showChannelCoverage = 1;
  f.doc.showMultipleContours = 1;
  f.doc.coverageKind = kCoveragePower;
  f.doc.dataOrigin = {0, 0};
  f.doc.dataExtent = {300, 400};
  f.doc.coverageBitmaps[kBitmapPower] = std::make_shared<CRaster>(4, 4, kRed);
  f.doc.coverageBitmaps[kBitmapPowerAlt] = std::make_shared<CRaster>(4, 4, kRed);
  f.AddStation(kGreen).rawReadings = {At(10, 10)};
  const QImage image = f.Paint();
  EXPECT_EQ(image.pixelColor(150, 100), kWhite);
  EXPECT_EQ(f.doc.overlayAlpha, 255);
}

// A fix quality of 1 rings the point in black at radius 3, a quality of 0 at radius 4, and a
// quality of 2 gives no ring at all.
TEST(GraphPainter, FixQualityRingsFollowTheFixOfEachPoint) {
  struct Case {
    int quality;
    int radius;  // 0: no ring
  } cases[] = {{1, 3}, {0, 4}, {2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quality);
    CGraphFixture f;
    f.doc.dataKind = kDataGps;
    f.doc.showRawReadings = 1;
    f.doc.showFixQuality = 1;
    f.doc.lineWidth = 1;
    f.AddStation(kRed);
    f.doc.readingsAll = {At(100, 100)};
    f.doc.pointFixQuality = {c.quality};
    const QImage image = f.Paint();
    EXPECT_EQ(image.pixelColor(100, 100), kWhite);
    if (c.radius > 0) {
      EXPECT_EQ(image.pixelColor(100 + c.radius, 100), QColor(Qt::black));
      EXPECT_EQ(image.pixelColor(100, 100 - c.radius), QColor(Qt::black));
      // Three pixels past the ring the image is white again, so the ring is thin.
      EXPECT_EQ(image.pixelColor(100 + c.radius + 3, 100), kWhite);
    } else {
      for (int dx = 1; dx < 8; ++dx) EXPECT_EQ(image.pixelColor(100 + dx, 100), kWhite);
    }
  }
}

// Without any station the raw readings draw no fix quality ring, even for quality 0.
TEST(GraphPainter, FixQualityRingsOfTheRawReadingsNeedAStation) {
  CGraphFixture f;
  f.doc.dataKind = kDataGps;
  f.doc.showRawReadings = 1;
  f.doc.showFixQuality = 1;
  f.doc.readingsAll = {At(100, 100)};
  f.doc.pointFixQuality = {0};
  EXPECT_EQ(f.Paint().pixelColor(104, 100), kWhite);
}

// The two points of one file are joined by a line in the file's colour.
TEST(GraphPainter, WalkPathJoinsAFilesPointsWithDotsAtTheirEnds) {
  CGraphFixture f;
  f.ShowPath();
  f.AddPathFile("a.klf", kFileKlf, {{20, 50}, {120, 50}}, kRed);
  const QImage image = f.Paint();
  EXPECT_EQ(image.pixelColor(70, 50), QColor(255, 0, 0));
  // Each end has a white dot with a ring of radius lineWidth + 1.
  EXPECT_EQ(image.pixelColor(20, 50), kWhite);
  EXPECT_EQ(image.pixelColor(120, 50), kWhite);
  EXPECT_EQ(image.pixelColor(20, 52), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(120, 48), QColor(255, 0, 0));
  // Ten pixels beside the line is still white.
  EXPECT_EQ(image.pixelColor(70, 60), kWhite);
}

TEST(GraphPainter, WalkPathIsHiddenUntilTheResultsAreValid) {
  CGraphFixture f;
  f.ShowPath();
  f.doc.resultsValid = 0;
  f.AddPathFile("a.klf", kFileKlf, {{20, 50}, {120, 50}}, kRed);
  EXPECT_EQ(f.Paint().pixelColor(70, 50), kWhite);
}

// With lineWidth 3, the end dot's ring has radius 4.
TEST(GraphPainter, PathPointsOnOnePixelDrawNothingBetweenThem) {
  CGraphFixture f;
  f.ShowPath();
  f.doc.lineWidth = 3;
  // Two points within one pixel, then one far away: a single segment and two dots.
  f.doc.dataFiles.emplace_back("a.klf", "/logs/a.klf", kFileKlf);
  f.doc.readingsAll = {CData(kH - 1 - 50, 20.2, -70, 1), CData(kH - 1 - 50, 20.7, -70, 1), At(120, 50)};
  // A single total of 3 makes all three readings one group.
  f.doc.pathPointCounts = {3};
  f.doc.pathColours = {kRed};
  const QImage image = f.Paint();
  EXPECT_EQ(image.pixelColor(20, 50), kWhite);
  EXPECT_EQ(image.pixelColor(24, 50), QColor(255, 0, 0));  // the ring, radius 4
  EXPECT_EQ(image.pixelColor(70, 50), QColor(255, 0, 0));
}

// CSD files pair their points as start and end: a segment joins points 0 and 1, and nothing joins
// point 1 to point 2.
TEST(GraphPainter, CsdPathDrawsEachStartEndPairAndSkipsTheGapsBetween) {
  CGraphFixture f;
  f.ShowPath();
  // Three points, an odd count: the pair's segment is drawn, the gap to the third is not,
  // and the third still gets its dot.
  f.AddPathFile("a.csd", kFileCsd, {{20, 40}, {120, 40}, {20, 140}}, kRed);
  const QImage image = f.Paint();
  EXPECT_EQ(image.pixelColor(70, 40), QColor(255, 0, 0));
  // The gap from (120, 40) to (20, 140) would pass through (70, 90), which stays white.
  EXPECT_EQ(image.pixelColor(70, 90), kWhite);
  EXPECT_EQ(image.pixelColor(20, 140), kWhite);
  EXPECT_EQ(image.pixelColor(22, 140), QColor(255, 0, 0));
}

TEST(GraphPainter, WalkPathGroupsRunBetweenTheRunningTotalsOfTheFilesThatWereRead) {
  CGraphFixture f;
  f.ShowPath();
  f.AddPathFile("a.klf", kFileKlf, {{20, 40}, {120, 40}}, kRed);
  // An unused CSD file between them adds no group: the third file keeps every segment.
  f.AddPathFile("b.csd", kFileCsd, {}, MakeRgb(0, 0, 255), false);
  f.AddPathFile("c.klf", kFileKlf, {{20, 140}, {120, 140}, {120, 240}}, kGreen);
  // The unused file left no total, so the two used files give {2, 5}.
  ASSERT_EQ(f.doc.pathPointCounts, (std::vector<int32_t>{2, 5}));
  const QImage image = f.Paint();
  EXPECT_EQ(image.pixelColor(70, 40), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(70, 140), Rgb(kGreen));
  // The third file's second segment, from (120, 140) to (120, 240), is drawn too.
  EXPECT_EQ(image.pixelColor(120, 190), Rgb(kGreen));
  // The files are not joined to each other.
  EXPECT_EQ(image.pixelColor(70, 90), kWhite);
}

// Each group runs from the previous total to the next, cut off at the reading count. A total past
// the list stops at the list's end, a group with no new points is left out, and totals of 0 and -1
// give no group.
TEST(WalkPathGroups, ClampTotalsToThePathAndDropEmptyGroups) {
  struct Case {
    std::vector<int32_t> counts;
    size_t points;
    std::vector<std::pair<size_t, size_t>> groups;
  } cases[] = {
      {{2, 5}, 5, {{0, 2}, {2, 5}}},
      {{2, 2, 4}, 4, {{0, 2}, {2, 4}}},  // the second file added nothing
      {{3, 9}, 4, {{0, 3}, {3, 4}}},     // a total beyond the list
      {{0, -1}, 2, {}},
  };
  for (const Case& c : cases) {
    CScriptedUi ui;
    CTesselDoc doc(ui);
    // One data file per total, so totals and files line up.
    for (size_t k = 0; k < c.counts.size(); ++k) doc.dataFiles.emplace_back("f", "/f", kFileKlf);
    doc.pathPointCounts = c.counts;
    doc.pathColours.assign(c.counts.size(), 0);
    doc.readingsAll.assign(c.points, CData());
    std::vector<std::pair<size_t, size_t>> got;
    for (const CPathGroup& g : WalkPathGroups(doc)) got.emplace_back(g.begin, g.end);
    EXPECT_EQ(got, c.groups);
  }
}

// A marker appears only for a selected station with markers switched on that is either located or
// modelled from at least 80 points with a slope of -20. Seventy-nine points, or a slope of -10,
// give no marker.
TEST(GraphPainter, MarkersShowForSelectedStationsThatAreLocatedOrModelled) {
  struct Case {
    const char* what;
    bool selected, located, markersOn;
    size_t points;
    double slope;
    bool drawn;
  } cases[] = {
      {"located", true, true, true, 0, 0, true},
      {"modelled", true, false, true, 80, -20, true},
      {"too few points", true, false, true, 79, -20, false},
      {"flat slope", true, false, true, 200, -10, false},
      {"not selected", false, true, true, 0, 0, false},
      {"markers off", true, true, false, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CGraphFixture f;
    f.doc.resultsValid = 1;
    f.doc.showBsMarkers = c.markersOn;
    CAPInfo& bs = f.AddStation(kRed);
    bs.isSelected = c.selected;
    bs.isLocated = c.located;
    bs.points.assign(c.points, At(5, 5));
    bs.pathLossSlopeDb = c.slope;
    // Position y 200, x 100 places the marker's centre at pixel (100, 100).
    bs.position = {kH - 1 - 100.0, 100};
    const QImage image = f.Paint();
    // The 32 by 32 region centred there must equal MarkerIcon(185) drawn over white, pixel for
    // pixel.
    const QImage region = image.copy(84, 84, 32, 32);
    QImage expected(32, 32, QImage::Format_RGB32);
    expected.fill(Qt::white);
    QPainter(&expected).drawImage(0, 0, MarkerIcon(185));
    EXPECT_EQ(region == expected, c.drawn);
  }
}

// Without stations, the legend and compass stay off even when asked for, and only the logo is
// added in the lower-right corner.
TEST(GraphPainter, WithoutStationsOnlyTheLogoIsAdded) {
  CGraphFixture f;
  f.doc.showLegend = 1;
  f.view.showDirections = 1;
  f.view.compassBitmap = QImage(64, 64, QImage::Format_RGB32);
  f.view.compassBitmap.fill(Qt::red);
  const QImage image = f.Paint();
  EXPECT_EQ(image.pixelColor(130, 35), kWhite);  // no compass
  EXPECT_FALSE(f.view.legendShown);
  EXPECT_EQ(image.copy(kW - kLogoWidth, kH - kLogoHeight, kLogoWidth, kLogoHeight),
            LogoImage().convertToFormat(QImage::Format_RGB32));
  // With no legend shown, the snapshot equals the painted image.
  EXPECT_EQ(f.view.snapshot, image);
}

// With a station, the 64 by 64 compass is drawn near the top, and the legend is placed at the
// top-right corner at its own size.
TEST(GraphPainter, WithStationsTheCompassAndTheLegendAreShown) {
  CGraphFixture f;
  f.AddStation(kRed);
  f.doc.showLegend = 1;
  f.doc.showWalkPath = 1;
  f.view.showDirections = 1;
  f.view.compassBitmap = QImage(64, 64, QImage::Format_RGB32);
  f.view.compassBitmap.fill(Qt::red);
  const QImage image = f.Paint();
  EXPECT_EQ(image.pixelColor(100, 5), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(163, 68), QColor(255, 0, 0));
  // The compass ends at column 163 and row 68.
  EXPECT_EQ(image.pixelColor(164, 69), kWhite);
  ASSERT_TRUE(f.view.legendShown);
  const QSize size = GetLegendSize(UpdateLegend(f.doc));
  // The legend rectangle is right-aligned to the 401-pixel width and starts at row 0.
  EXPECT_EQ(f.view.legendRect, QRect(kW - size.width(), 0, size.width(), size.height()));
}

// The painted target lacks the legend, while the snapshot is a copy of the target with the legend
// drawn into legendRect.
TEST(GraphPainter, SnapshotIsThePaintedGraphWithTheLegendDrawnIn) {
  CGraphFixture f;
  f.ShowPath();
  f.doc.showLegend = 1;
  f.AddStation(kRed);
  f.AddPathFile("drive.klf", kFileKlf, {{20, 50}, {390, 50}}, kRed);
  const QImage target = f.Paint();
  ASSERT_TRUE(f.view.legendShown);
  QImage expected = target.copy();
  {
    QPainter p(&expected);
    DrawLegend(p, UpdateLegend(f.doc), f.view.legendRect);
  }
  EXPECT_EQ(f.view.snapshot, expected);
  // The path crosses the legend's area, so the two images differ.
  EXPECT_NE(f.view.snapshot, target);  // the legend covers part of the path
  EXPECT_EQ(f.view.snapshot.size(), QSize(kW, kH));
}

TEST(GraphPainter, OnlyAStrictlySmallerExtentCountsAsZoomed) {
  struct Case {
    double y0, y1;
    bool legend;
    int before, zoomed;
  } cases[] = {
      {0.5, 1.5, false, 1, 0},     // exactly 1.0
      {0.25, 1.0, false, 0, 1},    // 0.75
      {0.0, 0.75, true, 0, 0},     // left alone while the legend is shown
      {0.0, 1.0, true, 1, 1},
  };
  for (const Case& c : cases) {
    CGraphFixture f;
    f.doc.showLegend = c.legend;
    f.view.isZoomed = c.before;
    f.view.visibleWindow = {0, c.y0, 1, c.y1};
    f.Paint();
    EXPECT_EQ(f.view.isZoomed, c.zoomed) << c.y0 << ".." << c.y1;
    if (!c.legend) {
      // Without the legend, the scroll bars follow the flag.
      EXPECT_EQ(f.view.scrollBarsShown, c.zoomed != 0);
    }
  }
}

// Half the window each way is scaled up to the full target. World x 250 maps to (250 - 200) * 2 =
// column 100 and x 350 to column 300, while world y 200 maps to (300 - 200) * 2 = row 200.
TEST(GraphPainter, TheVisibleWindowZoomsTheFrame) {
  CGraphFixture f;
  f.ShowPath();
  f.view.visibleWindow = {0.5, 0.5, 1, 1};  // the upper-right quarter, twice as large
  f.AddPathFile("a.klf", kFileKlf, {{250, 100}, {350, 100}}, kRed);
  const QImage image = f.Paint();
  // World (250, 200) .. (350, 200) lands at columns 100 .. 300 of row 200.
  EXPECT_EQ(image.pixelColor(200, 200), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(200, 100), kWhite);
}

namespace {

// A map picture of three vertical bands (red, green, blue), 30 x 10 pixels.
CPicture BandedMap() {
  // Bands at columns 0, 10 and 20 let the sampled colour show which third of the map covers a
  // pixel.
  QImage image(30, 10, QImage::Format_RGB32);
  QPainter p(&image);
  p.fillRect(0, 0, 10, 10, Qt::red);
  p.fillRect(10, 0, 10, 10, Qt::green);
  p.fillRect(20, 0, 10, 10, Qt::blue);
  p.end();
  CPicture picture;
  picture.SetImage(image);
  return picture;
}

}  // namespace

// The map spans x -400 to 800, so the window's 0 to 400 is its middle third, and every sampled
// column shows green.
TEST(GraphPainter, AMapWiderThanTheWindowIsClippedNotSqueezed) {
  CGraphFixture f;
  f.doc.mapLoaded = 1;
  f.doc.graph.showMap = 1;
  f.doc.mapPicture = BandedMap();
  // Three window widths wide, its middle band over the window.
  f.doc.mapOrigin = {0, -400};
  f.doc.mapExtent = {300, 1200};
  const QImage image = f.Paint();
  for (int x : {2, 100, 200, 398}) EXPECT_EQ(image.pixelColor(x, 100), QColor(0, 255, 0)) << x;
}

// The map spans x -900 to -300, ending before the window begins.
TEST(GraphPainter, AMapWhollyLeftOfTheWindowDrawsNothing) {
  CGraphFixture f;
  f.doc.mapLoaded = 1;
  f.doc.graph.showMap = 1;
  f.doc.mapPicture = BandedMap();
  f.doc.mapOrigin = {0, -900};
  f.doc.mapExtent = {300, 600};
  const QImage image = f.Paint();
  for (int x : {0, 1, 100, 398}) EXPECT_EQ(image.pixelColor(x, 100), kWhite) << x;
}

// The map fits the window exactly, so column 50 falls in the red third when the switch is on and
// stays white when it is off.
TEST(GraphPainter, TheMapLayerFollowsItsSwitch) {
  CGraphFixture f;
  f.doc.mapLoaded = 1;
  f.doc.graph.showMap = 0;
  f.doc.mapPicture = BandedMap();
  f.doc.mapOrigin = {0, 0};
  f.doc.mapExtent = {300, 400};
  EXPECT_EQ(f.Paint().pixelColor(50, 100), kWhite);
  f.doc.graph.showMap = 1;
  EXPECT_EQ(f.Paint().pixelColor(50, 100), QColor(255, 0, 0));
}

// The first point lies a trillion units to the left and the third 1e15 units below, yet the
// segments through (100, 50) are still drawn across the visible window.
TEST(GraphPainter, APathPointFarOutsideTheWindowStillDrawsItsVisiblePart) {
  CGraphFixture f;
  f.ShowPath();
  f.doc.dataFiles.emplace_back("a.klf", "/logs/a.klf", kFileKlf);
  f.doc.readingsAll = {CData(kH - 1 - 50, -1e12, -70, 1), At(100, 50), CData(kH - 1 - 1e15, 100, -70, 1)};
  f.doc.pathPointCounts = {3};
  f.doc.pathColours = {kRed};
  const QImage image = f.Paint();
  EXPECT_EQ(image.pixelColor(0, 50), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(50, 50), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(100, 200), QColor(255, 0, 0));
  // Nothing is drawn right of the middle point along row 50.
  EXPECT_EQ(image.pixelColor(150, 50), kWhite);
}

// Drawing the walk path through a painter with a clip rectangle must match the unclipped drawing
// apart from pixels along the edges of the lines.
TEST(GraphPainter, WalkPathIntoAnyPainterMatchesTheScreenImage) {
  CGraphFixture f;
  f.ShowPath();
  f.doc.lineWidth = 2;
  f.AddPathFile("a.klf", kFileKlf, {{20, 40}, {300, 60}, {310, 250}, {40, 200}}, kRed);
  const CGraphFrame frame = CGraphFrame::Make(f.doc, CVisibleWindow(), kW, kH);
  QImage direct(kW, kH, QImage::Format_RGB32), painted(kW, kH, QImage::Format_RGB32);
  direct.fill(Qt::white);
  painted.fill(Qt::white);
  {
    QPainter p(&direct);
    DrawWalkPath(f.doc, p, frame);
  }
  {
    QPainter p(&painted);
    p.setClipRect(QRect(0, 0, kW, kH));  // the painter's own drawing
    DrawWalkPath(f.doc, p, frame);
  }
  // The same path: only single pixels along the edges of the lines may differ.
  int differing = 0, drawn = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      differing += direct.pixel(x, y) != painted.pixel(x, y);
      drawn += painted.pixel(x, y) != QColor(Qt::white).rgb();
    }
  EXPECT_GT(drawn, 1000);
  // Fewer than a quarter of the drawn pixels may differ, and more than 1000 must be drawn so that
  // the comparison covers a real path.
  EXPECT_LT(differing, drawn / 4);
}
