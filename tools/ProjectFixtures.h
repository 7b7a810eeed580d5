// Populated projects for tests and benchmarks: every stored member gets a distinctive,
// non-default value, so a round trip that drops any field shows.
#pragma once

#include <cstdint>
#include <vector>

#include "model/ProjectData.h"

struct CProjectFixtureOptions {
  int stations = 3;
  int rawReadingsPerStation = 40;
  int pointsPerStation = 25;
  int gpsPoints = 12;
  int csdLocations = 4;
  bool results = true;
  bool mapSet = false;
  int mapSetMaps = 3;
  int gridRows = 6;
  int gridCols = 5;
  uint32_t seed = 1;
  // Encoded image bytes of the map (and of each map-set map); empty for no map.
  std::vector<uint8_t> mapImage;
};

// Fills doc (which should be freshly constructed) with a whole project.
void FillSampleProject(CTesselData& doc, const CProjectFixtureOptions& options);
