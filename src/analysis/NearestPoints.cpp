#include "analysis/NearestPoints.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "analysis/NearestSelection.h"
#include "mapping/GroundDistance.h"

using namespace nearest;

namespace {

constexpr int kLeafSize = 16;
constexpr int kMaxDepth = 100;
// The same value of pi GroundDistance uses, so both start from the same radians.
constexpr double kPi = 3.14159265;

// Chord test of the geographic search. The squared chord between unit vectors and the
// great-circle distance order points alike in exact arithmetic; their computed values
// differ from the exact ones by well under 1e-14 radians. A point whose chord exceeds
// the third smallest chord by this margin is therefore certainly farther than those
// three points by the exact distance as well, and need not be measured.
double ChordLimit(double a3) {
  if (!(a3 < kInf)) return kInf;
  const double s = std::sqrt(a3) * (1 + 1e-10) + 1e-12;
  return s * s;
}

double Clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Candidates of the geographic search: a few dozen at most in practice.
class CCandidates {
 public:
  void Push(double a, int idx) {
    if (size_ < kInline) {
      a_[size_] = a;
      idx_[size_] = idx;
    } else {
      more_.emplace_back(a, idx);
    }
    ++size_;
  }
  int Size() const { return size_; }
  double A(int m) const { return m < kInline ? a_[m] : more_[size_t(m - kInline)].first; }
  int Index(int m) const { return m < kInline ? idx_[m] : more_[size_t(m - kInline)].second; }

 private:
  static constexpr int kInline = 64;
  double a_[kInline];
  int idx_[kInline];
  int size_ = 0;
  std::vector<std::pair<double, int>> more_;
};



// Puts a node's children on the search stack, the nearer one on top (popped first);
// a child whose bound is beyond the limit is left out. Inlined: it sits in the searches'
// innermost loop.
[[gnu::always_inline]] inline void PushChildren(int left, double leftBound, int right, double rightBound,
                                                double limit, int* stack, double* stackBound, int& sp) {
  const bool leftFirst = leftBound <= rightBound;
  if ((leftFirst ? rightBound : leftBound) <= limit) {
    stack[sp] = leftFirst ? right : left;
    stackBound[sp++] = leftFirst ? rightBound : leftBound;
  }
  if ((leftFirst ? leftBound : rightBound) <= limit) {
    stack[sp] = leftFirst ? left : right;
    stackBound[sp++] = leftFirst ? leftBound : rightBound;
  }
}

}  // namespace

double PositionDistance(bool planar, double y1, double x1, double y2, double x2) {
  if (!planar) return GroundDistance(y1, x1, y2, x2);
  return PlanarDistance(y1, x1, y2, x2);
}

CNearest SelectNearest(const double* distances, int n, int k) {
  CNearest result;
  k = std::min(std::min(k, 3), n);
  for (int pass = 0; pass < k; ++pass) {
    int best = -1;
    for (int m = 0; m < n; ++m) {
      bool taken = false;
      for (int t = 0; t < pass; ++t) taken = taken || result.index[t] == m;
      if (taken) continue;
      if (best < 0 || distances[m] <= distances[best]) best = m;
    }
    result.index[pass] = best;
    result.distance[pass] = distances[best];
    result.count = pass + 1;
  }
  return result;
}

CNearest NearestByScan(const std::vector<CData>& points, bool planar, double y, double x, int k) {
  std::vector<double> d(points.size());
  for (size_t m = 0; m < points.size(); ++m) d[m] = PositionDistance(planar, y, x, points[m].y, points[m].x);
  return SelectNearest(d.data(), int(d.size()), k);
}

