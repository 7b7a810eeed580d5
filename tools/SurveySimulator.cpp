/*
 * Generates synthetic radio survey folders: a seeded random stream places transmitters in a local
 * metric plane, gives each a path-loss model and a spatially correlated shadowing field, then
 * moves a vehicle or walker along a route and writes the levels it would log as KLF, TLF, CSD or
 * CSV files beside a geo-coded or floor-plan map. Each campaign function fills the
 * CSimulatedSurvey with the ground truth (transmitters, route length, speed, duration, file names)
 * that a caller can compare results against. Positions stay in CPlane metres and become latitude
 * and longitude only through CArea, so the map, the logs and the truth agree. Draws happen in a
 * fixed order, so one seed and kind reproduce the same files.
 */
#include "tools/SurveySimulator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>

#include "mapping/Coordinates.h"
#include "mapping/GroundDistance.h"
#include "mapping/ProjectionFiles.h"
#include "model/BinaryFile.h"
#include "model/ProjectData.h"
#include "tools/BmpWriter.h"
#include "readers/LogReaders.h"
#include "tools/CsdWriter.h"
#include "tools/CsvWriter.h"
#include "tools/KlfWriter.h"
#include "tools/ProjectionWriters.h"
#include "tools/TlfWriter.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The sphere of the ground distances.
constexpr double kMetresPerDegree = 6378137.0 * 3.14159265 / 180;

// Deterministic 64-bit generator: Next advances a counter by a fixed odd step and passes it
// through Mix, so the seed alone fixes the whole stream.
class CSimRandom {
 public:
  // The seed is scrambled first: nearby seeds must not give overlapping streams.
  explicit CSimRandom(uint64_t seed) : state_(Mix(seed ^ 0x632BE59BD9B4E019ULL)) {}
  uint64_t Next() { return Mix(state_ += 0x9E3779B97F4A7C15ULL); }
  // Keeps the top 53 bits, which a double holds exactly, and scales them by 2^-53, giving values
  // in [0, 1) on an even grid.
  double Uniform() { return double(Next() >> 11) / double(1ULL << 53); }
  static uint64_t Mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  double Uniform(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
  // Standard normal (Box-Muller).
  double Normal() {
    // Taking 1 - Uniform moves the range to (0, 1], so log never sees zero; u1 = 1 gives a result
    // of 0.
    const double u1 = 1.0 - Uniform();  // (0, 1]
    const double u2 = Uniform();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2 * kPi * u2);
  }

 private:
  uint64_t state_;
};

// A point in the survey's own plane: metres north and east of its south-west corner.
struct CPlane {
  double north = 0;
  double east = 0;
};

// Slow shadowing of one transmitter: a normal field in dB with a Gaussian correlation
// of length L, made of random plane waves (spectral sampling).
class CShadowField {
 public:
  // Each wave's north and east wave numbers are normal with deviation 1/lengthM, which gives an
  // average correlation of exp(-r²/2L²) between points r apart. Uniform phases give each cosine a
  // mean of 0 and a variance of 1/2.
  CShadowField(CSimRandom& random, double sigmaDb, double lengthM) : sigma_(sigmaDb) {
    for (auto& w : waves_) {
      w.kn = random.Normal() / lengthM;
      w.ke = random.Normal() / lengthM;
      w.phase = random.Uniform(0, 2 * kPi);
    }
  }
  double Level(const CPlane& p) const {
    double s = 0;
    for (const auto& w : waves_) s += std::cos(w.kn * p.north + w.ke * p.east + w.phase);
    // 64 cosines of variance 1/2 sum to variance 32, and sqrt(2/64) scales that to 1, so the
    // result has a deviation of sigma dB. The waves are fixed once built, so the same point always
    // gives the same level, unlike the fading drawn per sample.
    return sigma_ * std::sqrt(2.0 / double(waves_.size())) * s;
  }

 private:
  struct Wave {
    double kn = 0, ke = 0, phase = 0;
  };
  std::array<Wave, 64> waves_{};
  double sigma_ = 0;
};

// The survey area on the ground: its south-west corner and the plane around it.
struct CArea {
  double lat0 = 0;
  double lon0 = 0;
  // Flat conversion about the corner: 1000 m north adds 1000 / 111319.5 ≈ 0.00898°. East metres
  // are divided by the degree length shrunk by cos(lat0), using the corner's latitude for the
  // whole area.
  void ToGeo(const CPlane& p, double& lat, double& lon) const {
    lat = lat0 + p.north / kMetresPerDegree;
    lon = lon0 + p.east / (kMetresPerDegree * std::cos(lat0 * kPi / 180));
  }
};

// A polyline walked or driven from its first point to its last.
class CRoute {
 public:
  void Add(double north, double east) { points_.push_back({north, east}); }
  // Sum of the leg lengths; 0 for fewer than two points.
  double Length() const {
    double total = 0;
    for (size_t i = 1; i < points_.size(); ++i) total += Leg(i);
    return total;
  }
  // Walks the legs, subtracting each one from the remaining distance until the distance falls
  // inside a leg, then interpolates. Negative distances clamp to the first point and distances
  // past the end to the last; zero-length legs are skipped. Example: points (0,0), (0,100),
  // (50,100) at 120 m: the first leg uses 100 m, and 20 of the second leg's 50 gives t = 0.4 and
  // the point (20, 100).
  CPlane At(double metres) const {
    if (points_.empty()) return {};
    double rest = std::max(metres, 0.0);
    for (size_t i = 1; i < points_.size(); ++i) {
      const double leg = Leg(i);
      if (rest <= leg && leg > 0) {
        const double t = rest / leg;
        return {points_[i - 1].north + t * (points_[i].north - points_[i - 1].north),
                points_[i - 1].east + t * (points_[i].east - points_[i - 1].east)};
      }
      rest -= leg;
    }
    return points_.back();
  }

 private:
  double Leg(size_t i) const {
    return std::hypot(points_[i].north - points_[i - 1].north, points_[i].east - points_[i - 1].east);
  }
  std::vector<CPlane> points_;
};

