// From loaded GPS points to processed stations: placing, the load's averaging and the
// full GPS post-processing run, for a drive of 300 000 points (one every 0.1 m along a
// winding 30 km route) with three carriers, i.e. 300 000 raw readings per station.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include <filesystem>

#include "analysis/Averaging.h"
#include "analysis/Placing.h"
#include "analysis/Processing.h"
#include "model/BinaryFile.h"
#include "readers/LogReaders.h"
#include "tools/KlfWriter.h"

namespace {

// Points are one step apart, so the drive covers 300 000 × 0.1 = 30 000 m of route and ends
// partway along the tenth lane.
constexpr int kPoints = 300000;
constexpr double kStepMetres = 0.1;
constexpr double kLaneLength = 3000;
constexpr double kLaneSpacing = 100;
// Metres per degree of latitude on a sphere with the WGS84 equatorial radius, about 111 319.
constexpr double kMetresPerDegree = 6378137.0 * 3.14159265 / 180;

// One simulated carrier. It has its frequency and its position in metres north and east of the
// route's origin. Its reading is slope × log10(distance) + intercept.
struct CTransmitterModel {
  double frequencyMHz;
  double north;
  double east;
  double slope;
  double intercept;
};

// Back and forth along 3 km lanes 100 m apart, turning along the edge.
void RoutePosition(double along, double& north, double& east) {
  // The route repeats every lane plus one turn, 3100 m. For example, along = 3050 gives lane 0 and
  // rest 3050, so the point is 50 m up the turn at east 3000. Along = 3200 gives lane 1 and rest
  // 100, so it heads west at north 100, east 2900.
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
  // Built once, on the first call, and shared by every benchmark, so all of them see the same
  // points. The noise seed is fixed, so every run sees the same points too.
  static const std::vector<CDataPoint> points = [] {
    const CTransmitterModel transmitters[] = {
        {450, 250, 700, -25, -20}, {900, 520, 1600, -32, -10}, {1800, 800, 2500, -35, 0}};
    const double lat0 = 45.0;
    const double lon0 = 7.0;
    // A degree of longitude shrinks by cos(latitude): at 45° it is about 78 715 m, against about
    // 111 319 m for latitude.
    const double lonScale = kMetresPerDegree * std::cos(lat0 * 3.14159265 / 180);
    std::vector<CDataPoint> out;
    out.reserve(kPoints);
    // Seed of the linear congruential generator below. It is fixed so the readings come out the
    // same on every run.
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
      // One point a second, as the logger's GPS reports them (a slow walk of 0.1 m/s).
      b.hour = uint8_t(i / 3600 % 24);
      // For example, point 3725 is stamped 01:02:05.
      b.minute = uint8_t(i / 60 % 60);
      b.second = uint8_t(i % 60);
      b.fixKind = 2;
      CDataPoint p(b);
      for (const auto& t : transmitters) {
        // The generator steps once per reading, so the three carriers of one point get different
        // noise.
        noise = noise * 1664525u + 1013904223u;
        // The top 24 bits are scaled to [0, 1), then to [-1, 1), then times 3, giving up to ±3 dB
        // of noise.
        const double jitter = (double(noise >> 8) / double(1u << 24) * 2 - 1) * 3;
        // The distance is floored at 1 m, so log10 is never negative and never taken of zero where
        // the route passes a transmitter. For example, the 900 MHz carrier at 100 m reads -32 × 2
        // - 10 = -74 before noise.
        const double d = std::max(1.0, std::hypot(north - t.north, east - t.east));
        CDssData r;
        r.frequencyMHz = t.frequencyMHz;
        r.rssi = int16_t(std::lround(t.slope * std::log10(d) + t.intercept + jitter));
        r.sampleCount = 1;
        r.channelNumber = 1;
        p.readings.push_back(r);
      }
      // Kept equal to the number of readings pushed, three per point.
      p.block.readingTotal = uint16_t(p.readings.size());
      out.push_back(std::move(p));
    }
    return out;
  }();
  return points;
}

// A project as the load leaves it right after reading the drive's log.
void LoadedProject(CTesselData& doc) {
  // Fills only what reading a log would: the data kind, one file entry, the points and their
  // per-file count. Placing and every later step start from here.
  doc.dataKind = kDataGps;
  doc.dataFiles.emplace_back("drive", "/data/drive.klf", kFileKlf, 1);
  doc.gpsPoints = Drive();
  doc.readingsPerFile.push_back(kPoints);
}

void Place(CTesselData& doc) {
  CSilentFeedback feedback;
  PlaceGpsReadings(doc, feedback);
}

void AverageAll(CTesselData& doc) { SpatialAverageAll(doc, 40.0); }

void BM_PlaceGpsReadings(benchmark::State& state) {
  for (auto _ : state) {
    // The project is rebuilt with timing paused on each iteration, so copying 300 000 points is
    // not counted and each placing starts from a freshly loaded project.
    state.PauseTiming();
    CTesselData doc;
    LoadedProject(doc);
    state.ResumeTiming();
    Place(doc);
    benchmark::DoNotOptimize(doc.baseStations.data());
  }
  // Three carriers per point, so 900 000 readings.
  state.counters["readings"] = double(kPoints) * 3;
}