CNearestIndex::CNearestIndex(const std::vector<CData>& points, bool planar, bool tree) : planar_(planar) {
  const int n = int(points.size());
  origY_.resize(size_t(n));
  origX_.resize(size_t(n));
  bool finite = true;
  for (int m = 0; m < n; ++m) {
    origY_[size_t(m)] = points[size_t(m)].y;
    origX_[size_t(m)] = points[size_t(m)].x;
    finite = finite && std::isfinite(points[size_t(m)].y) && std::isfinite(points[size_t(m)].x);
  }
  if (n == 0 || !finite) return;
  minLat_ = *std::min_element(origY_.begin(), origY_.end());
  maxLat_ = *std::max_element(origY_.begin(), origY_.end());
  minLon_ = *std::min_element(origX_.begin(), origX_.end());
  maxLon_ = *std::max_element(origX_.begin(), origX_.end());
  if (!planar_) {
    // Keep far from the poles' wrap and from antipodal pairs, where the chord bound
    // and the haversine formula part ways.
    if (minLat_ < -90 || maxLat_ > 90 || maxLat_ - minLat_ > 60 || maxLon_ - minLon_ > 60) return;
    dims_ = 3;
  }
  if (planar_ && !tree) {
    // The points are known finite and bounded (a grid may bucket them); Find scans.
    treeless_ = true;
    scanOnly_ = false;
    return;
  }

  // Coordinates the tree splits on, in input order for now.
  std::vector<double> a0(static_cast<size_t>(n)), a1(static_cast<size_t>(n)), a2(static_cast<size_t>(n), 0.0);
  for (int m = 0; m < n; ++m) {
    if (planar_) {
      a0[size_t(m)] = origY_[size_t(m)];
      a1[size_t(m)] = origX_[size_t(m)];
    } else {
      const double phi = origY_[size_t(m)] * kPi / 180;
      const double lam = origX_[size_t(m)] * kPi / 180;
      a0[size_t(m)] = std::cos(phi) * std::cos(lam);
      a1[size_t(m)] = std::cos(phi) * std::sin(lam);
      a2[size_t(m)] = std::sin(phi);
    }
  }
  order_.resize(size_t(n));
  std::iota(order_.begin(), order_.end(), 0);
  c0_ = std::move(a0);
  c1_ = std::move(a1);
  c2_ = std::move(a2);
  nodes_.reserve(size_t(2 * (n / kLeafSize + 1)));
  if (Build(0, n) < 0) {
    nodes_.clear();
    return;
  }
  // Lay the points out in tree order.
  std::vector<double> t0(static_cast<size_t>(n)), t1(static_cast<size_t>(n)), t2(static_cast<size_t>(n));
  y_.resize(size_t(n));
  x_.resize(size_t(n));
  for (int m = 0; m < n; ++m) {
    const size_t o = size_t(order_[size_t(m)]);
    t0[size_t(m)] = c0_[o];
    t1[size_t(m)] = c1_[o];
    t2[size_t(m)] = c2_[o];
    y_[size_t(m)] = origY_[o];
    x_[size_t(m)] = origX_[o];
  }
  c0_ = std::move(t0);
  c1_ = std::move(t1);
  c2_ = std::move(t2);
  slot_.resize(size_t(n));
  for (int m = 0; m < n; ++m) slot_[size_t(order_[size_t(m)])] = m;
  scanOnly_ = false;
}

