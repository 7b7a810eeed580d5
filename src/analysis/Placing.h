// Placing the loaded readings: base stations, channels, walk path and map frame.
#pragma once

#include "model/Feedback.h"
#include "model/ProjectData.h"

void PlaceGpsReadings(CTesselData& doc, IFeedback& feedback);
void PlaceCsdReadings(CTesselData& doc, IFeedback& feedback);
void PlaceMixedReadings(CTesselData& doc, IFeedback& feedback);
