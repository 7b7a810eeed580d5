#include "analysis/Placing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/Distance.h"
#include "mapping/Coordinates.h"
#include "mapping/GroundDistance.h"
#include "model/Receivers.h"

namespace {

constexpr double kGpsFrequencyTolerance = 0.00001;
constexpr double kCsdFrequencyTolerance = 0.001;
constexpr double kRepeatedPositionMetres = 0.001;
// A CSD position that carries no GPS fix kind: no fix-quality ring is drawn for it.
constexpr int32_t kNoFixKindGiven = 3;

bool IsGpsLog(int32_t type) { return IsGpsLogType(type); }

// The files the load has read, in order: each appended one readingsPerFile entry.
bool WasRead(const CDataFile& f) { return f.isUsed != 0 && (IsGpsLog(f.fileType) || f.fileType == kFileCsd); }

int UsedFileCount(const CTesselData& doc) {
  int n = 0;
  for (const auto& f : doc.dataFiles)
    if (f.isUsed) ++n;
  return n;
}

// Room for `more` further elements, growing geometrically when it has to grow.
template <class T>
void ReserveMore(std::vector<T>& list, size_t more) {
  const size_t needed = list.size() + more;
  if (needed > list.capacity()) list.reserve(std::max(needed, 2 * list.capacity()));
}

CTimeData GpsTime(const POINTBLOCK& b) {
  CTimeData t;
  t.second = b.second;
  t.minute = b.minute;
  t.hour = b.hour;
  t.day = b.day;
  t.month = b.month;
  // Years since 1980 in one byte; a year outside 1980..2235 (an unset or corrupt date)
  // is clamped rather than wrapped.
  t.year = uint8_t(std::clamp<int>(int(b.year) - 1980, 0, 255));
  return t;
}

// Folds a stream of work entries (positions in degrees) into readingsAll and its side
// lists: entries within 0.001 m of the first of their group become one entry at that
// position, with the mean level, the count sum div members, the lowest fix kind and the
// integer means of speed and height.
class CPositionMerger {
 public:
  explicit CPositionMerger(CTesselData& d) : doc_(d) {}

  void Add(double latitude, double longitude, double level, int32_t count, int32_t fixKind, int32_t speed,
           int32_t height) {
    if (members_ > 0 && !SameGroup(latitude, longitude)) Emit();
    if (members_ == 0) {
      firstLatitude_ = latitude;
      firstLongitude_ = longitude;
      firstAngles_ = CGroundAngles(latitude, longitude);
    }
    ++members_;
    levelSum_ += level;
    countSum_ += count;
    speedSum_ += speed;
    heightSum_ += height;
    lowestFix_ = std::min(lowestFix_, fixKind);
  }

  void Finish() {
    if (members_ > 0) Emit();
  }

 private:
  bool SameGroup(double latitude, double longitude) {
    // The readings of one point share its position exactly: no distance to measure.
    if (latitude == firstLatitude_ && longitude == firstLongitude_) return true;
    return !GroundAbove(bounds_, firstAngles_, CGroundAngles(latitude, longitude), kRepeatedPositionMetres, [&] {
      return GroundDistanceBetween(CGroundPoint(firstLatitude_, firstLongitude_), CGroundPoint(latitude, longitude));
    });
  }

  void Emit() {
    const auto members = int64_t(members_);
    doc_.readingsAll.emplace_back(firstLatitude_, firstLongitude_, levelSum_ / double(members),
                                  int32_t(countSum_ / members));
    doc_.pointFixQuality.push_back(lowestFix_);
    doc_.pathPointSpeeds.push_back(int32_t(speedSum_ / members));
    doc_.pathPointHeights.push_back(int32_t(heightSum_ / members));
    members_ = 0;
    levelSum_ = 0;
    countSum_ = 0;
    speedSum_ = 0;
    heightSum_ = 0;
    lowestFix_ = std::numeric_limits<int32_t>::max();
  }

  CTesselData& doc_;
  CNearGroundBounds bounds_;
  double firstLatitude_ = 0;
  double firstLongitude_ = 0;
  CGroundAngles firstAngles_;
  size_t members_ = 0;
  double levelSum_ = 0;
  int64_t countSum_ = 0;
  int64_t speedSum_ = 0;
  int64_t heightSum_ = 0;
  int32_t lowestFix_ = std::numeric_limits<int32_t>::max();
};

// Placing state of one run: which stations the current file's readings may join and
// what a new station is called.
class CPlacer {
 public:
  CPlacer(CTesselData& d, IFeedback& f) : doc(d), feedback(f) {}

