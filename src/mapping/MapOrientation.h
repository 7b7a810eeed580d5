// How a geo-coded map lies against north within a window of its local frame: where
// the meridian and the parallel through the window's lower-left corner leave it, and
// the tilt of the compass the graph shows for it.
#pragma once

#include "model/ProjectData.h"

// A window of the local frame: lower-left corner and size in world units.
struct CWorldWindow {
  double originX = 0, originY = 0;
  double spanX = 0, spanY = 0;
};

// xTop: the world x where the line of constant longitude through the lower-left corner
// crosses the top edge; yRight: the world y where the line of constant latitude through
// it crosses the right edge. False (outputs untouched) when the map's matrix cannot be
// inverted or the window is empty. A line parallel to the edge it should cross is put
// far outside the window.
bool MeridianCrossings(const CTesselData& doc, const CWorldWindow& window, double& xTop, double& yRight);

// True when the window's lower-left and lower-right corners differ in latitude by at
// least 0.000001 degree (the map is rotated against north).
bool MapRotatedAgainstNorth(const CTesselData& doc, const CWorldWindow& window);

// The compass's tilt offsets (pixels of a 64 x 64 picture) and orientation flags.
struct CCompassTilt {
  int e = 0;  // offset of the north-south arm
  int f = 0;  // offset of the east-west arm
  bool northUp = true;
  bool eastRight = true;
  bool steepN = false;
  bool steepE = false;
};

// North up and east right, no tilt, unless positions are planar on a geo-coded frame.
CCompassTilt CompassTilt(const CTesselData& doc, const CWorldWindow& window);
