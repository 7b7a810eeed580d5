// Placeholder until the world window lands.
#include "mapping/WorldWindow.h"

void FitWorldWindow(CTesselData&, int, int, bool) {}
