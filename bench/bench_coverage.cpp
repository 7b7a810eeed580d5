// Combined GPS coverage on a 400 x 400 grid: a city survey of 10 selected stations of
// 20 000 averaged points each, and a medium one of 6 stations of 1 100 points.
//
// The straightforward scan (every point for every node) is far too slow for the whole
// grid, so it is timed on a few rows spread over the grid and scaled by the number of
// (node, station) pairs; the counter full_grid_s gives that estimate (and, for the
// indexed runs, the measured time of the whole grid) so the two compare directly.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "analysis/CombinedCoverage.h"
#include "mapping/GroundDistance.h"

namespace {

struct CSurveySize {
  int stations;
  int points;
};
constexpr CSurveySize kCity{10, 20000};
constexpr CSurveySize kMedium{6, 1100};
constexpr int kGrid = 400;
constexpr double kWidth = 5200;   // metres of the surveyed area
constexpr double kHeight = 4300;
constexpr double kStreets = 180;  // street spacing

// A drive along a street grid: points every 10 to 16 metres, with GPS jitter.
std::vector<std::pair<double, double>> Drive(unsigned seed, int points) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  std::normal_distribution<double> jitter(0, 2.5);
  std::vector<std::pair<double, double>> path;
  double x = kStreets * std::floor(u(rng) * kWidth / kStreets);
  double y = kStreets * std::floor(u(rng) * kHeight / kStreets);
  int dx = 1, dy = 0;
  while (int(path.size()) < points) {
    // At a crossing, carry on or turn.
    const double r = u(rng);
    if (r < 0.25) std::swap(dx, dy);
    if (r < 0.5 && u(rng) < 0.5) dx = -dx, dy = -dy;
    for (double step = 0; step < kStreets && int(path.size()) < points;) {
      const double ds = 10 + 6 * u(rng);
      step += ds;
      const double nx = x + dx * ds, ny = y + dy * ds;
      if (nx < 0 || nx > kWidth || ny < 0 || ny > kHeight) {
        dx = -dx, dy = -dy;
        break;
      }
      x = nx, y = ny;
      path.emplace_back(y + jitter(rng), x + jitter(rng));
    }
    // Back to the nearest crossing inside the area.
    x = kStreets * std::min(std::round(x / kStreets), std::floor(kWidth / kStreets));
    y = kStreets * std::min(std::round(y / kStreets), std::floor(kHeight / kStreets));
  }
  return path;
}

