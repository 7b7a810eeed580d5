#include "analysis/CombinedCoverage.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <thread>

#include "analysis/Colours.h"
#include "analysis/NodeBox.h"
#include "analysis/VectorState.h"
#include "analysis/NearestPoints.h"
#include "analysis/Regression.h"
#include "analysis/StationGrids.h"
#include "mapping/GroundDistance.h"
#include "mapping/WorldWindow.h"
#include "model/NumberText.h"
#include "model/Transparency.h"

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
constexpr double kGpsUncovered = -125;
constexpr double kCsdUncovered = -122;

// ---- Text helpers ----------------------------------------------------------------------

// Station names may hold any character, so they are spliced in rather than formatted.
std::string ReplaceFirst(std::string text, const std::string& what, const std::string& with) {
  const size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

int TruncInt(double v) {
  if (std::isnan(v)) return 0;
  if (v > 1e9) return 1000000000;
  if (v < -1e9) return -1000000000;
  return int(v);
}

// 0x00RRGGBB (how colourScaleA is written) to a colour with red in the lowest byte.
COLORREF FromRgbWord(COLORREF rgb) { return MakeRgb(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)); }

void ClearWorkLists(CTesselData& doc) {
  for (auto* list : {&doc.workAreas1, &doc.workAreas2, &doc.workAreas3}) list->clear();
  for (auto* list : {&doc.workContours, &doc.workContours2}) list->clear();
  for (auto* list : {&doc.workPositions1, &doc.workPositions2, &doc.workPositions3}) list->clear();
}

void ClearKindLists(CTesselData& doc) {
  for (auto* list : {&doc.powerAreas1, &doc.powerAreas2, &doc.powerAreas3, &doc.snrAreas1, &doc.snrAreas2,
                     &doc.snrAreas3, &doc.overlapAreas1, &doc.overlapAreas2, &doc.overlapAreas3})
    list->clear();
  for (auto* list : {&doc.powerContours, &doc.snrContours, &doc.overlapContours}) list->clear();
  for (auto* list : {&doc.powerPositions1, &doc.powerPositions2, &doc.snrPositions1, &doc.snrPositions2,
                     &doc.overlapPositions1, &doc.overlapPositions2})
    list->clear();
}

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

  bool Contains(double x, double y) const { return left <= x && x <= right && bottom <= y && y <= top; }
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
CGridSetup MakeSetup(const CTesselData& doc, CoverageSearch search, size_t minPoints) {
  CGridSetup setup;
  setup.planar = doc.planarPositions != 0;
  setup.search = search;
  setup.rows = doc.gridRows;
  setup.cols = doc.gridCols;
  setup.origin = doc.dataOrigin;
  setup.extent = doc.dataExtent;
  setup.powerRangeLow = doc.panel.powerRangeLow;
  for (size_t s = 0; s < doc.baseStations.size(); ++s) {
    const CAPInfo& bs = doc.baseStations[s];
    if (!bs.isSelected || bs.points.size() < minPoints) continue;
    CSampler sampler;
    sampler.station = int(s);
    const CNodeBox box = StationNodeBox(doc, bs);
    sampler.left = box.left;
    sampler.right = box.right;
    sampler.bottom = box.bottom;
    sampler.top = box.top;
    sampler.colour = bs.colour;
    sampler.slope = bs.pathLossSlopeDb;
    sampler.intercept = bs.pathLossInterceptDb;
    sampler.position = bs.position;
    sampler.csdModel = bs.isLocated && -100 < bs.pathLossSlopeDb && bs.pathLossSlopeDb < -10;
    sampler.points = &bs.points;
    sampler.levels.reserve(bs.points.size());
    sampler.counts.reserve(bs.points.size());
    for (const CData& p : bs.points) {
      sampler.levels.push_back(p.rssiDbm);
      sampler.counts.push_back(double(p.count));
    }
    setup.samplers.push_back(std::move(sampler));
  }
  if (search == CoverageSearch::Indexed)
    for (CSampler& s : setup.samplers) {
      s.index = CNearestIndex(*s.points, setup.planar);
      s.grid = CNearestGrid(s.index);
    }
  return setup;
}