// Builds the tree over order_[begin, end) (whose coordinates are still in input order)
// with the root at node 0; returns -1 when it would grow too deep.
int CNearestIndex::Build(int begin, int end) {
  struct Frame {
    int begin, end, depth, node;
  };
  const double* c[3] = {c0_.data(), c1_.data(), c2_.data()};
  std::vector<Frame> todo;
  nodes_.push_back({});
  todo.push_back({begin, end, 0, 0});
  while (!todo.empty()) {
    Frame f = todo.back();
    todo.pop_back();
    if (f.depth > kMaxDepth) return -1;
    Node node{};
    for (int dim = 0; dim < 3; ++dim) {
      node.lo[dim] = kInf;
      node.hi[dim] = -kInf;
    }
    for (int m = f.begin; m < f.end; ++m) {
      const int o = order_[size_t(m)];
      for (int dim = 0; dim < dims_; ++dim) {
        node.lo[dim] = std::min(node.lo[dim], c[dim][o]);
        node.hi[dim] = std::max(node.hi[dim], c[dim][o]);
      }
    }
    for (int dim = dims_; dim < 3; ++dim) node.lo[dim] = node.hi[dim] = 0;
    if (f.end - f.begin <= kLeafSize) {
      node.first = f.begin;
      node.count = f.end - f.begin;
      node.right = -1;
      nodes_[size_t(f.node)] = node;
      continue;
    }
    int split = 0;
    for (int dim = 1; dim < dims_; ++dim)
      if (node.hi[dim] - node.lo[dim] > node.hi[split] - node.lo[split]) split = dim;
    const int mid = (f.begin + f.end) / 2;
    const double* key = c[split];
    std::nth_element(order_.begin() + f.begin, order_.begin() + mid, order_.begin() + f.end,
                     [key](int32_t a, int32_t b) { return key[a] < key[b] || (key[a] == key[b] && a < b); });
    const int left = int(nodes_.size());
    nodes_.push_back({});
    const int right = int(nodes_.size());
    nodes_.push_back({});
    node.first = left;
    node.count = -1;
    node.right = right;
    nodes_[size_t(f.node)] = node;
    todo.push_back({mid, f.end, f.depth + 1, right});
    todo.push_back({f.begin, mid, f.depth + 1, left});
  }
  return 0;
}

CNearest CNearestIndex::Scan(double y, double x) const {
  std::vector<double> d(origY_.size());
  for (size_t m = 0; m < origY_.size(); ++m) d[m] = PositionDistance(planar_, y, x, origY_[m], origX_[m]);
  return SelectNearest(d.data(), int(d.size()), 3);
}

CNodePoint MakeNodePoint(bool planar, double y, double x) {
  CNodePoint node;
  node.y = y;
  node.x = x;
  if (!planar) {
    // The same operations as for the points, so a node on a point has its unit vector.
    const double phi = y * kPi / 180;
    const double lam = x * kPi / 180;
    node.u[0] = std::cos(phi) * std::cos(lam);
    node.u[1] = std::cos(phi) * std::sin(lam);
    node.u[2] = std::sin(phi);
  }
  return node;
}

CNearest CNearestIndex::Find(const CNodePoint& node, const CNearest* hint) const {
  const double y = node.y;
  const double x = node.x;
  if (scanOnly_ || treeless_) return Scan(y, x);
  if (!std::isfinite(y) || !std::isfinite(x)) return Scan(y, x);
  if (planar_) return FindPlanar(node, hint);
  // Far from the data the chord bound is not needed and not trusted: scan.
  if (y < -90 || y > 90 || y < minLat_ - 10 || y > maxLat_ + 10 || x < minLon_ - 10 || x > maxLon_ + 10)
    return Scan(y, x);
  return FindGeographic(node, hint);
}

namespace {

// Squared-distance limit of the planar search: every point whose distance can still
// equal or beat the third distance d3.
double SquaredLimit(double d3) {
  if (!(d3 < kInf)) return kInf;
  return WithinTies(d3 * d3);
}

}  // namespace

