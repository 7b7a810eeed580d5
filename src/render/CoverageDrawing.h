// Coverage drawn from the stations' and the combined analysis' geometry: per-channel
// levels, the coverage layer, cell-radius discs, threshold and multi-level areas, contours.
#pragma once

#include "render/GraphFrame.h"

class CTesselDoc;

void DrawChannelCoverage(const CTesselDoc& doc, QPainter& surface, int channel, const CGraphFrame& frame);
void DrawCoverageLayer(const CTesselDoc& doc, CGraphSurfaces& s, const CGraphFrame& frame, int alpha);
void DrawCellRadiusDiscs(const CTesselDoc& doc, CGraphSurfaces& s, const CGraphFrame& frame);
void DrawThresholdAreas(const CTesselDoc& doc, CGraphSurfaces& s, const CGraphFrame& frame);
void DrawMultiLevelAreas(const CTesselDoc& doc, CGraphSurfaces& s, const CGraphFrame& frame, int coverageKind);
void DrawContourLines(const CTesselDoc& doc, QPainter& screen, const CGraphFrame& frame, int coverageKind);
