// The three nearest averaged points of a grid node, as the interpolation chooses them.
//
// Every way gives the same answer bit for bit: a plain scan over every point (the
// reference, kept for tests and benchmarks), a k-d tree over the points, a grid of cells
// and, for rows of grid nodes, lists of the points near cells of nodes. These only decide
// which points are worth measuring; every distance they report is computed by
// PositionDistance exactly as the scan computes it, and ties are broken the same way
// (among equal distances the point later in the list comes first).
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "model/Records.h"

// Distance in metres between (y1, x1) and (y2, x2): Euclidean in the local frame when
// planar, else the great-circle distance between latitude/longitude pairs.
double PositionDistance(bool planar, double y1, double x1, double y2, double x2);
// The planar case, inline for the node loops.
inline double PlanarDistance(double y1, double x1, double y2, double x2) {
  const double dy = y1 - y2;
  const double dx = x1 - x2;
  return std::sqrt(dy * dy + dx * dx);
}

// Up to three chosen points in the order the selection passes take them.
struct CNearest {
  int count = 0;
  int index[3] = {-1, -1, -1};
  double distance[3] = {0, 0, 0};
};

// k (at most 3) selection passes over n distances; within a pass the smallest distance
// wins and, among equal ones, the later point.
CNearest SelectNearest(const double* distances, int n, int k);
// Weight of a point at distance d for exponent p: (d + 1e-10)^-p.
inline double IdwWeight(double distance, double p) {
  const double s = distance + 1e-10;
  if (p == 2) return 1 / (s * s);
  return std::pow(s, -p);
}
// Sum w v / sum w over the chosen points, in their selection order (0 when none).
// Inline: the node loops call it for every node.
inline double IdwOfNearest(const CNearest& nearest, const double* values, double p) {
  if (nearest.count <= 0) return 0;
  double sumW = 0;
  double sumWv = 0;
  for (int m = 0; m < nearest.count; ++m) {
    const double w = IdwWeight(nearest.distance[m], p);
    sumW += w;
    sumWv += w * values[nearest.index[m]];
  }
  return sumWv / sumW;
}
// The same for two lists of values at once (the weights computed once): out gets both.
inline void IdwOfNearest(const CNearest& nearest, const double* values1, const double* values2, double p,
                         double out[2]) {
  out[0] = out[1] = 0;
  if (nearest.count <= 0) return;
  double sumW = 0;
  double sum1 = 0;
  double sum2 = 0;
  for (int m = 0; m < nearest.count; ++m) {
    const double w = IdwWeight(nearest.distance[m], p);
    sumW += w;
    sum1 += w * values1[nearest.index[m]];
    sum2 += w * values2[nearest.index[m]];
  }
  out[0] = sum1 / sumW;
  out[1] = sum2 / sumW;
}

// Reference: distances to every point, then the selection passes.
CNearest NearestByScan(const std::vector<CData>& points, bool planar, double y, double x, int k = 3);

// A grid node as the search sees it: its position and, for geographic positions, its
// unit vector on the sphere (computed once and shared by every station's search).
struct CNodePoint {
  double y = 0;
  double x = 0;
  double u[3] = {0, 0, 0};
};
CNodePoint MakeNodePoint(bool planar, double y, double x);

// A static k-d tree over a list of points. Find returns exactly what NearestByScan
// returns for the same node (k = 3); the hint (the answer of a nearby node) only
// speeds it up. Point sets it cannot bound safely (non-finite coordinates, geographic
// spans beyond 60 degrees) are scanned instead.
class CNearestTile;

class CNearestIndex {
 public:
  CNearestIndex() = default;
  // tree = false (planar only): no tree, Find scans; for a grid of cells over the
  // points that asks the index only now and then.
  CNearestIndex(const std::vector<CData>& points, bool planar, bool tree = true);

  CNearest Find(const CNodePoint& node, const CNearest* hint = nullptr) const;
  CNearest Find(double y, double x, const CNearest* hint = nullptr) const {
    return Find(MakeNodePoint(planar_, y, x), hint);
  }
  int Size() const { return int(origY_.size()); }
  bool ScansOnly() const { return scanOnly_; }
  bool Planar() const { return planar_; }

 private:
  friend class CNearestGrid;
  friend class CNearestStretch;
  struct Node {
    double lo[3];
    double hi[3];
    int32_t first;  // leaf: first point (tree order); inner: index of the left child
    int32_t count;  // leaf: number of points; inner: -1 (the right child follows its left subtree)
    int32_t right;  // inner: index of the right child
  };

  int Build(int begin, int end);  // 0, or -1 when the tree would grow too deep
  CNearest Scan(double y, double x) const;
  CNearest FindPlanar(const CNodePoint& node, const CNearest* hint) const;
  CNearest FindGeographic(const CNodePoint& node, const CNearest* hint) const;

  bool planar_ = true;
  bool scanOnly_ = true;
  bool treeless_ = false;
  int dims_ = 2;
  std::vector<double> origY_, origX_;  // input order, for the scan
  // Tree order: original index, original coordinates, and the coordinates the tree
  // splits on (planar: y, x; geographic: the unit vector of the position on the sphere).
  std::vector<int32_t> order_;
  std::vector<int32_t> slot_;  // input index -> tree order
  std::vector<double> y_, x_;
  std::vector<double> c0_, c1_, c2_;
  std::vector<Node> nodes_;
  double minLat_ = 0, maxLat_ = 0, minLon_ = 0, maxLon_ = 0;
};

