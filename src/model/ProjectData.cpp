/*
 * Implements the project data's constructor and clearing helpers, plus free functions that decide
 * whether a station has a fitted model or a known position and that build the note listing
 * unplaced stations. UnplacedStationsHint relies on StationHasPosition, which falls back on
 * StationHasModel for GPS data. All three read resultsValid and dataKind, so their answers change
 * when a run completes or the data kind changes. ReleaseStations and ClearCoverageLists empty the
 * lists that a processing or coverage run fills.
 */
#include "model/ProjectData.h"

#include <cstdio>

namespace {

constexpr size_t kModelPoints = 21;  // a model needs more than 20 averaged points
constexpr double kSmallestBoxSide = 0.000001;

}  // namespace

// Stamps the creation time and fills both ten-entry colour scales with fixed COLORREF values.
CTesselData::CTesselData() : createdTime(std::time(nullptr)) {
  colourScaleA = {0x403050, 0x383872, 0x3e6a97, 0x359f9f, 0x2da86a,
                  0x55d52b, 0xafe920, 0xeab515, 0xf4630b, 0xff0000};
  colourScaleB = {0x503040, 0x723838, 0x976a3e, 0x9f9f35, 0x6aa82d,
                  0x2bd555, 0x20e9af, 0x15b5ea, 0x0b63f4, 0x0000ff};
}

std::string CTesselData::UnitCaption(char axis) const {
  // A unit under half a metre counts as feet: the default 0.3048 gives "Feet(X)", and 1.0 gives
  // "Meter(X)".
  std::string caption = metresPerUnit < 0.5 ? "Feet(" : "Meter(";
  caption += axis;
  caption += ')';
  return caption;
}

void CTesselData::ReleaseStations() {
  // Each owned station bitmap and channel attachment is reset before the lists themselves are
  // emptied.
  for (auto& bs : baseStations) bs.coverageBitmap.reset();
  for (auto& ch : channels) ch.attachment.reset();
  baseStations.clear();
  channels.clear();
  apFiles.clear();  // parallel to the stations
}

void CTesselData::ClearCoverageLists() {
  for (auto* list : {&powerAreas1, &powerAreas2, &powerAreas3, &snrAreas1, &snrAreas2, &snrAreas3, &overlapAreas1,
                     &overlapAreas2, &overlapAreas3, &workAreas1, &workAreas2, &workAreas3})
    list->clear();
  for (auto* list : {&powerContours, &snrContours, &overlapContours, &workContours, &workContours2}) list->clear();
  for (auto* list : {&powerPositions1, &powerPositions2, &snrPositions1, &snrPositions2, &overlapPositions1,
                     &overlapPositions2, &workPositions1, &workPositions2, &workPositions3})
    list->clear();
  gridLevels.clear();
  gridSnr.clear();
  gridOverlap.clear();
  gridBestColours.clear();
  gridMixedColours.clear();
}

bool StationHasModel(const CTesselData& doc, size_t s) {
  // No station has a model before "Done" has run, and an out-of-range index also gives false.
  if (!doc.resultsValid || s >= doc.baseStations.size()) return false;
  const CAPInfo& bs = doc.baseStations[s];
  if (bs.points.size() < kModelPoints) return false;
  // GPS data needs only enough averaged points; other data also needs a located station whose
  // coverage box has both sides above kSmallestBoxSide.
  if (doc.dataKind == kDataGps) return true;
  return bs.isLocated && bs.coverageExtent.y > kSmallestBoxSide && bs.coverageExtent.x > kSmallestBoxSide;
}

bool StationHasPosition(const CTesselData& doc, size_t s) {
  if (s >= doc.baseStations.size()) return false;
  // A GPS station that has a model counts as placed even when isLocated is unset.
  return doc.baseStations[s].isLocated || (doc.dataKind == kDataGps && StationHasModel(doc, s));
}

// Each front end adds how a position is given there (the clustering form, --position).
std::string UnplacedStationsHint(const CTesselData& doc) {
  // Only CSD or mixed projects (dataKind 2 or 3) with valid results get a hint.
  if (doc.dataKind < kDataCsd || !doc.resultsValid) return {};
  constexpr size_t kNamed = 6;
  std::vector<std::string> missing;
  size_t count = 0;
  for (size_t s = 0; s < doc.baseStations.size(); ++s) {
    if (StationHasPosition(doc, s)) continue;
    ++count;
    // Counting continues after six stations have been named, so with 9 unplaced the text names six
    // and ends with " and 3 more".
    if (missing.size() == kNamed) continue;
    const CAPInfo& bs = doc.baseStations[s];
    char frequency[48];
    std::snprintf(frequency, sizeof frequency, "%3.5f MHz", bs.frequencyMHz);
    // An unnamed station is shown by its frequency alone, and a named one gets the frequency in
    // parentheses.
    missing.push_back(bs.name.empty() ? frequency : bs.name + " (" + frequency + ")");
  }
  if (count == 0) return {};
  // The counts choose the plural forms, for example "1 of 4 stations has none: ".
  std::string text =
      "The stations of floor-plan walks are placed only where their position is given; " +
      std::to_string(count) + " of " + std::to_string(doc.baseStations.size()) + " station" +
      (doc.baseStations.size() == 1 ? "" : "s") + (count == 1 ? " has" : " have") + " none: ";
  for (size_t k = 0; k < missing.size(); ++k) text += (k ? ", " : "") + missing[k];
  if (count > missing.size()) text += " and " + std::to_string(count - missing.size()) + " more";
  return text + ".";
}
