// The fast paths' guards: worker threads start clean whatever the calling thread's vector
// state, the vectorised arithmetic keeps within the errors the score bounds assume, and
// the bounds hold against the exact scores on every instruction set.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include <hwy/targets.h>

#include "analysis/FastScores.h"
#include "analysis/Fitting.h"
#include "analysis/Parallel.h"
#include "analysis/Regression.h"
#include "analysis/VectorState.h"
#include "support/InstructionSets.h"
#include "support/SurveyFixtures.h"

namespace {

// The plain rule's score of candidate c, computed afresh.
double PlainScore(const CCandidateSearch& search, int c) {
  return CandidateScore(search.fitY, search.fitX, search.fitLevels, search.meanAll,
                        search.candidatesY[size_t(c / kCandidatesPerAxis)],
                        search.candidatesX[size_t(c % kCandidatesPerAxis)]);
}

// Leaves the upper halves of the vector registers dirty, as a library routine that uses
// 256-bit registers without clearing them afterwards would.
void DirtyUpperState() {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx")) __asm__ volatile("vpcmpeqd %%ymm1, %%ymm1, %%ymm1" ::: "xmm1");
#endif
}

double UlpsApart(double a, double b) {
  if (a == b) return 0;
  return std::fabs(a - b) / (std::nextafter(std::fabs(b), INFINITY) - std::fabs(b));
}

}  // namespace

TEST(VectorState, WorkersStartWithCleanUpperHalves) {
  if (!CanReadVectorState()) GTEST_SKIP() << "the processor does not report its vector state";
  DirtyUpperState();
  ASSERT_TRUE(UpperVectorStateDirty()) << "the fixture did not dirty the state";
  std::atomic<int> dirty{0};
  std::atomic<int> parts{0};
  ParallelRanges(64, true, [&](size_t, size_t) {
    if (UpperVectorStateDirty()) ++dirty;
    ++parts;
  });
  EXPECT_EQ(dirty.load(), 0) << "of " << parts.load() << " parts";
  DirtyUpperState();
  ParallelRanges(1, false, [&](size_t, size_t) {
    if (UpperVectorStateDirty()) ++dirty;
  });
  EXPECT_EQ(dirty.load(), 0);
  DirtyUpperState();
  ClearUpperVectorState();
  EXPECT_FALSE(UpperVectorStateDirty());
}

TEST(FastScores, LogarithmKeepsWithinTwoUnitsOfLibm) {
  // The score bounds allow 16 units in the last place between the two logarithms
  // (32u(|L| + 1)); the libraries promise 2 each. Distances from the on-point limit to
  // far beyond any survey, and around 1 where the logarithm is near 0.
  CNoise noise(5);
  std::vector<double> in;
  for (int k = 0; k < 200000; ++k) in.push_back(std::pow(10.0, -2 + 9 * std::fabs(noise.Next(1))));
  for (int k = -2000; k <= 2000; ++k) in.push_back(1 + k * 1e-6);
  for (double v : {0.01, 0.1, 1.0, 10.0, 100.0, 1000.0, 1e6, 1e7}) in.push_back(v);
  ForEachTarget([&] {
    std::vector<double> out(in.size());
    FastLog10(in.data(), out.data(), in.size());
    double worst = 0;
    double worstAbs = 0;
    for (size_t k = 0; k < in.size(); ++k) {
      const double exact = std::log10(in[k]);
      worst = std::max(worst, exact == 0 ? 0 : UlpsApart(out[k], exact));
      worstAbs = std::max(worstAbs, std::fabs(out[k] - exact) / (std::fabs(exact) + 1));
    }
    EXPECT_LE(worst, 4) << FastScoreTarget();
    EXPECT_LE(worstAbs, 16 * 0x1p-53) << FastScoreTarget();
  });
}

