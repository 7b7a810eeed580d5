#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mapping/Coordinates.h"
#include "mapping/GroundDistance.h"
#include "mapping/MapSet.h"
#include "tools/BmpWriter.h"
#include "tools/ProjectionWriters.h"

namespace {

constexpr double kDeg = 1e-4;  // degrees per pixel of the test maps

// A map turned by 90 degrees: image right points north, image down points east, so
// its top-left pixel corner is the south-west corner.
ProjectionMatrix Rotated90(double south, double west) {
  return GeoMatrixFromPixelAffine(south, west, kDeg, 0, 0, kDeg);
}

}  // namespace

TEST(MapSet, RoundPoint4) {
  const struct {
    double v;
    int32_t expected;
  } cases[] = {{2.4, 2},     {2.41, 3}, {-0.5, 0},  {0.0, 0},  {2.0, 2},
               {-2.7, -3},   {7.9, 8},  {1e300, std::numeric_limits<int32_t>::max()},
               {-1e300, std::numeric_limits<int32_t>::min()},
               {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const auto& c : cases) EXPECT_EQ(RoundPoint4(c.v), c.expected) << c.v;
}

TEST(MapSet, NorthUpMapGeometry) {
  CMapGeometry g;
  ASSERT_EQ(ComputeMapGeometry(NorthUpGeoMatrix(10.01, 20.0, kDeg, kDeg), 100, 100, g), MapGeometryResult::Ok);
  EXPECT_TRUE(g.northUp);
  EXPECT_NEAR(g.angle, 0, 1e-9);
  const double lats[4] = {10.01, 10.01, 10.0, 10.0};
  const double lons[4] = {20.0, 20.01, 20.0, 20.01};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(g.cornerLats[k], lats[k], 1e-12) << k;
    EXPECT_NEAR(g.cornerLons[k], lons[k], 1e-12) << k;
  }
  EXPECT_NEAR(g.south, 10.0, 1e-12);
  EXPECT_NEAR(g.north, 10.01, 1e-12);
  EXPECT_NEAR(g.west, 20.0, 1e-12);
  EXPECT_NEAR(g.east, 20.01, 1e-12);
  EXPECT_NEAR(g.metresPerPixelX, GroundDistance(10, 20, 10, 20.01) / 100, 1e-9);
  EXPECT_NEAR(g.metresPerPixelY, GroundDistance(10, 20, 10.01, 20) / 100, 1e-9);
}

TEST(MapSet, MapTurnedBy90DegreesIsResampledNorthUp) {
  const int32_t W = 6, H = 4;
  CMapGeometry g;
  ASSERT_EQ(ComputeMapGeometry(Rotated90(10.0, 20.0), W, H, g), MapGeometryResult::Ok);
  EXPECT_FALSE(g.northUp);
  EXPECT_NEAR(std::fabs(g.angle), M_PI / 2, 1e-4);
  EXPECT_NEAR(g.south, 10.0, 1e-12);
  EXPECT_NEAR(g.north, 10.0 + W * kDeg, 1e-12);
  EXPECT_NEAR(g.west, 20.0, 1e-12);
  EXPECT_NEAR(g.east, 20.0 + H * kDeg, 1e-12);
  // The north-up image is H wide and W high; pixel (0, 0) lands at the bottom left.
  EXPECT_EQ(g.northUpWidthPx, H);
  EXPECT_EQ(g.northUpHeightPx, W);
  EXPECT_EQ(g.x0, 0);
  EXPECT_EQ(g.y0, W);
  EXPECT_NEAR(g.metresPerPixelX, GroundDistance(10, 20, 10, 20 + H * kDeg) / H, 1e-6);
  EXPECT_NEAR(g.metresPerPixelY, GroundDistance(10, 20, 10 + W * kDeg, 20) / W, 1e-6);

  const CRaster source = MakeIndexedImage(W, H);
  const CRaster result = ResampleNorthUp(source, g);
  ASSERT_EQ(result.width, H);
  ASSERT_EQ(result.height, W);
  // Source pixel (p, q) goes to (q, W - p); the row of p = 0 falls just outside.
  for (int32_t y = 0; y < W; ++y) {
    for (int32_t x = 0; x < H; ++x) {
      const COLORREF expected = y == 0 ? COLORREF(0xFFFFFF) : source.At(W - y, x);
      EXPECT_EQ(result.At(x, y), expected) << x << "," << y;
    }
  }
}

