// The graph view's toggles that reach into the project: the compass and the map layer.
#include <cstdlib>

#include "document/TesselDoc.h"
#include "mapping/MapOrientation.h"
#include "mapping/WorldWindow.h"

// The compass can be toggled only on a geo map with results valid or raw readings shown.
bool CTesselDoc::CanToggleDirections() const {
  return mapKind == kMapGeo && (resultsValid || showRawReadings);
}

// Returns true only when the compass is now on; a refused toggle returns false too.
bool CTesselDoc::ToggleDirections(int32_t& showDirections) {
  if (!CanToggleDirections()) return false;
  showDirections = showDirections ? 0 : 1;
  ui.UpdateAllViews();
  return showDirections != 0;
}

void CTesselDoc::ToggleGeoCodeMap(double originX, double originY, double spanX, double spanY) {
  if (!CanToggleGeoCodeMap()) return;
  if (mapKind == kMapGeo) {
    const CCompassTilt tilt = CompassTilt(*this, CWorldWindow{originX, originY, spanX, spanY});
    // A tilted geo map shows the message and flips the layer without refitting the window.
    if (std::abs(tilt.e + tilt.f) > 3) {
      ui.ShowMessage(kObliqueText, kObliqueTitle, MsgIcon::Information);
      graph.showMap = graph.showMap ? 0 : 1;
      ui.UpdateAllViews();
      return;
    }
  } else if (mapKind != kMapFloorPlan) {
    return;
  }
  graph.showMap = graph.showMap ? 0 : 1;
  // The zoom is reset only when FitWorldWindow reports success.
  if (FitWorldWindow(*this, 0, 0, false)) ui.GraphView().ResetZoom();
  ui.UpdateAllViews();
}
