/*
 * Exercises the coordinate code of a project. It covers the ground distance between two
 * latitude/longitude points, conversion between geographic positions and the local metre frame of
 * a geo-coded map, the feet-or-metres display unit and the map information texts. It also covers
 * fitting the world window (view origin and span) to the map, to the selected stations' boxes, to
 * the raw readings or to the path. Each test sets CTesselData fields directly and compares the
 * outputs with values traced from the inputs. CScriptedUi gathers any messages the calls raise, so
 * tests can assert that none or exactly one appeared.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "mapping/Coordinates.h"
#include "mapping/GroundDistance.h"
#include "mapping/ProjectionFiles.h"
#include "mapping/WorldWindow.h"
#include "support/ScriptedUi.h"
#include "tools/ProjectionWriters.h"

namespace {

// A project with a geo-coded map of w x h pixels whose top-left corner is at (topLat, leftLon).
void GeoMap(CTesselData& doc, double topLat, double leftLon, double degPerPixel, int32_t w, int32_t h) {
  // Equal degree steps on both axes give a north-up map. SetGeoFrame must succeed, and the tests
  // below read metresPerPixelX and metresPerPixelY after it runs.
  doc.mapTransform = NorthUpGeoMatrix(topLat, leftLon, degPerPixel, degPerPixel);
  doc.mapWidthPx = w;
  doc.mapHeightPx = h;
  doc.mapLoaded = 1;
  CScriptedUi ui;
  ASSERT_TRUE(SetGeoFrame(doc, ui));
}

}  // namespace

TEST(Coordinates, GroundDistanceOfOneDegreeOnTheEquator) {
  const double d = GroundDistance(0, 0, 0, 1);
  // Rounding to two decimals lets the exact comparison hold for a one-degree step of longitude at
  // latitude zero. The next line checks that identical points give exactly zero, not a tiny
  // residue.
  EXPECT_EQ(std::round(d * 100) / 100, 111319.49);
  EXPECT_EQ(GroundDistance(12.5, 7.25, 12.5, 7.25), 0.0);
}

TEST(Coordinates, MapPixelsLandInTheLocalFrame) {
  CTesselData doc;
  GeoMap(doc, 10.01, 20.0, 1e-4, 100, 80);
  double x = -1, y = -1;
  // Longitude comes before latitude here. The top-left corner lies the full 80-pixel height above
  // the local origin, so local y grows northwards from the bottom edge.
  GeoToLocal(doc, 20.0, 10.01, x, y);  // top-left pixel corner
  EXPECT_NEAR(x, 0, 1e-9);
  EXPECT_NEAR(y, 80 * doc.metresPerPixelY, 1e-9);
  // At 1e-4 degrees per pixel, 30e-4 degrees east and 80e-4 south are 30 and 80 pixels, which
  // lands on the bottom edge at pixel column 30.
  GeoToLocal(doc, 20.0 + 30e-4, 10.01 - 80e-4, x, y);  // bottom row, pixel 30
  EXPECT_NEAR(x, 30 * doc.metresPerPixelX, 1e-9);
  EXPECT_NEAR(y, 0, 1e-9);
}

TEST(Coordinates, LocalToGeoInvertsGeoToLocal) {
  CTesselData doc;
  // Only the round trip is checked for this sheared, rotated affine, so height and metres per
  // pixel are set directly rather than through SetGeoFrame.
  doc.mapTransform = GeoMatrixFromPixelAffine(-33.9, 151.2, -2e-5, -7e-5, 6e-5, -1e-5);  // rotated
  doc.mapHeightPx = 900;
  doc.metresPerPixelX = 1.7;
  doc.metresPerPixelY = 2.3;
  CScriptedUi ui;
  // The last point lies far outside the map, so the inversion is also checked well away from it.
  const double points[][2] = {{151.2, -33.9}, {151.21, -33.95}, {151.0, -34.0}, {0, 0}};
  for (const auto& p : points) {
    double x = 0, y = 0, lon = 0, lat = 0;
    GeoToLocal(doc, p[0], p[1], x, y);
    ASSERT_TRUE(LocalToGeo(doc, x, y, lon, lat, ui));
    EXPECT_NEAR(lon, p[0], 1e-9);
    EXPECT_NEAR(lat, p[1], 1e-9);
  }
  // An invertible matrix must raise no message on any of the four conversions.
  EXPECT_TRUE(ui.messages.empty());
}

TEST(Coordinates, SingularMatrixInLocalToGeoShowsTheMessageAndKeepsTheOutputs) {
  CTesselData doc;
  doc.metresPerPixelX = doc.metresPerPixelY = 1;
  // The entries (2, 4) and (1, 2) are proportional, since 2·2 − 4·1 = 0, which makes the matrix
  // singular.
  doc.mapTransform[0] = 2;
  doc.mapTransform[1] = 4;
  doc.mapTransform[4] = 1;
  doc.mapTransform[5] = 2;
  CScriptedUi ui;
  // Sentinel values show that a failed conversion leaves the outputs as they were.
  double lon = 123, lat = 456;
  EXPECT_FALSE(LocalToGeo(doc, 5, 5, lon, lat, ui));
  EXPECT_EQ(lon, 123);
  EXPECT_EQ(lat, 456);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Invalid Transformation Matrix");
  EXPECT_EQ(ui.messages[0].title, "Error");
  EXPECT_EQ(ui.messages[0].icon, MsgIcon::Error);
}

TEST(Coordinates, DisplayUnit) {
  CTesselData doc;
  const struct {
    double metresPerUnit;
    bool feet;
    const char* caption;
  } cases[] = {{0.3048, true, "Feet(X)"}, {0.5, true, "Meter(X)"}, {0.5000001, false, "Meter(X)"}, {1.0, false, "Meter(X)"}};
  for (const auto& c : cases) {
    SetMetresPerUnit(doc, c.metresPerUnit);
    EXPECT_EQ(ShowsFeet(doc), c.feet) << c.metresPerUnit;
    EXPECT_EQ(doc.distanceAxisLabel, c.caption) << c.metresPerUnit;
    EXPECT_DOUBLE_EQ(DisplayLength(doc, 3.0), 3.0 / c.metresPerUnit);
  }
}

TEST(Coordinates, MapInformationFieldsByHemisphereAndUnit) {
  CScriptedUi ui;
  CTesselData none;
  // A default project, with no map loaded, has no information to show.
  EXPECT_FALSE(MapInformation(none, ui).has_value());

  CTesselData east;
  GeoMap(east, 10.01, 20.0, 1e-4, 100, 100);
  SetMetresPerUnit(east, 1.0);
  auto info = MapInformation(east, ui);
  ASSERT_TRUE(info.has_value());
  // 100 pixels at 1e-4 degrees span 0.01 degrees. From top 10.01 the south edge is 10.00, and from
  // left 20.00 the east edge is 20.01. Each prints with five decimals and a hemisphere letter.
  EXPECT_EQ(info->north, "10.01000 N");
  EXPECT_EQ(info->south, "10.00000 N");
  EXPECT_EQ(info->east, "20.01000 E");
  EXPECT_EQ(info->west, "20.00000 E");
  char expected[64];
  // Width is measured along the south edge at latitude 10.0 and length along the west edge, each
  // as %5.2f with a unit suffix.
  std::snprintf(expected, sizeof expected, "%5.2f m", GroundDistance(10.0, 20.0, 10.0, 20.01));
  EXPECT_EQ(info->width, expected);
  std::snprintf(expected, sizeof expected, "%5.2f m", GroundDistance(10.0, 20.0, 10.01, 20.0));
  EXPECT_EQ(info->length, expected);

  CTesselData west;
  // Southern and western edges print as positive values with S and W. Top −33.9 becomes 33.90000 S
  // and bottom −33.91 becomes 33.91000 S.
  GeoMap(west, -33.9, -70.7, 1e-4, 100, 100);
  SetMetresPerUnit(west, 0.5);  // exactly 0.5 shows feet
  info = MapInformation(west, ui);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->north, "33.90000 S");
  EXPECT_EQ(info->south, "33.91000 S");
  EXPECT_EQ(info->east, "70.69000 W");
  EXPECT_EQ(info->west, "70.70000 W");
  // In feet the ground distance is divided by 0.5 metres per unit and given the suffix Ft. The
  // width is still taken along the south edge, here −33.91.
  std::snprintf(expected, sizeof expected, "%5.2f Ft", GroundDistance(-33.91, -70.7, -33.91, -70.69) / 0.5);
  EXPECT_EQ(info->width, expected);
  EXPECT_TRUE(ui.messages.empty());
}

// ---- World window --------------------------------------------------------------------

TEST(WorldWindow, ResetToTheMapWithMarginsAndTheAspectFit) {
  // The 1000 x 1000 map gets a 10% margin on each side, giving origin −100 and span 1200. The
  // window is then widened to the client's ratio around the same centre: 800 x 400 doubles x to
  // 2400 and moves its origin 600 back to −700. CDataGeo holds y first.
  const struct {
    int w, h;
    CDataGeo origin, span;
  } cases[] = {
      {800, 400, {-100, -700}, {1200, 2400}},  // wider client: the width grows
      {400, 800, {-700, -100}, {2400, 1200}},  // taller client: the height grows
      {500, 500, {-100, -100}, {1200, 1200}},  // equal ratios: unchanged
      {0, 400, {-100, -100}, {1200, 1200}},    // no client area: no fit
  };
  for (const auto& c : cases) {
    CTesselData doc;
    doc.mapExtent = CDataGeo(1000, 1000);
    doc.graph.clientWidth = c.w;
    doc.graph.clientHeight = c.h;
    ResetWorldWindowToMap(doc);
    EXPECT_DOUBLE_EQ(doc.viewOrigin.y, c.origin.y) << c.w << "x" << c.h;
    EXPECT_DOUBLE_EQ(doc.viewOrigin.x, c.origin.x) << c.w << "x" << c.h;
    EXPECT_DOUBLE_EQ(doc.viewSpan.y, c.span.y) << c.w << "x" << c.h;
    EXPECT_DOUBLE_EQ(doc.viewSpan.x, c.span.x) << c.w << "x" << c.h;
  }
}

namespace {

// Sets only the coverage box, the selection flag and a number of default points. The point count
// matters for the averaged-points filter.
CAPInfo Station(CDataGeo origin, CDataGeo extent, bool selected, int points = 0) {
  CAPInfo bs;
  bs.coverageOrigin = origin;
  bs.coverageExtent = extent;
  bs.isSelected = selected ? 1 : 0;
  bs.points.resize(size_t(points));
  return bs;
}

void ExpectWindow(const CTesselData& doc, CDataGeo origin, CDataGeo span) {
  EXPECT_NEAR(doc.viewOrigin.y, origin.y, 1e-9);
  EXPECT_NEAR(doc.viewOrigin.x, origin.x, 1e-9);
  EXPECT_NEAR(doc.viewSpan.y, span.y, 1e-9);
  EXPECT_NEAR(doc.viewSpan.x, span.x, 1e-9);
}

// Two selected stations with 21 and 20 points and one large unselected box, on a 720 x 480 client
// with raw readings shown.
CTesselData& Loaded(CTesselData& doc) {
  doc.showRawReadings = 1;
  doc.graph.clientWidth = 720;
  doc.graph.clientHeight = 480;
  doc.baseStations.push_back(Station({10, 20}, {30, 40}, true, 21));
  doc.baseStations.push_back(Station({0, 50}, {20, 30}, true, 20));
  doc.baseStations.push_back(Station({-500, -500}, {1000, 1000}, false, 100));
  return doc;
}

}  // namespace

TEST(WorldWindow, FitDoesNothingWithoutStationsOrBeforeTheLoad) {
  CTesselData doc;
  doc.viewOrigin = CDataGeo(1, 2);
  doc.showRawReadings = 1;
  // With no stations the fit returns false and leaves origin and span untouched.
  EXPECT_FALSE(FitWorldWindow(doc, 0, 0, false));
  ExpectWindow(doc, {1, 2}, {0, 0});
  doc.baseStations.push_back(Station({10, 20}, {30, 40}, true));
  doc.showRawReadings = 0;
  // A station alone is not enough while raw readings are hidden.
  EXPECT_FALSE(FitWorldWindow(doc, 0, 0, false));
  ExpectWindow(doc, {1, 2}, {0, 0});
}

TEST(WorldWindow, FitToTheSelectedStationsBoxes) {
  CTesselData doc;
  Loaded(doc);
  doc.planarPositions = 1;
  doc.graph.showMap = 1;
  EXPECT_FALSE(FitWorldWindow(doc, 0, 0, false));
  // The selected boxes y 10..40 and 0..20 give 0..40, and x 20..60 and 50..80 give 20..80. The
  // large unselected station is ignored.
  EXPECT_EQ(doc.dataOrigin, CDataGeo(0, 20));
  EXPECT_EQ(doc.dataExtent, CDataGeo(40, 60));
  ExpectWindow(doc, {-4, 14}, {48, 72});  // 720 x 480 has the same ratio
  // A given view size takes the place of the client size.
  FitWorldWindow(doc, 1440, 480, false);
  // 1440 x 480 is a ratio of 3, so x widens from 72 to 48 × 3 = 144 and shifts back by half the
  // growth, 36.
  ExpectWindow(doc, {-4, 14 - 36}, {48, 144});
  // Without the map: no margins and no aspect fit.
  doc.graph.showMap = 0;
  FitWorldWindow(doc, 1440, 480, false);
  ExpectWindow(doc, {0, 20}, {40, 60});
  // Only stations with more than 20 averaged points.
  FitWorldWindow(doc, 0, 0, true);
  // The flag keeps only the first station, with 21 points. The second, with exactly 20, is left
  // out.
  ExpectWindow(doc, {10, 20}, {30, 40});
}

TEST(WorldWindow, AnEmptyBoxGetsATenthOfTheMapOrOfTheWindow) {
  CTesselData planar;
  planar.showRawReadings = 1;
  planar.planarPositions = 1;
  planar.mapExtent = CDataGeo(100, 200);
  planar.baseStations.push_back(Station({5, 7}, {0, 0}, true));
  FitWorldWindow(planar, 0, 0, false);
  EXPECT_EQ(planar.dataExtent, CDataGeo(0, 0));
  // On planar positions a zero-size box gets a window one tenth of the map, 10 x 20. The window
  // starts at the point itself, and the data extent stays zero.
  ExpectWindow(planar, {5, 7}, {10, 20});

  CTesselData geo;
  geo.showRawReadings = 1;
  geo.viewSpan = CDataGeo(2, 4);
  geo.baseStations.push_back(Station({5, 7}, {0, 0}, true));
  FitWorldWindow(geo, 0, 0, false);
  // In geographic mode the tenth comes from the current view span, 0.2 x 0.4, and the data box is
  // centred on the point: 5 − 0.1 = 4.9 and 7 − 0.2 = 6.8.
  EXPECT_NEAR(geo.dataOrigin.x, 6.8, 1e-12);
  EXPECT_NEAR(geo.dataOrigin.y, 4.9, 1e-12);
  ExpectWindow(geo, {4.9, 6.8}, {0.2, 0.4});
}

TEST(WorldWindow, WithoutSelectedStationsAllReadingsAndTheMapAreShown) {
  CTesselData doc;
  doc.showRawReadings = 1;
  doc.planarPositions = 1;
  doc.graph.showMap = 1;
  doc.graph.clientWidth = 800;
  doc.graph.clientHeight = 600;
  doc.mapExtent = CDataGeo(10, 20);
  doc.baseStations.push_back(Station({0, 0}, {1, 1}, false));
  // CData takes y, x, level and count, so these readings span y −1..3 and x 2..8.
  doc.readingsAll = {CData(1, 2, -50, 1), CData(3, 8, -60, 1), CData(-1, 5, -70, 1)};
  EXPECT_TRUE(FitWorldWindow(doc, 0, 0, false));  // the graph resets its zoom
  EXPECT_EQ(doc.dataOrigin, CDataGeo(-1, 2));
  EXPECT_EQ(doc.dataExtent, CDataGeo(4, 6));
  // Box grown to the map: y -1..10, x 0..20; margins; then the 800 x 600 fit widens y.
  const double rx = 24.0 / 800, ry = 13.2 / 600;
  // With rx = 0.03 above ry = 0.022, y grows from 13.2 to 18 and its origin moves back by half the
  // growth, from −2.1 to −4.5.
  ExpectWindow(doc, {-2.1 - (rx / ry - 1) * 13.2 / 2, -2}, {rx * 600, 24});
}

TEST(WorldWindow, FitToTheMapAndPath) {
  CTesselData doc;
  doc.graph.clientWidth = 720;
  doc.graph.clientHeight = 480;
  doc.baseStations.push_back(Station({10, 20}, {30, 40}, false));
  doc.readingsAll = {CData(5, 70, -80, 1), CData(45, 30, -80, 1)};
  // Nothing before the readings are shown or processed.
  doc.viewOrigin = CDataGeo(1, 2);
  // Until results are valid, this fit returns false and leaves the window alone.
  EXPECT_FALSE(FitWorldWindowToMapAndPath(doc, 0, 0));
  ExpectWindow(doc, {1, 2}, {0, 0});
  doc.resultsValid = 1;
  // The first station's box grown by the path, without margins when the map is hidden.
  EXPECT_TRUE(FitWorldWindowToMapAndPath(doc, 0, 0));
  ExpectWindow(doc, {5, 20}, {40, 50});
  // With the map shown on planar positions: the whole map, margins, the given size's aspect.
  doc.planarPositions = 1;
  doc.graph.showMap = 1;
  doc.mapExtent = CDataGeo(50, 100);
  EXPECT_TRUE(FitWorldWindowToMapAndPath(doc, 1200, 500));
  // The 50 x 100 map box with 10% margins is y −5..55 and x −10..110. 1200 x 500 is a ratio of
  // 2.4, so x widens from 120 to 144 and its origin moves 12 back.
  ExpectWindow(doc, {-5, -10 - 12}, {60, 144});
}