// Row scratch of one thread.
struct CRowScratch {
  std::vector<CNodePoint> nodes;
  std::vector<double> first;   // per station and node: level (GPS) or value (CSD)
  std::vector<double> second;  // per station and node: SNR (GPS)
  std::vector<uint8_t> inside;
  void Prepare(const CGridSetup& setup, int i) {
    const size_t cells = setup.samplers.size() * size_t(setup.cols);
    first.assign(cells, 0.0);
    second.assign(cells, 0.0);
    inside.assign(cells, 0);
    nodes.resize(size_t(setup.cols));
    const double x = setup.NodeX(i);
    for (int j = 0; j < setup.cols; ++j) nodes[size_t(j)] = MakeNodePoint(setup.planar, setup.NodeY(j), x);
  }
};

// One thread's interpolation state: the scan's distance buffer, or the last answer of
// each station as the hint of the next node.
class CNodeSearch {
 public:
  explicit CNodeSearch(const CGridSetup& setup)
      : setup_(setup), hints_(setup.samplers.size()), rowStarts_(setup.samplers.size()) {
    if (setup.search == CoverageSearch::Scan) {
      size_t most = 0;
      for (const CSampler& s : setup.samplers) most = std::max(most, s.points->size());
      distances_.resize(most);
    }
  }

  // IDW of the levels (and of the sample counts when asked) at the node.
  double Interpolate(size_t s, const CNodePoint& node, double* count) {
    const CSampler& sampler = setup_.samplers[s];
    const double y = node.y;
    const double x = node.x;
    if (setup_.search == CoverageSearch::Scan) {
      const std::vector<CData>& points = *sampler.points;
      const int n = int(points.size());
      for (int m = 0; m < n; ++m)
        distances_[size_t(m)] = PositionDistance(setup_.planar, y, x, points[size_t(m)].y, points[size_t(m)].x);
      if (count) *count = InterpolateIdw(distances_.data(), sampler.counts.data(), n, 3, 2);
      return InterpolateIdw(distances_.data(), sampler.levels.data(), n, 3, 2);
    }
    CNearest& hint = hints_[s];
    // Along a row the last node's answer bounds the search of the next one.
    if (sampler.grid.Bucketed() && hint.count == 3)
      hint = sampler.grid.Find(y, x, &hint);
    else
      hint = sampler.index.Find(node, hint.count ? &hint : nullptr);
    if (!count) return IdwOfNearest(hint, sampler.levels.data(), 2);
    double both[2];
    IdwOfNearest(hint, sampler.levels.data(), sampler.counts.data(), 2, both);
    *count = both[1];
    return both[0];
  }

  // A row starts next to where the previous row started, not where it ended.
  void BeginRow(size_t s) { hints_[s] = rowStarts_[s]; }
  void RememberRowStart(size_t s) { rowStarts_[s] = hints_[s]; }

  std::vector<COLORREF> colours;  // scratch of the GPS node loop
  CRowScratch row;