// The points in buckets on a regular grid of cells (planar positions). A node that knows
// roughly how far its third nearest point is (the answer of a nearby node: the previous
// node of a row) measures only the points of the cells within that reach, one contiguous
// run per row of cells, and returns exactly what NearestByScan returns. Without such a
// hint, or for an index it cannot bucket, it asks the index.
class CNearestStretch;
struct CStretchBatch;

class CNearestGrid {
 public:
  CNearestGrid() = default;
  // Keeps a reference to the index, which must outlive it.
  explicit CNearestGrid(const CNearestIndex& index);
  CNearest Find(double y, double x, const CNearest* hint = nullptr) const;
  bool Bucketed() const { return !start_.empty(); }

 private:
  friend class CNearestStretch;
  int CellOf(double v, double origin, int cells) const;

  const CNearestIndex* index_ = nullptr;
  double y0_ = 0, x0_ = 0, perCell_ = 1;
  int rows_ = 0, cols_ = 0;     // cells along y and along x
  double slack_ = 0;            // absolute margin of the reach: rounding of the coordinates
  std::vector<int32_t> start_;  // first point of each cell, row by row, then the end
  std::vector<double> y_, x_;   // the points cell by cell
  std::vector<int32_t> order_;  // their input order
};

// Nearby nodes share most of their search. The plane is cut into cells (a few nodes of a
// few rows each); around a cell's centre, with its third nearest point within d3, every
// point within d3 + 2M (M: the centre's reach to the cell's corners) is gathered once.
// For any node within M of the centre those are the only points that can be among its
// three nearest (ties included), so such a node measures just them, in one contiguous
// pass (and only the rings around the centre its own reach touches). Find returns
// exactly what NearestByScan returns. The lists of the cells met lately are kept.
// Keeps a reference to the grid.
class CNearestStretch {
 public:
  CNearestStretch() = default;
  // cellY, cellX: the cells' sides (for a grid of nodes, a few node steps each way).
  CNearestStretch(const CNearestGrid& grid, double cellY, double cellX);
  // hint: a nearby node's answer (the previous node of the row); none: the grid decides.
  CNearest Find(double y, double x, const CNearest* hint);
  // The same with the hint given and the answer returned in one place.
  void Find(double y, double x, CNearest& answer);
  // Nodes (ys[k], x) along a row: answers[k] is node k's. The nodes of a cell are measured
  // together, bounded by their own points so far; a node on its own is hinted by the answer
  // before (the first by start).
  void FindAlong(const double* ys, int n, double x, const CNearest& start, CNearest* answers);
  int Gathered() const { return gathers_; }

 private:
  static constexpr int kRings = 8;
  static constexpr int kSlots = 64;
  struct CList {
    bool valid = false;
    int64_t keyY = 0, keyX = 0;
    double ay = 0, ax = 0;
    double within = -1;           // a node whose squared distance from the centre is at most this is served
    double ringScale = 0;         // a square s from the centre is in ring min(s * ringScale, kRings - 1)
    int ringEnd[kRings] = {};     // where each ring's points end in the list
    double ringReach[kRings] = {};  // any point this near the centre is in this ring or before
    std::vector<double> y, x;     // the points ring by ring, padded to whole blocks with far points
    std::vector<int32_t> order;   // their input order
  };
  bool Gather(CList& list, int64_t keyY, int64_t keyX, const CNearest* hint);
  CList& ListOf(int64_t keyY, int64_t keyX, const CNearest* hint);
  struct CHintPoints {  // the hint's three points, when known
    bool known = false;
    double y[3], x[3];
  };
  [[gnu::always_inline]] inline void FindFrom(double y, double x, const CNearest* hint, CNearest& result,
                                              CHintPoints& near);
  double HintBound(double y, double x, const CNearest* hint) const;
  int FindBatch(const double* ys, int n, double x, int64_t keyX, const CNearest& hint, CHintPoints& near,
                CNearest* answers);

  const CNearestGrid* grid_ = nullptr;
  double cellY_ = 0, cellX_ = 0;
  double perCellY_ = 0, perCellX_ = 0;
  // The squares' pass (see KeepWithin in the source).
  size_t (*keep_)(double, double, const double*, const double*, size_t, size_t, double, double*, int64_t*) = nullptr;
  // The four nearest of a batch of nodes of one row in one cell (see FourNearest in the source).
  void (*four_)(const CStretchBatch&, double*, int64_t*) = nullptr;
  int lanes_ = 0;  // nodes a batch
  int gathers_ = 0;
  std::vector<CList> lists_;
  std::vector<double> gatheredS_;   // scratch of a gathering
  std::vector<int64_t> gatheredAt_;
  std::vector<int8_t> ringOf_;
  std::vector<double> keptS_;       // one node's points within its first bound: squares
  std::vector<int64_t> keptAt_;     // and places in the list
  std::vector<double> dx2_;         // a batch's dx * dx of each point measured
};
