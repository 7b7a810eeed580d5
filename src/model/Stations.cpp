/*
 * Copies station and channel records and formats a station's path-loss exponent. CopyRecordFrom
 * copies the shared record fields. CopyFrom adds the work values, the marker fields and a separate
 * copy of the coverage bitmap, while CopyWithoutOwnParts leaves those at their defaults.
 */
#include "model/Stations.h"

#include <cstdio>
#include "model/NumberText.h"

void CAPInfo::CopyFrom(const CAPInfo& o) {
  CopyRecordFrom(o);
  workValues = o.workValues;
  markerIcon = o.markerIcon;
  markerState = o.markerState;
  // The bitmap is duplicated into a new CRaster so that the two stations do not share pixels; a
  // missing bitmap stays null.
  coverageBitmap = o.coverageBitmap ? std::make_unique<CRaster>(*o.coverageBitmap) : nullptr;
}

CAPInfo CAPInfo::CopyWithoutOwnParts() const {
  CAPInfo copy;
  copy.CopyRecordFrom(*this);
  return copy;
}

void CAPInfo::CopyRecordFrom(const CAPInfo& o) {
  isSelected = o.isSelected;
  stateWord = o.stateWord;
  isLocated = o.isLocated;
  colour = o.colour;
  frequencyMHz = o.frequencyMHz;
  name = o.name;
  label = o.label;
  channelNumber = o.channelNumber;
  rawReadings = o.rawReadings;
  points = o.points;
  coverageExtent = o.coverageExtent;
  coverageOrigin = o.coverageOrigin;
  position = o.position;
  gridMaxDbm = o.gridMaxDbm;
  gridMinDbm = o.gridMinDbm;
  cellRadius = o.cellRadius;
  gridCols = o.gridCols;
  gridRows = o.gridRows;
  shadowingSigmaDb = o.shadowingSigmaDb;
  pathLossSlopeDb = o.pathLossSlopeDb;
  pathLossInterceptDb = o.pathLossInterceptDb;
}

std::string CAPInfo::PathLossExponentText() const {
  // The negated test also rejects a NaN slope. A slope of -25 dB gives "2.5", while any slope of
  // -10 or above gives empty text.
  if (!(pathLossSlopeDb < -10)) return {};
  return FormatNumber("%2.1f", pathLossSlopeDb / -10);
}

void CChanInfo::CopyFrom(const CChanInfo& o) {
  // The channel's attachment is not among the copied fields.
  channelIndex = o.channelIndex;
  frequencyMHz = o.frequencyMHz;
  resultA = o.resultA;
  resultB = o.resultB;
  gridValues = o.gridValues;
  areas = o.areas;
  contours = o.contours;
  readingTimes = o.readingTimes;
  pointTimes = o.pointTimes;
  levelAreaCounts = o.levelAreaCounts;
  levelContourCounts = o.levelContourCounts;
  levelColours = o.levelColours;
}
