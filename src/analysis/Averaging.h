// Spatial averaging of a station's raw readings over a window of wavelengths.
#pragma once

#include "model/ProjectData.h"

// Rebuilds the station's points and its channel's pointTimes; k is the window in wavelengths.
void SpatialAverage(CTesselData& doc, int station, double k);