// Back and forth along lanes `spacing` apart (streets, or the aisles of a floor),
// from the south edge to the north edge of a width x height box at (north0, east0).
CRoute LaneRoute(double north0, double east0, double width, double height, double spacing) {
  CRoute route;
  // 2000 m of height at 250 m gives 9 lanes at north 0, 250, ..., 2000. Even lanes run east and
  // odd lanes west, and the leg from one lane's end to the next lane's start is the step north.
  // Nine 2000 m lanes therefore make 9 × 2000 + 8 × 250 = 20000 m.
  const int lanes = int(height / spacing) + 1;
  for (int lane = 0; lane < lanes; ++lane) {
    const double north = north0 + lane * spacing;
    const bool eastward = lane % 2 == 0;
    route.Add(north, east0 + (eastward ? 0 : width));
    route.Add(north, east0 + (eastward ? width : 0));
  }
  return route;
}

// A town's streets in the survey plane, the grid's south-west corner at (0, 0): east-west
// streets `spacing` apart over the width, avenues at both ends and through the middle,
// and two diagonal boulevards between the grid's corners. The drive keeps to them: up
// the grid street by street, then back across the town along a boulevard.
struct CTown {
  // Street segments as (from, to) pairs in plane metres; here only the map drawing reads them.
  std::vector<std::pair<CPlane, CPlane>> streets;
  CRoute drive;
};

CTown BuildTown(double width, double height, double spacing) {
  CTown town;
  const int streets = int(height / spacing) + 1;
  // With 9 streets at 250 m the top is 2000 m. Avenues and boulevards span 0..top, which is below
  // height when height is not a multiple of spacing.
  const double top = (streets - 1) * spacing;
  for (int k = 0; k < streets; ++k) town.streets.push_back({{k * spacing, 0}, {k * spacing, width}});
  for (double east : {0.0, width / 2, width}) town.streets.push_back({{0, east}, {top, east}});
  town.streets.push_back({{0, 0}, {top, width}});
  town.streets.push_back({{top, 0}, {0, width}});
  town.drive = LaneRoute(0, 0, width, height, spacing);
  // The last street ends at the north-east corner when it is driven eastward.
  const bool endsEast = (streets - 1) % 2 == 0;
  town.drive.Add(0, endsEast ? 0 : width);
  return town;
}

// Transmitter sites between the lanes of a lane route, apart from each other, in the
// middle of the area so that the route surrounds each of them.
std::vector<CPlane> PlaceSites(CSimRandom& random, int count, double north0, double east0, double width, double height,
                               double spacing, double minOffset, double maxOffset, double separation) {
  std::vector<CPlane> sites;
  // Sites keep to the middle half of the lanes: 9 lanes give firstLane = ceil(2) = 2 and lastLane
  // = floor(6) = 6, so at 250 m spacing the sites lie near north 500 to 1500 m.
  const int lanes = int(height / spacing) + 1;
  const int firstLane = std::max(1, int(std::ceil(0.25 * (lanes - 1))));
  const int lastLane = std::max(firstLane, int(std::floor(0.75 * (lanes - 1))));
  // A candidate closer than separation to an accepted site is dropped. After 10000 attempts the
  // list is returned as it stands, so it can hold fewer than count sites.
  for (int attempt = 0; int(sites.size()) < count && attempt < 10000; ++attempt) {
    const int lane = std::min(firstLane + int(random.Uniform() * (lastLane - firstLane + 1)), lastLane);
    // The site lies minOffset to maxOffset metres north or south of its lane. With offsets under
    // half the spacing it falls between two lanes, not on one, and east stays in the middle half
    // of the width.
    const double offset = random.Uniform(minOffset, maxOffset) * (random.Uniform() < 0.5 ? -1 : 1);
    CPlane p{north0 + lane * spacing + offset, east0 + random.Uniform(0.25, 0.75) * width};
    bool apart = true;
    for (const CPlane& s : sites) apart = apart && std::hypot(s.north - p.north, s.east - p.east) >= separation;
    if (apart) sites.push_back(p);
  }
  return sites;
}

// A transmitter as the simulation sees it: its model and its shadowing.
struct CSource {
  // The ground truth that is copied into the survey's transmitter list.
  CSimulatedTransmitter truth;
  // The transmitter's position in plane metres; the shadow field is evaluated at the receiver's
  // plane position.
  CPlane site;
  CShadowField shadow;
};

// Levels of geo-referenced sources at a position (distances on the ground sphere, as
// the analysis measures them).
double GeoLevel(const CSource& s, const CArea& area, const CPlane& p) {
  // The receiver's plane position is turned into degrees and the distance measured on the ground
  // sphere, floored at 1 m so log10 stays finite.
  double lat = 0, lon = 0;
  area.ToGeo(p, lat, lon);
  const double d = std::max(GroundDistance(lat, lon, s.truth.latitude, s.truth.longitude), 1.0);
  const CSimulatedTransmitter& t = s.truth;
  // The standard model gets kilometres, while the log-distance form uses metres. Shadowing uses
  // the plane position, so every log of the same point sees the same shadowing.
  if (t.standardModel)
    return t.powerDbm + t.gainDbi - PathLossDb(t.constants, d / 1000, t.antennaHeightM, t.mobileHeightM) +
           s.shadow.Level(p);
  return t.interceptDb + t.slopeDb * std::log10(d) + s.shadow.Level(p);
}

