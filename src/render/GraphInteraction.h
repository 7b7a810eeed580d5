// The graph's answers to the mouse and the scroll bars, apart from any widget: client
// pixels to world points, the station hit test, zooming, scrolling, the position readout
// and the ruler's measurement. The graph view and the tests drive the same code.
#pragma once

#include <QString>

#include "model/Records.h"
#include "render/GraphFrame.h"
#include "render/GraphPainter.h"

class CTesselData;
class CTesselDoc;

// Rounds up from .4 (a pixel position that is nearly the next one).
int PixelSnap(double v);

// The world point under client pixel (mx, my). A client one pixel wide or high maps
// every pixel of that axis to the visible origin.
CDataGeo ClientToWorld(const CGraphFrame& frame, int mx, int my);

// The selected station whose marker lies within 3 pixels of (mx, my), the nearest by
// dx + dy (ties: the lower index); -1 for none.
int HitTestStation(const CTesselData& doc, const CGraphFrame& frame, int mx, int my);

// A zoom click at (mx, my) inside a width x height client. Zoom in past a tenth and zoom
// out past 5.8 start over at the whole window.
void ZoomInAt(CVisibleWindow& window, int width, int height, int mx, int my);
void ZoomOutAt(CVisibleWindow& window, int width, int height, int mx, int my);
// The mouse wheel at (mx, my): 0.8 times the extent per notch forwards (120 eighths of a
// degree; finer wheels zoom by fractions), 1.25 per notch backwards, keeping the world
// point under the mouse where it is. Zooming in stops at a hundredth of the window,
// zooming out at the whole window; a zoomed view stays inside the window.
void WheelZoomAt(CVisibleWindow& window, int width, int height, int mx, int my, int angleDelta);
// The scroll positions that show the visible window after a zoom.
void ScrollPositionsAfterZoom(CGraphViewState& view);

// Scroll bar actions, as the bars report them.
enum class ScrollAction { LineUp, LineDown, PageUp, PageDown, Track, Top, Bottom };
// The line and page steps of a bar for a client size, an extent and the text height.
int ScrollLineStep(int clientSize, double extent, int textHeight);
int ScrollPageStep(int clientSize, double extent);
// Moves a bar and the visible window with it; position is the thumb's for Track.
void ScrollVertical(CGraphViewState& view, ScrollAction action, int position, int clientHeight, int textHeight);
void ScrollHorizontal(CGraphViewState& view, ScrollAction action, int position, int clientWidth, int textHeight);

// The status bar text for the mouse at (mx, my); inside tells whether it is in the client.
QString PositionReadout(const CTesselDoc& doc, const CGraphFrame& frame, int mx, int my, bool inside);

// What the ruler dialog opens with for two world points.
struct CRulerReading {
  QString firstY, firstX, secondY, secondX;
  QString xLabel, yLabel;
  QString caption;
  QString distance;
  bool planar = false;
};
CRulerReading MeasureRuler(const CTesselData& doc, const CDataGeo& first, const CDataGeo& second);
// The ruler dialog's "Calculation": planar distance, or the great-circle distance in
// metres between two points in degrees.
double RulerDistance(bool planar, float y1, float x1, float y2, float x2);

// The information window's text for the mouse at (mx, my). Recomputes and stores the
// reliability or margin of the averaged point found under the mouse, as the path modes
// show them.
QString InformationText(const CTesselDoc& doc, const CGraphFrame& frame, int mx, int my);
