/*
 * Fits the propagation model's constants to measured path loss and reports how far the fit
 * improves on the defaults. CalibrateModel validates the settings and stations and reads each
 * station's power, gain and height from its antenna details through Quantity. It turns each
 * averaged point into a distance and a path loss (EIRP minus level), then drops points by
 * distance, level floor and sparse distance bin. LeastSquares then regresses measured minus
 * default loss on the terms of the free constants, once per station and once for all stations
 * together. Judge scores each fit in all and per logarithmic distance bin, and CheckLeeCriterion's
 * samples per window feed the notes.
 */
#include "analysis/Calibration.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <cmath>
#include <map>
#include <set>

#include "analysis/Distance.h"
#include "model/NumberText.h"

namespace {

constexpr double kSpeedOfLight = 299792458.0;

// Names a station for messages as "name (station 3)", with "(no name)" for an empty name; s must
// be a valid index.
std::string StationText(const CTesselData& doc, int s) {
  const std::string& name = doc.baseStations[size_t(s)].name;
  return (name.empty() ? std::string("(no name)") : name) + " (station " + std::to_string(s) + ")";
}

std::string List(const std::vector<std::string>& items) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) text += (i ? ", " : "") + items[i];
  return text;
}

// Errors are measured minus predicted, and predicted must be at least as long as measured.
// Example: measured {100, 110} and predicted {98, 112} give errors 2 and −2. That is mean 0, RMS
// 2, standard deviation √8 ≈ 2.83 (divided by n − 1) and correlation 70 / √(50 × 98) = 1. With no
// values only the count, 0, is set.
CErrorStatistics Statistics(const std::vector<double>& measured, const std::vector<double>& predicted) {
  CErrorStatistics s;
  const size_t n = measured.size();
  s.count = int(n);
  if (n == 0) return s;
  double sum = 0, squares = 0, sumM = 0, sumP = 0;
  for (size_t i = 0; i < n; ++i) {
    const double e = measured[i] - predicted[i];
    sum += e;
    squares += e * e;
    sumM += measured[i];
    sumP += predicted[i];
  }
  s.meanDb = sum / double(n);
  s.rmsDb = std::sqrt(squares / double(n));
  double deviations = 0, mm = 0, pp = 0, mp = 0;
  const double meanM = sumM / double(n), meanP = sumP / double(n);
  for (size_t i = 0; i < n; ++i) {
    const double e = measured[i] - predicted[i] - s.meanDb;
    deviations += e * e;
    mm += (measured[i] - meanM) * (measured[i] - meanM);
    pp += (predicted[i] - meanP) * (predicted[i] - meanP);
    mp += (measured[i] - meanM) * (predicted[i] - meanP);
  }
  // A single value has no spread, so its deviation is 0 rather than a division by zero; a constant
  // series gives correlation 0.
  s.stdDevDb = n > 1 ? std::sqrt(deviations / double(n - 1)) : 0;
  s.correlation = mm > 0 && pp > 0 ? mp / std::sqrt(mm * pp) : 0;
  return s;
}

// Bins are equal steps of log10 distance. With 5 per decade, 2 km gives floor(0.301 × 5) = 1, the
// bin from 10^(1/5) ≈ 1.58 to 10^(2/5) ≈ 2.51 km. The 1e-9 keeps a distance on a bin edge, such as
// 10 km, from falling one bin low through rounding. Callers pass only distances inside the
// calibration range, which starts above 0.
int BinOf(double distanceKm, int perDecade) { return int(std::floor(std::log10(distanceKm) * perDecade + 1e-9)); }

// The statistics of one fit over its points, in all and per distance bin.
void Judge(CCalibrationFit& fit, const std::vector<const CCalibrationPoint*>& points, bool joint, int perDecade) {
  std::vector<double> measured, before, after;
  // The map keeps bins in ascending distance order; each holds the measured, default and tuned
  // losses, in that order.
  std::map<int, std::array<std::vector<double>, 3>> bins;
  for (const CCalibrationPoint* p : points) {
    const double tuned = joint ? p->jointLossDb : p->stationLossDb;
    measured.push_back(p->pathLossDb);
    before.push_back(p->defaultLossDb);
    after.push_back(tuned);
    auto& bin = bins[BinOf(p->distanceKm, perDecade)];
    bin[0].push_back(p->pathLossDb);
    bin[1].push_back(p->defaultLossDb);
    bin[2].push_back(tuned);
  }
  fit.before = Statistics(measured, before);
  fit.after = Statistics(measured, after);
  fit.bins.clear();
  for (const auto& [b, values] : bins) {
    CDistanceBin bin;
    bin.fromKm = std::pow(10.0, double(b) / perDecade);
    bin.toKm = std::pow(10.0, double(b + 1) / perDecade);
    bin.before = Statistics(values[0], values[1]);
    bin.after = Statistics(values[0], values[2]);
    fit.bins.push_back(bin);
  }
}