// Antennas and the standard model's constants, once the frequencies are final (the
// default constants depend on them).
void ApplyModel(std::vector<CSource>& sources, const CSimulationModel& model, CSimRandom& random) {
  // Without model.use the sources keep the log-distance parameters GeoSources drew.
  if (!model.use) return;
  for (CSource& src : sources) {
    CSimulatedTransmitter& t = src.truth;
    t.standardModel = true;
    // Height is rounded to whole metres, and power and gain to tenths of a dB. Each draw takes
    // from the shared stream in source order.
    t.antennaHeightM = std::round(random.Uniform(30, 60));
    t.powerDbm = std::round(random.Uniform(40, 46) * 10) / 10;
    t.gainDbi = std::round(random.Uniform(8, 13) * 10) / 10;
    t.eirpDbm = t.powerDbm + t.gainDbi;
    t.mobileHeightM = model.mobileHeightM;
    t.constants = DefaultConstants(model.model, t.frequencyMHz, model.mobileHeightM);
    // Explicit k1 and k2 replace the first two defaults after these are computed.
    if (model.k1) t.constants[0] = *model.k1;
    if (model.k2) t.constants[1] = *model.k2;
    // The same level as a log-distance model of d in metres (log10 d_km = log10 d_m - 3).
    const double slope = t.constants[1] + t.constants[3] * std::log10(t.antennaHeightM);
    const double atOneKm = PathLossDb(t.constants, 1, t.antennaHeightM, t.mobileHeightM);
    // Taking the loss as PL(1 km) + slope·log10 d_km, level(d_m) = EIRP − PL(1 km) + 3·slope −
    // slope·log10 d_m. With slope 35 at 1000 m, the intercept's +105 cancels the −105 from 3
    // decades, leaving EIRP − PL(1 km).
    t.slopeDb = -slope;
    t.interceptDb = t.eirpDbm - atOneKm + 3 * slope;
  }
}

// Free-space loss at 1 m: the intercept of a log-distance model for a given EIRP.
double InterceptFor(double eirpDbm, double frequencyMHz) {
  // 299.792458 / MHz is the wavelength in metres, and the loss at 1 m is 20·log10(4π/λ). At 851
  // MHz, λ ≈ 0.352 m and the loss is about 31.1 dB, so 50 dBm of EIRP gives an intercept near 18.9
  // dBm.
  const double lambda = 299.792458 / frequencyMHz;
  return eirpDbm - 20 * std::log10(4 * kPi / lambda);
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  std::string reason;
  // error is set only on failure, naming the path with the writer's reason.
  if (WriteWholeFile(path, bytes.data(), bytes.size(), &reason)) return true;
  error = "could not write " + path + ": " + reason;
  return false;
}

std::string Join(const std::string& folder, const std::string& name) {
  return (std::filesystem::path(folder) / name).string();
}

// The project frame a projection file gives, read back exactly as the program reads it.
bool FrameOf(const std::vector<uint8_t>& file, int32_t type, CTesselData& frame) {
  // Feedback is silenced, so a failed read shows only as false. The frame is built by
  // ApplyProjectionRead as for a file on disk, so local coordinates taken from it match the
  // reader's.
  CBinaryFile in;
  if (!in.OpenMemory(file.data(), file.size())) return false;
  CProjectionRead read;
  CSilentFeedback quiet;
  if (!ReadProjectionFile(type, in, read, quiet)) return false;
  ApplyProjectionRead(frame, std::move(read), quiet);
  return true;
}

// A north-up geo-coded map over the area with a margin, `metresPerPixel` per pixel.
struct CGeoMap {
  std::vector<uint8_t> file;
  CTesselData frame;
  int width = 0;
  int height = 0;
};

bool MakeGeoMap(int32_t type, const CArea& area, double width, double height, double margin, double metresPerPixel,
                uint32_t seed, const CTown& town, CGeoMap& map) {
  // The image covers the area plus the margin on every side: 2000 m with 200 m margins at 5 m per
  // pixel gives ceil(2400 / 5) = 480 pixels.
  map.width = int(std::ceil((width + 2 * margin) / metresPerPixel));
  map.height = int(std::ceil((height + 2 * margin) / metresPerPixel));
  double topLat = 0, leftLon = 0;
  // The top-left pixel sits at plane north height + margin and east −margin. The matrix steps in
  // degrees from there with CArea's degree lengths, so pixels and plane points agree.
  area.ToGeo({height + margin, -margin}, topLat, leftLon);
  const double latPerPixel = metresPerPixel / kMetresPerDegree;
  const double lonPerPixel = metresPerPixel / (kMetresPerDegree * std::cos(area.lat0 * kPi / 180));
  CProjectionFixture f;
  f.projectionType = type;
  f.typeCode = 0;
  f.matrix = NorthUpGeoMatrix(topLat, leftLon, latPerPixel, lonPerPixel);
  // The streets in map pixels (rows from the top edge, which lies `margin` above the area).
  std::vector<CRoadSegment> roads;
  // Rows grow downward from the top edge: a street at north 0 in the 2000 m town lands on row
  // (2000 + 200 − 0) / 5 = 440.
  for (const auto& [a, b] : town.streets)
    roads.push_back({(a.east + margin) / metresPerPixel, (height + margin - a.north) / metresPerPixel,
                     (b.east + margin) / metresPerPixel, (height + margin - b.north) / metresPerPixel});
  // Roads are 14 m wide but at least 2 pixels: 2.8 pixels at 5 m per pixel and 2 at 8.
  f.image = EncodeBmp24(MakeTownImage(map.width, map.height, seed, roads, std::max(2.0, 14.0 / metresPerPixel)));
  map.file = MakeProjectionFile(f);
  // The map counts as built only when its encoded file reads back into a frame.
  return FrameOf(map.file, type, map.frame);
}

void SetLocal(CSimulatedTransmitter& t, const CTesselData& frame) {
  // Converts the transmitter's degrees into the frame's local coordinates, so the frame must
  // already come from the map file.
  GeoToLocal(frame, t.longitude, t.latitude, t.x, t.y);
  t.hasLocal = true;
}

// ---- KLF drives -------------------------------------------------------------------------

constexpr KlfBandFields kKlfBand{34000, 0, 6400, 0};  // 25 kHz channels

// The frequency the KLF reader gives each source's channel on that band.
void SetKlfFrequencies(std::vector<CSource>& sources) {
  // Channel 42 is code 42 + 34000 − 1 = 34041, and 34041 × 6400 / 256000 = 851.025 MHz. Each
  // further channel adds 0.025 MHz.
  for (auto& src : sources)
    src.truth.frequencyMHz =
        double(src.truth.channel + kKlfBand.firstCode - 1) * double(kKlfBand.stepUnits) / 256000.0;
}

