/*
 * Builds survey records in memory for tests and adds them to a project the way a successful log
 * read would. Each file added extends the file list, the matching record list and the per-file
 * record count together, so the records of each file form one run in order. OffsetDegrees and
 * LoadSimpleMap share one metres-per-degree constant, so a generated drive lines up with a simple
 * map. GenerateDrive places a SerpentineRoute on the globe and gives each point one reading per
 * transmitter: a log-distance level plus seeded noise.
 */
#include "support/SurveyFixtures.h"

#include <algorithm>
#include <cmath>

namespace {

// The sphere of the ground distances: radius 6378137 m, pi as 3.14159265.
constexpr double kMetresPerDegree = 6378137.0 * 3.14159265 / 180;

}  // namespace

// The int arguments are cast to 16-bit fields without clamping, so values outside that range do
// not survive unchanged.
CDssData MakeReading(double frequencyMHz, int rssi, int sampleCount, int channel) {
  CDssData r;
  r.frequencyMHz = frequencyMHz;
  r.rssi = int16_t(rssi);
  r.sampleCount = uint16_t(sampleCount);
  r.channelNumber = int16_t(channel);
  return r;
}

// The timestamp is fixed. readingTotal is taken from readings.size() before the vector is moved
// into the point, so the count matches the readings it carries.
CDataPoint MakeGpsPoint(double latitude, double longitude, std::vector<CDssData> readings, int fixKind) {
  POINTBLOCK b;
  b.latitude = latitude;
  b.longitude = longitude;
  b.year = 2006;
  b.month = 5;
  b.day = 17;
  b.hour = 10;
  b.minute = 20;
  b.second = 30;
  b.fixKind = uint8_t(fixKind);
  b.readingTotal = uint16_t(readings.size());
  CDataPoint p(b);
  p.readings = std::move(readings);
  return p;
}

// A file of N points adds one file entry, N points at the end of gpsPoints and the count N.
// Readers can then find file i's points by adding up the counts of the files before it.
void AddGpsFile(CTesselData& doc, const std::string& name, const std::vector<CDataPoint>& points, int32_t type) {
  doc.dataFiles.emplace_back(name, "/data/" + name, type, 1);
  doc.gpsPoints.insert(doc.gpsPoints.end(), points.begin(), points.end());
  doc.readingsPerFile.push_back(int32_t(points.size()));
}

void AddCsdFile(CTesselData& doc, const std::string& name, const std::vector<CDataLocation>& locations) {
  doc.dataFiles.emplace_back(name, "/data/" + name, kFileCsd, 1);
  doc.csdLocations.insert(doc.csdLocations.end(), locations.begin(), locations.end());
  doc.readingsPerFile.push_back(int32_t(locations.size()));
}

// Exactly one sample block is built. At most 64 samples are copied, so 70 samples give sampleCount
// 64 and the last 6 are dropped.
CDataLocation MakePixelLocation(int startX, int startY, int endX, int endY, double frequencyMHz,
                                const std::vector<int16_t>& samples) {
  LOCATIONBLOCK b;
  b.month = 3;
  b.day = 9;
  b.year = 26;
  b.startHour = 9;
  b.startMinute = 0;
  b.startSecond = 0;
  b.endHour = 9;
  b.endMinute = 1;
  b.endSecond = 4;
  b.startX = uint16_t(startX);
  b.startY = uint16_t(startY);
  b.endX = uint16_t(endX);
  b.endY = uint16_t(endY);
  b.channelCount = 1;
  CDataLocation location(b);
  CCsdData block;
  block.frequencyMHz = frequencyMHz;
  block.sampleCount = int32_t(std::min<size_t>(samples.size(), 64));
  for (size_t i = 0; i < size_t(block.sampleCount); ++i) block.samplesRaw[i] = samples[i];
  location.samples.push_back(block);
  return location;
}

double MetresPerDegree() { return kMetresPerDegree; }

// The coefficients work out to px = s*(lon - lon0) and py = s*(lat0 - lat). With s = 1000 and
// (lat0, lon0) = (51, -114), the point (50.999, -113.998) lands at pixel (2, 1).
void LoadSimpleMap(CTesselData& doc, double lat0, double lon0, double pixelsPerDegree, int heightPx,
                   double metresPerPixelX, double metresPerPixelY) {
  doc.mapLoaded = 1;
  doc.mapKind = kMapGeo;
  doc.mapTransform = {};
  // px = m0*lat + m1*lon + m3; py = m4*lat + m5*lon + m7
  doc.mapTransform[1] = pixelsPerDegree;
  doc.mapTransform[3] = -pixelsPerDegree * lon0;
  doc.mapTransform[4] = -pixelsPerDegree;
  doc.mapTransform[7] = pixelsPerDegree * lat0;
  doc.metresPerPixelX = metresPerPixelX;
  doc.metresPerPixelY = metresPerPixelY;
  doc.mapHeightPx = heightPx;
  // The map is square: its width is set equal to heightPx.
  doc.mapWidthPx = heightPx;
}

