#include "analysis/Fitting.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "analysis/Distance.h"
#include "analysis/FastScores.h"
#include "analysis/Parallel.h"
#include "analysis/Regression.h"
#include "mapping/GroundDistance.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kFitSetFloorDbm = -116;
constexpr size_t kFitSetMinimum = 500;
constexpr double kNudgeMetres = 1e-20;
constexpr double kOnPointMetres = 0.01;
constexpr double kLoopLowSlope = -19;
constexpr double kLoopHighSlope = 15;

// log10 of a distance; a point on the position itself counts as 1e-20 m away.
double LogDistance(double d) { return std::log10(d > 0 ? d : kNudgeMetres); }

double SearchRadius(double strongestDbm) {
  if (strongestDbm > -10) return 50;
  if (strongestDbm > -20) return 80;
  if (strongestDbm > -30) return 100;
  return 200;
}

}  // namespace

CDataGeo CCandidateSearch::Position(int candidate) const {
  const auto i = size_t(candidate / kCandidatesPerAxis);
  const auto j = size_t(candidate % kCandidatesPerAxis);
  if (geographic) return CDataGeo(degreesY[i], degreesX[j]);
  return CDataGeo(candidatesY[i], candidatesX[j]);
}

double CCandidateSearch::ExactScore(int candidate) const {
  const auto c = size_t(candidate);
  if (c < scores.size() && c < scoreBounds.size() && scoreBounds[c] == 0) return scores[c];
  return CandidateScore(fitY, fitX, fitLevels, meanAll, candidatesY[c / kCandidatesPerAxis],
                        candidatesX[c % kCandidatesPerAxis]);
}

double CandidateScore(const std::vector<double>& ys, const std::vector<double>& xs, const std::vector<double>& levels,
                      double meanAll, double cy, double cx) {
  const size_t n = levels.size();
  std::vector<double> d(n);
  std::vector<double> logs(n);
  for (size_t k = 0; k < n; ++k) {
    const double dy = ys[k] - cy;
    const double dx = xs[k] - cx;
    d[k] = std::sqrt(dy * dy + dx * dx);
    // A candidate on a point has no log distance there: it is ruled out, and so is one
    // that misses a point only by the rounding of the candidate grid, whose tiny log
    // distance would outweigh every other point of the regression.
    if (!(d[k] >= kOnPointMetres)) return kInfinity;
    logs[k] = std::log10(d[k]);
  }
  const double a = RegressionSlope(levels, logs);
  const double b = meanAll - a * Mean(logs);
  double gx = 0;
  double gy = 0;
  for (size_t k = 0; k < n; ++k) {
    const double r = levels[k] - a * logs[k] - b;
    gx += r * (xs[k] - cx) / d[k];
    gy += r * (ys[k] - cy) / d[k];
  }
  const double score = std::sqrt(gx * gx + gy * gy);
  return std::isfinite(score) ? score : kInfinity;
}

namespace {

// CandidateScore for many candidates over one fit set. The mean level and each level's
// deviation from it are the same for every candidate and computed once; the log mean is
// summed while the logs are taken, and the slope's numerator too, in the order
// RegressionSlope adds them. Every value is the very expression CandidateScore evaluates.
class CCandidateScorer {
 public:
  CCandidateScorer(const std::vector<double>& ys, const std::vector<double>& xs, const std::vector<double>& levels,
                   double meanAll)
      : ys_(ys), xs_(xs), levels_(levels), meanAll_(meanAll), deviations_(levels.size()) {
    const double meanLevel = Mean(levels);
    for (size_t k = 0; k < levels.size(); ++k) deviations_[k] = levels[k] - meanLevel;
  }