std::unique_ptr<CTesselData> MakeSurvey(bool planar, CSurveySize size) {
  auto doc = std::make_unique<CTesselData>();
  const double lat0 = 47.37, lon0 = 8.54;
  const double perLat = 111320, perLon = 111320 * std::cos(lat0 * 3.14159265 / 180);
  std::mt19937 rng(42);
  std::normal_distribution<double> shadowing(0, 7);
  std::uniform_int_distribution<int> samples(1, 40);
  for (int s = 0; s < size.stations; ++s) {
    const double sy = kHeight * (0.1 + 0.08 * s), sx = kWidth * (0.9 - 0.085 * s);
    CAPInfo bs;
    bs.isSelected = 1;
    bs.frequencyMHz = 900 + 0.2 * s;
    bs.colour = (COLORREF(40 + 20 * s) << 16) | (COLORREF(255 - 20 * s) << 8) | 120;
    bs.pathLossSlopeDb = -28 - 0.7 * s;
    bs.pathLossInterceptDb = -25 - s;
    double minY = 1e300, minX = 1e300, maxY = -1e300, maxX = -1e300;
    for (const auto& [y, x] : Drive(unsigned(100 + s), size.points)) {
      const double d = std::max(1.0, std::hypot(y - sy, x - sx));
      const double level = bs.pathLossSlopeDb * std::log10(d) + bs.pathLossInterceptDb + shadowing(rng);
      const double py = planar ? y : lat0 + y / perLat;
      const double px = planar ? x : lon0 + x / perLon;
      bs.points.emplace_back(py, px, level, samples(rng));
      minY = std::min(minY, py), maxY = std::max(maxY, py), minX = std::min(minX, px), maxX = std::max(maxX, px);
    }
    bs.position = planar ? CDataGeo(sy, sx) : CDataGeo(lat0 + sy / perLat, lon0 + sx / perLon);
    bs.coverageOrigin = CDataGeo(minY, minX);
    bs.coverageExtent = CDataGeo(maxY - minY, maxX - minX);
    if (s == 0) {
      doc->dataOrigin = bs.coverageOrigin;
      doc->dataExtent = bs.coverageExtent;
    }
    const double y0 = std::min(doc->dataOrigin.y, minY), x0 = std::min(doc->dataOrigin.x, minX);
    const double y1 = std::max(doc->dataOrigin.y + doc->dataExtent.y, maxY);
    const double x1 = std::max(doc->dataOrigin.x + doc->dataExtent.x, maxX);
    doc->dataOrigin = CDataGeo(y0, x0);
    doc->dataExtent = CDataGeo(y1 - y0, x1 - x0);
    doc->baseStations.push_back(std::move(bs));
    doc->channels.emplace_back();
  }
  doc->planarPositions = planar;
  doc->metresPerUnit = 1;
  doc->resultsValid = 1;
  doc->panel.powerRangeLow = -110;
  doc->panel.powerRangeHigh = -40;
  doc->lastMeanLevelDbm = -90;
  double w = 0, h = 0;
  DataBoxSize(*doc, w, h);
  doc->gridCellB = w / (kGrid + 0.5);
  doc->gridCellA = h / (kGrid + 0.5);
  CNullCoveragePanel panel;
  SizeCombinedGrid(*doc, panel, false);
  return doc;
}

CTesselData& Survey(bool planar, CSurveySize size) {
  static std::unique_ptr<CTesselData> surveys[2][2];
  auto& slot = surveys[planar ? 1 : 0][size.points == kMedium.points ? 1 : 0];
  if (!slot) slot = MakeSurvey(planar, size);
  return *slot;
}

// The scan's full-grid estimate of each survey, so the indexed runs after it report how
// many times faster they are (both measured in the same run): from the mean iteration,
// and from the fastest one (steadier on a busy machine).
double& ScanEstimate(bool planar, CSurveySize size, bool fastest = false) {
  static double estimates[2][2][2] = {};
  return estimates[planar ? 1 : 0][size.points == kMedium.points ? 1 : 0][fastest ? 1 : 0];
}

// (node, station) pairs the rows evaluate: the node lies in the station's box.
double Evaluations(const CTesselData& doc, const std::vector<int>& rows) {
  double count = 0;
  for (int i : rows) {
    const double x = doc.dataOrigin.x + i * doc.dataExtent.x / (doc.gridRows - 1);
    for (int j = 0; j < doc.gridCols; ++j) {
      const double y = doc.dataOrigin.y + j * doc.dataExtent.y / (doc.gridCols - 1);
      for (const CAPInfo& bs : doc.baseStations)
        count += bs.coverageOrigin.x <= x && x <= bs.coverageOrigin.x + bs.coverageExtent.x &&
                 bs.coverageOrigin.y <= y && y <= bs.coverageOrigin.y + bs.coverageExtent.y;
    }
  }
  return count;
}