TEST(FastScores, EveryInstructionSetKeepsWithinItsBoundsAndFindsThePlainWinner) {
  // A noisy station with a point count that leaves a partial last vector on every
  // instruction set.
  CNoise noise(31);
  CTesselData doc;
  doc.planarPositions = 1;
  doc.baseStations.resize(1);
  doc.channels.resize(1);
  for (int k = 0; k < 517; ++k) {
    const double y = noise.Next(500);
    const double x = noise.Next(500);
    doc.baseStations[0].points.emplace_back(y, x, -32 * std::log10(std::max(1.0, std::hypot(y - 40, x + 70))) - 5 + noise.Next(4), 1);
  }
  int targets = 0;
  ForEachTarget([&] {
    ++targets;
    const CCandidateSearch search = SearchCandidates(doc, doc.baseStations[0]);
    int plainBest = 0;
    double plainScore = 0;
    for (int c = 0; c < kCandidateCount; ++c) {
      const double exact = PlainScore(search, c);
      if (c == 0 || exact < plainScore) plainBest = c, plainScore = exact;
      const double bound = search.scoreBounds[size_t(c)];
      if (bound == 0)
        ASSERT_EQ(search.scores[size_t(c)], exact) << FastScoreTarget() << " " << c;
      else
        ASSERT_LE(std::fabs(search.scores[size_t(c)] - exact), bound) << FastScoreTarget() << " " << c;
    }
    EXPECT_EQ(search.best, plainBest) << FastScoreTarget();
  });
  EXPECT_GE(targets, 1);
}

TEST(FastScores, HalfLogarithmAndInverseRootKeepWithinTheGridBound) {
  // The grid pass's bound takes its log10(q)/2 within u/2 + 3.1u(|L| + 0.1) of the true
  // value (u = 2^-24) and its 1/sqrt(q) within 8u relatively. The logarithm's polynomial
  // is checked on every float of its range (q = m, exponent 0) and the inverse root on
  // every float of [1, 4), which the estimates and the steps scale from exactly; then
  // both on spread values from the on-point limit to the largest squares it takes.
  constexpr double u = 0x1p-24;
  std::vector<float> mantissas;
  for (float m = std::sqrt(0.5f); m < std::sqrt(2.0f); m = std::nextafter(m, 2.0f)) mantissas.push_back(m);
  std::vector<float> fours;
  for (float q = 1; q < 4; q = std::nextafter(q, 5.0f)) fours.push_back(q);
  CNoise noise(9);
  std::vector<float> spread;
  for (int k = 0; k < 200000; ++k) spread.push_back(float(std::pow(10.0, -4 + 34 * std::fabs(noise.Next(1)))));
  for (float q : {1e-4f, 1.0f, 2.0f, 0.5f, 1e30f, 3.4e30f, 1e-4f * 1.0001f}) spread.push_back(q);
  int targets = 0;
  ForEachTarget([&] {
    ++targets;
    std::vector<float> out(std::max(mantissas.size(), std::max(fours.size(), spread.size())));
    FastHalfLog10f(mantissas.data(), out.data(), mantissas.size());
    double worstPoly = 0;
    for (size_t k = 0; k < mantissas.size(); ++k)
      worstPoly = std::max(worstPoly, std::fabs(double(out[k]) - std::log10(double(mantissas[k])) / 2));
    EXPECT_LE(worstPoly, u / 2) << FastScoreTarget();
    FastHalfLog10f(spread.data(), out.data(), spread.size());
    for (size_t k = 0; k < spread.size(); ++k) {
      const double exact = std::log10(double(spread[k])) / 2;
      ASSERT_LE(std::fabs(double(out[k]) - exact), u / 2 + 3.1 * u * (std::fabs(exact) + 0.1))
          << FastScoreTarget() << " " << spread[k];
    }
    double worstRoot = 0;
    FastInverseSqrtf(fours.data(), out.data(), fours.size());
    for (size_t k = 0; k < fours.size(); ++k)
      worstRoot = std::max(worstRoot, std::fabs(double(out[k]) * std::sqrt(double(fours[k])) - 1));
    FastInverseSqrtf(spread.data(), out.data(), spread.size());
    for (size_t k = 0; k < spread.size(); ++k)
      worstRoot = std::max(worstRoot, std::fabs(double(out[k]) * std::sqrt(double(spread[k])) - 1));
    EXPECT_LE(worstRoot, 8 * u) << FastScoreTarget();
  });
  EXPECT_GE(targets, 1);
}

