#include "analysis/Averaging.h"

#include <limits>

#include "analysis/Colours.h"
#include "analysis/Distance.h"

void SpatialAverage(CTesselData& doc, int station, double k) {
  if (station < 0 || size_t(station) >= doc.baseStations.size()) return;
  if (doc.channels.size() < doc.baseStations.size()) doc.channels.resize(doc.baseStations.size());
  CAPInfo& bs = doc.baseStations[size_t(station)];
  CChanInfo& channel = doc.channels[size_t(station)];
  const auto& raw = bs.rawReadings;
  const auto& times = channel.readingTimes;
  bs.points.clear();
  channel.pointTimes.clear();
  if (raw.empty()) return;

  const bool planar = doc.planarPositions != 0;
  const double f = bs.frequencyMHz;
  const double inf = std::numeric_limits<double>::infinity();
  const double window = f > 0 ? k * 300 / f : inf;  // k wavelengths
  const double spacing = f > 0 ? 114 / f : inf;    // 0.38 wavelength
  auto timeOf = [&](size_t i) { return i < times.size() ? times[i] : CTimeData(); };

  CDataGeo start(raw[0].y, raw[0].x);
  CDataGeo last = start;
  double sum = raw[0].count * raw[0].rssiDbm;
  double n = raw[0].count;
  CTimeData segmentTime = timeOf(0);

  // One point per segment: the count-weighted mean level, at the segment's start when a
  // single reading stands for it all, else midway between its start and `end`.
  auto close = [&](int32_t lastCount, const CDataGeo& end) {
    // A segment of readings that stand for no sample has no level to give.
    if (!(n > 0)) return;
    CData point;
    point.rssiDbm = sum / n;
    point.count = int32_t(n);
    if (double(lastCount) == n) {
      point.y = start.y;
      point.x = start.x;
    } else {
      point.y = (start.y + end.y) / 2;
      point.x = (start.x + end.x) / 2;
    }
    bs.points.push_back(point);
    channel.pointTimes.push_back(segmentTime);
  };

  for (size_t i = 1; i < raw.size(); ++i) {
    const CData& r = raw[i];
    if (PositionDistance(planar, start.y, start.x, r.y, r.x) < window) {
      if (PositionDistance(planar, last.y, last.x, r.y, r.x) > spacing) {
        sum += r.count * r.rssiDbm;
        n += r.count;
        last = CDataGeo(r.y, r.x);
      }
    } else {
      close(raw[i - 1].count, last);
      start = last = CDataGeo(r.y, r.x);
      sum = r.count * r.rssiDbm;
      n = r.count;
      segmentTime = timeOf(i);
    }
  }
  if (n > 0) close(raw.back().count, CDataGeo(raw.back().y, raw.back().x));
}

void BuildLevelColours(CTesselData& doc, int station) {
  if (station < 0 || size_t(station) >= doc.baseStations.size() || size_t(station) >= doc.channels.size()) return;
  doc.channels[size_t(station)].levelColours = LevelColoursFor(doc.baseStations[size_t(station)].colour);
}
