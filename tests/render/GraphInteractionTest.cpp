#include <gtest/gtest.h>

#include <cmath>

#include "document/TesselDoc.h"
#include "picture/Headless.h"
#include "render/GraphInteraction.h"
#include "support/ScriptedUi.h"

namespace {

struct Fixture {
  CScriptedUi ui;
  CTesselDoc doc{ui};
  Fixture() {
    doc.planarPositions = 1;
    doc.latLonAxes = 0;
    doc.metresPerUnit = 1.0;
    doc.viewOrigin = {0, 0};
    doc.viewSpan = {100, 100};
    doc.resultsValid = 1;
  }
  CGraphFrame Frame(int w = 101, int h = 101, CVisibleWindow window = {}) const {
    return CGraphFrame::Make(doc, window, w, h);
  }
};

double XExt(const CVisibleWindow& w) { return w.x1 - w.x0; }

}  // namespace

TEST(GraphInteraction, PixelSnapRoundsUpFromFourTenths) {
  EXPECT_EQ(PixelSnap(2.4), 2);
  EXPECT_EQ(PixelSnap(2.41), 3);
  EXPECT_EQ(PixelSnap(-0.5), 0);  // floor -1, fraction .5
  EXPECT_EQ(PixelSnap(-0.7), -1);
}

TEST(GraphInteraction, ClientPixelsMapToTheVisibleWorld) {
  Fixture f;
  const CGraphFrame frame = f.Frame();
  EXPECT_EQ(ClientToWorld(frame, 0, 100), CDataGeo(0, 0));
  EXPECT_EQ(ClientToWorld(frame, 100, 0), CDataGeo(100, 100));
  EXPECT_EQ(ClientToWorld(frame, 50, 25), CDataGeo(75, 50));
  // A zoomed window: the right half's upper half.
  const CGraphFrame zoomed = f.Frame(101, 101, CVisibleWindow{0.5, 0.5, 1, 1});
  EXPECT_EQ(ClientToWorld(zoomed, 0, 100), CDataGeo(50, 50));
  // A one-pixel client and a world window of no span (a survey of one position) give
  // finite points, not a division by zero.
  const CDataGeo one = ClientToWorld(f.Frame(1, 1), 0, 0);
  EXPECT_TRUE(std::isfinite(one.x) && std::isfinite(one.y));
  f.doc.viewSpan = {0, 0};
  f.doc.viewOrigin = {7, 8};
  EXPECT_EQ(ClientToWorld(f.Frame(), 30, 30), CDataGeo(7, 8));
  EXPECT_EQ(HitTestStation(f.doc, f.Frame(), 30, 30), -1);
  EXPECT_TRUE(InformationText(f.doc, f.Frame(), 30, 30).isEmpty());
}

TEST(GraphInteraction, HitTestTakesTheNearestSelectedStation) {
  Fixture f;
  f.doc.baseStations.resize(4);
  f.doc.baseStations[0].position = CDataGeo(50, 50);  // pixel (50, 50)
  f.doc.baseStations[1].position = CDataGeo(50, 52);  // pixel (52, 50)
  f.doc.baseStations[2].position = CDataGeo(50, 51);  // not selected
  f.doc.baseStations[3].position = CDataGeo(50, 52);  // same place as 1, higher index
  for (int i : {0, 1, 3}) f.doc.baseStations[size_t(i)].isSelected = 1;
  struct Case {
    int mx, my, station;
  } cases[] = {{50, 50, 0}, {51, 50, 0}, {52, 51, 1}, {55, 50, 1}, {56, 50, -1}, {50, 54, -1}, {50, 53, 0}};
  for (const Case& c : cases) EXPECT_EQ(HitTestStation(f.doc, f.Frame(), c.mx, c.my), c.station) << c.mx << "," << c.my;
}

TEST(GraphInteraction, ZoomInShrinksByAFifthAndStartsOverPastATenth) {
  CVisibleWindow w;
  for (int k = 0; k < 6; ++k) ZoomInAt(w, 100, 100, 50, 50);
  EXPECT_NEAR(XExt(w), std::pow(0.8, 6), 1e-12);
  EXPECT_NEAR(XExt(w), 0.262, 1e-3);
  for (int k = 6; k < 11; ++k) ZoomInAt(w, 100, 100, 50, 50);
  EXPECT_NEAR(XExt(w), 0.0859, 1e-4);
  ZoomInAt(w, 100, 100, 50, 50);
  EXPECT_EQ(w.x0, 0);
  EXPECT_EQ(w.x1, 1);
  EXPECT_EQ(w.y1, 1);

  // A click near the right edge keeps x1 and moves only x0.
  CVisibleWindow edge;
  ZoomInAt(edge, 100, 100, 99, 50);
  EXPECT_EQ(edge.x1, 1);
  EXPECT_NEAR(edge.x0, 0.2, 1e-12);
  // Near the top edge the same for y1.
  CVisibleWindow top;
  ZoomInAt(top, 100, 100, 50, 1);
  EXPECT_EQ(top.y1, 1);
  EXPECT_NEAR(top.y0, 0.2, 1e-12);
}

