/*
 * Turns a station's averaged points into a regular grid of levels, cuts the grid into contour
 * segments and filled areas at ten plot levels, and shades a grid into a raster. Each node takes
 * an inverse-distance value of its nearest points, optionally blended with the log-distance model,
 * and each search is seeded with the previous node's result. BuildStationLevels clears the
 * document's work lists, which each Extract call appends to and closes with one count record, then
 * copies them into the channel. A grid builder must run first: levels read the size and gridValues
 * it stores, and the bitmap reads workValues, which only BuildGpsStationGrid fills.
 */
#include "analysis/StationGrids.h"

#include <algorithm>
#include <cmath>

#include "analysis/Colours.h"
#include "analysis/NearestPoints.h"
#include "analysis/Regression.h"
#include "mapping/GroundDistance.h"

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
// A CSD station grid has 20 nodes on the short side; a very thin box would make the
// long side absurdly long, so it is capped here.
constexpr int kMaxCsdLongSide = 2000;

// The builders write to both baseStations and channels, so the index must be valid in each.
bool ValidStation(const CTesselData& doc, int station) {
  return station >= 0 && size_t(station) < doc.baseStations.size() && size_t(station) < doc.channels.size();
}

std::vector<double> Levels(const std::vector<CData>& points) {
  std::vector<double> v(points.size());
  for (size_t m = 0; m < points.size(); ++m) v[m] = points[m].rssiDbm;
  return v;
}

// Node (i, j) of a grid over a box: x = x0 + i W / (rows - 1), y = y0 + j H / (cols - 1).
double NodeCoordinate(double origin, double extent, int index, int count) {
  // Index 0 lands on origin and count - 1 on origin + extent; count must be at least 2, which
  // every caller checks.
  return origin + index * extent / (count - 1);
}

// A node exactly on the level gets 0, which the case table and the area clipping treat as on the
// line.
int Sign(double h) { return h > 0 ? 1 : (h < 0 ? -1 : 0); }

// CONREC's case table, indexed by the signs (+1) of the three triangle vertices.
constexpr int kCaseTable[3][3][3] = {{{0, 0, 8}, {0, 2, 5}, {7, 6, 9}},
                                     {{0, 3, 4}, {1, 3, 1}, {4, 3, 0}},
                                     {{9, 6, 7}, {5, 2, 0}, {8, 0, 0}}};

// One grid cell split into the centre vertex 0 and the corners 1 to 4.
struct CCell {
  // Heights relative to the contour level, so the level lies where h crosses 0.
  double h[5];
  double x[5];
  double y[5];
  // Sign of each h; adding 1 makes it a case-table index.
  int s[5];

  // The crossing of the level on edge a-b.
  double CrossX(int a, int b) const { return (h[b] * x[a] - h[a] * x[b]) / (h[b] - h[a]); }
  // Linear interpolation to the zero of h along a-b: h_a = -1, h_b = 3, x_a = 0, x_b = 4 give x =
  // 1. Callers use it only on edges whose ends have opposite signs, so h_b - h_a is not 0.
  double CrossY(int a, int b) const { return (h[b] * y[a] - h[a] * y[b]) / (h[b] - h[a]); }
};

bool GridUsable(const std::vector<double>& grid, int rows, int cols, const std::vector<double>& xs,
                const std::vector<double>& ys) {
  // Rejects grids under 2 by 2, over kMaxGridNodes, or with fewer values or coordinates than the
  // stated size.
  return rows >= 2 && cols >= 2 && (long long)rows * cols <= kMaxGridNodes &&
         grid.size() >= size_t(rows) * size_t(cols) && xs.size() >= size_t(rows) && ys.size() >= size_t(cols);
}

