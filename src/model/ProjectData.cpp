#include "model/ProjectData.h"

namespace {

constexpr size_t kModelPoints = 21;  // a model needs more than 20 averaged points
constexpr double kSmallestBoxSide = 0.000001;

}  // namespace

CTesselData::CTesselData() : createdTime(std::time(nullptr)) {
  colourScaleA = {0x403050, 0x383872, 0x3e6a97, 0x359f9f, 0x2da86a,
                  0x55d52b, 0xafe920, 0xeab515, 0xf4630b, 0xff0000};
  colourScaleB = {0x503040, 0x723838, 0x976a3e, 0x9f9f35, 0x6aa82d,
                  0x2bd555, 0x20e9af, 0x15b5ea, 0x0b63f4, 0x0000ff};
}

std::string CTesselData::UnitCaption(char axis) const {
  std::string caption = metresPerUnit < 0.5 ? "Feet(" : "Meter(";
  caption += axis;
  caption += ')';
  return caption;
}

void CTesselData::ReleaseStations() {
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
  if (!doc.resultsValid || s >= doc.baseStations.size()) return false;
  const CAPInfo& bs = doc.baseStations[s];
  if (bs.points.size() < kModelPoints) return false;
  if (doc.dataKind == kDataGps) return true;
  return bs.isLocated && bs.coverageExtent.y > kSmallestBoxSide && bs.coverageExtent.x > kSmallestBoxSide;
}

bool StationHasPosition(const CTesselData& doc, size_t s) {
  if (s >= doc.baseStations.size()) return false;
  return doc.baseStations[s].isLocated || (doc.dataKind == kDataGps && StationHasModel(doc, s));
}