CNearest CNearestIndex::FindPlanar(const CNodePoint& node, const CNearest* hint) const {
  const double y = node.y;
  const double x = node.x;
  CBestThree<ByDistanceThenLater> best;
  // The squared distance exactly as PositionDistance forms it before its square root.
  auto squared = [&](double py, double px) {
    const double dy = y - py;
    const double dx = x - px;
    return dy * dy + dx * dx;
  };
  if (hint)
    for (int m = 0; m < hint->count; ++m) {
      const int i = hint->index[m];
      if (i < 0 || i >= Size()) continue;
      const size_t at = size_t(slot_[size_t(i)]);
      best.Offer(std::sqrt(squared(y_[at], x_[at])), i);
    }
  double limit = SquaredLimit(best.Limit());
  // The bound of a box is the squared distance to its nearest point, formed with the
  // same operations: rounding is monotone, so no point inside comes out nearer.
  auto bound = [&](const Node& n) { return squared(Clamp(y, n.lo[0], n.hi[0]), Clamp(x, n.lo[1], n.hi[1])); };
  int stack[kMaxDepth + 4];
  double stackBound[kMaxDepth + 4];
  int sp = 0;
  stack[sp] = 0;
  stackBound[sp++] = bound(nodes_[0]);
  while (sp > 0) {
    --sp;
    if (stackBound[sp] > limit) continue;
    const Node& n = nodes_[size_t(stack[sp])];
    if (n.count >= 0) {
      double s[kLeafSize];
      const double* ly = y_.data() + n.first;
      const double* lx = x_.data() + n.first;
      for (int m = 0; m < n.count; ++m) {
        const double dy = y - ly[m];
        const double dx = x - lx[m];
        s[m] = dy * dy + dx * dx;
      }
      for (int m = 0; m < n.count; ++m) {
        if (s[m] > limit) continue;
        best.Offer(std::sqrt(s[m]), order_[size_t(n.first + m)]);
        limit = SquaredLimit(best.Limit());
      }
      continue;
    }
    PushChildren(n.first, bound(nodes_[size_t(n.first)]), n.right, bound(nodes_[size_t(n.right)]), limit, stack,
                 stackBound, sp);
  }
  return ToResult(best);
}

CNearest CNearestIndex::FindGeographic(const CNodePoint& node, const CNearest* hint) const {
  const double q0 = node.u[0];
  const double q1 = node.u[1];
  const double q2 = node.u[2];
  auto chord = [&](double p0, double p1, double p2) {
    const double d0 = q0 - p0;
    const double d1 = q1 - p1;
    const double d2 = q2 - p2;
    return d0 * d0 + d1 * d1 + d2 * d2;
  };
  // Phase 1: every point whose squared chord is within the margin of the third smallest.
  CBestThree<ByKey> nearChord;
  if (hint)
    for (int m = 0; m < hint->count; ++m) {
      const int i = hint->index[m];
      if (i < 0 || i >= Size()) continue;
      const size_t at = size_t(slot_[size_t(i)]);
      nearChord.Offer(chord(c0_[at], c1_[at], c2_[at]), i);
    }
  double limit = ChordLimit(nearChord.Limit());
  auto bound = [&](const Node& n) {
    return chord(Clamp(q0, n.lo[0], n.hi[0]), Clamp(q1, n.lo[1], n.hi[1]), Clamp(q2, n.lo[2], n.hi[2]));
  };
  CCandidates candidates;
  int stack[kMaxDepth + 4];
  double stackBound[kMaxDepth + 4];
  int sp = 0;
  stack[sp] = 0;
  stackBound[sp++] = bound(nodes_[0]);
  while (sp > 0) {
    --sp;
    if (stackBound[sp] > limit) continue;
    const Node& n = nodes_[size_t(stack[sp])];
    if (n.count >= 0) {
      double a[kLeafSize];
      const double* l0 = c0_.data() + n.first;
      const double* l1 = c1_.data() + n.first;
      const double* l2 = c2_.data() + n.first;
      for (int m = 0; m < n.count; ++m) {
        const double d0 = q0 - l0[m];
        const double d1 = q1 - l1[m];
        const double d2 = q2 - l2[m];
        a[m] = d0 * d0 + d1 * d1 + d2 * d2;
      }
      for (int m = 0; m < n.count; ++m) {
        if (a[m] > limit) continue;
        candidates.Push(a[m], n.first + m);
        nearChord.Offer(a[m], order_[size_t(n.first + m)]);
        limit = ChordLimit(nearChord.Limit());
      }
      continue;
    }
    PushChildren(n.first, bound(nodes_[size_t(n.first)]), n.right, bound(nodes_[size_t(n.right)]), limit, stack,
                 stackBound, sp);
  }
  // Phase 2: the exact distances of the survivors decide, with the scan's tie rule.
  limit = ChordLimit(nearChord.Limit());
  CBestThree<ByDistanceThenLater> best;
  for (int c = 0; c < candidates.Size(); ++c) {
    if (candidates.A(c) > limit) continue;
    const size_t m = size_t(candidates.Index(c));
    best.Offer(PositionDistance(false, node.y, node.x, y_[m], x_[m]), order_[m]);
  }
  return ToResult(best);
}