TEST(GraphInteraction, ZoomOutStaysInItsRangeAndStartsOverAtFivePointEight) {
  CVisibleWindow w;
  int resets = 0;
  for (int k = 0; k < 20; ++k) {
    const double before = XExt(w);
    ZoomOutAt(w, 100, 100, 90, 10);
    EXPECT_GE(w.x0, -2.4802 - 1e-12);
    EXPECT_LE(w.x1, 3.4802 + 1e-12);
    EXPECT_GE(w.y0, -2.4802 - 1e-12);
    EXPECT_LE(w.y1, 3.4802 + 1e-12);
    if (before >= 5.8) {
      EXPECT_EQ(XExt(w), 1);
      ++resets;
    }
  }
  EXPECT_GT(resets, 0);
  // The zoom in and out cycle: one step in, one step out comes back to the whole extent.
  CVisibleWindow cycle;
  ZoomInAt(cycle, 100, 100, 50, 50);
  ZoomOutAt(cycle, 100, 100, 50, 50);
  EXPECT_NEAR(XExt(cycle), 1.0, 1e-12);
}

TEST(GraphInteraction, ScrollPositionsFollowTheZoomAndStayInRange) {
  CGraphViewState view;
  view.visibleWindow = CVisibleWindow{0.25, 0.25, 0.75, 0.75};
  ScrollPositionsAfterZoom(view);
  EXPECT_EQ(view.hScrollPos, 500);
  EXPECT_EQ(view.vScrollPos, 500);
  // A window zoomed out past the world's lower-left corner has no negative position.
  view.visibleWindow = CVisibleWindow{-0.1, -0.1, 0.5, 0.5};
  ScrollPositionsAfterZoom(view);
  EXPECT_EQ(view.hScrollPos, 0);
  EXPECT_EQ(view.vScrollPos, 1000);

  // Scrolling moves the window with the bar, within 0..1000.
  view.visibleWindow = CVisibleWindow{0, 0, 0.5, 0.5};
  view.hScrollPos = 0;
  ScrollHorizontal(view, ScrollAction::Bottom, 0, 100, 10);
  EXPECT_EQ(view.hScrollPos, 1000);
  EXPECT_NEAR(view.visibleWindow.x0, 0.5, 1e-12);
  EXPECT_NEAR(view.visibleWindow.x1, 1.0, 1e-12);
  ScrollVertical(view, ScrollAction::Track, 1000, 100, 10);
  EXPECT_NEAR(view.visibleWindow.y0, 0, 1e-12);
  ScrollVertical(view, ScrollAction::LineDown, 0, 100, 10);
  EXPECT_EQ(view.vScrollPos, 1000);
  // Overflow of H / 0.5 - H = 100 pixels: a 10-pixel line is 100 positions, a page 1000.
  EXPECT_EQ(ScrollLineStep(100, 0.5, 10), 100);
  EXPECT_EQ(ScrollPageStep(100, 0.5), 1000);
  ScrollVertical(view, ScrollAction::LineUp, 0, 100, 10);
  EXPECT_EQ(view.vScrollPos, 900);
  // No overflow: steps of one.
  EXPECT_EQ(ScrollLineStep(100, 1.0, 10), 1);
  EXPECT_EQ(ScrollPageStep(100, 0.0), 1);
}