struct CDrive {
  CRoute route;
  // Metres added per second that the vehicle is not stopped.
  double speed = 12;
  // Seconds of logging. Along returns seconds + 1 distances, so the position at the end of the
  // last second can still be read.
  int seconds = 0;
  int stopEvery = 0;  // the vehicle stands still for stopSeconds every stopEvery seconds
  int stopSeconds = 0;
  // Distance along the route at each second.
  std::vector<double> Along() const {
    std::vector<double> along(size_t(seconds) + 1);
    double travelled = 0;
    for (int t = 0; t <= seconds; ++t) {
      along[size_t(t)] = travelled;
      // Stops begin at stopEvery and never at t = 0. With 300 and 15, the vehicle stands still for
      // t = 300..314, 600..614 and so on.
      const bool stopped = stopEvery > 0 && t >= stopEvery && t % stopEvery < stopSeconds;
      if (!stopped) travelled += speed;
    }
    return along;
  }
};

struct CClock {
  int hour = 9, minute = 30, second = 0;
  void At(int elapsed, int& h, int& m, int& s) const {
    // Elapsed seconds are added to the start and wrapped at 24 h: 9:30:00 plus 1902 s is 36102 s,
    // or 10:01:42.
    const int total = hour * 3600 + minute * 60 + second + elapsed;
    h = total / 3600 % 24;
    m = total / 60 % 60;
    s = total % 60;
  }
};

std::vector<uint8_t> KlfDrive(const CDrive& drive, const CArea& area, const std::vector<CSource>& sources,
                              double fadingDb, CSimRandom& random) {
  constexpr int kScansPerSecond = 10;
  std::array<std::vector<size_t>, 2> slots;
  std::array<std::array<int32_t, 10>, 2> codes{};
  // Sources are split by receiver, which must be 0 or 1. Each receiver scans at most 10 channels,
  // and later sources on a full receiver are left out of the log.
  for (size_t i = 0; i < sources.size(); ++i) {
    const int r = sources[i].truth.receiver;
    if (slots[size_t(r)].size() >= 10) continue;
    codes[size_t(r)][slots[size_t(r)].size()] = sources[i].truth.channel + kKlfBand.firstCode - 1;
    slots[size_t(r)].push_back(i);
  }
  CKlfWriter w;
  w.Identification({1, 0, 0, 0, 0, 0});
  // The first argument has bit 0 set when receiver 0 has channels and bit 1 when receiver 1 does.
  w.Band(uint8_t((slots[0].empty() ? 0 : 1) | (slots[1].empty() ? 0 : 2)), kKlfBand, kKlfBand);
  w.ChannelList(codes[0], codes[1]);
  const std::vector<double> along = drive.Along();
  const CClock clock;
  // Each second writes one fix at the position where the second starts. Ten scans then follow at
  // tenths of the way to the next second's position.
  for (int t = 0; t < drive.seconds; ++t) {
    KlfFix fix;
    area.ToGeo(drive.route.At(along[size_t(t)]), fix.latitude, fix.longitude);
    fix.year = 2006;
    fix.month = 6;
    fix.day = 15;
    clock.At(t, fix.hour, fix.minute, fix.second);
    w.Fix(fix);
    for (int k = 0; k < kScansPerSecond; ++k) {
      const double at = along[size_t(t)] + (along[size_t(t) + 1] - along[size_t(t)]) * k / kScansPerSecond;
      const CPlane p = drive.route.At(at);
      for (int r = 0; r < 2; ++r) {
        if (slots[size_t(r)].empty()) continue;
        std::vector<int8_t> rssi;
        for (size_t i : slots[size_t(r)]) {
          // Fading is a fresh normal draw for each sample on top of the fixed shadowing. The
          // result is rounded and held to −127..−20 dBm, so −131.6 becomes −127 and −18.2 becomes
          // −20.
          const double level = GeoLevel(sources[i], area, p) + fadingDb * random.Normal();
          rssi.push_back(int8_t(std::clamp(std::lround(level), -127L, -20L)));
        }
        w.Scan(r, rssi);
      }
    }
  }
  return w.PlainFile();
}

// ---- TLF drives -------------------------------------------------------------------------

constexpr TlfBandFields kTlfBand{0, 851, 0, 250, 1, 800, 0};  // 25 kHz channels from 851 MHz

