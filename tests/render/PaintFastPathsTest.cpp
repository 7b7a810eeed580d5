// The fast ways of painting (figures stamped straight into the image, whole-cell areas
// filled as rectangles, the map and the coverage picture kept between paints) against
// the plain way (every figure through the painter, nothing kept): the same pixels.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <random>

#include "analysis/CombinedCoverage.h"
#include "core/CoverageFixtures.h"
#include "document/TesselDoc.h"
#include "render/CoverageDrawing.h"
#include "render/GraphPainter.h"
#include "render/PixelCanvas.h"
#include "support/ScriptedUi.h"

namespace {

// All paints target this one size, so the plain and fast images compare pixel for pixel.
constexpr int kW = 640;
constexpr int kH = 430;

// Restores the canvas switch whatever a test does.
struct CPlainPainting {
  // Passing true turns the pixel canvas off, so every figure goes through QPainter.
  explicit CPlainPainting(bool plain) { SetPixelCanvasEnabled(!plain); }
  ~CPlainPainting() { SetPixelCanvasEnabled(true); }
};

// A small survey with everything the graph can show: a drive with fix qualities, four
// stations with raw readings and averaged points, the combined coverage of a real run
// (bitmaps, level and threshold areas, contours) and an opaque map under it all.
struct CSampleProject {
  // ui is declared before doc because doc is built from it, and members initialise in declaration
  // order.
  CScriptedUi ui;
  CTesselDoc doc{ui};

  CSampleProject() {
    using namespace fixtures;
    // The fixed seed makes every CSampleProject identical, which lets each layer case build a
    // fresh one and compare against it.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0, 1);
    for (int s = 0; s < 4; ++s) {
      // The stations step diagonally: s = 0 sits at y 180, x 960, and s = 3 at y 585, x 348.
      const double py = 900 * (0.2 + 0.15 * s), px = 1200 * (0.8 - 0.17 * s);
      CAPInfo bs = Station(Modelled(200, 45.0 * s, 48.0 * s, 720, 1020, py, px, true, -25 - 3 * s, -30 - s,
                                    11 + unsigned(s)),
                           MakeRgb(40 * s, 255 - 30 * s, 90), -25 - 3 * s, -30 - s, CDataGeo(py, px));
      bs.isLocated = 1;
      bs.markerIcon = s;
      for (CData& p : bs.points) p.reliability = 100 * u(rng);
      for (int k = 0; k < 3000; ++k)
        bs.rawReadings.emplace_back(900 * u(rng), 1200 * u(rng), -110 + 70 * u(rng), 1);
      Add(doc, bs);
    }
    doc.planarPositions = 1;
    CombinedRunSettings(doc);
    doc.dataKind = kDataGps;
    CNullProgress progress;
    CSilentFeedback feedback;
    CNullCoveragePanel panel;
    // Coverage is computed before the drive readings are added, and the run must return 0.
    EXPECT_EQ(ComputeGpsCoverage(doc, progress, feedback, panel), 0);

    // A drive of short steps across the area, as one KLF file.
    double y = 450, x = 600;
    for (int k = 0; k < 20000; ++k) {
      // A random walk of steps under 3 units in each axis, clamped to the 900 by 1200 area.
      y = std::clamp(y + 6 * (u(rng) - 0.5), 0.0, 900.0);
      x = std::clamp(x + 6 * (u(rng) - 0.5), 0.0, 1200.0);
      doc.readingsAll.emplace_back(y, x, -80, 1);
      // The seventh check comes first, so k = 35 gets quality 0, other multiples of 5 get 1, and
      // the rest get 2.
      doc.pointFixQuality.push_back(k % 7 == 0 ? 0 : (k % 5 == 0 ? 1 : 2));
    }
    doc.dataFiles.emplace_back("drive.klf", "/logs/drive.klf", kFileKlf);
    doc.pathPointCounts = {int32_t(doc.readingsAll.size())};
    doc.pathColours = {MakeRgb(40, 40, 160)};

    QImage map(300, 200, QImage::Format_RGB32);
    map.fill(QColor(200, 210, 180));
    QPainter p(&map);
    p.setPen(QPen(QColor(110, 110, 110), 3));
    for (int k = 0; k < 300; k += 17) p.drawLine(k, 0, k + 40, 200);
    // Painting ends before the image is stored, so the stored picture holds every line.
    p.end();
    doc.mapPicture.SetImage(map);
    doc.mapLoaded = 1;
    doc.graph.showMap = 1;
    doc.mapOrigin = {-50, -60};
    doc.mapExtent = {1000, 1300};

    // The view is larger than the map on every side, so the map's edges fall inside the picture.
    doc.viewOrigin = {-100, -100};
    doc.viewSpan = {1100, 1400};
    doc.powerRangeMinDbm = -100;
    doc.powerRangeMaxDbm = -45;
    doc.resultsValid = 1;
    doc.showWalkPath = 1;
    doc.showFixQuality = 1;
    doc.showBsMarkers = 1;
    doc.lineWidth = 1;
  }