CNearestGrid::CNearestGrid(const CNearestIndex& index) : index_(&index) {
  const int n = index.Size();
  if (!index.planar_ || index.scanOnly_ || n < 4) return;
  const double y0 = index.minLat_, y1 = index.maxLat_, x0 = index.minLon_, x1 = index.maxLon_;
  // About one point per cell over the points' box.
  const double h = y1 - y0, w = x1 - x0;
  double cell = std::sqrt(std::max(h * w, 0.0) / n);
  if (!(cell > 0)) cell = std::max(h, w) / n;
  if (!(cell > 0) || !std::isfinite(cell)) return;
  const double rows = std::floor(h / cell) + 1, cols = std::floor(w / cell) + 1;
  if (!(rows * cols <= 4.0 * n + 16)) return;
  y0_ = y0;
  x0_ = x0;
  perCell_ = 1 / cell;
  rows_ = int(rows);
  cols_ = int(cols);
  const double scale = std::max({std::abs(y0), std::abs(y1), std::abs(x0), std::abs(x1), w, h});
  slack_ = scale * 1e-12 + 1e-300;
  // Counting sort of the points by cell (input order within a cell).
  std::vector<int32_t> cellOf(static_cast<size_t>(n));
  start_.assign(size_t(rows_) * size_t(cols_) + 1, 0);
  for (int m = 0; m < n; ++m) {
    const int c = CellOf(index.origY_[size_t(m)], y0_, rows_) * cols_ + CellOf(index.origX_[size_t(m)], x0_, cols_);
    cellOf[size_t(m)] = c;
    ++start_[size_t(c) + 1];
  }
  for (size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
  std::vector<int32_t> fill(start_.begin(), start_.end() - 1);
  y_.resize(size_t(n));
  x_.resize(size_t(n));
  order_.resize(size_t(n));
  for (int m = 0; m < n; ++m) {
    const size_t at = size_t(fill[size_t(cellOf[size_t(m)])]++);
    y_[at] = index.origY_[size_t(m)];
    x_[at] = index.origX_[size_t(m)];
    order_[at] = m;
  }
}

// The cell of a coordinate, by operations that never decrease as it grows (so a point at
// or beyond a query's edge never falls in a cell before the edge's cell).
int CNearestGrid::CellOf(double v, double origin, int cells) const {
  const double f = (v - origin) * perCell_;
  if (!(f >= 0)) return 0;
  if (f >= cells - 1) return cells - 1;
  return int(f);
}

CNearest CNearestGrid::Find(double y, double x, const CNearest* hint) const {
  if (!index_) return {};
  if (!Bucketed() || !hint || hint->count < 3 || !std::isfinite(y) || !std::isfinite(x))
    return index_->Find(y, x, hint);
  // The squared distance exactly as PositionDistance forms it before its square root.
  auto squared = [&](double py, double px) {
    const double dy = y - py;
    const double dx = x - px;
    return dy * dy + dx * dx;
  };
  // Squared distances only until the end: the three smallest so far bound the rest, and
  // every point within the bound is kept for the exact comparison. sqrt is correctly
  // rounded and monotone, so a point whose distance equals the third one has a square
  // within a relative 2^-52 of the third square; the bound's margin is wider.
  double t1 = kInf, t2 = kInf, t3 = kInf;
  double limit = kInf;
  constexpr int kKeep = 64;
  double keptS[kKeep];
  int keptIdx[kKeep];
  int kept = 0;
  CBestThree<ByDistanceThenLater> best;
  auto keep = [&](double sq, int idx) {
    if (kept == kKeep) {
      int k = 0;
      for (int m = 0; m < kept; ++m)
        if (keptS[m] <= limit) keptS[k] = keptS[m], keptIdx[k++] = keptIdx[m];
      kept = k;
      if (kept == kKeep) {  // many equal distances: decide these now
        for (int m = 0; m < kept; ++m) best.Offer(std::sqrt(keptS[m]), keptIdx[m]);
        kept = 0;
      }
    }
    keptS[kept] = sq;
    keptIdx[kept++] = idx;
    if (sq < t3) {
      if (sq < t2) {
        t3 = t2;
        if (sq < t1) {
          t2 = t1;
          t1 = sq;
        } else {
          t2 = sq;
        }
      } else {
        t3 = sq;
      }
      limit = t3 < kInf ? WithinTies(t3) : kInf;
    }
  };
  int hinted[3] = {-1, -1, -1};
  for (int m = 0; m < 3; ++m) {
    const int i = hint->index[m];
    if (i < 0 || i >= index_->Size() || i == hinted[0] || i == hinted[1]) continue;
    hinted[m] = i;
    keep(squared(index_->origY_[size_t(i)], index_->origX_[size_t(i)]), i);
  }
  if (!(limit < kInf)) return index_->Find(y, x, hint);
  // Every point that can come within the limit lies inside this square; the margins
  // cover the rounding of the distances and of the square's edges.
  const double reach = std::sqrt(limit) * (1 + 1e-9) + slack_;
  const int rowLo = CellOf(y - reach, y0_, rows_), rowHi = CellOf(y + reach, y0_, rows_);
  const int colLo = CellOf(x - reach, x0_, cols_), colHi = CellOf(x + reach, x0_, cols_);
  const double* py = y_.data();
  const double* px = x_.data();
  for (int r = rowLo; r <= rowHi; ++r) {
    const int first = start_[size_t(r) * size_t(cols_) + size_t(colLo)];
    const int end = start_[size_t(r) * size_t(cols_) + size_t(colHi) + 1];
    for (int at = first; at < end; ++at) {
      const double sq = squared(py[at], px[at]);
      if (sq > limit) continue;
      const int idx = order_[size_t(at)];
      if (idx == hinted[0] || idx == hinted[1] || idx == hinted[2]) continue;  // counted already
      keep(sq, idx);
    }
  }
  // Usually exactly three points are left, at three different distances: their order
  // is the answer. Anything else (ties, near ties, more points) goes to the exact rule.
  int left = 0;
  int at3[3] = {0, 0, 0};
  for (int m = 0; m < kept; ++m)
    if (keptS[m] <= limit) {
      if (left < 3) at3[left] = m;
      ++left;
    }
  if (left == 3 && best.count == 0) {
    int o[3] = {at3[0], at3[1], at3[2]};
    if (keptS[o[1]] < keptS[o[0]]) std::swap(o[0], o[1]);
    if (keptS[o[2]] < keptS[o[1]]) std::swap(o[1], o[2]);
    if (keptS[o[1]] < keptS[o[0]]) std::swap(o[0], o[1]);
    CNearest result;
    result.count = 3;
    for (int m = 0; m < 3; ++m) {
      result.index[m] = keptIdx[o[m]];
      result.distance[m] = std::sqrt(keptS[o[m]]);
    }
    if (result.distance[0] < result.distance[1] && result.distance[1] < result.distance[2]) return result;
  }
  for (int m = 0; m < kept; ++m)
    if (keptS[m] <= limit) best.Offer(std::sqrt(keptS[m]), keptIdx[m]);
  return ToResult(best);
}