 private:
  const CGridSetup& setup_;
  std::vector<CNearest> hints_;
  std::vector<CNearest> rowStarts_;  // the first node of the station's previous row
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
  for (size_t s = 0; s < setup.samplers.size(); ++s) {
    const CSampler& sampler = setup.samplers[s];
    if (!(sampler.left <= x && x <= sampler.right)) continue;
    search.BeginRow(s);
    bool started = false;
    for (size_t j = 0; j < cols; ++j) {
      const CNodePoint& node = row.nodes[j];
      if (!sampler.Contains(x, node.y)) continue;
      double count = 0;
      const double v = search.Interpolate(s, node, &count);
      if (!started) {
        search.RememberRowStart(s);
        started = true;
      }
      double level = v;
      if (sampler.slope < 0) {
        const double r = PositionDistance(setup.planar, node.y, x, sampler.position.y, sampler.position.x);
        level = BlendGpsModel(v, sampler.slope, sampler.intercept, r);
      }
      row.first[s * cols + j] = level;
      row.second[s * cols + j] = level - count;
      row.inside[s * cols + j] = 1;
    }
  }
  for (size_t j = 0; j < cols; ++j) {
    double best = kGpsUncovered;
    double bestSnr = kGpsUncovered;
    int covering = 0;
    int below = 0;
    COLORREF bestColour = kBlack;
    search.colours.clear();
    for (size_t s = 0; s < setup.samplers.size(); ++s) {
      if (!row.inside[s * cols + j]) continue;
      const COLORREF colour = setup.samplers[s].colour;
      const double level = row.first[s * cols + j];
      const double snr = row.second[s * cols + j];
      ++covering;
      search.colours.push_back(colour);
      if (level < setup.powerRangeLow) ++below;
      if (level > best) {
        best = level;
        bestColour = colour;
      }
      if (snr > bestSnr) bestSnr = snr;
      if (cancelled()) return false;
    }
    const size_t at = size_t(i) * cols + j;
    if (covering > 0) {
      out.best[at] = best;
      out.snr[at] = bestSnr;
      out.overlap[at] = double(covering - below) + 0.01;
      out.bestColours[at] = bestColour;
      COLORREF mixed = search.colours[0];
      if (covering > 1) {
        mixed = BlendColour(search.colours[0], search.colours[1], 0.5);
        for (int m = 2; m < covering; ++m) mixed = BlendColour(mixed, search.colours[size_t(m)], 1.0 / (m + 1));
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
  for (size_t s = 0; s < setup.samplers.size(); ++s) {
    const CSampler& sampler = setup.samplers[s];
    if (!(sampler.left <= x && x <= sampler.right)) continue;
    search.BeginRow(s);
    bool started = false;
    for (size_t j = 0; j < cols; ++j) {
      const CNodePoint& node = row.nodes[j];
      if (!sampler.Contains(x, node.y)) continue;
      double v = search.Interpolate(s, node, nullptr);
      if (!started) {
        search.RememberRowStart(s);
        started = true;
      }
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
    for (size_t s = 0; s < setup.samplers.size(); ++s) {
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

int ThreadCount(const CCoverageOptions& options, const CGridSetup& setup, int rows) {
  int threads = options.threads;
  if (threads <= 0) {
    threads = int(std::thread::hardware_concurrency());
    // A small grid is not worth a thread.
    if ((long long)setup.rows * setup.cols * (long long)setup.samplers.size() < 20000) threads = 1;
  }
  return std::clamp(threads, 1, std::max(1, std::min(rows, 16)));
}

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

void SizeNodeValues(CGpsNodeValues& out, size_t total) {
  out.best.resize(total, kGpsUncovered);
  out.snr.resize(total, kGpsUncovered);
  out.overlap.resize(total, 0.01);
  out.bestColours.resize(total, kWhite);
  out.mixedColours.resize(total, kWhite);
  out.covered.resize(total, 0);
}

bool GridFits(const CGridSetup& setup) {
  return setup.rows >= 2 && setup.cols >= 2 && (long long)setup.rows * setup.cols <= kMaxGridNodes;
}

// ---- Geometry of one coverage kind --------------------------------------------------------------

struct CKindLists {
  std::vector<CData_Area>& areas1;
  std::vector<CData_Area>& areas2;
  std::vector<CData_Contour>& contours;
  std::vector<CData_Pos>& positions1;
  std::vector<CData_Area>& areas3;
  std::vector<CData_Pos>& positions2;
};

template <class ColourOf>
void BuildKindGeometry(CTesselData& doc, const std::vector<double>& grid, const std::vector<double>& xs,
                       const std::vector<double>& ys, const std::vector<double>& levels, const ColourOf& colourOf,
                       double lowThreshold, double highThreshold, CKindLists lists) {
  ClearWorkLists(doc);
  const int rows = doc.gridRows;
  const int cols = doc.gridCols;
  for (size_t k = 0; k < 10; ++k) {
    ExtractContours(doc, grid, rows, cols, xs, ys, levels[k]);
    ExtractAreas(doc, grid, rows, cols, xs, ys, levels[k]);
    const COLORREF rgb = colourOf(k);
    for (auto* groups : {&doc.workPositions1, &doc.workPositions2}) {
      CData_Pos& group = (*groups)[k];
      group.red = int((rgb >> 16) & 0xFF);
      group.green = int((rgb >> 8) & 0xFF);
      group.blue = int(rgb & 0xFF);
    }
  }
  lists.positions1 = doc.workPositions1;
  lists.contours = doc.workContours;
  lists.positions2 = doc.workPositions2;
  lists.areas3 = doc.workAreas3;
  doc.workAreas3.clear();
  ExtractAreas(doc, grid, rows, cols, xs, ys, lowThreshold);
  lists.areas1 = doc.workAreas3;
  doc.workAreas3.clear();
  ExtractAreas(doc, grid, rows, cols, xs, ys, highThreshold);
  lists.areas2 = doc.workAreas3;
}

void ThrowIfCancelled(IProgress& progress) {
  if (progress.IsCancelled()) throw CCancelException();
}

// Whose threshold is below the shading range: white in the four level bitmaps.
std::shared_ptr<CRaster> LevelBitmap(const std::vector<double>& values, const std::vector<double>& best, int rows,
                                     int cols, const std::vector<COLORREF>& colours, double bottom, double top) {
  auto raster = std::make_shared<CRaster>(ShadeGrid(values, rows, cols, colours, bottom, top));
  if (raster->Empty()) return raster;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j)
      if (best[size_t(i) * size_t(cols) + size_t(j)] <= -120) raster->At(i, cols - 1 - j) = kWhite;
  return raster;
}

}  // namespace

void DataBoxSize(const CTesselData& doc, double& width, double& height) {
  const CDataGeo& o = doc.dataOrigin;
  const CDataGeo& e = doc.dataExtent;
  if (doc.planarPositions) {
    width = e.x / doc.metresPerUnit;
    height = e.y / doc.metresPerUnit;
  } else {
    width = GroundDistance(o.y, o.x, o.y, o.x + e.x) / doc.metresPerUnit;
    height = GroundDistance(o.y, o.x, o.y + e.y, o.x) / doc.metresPerUnit;
  }
}

void SnrContourRange(double minSnr, double maxSnr, int& bottom, int& top) {
  top = TruncInt(maxSnr / 10) * 10;
  bottom = TruncInt(minSnr / 10) * 10 - 10;
}

void SizeCombinedGrid(CTesselData& doc, ICoveragePanel& panel, bool csdVariant) {
  double width = 0;
  double height = 0;
  DataBoxSize(doc, width, height);
  auto axis = [&](char name, double length, double& cell) {
    // A cell size that is not a positive number counts as no cells at all.
    double q = cell > 0 ? length / cell : 0;
    if (!(q >= 0)) q = 0;
    int n = q > 1e6 ? 1000000 : int(q);
    const std::string caption = doc.UnitCaption(name);
    if (n >= 50 && n <= 400) {
      panel.SetResolution(name, cell, length / 400, length / 50, caption);
    } else if (n < 50 && (n > 0 || !csdVariant)) {
      n = 50;
      cell = length / 50;
      panel.SetResolution(name, length / 50, length / 400, length / 50, caption);
    } else if (n > 400) {
      n = 400;
      cell = length / 400;
      panel.SetResolution(name, length / 400, length / 400, length / 50, caption);
    }
    return n;
  };
  int rows = axis('X', width, doc.gridCellB);
  int cols = axis('Y', height, doc.gridCellA);
  if (csdVariant && (rows == 0 || cols == 0)) rows = cols = 0;
  doc.gridRows = rows;
  doc.gridCols = cols;
}

void EvaluateGpsRows(const CTesselData& doc, const CCoverageOptions& options, int rowBegin, int rowEnd,
                     CGpsNodeValues& out) {
  const CGridSetup setup = MakeSetup(doc, options.search, 21);
  if (!GridFits(setup)) return;
  SizeNodeValues(out, size_t(setup.rows) * size_t(setup.cols));
  rowBegin = std::max(rowBegin, 0);
  rowEnd = std::min(rowEnd, setup.rows);
  RunRows(setup, rowBegin, rowEnd, ThreadCount(options, setup, rowEnd - rowBegin), nullptr, 0, 0,
          [&](int i, CNodeSearch& search, const CCancelCheck& cancelled) {
            return EvaluateGpsRow(setup, search, search.row, i, out, cancelled);
          });
}

int ComputeGpsCoverage(CTesselData& doc, IProgress& progress, IFeedback& feedback, ICoveragePanel& panel,
                       const CCoverageOptions& options) {
  // Worker threads start with their creator's vector registers (see VectorState.h).
  ClearUpperVectorState();
  const int32_t legendBefore = doc.showLegend;
  try {
    progress.ResetCancelled();
    progress.SetPosition(0);
    progress.Show();
    progress.SetText("Beginning Data Processing...");
    ClearWorkLists(doc);
    ClearKindLists(doc);
    doc.showLegend = 0;

    // Eligibility.
    bool anyEligible = false;
    int listed = 0;
    std::string list;
    for (const CAPInfo& bs : doc.baseStations) {
      if (!bs.isSelected) continue;
      if (bs.points.size() > 20) {
        anyEligible = true;
        continue;
      }
      ++listed;
      list += doc.mergeData ? FormatNumber("%f \n", bs.frequencyMHz)
                            : ReplaceFirst(FormatNumber("%f: %%s \n", bs.frequencyMHz), "%s", bs.name);
    }
    if (!anyEligible) {
      progress.Hide();
      doc.hasResults = 0;
      doc.coverageReady = 0;
      doc.showLegend = legendBefore;
      feedback.ShowMessage("Please Select Valid Channel!", "No Valid Channel", MsgIcon::Information);
      return 1;
    }
    if (listed > 0) {
      const char* question =
          listed == 1 ? "No enough points for the following channel: \n %s \n Remove it in the processing?"
                      : "No enough points for the following channels: \n %s \n Remove them in the processing?";
      if (feedback.ShowMessage(ReplaceFirst(question, "%s", list), "Invalid Channel", MsgIcon::Information,
                               MsgButtons::YesNo) == MsgAnswer::Yes) {
        for (CAPInfo& bs : doc.baseStations)
          if (bs.isSelected && bs.points.size() <= 20) bs.isSelected = 0;
        panel.RebuildTree();
      }
    }

    FitWorldWindow(doc, 0, 0, false);
    progress.SetText("Calculating Coverage...");
    SizeCombinedGrid(doc, panel, false);
    const int rows = doc.gridRows;
    const int cols = doc.gridCols;

    // The node loop.
    const CGridSetup setup = MakeSetup(doc, options.search, 21);
    CGpsNodeValues nodes;
    if (GridFits(setup)) {
      SizeNodeValues(nodes, size_t(rows) * size_t(cols));
      progress.SetPosition(5);
      const bool finished = RunRows(setup, 0, rows, ThreadCount(options, setup, rows), &progress, 5, 70,
                                    [&](int i, CNodeSearch& search, const CCancelCheck& cancelled) {
                                      return EvaluateGpsRow(setup, search, search.row, i, nodes, cancelled);
                                    });
      if (!finished) throw CCancelException();
    }
    double minLevel = doc.lastMeanLevelDbm, maxLevel = doc.lastMeanLevelDbm;
    double minSnr = doc.lastMeanLevelDbm, maxSnr = doc.lastMeanLevelDbm;
    for (size_t at = 0; at < nodes.covered.size(); ++at) {
      if (!nodes.covered[at]) continue;
      minLevel = std::min(minLevel, nodes.best[at]);
      maxLevel = std::max(maxLevel, nodes.best[at]);
      minSnr = std::min(minSnr, nodes.snr[at]);
      maxSnr = std::max(maxSnr, nodes.snr[at]);
    }

    const double powerBottom = doc.panel.powerRangeLow;
    const double powerTop = doc.panel.powerRangeHigh;
    doc.powerRangeMinDbm = powerBottom;
    doc.powerRangeMaxDbm = powerTop;
    doc.snrRangeMinDb = minSnr;
    doc.snrRangeMaxDb = maxSnr;

    // Bitmaps and the stored grids.
    progress.SetPosition(70);
    doc.coverageBitmaps[kBitmapPower] =
        LevelBitmap(nodes.best, nodes.best, rows, cols, nodes.bestColours, powerBottom, powerTop);
    doc.coverageBitmaps[kBitmapPowerAlt] =
        LevelBitmap(nodes.best, nodes.best, rows, cols, nodes.mixedColours, powerBottom, powerTop);
    doc.gridLevels = nodes.best;
    doc.gridBestColours = nodes.bestColours;
    doc.gridMixedColours = nodes.mixedColours;
    progress.SetPosition(80);
    doc.coverageBitmaps[kBitmapSnr] = LevelBitmap(nodes.snr, nodes.best, rows, cols, nodes.bestColours, minSnr, maxSnr);
    doc.coverageBitmaps[kBitmapSnrAlt] =
        LevelBitmap(nodes.snr, nodes.best, rows, cols, nodes.mixedColours, minSnr, maxSnr);
    doc.gridSnr = nodes.snr;
    progress.SetPosition(90);
    auto overlap = std::make_shared<CRaster>(std::max(rows, 0), std::max(cols, 0));
    doc.gridOverlap.assign(nodes.overlap.size(), 0);
    for (int i = 0; i < rows && !nodes.overlap.empty(); ++i)
      for (int j = 0; j < cols; ++j) {
        const size_t at = size_t(i) * size_t(cols) + size_t(j);
        const int count = TruncInt(nodes.overlap[at]);
        doc.gridOverlap[at] = count;
        overlap->At(i, cols - 1 - j) = FromRgbWord(doc.colourScaleA[size_t(std::clamp(count, 0, 9))]);
      }
    doc.coverageBitmaps[kBitmapOverlap] = overlap;

    // Geometry of the three kinds.
    const std::vector<double> xs = LinSpace(doc.dataOrigin.x, doc.dataOrigin.x + doc.dataExtent.x, rows);
    const std::vector<double> ys = LinSpace(doc.dataOrigin.y, doc.dataOrigin.y + doc.dataExtent.y, cols);
    {
      const int top = TruncInt(powerTop);
      const int bottom = std::max(TruncInt(powerBottom), -120);
      doc.powerRangeMaxDbm = top;
      doc.powerRangeMinDbm = bottom;
      BuildKindGeometry(doc, doc.gridLevels, xs, ys, LinSpace(bottom, top, 11),
                        [&](size_t k) { return doc.colourScaleA[k]; }, bottom, top,
                        {doc.powerAreas1, doc.powerAreas2, doc.powerContours, doc.powerPositions1, doc.powerAreas3,
                         doc.powerPositions2});
    }
    ThrowIfCancelled(progress);
    {
      int bottom = 0;
      int top = 0;
      SnrContourRange(minSnr, maxSnr, bottom, top);
      doc.snrRangeMaxDb = top;
      doc.snrRangeMinDb = bottom;
      BuildKindGeometry(doc, doc.gridSnr, xs, ys, LinSpace(bottom, top, 11),
                        [&](size_t k) { return doc.colourScaleA[k]; }, bottom, top,
                        {doc.snrAreas1, doc.snrAreas2, doc.snrContours, doc.snrPositions1, doc.snrAreas3,
                         doc.snrPositions2});
    }
    ThrowIfCancelled(progress);
    {
      std::vector<double> counts(doc.gridOverlap.size());
      for (size_t at = 0; at < counts.size(); ++at) counts[at] = doc.gridOverlap[at] + 0.01;
      std::vector<double> levels(10);
      for (size_t k = 0; k < 10; ++k) levels[k] = double(k + 1);
      BuildKindGeometry(doc, counts, xs, ys, levels, [&](size_t k) { return doc.colourScaleA[9 - k]; }, 1, 10,
                        {doc.overlapAreas1, doc.overlapAreas2, doc.overlapContours, doc.overlapPositions1,
                         doc.overlapAreas3, doc.overlapPositions2});
    }

    ClearWorkLists(doc);
    doc.coverageKind = kCoveragePower;
    panel.SetPowerRange(TruncInt(doc.powerRangeMinDbm), TruncInt(doc.powerRangeMaxDbm));
    panel.ShowSignalPower();
    progress.SetPosition(100);
    progress.Hide();
    doc.overlayAlpha = 192;
    panel.SetTransparency(AlphaPercent(192));
    doc.showChannelCoverage = 0;
    doc.showMultipleContours = 1;
    doc.showLegend = 1;
    doc.ClearPathModes();
    doc.showCoverageOverlay = 0;
    doc.resultsValid = 1;
    doc.hasResults = 1;
    doc.coverageReady = 1;
    return 0;
  } catch (const CCancelException&) {
    progress.Hide();
    doc.hasResults = 0;
    ClearWorkLists(doc);
    ClearKindLists(doc);
    doc.showLegend = legendBefore;
    return 1;
  }
}

int ComputeCsdCoverage(CTesselData& doc, IProgress& progress, IFeedback& feedback, ICoveragePanel& panel,
                       const CCoverageOptions& options) {
  // Worker threads start with their creator's vector registers (see VectorState.h).
  ClearUpperVectorState();
  const int32_t legendBefore = doc.showLegend;
  try {
    progress.ResetCancelled();
    progress.SetPosition(40);
    progress.Show();
    progress.SetText("Start Data Processing...");
    doc.showLegend = 0;

    // Eligibility.
    bool anyEligible = false;
    int listed = 0;
    std::string list;
    for (const CAPInfo& bs : doc.baseStations) {
      if (!bs.isSelected) continue;
      if (bs.points.size() >= 11) {
        anyEligible = true;
        continue;
      }
      ++listed;
      list += doc.mergeData ? PrintfText("%d \n", int(bs.channelNumber))
                            : ReplaceFirst(PrintfText("%d: %%s \n", int(bs.channelNumber)), "%s", bs.name);
    }
    if (!anyEligible) {
      progress.Hide();
      doc.hasResults = 0;
      doc.showLegend = legendBefore;
      feedback.ShowMessage("Please Select Valid Channel!", "Invalid Channel", MsgIcon::Information);
      return 1;
    }
    if (listed > 0) {
      const char* text = listed == 1 ? "No enough points for the following channel: \n %s."
                                     : "No enough points for the following channels: \n %s.";
      feedback.ShowMessage(ReplaceFirst(text, "%s", list), "Selected Channel Information", MsgIcon::Information);
    }

    FitWorldWindow(doc, doc.graph.clientWidth, doc.graph.clientHeight, false);
    progress.SetText("Processing ...");
    SizeCombinedGrid(doc, panel, true);
    const int rows = doc.gridRows;
    const int cols = doc.gridCols;

    // The node loop.
    doc.combinedMaxDbm = -122;
    doc.combinedMinDbm = -30;
    const CGridSetup setup = MakeSetup(doc, options.search, 11);
    CCsdNodeValues nodes;
    if (GridFits(setup)) {
      const size_t total = size_t(rows) * size_t(cols);
      nodes.best.assign(total, kCsdUncovered);
      nodes.low.assign(total, -30);
      const bool finished = RunRows(setup, 0, rows, ThreadCount(options, setup, rows), &progress, 40, 75,
                                    [&](int i, CNodeSearch& search, const CCancelCheck& cancelled) {
                                      return EvaluateCsdRow(setup, search, search.row, i, nodes, cancelled);
                                    });
      if (!finished) throw CCancelException();
    }
    for (size_t at = 0; at < nodes.best.size(); ++at) {
      doc.combinedMaxDbm = std::max(doc.combinedMaxDbm, nodes.best[at]);
      doc.combinedMinDbm = std::min(doc.combinedMinDbm, nodes.low[at]);
    }

    progress.SetPosition(75);
    doc.combinedValues = nodes.best;
    doc.gridLevels = nodes.best;

    doc.hasResults = 1;
    doc.coverageReady = 1;
    doc.showMultipleContours = 1;
    doc.powerRangeMinDbm = doc.panel.powerRangeLow;
    doc.plotMinDbm = doc.panel.powerRangeLow;
    doc.powerRangeMaxDbm = doc.panel.powerRangeHigh;
    doc.plotMaxDbm = doc.panel.powerRangeHigh;
    panel.UpdateCoverageControls();
    BuildCombinedLevels(doc);

    progress.SetPosition(100);
    progress.Hide();
    doc.ClearPathModes();
    doc.showLegend = legendBefore;
    return 0;
  } catch (const CCancelException&) {
    progress.Hide();
    doc.hasResults = 0;
    doc.showLegend = legendBefore;
    return 1;
  }
}

void BuildCombinedLevels(CTesselData& doc) {
  if (!doc.hasResults) return;
  const int rows = doc.gridRows;
  const int cols = doc.gridCols;
  const bool sized = rows > 0 && cols > 0 && (long long)rows * cols <= kMaxGridNodes;
  const std::vector<double> xs = LinSpace(doc.dataOrigin.x, doc.dataOrigin.x + doc.dataExtent.x, sized ? rows : 0);
  const std::vector<double> ys = LinSpace(doc.dataOrigin.y, doc.dataOrigin.y + doc.dataExtent.y, sized ? cols : 0);
  const std::vector<double> levels = LinSpace(doc.plotMinDbm, doc.plotMaxDbm, 11);
  doc.workAreas3.clear();
  doc.workContours.clear();
  doc.workPositions1.clear();
  doc.workPositions2.clear();
  for (size_t k = 0; k < 10; ++k) {
    doc.combinedContourCounts[k] = ExtractContours(doc, doc.combinedValues, rows, cols, xs, ys, levels[k]);
    doc.combinedAreaCounts[k] = ExtractAreas(doc, doc.combinedValues, rows, cols, xs, ys, levels[k]);
  }
  doc.combinedContours = doc.workContours;
  doc.combinedAreas = doc.workAreas3;
}