  QImage Paint(CGraphViewState& view) {
    QImage target(kW, kH, QImage::Format_RGB32);
    // Each paint starts from black, so pixels left over from another paint cannot mask a
    // difference.
    target.fill(Qt::black);
    QPainter painter(&target);
    PaintGraph(doc, view, painter, kW, kH);
    painter.end();
    return target;
  }
};

struct CLayers {
  const char* name;
  void (*set)(CTesselDoc&);
};

}  // namespace

TEST(PaintFastPaths, ThePaintedPictureIsTheOneThePlainWayPaints) {
  CSampleProject sample;
  const CLayers layers[] = {
      {"power levels, contours and the coverage picture",
       [](CTesselDoc& d) {
         d.coverageKind = kCoveragePower;
         d.showMultipleContours = 1;
         d.showChannelCoverage = 1;
       }},
      {"threshold areas of the SNR",
       [](CTesselDoc& d) {
         d.coverageKind = kCoverageSnr;
         d.showCoverageOverlay = 1;
       }},
      {"overlap levels, alternate picture",
       [](CTesselDoc& d) {
         d.coverageKind = kCoverageOverlap;
         d.coverageVariant = 1;
         d.showMultipleContours = 1;
         d.showChannelCoverage = 1;
       }},
      {"each station's own coverage",
       [](CTesselDoc& d) {
         d.coverageReady = 0;
         d.showChannelCoverage = 1;
       }},
      {"raw readings", [](CTesselDoc& d) { d.showRawReadings = 1; }},
      {"colour path", [](CTesselDoc& d) { d.pathModeColour = 1; }},
      {"averaged, points and reliability paths",
       [](CTesselDoc& d) {
         d.pathModeAveraged = d.pathModePoints = d.pathModeReliability = 1;
         d.lineWidth = 3;
       }},
      {"the drive as two files of two colours over the same streets",
       [](CTesselDoc& d) {
         d.dataFiles.emplace_back("again.klf", "/logs/again.klf", kFileKlf);
         // The second entry equals the total, so the first file takes the first half of the
         // readings and the second file takes the rest.
         d.pathPointCounts = {int32_t(d.readingsAll.size() / 2), int32_t(d.readingsAll.size())};
         d.pathColours = {MakeRgb(40, 40, 160), MakeRgb(200, 60, 30)};
         d.lineWidth = 2;
       }},
      {"margin path without the map",
       [](CTesselDoc& d) {
         d.pathModeMargin = 1;
         d.graph.showMap = 0;
       }},
  };
  // The default window, one inside the picture, and one starting at negative fractions past the
  // top-left.
  const CVisibleWindow windows[] = {{}, {0.3, 0.25, 0.62, 0.6}, {-0.2, -0.1, 0.7, 0.8}};
  for (const CLayers& l : layers) {
    SCOPED_TRACE(l.name);
    CSampleProject project;
    l.set(project.doc);
    // fast is kept across all three windows, so what it keeps from one window carries into the
    // next and must still give the plain picture.
    CGraphViewState fast;
    for (const CVisibleWindow& window : windows) {
      CGraphViewState plainView;
      plainView.visibleWindow = window;
      // The plain view keeps nothing between paints and, with the canvas off, sets the reference
      // pixels.
      plainView.paintCache.enabled = false;
      QImage plain;
      {
        CPlainPainting off(true);
        plain = project.Paint(plainView);
      }
      fast.visibleWindow = window;
      // Painted afresh, then again from what the first paint kept.
      const QImage first = project.Paint(fast);
      // The second paint reuses what the first one kept and must match as well.
      const QImage second = project.Paint(fast);
      EXPECT_TRUE(first == plain) << "window " << window.x0;
      EXPECT_TRUE(second == plain) << "window " << window.x0;
    }
  }
}

