/*
 * Reduces each station's raw readings to averaged points. It cuts the drive into segments about k
 * wavelengths long and gives each segment one count-weighted mean level. AverageSegments walks the
 * readings once, measuring distance in the plane or on the ground through the two measure classes.
 * It appends to the station's points and the channel's pointTimes, which AverageStation clears
 * first. SpatialAverageAll can run stations on threads because each task writes only its own
 * station and channel.
 */
#include "analysis/Averaging.h"

#include <limits>

#include "analysis/Colours.h"
#include "analysis/Distance.h"
#include "analysis/Parallel.h"

namespace {

// Planar positions: the position itself.
class CPlanarMeasure {
 public:
  using Point = CDataGeo;
  static Point Of(const CData& r) { return CDataGeo(r.y, r.x); }
  // Both tests are strict: a reading exactly one window from the segment start closes the segment,
  // and one exactly one spacing from the last added reading is skipped.
  bool Below(const Point& a, const Point& b, double limit) { return Distance(a, b) < limit; }
  bool Above(const Point& a, const Point& b, double limit) { return Distance(a, b) > limit; }

 private:
  static double Distance(const Point& a, const Point& b) { return PositionDistance(true, a.y, a.x, b.y, b.x); }
};

// Geographic positions: great-circle distances, decided from trig-free bounds unless the
// distance lies near the limit.
class CGroundMeasure {
 public:
  struct Point {
    CGroundAngles angles;
    double latitude = 0;
    double longitude = 0;
  };
  static Point Of(const CData& r) { return Point{CGroundAngles(r.y, r.x), r.y, r.x}; }
  bool Below(const Point& a, const Point& b, double limit) {
    // The bounds settle most pairs without trigonometry, and the lambda computes the great-circle
    // distance only when they cannot; the tests are members because they use bounds_.
    return GroundBelow(bounds_, a.angles, b.angles, limit, [&] { return Distance(a, b); });
  }
  bool Above(const Point& a, const Point& b, double limit) {
    return GroundAbove(bounds_, a.angles, b.angles, limit, [&] { return Distance(a, b); });
  }

 private:
  static double Distance(const Point& a, const Point& b) {
    return GroundDistanceBetween(CGroundPoint(a.latitude, a.longitude), CGroundPoint(b.latitude, b.longitude));
  }
  CNearGroundBounds bounds_;
};

template <class Measure>
void AverageSegments(CAPInfo& bs, CChanInfo& channel, double k) {
  const auto& raw = bs.rawReadings;
  const auto& times = channel.readingTimes;
  const double f = bs.frequencyMHz;
  const double inf = std::numeric_limits<double>::infinity();
  // 300/f is the wavelength in metres for f in MHz, so at 900 MHz and k = 40 the window is about
  // 13.3 m and the spacing about 0.127 m. A frequency not above 0 makes both infinite.
  const double window = f > 0 ? k * 300 / f : inf;  // k wavelengths
  const double spacing = f > 0 ? 114 / f : inf;    // 0.38 wavelength
  auto timeOf = [&](size_t i) { return i < times.size() ? times[i] : CTimeData(); };

  size_t startIndex = 0;
  size_t lastIndex = 0;
  // raw[0] must exist; AverageStation returns before this call when the list is empty.
  typename Measure::Point start = Measure::Of(raw[0]);
  typename Measure::Point last = start;
  double sum = raw[0].count * raw[0].rssiDbm;
  double n = raw[0].count;
  CTimeData segmentTime = timeOf(0);
  Measure measure;

  // One point per segment: the count-weighted mean level, at the segment's start when a
  // single reading stands for it all, else midway between its start and reading `end`.
  auto close = [&](int32_t lastCount, size_t end) {
    // A segment of readings that stand for no sample has no level to give.
    if (!(n > 0)) return;
    CData point;
    point.rssiDbm = sum / n;
    point.count = int32_t(n);
    const CData& a = raw[startIndex];
    // Example: a lone reading of count 5 gives n = 5, equal to lastCount 5, so the point sits on
    // that reading. Adding a reading of count 3 makes n = 8, which neither count matches, so the
    // point moves to the midpoint.
    if (double(lastCount) == n) {
      point.y = a.y;
      point.x = a.x;
    } else {
      point.y = (a.y + raw[end].y) / 2;
      point.x = (a.x + raw[end].x) / 2;
    }
    bs.points.push_back(point);
    channel.pointTimes.push_back(segmentTime);
  };

  for (size_t i = 1; i < raw.size(); ++i) {
    const CData& r = raw[i];
    const typename Measure::Point p = Measure::Of(r);
    // Within the window a reading is added only when it lies more than the spacing from the last
    // one added; closer readings are skipped without closing the segment.
    if (measure.Below(start, p, window)) {
      if (measure.Above(last, p, spacing)) {
        sum += r.count * r.rssiDbm;
        n += r.count;
        last = p;
        lastIndex = i;
      }
    } else {
      // The first reading outside the window closes the segment and starts the next one, whose
      // level, count and time restart from that reading.
      close(raw[i - 1].count, lastIndex);
      start = last = p;
      startIndex = lastIndex = i;
      sum = r.count * r.rssiDbm;
      n = r.count;
      segmentTime = timeOf(i);
    }
  }
  // When it needs a midpoint, the last segment takes it towards the final reading of the list.
  if (n > 0) close(raw.back().count, raw.size() - 1);
}

void AverageStation(CAPInfo& bs, CChanInfo& channel, bool planar, double k) {
  // Clearing first makes every call replace the earlier points instead of adding to them.
  bs.points.clear();
  channel.pointTimes.clear();
  if (bs.rawReadings.empty()) return;
  if (planar)
    AverageSegments<CPlanarMeasure>(bs, channel, k);
  else
    AverageSegments<CGroundMeasure>(bs, channel, k);
}

// Below this many raw readings in all, averaging is not worth a thread.
constexpr size_t kThreadedAveragingReadings = 50000;

}  // namespace

void SpatialAverage(CTesselData& doc, int station, double k) {
  if (station < 0 || size_t(station) >= doc.baseStations.size()) return;
  if (doc.channels.size() < doc.baseStations.size()) doc.channels.resize(doc.baseStations.size());
  AverageStation(doc.baseStations[size_t(station)], doc.channels[size_t(station)], doc.planarPositions != 0, k);
}

void SpatialAverageAll(CTesselData& doc, double k) {
  if (doc.channels.size() < doc.baseStations.size()) doc.channels.resize(doc.baseStations.size());
  size_t readings = 0;
  for (const CAPInfo& bs : doc.baseStations) readings += bs.rawReadings.size();
  const bool planar = doc.planarPositions != 0;
  struct CNoScratch {};
  // Threads are used only when the stations hold 50000 readings or more in all; the empty scratch
  // struct is passed and ignored.
  ParallelTasks<CNoScratch>(doc.baseStations.size(), readings >= kThreadedAveragingReadings,
                            [&](size_t s, CNoScratch&) { AverageStation(doc.baseStations[s], doc.channels[s], planar, k); });
}

void BuildLevelColours(CTesselData& doc, int station) {
  // Unlike the averaging, this does not grow the channel list, so a station without a channel does
  // nothing.
  if (station < 0 || size_t(station) >= doc.baseStations.size() || size_t(station) >= doc.channels.size()) return;
  doc.channels[size_t(station)].levelColours = LevelColoursFor(doc.baseStations[size_t(station)].colour);
}
