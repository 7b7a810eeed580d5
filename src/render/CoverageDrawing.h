// Coverage geometry turned into pixels: a channel's levelled coverage, the coverage
// layer (combined polygons, the GPS coverage picture or each station's own coverage),
// the cell-radius discs, the threshold and multi-level areas and the contour lines.
//
// The layer routines paint into the composite (through the overlay where they blend);
// no painter may be active on either surface while they run.
#pragma once

#include <QColor>

#include "model/Records.h"
#include "picture/Colour.h"
#include "render/GraphFrame.h"

class CTesselDoc;
class QPainter;
class QRect;
struct CRaster;

// Blend of the partial overlays, 0..255.
constexpr int kOverlayBlendAlpha = 200;

// The GPS coverage picture of a kind (power, signal-to-noise or overlap; power and
// signal-to-noise in the document's variant); null for another kind or an empty picture.
const CRaster* CoveragePicture(const CTesselDoc& doc, int kind);
// A raster stretched over a rectangle of the surface; nothing for an empty one.
void StretchRaster(QPainter& surface, const CRaster& raster, const QRect& rect);

// How a station's own coverage is shown: the graph draws its level areas once the
// station has 10 points, the survey report stretches its stored coverage bitmap once it
// has 21; fewer points are drawn as dots.
enum class StationCoverageStyle { Graph, Report };
// One station's coverage drawn into the overlay and blended into the composite over the
// station's rectangle.
void DrawStationCoverage(const CTesselDoc& doc, CGraphSurfaces& s, const CGraphFrame& frame, size_t station,
                         int alpha, StationCoverageStyle style);

// One filled polygon (pen and brush of one colour) of the first vertexCount vertices.
void DrawArea(QPainter& surface, const CData_Area& area, const CGraphFrame& frame);
// One contour segment with the surface's current pen.
void DrawContour(QPainter& surface, const CData_Contour& contour, const CGraphFrame& frame);

// A channel's areas and contours level by level in the channel's level colours. A frame
// of width or height 0 stands for the graph's client size.
void DrawChannelCoverage(const CTesselDoc& doc, QPainter& surface, int channel, const CGraphFrame& frame);

// The coverage layer; the per-station blends use `alpha` (the graph passes 200).
void DrawCoverageLayer(const CTesselDoc& doc, CGraphSurfaces& s, const CGraphFrame& frame, int alpha);
// Cell-radius discs of the stations with a fitted model, blended into the composite.
void DrawCellRadiusDiscs(const CTesselDoc& doc, CGraphSurfaces& s, const CGraphFrame& frame);
// The two threshold area lists of the current coverage kind, into the composite.
void DrawThresholdAreas(const CTesselDoc& doc, CGraphSurfaces& s, const CGraphFrame& frame);
// The multi-level areas of a coverage kind by their colour groups, into the composite.
void DrawMultiLevelAreas(const CTesselDoc& doc, CGraphSurfaces& s, const CGraphFrame& frame, int coverageKind);
// The contour lines of a coverage kind by their colour groups, on the screen.
void DrawContourLines(const CTesselDoc& doc, QPainter& screen, const CGraphFrame& frame, int coverageKind);