TEST(PaintFastPaths, AreasFillTheirPixelsAsThePainterFillsThem) {
  CScriptedUi ui;
  CTesselDoc doc(ui);
  doc.planarPositions = 1;
  doc.viewOrigin = {0, 0};
  doc.viewSpan = {100, 100};
  // Rectangles with their corners in every order and orientation, degenerate ones
  // (a line, a point), ones reaching out of the surface, and slanted quads and triangles
  // that the painter keeps drawing.
  std::mt19937 rng(3);
  // Corners range from -10 to 110 on a 0 to 100 view, so some areas reach past the 101 by 101
  // surface.
  std::uniform_real_distribution<double> u(-10, 110);
  for (int k = 0; k < 600; ++k) {
    const double x0 = u(rng), y0 = u(rng);
    // The offsets fall within plus or minus 12, in either direction.
    double x1 = x0 + (u(rng) - 50) / 5, y1 = y0 + (u(rng) - 50) / 5;
    // Every 17th area is a vertical line and every 23rd a horizontal one, and where both apply it
    // is a point.
    if (k % 17 == 0) x1 = x0;
    if (k % 23 == 0) y1 = y0;
    CData_Area a;
    a.vertexCount = 4;
    // Cases 0 to 2 are axis-aligned rectangles traced in different vertex orders. Case 3 slants
    // one side by 3, and the default case makes a triangle with vertexCount 3.
    switch (k % 5) {
      case 0: a.xs = {x0, x1, x1, x0}, a.ys = {y0, y0, y1, y1}; break;
      case 1: a.xs = {x0, x0, x1, x1}, a.ys = {y0, y1, y1, y0}; break;
      case 2: a.xs = {x1, x1, x0, x0}, a.ys = {y0, y1, y1, y0}; break;
      case 3: a.xs = {x0, x1, x1 + 3, x0}, a.ys = {y0, y0, y1, y1}; break;
      default: a.xs = {x0, x1, x0, 0}, a.ys = {y0, y1, y1, 0}, a.vertexCount = 3; break;
    }
    doc.powerAreas3.push_back(a);
    doc.powerAreas1.push_back(a);
  }
  // Ten groups of 60 match the 600 areas pushed above.
  for (int g = 0; g < 10; ++g) {
    CData_Pos group;
    group.count = 60;
    group.red = 25 * g;
    group.green = 200 - 15 * g;
    group.blue = 90;
    doc.powerPositions2.push_back(group);
  }
  doc.coverageKind = kCoveragePower;
  const CGraphFrame frame = CGraphFrame::Make(doc, CVisibleWindow{}, 101, 101);
  auto draw = [&](bool plain) {
    CPlainPainting off(plain);
    // The surfaces need a painter, but only their composite image is compared.
    QImage idleImage(1, 1, QImage::Format_RGB32);
    QPainter idle(&idleImage);
    CGraphSurfaces s(idle, 101, 101);
    DrawMultiLevelAreas(doc, s, frame, kCoveragePower);
    DrawThresholdAreas(doc, s, frame);
    return s.composite;
  };
  const QImage plain = draw(true);
  EXPECT_TRUE(draw(false) == plain);
}
