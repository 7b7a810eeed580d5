// Great-circle distance between two latitude/longitude points, in metres.
#pragma once

// Haversine on a sphere of radius 6378137 m. Degrees are turned into radians with
// pi = 3.14159265 exactly as the survey tools of the field crews do, so distances
// agree with theirs to the last digit.
double GroundDistance(double lat1, double lon1, double lat2, double lon2);