TEST(MapSet, ExactlyVerticalEdgesAreTurnedTheSameWayAsNearlyVerticalOnes) {
  // Image x grows with latitude, image y with longitude, as in Rotated90, written so
  // that the left edge has no change in latitude at all; and the same a hair off.
  ProjectionMatrix exact{};
  exact[0] = 1 / kDeg;
  exact[3] = -10.0 / kDeg;
  exact[5] = 1 / kDeg;
  exact[7] = -20.0 / kDeg;
  ProjectionMatrix nearly = exact;
  nearly[1] = 1e-9;
  CMapGeometry a, b;
  ASSERT_EQ(ComputeMapGeometry(exact, 6, 4, a), MapGeometryResult::Ok);
  ASSERT_EQ(ComputeMapGeometry(nearly, 6, 4, b), MapGeometryResult::Ok);
  EXPECT_EQ(a.cornerLats[2] - a.cornerLats[0], 0.0);
  EXPECT_NEAR(std::sin(a.angle), std::sin(b.angle), 1e-4);
  EXPECT_NEAR(std::sin(a.angle), 1.0, 1e-4);
}

TEST(MapSet, SingularOrAbsurdlyRotatedMapsAreRefused) {
  CMapGeometry g;
  EXPECT_EQ(ComputeMapGeometry(ProjectionMatrix{}, 10, 10, g), MapGeometryResult::Singular);
  EXPECT_EQ(ComputeMapGeometry(NorthUpGeoMatrix(10, 20, kDeg, kDeg), 0, 10, g), MapGeometryResult::Singular);
  // A long thin strip turned by one degree is not north-up, and its "north-up" image by
  // the resampling rule would be thousands of times larger than the map.
  const double t = 1.0 * M_PI / 180;
  const auto strip = GeoMatrixFromPixelAffine(10, 20, -kDeg * std::sin(t), -kDeg * std::cos(t), kDeg * std::cos(t),
                                              -kDeg * std::sin(t));
  EXPECT_EQ(ComputeMapGeometry(strip, 1000, 10, g), MapGeometryResult::TooLarge);
}

TEST(MapSet, NorthUpBmpPathReplacesTheExtensionOfItsType) {
  const struct {
    const char* name;
    int32_t type;
    const char* expected;
  } cases[] = {
      {"/m/a.dpf", 2, "/m/a00010001002.BMP"},
      {"/m/A.GPF", 0, "/m/A00010001002.BMP"},
      {"/m/b.Cpf", 1, "/m/b00010001002.BMP"},
      {"/m.dpf/x.DPF", 2, "/m.dpf/x00010001002.BMP"},
      {"/m/x.cpf.cpf", 1, "/m/x.cpf00010001002.BMP"},
      {"/m/x.map", 2, "/m/x.map00010001002.BMP"},
  };
  for (const auto& c : cases) EXPECT_EQ(NorthUpBmpPath(c.name, c.type), c.expected) << c.name;
}

