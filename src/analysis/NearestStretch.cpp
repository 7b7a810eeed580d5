// Rows of grid nodes sharing lists of the points that can be nearest (CNearestStretch).
// The nodes' pass over a stretch's list is compiled once per instruction set Highway
// supports; the best one the processor has is chosen at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "analysis/NearestStretch.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include <cstddef>
#include <cstdint>
#include <limits>

#ifndef VELTRANO_NEAREST_STRETCH_BLOCK
#define VELTRANO_NEAREST_STRETCH_BLOCK
namespace {
// Lists are padded to whole blocks with points no node comes near (infinite squares).
constexpr size_t kBlock = 8;
// Bits of a batch's keys that hold a point's place in the list (see FourNearest).
constexpr int kPlaceBits = 16;
}  // namespace

// A batch of nodes (ys[k], x), k < count (at least one), and the list that serves them.
struct CStretchBatch {
  const double* ys;
  size_t count;
  double x;
  const double* py;  // the list's points, size of them (whole blocks, below 2^kPlaceBits)
  const double* px;
  size_t size;
  const int* ringEnd;       // where each of `rings` rings ends
  const double* ringReach;  // any point this near the centre is in that ring or before
  int rings;
  double ay, ax;  // the list's centre
  double* dx2;    // scratch for size values
};
#endif