// Sorts its own copy; an even count averages the middle two, so {1, 2, 3, 10} gives 2.5, and an
// empty list gives 0.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A number as typed into the antenna details, with an optional unit after it ("43 dBm",
// "12 dBi", "30 m"); `units` lists the units taken, each with the factor and offset that
// bring it to the first one. Nothing for other text.
struct CUnit {
  const char* name;
  double factor;
  double offset;
};
// Trailing blanks and tabs are trimmed, the trailing run of letters is the unit word, and the text
// before it must parse as a finite number. Units match without regard to case. Examples: "12 dBd"
// gives 12 + 2.15 = 14.15, "100 ft" gives 30.48, and a bare "30" with bareFactor 0.3048 gives
// 9.144.
std::optional<double> Quantity(const std::string& text, std::initializer_list<CUnit> units, double bareFactor = 1) {
  const size_t end = text.find_last_not_of(" \t");
  if (end == std::string::npos) return std::nullopt;
  size_t numberEnd = end + 1;
  while (numberEnd > 0 && std::isalpha(static_cast<unsigned char>(text[numberEnd - 1]))) --numberEnd;
  const std::string word = text.substr(numberEnd, end + 1 - numberEnd);
  const std::optional<double> number = ParseNumber(std::string_view(text).substr(0, numberEnd));
  if (!number || !std::isfinite(*number)) return std::nullopt;
  if (word.empty()) return *number * bareFactor;
  for (const CUnit& u : units) {
    std::string lower = word, name = u.name;
    for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    for (char& ch : name) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    if (lower == name) return *number * u.factor + u.offset;
  }
  return std::nullopt;
}

// x is row-major with one row of free terms per point, so its size is points × free constants.
struct CFitInput {
  std::vector<double> x;  // rows of the free terms
  std::vector<double> y;  // measured loss - default loss
};

}  // namespace

const char* CalibrationDropName(CalibrationDrop drop) {
  switch (drop) {
    case CalibrationDrop::None: return "";
    case CalibrationDrop::Distance: return "distance";
    case CalibrationDrop::Floor: return "floor";
    case CalibrationDrop::SparseBin: return "sparse-bin";
  }
  return "";
}