  // d and logs are working arrays of the caller (one set per thread).
  double Score(double cy, double cx, std::vector<double>& d, std::vector<double>& logs) const {
    const size_t n = levels_.size();
    d.resize(n);
    logs.resize(n);
    double logSum = 0;
    double num = 0;
    for (size_t k = 0; k < n; ++k) {
      const double dy = ys_[k] - cy;
      const double dx = xs_[k] - cx;
      d[k] = std::sqrt(dy * dy + dx * dx);
      if (!(d[k] >= kOnPointMetres)) return kInfinity;
      logs[k] = std::log10(d[k]);
      logSum += logs[k];
      num += logs[k] * deviations_[k];
    }
    const double meanLog = n ? logSum / double(n) : 0;
    double den = 0;
    for (size_t k = 0; k < n; ++k) den += logs[k] * (logs[k] - meanLog);
    const double a = num / den;
    const double b = meanAll_ - a * meanLog;
    double gx = 0;
    double gy = 0;
    for (size_t k = 0; k < n; ++k) {
      const double r = levels_[k] - a * logs[k] - b;
      gx += r * (xs_[k] - cx) / d[k];
      gy += r * (ys_[k] - cy) / d[k];
    }
    const double score = std::sqrt(gx * gx + gy * gy);
    return std::isfinite(score) ? score : kInfinity;
  }

 private:
  const std::vector<double>& ys_;
  const std::vector<double>& xs_;
  const std::vector<double>& levels_;
  double meanAll_;
  std::vector<double> deviations_;
};

// A fit set laid out for the fast scorer: padded copies and the sums it needs.
struct CFastFitSet {
  std::vector<double> ys, xs, levels, deviations;
  CFastScoreInput input;

  CFastFitSet(const std::vector<double>& fy, const std::vector<double>& fx, const std::vector<double>& fl,
              double meanAll) {
    const size_t n = fl.size();
    const size_t padded = n + kFastScorePadding;
    ys.assign(padded, 0.0);
    xs.assign(padded, 0.0);
    levels.assign(padded, 0.0);
    deviations.assign(padded, 0.0);
    const double meanLevel = Mean(fl);
    for (size_t k = 0; k < n; ++k) {
      ys[k] = fy[k];
      xs[k] = fx[k];
      levels[k] = fl[k];
      deviations[k] = fl[k] - meanLevel;
      input.sumAbsLevels += std::fabs(fl[k]);
      input.sumAbsDeviations += std::fabs(deviations[k]);
    }
    input.ys = ys.data();
    input.xs = xs.data();
    input.levels = levels.data();
    input.deviations = deviations.data();
    input.n = n;
    input.meanAll = meanAll;
  }
};

// The order of the candidates by exact score, the lowest index among equals, over fast
// scores with bounds (a bound of 0: the score is exact). Exact scores are computed only
// for the candidates that could come next, and kept.
class CScoreOrder {
 public:
  CScoreOrder(std::vector<double>& scores, std::vector<double>& bounds, const CCandidateScorer& scorer,
              const std::vector<double>& ys, const std::vector<double>& xs)
      : scores_(scores), bounds_(bounds), scorer_(scorer), ys_(ys), xs_(xs) {}

  // Gives every candidate that could be among the next `next` best its exact score, all
  // at once on all cores (NextBest then finds them ready).
  void Prepare(const std::vector<bool>& used, size_t next) {
    tops_.clear();
    for (size_t c = 0; c < scores_.size(); ++c)
      if (!used[c]) tops_.push_back(scores_[c] + bounds_[c]);
    if (tops_.empty() || next == 0) return;
    double limit = kInfinity;
    if (next < tops_.size()) {
      std::nth_element(tops_.begin(), tops_.begin() + std::ptrdiff_t(next - 1), tops_.end(),
                       [](double a, double b) { return a < b || (b != b && a == a); });
      limit = tops_[next - 1];
    }
    ScoreExactly(used, limit);
  }