void BM_LoadAveraging(benchmark::State& state) {
  CTesselData doc;
  LoadedProject(doc);
  Place(doc);
  // Placing runs once before the loop; each iteration then averages the same placed project again.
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
  // Only processing is timed, since placing and averaging run once beforehand.
  for (auto _ : state) {
    ProcessGpsStations(doc, progress);
    benchmark::DoNotOptimize(doc.baseStations[0].pathLossSlopeDb);
  }
  state.counters["stations"] = double(doc.baseStations.size());
}

// Everything after reading the log: placing, the load's averaging, the GPS run.
void BM_PlaceAverageAndProcess(benchmark::State& state) {
  CNullProgress progress;
  // Runs the three steps in order. Only building the loaded project is excluded from the time.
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

// The same drive as a KLF log written by our writer: one GPS message per point, each
// followed by a receiver-A scan of the three carriers.
const std::string& DriveLog() {
  // The log is written once per process to the temp folder. Later calls return the same path
  // without rewriting it.
  static const std::string path = [] {
    const double frequencies[] = {450, 900, 1800};
    const KlfBandFields band{0, 0, 6400, 0};
    std::array<int32_t, 10> codes{};
    // Only the first three of the ten channel codes are set; the other seven stay zero.
    for (int k = 0; k < 3; ++k) codes[size_t(k)] = CKlfWriter::CodeFor(frequencies[k], band.stepUnits);
    CKlfWriter writer;
    writer.Identification().Band(1, band, band).ChannelList(codes, codes);
    std::string file = (std::filesystem::temp_directory_path() / "veltrano-bench-drive.klf").string();
    CSafeFileWriter out;
    out.Open(file);
    std::vector<uint8_t> header = CKlfWriter::PlainHeader();
    out.Write(header.data(), header.size());
    for (const CDataPoint& p : Drive()) {
      KlfGpsMessage m;
      m.latitude = p.block.latitude;
      m.longitude = p.block.longitude;
      m.year = p.block.year;
      m.month = p.block.month;
      m.day = p.block.day;
      m.hour = p.block.hour;
      m.minute = p.block.minute;
      m.second = p.block.second;
      writer.GpsMessage(m);
      std::vector<int8_t> rssi;
      // Clamped at -128, the lowest value an int8_t holds, before narrowing.
      for (const CDssData& r : p.readings) rssi.push_back(int8_t(std::max(-128, int(r.rssi))));
      writer.Scan(0, rssi);
      // Flushing once the buffered blocks pass 1 MiB keeps the writer from holding the whole log
      // in memory.
      if (writer.Blocks().size() > (1 << 20)) {
        std::vector<uint8_t> blocks = writer.TakeBlocks();
        out.Write(blocks.data(), blocks.size());
      }
    }
    std::vector<uint8_t> blocks = writer.TakeBlocks();
    out.Write(blocks.data(), blocks.size());
    out.Commit();
    return file;
  }();
  return path;
}

bool ReadLog(CTesselData& doc) {
  CBinaryFile file;
  CSilentFeedback feedback;
  doc.dataKind = kDataGps;
  doc.dataFiles.emplace_back("drive", DriveLog(), kFileKlf, 1);
  // The open is checked first, so the reader never runs on a file that failed to open.
  return file.Open(DriveLog(), CBinaryFile::Mode::Read) && ReadKlfFile(doc, file, feedback);
}

// Reading the log file alone: the yardstick of the whole chain.
void BM_ReadDriveLog(benchmark::State& state) {
  for (auto _ : state) {
    // Here, allocating and freeing the project fall inside the timed region.
    auto doc = std::make_unique<CTesselData>();
    if (!ReadLog(*doc)) state.SkipWithError("the drive log was not read");
    benchmark::DoNotOptimize(doc->gpsPoints.data());
    state.counters["points"] = double(doc->gpsPoints.size());
    size_t readings = 0;
    for (const auto& p : doc->gpsPoints) readings += p.readings.size();
    state.counters["readings"] = double(readings);
  }
}

// The load and the GPS post-processing from the log: read, place, average, process.
void BM_LogToProcessedStations(benchmark::State& state) {
  CNullProgress progress;
  for (auto _ : state) {
    auto doc = std::make_unique<CTesselData>();
    if (!ReadLog(*doc)) state.SkipWithError("the drive log was not read");
    Place(*doc);
    AverageAll(*doc);
    ProcessGpsStations(*doc, progress);
    // Accepts up to one raw reading fewer than there are points.
    if (doc->baseStations.size() != 3 || doc->baseStations[0].rawReadings.size() < size_t(kPoints) - 1)
      state.SkipWithError(("the drive gave " + std::to_string(doc->baseStations.size()) + " stations, the first with " +
                           std::to_string(doc->baseStations.empty() ? 0 : doc->baseStations[0].rawReadings.size()) +
                           " readings")
                              .c_str());
    benchmark::DoNotOptimize(doc->baseStations[0].pathLossSlopeDb);
  }
}

}  // namespace

// Registered in this order, so the two log benchmarks run before the in-memory ones.
BENCHMARK(BM_ReadDriveLog)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_LogToProcessedStations)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_PlaceGpsReadings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAveraging)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessGpsStations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaceAverageAndProcess)->Unit(benchmark::kMillisecond);
