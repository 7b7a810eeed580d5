/*
 * Simulates a vehicle driving a route to its end and back while two receivers scan transmitters,
 * and writes the result as KLF or TLF logs. SimulateDrive owns the movement, the levels and the
 * clock. It reports through the CDriveEvents callbacks in a fixed order: setUp once, then for each
 * second keepGoing, fix, the scans and secondDone. SimulateKlfDrive and SimulateTlfDrive turn
 * these callbacks into writer records; the TLF side collects a second's scans and writes them in
 * secondDone. WriteDriveFile streams either writer to disk through flush and decides when to stop
 * through keepGoing.
 */
#include "tools/DriveSimulator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "mapping/GroundDistance.h"
#include "model/BinaryFile.h"

namespace {

// This is metres per degree of latitude; east-west distances are further scaled by cos(latitude).
constexpr double kMetresPerDegree = 111320.0;
constexpr double kPi = 3.14159265358979323846;

class CRandom {
 public:
  explicit CRandom(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ULL + 1) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Keeping the top 53 bits gives a double in [0, 1) that is exactly representable.
  double Uniform() { return double(Next() >> 11) / double(1ULL << 53); }
  // Roughly normal (sum of uniforms), mean 0, spread 1.
  double Normal() {
    double s = 0;
    for (int i = 0; i < 4; ++i) s += Uniform();
    // Four uniforms sum to mean 2 with variance 4/12. Subtracting 2 and scaling by sqrt(3) gives
    // mean 0 and variance 1.
    return (s - 2.0) * std::sqrt(3.0);
  }

 private:
  uint64_t state_;
};

// Days since 1970-01-01 to a civil date.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  // Counts in 400-year eras of 146097 days, with years starting in March so the leap day falls
  // last. It is the inverse of DaysFromCivil.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  m = int(mp < 10 ? mp + 3 : mp - 9);
  y = int(yoe + era * 400 + (m <= 2));
}