TEST(FastScores, GridBoundsHoldAgainstCandidateScore) {
  // Random fit sets and candidate grids: ordinary drives, points on a line, repeated
  // points, equal levels, a single point, far-off coordinates, and points at or just past
  // the on-point distance from candidates. Every finite grid bound must hold against the
  // exact score, and a candidate the exact score rules out (on a point) never gets one.
  struct Case {
    int points;
    double spread;  // metres
    double offset;  // of every coordinate
    double slope;
    double noise;
    int shape;  // 0 scattered, 1 on a line, 2 repeated points, 3 equal levels, 4 near candidates
  };
  const std::vector<Case> cases = {
      {300, 2000, 0, -30, 6, 0},   {517, 500, 0, -25, 3, 0},   {40, 100, 0, -40, 1, 0},   {120, 300, 0, -20, 4, 1},
      {90, 200, 0, -30, 2, 2},     {60, 400, 0, 0, 0, 3},      {1, 50, 0, -30, 0, 0},     {2, 50, 0, -30, 0, 0},
      {200, 800, 3e6, -30, 5, 0},  {150, 1e5, 0, -35, 8, 0},   {80, 300, 0, -30, 3, 4},   {33, 5, 0, -10, 0.5, 0},
      {400, 3000, -2e5, -45, 6, 1}, {250, 600, 0, -30, 20, 4},
  };
  const double onPoint = 0.01;
  int checked = 0;
  int finite = 0;
  ForEachTarget([&] {
    CNoise noise(44);
    for (size_t ci = 0; ci < cases.size(); ++ci) {
      const Case& c = cases[ci];
      for (int round = 0; round < 6; ++round) {
        std::vector<double> cy, cx;
        const int rows = 5 + round % 3;
        const int cols = 6 - round % 2;
        for (int i = 0; i < rows; ++i) cy.push_back(c.offset + noise.Next(c.spread / 2));
        for (int j = 0; j < cols; ++j) cx.push_back(c.offset + noise.Next(c.spread / 2));
        const double ty = c.offset + noise.Next(c.spread / 2);
        const double tx = c.offset + noise.Next(c.spread / 2);
        std::vector<double> ys, xs, levels;
        for (int k = 0; k < c.points; ++k) {
          double y = c.offset + noise.Next(c.spread);
          double x = c.offset + noise.Next(c.spread);
          if (c.shape == 1) y = c.offset + 0.3 * (x - c.offset);
          if (c.shape == 2 && k % 3) y = ys.back(), x = xs.back();
          if (c.shape == 4 && k % 4 == 0) {
            // On a candidate, or just inside or outside the on-point distance of one.
            const double r = k % 12 == 0 ? 0 : onPoint * (1 + noise.Next(0.01));
            const double angle = noise.Next(3.14159);
            y = cy[size_t(k) % cy.size()] + r * std::sin(angle);
            x = cx[size_t(k / 4) % cx.size()] + r * std::cos(angle);
          }
          ys.push_back(y);
          xs.push_back(x);
          const double d = std::max(1.0, std::hypot(y - ty, x - tx));
          levels.push_back(c.shape == 3 ? -70 : c.slope * std::log10(d) - 20 + noise.Next(c.noise));
        }
        const double meanAll = Mean(levels) + noise.Next(3);
        std::vector<double> deviations;
        const double meanLevel = Mean(levels);
        for (double level : levels) deviations.push_back(level - meanLevel);
        const CGridScoreInput input = MakeGridScoreInput(ys, xs, levels, deviations, meanAll, cy, cx);
        const size_t count = cy.size() * cx.size();
        std::vector<double> scores(count), bounds(count);
        // In two pieces, as the search's chunks call it.
        GridCandidateScores(input, 0, count / 3, onPoint, scores.data(), bounds.data());
        GridCandidateScores(input, count / 3, count, onPoint, scores.data(), bounds.data());
        for (size_t k = 0; k < count; ++k) {
          const double exact = CandidateScore(ys, xs, levels, meanAll, cy[k / cx.size()], cx[k % cx.size()]);
          ++checked;
          if (!std::isfinite(bounds[k])) continue;
          ++finite;
          ASSERT_TRUE(std::isfinite(exact)) << FastScoreTarget() << " case " << ci << " " << k;
          ASSERT_LE(std::fabs(scores[k] - exact), bounds[k]) << FastScoreTarget() << " case " << ci << " " << k;
        }
      }
    }
  });
  // Most candidates get a usable bound: the pass is not vacuous.
  EXPECT_GT(finite, checked / 2);
  // Coordinates float cannot square, or not numbers: no bound at all.
  for (const double bad : {1e16, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    const std::vector<double> ys = {0, 10, bad}, xs = {5, -3, 7}, levels = {-40, -50, -60}, deviations = {10, 0, -10};
    const CGridScoreInput input = MakeGridScoreInput(ys, xs, levels, deviations, -50, {1, 2}, {3, 4});
    std::vector<double> scores(4), bounds(4);
    GridCandidateScores(input, 0, 4, onPoint, scores.data(), bounds.data());
    for (double b : bounds) EXPECT_TRUE(std::isinf(b)) << bad;
  }
}

TEST(FastScores, EveryInstructionSetFindsThePlainWinnerOverManyStations) {
  // Stations of several shapes, each searched on every instruction set: the best
  // candidate is the plain rule's, exact scores are CandidateScore's bit for bit and the
  // rest lie within their bounds; most candidates are ruled out by the grid pass alone.
  CNoise noise(58);
  int targets = 0;
  for (int station = 0; station < 8; ++station) {
    CTesselData doc;
    doc.planarPositions = station % 4 == 3 ? 0 : 1;
    doc.baseStations.resize(1);
    doc.channels.resize(1);
    const int count = 60 + 97 * station;
    const double spread = 200 + 300 * station;
    const double ty = noise.Next(spread / 3);
    const double tx = noise.Next(spread / 3);
    for (int k = 0; k < count; ++k) {
      double y = noise.Next(spread);
      const double x = noise.Next(spread);
      if (station == 5) y = 0.5 * x + noise.Next(2);  // nearly a line
      const double level = (-25 - 2 * station) * std::log10(std::max(1.0, std::hypot(y - ty, x - tx))) - 10 +
                           noise.Next(1 + station);
      if (doc.planarPositions)
        doc.baseStations[0].points.emplace_back(y, x, level, 1);
      else
        doc.baseStations[0].points.push_back(CData(45.1 + y / 111000, 7.4 + x / 78000, level, 1));
    }
    // A strong point on the strongest point's candidate.
    if (station == 2) doc.baseStations[0].points.emplace_back(ty, tx, 0, 1);
    targets = 0;
    ForEachTarget([&] {
      ++targets;
      const CCandidateSearch search = SearchCandidates(doc, doc.baseStations[0]);
      int plainBest = 0;
      double plainScore = 0;
      int coarse = 0;
      for (int c = 0; c < kCandidateCount; ++c) {
        const double exact = PlainScore(search, c);
        if (c == 0 || exact < plainScore) plainBest = c, plainScore = exact;
        const double score = search.scores[size_t(c)];
        const double bound = search.scoreBounds[size_t(c)];
        if (bound == 0) {
          ASSERT_EQ(std::memcmp(&score, &exact, sizeof score), 0) << FastScoreTarget() << " " << station << " " << c;
        } else {
          ASSERT_LE(std::fabs(score - exact), bound) << FastScoreTarget() << " " << station << " " << c;
          coarse += bound > 1e-5 * score;
        }
      }
      EXPECT_EQ(search.best, plainBest) << FastScoreTarget() << " " << station;
      EXPECT_GT(coarse, kCandidateCount / 2) << FastScoreTarget() << " " << station;
    });
  }
  EXPECT_GE(targets, 1);
}