  // The best candidate not yet used (which it then marks used); -1 when all are.
  int NextBest(std::vector<bool>& used) {
    const size_t count = scores_.size();
    // No exact score can be below the smallest upper end of the ranges, so only a
    // candidate whose range starts at or below it can be the best.
    double lowestTop = kInfinity;
    bool any = false;
    for (size_t c = 0; c < count; ++c) {
      if (used[c]) continue;
      any = true;
      const double top = scores_[c] + bounds_[c];
      if (top < lowestTop) lowestTop = top;
    }
    if (!any) return -1;
    ScoreExactly(used, lowestTop);
    // The plain rule among the exact scores: a candidate still without one cannot win.
    int best = -1;
    for (size_t c = 0; c < count; ++c) {
      if (used[c] || bounds_[c] != 0) continue;
      if (best < 0 || scores_[c] < scores_[size_t(best)]) best = int(c);
    }
    if (best >= 0) used[size_t(best)] = true;
    return best;
  }

 private:
  struct CScratch {
    std::vector<double> d;
    std::vector<double> logs;
  };

  // The exact score of every unused candidate whose range starts at or below `limit`.
  void ScoreExactly(const std::vector<bool>& used, double limit) {
    open_.clear();
    for (size_t c = 0; c < scores_.size(); ++c)
      if (!used[c] && bounds_[c] != 0 && !(scores_[c] - bounds_[c] > limit)) open_.push_back(c);
    ParallelTasks<CScratch>(open_.size(), open_.size() >= 4, [&](size_t t, CScratch& w) {
      const size_t c = open_[t];
      scores_[c] = scorer_.Score(ys_[c], xs_[c], w.d, w.logs);
      bounds_[c] = 0;
    });
  }

  std::vector<double>& scores_;
  std::vector<double>& bounds_;
  const CCandidateScorer& scorer_;
  const std::vector<double>& ys_;
  const std::vector<double>& xs_;
  std::vector<size_t> open_;
  std::vector<double> tops_;
};

// Below this many point-candidate pairs a search is not worth a thread.
constexpr size_t kThreadedSearchPairs = 100000;

}  // namespace

std::vector<int> SearchFitSet(const std::vector<CData>& points) {
  std::vector<int> above;
  for (size_t k = 0; k < points.size(); ++k)
    if (points[k].rssiDbm > kFitSetFloorDbm) above.push_back(int(k));
  if (above.size() >= kFitSetMinimum) return above;
  std::vector<int> all(points.size());
  for (size_t k = 0; k < points.size(); ++k) all[k] = int(k);
  return all;
}

