// Placeholders until the coverage grids land: stations get no grid, no geometry and
// no bitmap, and nothing claims otherwise.
#include "analysis/StationGrids.h"

double InterpolateIdw(const double*, const double*, int, int, double) { return 0; }
void BuildGpsStationGrid(CTesselData&, int, const CDataGeo&) {}
void BuildCsdStationGrid(CTesselData&, int, bool) {}
int ExtractContours(CTesselData&, const std::vector<double>&, int, int, const std::vector<double>&,
                    const std::vector<double>&, double) {
  return 0;
}
int ExtractAreas(CTesselData&, const std::vector<double>&, int, int, const std::vector<double>&,
                 const std::vector<double>&, double) {
  return 0;
}
void BuildStationLevels(CTesselData&, int) {}
CRaster ShadeGrid(const std::vector<double>&, int, int, COLORREF, double, double) { return {}; }
CRaster ShadeGrid(const std::vector<double>&, int, int, const std::vector<COLORREF>&, double, double) { return {}; }
void BuildStationBitmap(CTesselData&, int, COLORREF) {}