HWY_BEFORE_NAMESPACE();
namespace veltrano {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The squares from (y, x) to the points [first, end), formed as PositionDistance forms
// them; those at most `bound` go to keptS, their places to keptAt (both with room for
// end - first + 8). Returns how many.
size_t KeepWithinImpl(double y, double x, const double* py, const double* px, size_t first, size_t end, double bound,
                      double* keptS, int64_t* keptAt) {
  const hn::ScalableTag<double> d;
  const hn::RebindToSigned<decltype(d)> di;
  const size_t lanes = hn::Lanes(d);
  const auto vy = hn::Set(d, y);
  const auto vx = hn::Set(d, x);
  const auto vb = hn::Set(d, bound);
  auto at = hn::Iota(di, int64_t(first));
  const auto step = hn::Set(di, int64_t(lanes));
  size_t count = 0;
  size_t k = first;
  for (; k + lanes <= end; k += lanes) {
    const auto dy = hn::Sub(vy, hn::LoadU(d, py + k));
    const auto dx = hn::Sub(vx, hn::LoadU(d, px + k));
    const auto sq = hn::Add(hn::Mul(dy, dy), hn::Mul(dx, dx));
    const auto within = hn::Le(sq, vb);
    if (!hn::AllFalse(d, within)) {
#if HWY_TARGET <= HWY_AVX3
      hn::CompressStore(sq, within, d, keptS + count);
      count += hn::CompressStore(at, hn::RebindMask(di, within), di, keptAt + count);
#else
      // Few points pass: one by one is cheaper here than the compress tables.
      alignas(64) double lane[HWY_LANES(double)];
      hn::Store(sq, d, lane);
      uint64_t bits = 0;
      hn::StoreMaskBits(d, within, reinterpret_cast<uint8_t*>(&bits));
      while (bits) {
        const int m = __builtin_ctzll(bits);
        bits &= bits - 1;
        keptS[count] = lane[m];
        keptAt[count++] = int64_t(k) + m;
      }
#endif
    }
    at = hn::Add(at, step);
  }
  for (; k < end; ++k) {
    const double dy = y - py[k];
    const double dx = x - px[k];
    const double sq = dy * dy + dx * dx;
    keptS[count] = sq;
    keptAt[count] = int64_t(k);
    count += sq <= bound;
  }
  return count;
}

// For the nodes of a batch, one a lane (lanes beyond the batch repeat its last node), the
// three nearest points of the list and a floor under the fourth's distance. Each square,
// formed as PositionDistance forms it, becomes a key: its bits with the lowest kPlaceBits
// replaced by the point's place in the list, so that keys order as the squares truncated
// to those bits, then by place. The four smallest keys are kept. Out: for m < 3,
// dist[m * lanes + lane] the m-th key's point's exact distance, at[...] its place;
// dist[3 * lanes + lane] the root of the fourth key's truncated square. When dist[0] <
// dist[1] < dist[2] < dist[3] (the caller's test), the three are the three nearest in the
// scan's order and no other point is as near as the third: every other point's square is
// at least the fourth's truncated one. The list's rings are measured one after the other
// until every lane's third square so far bounds a reach within the rings measured.
void FourNearestImpl(const CStretchBatch& batch, double* dist, int64_t* at) {
  const hn::CappedTag<double, 8> d;
  const hn::RebindToSigned<decltype(d)> di;
  const size_t lanes = hn::Lanes(d);
  const double* py = batch.py;
  const double* px = batch.px;
  const size_t size = batch.size;
  const int rings = batch.rings;
  double* dx2 = batch.dx2;
  auto vy = hn::Undefined(d);
  if (batch.count >= lanes) {
    vy = hn::LoadU(d, batch.ys);
  } else {
    alignas(64) double ys[8];
    for (size_t k = 0; k < lanes; ++k) ys[k] = batch.ys[std::min(k, batch.count - 1)];
    vy = hn::Load(d, ys);
  }
  const auto vx = hn::Set(d, batch.x);
  // Each lane's square from the centre as FindFrom forms it.
  const auto cy = hn::Sub(vy, hn::Set(d, batch.ay));
  const double cx = batch.x - batch.ax;
  const auto rootFromCentre = hn::Sqrt(hn::Add(hn::Mul(cy, cy), hn::Set(d, cx * cx)));
  const auto places = hn::Set(di, (int64_t(1) << kPlaceBits) - 1);
  const auto truncate = hn::Not(places);
  const auto none = hn::Set(di, std::numeric_limits<int64_t>::max());
  auto k1 = none, k2 = none, k3 = none, k4 = none;
  auto place = hn::Zero(di);
  const auto one = hn::Set(di, 1);
  const auto fromCentre = hn::Mul(rootFromCentre, hn::Set(d, 1 + 1e-9));
  size_t k = 0;
  for (int ring = 0;; ++ring) {
    const size_t end = std::min(size, (size_t(batch.ringEnd[ring]) + kBlock - 1) / kBlock * kBlock);
    // The nodes share x: each point's dx * dx once for all of them.
    for (size_t m = k; m < end; m += lanes) {
      const auto dx = hn::Sub(vx, hn::LoadU(d, px + m));
      hn::StoreU(hn::Mul(dx, dx), d, dx2 + m);
    }
    for (; k < end; ++k) {
      const auto dy = hn::Sub(vy, hn::Set(d, py[k]));
      const auto sq = hn::Add(hn::Mul(dy, dy), hn::Set(d, dx2[k]));
      // Squares are never negative: their bits order as they do.
      const auto key = hn::Or(hn::And(hn::BitCast(di, sq), truncate), place);
      k4 = hn::Min(k4, hn::Max(k3, key));
      k3 = hn::Min(k3, hn::Max(k2, key));
      k2 = hn::Min(k2, hn::Max(k1, key));
      k1 = hn::Min(k1, key);
      place = hn::Add(place, one);
    }
    if (k >= size || ring + 1 >= rings) break;
    // Each lane's bound as a single node's: its third square so far (rounded up past the
    // truncation; not a number while it has fewer than three points) with a margin. Done
    // when every lane's bound and its distance from the centre add up to less than the
    // reach of the rings so far: no point beyond them can equal or beat a lane's third.
    // The margins (1e-9) are far wider than the rounding of these few operations.
    const auto third = hn::BitCast(d, hn::Or(k3, places));
    const auto first = hn::Add(hn::Mul(third, hn::Set(d, 1 + 1e-14)), hn::Set(d, 1e-300));
    const auto room = hn::Sub(hn::Set(d, batch.ringReach[ring]), fromCentre);
    const auto roomSquared = hn::Mul(hn::Mul(room, room), hn::Set(d, 1 - 1e-9));
    if (hn::AllTrue(d, hn::And(hn::Gt(room, hn::Zero(d)), hn::Le(first, roomSquared)))) break;
  }
  const decltype(k1) best[3] = {k1, k2, k3};
  for (size_t m = 0; m < 3; ++m) {
    const auto at3 = hn::And(best[m], places);
    const auto dy = hn::Sub(vy, hn::GatherIndex(d, py, at3));
    const auto dx = hn::Sub(vx, hn::GatherIndex(d, px, at3));
    hn::StoreU(hn::Sqrt(hn::Add(hn::Mul(dy, dy), hn::Mul(dx, dx))), d, dist + m * lanes);
    hn::StoreU(at3, di, at + m * lanes);
  }
  hn::StoreU(hn::Sqrt(hn::BitCast(d, hn::And(k4, truncate))), d, dist + 3 * lanes);
}

size_t FourNearestLanesImpl() { return hn::Lanes(hn::CappedTag<double, 8>()); }

}  // namespace HWY_NAMESPACE
}  // namespace veltrano
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace veltrano {
HWY_EXPORT(KeepWithinImpl);
HWY_EXPORT(FourNearestImpl);
HWY_EXPORT(FourNearestLanesImpl);
}  // namespace veltrano