TEST(GraphInteraction, ReadoutByAxesAndCoverage) {
  Fixture f;
  const CGraphFrame frame = f.Frame();
  EXPECT_EQ(PositionReadout(f.doc, frame, 50, 25, false), "");
  EXPECT_EQ(PositionReadout(f.doc, frame, 50, 25, true), "(X = 50.000, Y = 75.000)");
  f.doc.metresPerUnit = 0.5;
  EXPECT_EQ(PositionReadout(f.doc, frame, 50, 25, true), "(X = 100.000, Y = 150.000)");
  f.doc.metresPerUnit = 1;
  // Nothing shown yet: pixel coordinates, with the two spaces.
  f.doc.resultsValid = 0;
  EXPECT_EQ(PositionReadout(f.doc, frame, 3, 4, true), "(X = 3, Y =  4)");
  f.doc.resultsValid = 1;

  // Coverage over the data rectangle 0..100 with a 3 x 3 power grid.
  f.doc.coverageReady = 1;
  f.doc.coverageKind = kCoveragePower;
  f.doc.dataKind = kDataGps;
  f.doc.dataOrigin = {0, 0};
  f.doc.dataExtent = {100, 100};
  f.doc.gridRows = f.doc.gridCols = 3;
  f.doc.gridLevels = {-100, -99, -98, -90, -89, -88, -80, -79, -78};
  // Column of the mouse chooses the row i, height the column j.
  EXPECT_EQ(PositionReadout(f.doc, frame, 100, 0, true), "(X = 100.000, Y = 100.000, Power = -78 dBm)");
  EXPECT_EQ(PositionReadout(f.doc, frame, 0, 100, true), "(X = 0.000, Y = 0.000, Power = -100 dBm)");
  f.doc.coverageKind = kCoverageOverlap;
  f.doc.gridOverlap = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(PositionReadout(f.doc, frame, 50, 50, true), "(X = 50.000, Y = 50.000, 5 APs)");
  // A CSD grid of 0 x 0 while coverageReady is set reads nothing.
  f.doc.gridRows = f.doc.gridCols = 0;
  f.doc.gridOverlap.clear();
  EXPECT_EQ(PositionReadout(f.doc, frame, 50, 50, true), "No coverage! (X = 50.000, Y = 50.000)");
  // A grid shorter than its size says reads nothing either.
  f.doc.gridRows = f.doc.gridCols = 3;
  f.doc.gridOverlap = {1, 2};
  EXPECT_EQ(PositionReadout(f.doc, frame, 50, 50, true), "No coverage! (X = 50.000, Y = 50.000)");
}

TEST(GraphInteraction, DegreesWithMetreAxesReadMetresFromTheCorner) {
  Fixture f;
  f.doc.planarPositions = 0;
  f.doc.latLonAxes = 0;
  f.doc.viewOrigin = {0, 0};
  f.doc.viewSpan = {0.01, 0.01};
  const QString text = PositionReadout(f.doc, f.Frame(), 100, 0, true);
  // 0.01 degree on the equator is about 1113 m each way.
  double x = 0, y = 0;
  ASSERT_EQ(std::sscanf(text.toStdString().c_str(), "(X = %lf, Y = %lf)", &x, &y), 2) << text.toStdString();
  EXPECT_NEAR(x, 1113.2, 1.0);
  EXPECT_NEAR(y, 1105.7, 10.0);
  f.doc.latLonAxes = 1;
  EXPECT_EQ(PositionReadout(f.doc, f.Frame(), 100, 0, true), "(Lon = 0.01000, Lat = 0.01000)");
}

TEST(GraphInteraction, RulerReadingsAndCalculation) {
  Fixture f;
  f.doc.metresPerUnit = 0.3048;
  // 6000 ft across: miles.
  CRulerReading r = MeasureRuler(f.doc, CDataGeo(0, 0), CDataGeo(0, 6000 * 0.3048));
  EXPECT_EQ(r.caption, "Distance (Miles)");
  EXPECT_EQ(r.distance, "1.136");
  EXPECT_EQ(r.xLabel, "   X");
  EXPECT_EQ(r.secondX, "6000.000");
  r = MeasureRuler(f.doc, CDataGeo(0, 0), CDataGeo(30 * 0.3048, 40 * 0.3048));
  EXPECT_EQ(r.caption, "Distance (Feet)");
  EXPECT_EQ(r.distance, "50.000");
  f.doc.metresPerUnit = 1;
  r = MeasureRuler(f.doc, CDataGeo(0, 0), CDataGeo(0, 2500));
  EXPECT_EQ(r.caption, "Distance (KMs)");
  EXPECT_EQ(r.distance, "2.500");
  f.doc.planarPositions = 0;
  r = MeasureRuler(f.doc, CDataGeo(1, 2), CDataGeo(1, 2.001));
  EXPECT_EQ(r.yLabel, "Lat");
  EXPECT_EQ(r.firstX, "2.000000");
  EXPECT_EQ(r.caption, "Distance (Meter)");

  // "Calculation": the 3-4-5 triangle and one degree of longitude on the equator.
  EXPECT_DOUBLE_EQ(RulerDistance(true, 0, 0, 3, 4), 5.0);
  EXPECT_NEAR(RulerDistance(false, 0, 0, 0, 1), 111319.49, 0.005);
}