int64_t DaysFromCivil(int y, int m, int d) {
  // January and February count to the previous March-based year. For example, DaysFromCivil(1970,
  // 1, 1) returns 0, and CivilFromDays(0) gives back 1970-01-01.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Position along a route driven to its end and back, `metres` from the start.
std::pair<double, double> RoutePosition(const std::vector<std::pair<double, double>>& route,
                                        const std::vector<double>& legs, double total, double metres) {
  // A single waypoint or a zero-length route keeps the vehicle at the first point.
  if (route.size() == 1 || total <= 0) return route.front();
  // The distance folds into one out-and-back trip. With total 1000 m, 1300 m gives 700 m on the
  // way back and 2300 m gives 300 m out.
  double along = std::fmod(metres, 2 * total);
  if (along > total) along = 2 * total - along;
  for (size_t i = 0; i + 1 < route.size(); ++i) {
    // The last leg takes any remainder left by rounding, and t is capped at 1 so the position
    // never passes the end.
    if (along <= legs[i] || i + 2 == route.size()) {
      double t = legs[i] > 0 ? std::min(along / legs[i], 1.0) : 0;
      return {route[i].first + t * (route[i + 1].first - route[i].first),
              route[i].second + t * (route[i + 1].second - route[i].second)};
    }
    along -= legs[i];
  }
  return route.back();
}

// The slow variation of a transmitter's level with position: a few waves of random
// direction and phase over some hundred metres.
struct CShadowing {
  std::array<double, 4> kx{}, ky{}, phase{};
  double Level(double northM, double eastM) const {
    double s = 0;
    for (size_t i = 0; i < kx.size(); ++i) s += std::sin(kx[i] * eastM + ky[i] * northM + phase[i]);
    // Each sine has variance 1/2, so dividing the sum of four by sqrt(2) gives a level with spread
    // about 1, which shadowingDb then scales.
    return s / std::sqrt(double(kx.size()) / 2);
  }
};


// What a drive produces, in order: the channel set-up once, then per second a fix
// followed by the scans of both receivers, then the end of that second.
struct CDriveEvents {
  // The plan's transmitters scanned by each receiver, slot by slot.
  std::function<void(const std::array<std::vector<size_t>, 2>& slots)> setUp;
  std::function<void(const KlfFix& fix)> fix;
  std::function<void(int receiver, const std::vector<int8_t>& rssi)> scan;
  std::function<bool(int64_t second)> keepGoing;  // before each second
  std::function<void(int64_t second)> secondDone;
};

// The drive itself, shared by the KLF and TLF writers so both logs carry the same
// positions and levels.
void SimulateDrive(const CKlfDrivePlan& plan, const CDriveEvents& events) {
  CRandom random(plan.seed);
  auto route = plan.route;
  // An empty route becomes a single point at 0,0, so route.front() below and in RoutePosition
  // always exists.
  if (route.empty()) route.push_back({0.0, 0.0});
  std::vector<double> legs;
  double total = 0;
  for (size_t i = 0; i + 1 < route.size(); ++i) {
    legs.push_back(GroundDistance(route[i].first, route[i].second, route[i + 1].first, route[i + 1].second));
    total += legs.back();
  }

  // Channel slots: each receiver scans its transmitters' channels in slots 0-9.
  std::array<std::vector<size_t>, 2> slots;
  for (size_t t = 0; t < plan.transmitters.size(); ++t) {
    // Only receiver 1 picks B; any other value means receiver 0. Each receiver keeps at most 10
    // transmitters in plan order, and later ones are left out of the drive.
    int r = plan.transmitters[t].receiver == 1 ? 1 : 0;
    if (slots[size_t(r)].size() >= 10) continue;
    slots[size_t(r)].push_back(t);
  }
  std::vector<CShadowing> shadowing(plan.transmitters.size());
  // The shadowing fields are drawn before any fading, so a seed gives the same fields whatever the
  // drive's length.
  for (auto& s : shadowing) {
    for (size_t i = 0; i < s.kx.size(); ++i) {
      double direction = random.Uniform() * 2 * kPi;
      // Wavelengths run from 80 to 480 m. kx and ky are wave numbers in radians per metre, east
      // and north.
      double wavelength = 80 + random.Uniform() * 400;
      s.kx[i] = std::cos(direction) * 2 * kPi / wavelength;
      s.ky[i] = std::sin(direction) * 2 * kPi / wavelength;
      s.phase[i] = random.Uniform() * 2 * kPi;
    }
  }

  // setUp runs before the first keepGoing, so it is called even for a drive of zero seconds.
  events.setUp(slots);

  const int64_t startDay = DaysFromCivil(plan.year, plan.month, plan.day);
  // These are seconds into the start day; adding t and dividing by 86400 carries into later days.
  // A 09:30:00 start is 34200, and t = 52200 gives clock 86400, the next day at 00:00:00.
  const int64_t startSecond = plan.hour * 3600 + plan.minute * 60 + plan.second;
  const double originLat = route.front().first;
  const double cosLat = std::cos(originLat * kPi / 180);
  double travelled = 0;
  std::array<std::vector<int8_t>, 2> scan;
  for (int64_t t = 0;; ++t) {
    if (!events.keepGoing(t)) break;
    // Stops begin only after the first full period. With stopEvery 240 and stopSeconds 20, the
    // vehicle stands still for seconds 240 to 259, 480 to 499 and so on.
    const bool stopped = plan.stopEvery > 0 && plan.stopSeconds > 0 && t % plan.stopEvery < plan.stopSeconds &&
                         t >= plan.stopEvery;
    // The fix is taken where the vehicle is at the start of the second, before it moves.
    const auto position = RoutePosition(route, legs, total, travelled);

    int64_t clock = startSecond + t;
    int y = 0, m = 0, d = 0;
    CivilFromDays(startDay + clock / 86400, y, m, d);
    KlfFix fix;
    fix.latitude = position.first;
    fix.longitude = position.second;
    fix.year = y;
    fix.month = m;
    fix.day = d;
    fix.hour = int(clock % 86400 / 3600);
    fix.minute = int(clock % 3600 / 60);
    fix.second = int(clock % 60);
    events.fix(fix);

    const double step = stopped ? 0 : plan.speedMps;
    for (int k = 0; k < plan.scansPerSecond; ++k) {
      // Scans spread evenly over the second's movement: at 12 m/s with 10 scans they are 1.2 m
      // apart.
      const double at = travelled + step * k / std::max(plan.scansPerSecond, 1);
      const auto p = RoutePosition(route, legs, total, at);
      const double north = (p.first - originLat) * kMetresPerDegree;
      // These are local metres from the route's first point, the frame the shadowing waves use.
      const double east = (p.second - route.front().second) * kMetresPerDegree * cosLat;
      for (int r = 0; r < 2; ++r) {
        if (slots[size_t(r)].empty()) continue;
        scan[size_t(r)].clear();
        for (size_t t2 : slots[size_t(r)]) {
          const CSimTransmitter& tx = plan.transmitters[t2];
          // Distance is floored at 1 m so the log term is never taken of zero.
          double distance = std::max(GroundDistance(p.first, p.second, tx.latitude, tx.longitude), 1.0);
          double lambda = 299.792458 / tx.frequencyMHz;
          // The level is free-space loss at 1 m plus a log-distance slope, then shadowing and
          // fading. At 850 MHz λ ≈ 0.353 m and the first term is about 31 dB. So 43 dBm EIRP at
          // 1000 m with exponent 3.5 gives about 43 − 31 − 105 = −93 dBm before the random terms.
          double level = tx.eirpDbm - 20 * std::log10(4 * kPi / lambda) -
                         10 * plan.pathLossExponent * std::log10(distance) +
                         plan.shadowingDb * shadowing[t2].Level(north, east) + plan.fadingDb * random.Normal();
          // The level is rounded and held to -127 to -20 dBm, which fits an int8_t.
          scan[size_t(r)].push_back(int8_t(std::clamp(std::lround(level), -127L, -20L)));
        }
        // One vector per receiver is reused for every scan. A callback that keeps the levels must
        // copy them, as the TLF push_back does.
        events.scan(r, scan[size_t(r)]);
      }
    }
    // travelled advances after the scans, so the next fix lands where the second's movement ended.
    travelled += step;
    events.secondDone(t);
  }
}

}  // namespace

