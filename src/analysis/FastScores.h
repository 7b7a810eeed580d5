// Candidate scores of the location search computed several points per instruction with a
// vectorised logarithm (Highway, the best instruction set of the running processor), each
// with a bound on how far it can lie from the score CandidateScore computes. The search
// decides with the exact scores; these only tell it which candidates need one.
#pragma once

#include <cstddef>
#include <vector>

// A fit set as the fast scorer reads it. The arrays have room for a multiple of
// kFastScorePadding values (the values past n are never read into a result).
struct CFastScoreInput {
  const double* ys = nullptr;
  const double* xs = nullptr;
  const double* levels = nullptr;
  const double* deviations = nullptr;  // level minus the mean level of the fit set
  size_t n = 0;
  double meanAll = 0;          // mean level of all points (the intercept's)
  double sumAbsLevels = 0;     // sum of |level|
  double sumAbsDeviations = 0; // sum of |deviation|
};

constexpr size_t kFastScorePadding = 16;

// Scores candidates (cy[c], cx[c]) for c in [0, count). scores[c] is +infinity with
// bounds[c] = 0 for a candidate closer than `onPoint` to a point of the set (the exact
// score is +infinity too). Otherwise |scores[c] - exact| <= bounds[c], where bounds[c] is
// +infinity when the fast arithmetic cannot vouch for its result (the caller then needs
// the exact score). `work` is the caller's scratch.
void FastCandidateScores(const CFastScoreInput& input, const double* cy, const double* cx, size_t count,
                         double onPoint, double* scores, double* bounds, std::vector<double>& work);

// The candidate grid of a search for a first pass in single precision (twice the lanes,
// and neither a square root nor a division per pair). Its scores come with bounds too,
// loose but proven, which are only meant to rule most candidates out: the search scores
// the others again with FastCandidateScores.
struct CGridScoreInput {
  std::vector<float> dy;          // rows x stride: fl(fl(ys[k] - candidatesY[i])), the exact score's
  std::vector<float> dx;          // cols x stride   differences rounded once more, to float
  std::vector<float> centred;     // fl(fl(level - meanAll)) of every point
  std::vector<float> deviations;  // fl(level - mean level of the fit set)
  std::vector<float> absDeviations;
  size_t n = 0;
  size_t stride = 0;  // n rounded up to a whole number of vectors
  size_t rows = 0;
  size_t cols = 0;
  double meanAll = 0;
  double sumAbsLevels = 0;      // sum |level| (double levels)
  double sumAbsCentred = 0;     // sum |centred[k]|
  double sumAbsDeviations = 0;  // sum |deviations[k]|
  // False when a coordinate is not finite or too large for float squares: every bound
  // is then infinite.
  bool usable = false;
};

// Candidate c = cols * i + j stands at (candidatesY[i], candidatesX[j]); deviations are
// the ones the exact score takes (level minus the fit set's Mean, in double).
CGridScoreInput MakeGridScoreInput(const std::vector<double>& ys, const std::vector<double>& xs,
                                   const std::vector<double>& levels, const std::vector<double>& deviations,
                                   double meanAll, const std::vector<double>& candidatesY,
                                   const std::vector<double>& candidatesX);

// Scores grid candidates [begin, end): |scores[c] - CandidateScore| <= bounds[c]. The bound
// is +infinity for a candidate within about onPoint of a point (the caller decides those
// exactly) or one the single-precision arithmetic cannot vouch for.
void GridCandidateScores(const CGridScoreInput& input, size_t begin, size_t end, double onPoint, double* scores,
                         double* bounds);

// The grid pass's own single-precision helpers, for the tests of the errors its bound
// assumes: log10(q) / 2, and 1 / sqrt(q).
void FastHalfLog10f(const float* in, float* out, size_t n);
void FastInverseSqrtf(const float* in, float* out, size_t n);

// log10 of n values with the same vectorised logarithm (for the tests of its accuracy).
void FastLog10(const double* in, double* out, size_t n);

// Name of the instruction set the fast scorer runs with on this processor.
const char* FastScoreTarget();