// Node evaluation only, on `sampled` rows spread evenly over the grid (all rows when
// sampled is 400). full_grid_s scales the time by the station-node pairs of the grid.
void Nodes(benchmark::State& state, bool planar, CSurveySize size, CoverageSearch search, int sampled, int threads) {
  CTesselData& doc = Survey(planar, size);
  if (doc.gridRows != kGrid || doc.gridCols != kGrid) {
    state.SkipWithError("grid is not 400 x 400");
    return;
  }
  std::vector<int> rows;
  for (int k = 0; k < sampled; ++k) rows.push_back(sampled == kGrid ? k : int((k + 0.5) * kGrid / sampled));
  std::vector<int> all(kGrid);
  for (int k = 0; k < kGrid; ++k) all[size_t(k)] = k;
  const double pairs = Evaluations(doc, rows);
  const double allPairs = Evaluations(doc, all);
  const CCoverageOptions options{search, threads};
  double seconds = 0, fastest = 1e300;
  for (auto _ : state) {
    CGpsNodeValues values;
    const auto start = std::chrono::steady_clock::now();
    if (sampled == kGrid) {
      EvaluateGpsRows(doc, options, 0, kGrid, values);
    } else {
      for (int i : rows) EvaluateGpsRows(doc, options, i, i + 1, values);
    }
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    seconds += took;
    fastest = std::min(fastest, took);
    benchmark::DoNotOptimize(values.best.data());
  }
  const double perIteration = seconds / double(state.iterations());
  const double fullGrid = perIteration * allPairs / pairs;
  const double fastestGrid = fastest * allPairs / pairs;
  state.counters["full_grid_s"] = fullGrid;
  if (search == CoverageSearch::Scan) {
    ScanEstimate(planar, size) = fullGrid;
    ScanEstimate(planar, size, true) = fastestGrid;
  } else if (ScanEstimate(planar, size) > 0) {
    state.counters["x_scan"] = ScanEstimate(planar, size) / fullGrid;
    state.counters["x_scan_fastest"] = ScanEstimate(planar, size, true) / fastestGrid;
  }
  state.counters["pairs"] = pairs;
  state.counters["ns_per_pair"] = perIteration * 1e9 / pairs;
}

void FullRun(benchmark::State& state, bool planar, CSurveySize size, int threads) {
  CTesselData& doc = Survey(planar, size);
  CNullProgress progress;
  CSilentFeedback feedback;
  CNullCoveragePanel panel;
  const CCoverageOptions options{CoverageSearch::Indexed, threads};
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const int result = ComputeGpsCoverage(doc, progress, feedback, panel, options);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result != 0 || doc.gridRows != kGrid || doc.gridCols != kGrid) state.SkipWithError("run failed");
  }
  // The whole run (nodes, bitmaps, geometry) against the scan's estimate of the nodes alone.
  if (ScanEstimate(planar, size) > 0)
    state.counters["x_scan"] = ScanEstimate(planar, size) / (seconds / double(state.iterations()));
  state.counters["areas"] = double(doc.powerAreas3.size() + doc.snrAreas3.size() + doc.overlapAreas3.size());
}

}  // namespace

BENCHMARK_CAPTURE(Nodes, geographic_scan_2_rows, false, kCity, CoverageSearch::Scan, 2, 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(Nodes, geographic_indexed_1_thread, false, kCity, CoverageSearch::Indexed, kGrid, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Nodes, geographic_indexed_all_cores, false, kCity, CoverageSearch::Indexed, kGrid, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(FullRun, geographic_all_cores, false, kCity, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Nodes, planar_scan_8_rows, true, kCity, CoverageSearch::Scan, 8, 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(Nodes, planar_indexed_1_thread, true, kCity, CoverageSearch::Indexed, kGrid, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Nodes, planar_indexed_all_cores, true, kCity, CoverageSearch::Indexed, kGrid, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(FullRun, planar_all_cores, true, kCity, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Nodes, medium_planar_scan_16_rows, true, kMedium, CoverageSearch::Scan, 16, 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(Nodes, medium_planar_indexed_1_thread, true, kMedium, CoverageSearch::Indexed, kGrid, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Nodes, medium_planar_indexed_all_cores, true, kMedium, CoverageSearch::Indexed, kGrid, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(FullRun, medium_planar_all_cores, true, kMedium, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Nodes, medium_geographic_scan_16_rows, false, kMedium, CoverageSearch::Scan, 16, 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(Nodes, medium_geographic_indexed_1_thread, false, kMedium, CoverageSearch::Indexed, kGrid, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
