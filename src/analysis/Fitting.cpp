#include "analysis/Fitting.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/Distance.h"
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

  // Score of kLanes candidates at once: each candidate's sums are added in point order as
  // Score adds them, but the candidates' chains of additions interleave, so the processor
  // works on them side by side. A group with a candidate on a point is scored one by one.
  static constexpr size_t kLanes = 4;
  void ScoreLanes(const double* cy, const double* cx, double* scores, std::vector<double>& d,
                  std::vector<double>& logs) const {
    const size_t n = levels_.size();
    d.resize(n * kLanes);
    logs.resize(n * kLanes);
    bool onPoint = false;
    for (size_t k = 0; k < n; ++k) {
      for (size_t l = 0; l < kLanes; ++l) {
        const double dy = ys_[k] - cy[l];
        const double dx = xs_[k] - cx[l];
        d[k * kLanes + l] = std::sqrt(dy * dy + dx * dx);
        onPoint |= !(d[k * kLanes + l] >= kOnPointMetres);
      }
    }
    if (onPoint) {
      for (size_t l = 0; l < kLanes; ++l) scores[l] = Score(cy[l], cx[l], d, logs);
      return;
    }
    double logSum[kLanes] = {};
    double num[kLanes] = {};
    for (size_t k = 0; k < n; ++k) {
      for (size_t l = 0; l < kLanes; ++l) {
        const double lg = std::log10(d[k * kLanes + l]);
        logs[k * kLanes + l] = lg;
        logSum[l] += lg;
        num[l] += lg * deviations_[k];
      }
    }
    double meanLog[kLanes];
    double den[kLanes] = {};
    for (size_t l = 0; l < kLanes; ++l) meanLog[l] = n ? logSum[l] / double(n) : 0;
    for (size_t k = 0; k < n; ++k)
      for (size_t l = 0; l < kLanes; ++l) den[l] += logs[k * kLanes + l] * (logs[k * kLanes + l] - meanLog[l]);
    double a[kLanes];
    double b[kLanes];
    for (size_t l = 0; l < kLanes; ++l) {
      a[l] = num[l] / den[l];
      b[l] = meanAll_ - a[l] * meanLog[l];
    }
    double gx[kLanes] = {};
    double gy[kLanes] = {};
    for (size_t k = 0; k < n; ++k) {
      for (size_t l = 0; l < kLanes; ++l) {
        const double r = levels_[k] - a[l] * logs[k * kLanes + l] - b[l];
        gx[l] += r * (xs_[k] - cx[l]) / d[k * kLanes + l];
        gy[l] += r * (ys_[k] - cy[l]) / d[k * kLanes + l];
      }
    }
    for (size_t l = 0; l < kLanes; ++l) {
      const double score = std::sqrt(gx[l] * gx[l] + gy[l] * gy[l]);
      scores[l] = std::isfinite(score) ? score : kInfinity;
    }
  }

 private:
  const std::vector<double>& ys_;
  const std::vector<double>& xs_;
  const std::vector<double>& levels_;
  double meanAll_;
  std::vector<double> deviations_;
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

  // 1. Strongest point and box.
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

  // 2. Work plane.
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

  // 3. Half-windows, capped by a short search radius.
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

  // 4. Candidates around the strongest point.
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

  // 5. Fit set: the points above the floor when there are enough of them.
  std::vector<double> allLevels(n);
  for (size_t k = 0; k < n; ++k) allLevels[k] = points[k].rssiDbm;
  search.meanAll = Mean(allLevels);
  search.fitSet = SearchFitSet(points);
  std::vector<double> fy, fx, fl;
  for (int k : search.fitSet) {
    fy.push_back(search.planeY[size_t(k)]);
    fx.push_back(search.planeX[size_t(k)]);
    fl.push_back(points[size_t(k)].rssiDbm);
  }

  // 6-7. Scores; the smallest wins, the lowest index among equals. Each candidate's score
  // depends on nothing but the candidate: chunks of candidates go to whichever core is free
  // (a helper slowed by other work takes fewer).
  search.scores.resize(kCandidateCount);
  const CCandidateScorer scorer(fy, fx, fl, search.meanAll);
  struct CScratch {
    std::vector<double> d;
    std::vector<double> logs;
  };
  constexpr size_t kChunk = 8 * CCandidateScorer::kLanes;
  constexpr size_t kChunks = (size_t(kCandidateCount) + kChunk - 1) / kChunk;
  ParallelTasks<CScratch>(kChunks, fl.size() * kCandidateCount >= kThreadedSearchPairs,
                          [&](size_t chunk, CScratch& w) {
                            constexpr size_t kLanes = CCandidateScorer::kLanes;
                            const size_t end = std::min(size_t(kCandidateCount), (chunk + 1) * kChunk);
                            size_t c = chunk * kChunk;
                            for (; c + kLanes <= end; c += kLanes) {
                              double cy[kLanes];
                              double cx[kLanes];
                              for (size_t l = 0; l < kLanes; ++l) {
                                cy[l] = search.candidatesY[(c + l) / kCandidatesPerAxis];
                                cx[l] = search.candidatesX[(c + l) % kCandidatesPerAxis];
                              }
                              scorer.ScoreLanes(cy, cx, &search.scores[c], w.d, w.logs);
                            }
                            for (; c < end; ++c) {
                              search.scores[c] = scorer.Score(search.candidatesY[c / kCandidatesPerAxis],
                                                              search.candidatesX[c % kCandidatesPerAxis], w.d, w.logs);
                            }
                          });
  search.best = 0;
  for (int c = 1; c < kCandidateCount; ++c)
    if (search.scores[size_t(c)] < search.scores[size_t(search.best)]) search.best = c;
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
    auto nextBest = [&] {
      int next = -1;
      for (int c = 0; c < kCandidateCount; ++c) {
        if (used[size_t(c)]) continue;
        if (next < 0 || search->scores[size_t(c)] < search->scores[size_t(next)]) next = c;
      }
      if (next >= 0) used[size_t(next)] = true;
      return next;
    };
    std::vector<int> batch;
    std::vector<double> slopes;
    size_t batchSize = 2;
    bool plausible = false;
    while (!plausible && fit.tries < kCandidateCount) {
      batch.clear();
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