void SimulateKlfDrive(const CKlfDrivePlan& plan, CKlfWriter& writer, const std::function<void(CKlfWriter&)>& flush,
                      const std::function<bool()>& keepGoing) {
  CDriveEvents events;
  events.setUp = [&](const std::array<std::vector<size_t>, 2>& slots) {
    // Slots a receiver does not use keep code 0.
    std::array<std::array<int32_t, 10>, 2> codes{};
    for (size_t r = 0; r < 2; ++r) {
      const KlfBandFields& band = r == 0 ? plan.bandA : plan.bandB;
      for (size_t s = 0; s < slots[r].size(); ++s)
        codes[r][s] = CKlfWriter::CodeFor(plan.transmitters[slots[r][s]].frequencyMHz, band.stepUnits);
    }
    writer.Identification({1, 0, 0, 0, 0, 0});
    // Bit 0 marks receiver A in use and bit 1 receiver B: both give 3, only B gives 2.
    writer.Band(uint8_t((slots[0].empty() ? 0 : 1) | (slots[1].empty() ? 0 : 2)), plan.bandA, plan.bandB);
    writer.ChannelList(codes[0], codes[1]);
  };
  events.fix = [&](const KlfFix& fix) { writer.Fix(fix); };
  events.scan = [&](int r, const std::vector<int8_t>& rssi) { writer.Scan(r, rssi); };
  // A given keepGoing replaces the plan's length entirely, and t is then ignored.
  events.keepGoing = [&](int64_t t) { return keepGoing ? keepGoing() : t < plan.seconds; };
  events.secondDone = [&](int64_t t) {
    // An auxiliary record follows every 600th second, at t = 599, 1199 and so on, carrying the low
    // byte of t.
    if (t % 600 == 599) writer.Auxiliary({uint8_t(t), 0, 0, 0, 0, 0, 0});
    // Flushing only past 1 MiB of buffered blocks keeps writes large; the flush after the drive
    // writes the rest.
    if (flush && writer.Blocks().size() > (1u << 20)) flush(writer);
  };
  SimulateDrive(plan, events);
  if (flush) flush(writer);
}


TlfBandFields TlfBandOf(const KlfBandFields& band) {
  // The same raster as the KLF band: its first code's frequency, then steps of the
  // band's spacing, in ten-thousandths of a MHz.
  const int64_t base = std::llround(double(band.firstCode) * band.stepUnits / 25.6);
  TlfBandFields b;
  b.wholeMHz = uint16_t(base / 10000);
  b.fractionMHz = uint16_t(base % 10000);
  b.spacing = uint16_t(std::llround(band.stepUnits / 25.6));
  b.firstChannel = 1;
  // Channel numbers start at 1 and are bounded above only by the uint16_t range.
  b.lastChannel = 0xFFFF;
  return b;
}