// Row-major, with i stepping x and j stepping y; corners run (i,j), (i+1,j), (i+1,j+1), (i,j+1)
// around the cell.
void CellCorners(const std::vector<double>& grid, int cols, int i, int j, double c[4]) {
  c[0] = grid[size_t(i) * size_t(cols) + size_t(j)];
  c[1] = grid[size_t(i + 1) * size_t(cols) + size_t(j)];
  c[2] = grid[size_t(i + 1) * size_t(cols) + size_t(j + 1)];
  c[3] = grid[size_t(i) * size_t(cols) + size_t(j + 1)];
}

CCell MakeCell(const double c[4], const std::vector<double>& xs, const std::vector<double>& ys, int i, int j,
               double z) {
  CCell cell;
  const double cx[4] = {xs[size_t(i)], xs[size_t(i + 1)], xs[size_t(i + 1)], xs[size_t(i)]};
  const double cy[4] = {ys[size_t(j)], ys[size_t(j)], ys[size_t(j + 1)], ys[size_t(j + 1)]};
  for (int m = 1; m <= 4; ++m) {
    cell.h[m] = c[m - 1] - z;
    cell.x[m] = cx[m - 1];
    cell.y[m] = cy[m - 1];
  }
  // The centre vertex takes the corners' mean and is shared by the four triangles of the cell.
  cell.h[0] = (c[0] + c[1] + c[2] + c[3]) / 4 - z;
  cell.x[0] = (xs[size_t(i)] + xs[size_t(i + 1)]) / 2;
  cell.y[0] = (ys[size_t(j)] + ys[size_t(j + 1)]) / 2;
  for (int m = 0; m <= 4; ++m) cell.s[m] = Sign(cell.h[m]);
  return cell;
}

// One count record per extraction call lets the flat lists be cut back into per-level pieces.
void AppendGroup(std::vector<CData_Pos>& groups, int count) {
  CData_Pos group;
  group.count = count;
  groups.push_back(group);
}

}  // namespace

double InterpolateIdw(const double* distances, const double* values, int n, int k, double p) {
  return IdwOfNearest(SelectNearest(distances, n, k), values, p);
}

double BlendGpsModel(double v, double slope, double intercept, double r) {
  const double model = slope * std::log10(r) + intercept;
  if (!std::isfinite(model)) return v;
  // 60 % model, 40 % measurement; a non-finite model, as at r = 0 where log10 is -infinity, keeps
  // the measurement. v = -80 and model -90 give -86.
  return 0.6 * model + 0.4 * v;
}

double BlendCsdModel(double v, double slope, double intercept, double r) {
  const double model = slope * std::log10(r) + intercept;
  if (!std::isfinite(model)) return v;
  // The reverse weighting: v = -80 and model -90 give -84.
  return 0.6 * v + 0.4 * model;
}

void BuildGpsStationGrid(CTesselData& doc, int station, const CDataGeo& modelPosition) {
  if (!ValidStation(doc, station)) return;
  CAPInfo& bs = doc.baseStations[size_t(station)];
  CChanInfo& ch = doc.channels[size_t(station)];
  int rows = bs.gridRows;
  int cols = bs.gridCols;
  // Without its own size of at least 2 by 2 a station takes the document's, and the size used is
  // stored back.
  if (rows < 2 || cols < 2) {
    rows = doc.gridRows;
    cols = doc.gridCols;
  }
  if (bs.points.empty() || rows < 2 || cols < 2 || (long long)rows * cols > kMaxGridNodes) return;
  bs.gridRows = rows;
  bs.gridCols = cols;

  const bool planar = doc.planarPositions != 0;
  const CNearestIndex index(bs.points, planar);
  const std::vector<double> levels = Levels(bs.points);
  const size_t total = size_t(rows) * size_t(cols);
  ch.gridValues.assign(total, 0.0);
  bs.workValues.assign(total, 0.0);
  CNearest hint;
  CNearest rowStart;  // a row starts next to where the previous row started
  for (int i = 0; i < rows; ++i) {
    const double x = NodeCoordinate(bs.coverageOrigin.x, bs.coverageExtent.x, i, rows);
    // Each row starts from the first node of the previous row, its neighbour, not from the far end
    // where the last row finished.
    hint = rowStart;
    for (int j = 0; j < cols; ++j) {
      const double y = NodeCoordinate(bs.coverageOrigin.y, bs.coverageExtent.y, j, cols);
      hint = index.Find(y, x, hint.count ? &hint : nullptr);
      if (j == 0) rowStart = hint;
      double value = IdwOfNearest(hint, levels.data(), 2);
      // Blends only for a negative fitted slope, with distance measured from modelPosition, not
      // the station's position.
      if (bs.pathLossSlopeDb < 0) {
        const double r = PositionDistance(planar, y, x, modelPosition.y, modelPosition.x);
        value = BlendGpsModel(value, bs.pathLossSlopeDb, bs.pathLossInterceptDb, r);
      }
      const size_t at = size_t(i) * size_t(cols) + size_t(j);
      ch.gridValues[at] = value;
      // gridValues feeds the contours and workValues the bitmap.
      bs.workValues[at] = value;
    }
  }
  // At least 4 nodes exist here, so both searches see a non-empty grid.
  bs.gridMaxDbm = *std::max_element(ch.gridValues.begin(), ch.gridValues.end());
  bs.gridMinDbm = *std::min_element(ch.gridValues.begin(), ch.gridValues.end());
}

