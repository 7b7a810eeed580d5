// Graph decorations painted on the screen after the coverage composite: the colour-path
// modes, the axis labels with the axis marker and the grid, and the compass picture.
#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <vector>

#include "mapping/MapOrientation.h"
#include "render/GraphFrame.h"

class CTesselDoc;
class QPainter;

// The colour-path modes in the order the graph paints them.
enum class PathMode { Colour, Averaged, Points, Reliability, Margin };

// The level (0..9) of a mean value within a range; the margin mode counts from the top.
// Out-of-range values are clamped first; an inverted range still gives a valid level.
int PathLevel(double mean, double bottom, double top, bool reversed);

// One mode over every selected station: consecutive points on one pixel become one dot
// coloured by the level of their mean value.
void DrawColourPath(const CTesselDoc& doc, QPainter& screen, PathMode mode, const CGraphFrame& frame);
// The five modes in order, each when its flag is set.
void DrawColourPaths(const CTesselDoc& doc, QPainter& screen, const CGraphFrame& frame);

// One axis label: its text and the top-left corner it is written at.
struct CAxisLabel {
  QPoint at;
  QString text;
};
// The labels DrawAxes writes, x and y label of each division in turn (none for an empty
// window or no divisions). A frame of width or height 0 stands for the client size.
std::vector<CAxisLabel> AxisLabels(const CTesselDoc& doc, const CGraphFrame& frame);

// Axis labels, the axis marker (in the painter's current pen) and the grid lines.
// forceGrids draws both grid families whatever the project's grid switches say.
// A frame of width or height 0 stands for the graph's client size.
void DrawAxes(const CTesselDoc& doc, QPainter& screen, const CGraphFrame& frame, bool forceGrids);

// The 64 x 64 compass for the project's world window (the tilt of an affine map does
// not depend on the part of it shown).
QImage BuildCompass(const CTesselDoc& doc);
// The same for a given window of the local frame.
QImage BuildCompass(const CTesselDoc& doc, const CWorldWindow& window);