#include <algorithm>
#include <cmath>

#include "analysis/NearestSelection.h"

using namespace nearest;

namespace {

// Beyond this the squares could overflow: the grid searches alone.
constexpr double kStretchFar = 1e150;

// The cell of a coordinate, as a floor without a call; false when it is too far to key.
bool CellKey(double v, double origin, double perCell, int64_t& key) {
  const double f = (v - origin) * perCell;
  if (!(std::fabs(f) < 1e15)) return false;
  key = int64_t(f);
  key -= double(key) > f;
  return true;
}

int RingOf(double s, double scale, int rings) {
  const double r = s * scale;
  return r < rings - 1 ? int(r) : rings - 1;
}

}  // namespace


CNearestStretch::CNearestStretch(const CNearestGrid& grid, double cellY, double cellX)
    : grid_(&grid), cellY_(std::fabs(cellY)), cellX_(std::fabs(cellX)) {
  if (!grid.Bucketed() || !(cellY_ > 0) || !(cellX_ > 0) || !(cellY_ < kStretchFar) || !(cellX_ < kStretchFar)) return;
  perCellY_ = 1 / cellY_;
  perCellX_ = 1 / cellX_;
  lists_.resize(kSlots);
  // The pass of the instruction set chosen once, not looked up at every node.
  hwy::GetChosenTarget().Update(hwy::SupportedTargets());
  keep_ = &HWY_DYNAMIC_DISPATCH(veltrano::KeepWithinImpl);
  four_ = &HWY_DYNAMIC_DISPATCH(veltrano::FourNearestImpl);
  lanes_ = int(HWY_DYNAMIC_DISPATCH(veltrano::FourNearestLanesImpl)());
}

// The largest squared distance from (y, x) to the three points of a nearby answer: the
// third nearest point of (y, x) is no farther. Infinite when the answer has no three
// different points.
double CNearestStretch::HintBound(double y, double x, const CNearest* hint) const {
  if (!hint || hint->count < 3) return kInf;
  if (hint->index[0] == hint->index[1] || hint->index[0] == hint->index[2] || hint->index[1] == hint->index[2])
    return kInf;
  const CNearestIndex& index = *grid_->index_;
  double bound = 0;
  for (int m = 0; m < 3; ++m) {
    const int i = hint->index[m];
    if (i < 0 || i >= index.Size()) return kInf;
    const double dy = y - index.origY_[size_t(i)];
    const double dx = x - index.origX_[size_t(i)];
    bound = std::max(bound, dy * dy + dx * dx);
  }
  return bound;
}