void BuildCsdStationGrid(CTesselData& doc, int station, bool modelPlausible) {
  if (!ValidStation(doc, station)) return;
  CAPInfo& bs = doc.baseStations[size_t(station)];
  CChanInfo& ch = doc.channels[size_t(station)];
  const CDataGeo& o = bs.coverageOrigin;
  const CDataGeo& e = bs.coverageExtent;
  double w = e.x;
  double h = e.y;
  // In geographic mode the extent's coordinate spans become ground distances before cells are
  // sized.
  if (!doc.planarPositions) {
    w = GroundDistance(o.y, o.x, o.y, o.x + e.x);
    h = GroundDistance(o.y, o.x, o.y + e.y, o.x);
  }
  // Square cells at a twentieth of the shorter side: a 5000 by 1000 box gives cell 50, 20 columns
  // and 100 rows.
  const double cell = std::min(w, h) / 20;
  doc.csdCellSize = cell;
  auto longSide = [&](double length) {
    const double n = length / cell;
    return n > kMaxCsdLongSide ? kMaxCsdLongSide : int(n);
  };
  int rows = 0;
  int cols = 0;
  // A zero, infinite or NaN cell, or no points, leaves a 0 by 0 size and empty grid values.
  if (cell > 0 && std::isfinite(cell) && !bs.points.empty()) {
    if (h < w) {
      cols = 20;
      rows = longSide(w);
    } else {
      rows = 20;
      cols = longSide(h);
    }
  }
  bs.gridRows = rows;
  bs.gridCols = cols;
  ch.gridValues.assign(size_t(rows) * size_t(cols), 0.0);
  if (rows < 2 || cols < 2) return;

  const bool planar = doc.planarPositions != 0;
  const CNearestIndex index(bs.points, planar);
  const std::vector<double> levels = Levels(bs.points);
  CNearest hint;
  CNearest rowStart;
  for (int i = 0; i < rows; ++i) {
    const double x = NodeCoordinate(o.x, e.x, i, rows);
    hint = rowStart;
    for (int j = 0; j < cols; ++j) {
      const double y = NodeCoordinate(o.y, e.y, j, cols);
      hint = index.Find(y, x, hint.count ? &hint : nullptr);
      if (j == 0) rowStart = hint;
      double value = IdwOfNearest(hint, levels.data(), 2);
      // The caller's flag gates the blend, and distance is measured from bs.position; workValues
      // and the min and max stay untouched.
      if (modelPlausible) {
        const double r = PositionDistance(true, y, x, bs.position.y, bs.position.x);
        value = BlendCsdModel(value, bs.pathLossSlopeDb, bs.pathLossInterceptDb, r);
      }
      ch.gridValues[size_t(i) * size_t(cols) + size_t(j)] = value;
    }
  }
}

