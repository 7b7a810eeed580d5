// The node loop of the combined coverage runs: the stations as the loop sees them, one
// thread's search state, the evaluation of a row of nodes, and the rows spread over threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

#include "analysis/Colours.h"
#include "analysis/CombinedCoverage.h"
#include "analysis/NearestPoints.h"
#include "analysis/NodeBox.h"
#include "analysis/Regression.h"
#include "analysis/StationGrids.h"
#include "analysis/VectorState.h"
#include "mapping/GroundDistance.h"

namespace coverageloop {

inline constexpr COLORREF kWhite = 0xFFFFFF;
inline constexpr COLORREF kBlack = 0x000000;
inline constexpr double kGpsUncovered = -125;
inline constexpr double kCsdUncovered = -122;

// ---- Stations as the node loop sees them -------------------------------------------------

struct CSampler {
  int station = 0;
  double left = 0, right = 0, bottom = 0, top = 0;
  COLORREF colour = 0;
  double slope = 0;
  double intercept = 0;
  CDataGeo position;
  bool csdModel = false;  // CSD: a located station with a plausible slope
  const std::vector<CData>* points = nullptr;
  std::vector<double> levels;
  std::vector<double> counts;
  CNearestIndex index;
  CNearestGrid grid;  // over the index's points (planar positions)
};

struct CGridSetup {
  bool planar = true;
  CoverageSearch search = CoverageSearch::Indexed;
  int rows = 0;
  int cols = 0;
  CDataGeo origin;
  CDataGeo extent;
  double powerRangeLow = 0;
  std::vector<CSampler> samplers;

  double NodeX(int i) const { return origin.x + i * extent.x / (rows - 1); }
  double NodeY(int j) const { return origin.y + j * extent.y / (cols - 1); }
};

// Every station counted by the eligibility of a run, in list order.
CGridSetup MakeSetup(const CTesselData& doc, CoverageSearch search, size_t minPoints);

// Row scratch of one thread.
struct CRowScratch {
  std::vector<CNodePoint> nodes;
  // Per station and node of a CSD row: the value, and whether the station covers the node.
  std::vector<double> first;
  std::vector<uint8_t> inside;
  std::vector<uint32_t> active;  // the stations whose box the row crosses, in list order
  std::vector<uint32_t> js;      // the nodes of the row inside one station's box
  std::vector<double> values, counts;
  // Per node of the GPS row: the strongest level and SNR, the covering stations, those
  // below the range, the strongest one's colour and the covering stations' colours.
  std::vector<double> best, bestSnr;
  std::vector<int> covering, below;
  std::vector<COLORREF> bestColour, colours;
  void Prepare(const CGridSetup& setup, int i) {
    nodes.resize(size_t(setup.cols));
    js.resize(size_t(setup.cols));
    values.resize(size_t(setup.cols));
    counts.resize(size_t(setup.cols));
    const double x = setup.NodeX(i);
    if (setup.planar) {
      // A planar node is its position (what MakeNodePoint makes of it, without the call).
      for (int j = 0; j < setup.cols; ++j) {
        CNodePoint& node = nodes[size_t(j)];
        node.y = setup.NodeY(j);
        node.x = x;
      }
    } else {
      for (int j = 0; j < setup.cols; ++j) nodes[size_t(j)] = MakeNodePoint(false, setup.NodeY(j), x);
    }
    active.clear();
    for (size_t s = 0; s < setup.samplers.size(); ++s)
      if (setup.samplers[s].left <= x && x <= setup.samplers[s].right) active.push_back(uint32_t(s));
  }
  // The nodes of the row inside an active station's box, in order, to js; returns how
  // many. The row lies between the box's sides (the station is active): y alone decides,
  // and without branches.
  int NodesInside(const CSampler& sampler) {
    const double bottom = sampler.bottom, top = sampler.top;
    const size_t count = nodes.size();
    const CNodePoint* node = nodes.data();
    uint32_t* to = js.data();
    int n = 0;
    for (size_t j = 0; j < count; ++j) {
      const double y = node[j].y;
      to[n] = uint32_t(j);
      n += int(bottom <= y) & int(y <= top);
    }
    return n;
  }
};

// One thread's interpolation state: the scan's distance buffer, or each station's lists
// of points and the answer that starts its next row.
class CNodeSearch {
 public:
  // The cells of the nearest-point lists: so many nodes along a row by so many rows.
  static constexpr int kCellNodes = 8;
  static constexpr int kCellRows = 8;
  explicit CNodeSearch(const CGridSetup& setup)
      : setup_(setup), rowStarts_(setup.samplers.size()) {
    // Cells of a few nodes by a few rows share their lists of points.
    const double cellY = setup.cols > 1 ? kCellNodes * setup.extent.y / (setup.cols - 1) : 0;
    const double cellX = setup.rows > 1 ? kCellRows * setup.extent.x / (setup.rows - 1) : 0;
    stretches_.reserve(setup.samplers.size());
    for (const CSampler& s : setup.samplers) stretches_.emplace_back(s.grid, cellY, cellX);
    if (setup.search == CoverageSearch::Scan) {
      size_t most = 0;
      for (const CSampler& s : setup.samplers) most = std::max(most, s.points->size());
      distances_.resize(most);
    }
  }