// Solves min |X c − y| for p columns, with X row-major and n = y.size() rows. It needs more rows
// than columns and refuses any non-finite result. It also refuses a column that is nearly zero
// once the earlier columns are taken out. For a single column of ones the coefficient is the mean
// of y and its standard error √(variance / n).
bool LeastSquares(const std::vector<double>& x, const std::vector<double>& y, int p, std::vector<double>& coefficients,
                  std::vector<double>& standardErrors) {
  const size_t n = y.size();
  const size_t m = size_t(std::max(p, 0));
  if (m == 0 || n <= m || x.size() != n * m) return false;
  // Householder QR: the normal equations would square the condition of columns such as
  // log d and log Heff log d, which lie close together when heights differ little.
  std::vector<double> a = x;
  std::vector<double> b = y;
  std::vector<double> columnNorms(m, 0);
  for (size_t j = 0; j < m; ++j) {
    for (size_t i = 0; i < n; ++i) columnNorms[j] += a[i * m + j] * a[i * m + j];
    columnNorms[j] = std::sqrt(columnNorms[j]);
  }
  std::vector<double> v(n);
  for (size_t k = 0; k < m; ++k) {
    double norm = 0;
    for (size_t i = k; i < n; ++i) norm += a[i * m + k] * a[i * m + k];
    norm = std::sqrt(norm);
    // The negated comparison also refuses a NaN norm; the threshold is relative to the column's
    // full norm, so the scale of a term does not matter.
    if (!(norm > 1e-10 * columnNorms[k]) || !std::isfinite(norm)) return false;
    // Alpha takes the sign opposite the diagonal, so v's first entry adds magnitudes rather than
    // cancelling them.
    const double alpha = a[k * m + k] > 0 ? -norm : norm;
    double vv = 0;
    for (size_t i = k; i < n; ++i) {
      v[i] = a[i * m + k] - (i == k ? alpha : 0);
      vv += v[i] * v[i];
    }
    // One reflection routine serves both the matrix columns and the right-hand side through an
    // accessor that returns a reference; columns before k are already reduced and left alone.
    auto reflect = [&](auto at) {
      double dot = 0;
      for (size_t i = k; i < n; ++i) dot += v[i] * at(i);
      const double f = 2 * dot / vv;
      for (size_t i = k; i < n; ++i) at(i) -= f * v[i];
    };
    for (size_t j = k; j < m; ++j) reflect([&](size_t i) -> double& { return a[i * m + j]; });
    reflect([&](size_t i) -> double& { return b[i]; });
  }
  // R c = (Q^T y)[0..m), back substitution; R^-1 for the covariance.
  coefficients.assign(m, 0);
  // After the loop the upper triangle of a is R, and the first m entries of b are Q^T y.
  for (size_t k = m; k-- > 0;) {
    double s = b[k];
    for (size_t j = k + 1; j < m; ++j) s -= a[k * m + j] * coefficients[j];
    coefficients[k] = s / a[k * m + k];
  }
  double rss = 0;
  // The entries of Q^T y past m are the residual's components, so their squares sum to the
  // residual sum of squares, with n − m degrees of freedom.
  for (size_t i = m; i < n; ++i) rss += b[i] * b[i];
  const double variance = rss / double(n - m);
  std::vector<double> inverse(m * m, 0);  // R^-1, upper triangular
  // R^-1 is built column by column, from the diagonal upwards.
  for (size_t c = 0; c < m; ++c) {
    inverse[c * m + c] = 1 / a[c * m + c];
    for (size_t r = c; r-- > 0;) {
      double s = 0;
      for (size_t j = r + 1; j <= c; ++j) s += a[r * m + j] * inverse[j * m + c];
      inverse[r * m + c] = -s / a[r * m + r];
    }
  }
  // (X^T X)^-1 = R^-1 R^-T: the diagonal is the squared norm of each row of R^-1.
  standardErrors.assign(m, 0);
  for (size_t r = 0; r < m; ++r) {
    double s = 0;
    for (size_t c = r; c < m; ++c) s += inverse[r * m + c] * inverse[r * m + c];
    standardErrors[r] = std::sqrt(variance * s);
  }
  for (double c : coefficients)
    if (!std::isfinite(c)) return false;
  return true;
}

// 40 wavelengths at 900 MHz is 40 × 299792458 / 9e8 ≈ 13.3 m. A station out of range, without a
// positive frequency or without readings returns the check as constructed.
CLeeCheck CheckLeeCriterion(const CTesselData& doc, int station) {
  CLeeCheck lee;
  if (station < 0 || size_t(station) >= doc.baseStations.size()) return lee;
  const CAPInfo& bs = doc.baseStations[size_t(station)];
  if (!(bs.frequencyMHz > 0) || bs.rawReadings.empty()) return lee;
  lee.windowMetres = 40 * kSpeedOfLight / (bs.frequencyMHz * 1e6);
  // Consecutive windows along the readings, each closed by the first reading 40 wavelengths
  // or more from its first one, as the averaging cuts its segments. Readings share the
  // position of their GPS fix, so a window spans whole fixes: its samples are scaled to
  // 40 wavelengths by the distance it spans. The open window at the end is left out
  // unless it is the only one.
  std::vector<double> samples;
  const CData* start = &bs.rawReadings.front();
  double count = 0;
  for (const CData& r : bs.rawReadings) {
    const double spanned = PositionDistance(doc, start->y, start->x, r.y, r.x);
    // Example: with a 13.3 m window, 60 samples over a span of 20 m count as 60 × 13.3 / 20 ≈ 40.
    // The reading that closes a window starts the next one and its count goes there; negative
    // counts add nothing.
    if (spanned >= lee.windowMetres) {
      samples.push_back(count * lee.windowMetres / spanned);
      start = &r;
      count = 0;
    }
    count += std::max(r.count, 0);
  }
  if (samples.empty()) samples.push_back(count);
  lee.windows = int(samples.size());
  lee.medianSamples = Median(samples);
  lee.minSamples = *std::min_element(samples.begin(), samples.end());
  int below = 0;
  for (double s : samples) below += s < kLeeMinSamples ? 1 : 0;
  lee.shareBelow = double(below) / double(samples.size());
  // Only the median decides the criterion; the minimum and the share below the limit are reported
  // alongside it.
  lee.met = lee.medianSamples >= kLeeMinSamples;
  return lee;
}

