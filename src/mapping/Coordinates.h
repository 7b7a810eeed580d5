// Conversions between latitude/longitude and the local metric frame of the loaded map,
// the display unit and the content of the Map Information dialog.
//
// Local frame: metres, origin at the lower-left corner of the map image, x to the
// right, y upwards. A map pixel (px, py) counted from the top-left corner lies at
// x = px * metresPerPixelX, y = (mapHeightPx - py) * metresPerPixelY.
#pragma once

#include <optional>
#include <string>

#include "model/Feedback.h"
#include "model/ProjectData.h"

// Longitude/latitude (degrees) to local metres through the map's matrix; no checks.
void GeoToLocal(const CTesselData& doc, double longitude, double latitude, double& x, double& y);
// Local metres to longitude/latitude. A singular matrix shows "Invalid Transformation
// Matrix" and leaves the outputs unchanged; returns whether they were set.
bool LocalToGeo(const CTesselData& doc, double x, double y, double& longitude, double& latitude,
                IFeedback& feedback);

// Lengths are shown in feet when metresPerUnit is not greater than 0.5, else in metres.
bool ShowsFeet(const CTesselData& doc);
// A length in metres in the display unit.
double DisplayLength(const CTesselData& doc, double metres);
// Sets the display unit (0.3048 feet, 1.0 metres) and the distance axis caption with it.
void SetMetresPerUnit(CTesselData& doc, double metresPerUnit);

// The six read-only fields of the "Map Information" dialog.
struct CMapInformation {
  std::string north;
  std::string south;
  std::string east;
  std::string west;
  std::string length;  // "Length (Lat)"
  std::string width;   // "Width (Lon)"
};
// Nothing unless a map is loaded.
std::optional<CMapInformation> MapInformation(const CTesselData& doc, IFeedback& feedback);
