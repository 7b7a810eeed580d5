// Calibrating a standard propagation model to a survey: the path loss of every averaged
// point (EIRP - level) against its distance from the station, the points a fit should
// trust (distance range, away from the receiver floor, distance bins with enough
// points), a least-squares fit of the model's free constants, and how well the model
// matches before and after (mean error, deviation, RMS, correlation), per station and
// for the stations together.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "analysis/PropagationModels.h"
#include "model/ProjectData.h"

struct CCalibrationSettings {
  PropagationModel model = PropagationModel::HataUrban;
  double mobileHeightM = 1.5;
  // Distances kept, in km; the model's default range when not given.
  std::optional<double> minDistanceKm;
  std::optional<double> maxDistanceKm;
  // Points within `floorMarginDb` of the receiver floor are dropped: the receiver clips
  // there, so their loss is understated. -120 + 4 keeps what the locating search trusts
  // (levels above -116 dBm).
  double floorDbm = -120;
  double floorMarginDb = 4;
  // Distance bins: log-spaced, this many per decade; a bin with fewer points is dropped,
  // so that a few stray points far out do not steer the slope.
  int binsPerDecade = 10;
  int minPointsPerBin = 5;
};

// Why a point takes no part in the fit.
enum class CalibrationDrop { None, Distance, Floor, SparseBin };
const char* CalibrationDropName(CalibrationDrop drop);

// The samples per 40-wavelength window along a station's raw readings (Lee's criterion:
// 36 to 50 samples make a 40-wavelength average within 1 dB of the local mean).
struct CLeeCheck {
  double windowMetres = 0;
  int windows = 0;
  double medianSamples = 0;
  double minSamples = 0;
  double shareBelow = 0;  // share of windows with fewer than 36 samples
  bool met = false;       // the median window has at least 36 samples
};
constexpr int kLeeMinSamples = 36;
constexpr int kLeeMaxSamples = 50;
CLeeCheck CheckLeeCriterion(const CTesselData& doc, int station);

struct CErrorStatistics {
  int count = 0;
  double meanDb = 0;  // predicted level - measured level (= measured loss - predicted loss)
  double stdDevDb = 0;
  double rmsDb = 0;
  double correlation = 0;  // of measured and predicted path loss
};

struct CDistanceBin {
  double fromKm = 0, toKm = 0;
  CErrorStatistics before, after;
};

// One fit: its constants, which of them were free, and the statistics.
struct CCalibrationFit {
  double frequencyMHz = 0;  // the frequency the constants are given at
  CModelConstants defaults{};
  CModelConstants tuned{};
  CModelConstants standardErrors{};  // 0 for a constant that was not free
  std::array<bool, kModelConstantCount> free{};
  CErrorStatistics before, after;
  std::vector<CDistanceBin> bins;
};

struct CCalibrationPoint {
  int station = 0;
  int point = 0;  // index into the station's averaged points
  double distanceKm = 0;
  double levelDbm = 0;
  double pathLossDb = 0;
  double defaultLossDb = 0;  // predicted with the default constants
  double stationLossDb = 0;  // predicted with the station's own fit
  double jointLossDb = 0;    // predicted with the fit of all stations together
  CalibrationDrop drop = CalibrationDrop::None;
};

struct CStationCalibration {
  int station = 0;
  std::string name;
  double frequencyMHz = 0;
  double powerDbm = 0;
  double gainDb = 0;
  double eirpDbm = 0;
  double baseHeightM = 0;
  bool heightAssumed = false;  // no height in the antenna details
  std::vector<std::string> outsideRange;
  int outsideDistanceRange = 0;  // used points outside the model's own distances
  CLeeCheck lee;
  int points = 0;
  int usedPoints = 0;
  CCalibrationFit fit;
};

struct CCalibrationResult {
  bool ok = false;
  std::string error;  // why there is no result
  PropagationModel model = PropagationModel::HataUrban;
  CCalibrationSettings settings;
  double minDistanceKm = 0, maxDistanceKm = 0;
  std::vector<CStationCalibration> stations;
  CCalibrationFit joint;  // all the stations together
  std::vector<CCalibrationPoint> points;
  std::vector<std::string> notes;
};

// The base antenna height assumed when the antenna details give none.
constexpr double kDefaultBaseHeightM = 30;

// Calibrates the model to the given stations, which need a position and a transmit power
// in their antenna details (dBm; the gain in dBi, or dBd when so marked, 0 when not
// given; the height in display units, or marked m or ft). No result (ok false, error saying why) for a station without
// power or position, an empty distance range, fewer points left than constants to fit.
CCalibrationResult CalibrateModel(const CTesselData& doc, const std::vector<int>& stations,
                                  const CCalibrationSettings& settings);

// Least squares of y on the columns of x (row-major, n rows of p): the coefficients and
// their standard errors. False when there are no more rows than columns or the columns
// are not independent.
bool LeastSquares(const std::vector<double>& x, const std::vector<double>& y, int p, std::vector<double>& coefficients,
                  std::vector<double>& standardErrors);
