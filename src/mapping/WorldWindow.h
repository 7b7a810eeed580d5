// The world window the graph view shows (viewOrigin, viewSpan), fitted to the map or
// to the data. The graph's client size comes from doc.graph unless given.
#pragma once

#include "model/ProjectData.h"

// Widens one span of the window so that both axes have the same metres per screen
// pixel for a client area of width x height pixels, keeping the window centred.
// Nothing happens for an empty client area or an empty window.
void FitWorldWindowToAspect(CTesselData& doc, int width, int height);

// The whole map with 10 % margins on every side, then the aspect fit for the graph's
// client size. Called after every map read.
void ResetWorldWindowToMap(CTesselData& doc);

// Fits the window to the selected stations (or to all readings when none qualifies).
// viewWidth and viewHeight stand for the graph's client size when both are positive;
// otherwise the size the graph view last reported (doc.graph) is used. Returns true
// when the graph view must reset its zoom and pan (the all-readings case).
bool FitWorldWindow(CTesselData& doc, int viewWidth, int viewHeight, bool onlyLargeStations);

// "Fit in the map/path": the first station's reading box grown by every walk-path point
// and, with the map shown on planar positions, by the whole map; margins and the aspect
// fit as above (for width x height when both are positive, else the graph's client size).
// Nothing happens before the readings are shown or processed. Returns true when the
// window was set (the graph view then resets its zoom and pan).
bool FitWorldWindowToMapAndPath(CTesselData& doc, int viewWidth, int viewHeight);