  CTesselData& doc;
  IFeedback& feedback;
  bool mapMessageShown = false;

  void Begin() {
    doc.colourSeed = 122;
    doc.ReleaseStations();
    doc.apFiles.clear();
    doc.readingsAll.clear();
    doc.readingsWork.clear();
    doc.pathPointCounts.clear();
    doc.pathColours.clear();
    doc.pointFixQuality.clear();
    doc.pathPointSpeeds.clear();
    doc.pathPointHeights.clear();
    doc.gpsPathPoints.clear();
    doc.csdSegmentPoints.clear();
    doc.clusters.clear();
    doc.workContours.clear();
    doc.workAreas3.clear();
    doc.workPositions1.clear();
    doc.workPositions2.clear();
    doc.coverageKind = kCoveragePower;
    doc.planarPositions = 0;
  }

  // Walks the read files in order with the range of records each appended; the kinds
  // not placed only advance their cursor.
  void PlaceFiles(bool placeGps, bool placeCsd) {
    const bool merged = doc.mergeData != 0;
    const bool nameByFile = !merged && UsedFileCount(doc) > 1;
    size_t entry = 0;
    size_t gpsCursor = 0;
    size_t csdCursor = 0;
    for (const auto& file : doc.dataFiles) {
      if (!WasRead(file)) continue;
      const size_t appended = entry < doc.readingsPerFile.size() ? size_t(std::max(0, doc.readingsPerFile[entry])) : 0;
      ++entry;
      const bool gps = IsGpsLog(file.fileType);
      size_t& cursor = gps ? gpsCursor : csdCursor;
      const size_t available = gps ? doc.gpsPoints.size() : doc.csdLocations.size();
      const size_t first = std::min(cursor, available);
      const size_t last = std::min(available, first + appended);
      cursor = first + appended;

      groupStart_ = merged ? 0 : doc.baseStations.size();
      newName_ = nameByFile ? ":" + file.fileName : std::string();
      textLog_ = file.fileType == kFileCsv;
      // Every file keeps its colour and path count, even one that cannot be placed, so
      // the path groups and the legend stay aligned with the files.
      doc.pathColours.push_back(NextStationColour(doc));
      if (gps && placeGps) PlaceGpsFile(first, last);
      if (!gps && placeCsd) PlaceCsdFile(first, last);
      doc.pathPointCounts.push_back(int32_t(doc.readingsAll.size()));
    }
  }

  // "RV2" for the second receiver's channels (frequency offset by 250000), else "RV1".
  // Stations first met in a delimited text log have no receiver: their frequency (and
  // channel) name them.
  void NameReceivers() {
    for (size_t i = 0; i < doc.baseStations.size(); ++i) {
      CAPInfo& bs = doc.baseStations[i];
      if (i < fromText_.size() && fromText_[i]) continue;
      if (bs.frequencyMHz > kSecondReceiverOffsetMHz) {
        bs.frequencyMHz = CarrierFrequencyMHz(bs.frequencyMHz);
        doc.channels[i].frequencyMHz = bs.frequencyMHz;
        bs.name += "RV2";
      } else {
        bs.name += "RV1";
      }
    }
  }

  void Finish() {
    for (auto& bs : doc.baseStations) UpdateReadingBox(bs);
    SplitChannelsByCluster(doc);
  }

  bool RequireMap() {
    if (doc.mapLoaded) return true;
    if (!mapMessageShown) {
      feedback.ShowMessage("Please input a projection file.", "No Projection File", MsgIcon::Error,
                           MsgButtons::OkCancel);
      mapMessageShown = true;
    }
    return false;
  }

 private:
  size_t groupStart_ = 0;
  std::string newName_;
  bool textLog_ = false;
  // Parallel to doc.baseStations while placing: created from a delimited text log.
  std::vector<bool> fromText_;
  // Creation number of each station, parallel to doc.baseStations while placing.
  std::vector<uint32_t> stationIds_;

  bool ToLocal() const { return doc.mapLoaded != 0; }

  void GeoPosition(double latitude, double longitude, double& y, double& x) const {
    if (ToLocal()) {
      GeoToLocal(doc, longitude, latitude, x, y);
    } else {
      y = latitude;
      x = longitude;
    }
  }