int ExtractContours(CTesselData& doc, const std::vector<double>& grid, int rows, int cols,
                    const std::vector<double>& xs, const std::vector<double>& ys, double level) {
  int appended = 0;
  if (GridUsable(grid, rows, cols, xs, ys)) {
    for (int j = 0; j < cols - 1; ++j) {
      for (int i = 0; i < rows - 1; ++i) {
        double c[4];
        CellCorners(grid, cols, i, j, c);
        const double lo = std::min(std::min(c[0], c[1]), std::min(c[2], c[3]));
        const double hi = std::max(std::max(c[0], c[1]), std::max(c[2], c[3]));
        // Cells whose corner range misses the level cannot hold a segment and are skipped before
        // the centre is built.
        if (!(lo <= level && level <= hi)) continue;
        const CCell cell = MakeCell(c, xs, ys, i, j, level);
        // The four triangles are corner m, the centre and the next corner, with 4 wrapping back to
        // 1.
        for (int m = 1; m <= 4; ++m) {
          const int m1 = m;
          const int m2 = 0;
          const int m3 = m == 4 ? 1 : m + 1;
          double ax = 0, ay = 0, bx = 0, by = 0;
          // Case 0 gives no segment; 1 to 3 take an edge lying on the level, 4 to 6 join a level
          // vertex to a crossing on the opposite edge, and 7 to 9 join crossings on two edges.
          switch (kCaseTable[cell.s[m1] + 1][cell.s[m2] + 1][cell.s[m3] + 1]) {
            case 1:
              ax = cell.x[m1], ay = cell.y[m1], bx = cell.x[m2], by = cell.y[m2];
              break;
            case 2:
              ax = cell.x[m2], ay = cell.y[m2], bx = cell.x[m3], by = cell.y[m3];
              break;
            case 3:
              ax = cell.x[m3], ay = cell.y[m3], bx = cell.x[m1], by = cell.y[m1];
              break;
            case 4:
              ax = cell.x[m1], ay = cell.y[m1], bx = cell.CrossX(m2, m3), by = cell.CrossY(m2, m3);
              break;
            case 5:
              ax = cell.x[m2], ay = cell.y[m2], bx = cell.CrossX(m3, m1), by = cell.CrossY(m3, m1);
              break;
            case 6:
              ax = cell.x[m3], ay = cell.y[m3], bx = cell.CrossX(m1, m2), by = cell.CrossY(m1, m2);
              break;
            case 7:
              ax = cell.CrossX(m1, m2), ay = cell.CrossY(m1, m2), bx = cell.CrossX(m2, m3), by = cell.CrossY(m2, m3);
              break;
            case 8:
              ax = cell.CrossX(m2, m3), ay = cell.CrossY(m2, m3), bx = cell.CrossX(m3, m1), by = cell.CrossY(m3, m1);
              break;
            case 9:
              ax = cell.CrossX(m3, m1), ay = cell.CrossY(m3, m1), bx = cell.CrossX(m1, m2), by = cell.CrossY(m1, m2);
              break;
            default:
              continue;
          }
          doc.workContours.emplace_back(ax, ay, bx, by);
          ++appended;
        }
      }
    }
  }
  // The record is added even when the grid is unusable or nothing crossed, so each call leaves
  // one.
  AppendGroup(doc.workPositions1, appended);
  return appended;
}

