// Decorations drawn over the coverage: the colour-path modes, the axes with their grid, the compass.
#pragma once

#include <QImage>

#include "render/GraphFrame.h"

class CTesselDoc;

// Every colour-path mode whose flag is set, in the order the panel lists them.
void DrawColourPaths(const CTesselDoc& doc, QPainter& screen, const CGraphFrame& frame);
void DrawAxes(const CTesselDoc& doc, QPainter& screen, const CGraphFrame& frame, bool forceGrids);
QImage BuildCompass(const CTesselDoc& doc);  // 64 x 64