uint16_t TlfChannelOf(const TlfBandFields& band, double frequencyMHz) {
  const double base = band.wholeMHz + band.fractionMHz / 10000.0;
  // This is the nearest channel offset from the band's base, with a spacing of 0 treated as 1. For
  // example, base 850 MHz, spacing 250 and 851.025 MHz give n = 41 and channel 42. Frequencies
  // below the base clamp to firstChannel.
  const int64_t n = std::llround((frequencyMHz - base) * 10000 / std::max<int>(band.spacing, 1));
  return uint16_t(std::clamp<int64_t>(n + band.firstChannel, band.firstChannel, band.lastChannel));
}

void SimulateTlfDrive(const CKlfDrivePlan& plan, CTlfWriter& writer, const std::function<void(CTlfWriter&)>& flush,
                      const std::function<bool()>& keepGoing) {
  const std::array<TlfBandFields, 2> bands{TlfBandOf(plan.bandA), TlfBandOf(plan.bandB)};
  std::array<std::vector<uint16_t>, 2> channels;
  TlfGpsHeader header;
  // The scans of the second, written after its 'F' record; the fast samples of a
  // receiver's current channel follow that channel's scan levels.
  std::array<std::vector<std::vector<int8_t>>, 2> scans;
  // A separate generator jitters the samples, so the drive's own stream, and every level, matches
  // the KLF drive of the same plan.
  CRandom jitter(plan.seed ^ 0x5A5A5A5AULL);
  // TLF levels are positive magnitudes: -85 dBm becomes 85, and anything above 0 dBm becomes 0.
  auto magnitude = [](int level) { return uint8_t(std::clamp(-level, 0, 255)); };

  CDriveEvents events;
  events.setUp = [&](const std::array<std::vector<size_t>, 2>& slots) {
    for (size_t r = 0; r < 2; ++r) {
      for (size_t t : slots[r]) channels[r].push_back(TlfChannelOf(bands[r], plan.transmitters[t].frequencyMHz));
    }
    writer.Identification({1, 0, 0, 0, 0, 0});
  };
  std::optional<KlfFix> last;
  events.fix = [&](const KlfFix& fix) {
    header.latitude = fix.latitude;
    header.longitude = fix.longitude;
    header.year = fix.year;
    header.month = fix.month;
    header.day = fix.day;
    header.hour = fix.hour;
    header.minute = fix.minute;
    header.second = fix.second;
    // Fixes are a second apart: the distance from the last one is the speed.
    const double metres = last ? GroundDistance(last->latitude, last->longitude, fix.latitude, fix.longitude) : 0;
    // Speed is metres per second times 100, held within uint16_t. The first fix has no
    // predecessor, so it reads 0.
    header.speedCmS = uint16_t(std::clamp(std::lround(metres * 100), 0L, 65535L));
    last = fix;
    // Clearing here, before the second's scans arrive, leaves only the current second in scans
    // when secondDone runs.
    for (auto& s : scans) s.clear();
  };
  events.scan = [&](int r, const std::vector<int8_t>& rssi) { scans[size_t(r)].push_back(rssi); };
  events.keepGoing = [&](int64_t t) { return keepGoing ? keepGoing() : t < plan.seconds; };
  // The 'F' record's blocks: receivers 0 and 1 on one of their channels each.
  auto fastBlocks = [&](int64_t t) {
    std::array<std::optional<TlfReceiverBlock>, 4> blocks;
    for (size_t r = 0; r < 2; ++r) {
      if (channels[r].empty() || scans[r].empty()) continue;
      // The fast channel cycles through the receiver's slots one per second: with 8 channels,
      // second 9 uses slot 1.
      const size_t slot = size_t(t) % channels[r].size();
      TlfReceiverBlock b;
      b.currentChannel = channels[r][slot];
      b.band = bands[r];
      for (size_t k = 0; k < b.samples.size(); k += 16) {
        // Each group of 16 samples takes its level from the scan at the same fraction of the
        // second. With 10 scans and 512 samples, k = 256 reads scan 5.
        const int level = scans[r][k * scans[r].size() / b.samples.size()][slot];
        uint64_t bits = jitter.Next();
        // Each sample uses four bits of the draw, and the low three give jitter from -3 to +4 dB,
        // so one 64-bit draw covers 16 samples.
        for (size_t j = 0; j < 16; ++j, bits >>= 4) b.samples[k + j] = magnitude(level + int(bits & 7) - 3);
      }
      blocks[r] = b;
    }
    return blocks;
  };
  events.secondDone = [&](int64_t t) {
    if (t == 0) {
      // The first second's point is the set-up record's.
      writer.Setup(header, {bands[0], bands[1], TlfBandFields{}, TlfBandFields{}});
    } else {
      writer.Fast(header, fastBlocks(t));
    }
    for (size_t r = 0; r < 2; ++r) {
      for (const auto& scan : scans[r]) {
        for (size_t s = 0; s < scan.size(); ++s)
          writer.Reading(r == 0 ? 'c' : 'v', uint8_t(r), channels[r][s], magnitude(scan[s]));
      }
    }
    if (flush && writer.Blocks().size() > (1u << 20)) flush(writer);
  };
  SimulateDrive(plan, events);
  if (flush) flush(writer);
}