int ExtractAreas(CTesselData& doc, const std::vector<double>& grid, int rows, int cols,
                 const std::vector<double>& xs, const std::vector<double>& ys, double level) {
  int appended = 0;
  if (GridUsable(grid, rows, cols, xs, ys)) {
    for (int j = 0; j < cols - 1; ++j) {
      bool continueRow = false;
      for (int i = 0; i < rows - 1; ++i) {
        double c[4];
        CellCorners(grid, cols, i, j, c);
        const double lo = std::min(std::min(c[0], c[1]), std::min(c[2], c[3]));
        const double hi = std::max(std::max(c[0], c[1]), std::max(c[2], c[3]));
        // Every corner lies above the level, so the whole cell is filled.
        if (level < lo) {
          // A full cell: one rectangle per run of full cells along the row.
          const double x0 = xs[size_t(i)], x1 = xs[size_t(i + 1)];
          const double y0 = ys[size_t(j)], y1 = ys[size_t(j + 1)];
          // A full cell right after another in the same j column moves the last rectangle's far x
          // edge to x1 instead of adding one; continueRow is true only across consecutive full
          // cells, so back() is that rectangle.
          if (continueRow && !doc.workAreas3.empty()) {
            CData_Area& last = doc.workAreas3.back();
            last.xs[2] = x1;
            last.ys[2] = y1;
            last.xs[3] = x1;
            last.ys[3] = y0;
          } else {
            CData_Area area;
            area.xs = {x0, x0, x1, x1};
            area.ys = {y0, y1, y1, y0};
            area.vertexCount = 4;
            doc.workAreas3.push_back(area);
            ++appended;
          }
          // False at i = rows - 2, the last cell before the next j.
          continueRow = i != rows - 2;
          continue;
        }
        continueRow = false;
        // A cell entirely below the level gets nothing.
        if (!(level <= hi)) continue;
        const CCell cell = MakeCell(c, xs, ys, i, j, level);
        for (int m = 1; m <= 4; ++m) {
          const int tri[3] = {m, 0, m == 4 ? 1 : m + 1};
          bool below = false;
          bool above = false;
          for (int v : tri) {
            below = below || cell.s[v] < 0;
            above = above || cell.s[v] > 0;
          }
          // Triangles with no vertex above and one below are empty; all-zero triangles fall
          // through and are kept whole.
          if (!above && below) continue;
          CData_Area area;
          if (!below) {
            for (int t = 0; t < 3; ++t) {
              area.xs[size_t(t)] = cell.x[tri[t]];
              area.ys[size_t(t)] = cell.y[tri[t]];
            }
            area.vertexCount = 3;
          } else {
            // The polygon walks the edges, taking each vertex at or above the level and each
            // sign-changing crossing, at most four points: +, -, - gives a vertex and two
            // crossings; +, +, - gives two vertices and two crossings.
            int n = 0;
            for (int t = 0; t < 3 && n < 4; ++t) {
              const int a = tri[t];
              const int b = tri[(t + 1) % 3];
              if (cell.s[a] >= 0) {
                area.xs[size_t(n)] = cell.x[a];
                area.ys[size_t(n)] = cell.y[a];
                ++n;
              }
              if (cell.s[a] * cell.s[b] < 0 && n < 4) {
                area.xs[size_t(n)] = cell.CrossX(a, b);
                area.ys[size_t(n)] = cell.CrossY(a, b);
                ++n;
              }
            }
            area.vertexCount = n;
          }
          doc.workAreas3.push_back(area);
          ++appended;
        }
      }
    }
  }
  AppendGroup(doc.workPositions2, appended);
  return appended;
}

