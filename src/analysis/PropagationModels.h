// The standard propagation models a survey is compared with: free space, Okumura-Hata,
// COST-231 Hata and the macro form planning tools calibrate. Every model is written in
// one form,
//   L = K1 + K2 log d + K3 log Heff + K5 log Heff log d + K6 Hms   (dB; d in km, heights in m)
// with default constants worked out from the frequency (and, for the large-city Hata, the
// mobile height), so that one least-squares fit tunes any of them. K4 (diffraction) and
// K7 and the clutter terms of the planning tools need terrain and clutter data a survey
// does not carry; they are left out.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

enum class PropagationModel {
  FreeSpace,
  HataUrban,       // Okumura-Hata, urban, small or medium city
  HataUrbanLarge,  // Okumura-Hata, urban, large city
  HataSuburban,
  HataOpen,
  Cost231,       // COST-231 Hata, medium city and suburban
  Cost231Metro,  // COST-231 Hata, metropolitan centre (+3 dB)
  Macro,         // the macro form, its defaults those of the urban Hata model
};

// Every model, in the order the batch program and the window list them.
const std::vector<PropagationModel>& PropagationModels();
// "free-space", "hata-urban", ... and back; false for an unknown name.
const char* PropagationModelName(PropagationModel model);
bool ParsePropagationModel(std::string_view name, PropagationModel& model);
// "Okumura-Hata, urban (small/medium city)".
const char* PropagationModelTitle(PropagationModel model);
// The model's formula as one line of text.
const char* PropagationModelFormula(PropagationModel model);

// The constants of the one form, in the order K1, K2, K3, K5, K6.
constexpr int kModelConstantCount = 5;
using CModelConstants = std::array<double, kModelConstantCount>;
// "K1", "K2", "K3", "K5", "K6".
const char* ModelConstantName(int index);

// What the terms multiply: 1, log10 d, log10 Heff, log10 Heff * log10 d, Hms.
CModelConstants ModelTerms(double distanceKm, double baseHeightM, double mobileHeightM);
CModelConstants DefaultConstants(PropagationModel model, double frequencyMHz, double mobileHeightM);
// The path loss in dB with the given constants.
double PathLossDb(const CModelConstants& k, double distanceKm, double baseHeightM, double mobileHeightM);
// The path loss with the model's default constants.
double PathLossDb(PropagationModel model, double frequencyMHz, double distanceKm, double baseHeightM,
                  double mobileHeightM);

// Where a model's formula was fitted to measurements; a bound of 0 means none.
struct CModelRange {
  double minFrequencyMHz = 0, maxFrequencyMHz = 0;
  double minBaseHeightM = 0, maxBaseHeightM = 0;
  double minMobileHeightM = 0, maxMobileHeightM = 0;
  double minDistanceKm = 0, maxDistanceKm = 0;
};
CModelRange ModelRange(PropagationModel model);
// The distances a calibration keeps unless told otherwise, in km.
std::pair<double, double> DefaultCalibrationDistanceKm(PropagationModel model);
// What lies outside the model's range, one phrase per quantity ("frequency 2400 MHz is
// outside 150-1500 MHz"); empty when everything is inside. The model still computes.
std::vector<std::string> OutsideModelRange(PropagationModel model, double frequencyMHz, double baseHeightM,
                                           double mobileHeightM);
