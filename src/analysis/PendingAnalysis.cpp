// Placeholders until placing and averaging land: a load then ends with no stations.
#include "analysis/Averaging.h"
#include "analysis/Placing.h"

void PlaceGpsReadings(CTesselData&, IFeedback&) {}
void PlaceCsdReadings(CTesselData&, IFeedback&) {}
void PlaceMixedReadings(CTesselData&, IFeedback&) {}
void SpatialAverage(CTesselData&, int, double) {}