void BuildStationLevels(CTesselData& doc, int station) {
  if (!ValidStation(doc, station)) return;
  const CAPInfo& bs = doc.baseStations[size_t(station)];
  CChanInfo& ch = doc.channels[size_t(station)];
  ch.levelColours = LevelColoursFor(bs.colour);
  // Eleven evenly spaced values, of which the first ten are cut: for -120 to -20 dBm, -120, -110,
  // ..., -30.
  const std::vector<double> levels = LinSpace(doc.plotMinDbm, doc.plotMaxDbm, 11);
  // A size no grid can have (a damaged workspace) gets no coordinates and so no geometry.
  const bool sized = bs.gridRows > 0 && bs.gridCols > 0 && (long long)bs.gridRows * bs.gridCols <= kMaxGridNodes;
  const std::vector<double> xs =
      LinSpace(bs.coverageOrigin.x, bs.coverageOrigin.x + bs.coverageExtent.x, sized ? bs.gridRows : 0);
  const std::vector<double> ys =
      LinSpace(bs.coverageOrigin.y, bs.coverageOrigin.y + bs.coverageExtent.y, sized ? bs.gridCols : 0);
  // Cleared so the lists hold exactly this station's ten contour and ten area groups.
  doc.workContours.clear();
  doc.workAreas3.clear();
  doc.workPositions1.clear();
  doc.workPositions2.clear();
  for (size_t k = 0; k < 10; ++k) {
    ch.levelContourCounts[k] = ExtractContours(doc, ch.gridValues, bs.gridRows, bs.gridCols, xs, ys, levels[k]);
    ch.levelAreaCounts[k] = ExtractAreas(doc, ch.gridValues, bs.gridRows, bs.gridCols, xs, ys, levels[k]);
  }
  // The channel gets copies; the work lists keep their contents until the next call.
  ch.contours = doc.workContours;
  ch.areas = doc.workAreas3;
}

int ShadeStep(double v, double bottom, double top) {
  // Step 0 at top, 10 at bottom: bottom -120, top -20 and v = -65 give q = 4.5, step 4. A NaN q,
  // from NaN v or from top equal to bottom with v at top, gives 0 at or above top, else 10.
  double q = (top - v) * 10 / (top - bottom);
  if (std::isnan(q)) return v >= top ? 0 : 10;
  if (q < 0) q = 0;
  if (q > 10) q = 10;
  return int(q);
}

COLORREF ShadeColour(COLORREF colour, int step) {
  const double g = step / 10.0;
  // Steps 0 to 4 blend with black at weight 0.6 down to 0.12; steps 5 to 10 blend with white at 0
  // up to 1.
  if (g < 0.5) return BlendColour(colour, kBlack, 0.6 - 1.2 * g);
  return BlendColour(colour, kWhite, 2 * g - 1);
}

namespace {

template <class ColourAt>
CRaster Shade(const std::vector<double>& values, int rows, int cols, double bottom, double top, ColourAt colourAt) {
  // A bad size or too few values returns an empty raster.
  if (rows <= 0 || cols <= 0 || (long long)rows * cols > kMaxGridNodes ||
      values.size() < size_t(rows) * size_t(cols))
    return {};
  CRaster raster(rows, cols);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      const size_t at = size_t(i) * size_t(cols) + size_t(j);
      // j is mirrored, so the node at j = 0 lands in the last column.
      raster.At(i, cols - 1 - j) = ShadeColour(colourAt(at), ShadeStep(values[at], bottom, top));
    }
  return raster;
}

}  // namespace

CRaster ShadeGrid(const std::vector<double>& values, int rows, int cols, COLORREF colour, double bottom, double top) {
  return Shade(values, rows, cols, bottom, top, [colour](size_t) { return colour; });
}

CRaster ShadeGrid(const std::vector<double>& values, int rows, int cols, const std::vector<COLORREF>& colours,
                  double bottom, double top) {
  // The colours must cover every node, or an empty raster comes back.
  if (rows > 0 && cols > 0 && colours.size() < size_t(rows) * size_t(cols)) return {};
  return Shade(values, rows, cols, bottom, top, [&colours](size_t at) { return colours[at]; });
}

void BuildStationBitmap(CTesselData& doc, int station, COLORREF colour) {
  if (!ValidStation(doc, station)) return;
  CAPInfo& bs = doc.baseStations[size_t(station)];
  // Dropped first, so an empty shade leaves the station with no bitmap.
  bs.coverageBitmap.reset();
  CRaster raster = ShadeGrid(bs.workValues, bs.gridRows, bs.gridCols, colour, doc.plotMinDbm, doc.plotMaxDbm);
  if (!raster.Empty()) bs.coverageBitmap = std::make_unique<CRaster>(std::move(raster));
}
