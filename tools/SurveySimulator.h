// Synthetic survey campaigns for the sample survey, the batch program's tests and
// benchmarks: transmitters at known places, a log-distance propagation model with
// log-normal shadowing and fast fading, a drive or walk through the area, and the logs
// and the map written with our own writers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/PropagationModels.h"

enum class SurveyKind {
  Gps,    // a KLF drive on a GPF map
  Csd,    // a CSD walk on a BPF floor plan
  Mixed,  // a KLF drive and a GPS-positioned CSD walk on a DPF map
  Tlf,    // a TLF drive without a map
  Csv,    // the KLF drive of Gps as delimited text, in both layouts, on the same map
};
enum class SurveyScale { Small, Large };

// Parses "gps", "csd", "mixed", "tlf", "csv" / "small", "large"; false for anything else.
bool ParseSurveyKind(const std::string& text, SurveyKind& kind);
bool ParseSurveyScale(const std::string& text, SurveyScale& scale);
const char* SurveyKindName(SurveyKind kind);
const char* SurveyScaleName(SurveyScale scale);

struct CSimulatedTransmitter {
  std::string name;
  // The frequency the log readers report for the transmitter's carrier.
  double frequencyMHz = 0;
  // Where it stands: latitude/longitude for geo-referenced surveys; y (north) and x
  // (east) in metres in the map's local frame (origin at the map's lower-left corner)
  // whenever the survey has a map.
  bool geographic = true;
  double latitude = 0;
  double longitude = 0;
  bool hasLocal = false;
  double y = 0;
  double x = 0;
  // Mean level (dBm) = interceptDb + slopeDb * log10(distance in metres).
  double slopeDb = 0;
  double interceptDb = 0;
  double eirpDbm = 0;
  // Logger details: receiver (KLF 0 = A, 1 = B; TLF 0-3) and channel number.
  int receiver = 0;
  int channel = 0;
  // With a standard model: level = powerDbm + gainDbi - L(constants, d in km, antenna
  // height, mobile height); slopeDb and interceptDb then give the same level.
  bool standardModel = false;
  CModelConstants constants{};
  double powerDbm = 0;
  double gainDbi = 0;
  double antennaHeightM = 0;
  double mobileHeightM = 0;
};

// The levels drawn from a standard propagation model instead of the log-distance one,
// with the model's default constants unless K1 or K2 is given.
struct CSimulationModel {
  bool use = false;
  PropagationModel model = PropagationModel::HataUrban;
  std::optional<double> k1;
  std::optional<double> k2;
  double mobileHeightM = 1.5;
};

struct CSimulatedSurvey {
  SurveyKind kind = SurveyKind::Gps;
  SurveyScale scale = SurveyScale::Small;
  uint64_t seed = 1;
  // File names inside the output folder.
  std::vector<std::string> logs;
  // The same drive in other files (delimited text variants and the KLF they come from).
  std::vector<std::string> alternates;
  std::string map;            // empty when the survey has no map
  std::string mapFormat;      // "GPF", "BPF", "DPF"
  int mapWidthPx = 0;
  int mapHeightPx = 0;
  double metresPerPixel = 0;  // nominal ground size of a map pixel
  // The propagation model's random parts: slow shadowing (normal in dB, spatially
  // correlated over about the decorrelation distance) and fast fading of each sample.
  double shadowingSigmaDb = 0;
  double shadowingDecorrelationM = 0;
  double fadingSigmaDb = 0;
  // The drive or walk.
  double routeMetres = 0;
  double speedMps = 0;
  int logSeconds = 0;
  std::vector<CSimulatedTransmitter> transmitters;
  CSimulationModel model;
};

// Writes the survey's logs and map into `folder` (which must exist). Deterministic
// for a kind, scale and seed. False with a reason when a file could not be written.
bool SimulateSurvey(SurveyKind kind, SurveyScale scale, uint64_t seed, const std::string& folder,
                    CSimulatedSurvey& survey, std::string& error);
// The same with a standard model for the transmitters (not for a CSD walk on a floor plan).
bool SimulateSurvey(SurveyKind kind, SurveyScale scale, uint64_t seed, const std::string& folder,
                    const CSimulationModel& model, CSimulatedSurvey& survey, std::string& error);