std::vector<uint8_t> TlfDrive(const CDrive& drive, const CArea& area, const std::vector<CSource>& sources,
                              double fadingDb, CSimRandom& random) {
  // Each receiver dwells on its first transmitter's channel (the fast record's samples)
  // and reads its other transmitters' channels between fixes.
  std::array<std::vector<size_t>, 4> byReceiver;
  // Receiver numbers are folded into 0..3. The first source listed for a receiver is the one its
  // fast record follows.
  for (size_t i = 0; i < sources.size(); ++i) byReceiver[size_t(sources[i].truth.receiver) % 4].push_back(i);
  // Stores the magnitude of the dBm value: −87.4 dBm becomes 87, anything above 0 dBm becomes 0,
  // and anything below −255 becomes 255.
  auto magnitude = [](double level) { return uint8_t(std::clamp(std::lround(-level), 0L, 255L)); };
  constexpr int kReadsPerSecond = 4;
  CTlfWriter w;
  w.Identification({2, 0, 0, 0, 0, 0});
  const std::vector<double> along = drive.Along();
  const CClock clock;
  for (int t = 0; t < drive.seconds; ++t) {
    const double from = along[size_t(t)];
    const double span = along[size_t(t) + 1] - from;
    TlfGpsHeader h;
    area.ToGeo(drive.route.At(from), h.latitude, h.longitude);
    h.year = 2008;
    h.month = 4;
    h.day = 22;
    clock.At(t, h.hour, h.minute, h.second);
    h.fixFlags = 0x80;
    // Speed comes from the distance covered in this second: 11 m gives 1100 cm/s, and 0 while
    // stopped.
    h.speedCmS = uint16_t(std::lround(span * 100));
    h.heightCm = 7500;
    std::array<std::optional<TlfReceiverBlock>, 4> receivers;
    for (size_t r = 0; r < 4; ++r) {
      if (byReceiver[r].empty()) continue;
      const CSource& s = sources[byReceiver[r].front()];
      TlfReceiverBlock block;
      block.currentChannel = uint16_t(s.truth.channel);
      block.band = kTlfBand;
      // The slow part of the level changes little over a second's travel: a few places
      // along it stand for all the samples.
      constexpr size_t kPlaces = 8;
      std::array<double, kPlaces> mean{};
      // Eight mean levels at the midpoints of the eighths of this second's path.
      for (size_t k = 0; k < kPlaces; ++k) mean[k] = GeoLevel(s, area, drive.route.At(from + span * (k + 0.5) / kPlaces));
      for (size_t k = 0; k < block.samples.size(); ++k)
        block.samples[k] = magnitude(mean[k * kPlaces / block.samples.size()] + fadingDb * random.Normal());
      receivers[r] = block;
    }
    w.Fast(h, receivers);
    // Four slow reads at 1/5, 2/5, 3/5 and 4/5 of the second's path. Each read covers every source
    // of every receiver, the dwelled source included.
    for (int k = 1; k <= kReadsPerSecond; ++k) {
      const CPlane p = drive.route.At(from + span * k / (kReadsPerSecond + 1));
      for (size_t r = 0; r < 4; ++r) {
        for (size_t i : byReceiver[r]) {
          const double level = GeoLevel(sources[i], area, p) + fadingDb * random.Normal();
          w.Reading('c', uint8_t(r), uint16_t(sources[i].truth.channel), magnitude(level));
        }
      }
    }
  }
  std::vector<uint8_t> file = w.File();
  return file;
}

// ---- CSD walks --------------------------------------------------------------------------

// A walk cut into segments of `segment` metres, one location record each, with 64
// samples of every carrier taken evenly along it.
struct CWalk {
  CRoute route;
  // Walking speed in m/s, used only to stamp the start and end times.
  double speed = 1.2;
  double segment = 3.0;
};

using PositionWriter = std::function<void(LOCATIONBLOCK&, const CPlane& from, const CPlane& to)>;
using LevelAt = std::function<double(const CSource&, const CPlane&)>;

std::vector<uint8_t> CsdWalk(const CWalk& walk, const std::vector<CSource>& sources, double fadingDb,
                             CSimRandom& random, const PositionWriter& position, const LevelAt& level,
                             int64_t createdTime) {
  constexpr int kSamples = 64;
  CCsdWriter w;
  const double length = walk.route.Length();
  // Only whole segments are logged, and the rest of the route is dropped. The 660 m small floor
  // walk at 3 m gives 220 segments.
  const int segments = int(length / walk.segment);
  const CClock clock{10, 5, 0};
  for (int g = 0; g < segments; ++g) {
    const double from = g * walk.segment;
    const CPlane a = walk.route.At(from);
    const CPlane b = walk.route.At(from + walk.segment);
    LOCATIONBLOCK block;
    block.month = 6;
    block.day = 15;
    block.year = 26;  // 2006
    int h = 0, m = 0, s = 0;
    // Times come from distance over speed, truncated to the second: at 1.2 m/s the segment from 3
    // to 6 m runs from 10:05:02 to 10:05:05.
    clock.At(int(from / walk.speed), h, m, s);
    block.startHour = uint8_t(h), block.startMinute = uint8_t(m), block.startSecond = uint8_t(s);
    clock.At(int((from + walk.segment) / walk.speed), h, m, s);
    block.endHour = uint8_t(h), block.endMinute = uint8_t(m), block.endSecond = uint8_t(s);
    // The caller's writer fills the position fields, with pixels for the floor plan or degrees for
    // the geo walk.
    position(block, a, b);
    std::vector<CsdChannel> channels;
    for (const CSource& src : sources) {
      CsdChannel c;
      // Frequencies are stored in 50 kHz steps: 902.5 MHz gives 18050.
      c.frequencySteps = uint32_t(std::lround(src.truth.frequencyMHz * 20));
      c.channelWord = int16_t(src.truth.channel);
      for (int k = 0; k < kSamples; ++k) {
        // Samples start at the segment's start and stop short of its end, which the next segment's
        // first sample covers.
        const CPlane p = walk.route.At(from + walk.segment * k / kSamples);
        const double v = level(src, p) + fadingDb * random.Normal();
        c.samples.push_back(int16_t(std::clamp(std::lround(v), -140L, 0L)));
      }
      channels.push_back(std::move(c));
    }
    w.Location(block, channels);
  }
  CsdHeader header;
  header.createdTime = createdTime;
  return w.File(header);
}

// ---- The four campaigns --------------------------------------------------------------------

struct CGeoDrivePlan {
  CArea area;
  // lanes is the street spacing in metres.
  double width = 0, height = 0, lanes = 250;
  int transmitters = 4;
  // Sources are dealt to receivers in turn.
  int receivers = 2;
  // Frequency of firstChannel; each higher channel number adds channelWidthMHz.
  double firstFrequency = 851.025;
};

