// From loaded GPS points to processed stations: placing, the load's averaging and the
// full GPS post-processing run, for a drive of 300 000 points (one every 0.1 m along a
// winding 30 km route) with three carriers, i.e. 300 000 raw readings per station.
#include <benchmark/benchmark.h>

#include <cmath>

#include "analysis/Averaging.h"
#include "analysis/Placing.h"
#include "analysis/Processing.h"

namespace {

constexpr int kPoints = 300000;
constexpr double kStepMetres = 0.1;
constexpr double kLaneLength = 3000;
constexpr double kLaneSpacing = 100;
constexpr double kMetresPerDegree = 6378137.0 * 3.14159265 / 180;

struct CTransmitterModel {
  double frequencyMHz;
  double north;
  double east;
  double slope;
  double intercept;
};

// Back and forth along 3 km lanes 100 m apart, turning along the edge.
void RoutePosition(double along, double& north, double& east) {
  const double period = kLaneLength + kLaneSpacing;
  const auto lane = int(along / period);
  const double rest = along - lane * period;
  const bool eastward = lane % 2 == 0;
  if (rest < kLaneLength) {
    north = lane * kLaneSpacing;
    east = eastward ? rest : kLaneLength - rest;
  } else {
    north = lane * kLaneSpacing + (rest - kLaneLength);
    east = eastward ? kLaneLength : 0;
  }
}

const std::vector<CDataPoint>& Drive() {
  static const std::vector<CDataPoint> points = [] {
    const CTransmitterModel transmitters[] = {
        {450, 250, 700, -25, -20}, {900, 520, 1600, -32, -10}, {1800, 800, 2500, -35, 0}};
    const double lat0 = 45.0;
    const double lon0 = 7.0;
    const double lonScale = kMetresPerDegree * std::cos(lat0 * 3.14159265 / 180);
    std::vector<CDataPoint> out;
    out.reserve(kPoints);
    uint32_t noise = 12345;
    for (int i = 0; i < kPoints; ++i) {
      double north = 0;
      double east = 0;
      RoutePosition(i * kStepMetres, north, east);
      POINTBLOCK b;
      b.latitude = lat0 + north / kMetresPerDegree;
      b.longitude = lon0 + east / lonScale;
      b.year = 2006;
      b.month = 5;
      b.day = 17;
      b.hour = uint8_t(10 + i / 36000);
      b.minute = uint8_t(i / 600 % 60);
      b.second = uint8_t(i / 10 % 60);
      b.fixKind = 2;
      CDataPoint p(b);
      for (const auto& t : transmitters) {
        noise = noise * 1664525u + 1013904223u;
        const double jitter = (double(noise >> 8) / double(1u << 24) * 2 - 1) * 3;
        const double d = std::max(1.0, std::hypot(north - t.north, east - t.east));
        CDssData r;
        r.frequencyMHz = t.frequencyMHz;
        r.rssi = int16_t(std::lround(t.slope * std::log10(d) + t.intercept + jitter));
        r.sampleCount = 1;
        r.channelNumber = 1;
        p.readings.push_back(r);
      }
      p.block.readingTotal = uint16_t(p.readings.size());
      out.push_back(std::move(p));
    }
    return out;
  }();
  return points;
}

class CQuietFeedback : public IFeedback {
 public:
  MsgAnswer ShowMessage(const std::string&, const std::string&, MsgIcon, MsgButtons) override { return MsgAnswer::Ok; }
};

// A project as the load leaves it right after reading the drive's log.
void LoadedProject(CTesselData& doc) {
  doc.dataKind = kDataGps;
  doc.dataFiles.emplace_back("drive", "/data/drive.klf", kFileKlf, 1);
  doc.gpsPoints = Drive();
  doc.readingsPerFile.push_back(kPoints);
}

void Place(CTesselData& doc) {
  CQuietFeedback feedback;
  PlaceGpsReadings(doc, feedback);
}

void AverageAll(CTesselData& doc) {
  for (size_t s = 0; s < doc.baseStations.size(); ++s) SpatialAverage(doc, int(s), 40.0);
}

void BM_PlaceGpsReadings(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    CTesselData doc;
    LoadedProject(doc);
    state.ResumeTiming();
    Place(doc);
    benchmark::DoNotOptimize(doc.baseStations.data());
  }
  state.counters["readings"] = double(kPoints) * 3;
}

void BM_LoadAveraging(benchmark::State& state) {
  CTesselData doc;
  LoadedProject(doc);
  Place(doc);
  for (auto _ : state) {
    AverageAll(doc);
    benchmark::DoNotOptimize(doc.baseStations[0].points.data());
  }
  state.counters["points"] = double(doc.baseStations[0].points.size());
}

void BM_ProcessGpsStations(benchmark::State& state) {
  CTesselData doc;
  LoadedProject(doc);
  Place(doc);
  AverageAll(doc);
  CNullProgress progress;
  for (auto _ : state) {
    ProcessGpsStations(doc, progress);
    benchmark::DoNotOptimize(doc.baseStations[0].pathLossSlopeDb);
  }
  state.counters["stations"] = double(doc.baseStations.size());
}

// Everything after reading the log: placing, the load's averaging, the GPS run.
void BM_PlaceAverageAndProcess(benchmark::State& state) {
  CNullProgress progress;
  for (auto _ : state) {
    state.PauseTiming();
    CTesselData doc;
    LoadedProject(doc);
    state.ResumeTiming();
    Place(doc);
    AverageAll(doc);
    ProcessGpsStations(doc, progress);
    benchmark::DoNotOptimize(doc.baseStations[0].pathLossSlopeDb);
  }
}

}  // namespace

BENCHMARK(BM_PlaceGpsReadings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAveraging)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessGpsStations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaceAverageAndProcess)->Unit(benchmark::kMillisecond);
