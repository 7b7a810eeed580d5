/*
 * Rebuilds a loaded workspace's pictures from the grids and ranges it stores. The five
 * combined-coverage rasters go into fixed slots of the document's bitmap table, and each base
 * station gets its own shaded raster. The overlap picture colours each node by how many stations
 * reach it. WorkspaceSavePath turns a chosen name into the .vws path a save writes.
 */
#include "workspace/WorkspaceRestore.h"

#include <algorithm>
#include <cmath>

#include "analysis/StationGrids.h"

COLORREF OverlapColour(int32_t stations) {
  // Counts are clamped to 0..9, so t runs 0 to 1. Example: 0 stations gives hue 240, chroma 0.5,
  // sector 4, x 0, so RGB (0, 0, 127); 9 stations gives hue 60, chroma 0.5, sector 1, x 0.5, m
  // 0.5, so (255, 255, 127).
  const double t = std::clamp(stations, 0, 9) / 9.0;
  const double hue = 240 - 180 * t;
  const double saturation = (1 - t) / 2 + 0.5;
  const double value = t / 2 + 0.5;
  // The standard HSV to RGB conversion.
  const double chroma = value * saturation;
  const double sector = hue / 60;
  const double x = chroma * (1 - std::fabs(std::fmod(sector, 2.0) - 1));
  const double m = value - chroma;
  double r = 0, g = 0, b = 0;
  switch (int(sector) % 6) {
    case 0: r = chroma, g = x; break;
    case 1: r = x, g = chroma; break;
    case 2: g = chroma, b = x; break;
    case 3: g = x, b = chroma; break;
    case 4: r = x, b = chroma; break;
    default: r = chroma, b = x; break;
  }
  return MakeRgb(int((r + m) * 255), int((g + m) * 255), int((b + m) * 255));
}

CRaster OverlapRaster(const std::vector<int32_t>& overlap, int rows, int cols) {
  // A bad size, or a grid shorter than rows x cols, yields an empty raster instead of reading past
  // the vector.
  if (rows <= 0 || cols <= 0 || overlap.size() < size_t(rows) * size_t(cols)) return {};
  CRaster raster(rows, cols);
  // The grid is row-major; columns are mirrored, so node (i, 0) lands in the last pixel column.
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) raster.At(i, cols - 1 - j) = OverlapColour(overlap[size_t(i) * size_t(cols) + size_t(j)]);
  return raster;
}

void RestoreCoverageBitmaps(CTesselData& doc) {
  const int rows = doc.gridRows;
  const int cols = doc.gridCols;
  auto slot = [&](int index, CRaster raster) { doc.coverageBitmaps[size_t(index)] = std::make_shared<CRaster>(std::move(raster)); };
  slot(kBitmapPower, ShadeGrid(doc.gridLevels, rows, cols, doc.gridBestColours, doc.powerRangeMinDbm, doc.powerRangeMaxDbm));
  slot(kBitmapPowerAlt,
       ShadeGrid(doc.gridLevels, rows, cols, doc.gridMixedColours, doc.powerRangeMinDbm, doc.powerRangeMaxDbm));
  // The signal-to-noise pictures are shaded over the stored signal-to-noise range, as the run drew them.
  slot(kBitmapSnr, ShadeGrid(doc.gridSnr, rows, cols, doc.gridBestColours, doc.snrRangeMinDb, doc.snrRangeMaxDb));
  slot(kBitmapSnrAlt, ShadeGrid(doc.gridSnr, rows, cols, doc.gridMixedColours, doc.snrRangeMinDb, doc.snrRangeMaxDb));
  slot(kBitmapOverlap, OverlapRaster(doc.gridOverlap, rows, cols));
}

void RestoreStationBitmaps(CTesselData& doc, int plotMin, int plotMax) {
  for (auto& bs : doc.baseStations) {
    // Cleared first, so a station without a stored grid ends with no picture rather than a stale
    // one.
    bs.coverageBitmap.reset();
    if (bs.gridRows <= 0 || bs.gridCols <= 0 || bs.workValues.empty()) continue;
    bs.coverageBitmap =
        std::make_unique<CRaster>(ShadeGrid(bs.workValues, bs.gridRows, bs.gridCols, bs.colour, plotMin, plotMax));
  }
}

std::string WorkspaceSavePath(const std::string& chosen) {
  size_t slash = chosen.find_last_of('/');
  size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  // The search starts past the name's first character, so a leading dot is kept: "out/run.v2.txt"
  // gives "out/run.vws" and ".hidden" gives ".hidden.vws". Only '/' separates the folder from the
  // name.
  size_t dot = chosen.find('.', nameStart + 1);
  std::string path = dot == std::string::npos ? chosen : chosen.substr(0, dot);
  return path + ".vws";
}
