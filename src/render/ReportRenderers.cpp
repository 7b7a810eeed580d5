/*
 * Renders the report's fixed-size pictures off screen. Each render first builds a CPictureFit,
 * which saves the document's view and data windows, refits the world window to the picture, and
 * puts the saved windows back in its destructor. It then builds a CPictureTarget, which owns a
 * white image, its painter, the graph frame and the drawing surfaces, and paints the map as it is
 * constructed. Coverage layers go onto the surfaces' composite, which is blended onto the image
 * with the document's overlay alpha; markers, path, contours and axes are then painted directly on
 * top.
 */
#include "render/ReportRenderers.h"

#include <QPainter>

#include "analysis/Placing.h"
#include "document/TesselDoc.h"
#include "mapping/WorldWindow.h"
#include "picture/Colour.h"
#include "render/ColourPaths.h"
#include "render/CoverageDrawing.h"
#include "render/GraphPainter.h"

namespace {

// Fits the document's world window to what the picture shows (the map and the path, or
// the selected stations) for as long as the picture is drawn; the graph's window and data
// box come back afterwards, so the graph is not left stretched to the picture's shape.
class CPictureFit {
 public:
  // The four windows are copied before the fit changes them. The render functions declare the fit
  // before the target, so the frame is made from the fitted window, and the windows come back only
  // after the target is gone.
  CPictureFit(CTesselDoc& doc, bool drawPath, int width, int height)
      : doc_(doc),
        viewOrigin_(doc.viewOrigin),
        viewSpan_(doc.viewSpan),
        dataOrigin_(doc.dataOrigin),
        dataExtent_(doc.dataExtent) {
    // With a path, the window must cover the walk as well as the map; otherwise FitWorldWindow
    // sizes it to the picture.
    if (drawPath) FitWorldWindowToMapAndPath(doc, width, height);
    else FitWorldWindow(doc, width, height, false);
  }
  // Runs on every exit from a render, including its early returns, so the graph always gets its
  // own window and data box back.
  ~CPictureFit() {
    doc_.viewOrigin = viewOrigin_;
    doc_.viewSpan = viewSpan_;
    doc_.dataOrigin = dataOrigin_;
    doc_.dataExtent = dataExtent_;
  }
  // Copying is deleted so the saved windows are written back exactly once.
  CPictureFit(const CPictureFit&) = delete;
  CPictureFit& operator=(const CPictureFit&) = delete;