TEST(GraphInteraction, InformationTextOfAWalkedSegmentAndOfStations) {
  Fixture f;
  f.doc.dataKind = kDataCsd;
  f.doc.showWalkPath = 1;
  LOCATIONBLOCK b;
  b.month = 2, b.day = 3, b.year = 28;
  b.startHour = 7, b.startMinute = 5, b.startSecond = 9;
  b.endHour = 12, b.endMinute = 30, b.endSecond = 45;
  f.doc.csdLocations.emplace_back(b);
  f.doc.readingsAll = {CData(50, 50, -70, 1), CData(50, 80, -70, 1)};
  // The segment's end point (index 1) carries the end time.
  QString text = InformationText(f.doc, f.Frame(), 80, 50);
  EXPECT_TRUE(text.startsWith("X(m) = 80.000, Y(m) = 50.000 \n12:30:45, 02/03/2008 \n")) << text.toStdString();
  text = InformationText(f.doc, f.Frame(), 50, 50);
  EXPECT_TRUE(text.contains("07:05:09, 02/03/2008 \n")) << text.toStdString();
  EXPECT_TRUE(text.contains("\n  RSSI     CH       FREQ(MHz)     NAME\n"));

  // Two selected stations over the point: -90 dBm is listed, -125 dBm is not.
  f.doc.showWalkPath = 0;
  f.doc.dataKind = kDataGps;
  for (double level : {-90.0, -125.0}) {
    CAPInfo bs;
    bs.isSelected = 1;
    bs.frequencyMHz = 900;
    bs.name = "S";
    bs.points.resize(30, CData(0, 0, -80, 1));
    bs.coverageOrigin = {0, 0};
    bs.coverageExtent = {100, 100};
    bs.gridRows = bs.gridCols = 2;
    f.doc.baseStations.push_back(bs);
    f.doc.baseStations.back().workValues.assign(4, level);  // a copy leaves its grid behind
    f.doc.channels.emplace_back();
  }
  text = InformationText(f.doc, f.Frame(), 30, 30);
  EXPECT_TRUE(text.contains("\n -90 dBm  0   900.0000   S\n")) << "[" << text.toStdString() << "]";
  EXPECT_FALSE(text.contains("-125"));
  EXPECT_TRUE(text.endsWith("\n 1 selected channel covers this point \n"));
}

TEST(GraphInteraction, TheWheelZoomsAroundThePointAndStaysInsideTheWindow) {
  struct Case {
    const char* what;
    CVisibleWindow start;
    int mx, my, delta;
    double extent;  // of both axes afterwards
  };
  const Case cases[] = {
      {"one notch in", {}, 30, 70, 120, 0.8},
      {"three notches in", {}, 50, 50, 360, 0.512},
      {"a fine wheel's part notch", {}, 50, 50, 60, std::sqrt(0.8)},
      {"out from a zoom", {0.2, 0.2, 0.6, 0.6}, 40, 40, -120, 0.5},
      {"out past the whole window", {0.1, 0.1, 0.9, 0.9}, 40, 40, -480, 1.0},
      {"in past a hundredth", {0.5, 0.5, 0.52, 0.52}, 40, 40, 1200, 0.01},
  };
  const int W = 101, H = 101;
  for (const Case& c : cases) {
    CVisibleWindow w = c.start;
    // The fraction of the window under the pointer, as the pixel mapping has it.
    const double fx = c.mx / double(W - 1), fy = (H - c.my - 1) / double(H - 1);
    const double ax = w.x0 + fx * (w.x1 - w.x0), ay = w.y0 + fy * (w.y1 - w.y0);
    WheelZoomAt(w, W, H, c.mx, c.my, c.delta);
    EXPECT_NEAR(w.x1 - w.x0, c.extent, 1e-9) << c.what;
    EXPECT_NEAR(w.y1 - w.y0, c.extent, 1e-9) << c.what;
    EXPECT_GE(w.x0, 0.0) << c.what;
    EXPECT_LE(w.x1, 1.0) << c.what;
    if (c.extent < 1 && c.extent > 0.01) {
      EXPECT_NEAR(w.x0 + fx * (w.x1 - w.x0), ax, 1e-9) << c.what;
      EXPECT_NEAR(w.y0 + fy * (w.y1 - w.y0), ay, 1e-9) << c.what;
    }
  }
  // Near an edge the view is kept inside the window rather than around the point.
  CVisibleWindow edge{0.0, 0.0, 0.5, 0.5};
  WheelZoomAt(edge, W, H, 0, 100, -120);
  EXPECT_DOUBLE_EQ(edge.x0, 0.0);
  EXPECT_DOUBLE_EQ(edge.y0, 0.0);
  EXPECT_NEAR(edge.x1, 0.625, 1e-12);
}
