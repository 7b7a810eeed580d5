// The location step of a large drive: 9 stations of about 7 000 averaged points each
// (a 3 M-reading, 9-station drive), each searched over its 961 candidates.
//
// Every benchmark first loads a map as the program does (projection file read, picture
// decoded on the calling thread): the worker threads start with whatever vector state that
// leaves behind. The plain search loop (every candidate scored exactly, one at a time, on
// one core) is the yardstick; vs_plain is how many times faster the search is on the same
// points. The dirty-caller run leaves the upper vector state dirty on purpose before the
// search, as a library routine might; on a processor with AVX-512 it fails when it runs
// markedly slower than the clean run (the stall of legacy SSE code is back).
#include <benchmark/benchmark.h>
#include <hwy/targets.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>
#include <vector>

#include "analysis/FastScores.h"
#include "analysis/Fitting.h"
#include "analysis/Regression.h"
#include "analysis/VectorState.h"
#include "mapping/ProjectionFiles.h"
#include "model/BinaryFile.h"
#include "picture/Picture.h"
#include "tools/SurveySimulator.h"

namespace {

constexpr int kStations = 9;
constexpr int kPointsPerStation = 7000;
constexpr double kArea = 6000;  // metres each way

// A map as the load reads it: the simulator's projection file, read and decoded.
bool LoadMap(CPicture& picture) {
  static const std::string path = [] {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "veltrano-bench-location";
    std::filesystem::create_directories(folder);
    CSimulatedSurvey survey;
    std::string error;
    if (!SimulateSurvey(SurveyKind::Gps, SurveyScale::Large, 3, folder.string(), survey, error)) return std::string();
    return (folder / survey.map).string();
  }();
  if (path.empty()) return false;
  CBinaryFile file;
  if (!file.Open(path, CBinaryFile::Mode::Read)) return false;
  CProjectionRead read;
  CSilentFeedback feedback;
  return ReadProjectionFile(ProjectionTypeFromPath(path), file, read, feedback) &&
         picture.LoadPictureBuffer(read.imageBytes);
}

// Averaged points along a lane drive, levels from a log-distance model with shadowing.
const CTesselData& Drive() {
  static const CTesselData doc = [] {
    CTesselData d;
    d.planarPositions = 1;
    std::mt19937 rng(16);
    std::uniform_real_distribution<double> along(0, 1);
    std::normal_distribution<double> shadowing(0, 6);
    for (int s = 0; s < kStations; ++s) {
      CAPInfo bs;
      const double ty = kArea * (0.2 + 0.07 * s);
      const double tx = kArea * (0.75 - 0.06 * s);
      const double slope = -30 - 0.6 * s;
      for (int k = 0; k < kPointsPerStation; ++k) {
        // Lanes 150 m apart, east-west and north-south.
        const int lane = k % 40;
        const double t = along(rng) * kArea;
        const double y = k % 80 < 40 ? 150.0 * lane + 75 : t;
        const double x = k % 80 < 40 ? t : 150.0 * lane + 75;
        const double dist = std::max(1.0, std::hypot(y - ty, x - tx));
        bs.points.emplace_back(y, x, slope * std::log10(dist) - 10 + shadowing(rng), 1);
      }
      d.baseStations.push_back(std::move(bs));
      d.channels.emplace_back();
    }
    return d;
  }();
  return doc;
}

double PairsPerRun() {
  double pairs = 0;
  for (const CAPInfo& bs : Drive().baseStations) pairs += double(bs.points.size()) * kCandidateCount;
  return pairs;
}

double g_plainSeconds = 0;
double g_cleanSeconds = 0;

// The plain rule: every candidate scored exactly with CandidateScore, the smallest wins.
void BM_PlainSearchLoop(benchmark::State& state) {
  CPicture map;
  if (!LoadMap(map)) return state.SkipWithError("the map was not loaded");
  const CTesselData& doc = Drive();
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (const CAPInfo& bs : doc.baseStations) {
      // The search's own set-up gives the candidates and the fit set; only its scoring
      // is replaced by the plain loop.
      const CCandidateSearch search = SearchCandidates(doc, bs);
      int best = 0;
      double bestScore = 0;
      for (int c = 0; c < kCandidateCount; ++c) {
        const double score = CandidateScore(search.fitY, search.fitX, search.fitLevels, search.meanAll,
                                            search.candidatesY[size_t(c / kCandidatesPerAxis)],
                                            search.candidatesX[size_t(c % kCandidatesPerAxis)]);
        if (c == 0 || score < bestScore) best = c, bestScore = score;
      }
      if (best != search.best) state.SkipWithError("the search and the plain rule disagree");
      benchmark::DoNotOptimize(best);
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // The search's own time is negligible beside the plain loop's (see BM_LocationStep).
  g_plainSeconds = seconds / double(state.iterations());
  state.counters["ns_per_pair"] = g_plainSeconds * 1e9 / PairsPerRun();
}

double SearchAll(benchmark::State& state, bool dirty) {
  const CTesselData& doc = Drive();
  double seconds = 0;
  double exact = 0;
  for (auto _ : state) {
    if (dirty) {
#if defined(__x86_64__)
      if (__builtin_cpu_supports("avx")) __asm__ volatile("vpcmpeqd %%ymm1, %%ymm1, %%ymm1" ::: "xmm1");
#endif
    }
    const auto start = std::chrono::steady_clock::now();
    exact = 0;
    for (const CAPInfo& bs : doc.baseStations) {
      const CCandidateSearch search = SearchCandidates(doc, bs);
      benchmark::DoNotOptimize(search.best);
      for (size_t c = 0; c < search.scores.size(); ++c)
        exact += search.scoreBounds[c] == 0 && !std::isinf(search.scores[c]);
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double perRun = seconds / double(state.iterations());
  // Candidates a search scores exactly (CandidateScore), per station.
  state.counters["exact"] = exact / kStations;
  state.counters["ns_per_pair"] = perRun * 1e9 / PairsPerRun();
  if (g_plainSeconds > 0) state.counters["vs_plain"] = g_plainSeconds / perRun;
  state.SetLabel(FastScoreTarget());
  return perRun;
}

void BM_LocationStep(benchmark::State& state) {
  CPicture map;
  if (!LoadMap(map)) return state.SkipWithError("the map was not loaded");
  g_cleanSeconds = SearchAll(state, false);
}

void BM_LocationStepDirtyCaller(benchmark::State& state) {
  CPicture map;
  if (!LoadMap(map)) return state.SkipWithError("the map was not loaded");
  const double perRun = SearchAll(state, true);
  if (g_cleanSeconds > 0) state.counters["vs_clean"] = g_cleanSeconds / perRun;
#if defined(__x86_64__)
  const bool avx512 = __builtin_cpu_supports("avx512f");
#else
  const bool avx512 = false;
#endif
  if (avx512 && g_cleanSeconds > 0 && perRun > 2 * g_cleanSeconds)
    state.SkipWithError("the search runs more than twice as slowly after a dirty upper vector state: the stall is back");
}

// The search as a processor without AVX-512 runs it: the best of the other instruction
// sets this processor has.
void BM_LocationStepWithoutAvx512(benchmark::State& state) {
  CPicture map;
  if (!LoadMap(map)) return state.SkipWithError("the map was not loaded");
  int64_t others = 0;
  for (const int64_t target : hwy::SupportedAndGeneratedTargets())
    if (target > HWY_AVX3) others |= target;  // larger bits are the narrower sets
  if (!others) return state.SkipWithError("no instruction set below AVX-512 here");
  hwy::SetSupportedTargetsForTest(others);
  SearchAll(state, false);
  hwy::SetSupportedTargetsForTest(0);
}

// The plausibility loop when it has to walk through every candidate (slopes near 0).
void BM_PlausibilityLoopWalk(benchmark::State& state) {
  CPicture map;
  if (!LoadMap(map)) return state.SkipWithError("the map was not loaded");
  CTesselData doc;
  doc.planarPositions = 1;
  doc.baseStations.push_back(Drive().baseStations[0]);
  doc.channels.emplace_back();
  CAPInfo& bs = doc.baseStations[0];
  std::mt19937 rng(3);
  std::normal_distribution<double> noise(0, 2);
  for (CData& p : bs.points) p.rssiDbm = -70 + noise(rng);
  CCandidateSearch search = LocateStation(doc, 0);
  for (auto _ : state) {
    const CModelFit fit = FitLocatedModel(doc, bs, &search);
    benchmark::DoNotOptimize(fit.slope);
    state.counters["tries"] = fit.tries;
  }
}

}  // namespace

BENCHMARK(BM_PlainSearchLoop)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_LocationStep)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_LocationStepDirtyCaller)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_LocationStepWithoutAvx512)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_PlausibilityLoopWalk)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime()->MeasureProcessCPUTime();