namespace {

// A simulated drive streamed into a file: the header, then the blocks as the simulation
// hands them over, until the file reaches minBytes (or, with minBytes 0, the plan's end).
template <class Writer, class Simulate>
uint64_t WriteDriveFile(const std::string& path, const CKlfDrivePlan& plan, uint64_t minBytes,
                        const std::vector<uint8_t>& header, Simulate simulate) {
  CBinaryFile file;
  // An unopenable path returns 0 before the simulation runs.
  if (!file.Open(path, CBinaryFile::Mode::Create)) return 0;
  bool ok = file.Write(header.data(), header.size());
  uint64_t written = header.size();
  int64_t second = 0;
  Writer writer;
  simulate(
      plan, writer,
      [&](Writer& w) {
        auto bytes = w.TakeBlocks();
        ok = ok && file.Write(bytes.data(), bytes.size());
        written += bytes.size();
      },
      [&] {
        // keepGoing is asked once before each second. With minBytes it counts written plus
        // still-buffered bytes; otherwise it counts its own calls against plan.seconds. A failed
        // write ends the drive either way.
        bool more = minBytes > 0 ? written + writer.Blocks().size() < minBytes : second < plan.seconds;
        ++second;
        return more && ok;
      });
  ok = file.Close() && ok;
  // Any failed write or close returns 0, even when part of the file was written.
  return ok ? written : 0;
}

}  // namespace

uint64_t WriteTlfDrive(const std::string& path, const CKlfDrivePlan& plan, uint64_t minBytes) {
  return WriteDriveFile<CTlfWriter>(path, plan, minBytes, CTlfWriter::Header(), SimulateTlfDrive);
}

uint64_t WriteKlfDrive(const std::string& path, const CKlfDrivePlan& plan, uint64_t minBytes) {
  return WriteDriveFile<CKlfWriter>(path, plan, minBytes, CKlfWriter::PlainHeader(), SimulateKlfDrive);
}

CKlfDrivePlan TownDrive(double latitude, double longitude, int64_t seconds) {
  CKlfDrivePlan s;
  const double dLat = 1.0 / kMetresPerDegree;
  // Degrees per metre; a degree of longitude shrinks with cos(latitude).
  const double dLon = 1.0 / (kMetresPerDegree * std::cos(latitude * kPi / 180));
  // A loop of streets about 2 km by 1.5 km.
  s.route = {{latitude, longitude},
             {latitude + 800 * dLat, longitude},
             {latitude + 800 * dLat, longitude + 1200 * dLon},
             {latitude - 700 * dLat, longitude + 1200 * dLon},
             {latitude - 700 * dLat, longitude - 800 * dLon},
             {latitude + 300 * dLat, longitude - 800 * dLon}};
  const double freqsA[] = {851.0125, 852.5375, 853.0875, 854.4625, 855.9875, 856.7375, 857.2125, 858.9625};
  const double freqsB[] = {868.0, 868.5, 869.0, 869.4875, 870.0125, 871.2375, 872.1125, 873.9875};
  // There are eight transmitters per receiver, at 45° steps on radii of 600, 850 and 1100 m.
  // Receiver B's stand opposite receiver A's through the centre, with EIRP 40–46 dBm on A and
  // 38–44 dBm on B.
  for (int i = 0; i < 8; ++i) {
    double angle = i * 2 * kPi / 8;
    double radius = 600 + 250 * (i % 3);
    s.transmitters.push_back({latitude + radius * std::sin(angle) * dLat, longitude + radius * std::cos(angle) * dLon,
                              freqsA[i], 40.0 + 2 * (i % 4), 0});
    s.transmitters.push_back({latitude - radius * std::sin(angle) * dLat,
                              longitude - radius * std::cos(angle) * dLon, freqsB[i], 38.0 + 3 * (i % 3), 1});
  }
  s.seconds = seconds;
  // The vehicle stands still for 20 s every 240 s.
  s.stopEvery = 240;
  s.stopSeconds = 20;
  return s;
}
