// Survey records: files, raw locations and points, readings and coverage geometry.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/CsvOptions.h"

using COLORREF = uint32_t;  // 0x00BBGGRR: red in the lowest byte

constexpr COLORREF MakeRgb(int r, int g, int b) {
  return COLORREF(uint8_t(r)) | (COLORREF(uint8_t(g)) << 8) | (COLORREF(uint8_t(b)) << 16);
}
constexpr int RedOf(COLORREF c) { return int(c & 0xFF); }
constexpr int GreenOf(COLORREF c) { return int((c >> 8) & 0xFF); }
constexpr int BlueOf(COLORREF c) { return int((c >> 16) & 0xFF); }

// One entry of a file list (survey data files, or projection files of a map set).
class CDataFile {
 public:
  CDataFile() = default;
  CDataFile(std::string name, std::string path, int32_t type, int32_t used = 1)
      : fileName(std::move(name)), filePath(std::move(path)), isUsed(used), fileType(type) {}
  virtual ~CDataFile() = default;
  CDataFile(const CDataFile&) = default;
  CDataFile(CDataFile&&) noexcept = default;
  CDataFile& operator=(const CDataFile&) = default;
  CDataFile& operator=(CDataFile&&) noexcept = default;
  std::string fileName;
  std::string filePath;
  std::string timeText;
  std::string notes;
  int32_t isUsed = 0;
  int32_t fileType = 0;
  // Delimited text logs: how the file is read (not kept in workspaces, which hold the readings).
  CCsvOptions csv;
};

// Survey data file types.
enum : int32_t { kFileKlf = 1, kFileBoa = 2, kFileTlf = 3, kFileCsv = 4, kFileCsd = 10 };
// Logs of GPS-positioned points (data kind 1).
constexpr bool IsGpsLogType(int32_t type) {
  return type == kFileKlf || type == kFileBoa || type == kFileTlf || type == kFileCsv;
}

// 53-byte location record of a CSD log, stored verbatim in logs and workspaces.
struct LOCATIONBLOCK {
  static constexpr size_t kSize = 53;

  uint8_t isGps = 0;
  uint8_t month = 0;
  uint8_t day = 0;
  uint8_t year = 0;  // years since 1980
  uint8_t startHour = 0;
  uint8_t startMinute = 0;
  uint8_t startSecond = 0;
  uint8_t endHour = 0;
  uint8_t endMinute = 0;
  uint8_t endSecond = 0;
  uint16_t startX = 0;
  uint16_t startY = 0;
  uint16_t endX = 0;
  uint16_t endY = 0;
  double startLon = 0;
  double startLat = 0;
  double endLon = 0;
  double endLat = 0;
  uint16_t channelCount = 0;
  uint8_t isMarker = 0;

  static LOCATIONBLOCK FromBytes(const uint8_t* in);
  void ToBytes(uint8_t* out) const;
  bool operator==(const LOCATIONBLOCK&) const = default;
};

// One channel block of a CSD location: up to 64 raw samples of one carrier.
struct CCsdData {
  double frequencyMHz = 0;
  int16_t channelWord = 0;
  int32_t sampleCount = 0;
  std::array<int16_t, 64> samplesRaw{};
};

class CDataLocation {
 public:
  CDataLocation() = default;
  explicit CDataLocation(const LOCATIONBLOCK& b) : block(b) {}
  virtual ~CDataLocation() = default;
  CDataLocation(const CDataLocation&) = default;
  CDataLocation(CDataLocation&&) noexcept = default;
  CDataLocation& operator=(const CDataLocation&) = default;
  CDataLocation& operator=(CDataLocation&&) noexcept = default;
  LOCATIONBLOCK block;
  std::vector<CCsdData> samples;
};

// 69-byte GPS point record of KLF, BOA and TLF logs, stored verbatim in workspaces.
struct POINTBLOCK {
  static constexpr size_t kSize = 69;

