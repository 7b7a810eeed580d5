// The fast paths' guards: worker threads start clean whatever the calling thread's vector
// state, and the vectorised logarithm keeps within the error the score bounds assume.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <hwy/targets.h>

#include "analysis/FastScores.h"
#include "analysis/Fitting.h"
#include "analysis/Parallel.h"
#include "analysis/VectorState.h"
#include "support/SurveyFixtures.h"

namespace {

// Leaves the upper halves of the vector registers dirty, as a library routine that uses
// 256-bit registers without clearing them afterwards would.
void DirtyUpperState() {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx")) __asm__ volatile("vpcmpeqd %%ymm1, %%ymm1, %%ymm1" ::: "xmm1");
#endif
}

// Runs body once for every instruction set this processor has and the build compiled,
// each in turn as the one the fast paths dispatch to.
template <class Body>
void ForEachTarget(const Body& body) {
  for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    body();
  }
  hwy::SetSupportedTargetsForTest(0);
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
      const double exact = CandidateScore(search.fitY, search.fitX, search.fitLevels, search.meanAll,
                                          search.candidatesY[size_t(c / kCandidatesPerAxis)],
                                          search.candidatesX[size_t(c % kCandidatesPerAxis)]);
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
