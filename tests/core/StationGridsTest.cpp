/*
 * Checks how a station's coverage grid is built and turned into drawing data. GPS grids blend the
 * fitted path-loss model with an inverse-distance interpolation of the points, and their nodes are
 * compared value by value with a plain scan; CSD grids are sized from the box's short side. The
 * same grids then feed contour and area extraction at one level, shading into a raster, and a
 * station's per-level geometry and bitmap, which must refuse sizes that overflow or exceed the
 * stored values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/Colours.h"
#include "analysis/NearestPoints.h"
#include "analysis/Regression.h"
#include "analysis/StationGrids.h"
#include "core/CoverageFixtures.h"

using namespace fixtures;

namespace {

// The straightforward evaluation of one node: distances to every point, then the IDW.
double ScanIdw(const CAPInfo& bs, bool planar, double y, double x) {
  // Builds parallel distance and level arrays over all points; the grid builder must match this
  // bit for bit, since nodes are compared with EXPECT_EQ.
  std::vector<double> d, v;
  for (const CData& p : bs.points) {
    d.push_back(PositionDistance(planar, y, x, p.y, p.x));
    v.push_back(p.rssiDbm);
  }
  return InterpolateIdw(d.data(), v.data(), int(d.size()), 3, 2);
}

// Shoelace area; the modulo joins the last vertex back to the first.
double PolygonArea(const CData_Area& a) {
  double sum = 0;
  for (int m = 0; m < a.vertexCount; ++m) {
    const int n = (m + 1) % a.vertexCount;
    sum += a.xs[size_t(m)] * a.ys[size_t(n)] - a.xs[size_t(n)] * a.ys[size_t(m)];
  }
  return std::fabs(sum) / 2;
}

// A 2 x 2 grid: -70 at i = 0, -90 at i = 1, over xs = ys = (0, 10).
struct OneCell {
  // Index i * 2 + j with i along x, so the level -80 lies halfway between the columns, on x = 5.
  std::vector<double> grid = {-70, -70, -90, -90};
  std::vector<double> xs = {0, 10};
  std::vector<double> ys = {0, 10};
};

}  // namespace

TEST(StationGrid, GpsGridBlendsTheModelWithTheInterpolation) {
  for (bool planar : {true, false}) {
    CTesselData doc;
    doc.planarPositions = planar;
    // Planar boxes are in metres and geographic ones in degrees; the model position is placed a
    // third of the way up and a quarter across.
    const double y0 = planar ? 0 : 46.5, x0 = planar ? 0 : 6.6, h = planar ? 400 : 0.004, w = planar ? 600 : 0.006;
    const CDataGeo model(y0 + h / 3, x0 + w / 4);
    const int s = Add(doc, Station(Modelled(300, y0, x0, h, w, model.y, model.x, planar, -32, -35, 7), 0xFF, -32, -35));
    BuildGpsStationGrid(doc, s, model);
    const CAPInfo& bs = doc.baseStations[0];
    ASSERT_EQ(bs.gridRows, 50);
    ASSERT_EQ(bs.gridCols, 50);
    ASSERT_EQ(doc.channels[0].gridValues.size(), 2500u);
    EXPECT_EQ(bs.workValues, doc.channels[0].gridValues);
    for (int i : {0, 17, 49})
      for (int j : {0, 31, 49}) {
        // Node (i, j) lies i / 49 of the way across and j / 49 of the way up, and its value sits
        // at index i * 50 + j.
        const double x = bs.coverageOrigin.x + i * bs.coverageExtent.x / 49;
        const double y = bs.coverageOrigin.y + j * bs.coverageExtent.y / 49;
        const double r = PositionDistance(planar, y, x, model.y, model.x);
        // Sixty per cent from the model level at the node's distance and forty from the
        // interpolation; the exact comparison needs the builder to use this same order of
        // operations.
        const double expected = 0.6 * (-32 * std::log10(r) - 35) + 0.4 * ScanIdw(bs, planar, y, x);
        EXPECT_EQ(bs.workValues[size_t(i * 50 + j)], expected) << i << "," << j;
      }
    EXPECT_EQ(bs.gridMaxDbm, *std::max_element(bs.workValues.begin(), bs.workValues.end()));
    EXPECT_EQ(bs.gridMinDbm, *std::min_element(bs.workValues.begin(), bs.workValues.end()));
  }
}

TEST(StationGrid, SlopeZeroOrPositiveGivesPureInterpolation) {
  // A slope of 0 or above takes no part in the blend, so the node equals the interpolation alone.
  for (double slope : {0.0, 5.0}) {
    CTesselData doc;
    doc.planarPositions = 1;
    const int s = Add(doc, Station(Modelled(100, 0, 0, 100, 100, 50, 50, true, -30, -40, 3), 0xFF, slope, -40));
    BuildGpsStationGrid(doc, s, CDataGeo(50, 50));
    const CAPInfo& bs = doc.baseStations[0];
    const double x = bs.coverageOrigin.x + 10 * bs.coverageExtent.x / 49;
    const double y = bs.coverageOrigin.y + 20 * bs.coverageExtent.y / 49;
    EXPECT_EQ(bs.workValues[size_t(10 * 50 + 20)], ScanIdw(bs, true, y, x));
  }
}

TEST(StationGrid, ANodeOnTheModelPositionKeepsTheInterpolatedValue) {
  CTesselData doc;
  doc.planarPositions = 1;
  // Box 49 x 49 m with 50 nodes a side: nodes lie on whole metres, one on the station.
  std::vector<CData> points = Flat(60, -70, 0, 0, 49, 49);
  // One raised point makes the interpolated field vary across the box.
  points[5].rssiDbm = -40;
  const int s = Add(doc, Station(points, 0xFF, -30, -40, CDataGeo(10, 20)));
  BuildGpsStationGrid(doc, s, CDataGeo(10, 20));
  const CAPInfo& bs = doc.baseStations[0];
  for (double v : bs.workValues) ASSERT_TRUE(std::isfinite(v));
  // Node x = 20, y = 10 lies on the station, where log10 of a zero distance is infinite; the node
  // keeps the interpolation, as both blend helpers return their first argument at distance 0.
  EXPECT_EQ(bs.workValues[size_t(20 * 50 + 10)], ScanIdw(bs, true, 10, 20));
  EXPECT_TRUE(std::isfinite(bs.gridMaxDbm));

  // The CSD grid: position on a node of its own lattice.
  CTesselData csd;
  csd.planarPositions = 1;
  std::vector<CData> square = Flat(40, -65, 0, 0, 19, 19);
  // 19 * 3 / 19 and 19 * 4 / 19 put the station on nodes 3 and 4 of a 20-node lattice across the
  // 19 m box.
  const int c = Add(csd, Station(square, 0xFF, -30, -40, CDataGeo(19.0 * 3 / 19, 19.0 * 4 / 19)));
  BuildCsdStationGrid(csd, c, true);
  for (double v : csd.channels[0].gridValues) ASSERT_TRUE(std::isfinite(v));
  EXPECT_EQ(BlendGpsModel(-70, -30, -40, 0), -70);
  EXPECT_EQ(BlendCsdModel(-70, -30, -40, 0), -70);
}

TEST(StationGrid, CsdGridHasTwentyNodesOnTheShortSide) {
  CTesselData doc;
  doc.planarPositions = 1;
  const int s = Add(doc, Station(Flat(30, -70, 0, 0, 40, 100)));  // 100 m wide, 40 m high
  BuildCsdStationGrid(doc, s, false);
  // The 40 m short side over 20 nodes gives a 2 m cell; the long side 100 / 2 gives 50 nodes, so
  // 20 * 50 = 1000 values.
  EXPECT_DOUBLE_EQ(doc.csdCellSize, 2);
  EXPECT_EQ(doc.baseStations[0].gridCols, 20);
  EXPECT_EQ(doc.baseStations[0].gridRows, 50);
  EXPECT_EQ(doc.channels[0].gridValues.size(), 1000u);

  const int t = Add(doc, Station(Flat(30, -70, 0, 0, 100, 40)));  // tall box
  BuildCsdStationGrid(doc, t, false);
  EXPECT_EQ(doc.baseStations[1].gridRows, 20);
  EXPECT_EQ(doc.baseStations[1].gridCols, 50);

  // A box almost without height must not ask for a huge grid.
  const int thin = Add(doc, Station(Flat(30, -70, 0, 0, 1e-6, 1000)));
  BuildCsdStationGrid(doc, thin, false);
  // Sizing by the short side alone would ask 1000 / (1e-6 / 20) = 2e13 nodes on the long side; at
  // most 40000 nodes are accepted.
  EXPECT_LE(size_t(doc.baseStations[2].gridRows) * size_t(doc.baseStations[2].gridCols), 40000u);
}

TEST(Contours, OneCellGivesTwoSegmentsThroughTheCentre) {
  CTesselData doc;
  OneCell c;
  // Each crossing is a segment from the cell centre (5, 5) to the crossed edge's midpoint, (5, 0)
  // and (5, 10); the return is the segment count, and each call adds one workPositions1 entry
  // holding it.
  EXPECT_EQ(ExtractContours(doc, c.grid, 2, 2, c.xs, c.ys, -80), 2);
  ASSERT_EQ(doc.workContours.size(), 2u);
  const CData_Contour& a = doc.workContours[0];
  const CData_Contour& b = doc.workContours[1];
  EXPECT_EQ((std::array<double, 4>{a.x1, a.y1, a.x2, a.y2}), (std::array<double, 4>{5, 5, 5, 0}));
  EXPECT_EQ((std::array<double, 4>{b.x1, b.y1, b.x2, b.y2}), (std::array<double, 4>{5, 5, 5, 10}));
  ASSERT_EQ(doc.workPositions1.size(), 1u);
  EXPECT_EQ(doc.workPositions1[0].count, 2);
  // A level outside the cell's range crosses nothing but still closes its colour group.
  EXPECT_EQ(ExtractContours(doc, c.grid, 2, 2, c.xs, c.ys, -60), 0);
  EXPECT_EQ(doc.workPositions1.size(), 2u);
}

TEST(Areas, OneCellGivesThreeTrianglesCoveringTheHighHalf) {
  CTesselData doc;
  OneCell c;
  // The part above -80 is x from 0 to 5, 5 * 10 = 50 square units, cut into three triangles whose
  // shoelace areas must sum to it exactly.
  EXPECT_EQ(ExtractAreas(doc, c.grid, 2, 2, c.xs, c.ys, -80), 3);
  ASSERT_EQ(doc.workAreas3.size(), 3u);
  double area = 0;
  for (const CData_Area& a : doc.workAreas3) {
    EXPECT_EQ(a.vertexCount, 3);
    for (int m = 0; m < 3; ++m) EXPECT_LE(a.xs[size_t(m)], 5);
    area += PolygonArea(a);
  }
  EXPECT_DOUBLE_EQ(area, 50);
  // Each area has four vertex slots; a triangle repeats its first vertex in the fourth.
  EXPECT_EQ(doc.workAreas3[0].xs, (std::array<double, 4>{0, 5, 5, 0}));
  EXPECT_EQ(doc.workAreas3[0].ys, (std::array<double, 4>{0, 5, 0, 0}));
  EXPECT_EQ(doc.workPositions2.back().count, 3);
}

TEST(Areas, RowsOfFullCellsBecomeOnePolygonPerRow) {
  CTesselData doc;
  // 4 x 3 nodes, all above the level: two rows of three full cells.
  std::vector<double> grid(12, -50);
  std::vector<double> xs = {0, 1, 2, 3}, ys = {0, 10, 20};
  // 3 x 2 cells, all full: each row of three merges into one rectangle from x 0 to 3, so the count
  // equals the rows, 2.
  EXPECT_EQ(ExtractAreas(doc, grid, 4, 3, xs, ys, -80), 2);
  ASSERT_EQ(doc.workAreas3.size(), 2u);
  for (size_t r = 0; r < 2; ++r) {
    const CData_Area& a = doc.workAreas3[r];
    EXPECT_EQ(a.vertexCount, 4);
    EXPECT_EQ(a.xs, (std::array<double, 4>{0, 0, 3, 3}));
    EXPECT_EQ(a.ys, (std::array<double, 4>{ys[r], ys[r + 1], ys[r + 1], ys[r]}));
  }
  // A gap in the row starts a new rectangle after it.
  doc.workAreas3.clear();
  std::vector<double> row(12, -50), xs6 = {0, 1, 2, 3, 4, 5}, ys2 = {0, 10};
  row[size_t(2 * 2 + 0)] = -100;  // node (2, 0) low: cells 1 and 2 are not full
  ExtractAreas(doc, row, 6, 2, xs6, ys2, -80);
  std::vector<std::array<double, 4>> rectangles;
  for (const CData_Area& a : doc.workAreas3)
    if (a.vertexCount == 4 && a.ys == std::array<double, 4>{0, 10, 10, 0}) rectangles.push_back(a.xs);
  EXPECT_EQ(rectangles, (std::vector<std::array<double, 4>>{{0, 0, 1, 1}, {3, 3, 5, 5}}));
}

TEST(Shading, StepsRunFromDarkestAtTheTopToWhiteAtTheBottom) {
  const COLORREF c = MakeRgb(200, 100, 50);
  CRaster r = ShadeGrid({-50, -75, -120, -30}, 4, 1, c, -100, -50);
  ASSERT_EQ(r.width, 4);
  ASSERT_EQ(r.height, 1);
  // With top -50 and bottom -100, -75 lies halfway and gives step 5 of 10; values below the bottom
  // take 10 and values above the top take 0.
  EXPECT_EQ(ShadeStep(-50, -100, -50), 0);
  EXPECT_EQ(ShadeStep(-75, -100, -50), 5);
  EXPECT_EQ(ShadeStep(-120, -100, -50), 10);
  // Step 0 is the colour blended towards black, step 5 the colour itself and step 10 white.
  EXPECT_EQ(r.At(0, 0), BlendColour(c, 0, 0.6));
  EXPECT_EQ(r.At(1, 0), c);
  EXPECT_EQ(r.At(2, 0), 0xFFFFFFu);
  EXPECT_EQ(r.At(3, 0), BlendColour(c, 0, 0.6));  // above the top is clamped to the darkest
  // North is up: node (0, 1) is the top pixel row.
  CRaster tall = ShadeGrid({-120, -50}, 1, 2, c, -100, -50);
  EXPECT_EQ(tall.At(0, 0), BlendColour(c, 0, 0.6));
  EXPECT_EQ(tall.At(0, 1), 0xFFFFFFu);
  // A flat range and values that are not numbers do not break the steps.
  EXPECT_EQ(ShadeStep(-60, -60, -60), 0);
  EXPECT_EQ(ShadeStep(-70, -60, -60), 10);
  EXPECT_EQ(ShadeStep(std::nan(""), -100, -50), 10);
  EXPECT_TRUE(ShadeGrid({-50}, 2, 2, c, -100, -50).Empty());
}

TEST(StationLevels, TenLevelsOverThePlotRangeWithTheStationsColours) {
  CTesselData doc;
  doc.planarPositions = 1;
  doc.plotMinDbm = -100;
  doc.plotMaxDbm = -40;
  const CDataGeo model(50, 50);
  // A colour with three distinct channels lets the level colours be checked against
  // LevelColoursFor.
  const int s = Add(doc, Station(Modelled(200, 0, 0, 100, 100, 50, 50, true, -30, -30, 5), MakeRgb(0, 128, 255),
                                 -30, -30, model));
  BuildGpsStationGrid(doc, s, model);
  BuildStationLevels(doc, s);
  const CChanInfo& ch = doc.channels[0];
  EXPECT_EQ(ch.levelColours, LevelColoursFor(MakeRgb(0, 128, 255)));
  int contours = 0, areas = 0;
  // The per-level counts partition the stored contours and areas, so their sums equal the list
  // sizes.
  for (int k = 0; k < 10; ++k) {
    contours += ch.levelContourCounts[size_t(k)];
    areas += ch.levelAreaCounts[size_t(k)];
  }
  EXPECT_EQ(size_t(contours), ch.contours.size());
  EXPECT_EQ(size_t(areas), ch.areas.size());
  EXPECT_GT(areas, 0);
  // The lowest level's areas come first: its count matches an extraction on its own.
  CTesselData scratch;
  const std::vector<double> xs = LinSpace(0, 100, 50), ys = LinSpace(0, 100, 50);
  // Extracting the lowest plot level, -100, alone over the same 50 x 50 lattice on 0..100 gives
  // the first level's count.
  EXPECT_EQ(ExtractAreas(scratch, ch.gridValues, 50, 50, xs, ys, -100), ch.levelAreaCounts[0]);

  BuildStationBitmap(doc, s, MakeRgb(0, 128, 255));
  ASSERT_TRUE(doc.baseStations[0].coverageBitmap);
  // The bitmap shades the grid over the plot range, -100 to -40, not over the grid's own minimum
  // and maximum.
  EXPECT_EQ(*doc.baseStations[0].coverageBitmap,
            ShadeGrid(doc.baseStations[0].workValues, 50, 50, MakeRgb(0, 128, 255), -100, -40));
  BuildStationLevels(doc, 7);  // outside the list: nothing happens
}

TEST(StationLevels, AbsurdGridSizesGiveNoGeometryAndNoBitmap) {
  CTesselData doc;
  const int s = Add(doc, Station(Flat(30, -70, 0, 0, 100, 100)));
  CAPInfo& bs = doc.baseStations[0];
  // 2e9 * 3 = 6e9 does not fit in an int and far exceeds the 16 stored values; levels, bitmap and
  // a new GPS grid are all refused.
  bs.gridRows = 2000000000;
  bs.gridCols = 3;
  bs.workValues.assign(16, -70);
  doc.channels[0].gridValues.assign(16, -70);
  BuildStationLevels(doc, s);
  EXPECT_TRUE(doc.channels[0].areas.empty());
  EXPECT_TRUE(doc.channels[0].contours.empty());
  BuildStationBitmap(doc, s, 0xFF);
  EXPECT_FALSE(bs.coverageBitmap);
  BuildGpsStationGrid(doc, s, CDataGeo(50, 50));
  EXPECT_EQ(bs.workValues.size(), 16u);  // left alone
  // A grid shorter than its stated size is not read past its end.
  bs.gridRows = 5;
  bs.gridCols = 5;
  BuildStationLevels(doc, s);
  EXPECT_TRUE(doc.channels[0].areas.empty());
}