// Transmitters of a geo-referenced drive: sites between the streets, models from EIRP.
std::vector<CSource> GeoSources(CSimRandom& random, const CGeoDrivePlan& plan, const CSimulatedSurvey& survey,
                                double exponentLow, double exponentHigh, int channelStep, int firstChannel,
                                double channelWidthMHz) {
  const std::vector<CPlane> sites =
      PlaceSites(random, plan.transmitters, 0, 0, plan.width, plan.height, plan.lanes, 25, 90, 0.15 * plan.width);
  std::vector<CSource> sources;
  for (size_t i = 0; i < sites.size(); ++i) {
    CSimulatedTransmitter t;
    t.receiver = int(i) % plan.receivers;
    // Channels rise by channelStep per source. The Gps drive gets 42, 103, 164 and 225, at
    // 851.025, 852.55, 854.075 and 855.6 MHz.
    t.channel = firstChannel + int(i) * channelStep;
    t.frequencyMHz = plan.firstFrequency + (t.channel - firstChannel) * channelWidthMHz;
    plan.area.ToGeo(sites[i], t.latitude, t.longitude);
    // An exponent of 3.0–3.8 gives 30–38 dB per decade of metres. The intercept is the free-space
    // level at 1 m for the drawn EIRP.
    const double exponent = random.Uniform(exponentLow, exponentHigh);
    t.slopeDb = -10 * exponent;
    t.eirpDbm = random.Uniform(47, 53);
    t.interceptDb = InterceptFor(t.eirpDbm, t.frequencyMHz);
    t.name = "TX" + std::to_string(i + 1);
    // Each source gets its own shadowing field, drawn from the same stream after its model.
    sources.push_back({t, sites[i], CShadowField(random, survey.shadowingSigmaDb, survey.shadowingDecorrelationM)});
  }
  return sources;
}

CTown PlanTown(const CGeoDrivePlan& plan) { return BuildTown(plan.width, plan.height, plan.lanes); }

CDrive StreetDrive(const CTown& town, double speed) {
  CDrive drive;
  drive.route = town.drive;
  drive.speed = speed;
  // The duration is the route length over speed, truncated: about 22828 m at 12 m/s gives 1902 s.
  drive.seconds = int(drive.route.Length() / speed);
  drive.stopEvery = 300;
  drive.stopSeconds = 15;
  return drive;
}

bool GpsSurvey(CSimulatedSurvey& s, const std::string& folder, std::string& error) {
  // Each campaign seeds its stream with seed·8 plus its own number, so kinds that share a seed
  // still draw different values.
  CSimRandom random(s.seed * 8 + 1);
  const bool large = s.scale == SurveyScale::Large;
  CGeoDrivePlan plan;
  plan.area = {45.40, -75.70};
  plan.width = plan.height = large ? 4000 : 2000;
  plan.transmitters = large ? 10 : 4;
  // These must be set before GeoSources, which reads them to build the shadow fields.
  s.shadowingSigmaDb = 6;
  s.shadowingDecorrelationM = 50;
  s.fadingSigmaDb = 5;
  std::vector<CSource> sources = GeoSources(random, plan, s, 3.0, 3.8, 61, 42, 0.025);
  // Sets the frequencies the KLF reader will report, so the truth matches what is read back.
  SetKlfFrequencies(sources);
  ApplyModel(sources, s.model, random);

  const CTown town = PlanTown(plan);
  CGeoMap map;
  s.metresPerPixel = large ? 8 : 5;
  if (!MakeGeoMap(kProjGpf, plan.area, plan.width, plan.height, 200, s.metresPerPixel, uint32_t(s.seed), town, map)) {
    error = "could not build the map";
    return false;
  }
  s.map = "town.gpf";
  s.mapFormat = "GPF";
  s.mapWidthPx = map.width;
  s.mapHeightPx = map.height;
  // Local coordinates need the frame read back from the map, so this step comes after MakeGeoMap.
  for (auto& src : sources) SetLocal(src.truth, map.frame);

  const CDrive drive = StreetDrive(town, 12);
  s.routeMetres = drive.route.Length();
  s.speedMps = drive.speed;
  s.logSeconds = drive.seconds;
  s.logs = {"drive.klf"};
  // The truth is copied only after every change to the transmitters.
  for (auto& src : sources) s.transmitters.push_back(src.truth);
  // The map is written first, and if that fails the drive is neither generated nor written. The
  // drive's fading draws follow every setup draw, so reordering these calls changes every level
  // for a given seed.
  return WriteFile(Join(folder, s.map), map.file, error) &&
         WriteFile(Join(folder, s.logs[0]), KlfDrive(drive, plan.area, sources, s.fadingSigmaDb, random), error);
}

bool TlfSurvey(CSimulatedSurvey& s, const std::string& folder, std::string& error) {
  CSimRandom random(s.seed * 8 + 2);
  const bool large = s.scale == SurveyScale::Large;
  CGeoDrivePlan plan;
  plan.area = {51.03, -114.10};
  plan.width = plan.height = large ? 3200 : 1600;
  plan.lanes = 200;
  plan.transmitters = large ? 8 : 4;
  plan.receivers = 4;
  plan.firstFrequency = 851.0;
  s.shadowingSigmaDb = 5;
  s.shadowingDecorrelationM = 40;
  s.fadingSigmaDb = 5;
  std::vector<CSource> sources = GeoSources(random, plan, s, 3.0, 3.8, 57, 1, 0.025);
  // Frequencies follow the TLF band's channel numbering before the model is applied.
  for (auto& src : sources) src.truth.frequencyMHz = CTlfWriter::FrequencyOf(kTlfBand, src.truth.channel);
  ApplyModel(sources, s.model, random);
  const CDrive drive = StreetDrive(PlanTown(plan), 11);
  s.routeMetres = drive.route.Length();
  s.speedMps = drive.speed;
  s.logSeconds = drive.seconds;
  s.logs = {"drive.tlf"};
  for (auto& src : sources) s.transmitters.push_back(src.truth);
  // This campaign writes only the log and no map.
  return WriteFile(Join(folder, s.logs[0]), TlfDrive(drive, plan.area, sources, s.fadingSigmaDb, random), error);
}