  // The station taking a reading of frequency f: the first candidate within the
  // tolerance, else a new one inserted after the last candidate of lower frequency
  // (at the front of the candidates when none is lower), so each file's group stays
  // sorted.
  size_t StationFor(double f, double tolerance, int16_t channelNumber) {
    const size_t n = doc.baseStations.size();
    size_t at = groupStart_;
    for (size_t i = groupStart_; i < n; ++i) {
      const double g = doc.baseStations[i].frequencyMHz;
      if (std::fabs(g - f) < tolerance) return i;
      if (g < f) at = i + 1;
    }
    CAPInfo bs;
    bs.stateWord = 1;
    bs.frequencyMHz = f;
    bs.name = newName_;
    bs.colour = NextStationColour(doc);
    bs.channelNumber = channelNumber;
    CChanInfo channel;
    channel.frequencyMHz = f;
    const auto offset = std::ptrdiff_t(at);
    doc.baseStations.insert(doc.baseStations.begin() + offset, std::move(bs));
    doc.channels.insert(doc.channels.begin() + offset, std::move(channel));
    doc.apFiles.insert(doc.apFiles.begin() + offset, CApFile());
    stationIds_.insert(stationIds_.begin() + offset, uint32_t(stationIds_.size()));
    fromText_.insert(fromText_.begin() + offset, textLog_);
    return at;
  }

  void AddReading(size_t station, const CData& reading, const CTimeData& time) {
    doc.baseStations[station].rawReadings.push_back(reading);
    doc.channels[station].readingTimes.push_back(time);
  }

  void PlaceGpsFile(size_t first, size_t last) {
    const size_t before = doc.readingsAll.size();
    // Readings of one point always share a group: at most one new entry per point.
    ReserveMore(doc.readingsAll, last - first);
    ReserveMore(doc.pointFixQuality, last - first);
    ReserveMore(doc.pathPointSpeeds, last - first);
    ReserveMore(doc.pathPointHeights, last - first);
    // The work entries are folded as they come, in the order the work list would hold them.
    CPositionMerger merger(doc);
    // First the station of every reading in log order (stations are created and coloured
    // as they are met), then each station's readings are appended into storage reserved
    // for them. Stations are known by creation number meanwhile: inserting one shifts the
    // indices of those after it.
    size_t total = 0;
    for (size_t p = first; p < last; ++p) total += doc.gpsPoints[p].readings.size();
    std::vector<uint32_t> readingStation;
    readingStation.reserve(total);
    for (size_t p = first; p < last; ++p) {
      const CDataPoint& point = doc.gpsPoints[p];
      const POINTBLOCK& b = point.block;
      if (point.readings.empty()) {
        merger.Add(b.latitude, b.longitude, 0, 0, b.fixKind, b.speed, b.height);
        continue;
      }
      for (const CDssData& r : point.readings) {
        merger.Add(b.latitude, b.longitude, r.rssi, r.sampleCount, b.fixKind, b.speed, b.height);
        if (!std::isfinite(r.frequencyMHz)) continue;
        readingStation.push_back(stationIds_[StationFor(r.frequencyMHz, kGpsFrequencyTolerance, r.channelNumber)]);
      }
    }
    merger.Finish();

    std::vector<size_t> indexOf(stationIds_.size());
    for (size_t i = 0; i < stationIds_.size(); ++i) indexOf[stationIds_[i]] = i;
    std::vector<size_t> added(stationIds_.size(), 0);
    for (uint32_t id : readingStation) ++added[id];
    for (size_t id = 0; id < added.size(); ++id) {
      if (added[id] == 0) continue;
      auto& readings = doc.baseStations[indexOf[id]].rawReadings;
      auto& times = doc.channels[indexOf[id]].readingTimes;
      ReserveMore(readings, added[id]);
      ReserveMore(times, added[id]);
    }
    size_t next = 0;
    for (size_t p = first; p < last; ++p) {
      const CDataPoint& point = doc.gpsPoints[p];
      if (point.readings.empty()) continue;
      const POINTBLOCK& b = point.block;
      double y = 0;
      double x = 0;
      GeoPosition(b.latitude, b.longitude, y, x);
      const CTimeData time = GpsTime(b);
      for (const CDssData& r : point.readings) {
        if (!std::isfinite(r.frequencyMHz)) continue;
        AddReading(indexOf[readingStation[next++]], CData(y, x, r.rssi, r.sampleCount), time);
      }
    }

    if (ToLocal()) {
      for (size_t i = before; i < doc.readingsAll.size(); ++i) {
        CData& c = doc.readingsAll[i];
        GeoPosition(c.y, c.x, c.y, c.x);
      }
    }
  }