TEST(MapSet, TwoNorthUpMapsSideBySideMakeOneMap) {
  std::array<CMapGeometry, 4> g{};
  ASSERT_EQ(ComputeMapGeometry(NorthUpGeoMatrix(10.01, 20.00, kDeg, kDeg), 100, 100, g[0]), MapGeometryResult::Ok);
  ASSERT_EQ(ComputeMapGeometry(NorthUpGeoMatrix(10.01, 20.01, kDeg, kDeg), 100, 100, g[1]), MapGeometryResult::Ok);
  CTesselData doc;
  ASSERT_TRUE(ApplyMapSetFrame(doc, g, {true, true, false, false}));
  const double setWidth = GroundDistance(10.0, 20.0, 10.0, 20.02);
  const double setHeight = GroundDistance(10.0, 20.0, 10.01, 20.0);
  EXPECT_NEAR(doc.mapExtent.x, setWidth, 1e-6);
  EXPECT_NEAR(doc.mapExtent.y, setHeight, 1e-6);
  EXPECT_NEAR(doc.mapSet.origins[0].x, 0, 1e-9);
  EXPECT_NEAR(doc.mapSet.origins[1].x, GroundDistance(10.0, 20.0, 10.0, 20.01), 1e-6);
  EXPECT_NEAR(doc.mapSet.origins[0].y, 0, 1e-9);
  EXPECT_NEAR(doc.mapSet.origins[1].y, 0, 1e-9);
  EXPECT_NEAR(doc.mapSet.extents[1].x, GroundDistance(10.0, 20.01, 10.0, 20.02), 1e-6);
  EXPECT_EQ(doc.mapWidthPx, 200);
  EXPECT_EQ(doc.mapHeightPx, 100);
  EXPECT_EQ(doc.mapLoaded, 1);
  EXPECT_EQ(doc.mapSet.northUp[0], 1);
  // The set's matrix puts its tie points on the pixel corners.
  double x = 0, y = 0;
  GeoToLocal(doc, 20.0, 10.01, x, y);
  EXPECT_NEAR(x, 0, 1e-6);
  EXPECT_NEAR(y, doc.mapHeightPx * doc.metresPerPixelY, 1e-6);
  GeoToLocal(doc, 20.02, 10.0, x, y);
  EXPECT_NEAR(x, doc.mapWidthPx * doc.metresPerPixelX, 1e-6);
  EXPECT_NEAR(y, 0, 1e-6);
}

TEST(MapSet, ARotatedMapJoinsTheSetWithItsBoundsAndFinestPixels) {
  std::array<CMapGeometry, 4> g{};
  ASSERT_EQ(ComputeMapGeometry(NorthUpGeoMatrix(10.01, 20.00, kDeg, kDeg), 100, 100, g[0]), MapGeometryResult::Ok);
  ASSERT_EQ(ComputeMapGeometry(NorthUpGeoMatrix(10.01, 20.01, 2 * kDeg, 2 * kDeg), 50, 50, g[1]),
            MapGeometryResult::Ok);
  ASSERT_EQ(ComputeMapGeometry(Rotated90(9.99, 20.0), 100, 150, g[2]), MapGeometryResult::Ok);
  CTesselData doc;
  ASSERT_TRUE(ApplyMapSetFrame(doc, g, {true, true, true, false}));
  // Bounds: lat 9.99 .. 10.01, lon 20.0 .. 20.02; pixels as fine as the finest map.
  EXPECT_NEAR(doc.mapExtent.y, GroundDistance(9.99, 20.0, 10.01, 20.0), 1e-6);
  EXPECT_NEAR(doc.mapExtent.x, GroundDistance(9.99, 20.0, 9.99, 20.02), 1e-6);
  EXPECT_EQ(doc.metresPerPixelX, std::min({g[0].metresPerPixelX, g[1].metresPerPixelX, g[2].metresPerPixelX}));
  EXPECT_NEAR(doc.mapSet.origins[0].y, GroundDistance(9.99, 20.0, 10.0, 20.0), 1e-6);
  EXPECT_NEAR(doc.mapSet.origins[2].y, 0, 1e-9);
  EXPECT_EQ(doc.mapSet.northUp[2], 0);
  EXPECT_EQ(doc.mapSet.origins[3], CDataGeo());
}

TEST(MapSet, NoPlacedMapLeavesTheProjectAlone) {
  CTesselData doc;
  doc.mapWidthPx = 12;
  std::array<CMapGeometry, 4> g{};
  EXPECT_FALSE(ApplyMapSetFrame(doc, g, {false, false, false, false}));
  EXPECT_EQ(doc.mapWidthPx, 12);
  EXPECT_EQ(doc.mapLoaded, 0);
}
