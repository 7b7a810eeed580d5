// Locating a base station by a candidate search and fitting its log-distance model
// level = slope * log10(distance) + intercept (distance in metres).
#pragma once

#include <vector>

#include "model/ProjectData.h"

constexpr int kCandidatesPerAxis = 31;
constexpr int kCandidateCount = kCandidatesPerAxis * kCandidatesPerAxis;

// The candidate search over a station's averaged points. Candidate c = 31 * i + j stands
// at (candidatesY[i], candidatesX[j]) in the work plane (metres; north and east of the
// box corner when positions are geographic).
struct CCandidateSearch {
  bool geographic = false;
  int strongest = -1;  // index of the strongest point (the first among equals)
  double radius = 0;   // search radius from the strongest level
  double halfY = 0;    // half-windows after capping, work-plane metres
  double halfX = 0;
  double factorY = 1;  // capping factors carried over to the degree grid
  double factorX = 1;
  std::vector<double> planeY;  // work-plane position of every point
  std::vector<double> planeX;
  std::vector<double> candidatesY;
  std::vector<double> candidatesX;
  std::vector<double> degreesY;  // geographic only: the degree grid around the strongest point
  std::vector<double> degreesX;
  std::vector<int> fitSet;  // points taking part in the slope and the gradient
  std::vector<double> fitY;  // their work-plane positions and levels
  std::vector<double> fitX;
  std::vector<double> fitLevels;
  double meanAll = 0;       // mean level of all points
  // One score per candidate, the exact score (CandidateScore) or a fast one within
  // scoreBounds[c] of it; a bound of 0 marks an exact score. Every candidate that could
  // be the best has its exact score. A candidate standing on a point of the fit set
  // (closer than 1 cm: on it but for the rounding of the grid), or one whose score is not
  // a number, scores +infinity and is never preferred.
  std::vector<double> scores;
  std::vector<double> scoreBounds;
  int best = -1;

  // The candidate's position in the data frame: latitude/longitude from the degree grid
  // when geographic, else the work-plane position.
  CDataGeo Position(int candidate) const;
  // The exact score: scores[c] when it is exact, else computed.
  double ExactScore(int candidate) const;
};

// Gradient score of one candidate: regression slope over the fit set, intercept from the
// mean of all points, then the length of the residual-weighted direction sum.
double CandidateScore(const std::vector<double>& ys, const std::vector<double>& xs, const std::vector<double>& levels,
                      double meanAll, double cy, double cx);

// The points the search fits its slope to: those above -116 dBm when there are at least
// 500 of them, else all points.
std::vector<int> SearchFitSet(const std::vector<CData>& points);

// The search without side effects; best is -1 for a station without points.
CCandidateSearch SearchCandidates(const CTesselData& doc, const CAPInfo& station);

// Runs the search and stores the best candidate in the station's position and in
// lastGoodPosition; meanLevelDbm becomes the mean level of all points.
CCandidateSearch LocateStation(CTesselData& doc, int station);

struct CModelFit {
  double slope = 0;
  double intercept = 0;
  double sigma = 0;
  double meanLevel = 0;
  CDataGeo modelPosition;  // the position the model was fitted from
  int tries = 0;           // candidates the plausibility loop moved through
};

// The model from a given position: slope by regression on log10 distance, intercept
// from the means, deviation of the residuals. A point exactly at the position is taken
// to be 1e-20 m away.
CModelFit FitStationModel(const CTesselData& doc, const CAPInfo& station, const CDataGeo& position);

// GPS model after locating: starts at the station's position; with a search, moves on
// through the next best candidates (by exact score, the lowest index among equals) while
// -19 < slope < 15 (at most 961 tries). The station's position is not changed.
CModelFit FitLocatedModel(const CTesselData& doc, const CAPInfo& station, const CCandidateSearch* search);

// CSD model plausibility.
inline bool PlausibleCsdSlope(double slope) { return -100 < slope && slope < -10; }
