/*
 * Maps each propagation model to one table row and to the five constants of the shared form, so a
 * path loss is the sum of each constant times its term. DefaultConstants moves every frequency
 * part of a formula, and the large-city height correction, into K1; PathLossDb then multiplies the
 * constants by ModelTerms. ModelRange supplies the bounds that OutsideModelRange checks a
 * frequency and the antenna heights against.
 */
#include "analysis/PropagationModels.h"

#include <cmath>

#include "model/NumberText.h"

namespace {

struct CModelInfo {
  PropagationModel model;
  const char* name;
  const char* title;
  const char* formula;
};

// The row order is the order PropagationModels returns, and Info falls back to the first row.
const CModelInfo kModels[] = {
    {PropagationModel::FreeSpace, "free-space", "Free space", "L = 32.45 + 20 log f + 20 log d"},
    {PropagationModel::HataUrban, "hata-urban", "Okumura-Hata, urban (small/medium city)",
     "L = 69.55 + 26.16 log f - 13.82 log hb - a(hm) + (44.9 - 6.55 log hb) log d, "
     "a(hm) = (1.1 log f - 0.7) hm - (1.56 log f - 0.8)"},
    {PropagationModel::HataUrbanLarge, "hata-urban-large", "Okumura-Hata, urban (large city)",
     "L = 69.55 + 26.16 log f - 13.82 log hb - a(hm) + (44.9 - 6.55 log hb) log d, "
     "a(hm) = 3.2 (log 11.75 hm)^2 - 4.97 (f > 300 MHz), 8.29 (log 1.54 hm)^2 - 1.1 (f <= 300 MHz)"},
    {PropagationModel::HataSuburban, "hata-suburban", "Okumura-Hata, suburban",
     "L = L(urban) - 2 (log (f / 28))^2 - 5.4"},
    {PropagationModel::HataOpen, "hata-open", "Okumura-Hata, open area",
     "L = L(urban) - 4.78 (log f)^2 + 18.33 log f - 40.94"},
    {PropagationModel::Cost231, "cost231", "COST-231 Hata, medium city and suburban",
     "L = 46.3 + 33.9 log f - 13.82 log hb - a(hm) + (44.9 - 6.55 log hb) log d"},
    {PropagationModel::Cost231Metro, "cost231-metro", "COST-231 Hata, metropolitan centre",
     "L = 46.3 + 33.9 log f - 13.82 log hb - a(hm) + (44.9 - 6.55 log hb) log d + 3"},
    {PropagationModel::Macro, "macro", "Macro model (K1 ... K6)",
     "L = K1 + K2 log d + K3 log Heff + K5 log Heff log d + K6 Hms"},
};

// Linear search of the table; a value with no row gets the free-space row.
const CModelInfo& Info(PropagationModel model) {
  for (const CModelInfo& info : kModels)
    if (info.model == model) return info;
  return kModels[0];
}

// The mobile-antenna correction of the small and medium city (also COST-231's), split
// into its constant part and its factor of hm.
double SmallCityHeightFactor(double logF) { return 1.1 * logF - 0.7; }
double SmallCityHeightConstant(double logF) { return 1.56 * logF - 0.8; }

// Switches form at 300 MHz. At 900 MHz and hm = 1.5 m, t = log10 17.625 = 1.246, and 3.2 t^2 -
// 4.97 comes to about 0 dB.
double LargeCityCorrection(double frequencyMHz, double mobileHeightM) {
  if (frequencyMHz <= 300) {
    const double t = std::log10(1.54 * mobileHeightM);
    return 8.29 * t * t - 1.1;
  }
  const double t = std::log10(11.75 * mobileHeightM);
  return 3.2 * t * t - 4.97;
}

// Empty when the value lies in [low, high] or both bounds are 0 or less; otherwise one phrase,
// such as "frequency 900 MHz is outside 1500-2000 MHz" for a COST-231 model.
std::string Range(const char* what, double value, const char* unit, double low, double high, const char* format) {
  if (low <= 0 && high <= 0) return {};
  if (value >= low && value <= high) return {};
  return std::string(what) + " " + FormatNumber(format, value) + " " + unit + " is outside " +
         FormatNumber(format, low) + "-" + FormatNumber(format, high) + " " + unit;
}

}  // namespace

const std::vector<PropagationModel>& PropagationModels() {
  static const std::vector<PropagationModel> all = [] {
    std::vector<PropagationModel> list;
    for (const CModelInfo& info : kModels) list.push_back(info.model);
    return list;
  }();
  return all;
}

const char* PropagationModelName(PropagationModel model) { return Info(model).name; }
const char* PropagationModelTitle(PropagationModel model) { return Info(model).title; }
const char* PropagationModelFormula(PropagationModel model) { return Info(model).formula; }

// Exact, case-sensitive match on the short name; with no match the output is left untouched.
bool ParsePropagationModel(std::string_view name, PropagationModel& model) {
  for (const CModelInfo& info : kModels) {
    if (name == info.name) {
      model = info.model;
      return true;
    }
  }
  return false;
}