// This is a flat approximation. East metres are scaled by the cosine of the reference latitude,
// not of the new one, and one degree is about 111319.49 m. At lat0 = 60 the cosine is 0.5, so 1000
// m east moves twice as many degrees as 1000 m north.
void OffsetDegrees(double lat0, double lon0, double north, double east, double& lat, double& lon) {
  lat = lat0 + north / kMetresPerDegree;
  lon = lon0 + east / (kMetresPerDegree * std::cos(lat0 * 3.14159265 / 180));
}

// Width 100, height 20, lane spacing 10 and step 5 give 3 lanes of 21 points each, plus 1 turn
// point between lanes, for 65 points. Lane ends fall short of the edge when width is not a
// multiple of step.
std::vector<CPlanarPoint> SerpentineRoute(double width, double height, double laneSpacing, double step) {
  std::vector<CPlanarPoint> route;
  const int lanes = int(height / laneSpacing) + 1;
  for (int lane = 0; lane < lanes; ++lane) {
    const double north = lane * laneSpacing;
    const bool eastward = lane % 2 == 0;
    const int steps = int(width / step);
    for (int i = 0; i <= steps; ++i) {
      const double along = i * step;
      route.push_back({north, eastward ? along : width - along});
    }
    // The turn to the next lane, along the edge.
    if (lane + 1 < lanes) {
      const double edge = eastward ? width : 0;
      const int turnSteps = int(laneSpacing / step);
      // The turn starts at i = 1 and stops before turnSteps, so it does not repeat the last point
      // of this lane or the first of the next. If laneSpacing < 2*step, no turn point is added.
      for (int i = 1; i < turnSteps; ++i) route.push_back({north + i * step, edge});
    }
  }
  return route;
}

// This is a linear congruential step modulo 2^32, taken from unsigned wraparound. The top 24 bits
// map to [0, 1) and then to [-1, 1), so +amplitude itself is never returned.
double CNoise::Next(double amplitude) {
  state_ = state_ * 1664525u + 1013904223u;
  return amplitude * (double(state_ >> 8) / double(1u << 24) * 2 - 1);
}

std::vector<CDataPoint> GenerateDrive(double lat0, double lon0, const std::vector<CPlanarPoint>& route,
                                      const std::vector<CTransmitter>& transmitters, double noiseDb, uint32_t seed) {
  // One generator serves every point and transmitter in turn. The same seed and inputs repeat the
  // same drive, but adding a transmitter shifts all later noise.
  CNoise noise(seed);
  std::vector<CDataPoint> points;
  points.reserve(route.size());
  for (const auto& p : route) {
    double lat = 0;
    double lon = 0;
    OffsetDegrees(lat0, lon0, p.north, p.east, lat, lon);
    std::vector<CDssData> readings;
    for (size_t t = 0; t < transmitters.size(); ++t) {
      const CTransmitter& tx = transmitters[t];
      // The distance is clamped to 1 m so log10 is never taken of 0. With the default slope -30
      // and intercept -30, a distance of 100 m gives -90 dBm before noise.
      const double d = std::max(1.0, std::hypot(p.north - tx.north, p.east - tx.east));
      const double level = tx.slopeDb * std::log10(d) + tx.interceptDb + noise.Next(noiseDb);
      // Channel numbers are the transmitter's position in the list, counted from 1.
      readings.push_back(MakeReading(tx.frequencyMHz, int(std::lround(level)), 1, int(t + 1)));
    }
    points.push_back(MakeGpsPoint(lat, lon, std::move(readings)));
  }
  return points;
}

// Each reading goes into both rawReadings and points. baseStations, channels and apFiles each grow
// by one, so the returned index matches in all three. With the defaults, reading 0 lies 161.55 m
// from (60, 150), giving about -96.25 dBm.
int AddKnownStation(CTesselData& doc, const CKnownStation& s) {
  CAPInfo bs;
  bs.frequencyMHz = s.frequencyMHz;
  bs.name = s.name;
  bs.colour = s.colour;
  CChanInfo channel;
  if (s.channelFrequency) channel.frequencyMHz = s.frequencyMHz;
  for (int k = 0; k < s.n; ++k) {
    const double y = s.y0 + (k % 2) * 20.0;
    const double x = s.xStep * k;
    // When nudge is 0 and a reading falls exactly on the transmitter, the model takes log10(0).
    const double level = s.level ? s.level(k) : s.slope * std::log10(std::hypot(y - s.ty, x - s.tx) + s.nudge) - 30;
    CData reading(y, x, level, 1);
    bs.rawReadings.push_back(reading);
    bs.points.push_back(reading);
    CTimeData t;
    // Without readingSeconds, every reading time keeps the default-constructed CTimeData.
    if (s.readingSeconds) t.second = uint8_t(k % 60);
    channel.readingTimes.push_back(t);
  }
  doc.baseStations.push_back(bs);
  doc.channels.push_back(channel);
  doc.apFiles.emplace_back();
  return int(doc.baseStations.size()) - 1;
}