bool CsdSurvey(CSimulatedSurvey& s, const std::string& folder, std::string& error) {
  CSimRandom random(s.seed * 8 + 3);
  const bool large = s.scale == SurveyScale::Large;
  // A floor with aisles every 3 m, walked at 1.2 m/s.
  const double width = large ? 96 : 48;
  const double height = large ? 72 : 36;
  const double margin = 2;
  s.metresPerPixel = 0.05;
  // The small floor gives (48 + 2·2) / 0.05 = 1040 pixels across and (36 + 4) / 0.05 = 800 pixels
  // high.
  s.mapWidthPx = int((width + 2 * margin) / s.metresPerPixel);
  s.mapHeightPx = int((height + 2 * margin) / s.metresPerPixel);
  s.shadowingSigmaDb = 4;
  s.shadowingDecorrelationM = 3;
  s.fadingSigmaDb = 4;

  CProjectionFixture f;
  f.projectionType = kProjBpf;
  f.typeCode = 1;  // a scaled floor plan
  f.unitCode = 1;  // metres
  f.matrix = FloorPlanMatrix(s.metresPerPixel, s.metresPerPixel);
  f.image = EncodeBmp24(MakeFloorPlanImage(s.mapWidthPx, s.mapHeightPx, uint32_t(s.seed)));
  const std::vector<uint8_t> mapFile = MakeProjectionFile(f);
  s.map = "floor.bpf";
  s.mapFormat = "BPF";

  // Local frame: y up from the floor plan's lower edge. The walk's plane has its origin
  // at the margin's corner.
  const int count = large ? 6 : 3;
  // Aisles run every 3 m from the margin corner. Sites are 0.8–1.4 m off an aisle and a third of
  // the shorter side apart, which is 12 m on the small floor.
  const std::vector<CPlane> sites = PlaceSites(random, count, margin, margin, width, height, 3.0, 0.8, 1.4,
                                               std::min(width, height) / 3);
  std::vector<CSource> sources;
  for (size_t i = 0; i < sites.size(); ++i) {
    CSimulatedTransmitter t;
    // x and y are the site in plane metres from the floor plan's lower-left corner, with no
    // geographic position.
    t.geographic = false;
    t.hasLocal = true;
    t.y = sites[i].north;
    t.x = sites[i].east;
    t.channel = int(i) + 1;
    t.frequencyMHz = (18050 + 250 * uint32_t(i)) / 20.0;  // 902.5 MHz and on, 12.5 MHz apart
    t.slopeDb = -10 * random.Uniform(2.6, 3.4);
    t.eirpDbm = random.Uniform(10, 20);
    t.interceptDb = InterceptFor(t.eirpDbm, t.frequencyMHz);
    t.name = "AP" + std::to_string(i + 1);
    sources.push_back({t, sites[i], CShadowField(random, s.shadowingSigmaDb, s.shadowingDecorrelationM)});
  }
  CWalk walk;
  walk.route = LaneRoute(margin, margin, width, height, 3.0);
  const double mpp = s.metresPerPixel;
  const int heightPx = s.mapHeightPx;
  // Plane metres become pixels with y counted down from the top edge: north 2, east 2 gives x = 40
  // and y = 800 − 40 = 760.
  auto pixels = [&](LOCATIONBLOCK& b, const CPlane& from, const CPlane& to) {
    b.isGps = 0;
    b.startX = uint16_t(std::lround(from.east / mpp));
    b.startY = uint16_t(std::lround(heightPx - from.north / mpp));
    b.endX = uint16_t(std::lround(to.east / mpp));
    b.endY = uint16_t(std::lround(heightPx - to.north / mpp));
  };
  // Straight-line distance in the plane, floored at 0.5 m, fed to the log-distance model in metres
  // plus shadowing.
  auto level = [](const CSource& src, const CPlane& p) {
    const double d = std::max(std::hypot(p.north - src.site.north, p.east - src.site.east), 0.5);
    return src.truth.interceptDb + src.truth.slopeDb * std::log10(d) + src.shadow.Level(p);
  };
  s.routeMetres = walk.route.Length();
  s.speedMps = walk.speed;
  // Route time without stops: 660 m at 1.2 m/s gives 550 s.
  s.logSeconds = int(s.routeMetres / walk.speed);
  s.logs = {"walk.csd"};
  for (auto& src : sources) s.transmitters.push_back(src.truth);
  return WriteFile(Join(folder, s.map), mapFile, error) &&
         WriteFile(Join(folder, s.logs[0]),
                   CsdWalk(walk, sources, s.fadingSigmaDb, random, pixels, level, 1150365900), error);
}

bool MixedSurvey(CSimulatedSurvey& s, const std::string& folder, std::string& error) {
  CSimRandom random(s.seed * 8 + 4);
  const bool large = s.scale == SurveyScale::Large;
  CGeoDrivePlan plan;
  plan.area = {43.47, -80.55};
  plan.width = plan.height = large ? 2400 : 1200;
  plan.lanes = 200;
  plan.transmitters = large ? 6 : 3;
  plan.receivers = 1;  // the drive and the walk share their carriers: one receiver
  plan.firstFrequency = 851.05;
  s.shadowingSigmaDb = 5;
  s.shadowingDecorrelationM = 40;
  s.fadingSigmaDb = 5;
  // Channels 50 kHz apart (two 25 kHz steps) so the walk's CSD carriers are the same.
  std::vector<CSource> sources = GeoSources(random, plan, s, 3.0, 3.6, 62, 43, 0.025);
  SetKlfFrequencies(sources);
  ApplyModel(sources, s.model, random);

  const CTown town = PlanTown(plan);
  CGeoMap map;
  s.metresPerPixel = large ? 4 : 2.5;
  // With a 150 m margin, 1200 + 300 m at 2.5 m per pixel gives 600 pixels each way.
  if (!MakeGeoMap(kProjDpf, plan.area, plan.width, plan.height, 150, s.metresPerPixel, uint32_t(s.seed), town, map)) {
    error = "could not build the map";
    return false;
  }
  s.map = "campus.dpf";
  s.mapFormat = "DPF";
  s.mapWidthPx = map.width;
  s.mapHeightPx = map.height;
  for (auto& src : sources) SetLocal(src.truth, map.frame);

  const CDrive drive = StreetDrive(town, 10);
  // The walk: paths 20 m apart over a square around the first transmitter.
  const double side = large ? 360 : 240;
  // The walk is centred on the first source's site, so GeoSources must have placed at least one.
  const CPlane centre = sources.front().site;
  CWalk walk;
  // 240 m with paths 20 m apart gives 13 paths and 13·240 + 12·20 = 3360 m, or 840 segments of 4
  // m.
  walk.route = LaneRoute(centre.north - side / 2, centre.east - side / 2, side, side, 20);
  walk.segment = 4;
  walk.speed = 1.4;
  const CArea area = plan.area;
  // Walk positions are written as degrees through the same CArea as the drive.
  auto geo = [&](LOCATIONBLOCK& b, const CPlane& from, const CPlane& to) {
    b.isGps = 1;
    area.ToGeo(from, b.startLat, b.startLon);
    area.ToGeo(to, b.endLat, b.endLon);
  };
  // GeoLevel is used as in the KLF drive, so at a given point the walk and the drive share the
  // model and the shadowing.
  auto level = [&](const CSource& src, const CPlane& p) { return GeoLevel(src, area, p); };

  // Route and time add the drive and the walk together; speedMps is the drive's alone.
  s.routeMetres = drive.route.Length() + walk.route.Length();
  s.speedMps = drive.speed;
  s.logSeconds = drive.seconds + int(walk.route.Length() / walk.speed);
  s.logs = {"drive.klf", "walk.csd"};
  for (auto& src : sources) s.transmitters.push_back(src.truth);
  // Files are written in the order map, drive, walk, stopping at the first failure. The drive's
  // draws come before the walk's.
  return WriteFile(Join(folder, s.map), map.file, error) &&
         WriteFile(Join(folder, s.logs[0]), KlfDrive(drive, plan.area, sources, s.fadingSigmaDb, random), error) &&
         WriteFile(Join(folder, s.logs[1]),
                   CsdWalk(walk, sources, s.fadingSigmaDb, random, geo, level, 1150365900), error);
}