  // Local metres of a CSD position: pixels through the map scale, GPS through the map's
  // matrix. Every position is converted here, once.
  void CsdPosition(bool gps, double a, double b, double& y, double& x) const {
    if (gps) {
      GeoToLocal(doc, b, a, x, y);  // a latitude, b longitude
    } else {
      x = b * doc.metresPerPixelX;  // a pixel row, b pixel column
      y = (doc.mapHeightPx - a) * doc.metresPerPixelY;
    }
  }

  static CTimeData SampleTime(const LOCATIONBLOCK& b, double seconds) {
    int64_t t = std::isfinite(seconds) ? int64_t(std::clamp(seconds, 0.0, 1e9)) : 0;
    return CTimeData::FromLocation(b, int(t / 3600), int(t % 3600 / 60), int(t % 60));
  }

  void PlaceCsdFile(size_t first, size_t last) {
    for (size_t l = first; l < last; ++l) {
      const CDataLocation& location = doc.csdLocations[l];
      const LOCATIONBLOCK& b = location.block;
      const bool gps = b.isGps != 0;
      // Start and end as (row-like, column-like) pairs: latitude/longitude or pixels.
      const double startA = gps ? b.startLat : double(b.startY);
      const double startB = gps ? b.startLon : double(b.startX);
      const double endA = gps ? b.endLat : double(b.endY);
      const double endB = gps ? b.endLon : double(b.endX);
      const double startTime = b.startHour * 3600.0 + b.startMinute * 60.0 + b.startSecond;
      const double endTime = b.endHour * 3600.0 + b.endMinute * 60.0 + b.endSecond;
      double length = 0;
      if (gps) {
        length = GroundDistance(startA, startB, endA, endB);
      } else {
        const double dx = (endB - startB) * doc.metresPerPixelX;
        const double dy = (endA - startA) * doc.metresPerPixelY;
        length = std::sqrt(dx * dx + dy * dy);
      }

      for (const CCsdData& block : location.samples) {
        const int n = std::min(block.sampleCount, int32_t(block.samplesRaw.size()));
        const double f = block.frequencyMHz;
        if (n <= 0 || !std::isfinite(f)) continue;
        const double stepA = (endA - startA) / n;
        const double stepB = (endB - startB) / n;
        const double timeStep = (endTime - startTime) / n;
        // Keep readings at least 0.38 wavelength apart: every k-th sample.
        const double spacing = f > 0 ? 0.38 * 300 / f : std::numeric_limits<double>::infinity();
        const double sampleDistance = length / n;
        const double ratio = spacing / sampleDistance;
        // A zero-length segment (or a stride beyond the block) keeps only the end point.
        const int k = ratio <= double(n) ? std::max(1, int(std::ceil(ratio))) : n + 1;
        const size_t station = StationFor(f, kCsdFrequencyTolerance, 0);
        for (int i = 0; i < n / k; ++i) {
          const int sample = i * k;
          double y = 0;
          double x = 0;
          CsdPosition(gps, startA + sample * stepA, startB + sample * stepB, y, x);
          AddReading(station, CData(y, x, block.samplesRaw[size_t(sample)], 1),
                     SampleTime(b, startTime + sample * timeStep));
        }
        if (n % k != 0) {
          double y = 0;
          double x = 0;
          CsdPosition(gps, endA, endB, y, x);
          AddReading(station, CData(y, x, block.samplesRaw[size_t(n - 1)], 1), SampleTime(b, endTime));
        }
      }

      // The walked segment's two ends for the walk path.
      for (int end = 0; end < 2; ++end) {
        CData c;
        CsdPosition(gps, end ? endA : startA, end ? endB : startB, c.y, c.x);
        doc.readingsAll.push_back(c);
        doc.csdSegmentPoints.push_back(c);
        doc.pointFixQuality.push_back(kNoFixKindGiven);
        doc.pathPointSpeeds.push_back(0);
        doc.pathPointHeights.push_back(0);
      }
    }
  }
};

}  // namespace

