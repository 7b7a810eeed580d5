// Coverage geometry turned into pixels: a channel's levelled coverage, the coverage
// layer (combined polygons, the GPS coverage picture or each station's own coverage),
// the cell-radius discs, the threshold and multi-level areas and the contour lines.
//
// The layer routines paint into the composite (through the overlay where they blend);
// no painter may be active on either surface while they run.
#pragma once

#include <QColor>

#include "model/Records.h"
#include "render/GraphFrame.h"

class CTesselDoc;
class QPainter;

// Blend of the partial overlays, 0..255.
constexpr int kOverlayBlendAlpha = 200;

inline QColor QColorOf(COLORREF c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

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