CCandidateSearch SearchCandidates(const CTesselData& doc, const CAPInfo& station) {
  CCandidateSearch search;
  const auto& points = station.points;
  const size_t n = points.size();
  if (n == 0) return search;
  search.geographic = doc.planarPositions == 0;

  // Strongest point and box.
  size_t s = 0;
  double minY = points[0].y, maxY = points[0].y, minX = points[0].x, maxX = points[0].x;
  for (size_t k = 0; k < n; ++k) {
    if (points[k].rssiDbm > points[s].rssiDbm) s = k;
    minY = std::min(minY, points[k].y);
    maxY = std::max(maxY, points[k].y);
    minX = std::min(minX, points[k].x);
    maxX = std::max(maxX, points[k].x);
  }
  search.strongest = int(s);

  // Work plane.
  search.planeY.resize(n);
  search.planeX.resize(n);
  double h = 0;
  double w = 0;
  if (search.geographic) {
    for (size_t k = 0; k < n; ++k) {
      search.planeY[k] = GroundDistance(minY, minX, points[k].y, minX);
      search.planeX[k] = GroundDistance(minY, minX, minY, points[k].x);
    }
    h = GroundDistance(minY, minX, maxY, minX);
    w = GroundDistance(minY, minX, minY, maxX);
  } else {
    for (size_t k = 0; k < n; ++k) {
      search.planeY[k] = points[k].y;
      search.planeX[k] = points[k].x;
    }
    h = maxY - minY;
    w = maxX - minX;
  }

  // Half-windows, capped by a short search radius.
  double hy = h / 4;
  double hx = w / 4;
  const double radius = SearchRadius(points[s].rssiDbm);
  search.radius = radius;
  if (radius < 100) {
    if (radius < hy) {
      search.factorY = radius / hy;
      hy = radius;
    }
    if (radius < hx) {
      search.factorX = radius / hx;
      hx = radius;
    }
  }
  search.halfY = hy;
  search.halfX = hx;

  // Candidates around the strongest point.
  const double sy = search.planeY[s];
  const double sx = search.planeX[s];
  search.candidatesX = LinSpace(sx - hx, sx + hx, kCandidatesPerAxis);
  search.candidatesY = LinSpace(sy - hy, sy + hy, kCandidatesPerAxis);
  if (search.geographic) {
    const double dy = search.factorY * (maxY - minY) / 4;
    const double dx = search.factorX * (maxX - minX) / 4;
    search.degreesY = LinSpace(points[s].y - dy, points[s].y + dy, kCandidatesPerAxis);
    search.degreesX = LinSpace(points[s].x - dx, points[s].x + dx, kCandidatesPerAxis);
  }

  // Fit set: the points above the floor when there are enough of them.
  std::vector<double> allLevels(n);
  for (size_t k = 0; k < n; ++k) allLevels[k] = points[k].rssiDbm;
  search.meanAll = Mean(allLevels);
  search.fitSet = SearchFitSet(points);
  const size_t fitCount = search.fitSet.size();
  search.fitY.reserve(fitCount);
  search.fitX.reserve(fitCount);
  search.fitLevels.reserve(fitCount);
  for (int k : search.fitSet) {
    search.fitY.push_back(search.planeY[size_t(k)]);
    search.fitX.push_back(search.planeX[size_t(k)]);
    search.fitLevels.push_back(points[size_t(k)].rssiDbm);
  }

  // Scores; the smallest wins, the lowest index among equals. Every candidate is
  // scored in single precision (GridCandidateScores), chunks of candidates going to
  // whichever core is free. A candidate whose range starts above the smallest upper end
  // of all ranges cannot win (the candidate with that upper end scores no more) and keeps
  // its coarse score; the others are scored again in double (FastCandidateScores), and
  // the exact scores then decide among those the fast ones cannot tell apart (CScoreOrder).
  search.scores.resize(kCandidateCount);
  search.scoreBounds.resize(kCandidateCount);
  const CCandidateScorer scorer(search.fitY, search.fitX, search.fitLevels, search.meanAll);
  const CFastFitSet fast(search.fitY, search.fitX, search.fitLevels, search.meanAll);
  const CGridScoreInput grid = MakeGridScoreInput(search.fitY, search.fitX, search.fitLevels, fast.deviations,
                                                  search.meanAll, search.candidatesY, search.candidatesX);
  std::vector<double> allY(kCandidateCount);
  std::vector<double> allX(kCandidateCount);
  for (size_t c = 0; c < size_t(kCandidateCount); ++c) {
    allY[c] = search.candidatesY[c / kCandidatesPerAxis];
    allX[c] = search.candidatesX[c % kCandidatesPerAxis];
  }
  const bool threads = fitCount * kCandidateCount >= kThreadedSearchPairs;
  constexpr size_t kChunk = 32;
  constexpr size_t kChunks = (size_t(kCandidateCount) + kChunk - 1) / kChunk;
  ParallelTasks<int>(kChunks, threads, [&](size_t chunk, int&) {
    const size_t begin = chunk * kChunk;
    const size_t end = std::min(size_t(kCandidateCount), begin + kChunk);
    GridCandidateScores(grid, begin, end, kOnPointMetres, search.scores.data(), search.scoreBounds.data());
  });
  double lowestTop = kInfinity;
  for (size_t c = 0; c < size_t(kCandidateCount); ++c)
    lowestTop = std::min(lowestTop, search.scores[c] + search.scoreBounds[c]);
  std::vector<size_t> open;
  std::vector<double> openY, openX;
  for (size_t c = 0; c < size_t(kCandidateCount); ++c) {
    if (search.scores[c] - search.scoreBounds[c] > lowestTop) continue;
    open.push_back(c);
    openY.push_back(allY[c]);
    openX.push_back(allX[c]);
  }
  struct CScratch {
    std::vector<double> work;
    std::vector<double> d;
    std::vector<double> logs;
    std::vector<double> scores;
    std::vector<double> bounds;
  };
  constexpr size_t kOpenChunk = 4;
  const size_t openChunks = (open.size() + kOpenChunk - 1) / kOpenChunk;
  ParallelTasks<CScratch>(openChunks, threads && openChunks > 1, [&](size_t chunk, CScratch& w) {
    const size_t begin = chunk * kOpenChunk;
    const size_t end = std::min(open.size(), begin + kOpenChunk);
    w.scores.resize(end - begin);
    w.bounds.resize(end - begin);
    FastCandidateScores(fast.input, &openY[begin], &openX[begin], end - begin, kOnPointMetres, w.scores.data(),
                        w.bounds.data(), w.work);
    for (size_t t = begin; t < end; ++t) {
      const size_t c = open[t];
      search.scores[c] = w.scores[t - begin];
      search.scoreBounds[c] = w.bounds[t - begin];
      // Where the fast arithmetic cannot vouch for its result, the exact score at once.
      if (std::isinf(search.scoreBounds[c])) {
        search.scores[c] = scorer.Score(allY[c], allX[c], w.d, w.logs);
        search.scoreBounds[c] = 0;
      }
    }
  });
  CScoreOrder order(search.scores, search.scoreBounds, scorer, allY, allX);
  std::vector<bool> used(size_t(kCandidateCount), false);
  search.best = order.NextBest(used);
  return search;
}

