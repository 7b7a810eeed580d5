// The three nearest averaged points of a grid node, as the interpolation chooses them.
//
// Two ways give the same answer bit for bit: a plain scan over every point (the
// reference, kept for tests and benchmarks) and a k-d tree over the points. The tree
// only decides which points are worth measuring; every distance it reports is computed
// by PositionDistance exactly as the scan computes it, and ties are broken the same way
// (among equal distances the point later in the list comes first).
#pragma once

#include <cstdint>
#include <vector>

#include "model/Records.h"

// Distance in metres between (y1, x1) and (y2, x2): Euclidean in the local frame when
// planar, else the great-circle distance between latitude/longitude pairs.
double PositionDistance(bool planar, double y1, double x1, double y2, double x2);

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
double IdwWeight(double distance, double p);
// Sum w v / sum w over the chosen points, in their selection order (0 when none).
double IdwOfNearest(const CNearest& nearest, const double* values, double p);
// The same for two lists of values at once (the weights computed once): out gets both.
void IdwOfNearest(const CNearest& nearest, const double* values1, const double* values2, double p, double out[2]);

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
  CNearestIndex(const std::vector<CData>& points, bool planar);

  CNearest Find(const CNodePoint& node, const CNearest* hint = nullptr) const;
  CNearest Find(double y, double x, const CNearest* hint = nullptr) const {
    return Find(MakeNodePoint(planar_, y, x), hint);
  }
  int Size() const { return int(origY_.size()); }
  bool ScansOnly() const { return scanOnly_; }
  bool Planar() const { return planar_; }

 private:
  friend class CNearestGrid;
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
class CNearestGrid {
 public:
  CNearestGrid() = default;
  // Keeps a reference to the index, which must outlive it.
  explicit CNearestGrid(const CNearestIndex& index);
  CNearest Find(double y, double x, const CNearest* hint = nullptr) const;
  bool Bucketed() const { return !start_.empty(); }

 private:
  int CellOf(double v, double origin, int cells) const;

  const CNearestIndex* index_ = nullptr;
  double y0_ = 0, x0_ = 0, perCell_ = 1;
  int rows_ = 0, cols_ = 0;     // cells along y and along x
  double slack_ = 0;            // absolute margin of the reach: rounding of the coordinates
  std::vector<int32_t> start_;  // first point of each cell, row by row, then the end
  std::vector<double> y_, x_;   // the points cell by cell
  std::vector<int32_t> order_;  // their input order
};
