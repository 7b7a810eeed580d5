// Spatial averaging of a station's raw readings over a window of wavelengths.
#pragma once

#include "model/ProjectData.h"

// Rebuilds the station's points and its channel's pointTimes; k is the window in
// wavelengths (40 for GPS data, 10 for CSD data). An index outside the list does nothing.
void SpatialAverage(CTesselData& doc, int station, double k);
// SpatialAverage of every station, stations spread over the cores (each touches only its
// own station and channel).
void SpatialAverageAll(CTesselData& doc, double k);

// The channel's ten level colours from the station's colour.
void BuildLevelColours(CTesselData& doc, int station);
