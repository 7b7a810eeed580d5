// Base-station, channel, antenna and group records.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/Raster.h"
#include "model/Records.h"

// One base station: one carrier of the survey (per receiver, file or cluster).
class CAPInfo {
 public:
  CAPInfo() = default;
  virtual ~CAPInfo() = default;
  // A copy copies every field, the coverage bitmap too.
  CAPInfo(const CAPInfo& o) { CopyFrom(o); }
  CAPInfo& operator=(const CAPInfo& o) {
    if (this != &o) CopyFrom(o);
    return *this;
  }
  CAPInfo(CAPInfo&&) noexcept = default;
  CAPInfo& operator=(CAPInfo&&) noexcept = default;

  // A new station cut from this one (a split, a cluster): every field but the work grid,
  // the marker (icon and state) and the coverage bitmap, which start afresh.
  CAPInfo CopyWithoutOwnParts() const;

  uint8_t isSelected = 0;
  int32_t stateWord = 0;
  uint8_t isLocated = 0;
  COLORREF colour = 0;
  double frequencyMHz = 0;
  std::string name;
  std::string label;
  int16_t channelNumber = 0;
  std::vector<CData> rawReadings;
  std::vector<CData> points;
  std::vector<double> workValues;
  CDataGeo coverageExtent;
  CDataGeo coverageOrigin;
  CDataGeo position;
  int32_t markerIcon = 185;
  int32_t markerState = 0;
  double gridMaxDbm = -118.0;
  double gridMinDbm = -118.0;
  float cellRadius = 0;
  int32_t gridCols = 0;
  int32_t gridRows = 0;
  double shadowingSigmaDb = 0;
  double pathLossSlopeDb = 0;
  double pathLossInterceptDb = 0;
  std::unique_ptr<CRaster> coverageBitmap;

  // The displayed path-loss exponent, or empty when the slope is not below -10.
  std::string PathLossExponentText() const;

 private:
  void CopyFrom(const CAPInfo& o);
  void CopyRecordFrom(const CAPInfo& o);
};

// Owned, polymorphic extra data of a channel; nothing in the system sets one.
class CChanAttachment {
 public:
  virtual ~CChanAttachment() = default;
};

// The processing record of the channel that pairs with a base station.
class CChanInfo {
 public:
  CChanInfo() = default;
  virtual ~CChanInfo() = default;
  // Copies everything but the attachment.
  CChanInfo(const CChanInfo& o) { CopyFrom(o); }
  CChanInfo& operator=(const CChanInfo& o) {
    if (this != &o) CopyFrom(o);
    return *this;
  }
  CChanInfo(CChanInfo&&) noexcept = default;
  CChanInfo& operator=(CChanInfo&&) noexcept = default;

  int32_t channelIndex = 0;
  double frequencyMHz = 0;
  double resultA = 0;
  double resultB = 0;
  std::vector<double> gridValues;
  std::vector<CData_Area> areas;
  std::vector<CData_Contour> contours;
  std::vector<CTimeData> readingTimes;
  std::vector<CTimeData> pointTimes;
  std::array<int32_t, 10> levelAreaCounts{};
  std::array<int32_t, 10> levelContourCounts{};
  std::array<COLORREF, 10> levelColours{};
  std::unique_ptr<CChanAttachment> attachment;

 private:
  void CopyFrom(const CChanInfo& o);
};

// Antenna information and notes of one base station (report columns).
class CApFile {
 public:
  virtual ~CApFile() = default;
  std::string power;
  std::string antenna;
  std::string direction;
  std::string height;
  std::string notes;
  bool operator==(const CApFile& o) const {
    return power == o.power && antenna == o.antenna && direction == o.direction && height == o.height &&
           notes == o.notes;
  }
};

class CGroupItem {
 public:
  virtual ~CGroupItem() = default;
  int32_t first = 0;
  int32_t second = 0;
  int32_t stationIndex = 0;
};

class CGroupInfo {
 public:
  virtual ~CGroupInfo() = default;
  int32_t id = 0;
  std::vector<CGroupItem> items;
  std::string name;
  int32_t isShown = 0;
};

class CGroups {
 public:
  virtual ~CGroups() = default;
  std::vector<CGroupInfo> groups;
  int32_t selected = 0;
};

// A group of readings formed while placing and locating stations; never saved.
struct Cluster {
  double centreX = 0;
  double centreY = 0;
  int32_t count = 0;
  double radius = 0;
  std::vector<int32_t> members;
};