bool CNearestStretch::Gather(CList& list, int64_t keyY, int64_t keyX, const CNearest* hint) {
  const CNearestGrid& g = *grid_;
  list.valid = false;
  const double ay = g.y0_ + (double(keyY) + 0.5) * cellY_, ax = g.x0_ + (double(keyX) + 0.5) * cellX_;
  // The centre's third nearest point is within a of it (the hint's three are). A node
  // within m of the centre then has its three nearest within a + m of itself, so within
  // a + 2m of the centre. Computed distances lie within a relative 1e-15 of the exact
  // ones; the margins are far wider.
  const double a = std::sqrt(HintBound(ay, ax, hint));
  const double m = 0.5 * std::sqrt(cellY_ * cellY_ + cellX_ * cellX_) * (1 + 1e-6) + g.slack_;
  const double radius = (a + 2 * m) * (1 + 1e-9) + g.slack_;
  if (!(radius < kStretchFar) || !std::isfinite(ay) || !std::isfinite(ax)) return false;
  const double reach = radius * (1 + 1e-9) + g.slack_;
  const double limit = reach * reach;
  const int rowLo = g.CellOf(ay - reach, g.y0_, g.rows_), rowHi = g.CellOf(ay + reach, g.y0_, g.rows_);
  const int colLo = g.CellOf(ax - reach, g.x0_, g.cols_), colHi = g.CellOf(ax + reach, g.x0_, g.cols_);
  size_t most = 0;
  for (int r = rowLo; r <= rowHi; ++r)
    most += size_t(g.start_[size_t(r) * size_t(g.cols_) + size_t(colHi) + 1] -
                   g.start_[size_t(r) * size_t(g.cols_) + size_t(colLo)]);
  if (gatheredS_.size() < most + kBlock) {
    gatheredS_.resize(most + kBlock);
    gatheredAt_.resize(most + kBlock);
    ringOf_.resize(most + kBlock);
  }
  size_t gathered = 0;
  for (int r = rowLo; r <= rowHi; ++r) {
    const int first = g.start_[size_t(r) * size_t(g.cols_) + size_t(colLo)];
    const int end = g.start_[size_t(r) * size_t(g.cols_) + size_t(colHi) + 1];
    gathered += keep_(ay, ax, g.y_.data(), g.x_.data(), size_t(first), size_t(end), limit,
                      gatheredS_.data() + gathered, gatheredAt_.data() + gathered);
  }
  // Rings of equal area around the centre, the nearest first: a node measures only the
  // rings its reach from the centre touches. The ring of a square never decreases as the
  // square grows, so every point within a square is in that square's ring or before it.
  list.ringScale = kRings / limit;
  // A point beyond ring r has a computed square from the centre s with s * ringScale at
  // least r + 1: it lies at least sqrt((r + 1) / ringScale) from the centre, but for a few
  // units in the last place. ringReach[r] stays short of that by margins far wider.
  for (int r = 0; r + 1 < kRings; ++r)
    list.ringReach[r] = (std::sqrt((r + 1) / list.ringScale) * (1 - 1e-9) - g.slack_) / (1 + 1e-9);
  list.ringReach[kRings - 1] = kInf;
  // Through local pointers: the rings' bytes may alias anything, members included.
  const double* gs = gatheredS_.data();
  const int64_t* gat = gatheredAt_.data();
  int8_t* ringOf = ringOf_.data();
  const double scale = list.ringScale;
  int ringCount[kRings] = {};
  for (size_t k = 0; k < gathered; ++k) {
    const int ring = RingOf(gs[k], scale, kRings);
    ringOf[k] = int8_t(ring);
    ++ringCount[ring];
  }
  int fill[kRings];
  for (int k = 0, sum = 0; k < kRings; ++k) {
    fill[k] = sum;
    sum += ringCount[k];
    list.ringEnd[k] = sum;
  }
  const size_t padded = (gathered + kBlock - 1) / kBlock * kBlock;
  list.y.resize(padded);
  list.x.resize(padded);
  list.order.resize(padded);
  double* ly = list.y.data();
  double* lx = list.x.data();
  int32_t* lo = list.order.data();
  const double* gy = g.y_.data();
  const double* gx = g.x_.data();
  const int32_t* gorder = g.order_.data();
  for (size_t k = gathered; k < padded; ++k) ly[k] = kInf, lx[k] = 0, lo[k] = -1;
  for (size_t k = 0; k < gathered; ++k) {
    const size_t to = size_t(fill[ringOf[k]]++);
    const size_t at = size_t(gat[k]);
    ly[to] = gy[at];
    lx[to] = gx[at];
    lo[to] = gorder[at];
  }
  if (keptS_.size() < padded + kBlock) {
    keptS_.resize(padded + kBlock);
    keptAt_.resize(padded + kBlock);
    dx2_.resize(padded + kBlock);
  }
  list.keyY = keyY;
  list.keyX = keyX;
  list.ay = ay;
  list.ax = ax;
  list.within = m * m * (1 - 1e-9);
  list.valid = true;
  ++gathers_;
  return true;
}

// The list of a cell, gathered when its slot holds another cell's or none.
CNearestStretch::CList& CNearestStretch::ListOf(int64_t keyY, int64_t keyX, const CNearest* hint) {
  CList& list = lists_[size_t((keyY + keyX * 13) & (kSlots - 1))];
  if (!list.valid || list.keyY != keyY || list.keyX != keyX) Gather(list, keyY, keyX, hint);
  return list;
}

CNearest CNearestStretch::Find(double y, double x, const CNearest* hint) {
  CNearest answer;
  if (hint) answer = *hint;
  Find(y, x, answer);
  return answer;
}