 private:
  CTesselDoc& doc_;
  const CDataGeo viewOrigin_, viewSpan_, dataOrigin_, dataExtent_;
};

// The report's walk path: every consecutive pair of a file joined, a dot at the first
// point of each pair, one small dot at the very last point.
void DrawReportPath(const CTesselDoc& doc, QPainter& target, const CGraphFrame& frame) {
  // A negative line width in the document is treated as zero.
  const int lw = std::max(doc.lineWidth, 0);
  // The brush and pen set here are undone by the restore at the end.
  target.save();
  target.setBrush(Qt::white);
  bool any = false;
  int lastX = 0, lastY = 0;
  for (const CPathGroup& group : WalkPathGroups(doc)) {
    target.setPen(QPen(QColorOf(group.colour), lw, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Pair dots are one pixel wider than the line in radius so they stay visible around it; width
    // 2 gives r = 3, a 6-pixel circle.
    const int r = lw + 1;
    // Stopping at i + 1 < end keeps b inside the group, so files are never joined to each other.
    for (size_t i = group.begin; i + 1 < group.end; ++i) {
      const CData& a = doc.readingsAll[i];
      const CData& b = doc.readingsAll[i + 1];
      const int x0 = frame.ToPixelX(a.x), y0 = frame.ToPixelY(a.y);
      target.drawLine(x0, y0, frame.ToPixelX(b.x), frame.ToPixelY(b.y));
      target.drawEllipse(QRect(x0 - r, y0 - r, 2 * r, 2 * r));
    }
    // Each group overwrites these, so after the loop they hold the final group's last reading.
    lastX = frame.ToPixelX(doc.readingsAll[group.end - 1].x);
    lastY = frame.ToPixelY(doc.readingsAll[group.end - 1].y);
    any = true;
  }
  // With no groups nothing is marked; otherwise a 4-pixel dot ends the whole walk.
  if (any) target.drawEllipse(QRect(lastX - 2, lastY - 2, 4, 4));
  target.restore();
}

struct CPictureTarget {
  // Member order matters: the comma expression fills the image white before the painter opens on
  // it, the frame reads the already fitted window, and the surfaces need the painter.
  CPictureTarget(CTesselDoc& doc, int width, int height, bool drawMap)
      : image(width, height, QImage::Format_RGB32),
        painter((image.fill(Qt::white), &image)),
        frame(CGraphFrame::Make(doc, CVisibleWindow(), width, height)),
        surfaces(painter, width, height) {
    surfaces.DrawMapEverywhere(doc, frame, drawMap);
  }
  // The painter is ended before the image is handed out.
  QImage Finish() {
    painter.end();
    return image;
  }
  QImage image;
  QPainter painter;
  CGraphFrame frame;
  CGraphSurfaces surfaces;
};

}  // namespace

QImage RenderSurveyPicture(CTesselDoc& doc, int coverageKind, bool drawMap, bool drawChannelCoverage,
                           bool drawLevelAreas, bool drawPath) {
  const CPictureFit fit(doc, drawPath, kSurveyPictureWidth, kSurveyPictureHeight);
  CPictureTarget t(doc, kSurveyPictureWidth, kSurveyPictureHeight, drawMap);
  // Without results, stations or a usable frame, the picture is only the map, with no overlays or
  // axes.
  if (!doc.resultsValid || doc.baseStations.empty() || !t.frame.Valid()) return t.Finish();
  const CGraphFrame& frame = t.frame;
  if (drawChannelCoverage) {
    if (doc.coverageReady) {
      // A project never plotted has no kind yet: the report shows its power picture.
      const int kind = doc.coverageKind == kCoverageSnr || doc.coverageKind == kCoverageOverlap ? doc.coverageKind
                                                                                               : kCoveragePower;
      if (const CRaster* bitmap = CoveragePicture(doc, kind)) {
        // The raster covers the data box; its top edge comes from the box's upper y because pixel
        // y grows downward.
        const int left = frame.ToPixelX(doc.dataOrigin.x), right = frame.ToPixelX(doc.dataOrigin.x + doc.dataExtent.x);
        const int top = frame.ToPixelY(doc.dataOrigin.y + doc.dataExtent.y), bottom = frame.ToPixelY(doc.dataOrigin.y);
        QPainter composite(&t.surfaces.composite);
        StretchRaster(composite, *bitmap, QRect(left, top, right - left, bottom - top));
      }
    } else {
      // When no coverage picture has been computed, each selected station's coverage is drawn on
      // its own in report style.
      for (size_t i = 0; i < doc.baseStations.size(); ++i)
        if (doc.baseStations[i].isSelected)
          DrawStationCoverage(doc, t.surfaces, frame, i, doc.overlayAlpha, StationCoverageStyle::Report);
    }
  }
  if (drawLevelAreas) DrawMultiLevelAreas(doc, t.surfaces, frame, coverageKind);
  // Every overlay is blended in one step, after all of them are on the composite.
  BlendRect(t.painter, t.surfaces.composite, t.image.rect(), doc.overlayAlpha);
  for (const CAPInfo& bs : doc.baseStations) {
    if (bs.isSelected && (bs.isLocated || (bs.points.size() >= 80 && bs.pathLossSlopeDb < -10)))
      DrawMarkerIcon(t.painter, frame, bs.markerIcon, bs.position.y, bs.position.x);
  }
  if (drawPath) DrawReportPath(doc, t.painter, frame);
  // Overlap pictures get no contour lines.
  if (drawLevelAreas && doc.coverageReady && coverageKind != kCoverageOverlap)
    DrawContourLines(doc, t.painter, frame, coverageKind);
  DrawAxes(doc, t.painter, frame, true);
  return t.Finish();
}

QImage RenderCwPicture(CTesselDoc& doc, bool drawMap, bool drawMarkers, bool drawPath, bool drawAxes) {
  const CPictureFit fit(doc, drawPath, kCwPictureWidth, kCwPictureHeight);
  CPictureTarget t(doc, kCwPictureWidth, kCwPictureHeight, drawMap);
  if (!t.frame.Valid()) return t.Finish();
  const CGraphFrame& frame = t.frame;
  // The coverage layer is left out whenever the walk path is shown.
  if (doc.resultsValid && !drawPath) {
    DrawCoverageLayer(doc, t.surfaces, frame, doc.overlayAlpha);
    BlendRect(t.painter, t.surfaces.composite, t.image.rect(), doc.overlayAlpha);
  }
  if (drawPath) DrawWalkPath(doc, t.painter, frame);
  if (drawMarkers && doc.resultsValid) {
    for (const CAPInfo& bs : doc.baseStations)
      if (bs.isSelected && bs.isLocated) DrawMarkerIcon(t.painter, frame, bs.markerIcon, bs.position.y, bs.position.x);
  }
  if (drawAxes) DrawAxes(doc, t.painter, frame, false);
  return t.Finish();
}