  // IDW of station s's levels (and of its sample counts when asked) at the nodes js[0..n)
  // of a row, in order: values[k] and counts[k] belong to node js[k]. Each node's search
  // is bounded by the answer of the node before; a row starts from the answer of the
  // previous row's first node (next to where it starts, not where it ended).
  void InterpolateAlong(size_t s, const CNodePoint* nodes, const uint32_t* js, int n, double* values,
                        double* counts) {
    if (n <= 0) return;
    const CSampler& sampler = setup_.samplers[s];
    if (setup_.search == CoverageSearch::Scan) {
      for (int k = 0; k < n; ++k) values[k] = Scan(sampler, nodes[js[k]], counts ? counts + k : nullptr);
      return;
    }
    answers_.resize(size_t(n));
    CNearest* answers = answers_.data();
    const CNearest& start = rowStarts_[s];
    if (sampler.grid.Bucketed()) {
      ys_.resize(size_t(n));
      for (int k = 0; k < n; ++k) ys_[size_t(k)] = nodes[js[k]].y;
      stretches_[s].FindAlong(ys_.data(), n, nodes[js[0]].x, start, answers);
    } else {
      for (int k = 0; k < n; ++k) {
        const CNearest& hint = k ? answers[k - 1] : start;
        answers[k] = sampler.index.Find(nodes[js[k]], hint.count ? &hint : nullptr);
      }
    }
    rowStarts_[s] = answers[0];
    for (int k = 0; k < n; ++k) {
      if (!counts) {
        values[k] = IdwOfNearest(answers[k], sampler.levels.data(), 2);
        continue;
      }
      double both[2];
      IdwOfNearest(answers[k], sampler.levels.data(), sampler.counts.data(), 2, both);
      values[k] = both[0];
      counts[k] = both[1];
    }
  }

  CRowScratch row;

 private:
  const CGridSetup& setup_;
  // The reference: distances to every point, then the selection passes.
  double Scan(const CSampler& sampler, const CNodePoint& node, double* count) {
    const std::vector<CData>& points = *sampler.points;
    const int n = int(points.size());
    for (int m = 0; m < n; ++m)
      distances_[size_t(m)] = PositionDistance(setup_.planar, node.y, node.x, points[size_t(m)].y, points[size_t(m)].x);
    if (count) *count = InterpolateIdw(distances_.data(), sampler.counts.data(), n, 3, 2);
    return InterpolateIdw(distances_.data(), sampler.levels.data(), n, 3, 2);
  }

