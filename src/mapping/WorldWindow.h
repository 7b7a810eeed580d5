// The world window the graph view shows, fitted to the map or to the data.
#pragma once

#include "model/ProjectData.h"

// Fits the window to the selected stations (or all readings). viewWidth and viewHeight
// stand for the graph's client size when both are positive; otherwise the size the
// graph view last reported (doc.graph) is used.
void FitWorldWindow(CTesselData& doc, int viewWidth, int viewHeight, bool onlyLargeStations);