CCandidateSearch LocateStation(CTesselData& doc, int station) {
  if (station < 0 || size_t(station) >= doc.baseStations.size()) return {};
  CAPInfo& bs = doc.baseStations[size_t(station)];
  CCandidateSearch search = SearchCandidates(doc, bs);
  if (search.best < 0) return search;
  doc.meanLevelDbm = search.meanAll;
  bs.position = search.Position(search.best);
  doc.lastGoodPosition = bs.position;
  return search;
}

CModelFit FitStationModel(const CTesselData& doc, const CAPInfo& station, const CDataGeo& position) {
  CModelFit fit;
  fit.modelPosition = position;
  const auto& points = station.points;
  const size_t n = points.size();
  std::vector<double> levels(n);
  std::vector<double> logs(n);
  for (size_t k = 0; k < n; ++k) {
    levels[k] = points[k].rssiDbm;
    logs[k] = LogDistance(PositionDistance(doc, position.y, position.x, points[k].y, points[k].x));
  }
  fit.meanLevel = Mean(levels);
  fit.slope = RegressionSlope(levels, logs);
  fit.intercept = fit.meanLevel - fit.slope * Mean(logs);
  std::vector<double> residuals(n);
  for (size_t k = 0; k < n; ++k) residuals[k] = levels[k] - fit.slope * logs[k] - fit.intercept;
  fit.sigma = SampleDeviation(residuals);
  return fit;
}

namespace {

// Distances from a position to every point of a station, each point's trigonometry done
// once (GroundDistanceBetween gives exactly what PositionDistance gives).
class CPointDistances {
 public:
  CPointDistances(const CTesselData& doc, const std::vector<CData>& points)
      : planar_(doc.planarPositions != 0), points_(points) {
    if (planar_) return;
    ground_.reserve(points.size());
    for (const CData& p : points) ground_.emplace_back(p.y, p.x);
  }

  // log10 of every distance from `at` into logs (the nudged form of the plausibility loop
  // or the plain one), and the regression slope of the levels on them.
  double Slope(const CDataGeo& at, bool nudged, const std::vector<double>& levels, std::vector<double>& logs) const {
    const size_t n = points_.size();
    logs.resize(n);
    const CGroundPoint from = planar_ ? CGroundPoint() : CGroundPoint(at.y, at.x);
    for (size_t k = 0; k < n; ++k) {
      const double d = planar_ ? PositionDistance(true, at.y, at.x, points_[k].y, points_[k].x)
                               : GroundDistanceBetween(from, ground_[k]);
      logs[k] = nudged ? std::log10(d + kNudgeMetres) : LogDistance(d);
    }
    return RegressionSlope(levels, logs);
  }