CCalibrationResult CalibrateModel(const CTesselData& doc, const std::vector<int>& stationList,
                                  const CCalibrationSettings& settings) {
  CCalibrationResult result;
  result.model = settings.model;
  result.settings = settings;
  // The model's default distance range applies unless the settings give a bound.
  const auto [defaultMin, defaultMax] = DefaultCalibrationDistanceKm(settings.model);
  result.minDistanceKm = settings.minDistanceKm.value_or(defaultMin);
  result.maxDistanceKm = settings.maxDistanceKm.value_or(defaultMax);
  // Every refusal clears the stations and points, so a failed result carries only the error.
  auto refuse = [&](const std::string& text) {
    result.ok = false;
    result.error = text;
    result.stations.clear();
    result.points.clear();
    return result;
  };
  // The negated comparisons refuse NaN as well as values out of order.
  if (!(result.minDistanceKm > 0) || !(result.maxDistanceKm > result.minDistanceKm) ||
      !std::isfinite(result.maxDistanceKm))
    return refuse("The calibration distance range " + FormatNumber("%g", result.minDistanceKm) + "-" +
                  FormatNumber("%g", result.maxDistanceKm) +
                  " km is empty: give a lowest distance above 0 and a highest one above it.");
  if (!(settings.mobileHeightM > 0) || !std::isfinite(settings.mobileHeightM))
    return refuse("The mobile antenna height " + FormatNumber("%g", settings.mobileHeightM) +
                  " m is not a height: give one above 0.");
  if (settings.binsPerDecade < 1 || settings.minPointsPerBin < 0 || !std::isfinite(settings.floorDbm) ||
      !std::isfinite(settings.floorMarginDb))
    return refuse("The calibration filters are not valid.");

  std::vector<int> stations;
  // Duplicates are dropped while keeping the first order, so a station listed twice does not weigh
  // its points twice.
  for (int s : stationList)
    if (std::find(stations.begin(), stations.end(), s) == stations.end()) stations.push_back(s);
  if (stations.empty()) return refuse("No station is selected for the calibration.");
  for (int s : stations)
    if (s < 0 || size_t(s) >= doc.baseStations.size())
      return refuse("Station " + std::to_string(s) + " does not exist.");

  // The antenna details: power (needed), gain (0 dBi when not given) and height (display
  // units; 30 m when not given).
  std::vector<std::string> noPower, noPosition;
  // Metres per display unit, or 1 when the document gives none; a bare height number is scaled by
  // it.
  const double unit = doc.metresPerUnit > 0 ? doc.metresPerUnit : 1.0;
  std::vector<std::string> heightsInFeet;
  for (int s : stations) {
    const CAPInfo& bs = doc.baseStations[size_t(s)];
    // A station past the end of apFiles gets a default CApFile.
    const CApFile ap = size_t(s) < doc.apFiles.size() ? doc.apFiles[size_t(s)] : CApFile();
    CStationCalibration c;
    c.station = s;
    c.name = bs.name;
    c.frequencyMHz = bs.frequencyMHz;
    const std::optional<double> power = Quantity(ap.power, {{"dBm", 1, 0}});
    // Missing power and position are collected over the stations, so one refusal can name every
    // station lacking them, unless a refusal inside this loop comes first.
    if (!power) noPower.push_back(StationText(doc, s));
    if (!StationHasPosition(doc, size_t(s))) noPosition.push_back(StationText(doc, s));
    c.powerDbm = power.value_or(0);
    if (ap.antenna.find_first_not_of(" \t") != std::string::npos) {
      // A dipole's gain is 2.15 dBi.
      const std::optional<double> gain = Quantity(ap.antenna, {{"dBi", 1, 0}, {"dB", 1, 0}, {"dBd", 1, 2.15}});
      if (!gain)
        return refuse("The antenna gain \"" + ap.antenna + "\" of " + StationText(doc, s) +
                      " is not a number of dBi (or dBd).");
      c.gainDb = *gain;
    }
    // EIRP in dBm: 43 dBm of power and 12 dBi of gain give 55 dBm.
    c.eirpDbm = c.powerDbm + c.gainDb;
    if (ap.height.find_first_not_of(" \t") != std::string::npos) {
      // Heights take m, ft or a bare number; zero and negative heights are refused.
      const std::optional<double> height = Quantity(ap.height, {{"m", 1, 0}, {"ft", 0.3048, 0}}, unit);
      if (!height || !(*height > 0))
        return refuse("The antenna height \"" + ap.height + "\" of " + StationText(doc, s) +
                      " is not a height above 0.");
      c.baseHeightM = *height;
      // A bare number is in the display unit; feet are easily taken for metres.
      if (unit != 1.0 && ParseNumber(ap.height)) heightsInFeet.push_back(StationText(doc, s));
    } else {
      c.baseHeightM = kDefaultBaseHeightM;
      c.heightAssumed = true;
    }
    // The frequency is checked only after the antenna details, so a gain or height refusal comes
    // first.
    if (!(bs.frequencyMHz > 0)) return refuse(StationText(doc, s) + " has no frequency.");
    c.outsideRange = OutsideModelRange(settings.model, bs.frequencyMHz, c.baseHeightM, settings.mobileHeightM);
    c.lee = CheckLeeCriterion(doc, s);
    result.stations.push_back(c);
  }
  if (!noPower.empty())
    return refuse("No transmit power in the antenna details of " + List(noPower) +
                  ": the path loss needs it (EIRP = power + gain).");
  if (!noPosition.empty())
    return refuse("No position for " + List(noPosition) + ": the distances need it (locate or place the station).");

  // Path loss and the filters, station by station.
  const double keepAbove = settings.floorDbm + settings.floorMarginDb;
  const CModelRange range = ModelRange(settings.model);
  for (CStationCalibration& c : result.stations) {
    const CAPInfo& bs = doc.baseStations[size_t(c.station)];
    const CModelConstants defaults = DefaultConstants(settings.model, c.frequencyMHz, settings.mobileHeightM);
    const size_t first = result.points.size();
    for (size_t k = 0; k < bs.points.size(); ++k) {
      const CData& point = bs.points[k];
      CCalibrationPoint p;
      p.station = c.station;
      p.point = int(k);
      p.distanceKm = PositionDistance(doc, bs.position.y, bs.position.x, point.y, point.x) / 1000;
      p.levelDbm = point.rssiDbm;
      // Path loss is EIRP minus received level: 55 dBm and −90 dBm give 145 dB.
      p.pathLossDb = c.eirpDbm - point.rssiDbm;
      // A point at distance 0 gets no default loss; the distance filter drops it, since its range
      // starts above 0.
      if (p.distanceKm > 0)
        p.defaultLossDb = PathLossDb(defaults, p.distanceKm, c.baseHeightM, settings.mobileHeightM);
      // Distance is tested before the floor, so a point failing both is marked Distance; NaN
      // distances are dropped too.
      if (!(p.distanceKm >= result.minDistanceKm && p.distanceKm <= result.maxDistanceKm))
        p.drop = CalibrationDrop::Distance;
      else if (!(point.rssiDbm > keepAbove))
        p.drop = CalibrationDrop::Floor;
      result.points.push_back(p);
    }
    // Bins are counted per station over its points that survived the first two filters, so the
    // sparse-bin rule applies within each station.
    std::map<int, int> binCounts;
    for (size_t i = first; i < result.points.size(); ++i)
      if (result.points[i].drop == CalibrationDrop::None)
        ++binCounts[BinOf(result.points[i].distanceKm, settings.binsPerDecade)];
    for (size_t i = first; i < result.points.size(); ++i) {
      CCalibrationPoint& p = result.points[i];
      // Example: with at least 3 points per bin, a bin holding 2 surviving points loses both.
      if (p.drop == CalibrationDrop::None && binCounts[BinOf(p.distanceKm, settings.binsPerDecade)] <
                                                 settings.minPointsPerBin)
        p.drop = CalibrationDrop::SparseBin;
      c.points += 1;
      if (p.drop != CalibrationDrop::None) continue;
      c.usedPoints += 1;
      // A model range with no upper distance counts nothing; points outside the range still take
      // part in the fit and only give a note.
      if (range.maxDistanceKm > 0 && (p.distanceKm < range.minDistanceKm || p.distanceKm > range.maxDistanceKm))
        c.outsideDistanceRange += 1;
    }
  }
  int used = 0;
  for (const CStationCalibration& c : result.stations) used += c.usedPoints;
  const std::string filters = "distances " + FormatNumber("%g", result.minDistanceKm) + "-" +
                              FormatNumber("%g", result.maxDistanceKm) + " km, levels above " +
                              FormatNumber("%g", keepAbove) + " dBm, at least " +
                              std::to_string(settings.minPointsPerBin) + " points per distance bin";
  if (used == 0) return refuse("No point is left after the calibration filters (" + filters + ").");

  // The free constants: K1 and K2; K3 and K5 as well when the macro form is fitted to
  // stations at different heights (one height cannot tell them from K1 and K2).
  std::set<double> heights;
  for (const CStationCalibration& c : result.stations) heights.insert(c.baseHeightM);
  // The flags follow the model's constant order; only the first two are fitted per station.
  std::array<bool, kModelConstantCount> stationFree{true, true, false, false, false};
  std::array<bool, kModelConstantCount> jointFree = stationFree;
  if (settings.model == PropagationModel::Macro && heights.size() > 1) jointFree[2] = jointFree[3] = true;
  auto freeCount = [](const std::array<bool, kModelConstantCount>& free) {
    return int(std::count(free.begin(), free.end(), true));
  };
  // LeastSquares needs more rows than columns, so a station with two free constants needs at least
  // three points left.
  for (const CStationCalibration& c : result.stations)
    if (c.usedPoints <= freeCount(stationFree))
      return refuse(StationText(doc, c.station) + " has " + std::to_string(c.usedPoints) +
                    " points left after the calibration filters (" + filters + "); a fit of " +
                    std::to_string(freeCount(stationFree)) + " constants needs at least " +
                    std::to_string(freeCount(stationFree) + 1) + ".");

  // Terms of the free constants are appended in constant order, the same order solve walks to map
  // the coefficients back.
  auto rowOf = [&](const CCalibrationPoint& p, const CStationCalibration& c,
                   const std::array<bool, kModelConstantCount>& free, std::vector<double>& x) {
    const CModelConstants terms = ModelTerms(p.distanceKm, c.baseHeightM, settings.mobileHeightM);
    for (int j = 0; j < kModelConstantCount; ++j)
      if (free[size_t(j)]) x.push_back(terms[size_t(j)]);
  };
  // The target is measured minus default loss, so each coefficient is a correction added to the
  // default constant; constants that are not free keep their defaults.
  auto solve = [&](const CFitInput& in, const std::array<bool, kModelConstantCount>& free, CCalibrationFit& fit) {
    std::vector<double> delta, errors;
    if (!LeastSquares(in.x, in.y, freeCount(free), delta, errors)) return false;
    fit.free = free;
    fit.tuned = fit.defaults;
    size_t at = 0;
    for (int j = 0; j < kModelConstantCount; ++j) {
      if (!free[size_t(j)]) continue;
      fit.tuned[size_t(j)] += delta[at];
      fit.standardErrors[size_t(j)] = errors[at];
      ++at;
    }
    return true;
  };

  // These pointers into result.stations stay valid because the station list is not resized after
  // this.
  std::map<int, const CStationCalibration*> byStation;
  for (const CStationCalibration& c : result.stations) byStation[c.station] = &c;
  // Each station on its own.
  for (CStationCalibration& c : result.stations) {
    c.fit.frequencyMHz = c.frequencyMHz;
    c.fit.defaults = DefaultConstants(settings.model, c.frequencyMHz, settings.mobileHeightM);
    CFitInput in;
    std::vector<const CCalibrationPoint*> mine;
    for (const CCalibrationPoint& p : result.points) {
      if (p.station != c.station || p.drop != CalibrationDrop::None) continue;
      rowOf(p, c, stationFree, in.x);
      in.y.push_back(p.pathLossDb - p.defaultLossDb);
      mine.push_back(&p);
    }
    if (!solve(in, stationFree, c.fit))
      return refuse("The points of " + StationText(doc, c.station) +
                    " cannot be fitted: they all lie at one distance.");
    // Every point of the station with a positive distance gets a tuned loss, dropped points
    // included, while Judge scores only the used ones.
    for (CCalibrationPoint& p : result.points)
      if (p.station == c.station && p.distanceKm > 0)
        p.stationLossDb = PathLossDb(c.fit.tuned, p.distanceKm, c.baseHeightM, settings.mobileHeightM);
    Judge(c.fit, mine, false, settings.binsPerDecade);
  }

  // All of them together, the constants given at their mean frequency.
  double frequencies = 0;
  for (const CStationCalibration& c : result.stations) frequencies += c.frequencyMHz;
  CCalibrationFit& joint = result.joint;
  // Example: stations at 900 and 1800 MHz fit the joint constants against the defaults at 1350
  // MHz.
  joint.frequencyMHz = frequencies / double(result.stations.size());
  joint.defaults = DefaultConstants(settings.model, joint.frequencyMHz, settings.mobileHeightM);
  CFitInput in;
  std::vector<const CCalibrationPoint*> all;
  for (const CCalibrationPoint& p : result.points) {
    if (p.drop != CalibrationDrop::None) continue;
    rowOf(p, *byStation[p.station], jointFree, in.x);
    in.y.push_back(p.pathLossDb - p.defaultLossDb);
    all.push_back(&p);
  }
  // The count check repeats the LeastSquares precondition so that the refusal can state the
  // numbers.
  if (used <= freeCount(jointFree) || !solve(in, jointFree, joint))
    return refuse("The points of the stations together cannot be fitted (" + std::to_string(used) + " points for " +
                  std::to_string(freeCount(jointFree)) + " constants).");
  // Each point is predicted at its own station's frequency: the fitted corrections are
  // added to that station's defaults.
  for (CCalibrationPoint& p : result.points) {
    if (!(p.distanceKm > 0)) continue;
    const CStationCalibration& c = *byStation[p.station];
    CModelConstants k = c.fit.defaults;
    // Example: if the joint fit moves the first constant 3 dB above its default at the mean
    // frequency, each station's points use that station's own default plus 3.
    for (int j = 0; j < kModelConstantCount; ++j) k[size_t(j)] += joint.tuned[size_t(j)] - joint.defaults[size_t(j)];
    p.jointLossDb = PathLossDb(k, p.distanceKm, c.baseHeightM, settings.mobileHeightM);
  }
  Judge(joint, all, true, settings.binsPerDecade);

  // Notes are advice only; result.ok is set true whatever they say.
  if (!heightsInFeet.empty())
    result.notes.push_back("The antenna heights of " + List(heightsInFeet) +
                           " are read in feet, the display unit (mark them \"m\" for metres).");
  if (settings.model == PropagationModel::Macro) {
    if (heights.size() < 2)
      result.notes.push_back("K3 and K5 keep their defaults: every station has the same antenna height.");
    result.notes.push_back("K6 keeps its default: every point has the same mobile height.");
  }
  for (const CStationCalibration& c : result.stations) {
    if (c.heightAssumed)
      result.notes.push_back(StationText(doc, c.station) + ": no antenna height given; " +
                             FormatNumber("%g", kDefaultBaseHeightM) + " m assumed.");
    if (!c.outsideRange.empty())
      result.notes.push_back(StationText(doc, c.station) + ": outside the model's range: " + List(c.outsideRange) +
                             ".");
    if (c.outsideDistanceRange > 0)
      result.notes.push_back(StationText(doc, c.station) + ": " + std::to_string(c.outsideDistanceRange) +
                             " points lie outside the model's distances " + FormatNumber("%g", range.minDistanceKm) +
                             "-" + FormatNumber("%g", range.maxDistanceKm) + " km.");
    if (c.lee.windows > 0 && !c.lee.met)
      result.notes.push_back(StationText(doc, c.station) + ": " + FormatNumber("%.0f", c.lee.medianSamples) +
                             " samples per 40-wavelength window (median), fewer than the " +
                             std::to_string(kLeeMinSamples) + " the averaging needs: drive slower or sample faster.");
  }
  result.ok = true;
  return result;
}