const char* ModelConstantName(int index) {
  static const char* const names[kModelConstantCount] = {"K1", "K2", "K3", "K5", "K6"};
  return index >= 0 && index < kModelConstantCount ? names[index] : "";
}

CModelConstants ModelTerms(double distanceKm, double baseHeightM, double mobileHeightM) {
  const double logD = std::log10(distanceKm);
  const double logH = std::log10(baseHeightM);
  return {1.0, logD, logH, logH * logD, mobileHeightM};
}

// Every frequency term and every part of a(hm) that is not a multiple of hm goes into K1, and the
// hm multiple into K6. For urban Hata at 900 MHz, log f = 2.954, K1 = 69.55 + 77.28 + 3.81 =
// 150.64 and K6 = -2.55.
CModelConstants DefaultConstants(PropagationModel model, double frequencyMHz, double mobileHeightM) {
  const double logF = std::log10(frequencyMHz);
  if (model == PropagationModel::FreeSpace) {
    // 20 log10(4 pi / c) for d in km and f in MHz: 32.45 dB.
    const double k1 = 20 * std::log10(4 * 3.14159265358979323846 * 1e9 / 299792458.0);
    // Free space has only the log d term; at 1000 MHz K1 = 92.45 dB, the loss at 1 km.
    return {k1 + 20 * logF, 20, 0, 0, 0};
  }
  // Only the two COST-231 variants take the 46.3 + 33.9 log f base; every other model, Macro
  // included, starts from Hata's.
  const bool cost = model == PropagationModel::Cost231 || model == PropagationModel::Cost231Metro;
  CModelConstants k{};
  k[0] = cost ? 46.3 + 33.9 * logF : 69.55 + 26.16 * logF;
  k[1] = 44.9;
  k[2] = -13.82;
  k[3] = -6.55;
  // This a(hm) is not linear in hm, so it is evaluated at the given mobile height and folded whole
  // into K1, with K6 at 0.
  if (model == PropagationModel::HataUrbanLarge) {
    k[0] -= LargeCityCorrection(frequencyMHz, mobileHeightM);
    k[4] = 0;
  } else {
    // The minus sign of - a(hm) adds the constant part to K1 and makes the hm factor negative.
    k[0] += SmallCityHeightConstant(logF);
    k[4] = -SmallCityHeightFactor(logF);
  }
  if (model == PropagationModel::HataSuburban) {
    const double t = std::log10(frequencyMHz / 28);
    k[0] -= 2 * t * t + 5.4;
  }
  if (model == PropagationModel::HataOpen) k[0] -= 4.78 * logF * logF - 18.33 * logF + 40.94;
  if (model == PropagationModel::Cost231Metro) k[0] += 3;
  return k;
}

// Fitted and default constants are evaluated the same way: each term times its constant, summed.
double PathLossDb(const CModelConstants& k, double distanceKm, double baseHeightM, double mobileHeightM) {
  const CModelConstants terms = ModelTerms(distanceKm, baseHeightM, mobileHeightM);
  double loss = 0;
  for (int j = 0; j < kModelConstantCount; ++j) loss += k[size_t(j)] * terms[size_t(j)];
  return loss;
}

double PathLossDb(PropagationModel model, double frequencyMHz, double distanceKm, double baseHeightM,
                  double mobileHeightM) {
  return PathLossDb(DefaultConstants(model, frequencyMHz, mobileHeightM), distanceKm, baseHeightM, mobileHeightM);
}

// Fields are frequency, base height, mobile height, then distance. The all-zero result for free
// space and Macro means no bounds.
CModelRange ModelRange(PropagationModel model) {
  switch (model) {
    case PropagationModel::FreeSpace:
    case PropagationModel::Macro: return {};
    case PropagationModel::Cost231:
    case PropagationModel::Cost231Metro: return {1500, 2000, 30, 200, 1, 10, 1, 20};
    default: return {150, 1500, 30, 200, 1, 10, 1, 20};
  }
}

std::pair<double, double> DefaultCalibrationDistanceKm(PropagationModel model) {
  if (model == PropagationModel::FreeSpace) return {0.001, 100};
  return {0.1, 20};
}

// Only frequency and the two heights are checked, in that order; the distance bounds are not
// consulted.
std::vector<std::string> OutsideModelRange(PropagationModel model, double frequencyMHz, double baseHeightM,
                                           double mobileHeightM) {
  const CModelRange r = ModelRange(model);
  std::vector<std::string> outside;
  for (std::string text : {Range("frequency", frequencyMHz, "MHz", r.minFrequencyMHz, r.maxFrequencyMHz, "%g"),
                           Range("base antenna height", baseHeightM, "m", r.minBaseHeightM, r.maxBaseHeightM, "%g"),
                           Range("mobile antenna height", mobileHeightM, "m", r.minMobileHeightM,
                                 r.maxMobileHeightM, "%g")})
    if (!text.empty()) outside.push_back(text);
  return outside;
}