// The Gps drive, read back from its KLF and written as delimited text: the long layout
// with sample counts, the wide layout, and a semicolon file with decimal commas.
bool CsvSurvey(CSimulatedSurvey& s, const std::string& folder, std::string& error) {
  // The Gps campaign runs first, filling s and writing the map and KLF. The KLF is then read back
  // through the program's reader, so the CSV files carry exactly what that reader yields.
  if (!GpsSurvey(s, folder, error)) return false;
  const std::string klf = s.logs[0];
  CBinaryFile file;
  CTesselData read;
  CSilentFeedback silent;
  if (!file.Open(Join(folder, klf), CBinaryFile::Mode::Read) || !ReadKlfFile(read, file, silent)) {
    error = "could not read back " + klf;
    return false;
  }
  CCsvStyle longStyle;
  CCsvStyle wideStyle;
  wideStyle.wide = true;
  CCsvStyle semicolon;
  semicolon.delimiter = ';';
  semicolon.decimal = ',';
  s.logs = {"drive.csv"};
  // The KLF stays listed as an alternate log of the same drive.
  s.alternates = {"drive-wide.csv", "drive-semicolon.csv", klf};
  for (auto& t : s.transmitters)
    if (t.frequencyMHz > 250000) t.frequencyMHz -= 250000;
  auto write = [&](const std::string& name, const CCsvStyle& style) {
    // All three files come from the same read-back points and differ only in style.
    const std::string text = WriteCsvText(read.gpsPoints, style);
    return WriteFile(Join(folder, name), std::vector<uint8_t>(text.begin(), text.end()), error);
  };
  return write("drive.csv", longStyle) && write("drive-wide.csv", wideStyle) &&
         write("drive-semicolon.csv", semicolon);
}

}  // namespace

bool ParseSurveyKind(const std::string& text, SurveyKind& kind) {
  // Compares exactly, case included, against each kind's name. kind is left unchanged when nothing
  // matches.
  for (SurveyKind k : {SurveyKind::Gps, SurveyKind::Csd, SurveyKind::Mixed, SurveyKind::Tlf, SurveyKind::Csv}) {
    if (text == SurveyKindName(k)) {
      kind = k;
      return true;
    }
  }
  return false;
}

bool ParseSurveyScale(const std::string& text, SurveyScale& scale) {
  // Exact match against "small" or "large"; scale is left unchanged otherwise.
  for (SurveyScale s : {SurveyScale::Small, SurveyScale::Large}) {
    if (text == SurveyScaleName(s)) {
      scale = s;
      return true;
    }
  }
  return false;
}

const char* SurveyKindName(SurveyKind kind) {
  switch (kind) {
    case SurveyKind::Gps: return "gps";
    case SurveyKind::Csd: return "csd";
    case SurveyKind::Mixed: return "mixed";
    case SurveyKind::Tlf: return "tlf";
    case SurveyKind::Csv: return "csv";
  }
  // Reached only for a value outside the listed kinds.
  return "";
}

const char* SurveyScaleName(SurveyScale scale) { return scale == SurveyScale::Large ? "large" : "small"; }

bool SimulateSurvey(SurveyKind kind, SurveyScale scale, uint64_t seed, const std::string& folder,
                    CSimulatedSurvey& survey, std::string& error) {
  // Runs with a default-constructed CSimulationModel.
  return SimulateSurvey(kind, scale, seed, folder, CSimulationModel{}, survey, error);
}

bool SimulateSurvey(SurveyKind kind, SurveyScale scale, uint64_t seed, const std::string& folder,
                    const CSimulationModel& model, CSimulatedSurvey& survey, std::string& error) {
  // The survey is reset first, so nothing from an earlier call survives, even when this call
  // fails.
  survey = CSimulatedSurvey{};
  survey.kind = kind;
  survey.scale = scale;
  survey.seed = seed;
  survey.model = model;
  // The combination is refused before anything is written to the folder.
  if (model.use && kind == SurveyKind::Csd) {
    error = "a CSD walk on a floor plan is simulated with its log-distance model only";
    return false;
  }
  switch (kind) {
    case SurveyKind::Gps: return GpsSurvey(survey, folder, error);
    case SurveyKind::Csd: return CsdSurvey(survey, folder, error);
    case SurveyKind::Mixed: return MixedSurvey(survey, folder, error);
    case SurveyKind::Tlf: return TlfSurvey(survey, folder, error);
    case SurveyKind::Csv: return CsvSurvey(survey, folder, error);
  }
  return false;
}