COLORREF HueColour(int h, int s, int v) {
  if (h > 251 || h < 0) h = 0;
  if (s == 0) return MakeRgb(v, v, v);
  const int r = h % 42;
  const int p = uint8_t((256 - (42 - r) * s / 42) * v / 256);
  const int q = uint8_t((256 - s) * v / 256);
  const int t = uint8_t((256 - s * r / 42) * v / 256);
  switch (h / 42) {
    case 0: return MakeRgb(v, p, q);
    case 1: return MakeRgb(t, v, q);
    case 2: return MakeRgb(q, v, p);
    case 3: return MakeRgb(q, t, v);
    case 4: return MakeRgb(p, q, v);
    default: return MakeRgb(v, q, t);
  }
}

std::vector<CPathGroup> WalkPathGroups(const CTesselData& doc) {
  std::vector<CPathGroup> groups;
  const size_t total = doc.readingsAll.size();
  size_t previous = 0;
  size_t g = 0;
  for (size_t f = 0; f < doc.dataFiles.size() && g < doc.pathPointCounts.size(); ++f) {
    if (!WasRead(doc.dataFiles[f])) continue;
    const size_t end = std::min(total, size_t(std::max<int32_t>(0, doc.pathPointCounts[g])));
    const size_t begin = std::min(previous, end);
    if (end > begin) groups.push_back({begin, end, f, g < doc.pathColours.size() ? doc.pathColours[g] : 0});
    previous = std::max(previous, end);
    ++g;
  }
  return groups;
}

COLORREF NextStationColour(CTesselData& doc) {
  int seed = doc.colourSeed % 252;
  if (seed < 0) seed += 252;
  doc.colourSeed = (seed + 52) % 252;
  return HueColour(doc.colourSeed, 224, 176);
}

void MergeRepeatedPositions(CTesselData& doc, CWorkSideLists& side) {
  auto sideValue = [](const std::vector<int32_t>& list, size_t i, int32_t fallback) {
    return i < list.size() ? list[i] : fallback;
  };
  CPositionMerger merger(doc);
  const auto& work = doc.readingsWork;
  for (size_t i = 0; i < work.size(); ++i)
    merger.Add(work[i].y, work[i].x, work[i].rssiDbm, work[i].count, sideValue(side.fixKinds, i, kNoFixKindGiven),
               sideValue(side.speeds, i, 0), sideValue(side.heights, i, 0));
  merger.Finish();
  doc.readingsWork.clear();
  side.Clear();
}

bool SetStationBox(CAPInfo& station, const std::vector<CData>& readings) {
  if (readings.empty()) return false;
  double minY = readings[0].y, maxY = readings[0].y, minX = readings[0].x, maxX = readings[0].x;
  for (const CData& c : readings) {
    minY = std::min(minY, c.y);
    maxY = std::max(maxY, c.y);
    minX = std::min(minX, c.x);
    maxX = std::max(maxX, c.x);
  }
  station.coverageOrigin = CDataGeo(minY, minX);
  station.coverageExtent = CDataGeo(maxY - minY, maxX - minX);
  return true;
}

void UpdateReadingBox(CAPInfo& station) {
  if (SetStationBox(station, station.rawReadings)) return;
  station.coverageOrigin = CDataGeo(0, 0);
  station.coverageExtent = CDataGeo(0, 0);
}

void PlaceGpsReadings(CTesselData& doc, IFeedback& feedback) {
  CPlacer placer(doc, feedback);
  placer.Begin();
  placer.PlaceFiles(true, false);
  placer.NameReceivers();
  doc.planarPositions = doc.mapLoaded ? 1 : 0;
  placer.Finish();
}

void PlaceCsdReadings(CTesselData& doc, IFeedback& feedback) {
  CPlacer placer(doc, feedback);
  placer.Begin();
  if (!placer.RequireMap()) return;
  placer.PlaceFiles(false, true);
  doc.planarPositions = 1;
  // Only mixed projects keep the segment ends apart from the walk path.
  doc.csdSegmentPoints.clear();
  placer.Finish();
}

void PlaceMixedReadings(CTesselData& doc, IFeedback& feedback) {
  CPlacer placer(doc, feedback);
  placer.Begin();
  // Without a map the CSD files cannot be placed; the GPS files still are.
  const bool csd = placer.RequireMap();
  placer.PlaceFiles(true, csd);
  placer.NameReceivers();
  doc.planarPositions = doc.mapLoaded ? 1 : 0;
  // The fix-quality rings of a mixed project are drawn over gpsPathPoints, indexed like
  // pointFixQuality: keep it the whole walk path (CSD ends carry no fix kind).
  doc.gpsPathPoints = doc.readingsAll;
  placer.Finish();
}
