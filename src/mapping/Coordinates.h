// Conversions between latitude/longitude and the map's local frame (metres, origin at
// the map's lower-left corner, y up).
#pragma once

#include "model/Feedback.h"
#include "model/ProjectData.h"

// Forward conversion through the map's matrix; no check is made.
void GeoToLocal(const CTesselData& doc, double longitude, double latitude, double& x, double& y);
// Inverse conversion. A singular matrix shows "Invalid Transformation Matrix" and leaves
// the outputs unchanged; returns false then.
bool LocalToGeo(const CTesselData& doc, double x, double y, double& longitude, double& latitude,
                IFeedback* feedback);