// The answer is written field by field where the caller reads it: a copy of a returned
// answer would read back in wide loads what was just stored in narrow ones, which the
// processor cannot forward. hint may be the result itself: it is read before any field
// of the result is written.
void CNearestStretch::FindFrom(double y, double x, const CNearest* hint, CNearest& result, CHintPoints& near) {
  const CNearestGrid& g = *grid_;
  // Whatever the node's three nearest are, their squares are at most this.
  double bound = kInf;
  if (near.known) {
    bound = 0;
    for (int m = 0; m < 3; ++m) {
      const double ny = y - near.y[m], nx = x - near.x[m];
      bound = std::max(bound, ny * ny + nx * nx);
    }
  } else if (!lists_.empty()) {
    bound = HintBound(y, x, hint);
  }
  near.known = false;
  int64_t keyY = 0, keyX = 0;
  if (!(bound < kStretchFar) || !CellKey(y, g.y0_, perCellY_, keyY) || !CellKey(x, g.x0_, perCellX_, keyX)) {
    result = g.Find(y, x, hint);
    return;
  }
  const CList& list = ListOf(keyY, keyX, hint);
  const double dy = y - list.ay, dx = x - list.ax;
  const double fromCentre = dy * dy + dx * dx;
  if (!list.valid || !(fromCentre <= list.within)) {
    result = g.Find(y, x, hint);
    return;
  }
  // The points within the bound's margin: at least the node's three nearest. They lie
  // within the bound's distance plus the node's from the centre.
  const double first = WithinTies(bound);
  const double reach = (std::sqrt(first) + std::sqrt(fromCentre)) * (1 + 1e-9) + g.slack_;
  const size_t rings = size_t(list.ringEnd[RingOf(reach * reach, list.ringScale, kRings)]);
  const size_t measured = std::min(list.y.size(), (rings + kBlock - 1) / kBlock * kBlock);
  const double* keptS = keptS_.data();
  const int64_t* keptAt = keptAt_.data();
  const int count = int(keep_(y, x, list.y.data(), list.x.data(), 0, measured, first, keptS_.data(), keptAt_.data()));
  // The three smallest squares, without branches (the order is anyone's guess).
  double t1 = kInf, t2 = kInf, t3 = kInf;
  int picked[4] = {0, 1, 2, 0};
  int left = 3;
  double limit = 0;
  if (count == 3) {
    // Just three points kept: they are the three nearest (any other is farther than the
    // bound). A sorting network orders them.
    const double lo = std::min(keptS[0], keptS[1]), hi = std::max(keptS[0], keptS[1]);
    t1 = std::min(lo, keptS[2]);
    const double mid = std::max(lo, keptS[2]);
    t2 = std::min(hi, mid);
    t3 = std::max(hi, mid);
  } else {
    for (int k = 0; k < count; ++k) {
      const double v = keptS[k];
      const double hi1 = std::max(v, t1);
      t1 = std::min(v, t1);
      const double hi2 = std::max(hi1, t2);
      t2 = std::min(hi1, t2);
      t3 = std::min(hi2, t3);
    }
    // Every point whose distance can equal or beat the third one (as in the grid's search).
    limit = WithinTies(t3);
    left = 0;
    for (int k = 0; k < count; ++k) {
      picked[left < 3 ? left : 3] = k;
      left += keptS[k] <= limit;
    }
  }
  const int32_t* order = list.order.data();
  // Usually exactly three points are left, at three different distances: then they are
  // the three smallest squares, in that order, and each square is one point's.
  if (left == 3) {
    result.count = 3;
    result.distance[0] = std::sqrt(t1);
    result.distance[1] = std::sqrt(t2);
    result.distance[2] = std::sqrt(t3);
    if (result.distance[0] < result.distance[1] && result.distance[1] < result.distance[2]) {
      const double t[3] = {t1, t2, t3};
      for (int m = 0; m < 3; ++m) {
        const int k = keptS[picked[0]] == t[m] ? picked[0] : keptS[picked[1]] == t[m] ? picked[1] : picked[2];
        result.index[m] = order[keptAt[k]];
        near.y[m] = list.y[size_t(keptAt[k])];
        near.x[m] = list.x[size_t(keptAt[k])];
      }
      near.known = true;
      return;
    }
  }
  limit = WithinTies(t3);
  CBestThree<ByDistanceThenLater> best;
  for (int k = 0; k < count; ++k)
    if (keptS[k] <= limit) best.Offer(std::sqrt(keptS[k]), order[keptAt[k]]);
  result = ToResult(best);
}