 private:
  bool planar_;
  const std::vector<CData>& points_;
  std::vector<CGroundPoint> ground_;
};

bool ImplausibleGpsSlope(double a) { return kLoopLowSlope < a && a < kLoopHighSlope; }

// Below this many distances a batch of tries is not worth a thread.
constexpr size_t kThreadedTryDistances = 50000;

}  // namespace

CModelFit FitLocatedModel(const CTesselData& doc, const CAPInfo& station, const CCandidateSearch* search) {
  const auto& points = station.points;
  const size_t n = points.size();
  std::vector<double> levels(n);
  for (size_t k = 0; k < n; ++k) levels[k] = points[k].rssiDbm;
  const CPointDistances distances(doc, points);
  std::vector<double> logs(n);
  CDataGeo position = station.position;

  CModelFit fit;
  double a = distances.Slope(position, false, levels, logs);
  if (search && search->best >= 0 && search->scores.size() == size_t(kCandidateCount) && ImplausibleGpsSlope(a)) {
    // Implausible slopes: move the model (not the station) on through the next best
    // candidates until a slope leaves the range. Which candidate comes next depends on the
    // scores alone, so tries are worked out ahead in growing batches on all cores; the
    // first plausible one in order wins.
    std::vector<bool> used(size_t(kCandidateCount), false);
    used[size_t(search->best)] = true;
    std::vector<double> scores = search->scores;
    std::vector<double> bounds = search->scoreBounds;
    bounds.resize(scores.size(), 0.0);
    const CCandidateScorer scorer(search->fitY, search->fitX, search->fitLevels, search->meanAll);
    std::vector<double> candidateY(kCandidateCount);
    std::vector<double> candidateX(kCandidateCount);
    for (size_t c = 0; c < size_t(kCandidateCount); ++c) {
      candidateY[c] = search->candidatesY[c / kCandidatesPerAxis];
      candidateX[c] = search->candidatesX[c % kCandidatesPerAxis];
    }
    CScoreOrder order(scores, bounds, scorer, candidateY, candidateX);
    auto nextBest = [&] { return order.NextBest(used); };
    std::vector<int> batch;
    std::vector<double> slopes;
    size_t batchSize = 2;
    bool plausible = false;
    while (!plausible && fit.tries < kCandidateCount) {
      batch.clear();
      order.Prepare(used, batchSize);
      for (int next = 0; batch.size() < batchSize && (next = nextBest()) >= 0;) batch.push_back(next);
      if (batch.empty()) break;
      slopes.assign(batch.size(), 0);
      ParallelTasks<std::vector<double>>(batch.size(), batch.size() * n >= kThreadedTryDistances,
                                         [&](size_t t, std::vector<double>& tryLogs) {
                                           slopes[t] = distances.Slope(search->Position(batch[t]), true, levels,
                                                                       tryLogs);
                                         });
      for (size_t t = 0; t < batch.size() && !plausible && fit.tries < kCandidateCount; ++t) {
        ++fit.tries;
        position = search->Position(batch[t]);
        a = slopes[t];
        plausible = !ImplausibleGpsSlope(a);
      }
      batchSize *= 2;
    }
    // The logs of the final model position for the intercept and the residuals.
    if (fit.tries > 0) a = distances.Slope(position, true, levels, logs);
  }
  fit.slope = a;
  fit.meanLevel = Mean(levels);
  fit.intercept = fit.meanLevel - a * Mean(logs);
  std::vector<double> residuals(n);
  for (size_t k = 0; k < n; ++k) residuals[k] = levels[k] - a * logs[k] - fit.intercept;
  fit.sigma = SampleDeviation(residuals);
  fit.modelPosition = position;
  return fit;
}