  double latitude = 0;
  double longitude = 0;
  uint8_t month = 0;
  uint8_t day = 0;
  uint16_t year = 0;
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
  int32_t reserved23 = 0;
  int32_t height = 0;
  int16_t speed = 0;
  int16_t groundSpeed = 0;
  int16_t heading = 0;
  uint8_t fixKind = 0;
  uint16_t readingTotal = 0;
  std::array<uint8_t, 28> extra{};
  uint8_t extraFlag = 0;

  static POINTBLOCK FromBytes(const uint8_t* in);
  void ToBytes(uint8_t* out) const;
  bool operator==(const POINTBLOCK&) const = default;
};

// One reading group at a GPS point. The small fields side by side keep it at 16 bytes (a
// large drive holds millions); the constructor takes them in their usual order.
struct CDssData {
  CDssData() = default;
  CDssData(int16_t channel, int16_t level, double frequency, uint16_t samples)
      : channelNumber(channel), rssi(level), sampleCount(samples), frequencyMHz(frequency) {}
  int16_t channelNumber = 0;
  int16_t rssi = 0;
  uint16_t sampleCount = 0;
  double frequencyMHz = 0;
};
static_assert(sizeof(CDssData) == 16);

class CDataPoint {
 public:
  CDataPoint() = default;
  explicit CDataPoint(const POINTBLOCK& b) : block(b) {}
  virtual ~CDataPoint() = default;
  CDataPoint(const CDataPoint&) = default;
  CDataPoint(CDataPoint&&) noexcept = default;
  CDataPoint& operator=(const CDataPoint&) = default;
  CDataPoint& operator=(CDataPoint&&) noexcept = default;
  POINTBLOCK block;
  std::vector<CDssData> readings;
};

// An (averaged) reading at a position: y is latitude or northing, x longitude or easting.
class CData {
 public:
  CData() = default;
  CData(double y_, double x_, double rssi, int32_t n) : y(y_), x(x_), rssiDbm(rssi), count(n) {}
  virtual ~CData() = default;
  double y = 0;
  double x = 0;
  double rssiDbm = 0;
  int32_t count = 0;
  double reliability = 0;
};

// Time stamp of a raw reading: 6 bytes, year in years since 1980.
struct CTimeData {
  uint8_t second = 0;
  uint8_t minute = 0;
  uint8_t hour = 0;
  uint8_t day = 0;
  uint8_t month = 0;
  uint8_t year = 0;

  // Date of a CSD location with the given time of day.
  static CTimeData FromLocation(const LOCATIONBLOCK& b, int hour, int minute, int second);
  bool operator==(const CTimeData&) const = default;
};

// A point or a size, y (north) first.
class CDataGeo {
 public:
  CDataGeo() = default;
  CDataGeo(double y_, double x_) : y(y_), x(x_) {}
  virtual ~CDataGeo() = default;
  CDataGeo(const CDataGeo&) = default;
  CDataGeo& operator=(const CDataGeo&) = default;
  bool operator==(const CDataGeo& o) const { return y == o.y && x == o.x; }
  double y = 0;
  double x = 0;
};

class CTxtData {
 public:
  virtual ~CTxtData() = default;
  double first = 0;
  double second = 0;
  double third = 0;
  double fourth = 0;
  int32_t flag = 0;
};

// Coverage polygon: vertex i is (xs[i], ys[i]).
class CData_Area {
 public:
  virtual ~CData_Area() = default;
  std::array<double, 4> xs{};
  std::array<double, 4> ys{};
  int32_t vertexCount = 0;
};

class CData_Contour {
 public:
  CData_Contour() = default;
  CData_Contour(double ax1, double ay1, double ax2, double ay2) : x1(ax1), y1(ay1), x2(ax2), y2(ay2) {}
  virtual ~CData_Contour() = default;
  double x1 = 0;
  double y1 = 0;
  double x2 = 0;
  double y2 = 0;
};

// Colour group: the next `count` list elements use this colour.
class CData_Pos {
 public:
  virtual ~CData_Pos() = default;
  int32_t count = 0;
  int32_t red = 0;
  int32_t green = 0;
  int32_t blue = 0;
};