void CNearestStretch::Find(double y, double x, CNearest& answer) {
  if (!grid_) {
    answer = CNearest();
    return;
  }
  CHintPoints near;
  FindFrom(y, x, answer.count ? &answer : nullptr, answer, near);
}

// The nodes (ys[k], x) from the first on that its cell's list serves, a batch's lanes at
// most, all measured at once against that list, one node a lane: no node waits for the
// answer of the one before, and the rings measured are those every node's reach needs
// (see FourNearest). A node whose three nearest lie at three different distances, every
// other point farther, has its answer; any other takes the single-node path (ties, near
// ties: the scan's rule). hint: the answer before the first node. Returns how many nodes
// were answered (none when the first one is not served by a list); near becomes the last
// answer's points when known.
int CNearestStretch::FindBatch(const double* ys, int n, double x, int64_t keyX, const CNearest& hint,
                               CHintPoints& near, CNearest* answers) {
  constexpr int kMaxLanes = 8;
  const CNearestGrid& g = *grid_;
  const int most = std::min(n, std::min(lanes_, kMaxLanes));
  // The first node's cell's list; the nodes after it join while they are within its reach
  // (a node just past the cell's border may be: its list serves it as well).
  int64_t keyY = 0;
  if (!CellKey(ys[0], g.y0_, perCellY_, keyY)) return 0;
  const CList& list = ListOf(keyY, keyX, &hint);
  // An empty list, or one too long for the place bits of a key: node by node.
  if (!list.valid || list.y.size() < kBlock || list.y.size() >> kPlaceBits) return 0;
  const double dx = x - list.ax;
  int count = 0;
  for (; count < most; ++count) {
    const double dy = ys[count] - list.ay;
    if (!(dy * dy + dx * dx <= list.within)) break;
  }
  if (count == 0) return 0;
  alignas(64) double dist[4 * kMaxLanes];
  alignas(64) int64_t at[3 * kMaxLanes];
  const CStretchBatch batch{ys,           size_t(count), x,      list.y.data(), list.x.data(), list.y.size(),
                            list.ringEnd, list.ringReach, kRings, list.ay,       list.ax,       dx2_.data()};
  four_(batch, dist, at);
  const int32_t* order = list.order.data();
  const double* ly = list.y.data();
  const double* lx = list.x.data();
  const size_t lanes = size_t(lanes_);
  for (int k = 0; k < count; ++k) {
    const double d1 = dist[k], d2 = dist[lanes + size_t(k)], d3 = dist[2 * lanes + size_t(k)],
                 d4 = dist[3 * lanes + size_t(k)];
    CNearest& result = answers[k];
    // Three different distances, every other point farther: the scan's answer.
    if (d1 < d2 && d2 < d3 && d3 < d4) {
      const size_t p1 = size_t(at[k]), p2 = size_t(at[lanes + size_t(k)]), p3 = size_t(at[2 * lanes + size_t(k)]);
      result.count = 3;
      result.index[0] = order[p1];
      result.index[1] = order[p2];
      result.index[2] = order[p3];
      result.distance[0] = d1;
      result.distance[1] = d2;
      result.distance[2] = d3;
      if (k == count - 1) {
        near.y[0] = ly[p1], near.y[1] = ly[p2], near.y[2] = ly[p3];
        near.x[0] = lx[p1], near.x[1] = lx[p2], near.x[2] = lx[p3];
        near.known = true;
      }
      continue;
    }
    CHintPoints single;
    FindFrom(ys[k], x, k ? &answers[k - 1] : &hint, result, single);
    if (k == count - 1) near = single;
  }
  return count;
}

void CNearestStretch::FindAlong(const double* ys, int n, double x, const CNearest& start, CNearest* answers) {
  if (!grid_) {
    for (int k = 0; k < n; ++k) answers[k] = CNearest();
    return;
  }
  // The previous answer's points as coordinates, when known (for the single-node path).
  CHintPoints near;
  int64_t keyX = 0;
  const bool batches = four_ && CellKey(x, grid_->x0_, perCellX_, keyX);
  for (int k = 0; k < n;) {
    const CNearest& hint = k ? answers[k - 1] : start;
    if (batches) {
      const int done = FindBatch(ys + k, n - k, x, keyX, hint, near, answers + k);
      if (done > 0) {
        k += done;
        continue;
      }
    }
    FindFrom(ys[k], x, hint.count ? &hint : nullptr, answers[k], near);
    ++k;
  }
}

#endif  // HWY_ONCE