  std::vector<CNearest> rowStarts_;  // the first node of the station's previous row
  std::vector<CNearestStretch> stretches_;
  std::vector<CNearest> answers_;  // of the nodes of one row
  std::vector<double> ys_;
  std::vector<double> distances_;
};

// Cancellation as one thread sees it: the run's own thread asks the progress window,
// the helpers only look at the shared stop flag.
struct CCancelCheck {
  IProgress* progress = nullptr;
  std::atomic<bool>* stop = nullptr;
  bool operator()() const {
    if (progress && progress->IsCancelled()) stop->store(true);
    return stop->load(std::memory_order_relaxed);
  }
};

// One row of nodes (fixed i). Each station is evaluated along the whole row before the
// next (its search structure stays in cache and each node hints the next); then every
// node combines its covering stations in list order, exactly as a node-by-node loop.
template <class Cancelled>
bool EvaluateGpsRow(const CGridSetup& setup, CNodeSearch& search, CRowScratch& row, int i, CGpsNodeValues& out,
                    const Cancelled& cancelled) {
  row.Prepare(setup, i);
  const size_t cols = size_t(setup.cols);
  const double x = setup.NodeX(i);
  // Each node takes its covering stations in list order, station by station: the same
  // comparisons in the same order as a node-by-node loop, without asking every station
  // whether it covers every node.
  const size_t stations = setup.samplers.size();
  row.best.assign(cols, kGpsUncovered);
  row.bestSnr.assign(cols, kGpsUncovered);
  row.covering.assign(cols, 0);
  row.below.assign(cols, 0);
  row.bestColour.assign(cols, kBlack);
  row.colours.resize(cols * stations);
  for (const uint32_t s : row.active) {
    const CSampler& sampler = setup.samplers[s];
    const int n = row.NodesInside(sampler);
    search.InterpolateAlong(s, row.nodes.data(), row.js.data(), n, row.values.data(), row.counts.data());
    // The model's blend in a loop of its own: the nodes' logarithms need not wait for one
    // another, nor for the comparisons below.
    if (sampler.slope < 0) {
      for (int k = 0; k < n; ++k) {
        const CNodePoint& node = row.nodes[row.js[size_t(k)]];
        const double r = setup.planar ? PlanarDistance(node.y, x, sampler.position.y, sampler.position.x)
                                      : PositionDistance(false, node.y, x, sampler.position.y, sampler.position.x);
        row.values[size_t(k)] = BlendGpsModel(row.values[size_t(k)], sampler.slope, sampler.intercept, r);
      }
    }
    const COLORREF colour = sampler.colour;
    for (int k = 0; k < n; ++k) {
      const size_t j = row.js[size_t(k)];
      const double count = row.counts[size_t(k)];
      const double level = row.values[size_t(k)];
      const double snr = level - count;
      row.colours[j * stations + size_t(row.covering[j]++)] = colour;
      if (level < setup.powerRangeLow) ++row.below[j];
      if (level > row.best[j]) {
        row.best[j] = level;
        row.bestColour[j] = colour;
      }
      if (snr > row.bestSnr[j]) row.bestSnr[j] = snr;
    }
  }
  for (size_t j = 0; j < cols; ++j) {
    const int covering = row.covering[j];
    const size_t at = size_t(i) * cols + j;
    if (covering > 0) {
      if (cancelled()) return false;
      const COLORREF* colours = row.colours.data() + j * stations;
      out.best[at] = row.best[j];
      out.snr[at] = row.bestSnr[j];
      out.overlap[at] = double(covering - row.below[j]) + 0.01;
      out.bestColours[at] = row.bestColour[j];
      COLORREF mixed = colours[0];
      if (covering > 1) {
        mixed = BlendColour(colours[0], colours[1], 0.5);
        for (int m = 2; m < covering; ++m) mixed = BlendColour(mixed, colours[m], 1.0 / (m + 1));
      }
      out.mixedColours[at] = mixed;
      out.covered[at] = 1;
    } else {
      out.best[at] = kGpsUncovered;
      out.snr[at] = kGpsUncovered;
      out.overlap[at] = 0.01;
      out.bestColours[at] = kWhite;
      out.mixedColours[at] = kWhite;
      out.covered[at] = 0;
    }
  }
  return true;
}

struct CCsdNodeValues {
  std::vector<double> best;
  std::vector<double> low;
};

template <class Cancelled>
bool EvaluateCsdRow(const CGridSetup& setup, CNodeSearch& search, CRowScratch& row, int i, CCsdNodeValues& out,
                    const Cancelled& cancelled) {
  row.Prepare(setup, i);
  const size_t cols = size_t(setup.cols);
  const double x = setup.NodeX(i);
  // Only `inside` is cleared: the values are read where it is set, and written there.
  row.first.resize(setup.samplers.size() * cols);
  row.inside.assign(setup.samplers.size() * cols, 0);
  for (const uint32_t s : row.active) {
    const CSampler& sampler = setup.samplers[s];
    const int n = row.NodesInside(sampler);
    search.InterpolateAlong(s, row.nodes.data(), row.js.data(), n, row.values.data(), nullptr);
    for (int k = 0; k < n; ++k) {
      const size_t j = row.js[size_t(k)];
      const CNodePoint& node = row.nodes[j];
      double v = row.values[size_t(k)];
      if (sampler.csdModel) {
        const double r = PositionDistance(true, node.y, x, sampler.position.y, sampler.position.x);
        v = BlendCsdModel(v, sampler.slope, sampler.intercept, r);
      }
      row.first[s * cols + j] = v;
      row.inside[s * cols + j] = 1;
    }
  }
  for (size_t j = 0; j < cols; ++j) {
    double best = kCsdUncovered;
    double low = -30;
    int covering = 0;
    for (const uint32_t s : row.active) {
      if (!row.inside[s * cols + j]) continue;
      const double v = row.first[s * cols + j];
      ++covering;
      if (covering == 1) {
        best = low = v;
      } else {
        if (v > best) best = v;
        if (v < low) low = v;
      }
      if (cancelled()) return false;
    }
    const size_t at = size_t(i) * cols + j;
    out.best[at] = best;
    out.low[at] = low;
  }
  return true;
}
int ThreadCount(const CCoverageOptions& options, const CGridSetup& setup, int rows);

// Runs row(i, search, cancelled) for rows [begin, end) on the calling thread and
// helpers. Only the calling thread talks to the progress window: it moves the bar from
// posFrom to posTo and polls Cancel. Returns false when the run was cancelled.
template <class Row>
bool RunRows(const CGridSetup& setup, int begin, int end, int threads, IProgress* progress, int posFrom, int posTo,
             const Row& row) {
  if (end <= begin) return true;
  std::atomic<int> next{begin};
  std::atomic<int> done{0};
  std::atomic<bool> stop{false};
  std::atomic<int> running{0};
  const int total = end - begin;
  int shown = -1;
  auto report = [&] {
    if (!progress) return;
    const int position = posFrom + int((long long)(posTo - posFrom) * done.load() / total);
    if (position != shown) {
      progress->SetPosition(position);
      shown = position;
    }
  };

  std::vector<CNodeSearch> searches;
  searches.reserve(size_t(threads));
  for (int t = 0; t < threads; ++t) searches.emplace_back(setup);
  std::vector<std::thread> helpers;
  std::exception_ptr failure;
  std::atomic<bool> failed{false};
  for (int t = 1; t < threads; ++t) {
    running.fetch_add(1);
    try {
      helpers.emplace_back([&, t] {
        ClearUpperVectorState();
        try {
          const CCancelCheck cancelled{nullptr, &stop};
          while (!stop.load(std::memory_order_relaxed)) {
            const int i = next.fetch_add(1);
            if (i >= end || !row(i, searches[size_t(t)], cancelled)) break;
            done.fetch_add(1);
          }
        } catch (...) {
          if (!failed.exchange(true)) failure = std::current_exception();
          stop.store(true);
        }
        running.fetch_sub(1);
      });
    } catch (...) {
      running.fetch_sub(1);  // no thread: the others share its rows
      break;
    }
  }
  try {
    ClearUpperVectorState();
    const CCancelCheck cancelled{progress, &stop};
    while (!stop.load()) {
      const int i = next.fetch_add(1);
      if (i >= end || !row(i, searches[0], cancelled)) break;
      done.fetch_add(1);
      report();
    }
    while (running.load() > 0) {
      if (progress && progress->IsCancelled()) stop.store(true);
      report();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  } catch (...) {
    stop.store(true);
    for (std::thread& h : helpers) h.join();
    throw;
  }
  for (std::thread& h : helpers) h.join();
  if (failure) std::rethrow_exception(failure);
  const bool cancelled = stop.load() || (progress && progress->IsCancelled());
  if (!cancelled) report();
  return !cancelled;
}
void SizeNodeValues(CGpsNodeValues& out, size_t total);

bool GridFits(const CGridSetup& setup);

}  // namespace coverageloop
